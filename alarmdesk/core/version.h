#pragma once
// The program's file version (major, minor, release, build), sent with every login.

#include <array>
#include <cstdint>

namespace alarmdesk {

std::array<int16_t, 4> fileVersion();

} // namespace alarmdesk
