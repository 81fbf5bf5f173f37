// mapview: the map view with every facility switched on, against the message server.

#include "mapview_app.h"
#include "mapview_options.h"

#include <program_version.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv)
{
    const mapview::CommandLine line = mapview::parseCommandLine(argc, argv);
    if (line.help) {
        std::fputs(mapview::usageText(), stdout);
        return 0;
    }
    if (line.version) {
        std::printf("mapview %s\n", PROGRAM_VERSION);
        return 0;
    }
    if (!line.error.empty()) {
        std::fprintf(stderr, "mapview: %s\n%s", line.error.c_str(), mapview::usageText());
        return 2;
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "mapview: no display. Run it on a desktop, or under a virtual display:\n"
                             "    xvfb-run -a ./mapview\n");
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mapview"));
    mapview::MapviewOptions options = line.options;
    options.programFolder = std::filesystem::current_path();
    mapview::MapviewApp app(options);
    app.start();
    return application.exec();
}
