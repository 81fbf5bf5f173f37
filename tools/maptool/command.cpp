/*
 * Writes the shared {"error"} line of maptool's commands and returns the bad-data exit code.
 */
#include "command.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace maptool {

int badData(const std::string& message)
{
    std::cout << nlohmann::json{{"error", message}}.dump() << "\n";
    return ExitBadData;
}

} // namespace maptool
