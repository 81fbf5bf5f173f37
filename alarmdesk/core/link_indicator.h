#pragma once
// The link indicator of status bar panel 1: a frame, dark green while the link is up and red while
// it is down, with five vertical lines whose place follows the link-activity counter (1 to 16), so
// they move while packets arrive.

#include "object_list.h"

#include <array>

namespace alarmdesk {

inline constexpr int LinkActivityMax = 16;

// The counter after `counter`: 1 to 16, then 1 again.
int nextLinkActivity(int counter);
// Horizontal offsets of the five lines from the panel's left edge: c .. c + 4, where an offset
// above 16 continues at 1.
std::array<int, 5> linkIndicatorLines(int counter);
Rgb linkIndicatorColour(bool linkUp);

} // namespace alarmdesk
