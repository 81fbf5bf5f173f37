#pragma once
// linktool's commands: the shared command table of the tools, and the helpers of linktool's own
// commands (standard input and output, hex).

#include "tools/common/command_line.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace linktool {

using cli::Command;
using cli::CommandRegistration;
using cli::ExitBadData;
using cli::ExitCode;
using cli::ExitOk;
using cli::ExitUsage;
using cli::UsageError;
using cli::commandTable;
using cli::parseInteger;
// linktool's commands take options only: a stray word is a usage error.
using Options = cli::Arguments;

std::string readAllStdin();
void writeStdout(std::string_view bytes);

// Lower-case hex of bytes.
std::string toHex(std::string_view bytes);

} // namespace linktool
