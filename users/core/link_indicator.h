#pragma once
// The link indicator of status bar panel 2: a frame, green while the link is up and red while it
// is down, around five one-pixel lines that start at the link-activity counter (0 to 16) and wrap
// back to the left edge beyond 16, so they move one step with every packet that arrives.

#include <array>

namespace users {

inline constexpr int LinkActivityMax = 16;

std::array<int, 5> linkIndicatorLines(int counter);

} // namespace users
