#pragma once
// Bodies of the server's simple answers: texts, module set, table list, directory files, the
// operator list, the profile and the login acceptance.

#include "world.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace msgserver {

inline constexpr std::size_t ProfileSize = 512;
inline constexpr std::size_t ProfileWorkplaceLevel = 408;
inline constexpr std::size_t ModuleSetSize = 128;

// "res<n>=<text>" lines, each ended by CR LF: the workstation's texts.
std::string textTableBody();
// int32 count of texts, then the administration tool's texts as "res" lines.
std::string adminTextTableBody();
// One bit per module number the user base knows.
std::string moduleSetBody();
// One table name per line (CR LF after each); the tables a program of that module loads.
std::vector<std::string> tablesForModule(int16_t module);
std::string tableListBody(const std::vector<std::string>& tables);
// name41, int32 length of what follows, code width, text size, then every entry with its name slot.
std::string directoryFileBody(const Directory& directory);
// An empty file of that name (the answer for an unknown directory).
std::string emptyDirectoryFileBody(std::string_view name);
// For each station: link flag, enterprise index, time, agency name.
std::string operatorsBody(const World& world, double now);
// 512 bytes: name21 of the user at 0, the workplace level at byte 408.
std::string profileBody(std::string_view userName, int32_t workplaceLevel);
// name21 of the user, then the level byte.
std::string loginAcceptedBody(std::string_view userName, int32_t level);

} // namespace msgserver
