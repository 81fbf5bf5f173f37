#pragma once
// maptool's commands: the shared command table of the tools. Every command prints JSON on standard
// output; bad data is exit 1 with {"error": "..."}, a usage error exit 2.

#include "tools/common/command_line.h"

#include <string>
#include <vector>

namespace maptool {

using cli::Command;
using cli::CommandRegistration;
using cli::ExitBadData;
using cli::ExitOk;
using cli::ExitUsage;
using cli::UsageError;

// maptool's commands name their files as positional arguments.
class Arguments : public cli::Arguments
{
public:
    Arguments(const std::vector<std::string>& args, std::vector<std::string> valued, std::vector<std::string> flags = {})
        : cli::Arguments(args, std::move(valued), std::move(flags), cli::Positional::Allowed)
    {
    }
};

// Prints {"error": message} on standard output and returns ExitBadData.
int badData(const std::string& message);

} // namespace maptool
