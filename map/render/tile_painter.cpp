/*
 * Renders map tiles onto a screen surface, decoding the PNG bytes of tile slots into images kept
 * in a least-recently-used cache. TilePainter::render fills the background and draws each visible
 * tile's image at its offset from the screen centre. For a slot with no usable image, it scales up
 * the matching part of a tile up to six levels coarser. The cache key includes the slot's
 * generation, so new bytes for a slot miss the cache and the old image ages out.
 */
#include "map/render/tile_painter.h"

#include "map/core/map_view.h"
#include "map/core/tile_math.h"

#include <QPainter>

namespace drawmap {

namespace {

// The deepest level a missing tile borrows from: 2^6 = 64 times enlarged is still a hint of the map.
constexpr int MaxFallbackLevels = 6;

uint64_t cacheKey(int frame, int slot, uint32_t generation)
{
    // The low 8 bits of the frame go into the top byte and the low 16 bits of the slot into bits
    // 32–47. The generation fills the low 32 bits.
    return (static_cast<uint64_t>(frame & 0xFF) << 56) | (static_cast<uint64_t>(slot & 0xFFFF) << 32) | generation;
}

QImage decodePng(const std::string& bytes)
{
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "PNG");
    // Images are kept as RGB32, or as premultiplied ARGB32 when they carry alpha; bytes that fail
    // to decode give a null image.
    if (!image.isNull() && image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return image;
}

} // namespace

const QImage* TileImageCache::image(int frame, int slotIndex, const TileSlot& slot)
{
    const uint64_t key = cacheKey(frame, slotIndex, slot.generation);
    if (auto found = m_index.find(key); found != m_index.end()) {
        // A hit moves the entry to the front, and splice keeps the iterator stored in the index
        // valid. Failed decodes are cached as null images too, so they are not retried until
        // evicted.
        m_entries.splice(m_entries.begin(), m_entries, found->second);
        return found->second->image.isNull() ? nullptr : &found->second->image;
    }
    ++m_decodes;
    m_entries.push_front({key, decodePng(slot.data)});
    m_index[key] = m_entries.begin();
    // Entries are evicted from the least-recently-used end, and a returned pointer stays valid
    // until later misses evict its entry.
    while (m_entries.size() > m_capacity) {
        m_index.erase(m_entries.back().key);
        m_entries.pop_back();
    }
    return m_entries.front().image.isNull() ? nullptr : &m_entries.front().image;
}

const QImage* TilePainter::decoded(int frameIndex, int slotIndex, const TileSlot& slot)
{
    // The scratch image is reused, so this pointer holds only until the next call; render draws
    // from it at once.
    if (m_decodeEveryRender) {
        m_scratch = decodePng(slot.data);
        return m_scratch.isNull() ? nullptr : &m_scratch;
    }
    return m_cache.image(frameIndex, slotIndex, slot);
}

bool TilePainter::drawFromLowerLevel(QPainter& painter, const QRect& target, const MapFrame& frame, int frameIndex,
                                     const VisibleTile& tile, int level)
{
    for (int up = 1; up <= MaxFallbackLevels && up <= level; ++up) {
        // The ancestor `up` levels coarser sits at the tile's coordinates shifted right by `up`.
        const int index = frame.tiles.findIndex(tile.x >> up, tile.y >> up, level - up);
        if (index < 0 || frame.tiles[index].data.size() <= 1)
            continue;
        const QImage* image = decoded(frameIndex, index, frame.tiles[index]);
        if (!image)
            continue;
        // The tile's share of the ancestor is TileSize >> up pixels square, chosen by the low `up`
        // bits of its coordinates. Tile (13, 6) with up = 2 uses ancestor (3, 1) and the part at
        // column 1, row 2, scaled to the full target.
        const int part = TileSize >> up;
        const int mask = (1 << up) - 1;
        const QRect source((tile.x & mask) * part, (tile.y & mask) * part, part, part);
        painter.drawImage(target, *image, source);
        ++m_fallbacks;
        return true;
    }
    return false;
}

void TilePainter::render(QImage& surface, const Screen& screen, const MapFrame& frame, int frameIndex, bool zoomScale)
{
    surface.fill(QColor::fromRgb(BackgroundColour));
    m_fallbacks = 0;
    const TileGeometry& g = screen.tiles;
    // With no tiles, only the background and the zoom scale are drawn.
    if (!frame.tiles.empty()) {
        QPainter painter(&surface);
        const int halfWidth = screen.width() / 2;
        const int halfHeight = screen.height() / 2;
        for (const VisibleTile& tile : g.visible) {
            const QRect target(halfWidth - tile.offsetX, halfHeight - tile.offsetY, TileSize, TileSize);
            const TileSlot* slot = tile.slot >= 0 ? &frame.tiles[tile.slot] : nullptr;
            // Slot data of one byte or less is treated the same as an undecodable tile.
            if (slot && slot->data.size() > 1) {
                if (const QImage* image = decoded(frameIndex, tile.slot, *slot)) {
                    painter.drawImage(target.topLeft(), *image);
                    continue;
                }
            }
            // A negative slot leaves the target in the background colour; a slot without a usable
            // image borrows from a coarser level.
            if (slot)   // a tile of the world that has not come yet
                drawFromLowerLevel(painter, target, frame, frameIndex, tile, g.level);
        }
    }
    if (zoomScale)
        drawZoomScale(surface, g.level);
}

void drawZoomScale(QImage& surface, int level)
{
    QPainter painter(&surface);
    painter.setPen(Qt::black);
    for (int k = 1; k <= ZoomScaleBoxes; ++k) {
        // Box k turns blue when the level is 19 - k: level 18 lights the top box and level 17 the
        // second.
        painter.setBrush(level == 19 - k ? QColor(0, 0, 255) : QColor(Qt::white));
        painter.drawRect(QRect(QPoint(2, 8 * k + 2), QPoint(20, 8 * k + 8)));
    }
}

} // namespace drawmap
