#pragma once
// The "--micro | --scale S" options of the commands that read map files.

#include "command.h"
#include "map_session.h"

namespace maptool {

inline LoadOptions loadOptionsOf(const Arguments& args)
{
    LoadOptions options;
    options.microDegrees = args.flag("--micro");
    if (auto scale = args.number("--scale")) {
        if (options.microDegrees)
            throw UsageError{"--micro and --scale exclude each other"};
        if (*scale <= 0)
            throw UsageError{"--scale must be above 0"};
        options.scale = *scale;
    }
    return options;
}

} // namespace maptool
