/*
 * Helpers for the link indicator: a counter that steps through 1 to 16, and five line offsets that
 * wrap at 16.
 */
#include "link_indicator.h"

namespace alarmdesk {

// A counter of 16, or one of 0 or below, restarts at 1.
int nextLinkActivity(int counter) { return counter >= LinkActivityMax || counter < 1 ? 1 : counter + 1; }

std::array<int, 5> linkIndicatorLines(int counter)
{
    std::array<int, 5> lines{};
    for (int i = 0; i < 5; ++i) {
        const int offset = counter + i;
        // For example, counter 14 gives the offsets 14, 15, 16, 1, 2.
        lines[static_cast<std::size_t>(i)] = offset > LinkActivityMax ? offset - LinkActivityMax : offset;
    }
    return lines;
}

Rgb linkIndicatorColour(bool linkUp) { return linkUp ? Rgb{0, 128, 0} : Rgb{255, 0, 0}; }

} // namespace alarmdesk
