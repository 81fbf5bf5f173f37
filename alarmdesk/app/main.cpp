// alarmdesk: the fire service's duty workstation.

#include "alarmdesk_app.h"

#include <program_version.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace {

const char* const Usage =
    "usage: alarmdesk [--help] [--version]\n"
    "\n"
    "The duty workstation. Start it in the folder that holds its setup.ini (section [ServerHost]:\n"
    "Address, Port of the message server); it logs in and mirrors the server's objects there.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the program's file version (the one the login sends)\n";

} // namespace

int main(int argc, char** argv)
{
    // Answered before anything of Qt starts, so both work without a display.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--version") {
            std::printf("alarmdesk %s\n", PROGRAM_VERSION);
            return 0;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !platform) {
        std::fprintf(stderr,
                     "alarmdesk: no display. Run it on a desktop, or without one under a virtual display:\n"
                     "    xvfb-run -a ./alarmdesk\n"
                     "(from the folder that holds its setup.ini).\n");
        return 2;
    }
    QApplication application(argc, argv);
    alarmdesk::app::AlarmdeskApp app(std::filesystem::current_path());
    app.start();
    return application.exec();
}
