/*
 * Counts a CellMask's set cells by summing the popcount of each of its words.
 */
#include "map/core/vector_map.h"

#include <bit>

namespace drawmap {

int CellMask::count() const
{
    int n = 0;
    for (uint64_t word : words)
        n += std::popcount(word);
    return n;
}

} // namespace drawmap
