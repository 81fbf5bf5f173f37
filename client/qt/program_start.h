#pragma once
// What the windowed programs do before their QApplication exists: answer --help and --version
// without needing a display, and refuse to start, with a hint, when there is no display at all.

#include <optional>

namespace client {

struct ProgramStartText
{
    const char* name;    // as the program is called: "alarmdesk"
    const char* usage;   // the --help text
    const char* version; // the file version the login sends
};

// Prints the usage for --help (or -h) and "NAME VERSION" for --version. Returns the exit status
// when one of them was asked for, nullopt when the program should go on.
std::optional<int> answerInformationOptions(int argc, const char* const* argv, const ProgramStartText& text);

// Prints "NAME VERSION" to standard output.
void printVersion(const ProgramStartText& text);

// True when Qt can find a display (X11, Wayland, or a platform named in QT_QPA_PLATFORM);
// otherwise says how to run the program, as it was called (`argv0`), under a virtual display and
// returns false.
bool displayAvailable(const ProgramStartText& text, const char* argv0);

} // namespace client
