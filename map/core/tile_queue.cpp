/*
 * Packs received tiles into byte strings and passes them between threads through a ring of 100
 * strings guarded by one mutex. m_write advances on push and m_read on take. m_full tells a full
 * ring from an empty one, since both have m_read == m_write.
 */
#include "map/core/tile_queue.h"

#include "records/byteio.h"

namespace drawmap {

std::string makeTileEntry(int32_t x, int32_t y, int32_t z, int32_t frame, std::string_view png)
{
    std::string out;
    out.reserve(TileEntryHeadSize + png.size());
    records::ByteWriter w(out);
    w.i32(x);
    w.i32(y);
    w.i32(z);
    w.i32(frame);
    w.bytes(png);
    return out;
}

std::optional<TileEntry> parseTileEntry(std::string_view entry)
{
    // Needs at least one PNG byte after the 16-byte head.
    if (entry.size() <= TileEntryHeadSize)
        return std::nullopt;
    records::ByteReader r(entry);
    TileEntry tile;
    tile.x = r.i32();
    tile.y = r.i32();
    tile.z = r.i32();
    tile.frame = r.i32();
    if (!r.ok())
        return std::nullopt;
    // png views the caller's string, which must outlive the returned TileEntry.
    tile.png = entry.substr(TileEntryHeadSize);
    return tile;
}

bool TileQueue::push(std::string entry)
{
    std::lock_guard guard(m_lock);
    if (m_full)
        return false;
    m_entries[static_cast<std::size_t>(m_write)] = std::move(entry);
    m_write = (m_write + 1) % TileQueueSize;
    // Write catching up with read after a push means all 100 places hold entries.
    m_full = m_write == m_read;
    return true;
}

std::optional<std::string> TileQueue::take()
{
    std::lock_guard guard(m_lock);
    if (!m_full && m_read == m_write)
        return std::nullopt;
    std::string entry = std::move(m_entries[static_cast<std::size_t>(m_read)]);
    // The moved-from string is cleared so the free place holds nothing.
    m_entries[static_cast<std::size_t>(m_read)].clear();
    m_read = (m_read + 1) % TileQueueSize;
    m_full = false;
    return entry;
}

bool TileQueue::empty() const
{
    std::lock_guard guard(m_lock);
    return !m_full && m_read == m_write;
}

} // namespace drawmap
