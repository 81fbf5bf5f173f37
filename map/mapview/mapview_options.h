#pragma once
// mapview's command line: map files to open, where the tile map starts, the tile cache folder.

#include "mapview_app.h"

#include <string>

namespace mapview {

struct CommandLine
{
    MapviewOptions options;
    bool help = false;
    bool version = false;   // --version: print the file version and stop
    std::string error;   // why the line was refused; empty when it was taken
};

CommandLine parseCommandLine(int argc, const char* const* argv);
const char* usageText();

} // namespace mapview
