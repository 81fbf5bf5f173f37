#pragma once
// Received tiles on their way to the view: a ring of 100 entries under one lock. The thread that
// receives answers pushes; the view's 5 ms tick takes at most one entry per tick.
//
// An entry is tile x, tile y, level z and frame number as four little-endian int32, then the PNG
// bytes of the tile.

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace drawmap {

constexpr int TileQueueSize = 100;
constexpr std::size_t TileEntryHeadSize = 16;

struct TileEntry
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t frame = 0;
    std::string_view png;   // into the entry's bytes
};

std::string makeTileEntry(int32_t x, int32_t y, int32_t z, int32_t frame, std::string_view png);
// The head and the picture; nothing for an entry of 16 bytes or less (no picture).
std::optional<TileEntry> parseTileEntry(std::string_view entry);

class TileQueue
{
public:
    // False (the entry dropped) when all 100 places hold entries not yet taken.
    bool push(std::string entry);
    std::optional<std::string> take();
    bool empty() const;

private:
    mutable std::mutex m_lock;
    std::array<std::string, TileQueueSize> m_entries;
    int m_read = 0;
    int m_write = 0;
    bool m_full = false;
};

} // namespace drawmap
