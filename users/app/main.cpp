// users: the administration tool of the user base.

#include "users_app.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv)
{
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
