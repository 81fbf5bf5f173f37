// alarmdesk: the fire service's duty workstation.

#include "alarmdesk_app.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv)
{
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
