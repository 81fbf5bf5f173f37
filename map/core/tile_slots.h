#pragma once
// The tiles a tile frame holds: 1000 slots, each one tile's PNG bytes (empty while it is missing),
// whether it was asked for, and when it was last placed on a screen.

#include <cstdint>
#include <string>
#include <vector>

namespace drawmap {

constexpr int TileSlotCount = 1000;
constexpr int PlacedSlotLimit = 999;   // placement fills slots 0..998; slot 999 stays free

struct TileSlot
{
    bool used = false;
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    std::string data;        // PNG bytes
    bool requested = false;
    double lastUse = 0;      // days
    // Read from an expired cache file while the link was down: shown, and asked for again once
    // the link is back.
    bool stale = false;
    // Changes whenever the slot's picture changes, so decoded copies can tell they are old.
    uint32_t generation = 0;
};

class TileSlots
{
public:
    bool empty() const { return m_slots.empty(); }
    // Slot i, the table made on first use (frames that never show tiles hold nothing).
    TileSlot& at(int i);
    // Slot i of a table already made (0 <= i < size()).
    const TileSlot& operator[](int i) const { return m_slots[static_cast<std::size_t>(i)]; }
    const TileSlot* find(int32_t x, int32_t y, int32_t z) const;
    int findIndex(int32_t x, int32_t y, int32_t z) const;
    // A slot for a new tile: the first unused of 0..998, else the least recently placed of them.
    int allocate();
    int size() const { return static_cast<int>(m_slots.size()); }
    void clear() { m_slots.clear(); }

private:
    void ensure();
    std::vector<TileSlot> m_slots;
};

} // namespace drawmap
