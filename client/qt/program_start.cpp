/*
 * Answers --help and --version on standard output before Qt starts, and checks environment
 * variables for a display, printing a virtual-display hint to standard error when none is found.
 */
#include "program_start.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace client {

std::optional<int> answerInformationOptions(int argc, const char* const* argv, const ProgramStartText& text)
{
    // Argument 0 is skipped, and the first matching option wins, so "-h --version" prints only the
    // usage.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--version") {
            printVersion(text);
            return 0;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(text.usage, stdout);
            return 0;
        }
    }
    return std::nullopt;
}

void printVersion(const ProgramStartText& text) { std::printf("%s %s\n", text.name, text.version); }

bool displayAvailable(const ProgramStartText& text, const char* argv0)
{
    // Only whether one of these variables is set is checked, not whether the display it names can
    // be reached.
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM"))
        return true;
    std::fprintf(stderr,
                 "%s: no display. Run it on a desktop, or without one under a virtual display:\n"
                 "    xvfb-run -a %s\n"
                 "(from the folder that holds its setup.ini).\n",
                 text.name, argv0 ? argv0 : text.name);
    return false;
}

} // namespace client
