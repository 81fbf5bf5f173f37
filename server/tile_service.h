#pragma once
// Tiles for the map view: "Get_OSM" requests answered with one "Put_OSM" message per tile, the
// tiles drawn when first asked for and kept in a bounded cache.
//
// The answer to a request is an update bundle (Cmd_Updates: a count byte, then the packets) whose
// packets are Cmd_Message containers, one "Put_OSM" each, in the order the tiles were asked for.
// Tiles outside the scheme are skipped. One answer carries at most maxTilesPerAnswer tiles and
// about answerBytes bytes; what is beyond is not answered. Drawing costs: each client has an
// allowance of drawings (a burst, refilled at a steady rate); a tile that would need a drawing
// beyond it is not answered either, while tiles already in the cache always are.
//
// Thread-safe: connection threads call it without the world's lock; only the cache is locked,
// and never while a tile is drawn.

#include "responder.h"
#include "tile_renderer.h"

#include "map/core/tile_messages.h"

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace msgserver {

struct TileServiceOptions
{
    std::size_t cachedTiles = 4096;           // about 20 MB of PNG at the demo's tile sizes
    std::size_t maxTilesPerAnswer = 128;
    std::size_t answerBytes = 4 * 1024 * 1024;
    double drawingBurst = 512;                // drawings a client may have at once
    double drawingsPerSecond = 64;            // and how fast its allowance comes back
};

// One client's allowance of tile drawings (kept by its connection).
class TileAllowance
{
public:
    using Moment = std::chrono::steady_clock::time_point;
    TileAllowance(double burst, double perSecond) : m_burst(burst), m_perSecond(perSecond), m_left(burst) {}
    // Takes one drawing when one is left at `now`.
    bool take(Moment now);

private:
    double m_burst;
    double m_perSecond;
    double m_left;
    Moment m_last{};
    bool m_started = false;
};

class TileService
{
public:
    explicit TileService(MapFeatures features, TileServiceOptions options = {});

    TileAllowance newAllowance() const { return {m_options.drawingBurst, m_options.drawingsPerSecond}; }

    // The tile's PNG from the cache, or drawn now when the allowance (if any) has a drawing left;
    // null for a tile outside the scheme or one the allowance cannot pay for.
    std::shared_ptr<const std::string> png(const drawmap::TileKey& tile, TileAllowance* allowance,
                                           TileAllowance::Moment now);

    Answer answer(const drawmap::TileRequest& request, TileAllowance& allowance, TileAllowance::Moment now);

    std::size_t cachedCount() const;
    std::size_t drawnCount() const;

private:
    using Key = uint64_t;
    static Key keyOf(const drawmap::TileKey& tile);
    std::shared_ptr<const std::string> cached(Key key);
    void keep(Key key, std::shared_ptr<const std::string> png);

    const MapFeatures m_features;
    const TileServiceOptions m_options;
    mutable std::mutex m_lock;
    std::list<std::pair<Key, std::shared_ptr<const std::string>>> m_recent;   // most recent first
    std::unordered_map<Key, decltype(m_recent)::iterator> m_byKey;
    std::size_t m_drawn = 0;
};

} // namespace msgserver
