#pragma once
// Draws a tile screen: every visible tile at its place, a missing tile from the nearest lower
// level's tile (scaled up) until it arrives, and the zoom scale. Decoded tiles are kept in a small
// memory cache, so a screen is not decoded from PNG again at every rendering.

#include "map/core/map_frame.h"
#include "map/core/screen.h"

#include <QImage>

#include <cstdint>
#include <list>
#include <unordered_map>

namespace drawmap {

class TileImageCache
{
public:
    explicit TileImageCache(std::size_t capacity = 192) : m_capacity(capacity) {}

    // The decoded picture of a slot; null when its bytes are not a picture.
    const QImage* image(int frame, int slotIndex, const TileSlot& slot);
    std::size_t size() const { return m_entries.size(); }
    std::size_t decodes() const { return m_decodes; }

private:
    struct Entry
    {
        uint64_t key;
        QImage image;
    };
    std::size_t m_capacity;
    std::list<Entry> m_entries;   // most recently used first
    std::unordered_map<uint64_t, std::list<Entry>::iterator> m_index;
    std::size_t m_decodes = 0;
};

class TilePainter
{
public:
    // `frameIndex` names the frame for the cache; `zoomScale` draws the zoom scale.
    void render(QImage& surface, const Screen& screen, const MapFrame& frame, int frameIndex, bool zoomScale);

    // Decode every tile at every rendering instead of keeping decoded tiles (the benchmark's peer).
    void setDecodeEveryRender(bool on) { m_decodeEveryRender = on; }
    const TileImageCache& cache() const { return m_cache; }
    int fallbacksDrawn() const { return m_fallbacks; }

private:
    const QImage* decoded(int frameIndex, int slotIndex, const TileSlot& slot);
    bool drawFromLowerLevel(QPainter& painter, const QRect& target, const MapFrame& frame, int frameIndex,
                            const VisibleTile& tile, int level);

    TileImageCache m_cache;
    bool m_decodeEveryRender = false;
    QImage m_scratch;
    int m_fallbacks = 0;
};

// The zoom scale of a tile screen at `level`, drawn at the surface's left edge.
void drawZoomScale(QImage& surface, int level);

} // namespace drawmap
