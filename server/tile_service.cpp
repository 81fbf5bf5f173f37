/*
 * Serves tile PNGs from a cache shared by all connections, with each client's drawings limited by
 * its allowance. answer walks the requested tiles and asks png for each. png checks the tile,
 * returns a cached copy, or spends one drawing from the allowance, draws and encodes the tile and
 * stores it. Each PNG returned becomes a Cmd_Message packet in a Cmd_Updates bundle. The cache is
 * a list ordered most recent first plus a map from key to list position; both change only under
 * m_lock, which is never held while drawing.
 */
#include "tile_service.h"

#include "link/packet.h"
#include "records/byteio.h"

#include <algorithm>

namespace msgserver {

// Refills at m_perSecond up to m_burst, then spends one. With 0.5 left at 64 per second, 0.01 s
// later gives 1.14, so the drawing is taken and 0.14 stays. The first call only records the time,
// with the allowance starting full. A clock going backwards adds nothing.
bool TileAllowance::take(Moment now)
{
    if (m_started) {
        const double seconds = std::chrono::duration<double>(now - m_last).count();
        m_left = std::min(m_burst, m_left + std::max(0.0, seconds) * m_perSecond);
    }
    m_started = true;
    m_last = now;
    if (m_left < 1)
        return false;
    m_left -= 1;
    return true;
}

TileService::TileService(MapFeatures features, TileServiceOptions options)
    : m_features(std::move(features)), m_options(options)
{
}

// Packs z into bits 48 and up, x into bits 24 to 47 and y into bits 0 to 23, which do not overlap
// while x and y stay below 2^24.
TileService::Key TileService::keyOf(const drawmap::TileKey& tile)
{
    // z below 32, x and y below 2^19 when the tile is valid.
    return (static_cast<uint64_t>(tile.z) << 48) | (static_cast<uint64_t>(static_cast<uint32_t>(tile.x)) << 24)
         | static_cast<uint32_t>(tile.y);
}

std::shared_ptr<const std::string> TileService::cached(Key key)
{
    std::lock_guard lock(m_lock);
    const auto found = m_byKey.find(key);
    if (found == m_byKey.end())
        return nullptr;
    // A hit moves the entry to the front so it is evicted last; the returned pointer keeps the PNG
    // alive even if it is evicted later.
    m_recent.splice(m_recent.begin(), m_recent, found->second);
    return found->second->second;
}

void TileService::keep(Key key, std::shared_ptr<const std::string> png)
{
    std::lock_guard lock(m_lock);
    // Counts every drawing, including ones not stored because the cache is off or already holds
    // the key.
    ++m_drawn;
    if (m_options.cachedTiles == 0 || m_byKey.count(key))
        return; // another connection drew it at the same moment
    m_recent.emplace_front(key, std::move(png));
    m_byKey[key] = m_recent.begin();
    // Evicts from the back, the least recently used, until the bound holds.
    while (m_recent.size() > m_options.cachedTiles) {
        m_byKey.erase(m_recent.back().first);
        m_recent.pop_back();
    }
}

std::shared_ptr<const std::string> TileService::png(const drawmap::TileKey& tile, TileAllowance* allowance,
                                                    TileAllowance::Moment now)
{
    if (!validTile(tile.z, tile.x, tile.y))
        return nullptr;
    const Key key = keyOf(tile);
    if (auto found = cached(key))
        return found;
    // Only a cache miss costs a drawing; hits are never refused.
    if (allowance && !allowance->take(now))
        return nullptr;
    const std::optional<RgbImage> picture = drawTile(m_features, tile.z, tile.x, tile.y);
    if (!picture)
        return nullptr;
    auto png = std::make_shared<const std::string>(encodePng(*picture));
    // An empty encoding is neither cached nor answered.
    if (png->empty())
        return nullptr;
    keep(key, png);
    return png;
}

Answer TileService::answer(const drawmap::TileRequest& request, TileAllowance& allowance, TileAllowance::Moment now)
{
    std::string packets;
    std::size_t count = 0;
    const std::size_t limit = std::min(m_options.maxTilesPerAnswer, MaxEmbeddedPackets);
    for (const drawmap::TileKey& tile : request.tiles) {
        // The byte limit is checked before each tile is added, so an answer can pass answerBytes
        // by one tile's packet.
        if (count >= limit || packets.size() >= m_options.answerBytes)
            break;
        const auto picture = png(tile, &allowance, now);
        if (!picture)
            continue;
        const std::string body = drawmap::buildTileAnswer(request.frame, tile, *picture);
        records::ByteWriter w(packets);
        serverlink::writeInnerHeader(w, serverlink::InnerHeader{serverlink::PacketStartMark, serverlink::Cmd_Message,
                                                                static_cast<int32_t>(body.size()), 0,
                                                                serverlink::PacketEndMark});
        w.bytes(body);
        ++count;
    }
    std::string out;
    records::ByteWriter w(out);
    // The count byte precedes the packets, as a Cmd_Updates body requires.
    w.u8(static_cast<uint8_t>(count));
    w.bytes(packets);
    return {serverlink::Cmd_Updates, std::move(out)};
}

std::size_t TileService::cachedCount() const
{
    std::lock_guard lock(m_lock);
    return m_recent.size();
}

std::size_t TileService::drawnCount() const
{
    std::lock_guard lock(m_lock);
    return m_drawn;
}

} // namespace msgserver
