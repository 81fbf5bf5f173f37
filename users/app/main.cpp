// users: the administration tool of the user base.

#include "users_app.h"

#include <program_version.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace {

const char* const Usage =
    "usage: users [--help] [--version]\n"
    "\n"
    "The administration tool of the user base: users, access levels, workplaces, passwords.\n"
    "Start it in the folder that holds its setup.ini (section [ServerHost]: Address, Port of the\n"
    "message server).\n"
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
            std::printf("users %s\n", PROGRAM_VERSION);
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
                     "users: no display. Run it on a desktop, or without one under a virtual display:\n"
                     "    xvfb-run -a ./users\n"
                     "(from the folder that holds its setup.ini).\n");
        return 2;
    }
    QApplication application(argc, argv);
    users::app::UsersOptions options;
    options.programFolder = std::filesystem::current_path();
    options.programFile = QCoreApplication::applicationFilePath().toStdString();
    for (int i = 1; i < argc; ++i)
        options.arguments.emplace_back(argv[i]);
    users::app::UsersApp app(options);
    app.start();
    return application.exec();
}
