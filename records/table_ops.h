#pragma once
// Operation codes of the blocks a table sends when it is written: the program sends each block
// as a packet with this code as its command, so the link's command list takes them from here.

#include <cstdint>

namespace records {

inline constexpr uint32_t TableOp_SaveNew = 0x02200007;
inline constexpr uint32_t TableOp_SaveExisting = 0x02200008;
inline constexpr uint32_t TableOp_Delete = 0x02200009;
inline constexpr uint32_t TableOp_LookupList = 0x02200049;

} // namespace records
