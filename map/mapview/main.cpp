// mapview: the map view with every facility switched on, against the message server.

#include "mapview_app.h"
#include "mapview_options.h"

#include "client/qt/program_start.h"

#include <program_version.h>

#include <QApplication>

#include <cstdio>
#include <filesystem>

// Help and version are answered before the display check, so both work with no display. A parse
// error prints the reason and the usage and exits with 2.
int main(int argc, char** argv)
{
    const mapview::CommandLine line = mapview::parseCommandLine(argc, argv);
    if (line.help) {
        std::fputs(mapview::usageText(), stdout);
        return 0;
    }
    const client::ProgramStartText text{"mapview", mapview::usageText(), PROGRAM_VERSION};
    if (line.version) {
        client::printVersion(text);
        return 0;
    }
    if (!line.error.empty()) {
        std::fprintf(stderr, "mapview: %s\n%s", line.error.c_str(), mapview::usageText());
        return 2;
    }
    if (!client::displayAvailable(text, argv[0]))
        return 2;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mapview"));
    mapview::MapviewOptions options = line.options;
    // The program folder is the working directory, not the executable's folder. setup.ini and the
    // default "tiles" cache are looked for there.
    options.programFolder = std::filesystem::current_path();
    mapview::MapviewApp app(options);
    app.start();
    return application.exec();
}
