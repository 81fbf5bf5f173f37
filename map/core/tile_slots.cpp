/*
 * Holds a frame's 1000 tile slots; at() and allocate() create the table on first use through
 * ensure(). findIndex and allocate look only at slots 0..998.
 */
#include "map/core/tile_slots.h"

#include <algorithm>

namespace drawmap {

namespace {

// "01.01.2100" as a day number: any slot placed before it can be reused.
constexpr double Year2100 = 73051.0;

} // namespace

void TileSlots::ensure()
{
    if (m_slots.empty())
        m_slots.resize(TileSlotCount);
}

TileSlot& TileSlots::at(int i)
{
    ensure();
    return m_slots[static_cast<std::size_t>(i)];
}

int TileSlots::findIndex(int32_t x, int32_t y, int32_t z) const
{
    // The min with size() makes a table never created (size 0) return -1 without indexing.
    const int limit = std::min<int>(PlacedSlotLimit, static_cast<int>(m_slots.size()));
    for (int i = 0; i < limit; ++i) {
        const TileSlot& slot = m_slots[static_cast<std::size_t>(i)];
        if (slot.used && slot.x == x && slot.y == y && slot.z == z)
            return i;
    }
    return -1;
}

const TileSlot* TileSlots::find(int32_t x, int32_t y, int32_t z) const
{
    const int i = findIndex(x, y, z);
    return i < 0 ? nullptr : &m_slots[static_cast<std::size_t>(i)];
}

int TileSlots::allocate()
{
    ensure();
    int oldest = -1;
    // Any used slot last placed before this day number is a candidate, the earliest lastUse wins,
    // and the lower index wins a tie.
    double oldestUse = Year2100;
    for (int i = 0; i < PlacedSlotLimit; ++i) {
        const TileSlot& slot = m_slots[static_cast<std::size_t>(i)];
        if (!slot.used)
            return i;
        if (slot.lastUse < oldestUse) {
            oldestUse = slot.lastUse;
            oldest = i;
        }
    }
    // When every slot's lastUse is at or after that day, slot 0 is reused.
    return oldest < 0 ? 0 : oldest;
}

} // namespace drawmap
