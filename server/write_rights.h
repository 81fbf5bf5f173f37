#pragma once
// What each program may write. A logged-in workstation may assign fire units to objects (their
// three fire-unit fields only), delete objects and rewrite the fire-unit directory; the
// administration tool may write the user base (users, access levels, controlled users) while its
// level still lets it run. Everything else is refused, whatever the client sends.

#include "world.h"

#include "link/commands.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace msgserver {

struct WriteVerdict
{
    bool allowed = false;
    // When not empty: the only fields an allowed record save may change.
    std::vector<std::string_view> onlyFields;
    std::string reason; // why a write is refused
};

// Whether the access level may run the module: bit (module - 1) of the level's "prog".
bool levelMayRun(const World& world, int32_t level, int16_t module);

// The table or directory a write names (its first name slot); empty when the block is too short.
std::string writeTarget(serverlink::CommandCode command, std::string_view payload);

WriteVerdict mayWrite(const World& world, int16_t module, int32_t level, serverlink::CommandCode command,
                      std::string_view target);

} // namespace msgserver
