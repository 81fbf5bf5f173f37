/*
 * Places the five lines at counter to counter+4, wrapping past 16: counter 14 gives 14, 15, 16, 0,
 * 1.
 */
#include "link_indicator.h"

namespace users {

std::array<int, 5> linkIndicatorLines(int counter)
{
    std::array<int, 5> lines{};
    for (int i = 0; i < 5; ++i) {
        const int offset = counter + i;
        lines[static_cast<std::size_t>(i)] = offset > LinkActivityMax ? offset - LinkActivityMax - 1 : offset;
    }
    return lines;
}

} // namespace users
