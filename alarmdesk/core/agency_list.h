#pragma once
// The agency list: the link state of each enterprise's monitoring station, from the operator
// lists the server sends (message ring kind 1).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace alarmdesk {

struct stru_oa
{
    std::string name;       // Windows-1251
    int32_t enterprise = 0; // index into the enterprise list
    double time = 0;        // kept, not shown
    bool linked = false;
};

// Decodes entries until the end of `body` (the ring item after its int32 kind): link flag byte,
// int32 enterprise index, 8-byte date-time, counted name. A cut entry at the end is dropped.
std::vector<stru_oa> decodeAgencyList(std::string_view body);

} // namespace alarmdesk
