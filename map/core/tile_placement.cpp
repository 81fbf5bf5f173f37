/*
 * Decides which tiles a screen shows and where their pictures come from. computeTileGeometry finds
 * the tile under the screen centre and the columns and rows covering the screen. placeTiles then
 * gives each visible tile a slot in the frame's TileSlots: a slot already placed, one filled from
 * the disk cache, or a fresh empty one. slotsToRequest lists the slots still to ask for, and
 * storeReceivedTile fills a slot from a received TileEntry. surfaceToGeo and geoToSurface convert
 * pixels using the geometry last stored in screen.tiles.
 */
#include "map/core/tile_placement.h"

#include "map/core/tile_math.h"

#include <algorithm>
#include <cmath>

namespace drawmap {

void computeTileGeometry(TileGeometry& g, int width, int height)
{
    const int z = std::clamp(g.level, MinTileLevel, MaxTileLevel);
    const int32_t n = int32_t{1} << z;
    g.centreLatitude = clampLatitude(g.centreLatitude);
    g.centreLongitude = clampLongitude(g.centreLongitude);
    // tileColumn returns n at longitude 180, hence the clamp into 0..n-1; the same holds for rows.
    g.tileX = std::clamp(tileColumn(g.centreLongitude, z), 0, n - 1);
    g.tileY = std::clamp(tileRow(g.centreLatitude, z), 0, n - 1);
    const TileBounds b = tileBounds(g.tileX, g.tileY, z);
    g.west = b.west;
    g.north = b.north;
    // The centre's pixel offset inside its tile, linear in degrees: at the west edge 0, at the
    // east edge 256. The y version interpolates linearly in latitude, measured down from the north
    // edge.
    g.pixelX = static_cast<int32_t>(std::trunc((g.centreLongitude - b.west) * TileSize / (b.east - b.west)));
    g.pixelY = static_cast<int32_t>(std::trunc((g.centreLatitude - b.north) * TileSize / (b.south - b.north)));
    g.degreesPerPixelX = (b.east - b.west) / TileSize;
    // Negative, because south < north and screen y grows southward.
    g.degreesPerPixelY = (b.south - b.north) / TileSize;

    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    int32_t firstColumn = g.tileX;
    // The distance from the screen centre to the left edge of column firstColumn is tested. With
    // width 800 and pixelX 100 the distances are 100, then 356, then 612 ≥ 400, so firstColumn is
    // tileX - 2.
    while ((g.tileX - firstColumn) * TileSize + g.pixelX < halfWidth)
        --firstColumn;
    int32_t lastColumn = g.tileX;
    // This is the screen x of the left edge of column lastColumn; the loop stops at the first
    // column starting at or past width. With width 800 and pixelX 100 that happens at tileX + 2
    // (812), and the decrement leaves tileX + 1.
    while (halfWidth - g.pixelX + (lastColumn - g.tileX) * TileSize < width)
        ++lastColumn;
    --lastColumn;
    int32_t firstRow = g.tileY;
    while ((g.tileY - firstRow) * TileSize + g.pixelY < halfHeight)
        --firstRow;
    int32_t lastRow = g.tileY;
    while (halfHeight - g.pixelY + (lastRow - g.tileY) * TileSize < height)
        ++lastRow;
    --lastRow;

    // Columns and rows may fall outside 0..n-1 at the world's edges; slotFor gives those tiles
    // slot -1.
    g.visible.clear();
    for (int32_t column = firstColumn; column <= lastColumn; ++column) {
        for (int32_t row = firstRow; row <= lastRow; ++row) {
            // The last two values are how far the centre lies right of and below this tile's
            // top-left corner, for example pixelX for the centre column.
            g.visible.push_back({-1, column, row, (g.tileX - column) * TileSize + g.pixelX,
                                 (g.tileY - row) * TileSize + g.pixelY});
        }
    }
}

namespace {

int takeSlot(TileSlots& slots, const VisibleTile& tile, int32_t z, double now)
{
    const int index = slots.allocate();
    TileSlot& slot = slots.at(index);
    // The whole slot is rebuilt, clearing data, requested and stale. The old generation is read
    // before the assignment and raised by one, so copies of the evicted picture look old.
    slot = TileSlot{true, tile.x, tile.y, z, {}, false, now, false, slot.generation + 1};
    return index;
}

// A slot for a visible tile: found among the frame's, read from the disk cache, or fresh and empty.
int slotFor(TileSlots& slots, const VisibleTile& tile, int32_t z, const TileContext& context)
{
    const int found = slots.findIndex(tile.x, tile.y, z);
    if (found >= 0) {
        // Refreshing lastUse keeps allocate from choosing this slot as least recently placed.
        slots.at(found).lastUse = context.nowDays;
        return found;
    }
    const int32_t n = int32_t{1} << z;
    if (tile.x < 0 || tile.x >= n || tile.y < 0 || tile.y >= n)
        return -1;   // beyond the world's edge: nothing to show, nothing to ask for
    bool stale = false;
    std::optional<TileDisk::Cached> cached;
    if (context.disk) {
        cached = context.disk->read(z, tile.x, tile.y);
        if (cached && tileExpired(cached->modified, context.wallNow)) {
            // An expired file is deleted while online, and the slot stays empty so slotsToRequest
            // asks the server for it.
            if (context.online) {
                context.disk->remove(z, tile.x, tile.y);
                cached.reset();
            } else {
                stale = true;   // better an old tile than none while the server cannot send one
            }
        }
    }
    const int index = takeSlot(slots, tile, z, context.nowDays);
    // An empty cache file leaves the slot empty, so the tile is requested like a missing one.
    if (cached && !cached->bytes.empty()) {
        TileSlot& slot = slots.at(index);
        slot.data = std::move(cached->bytes);
        slot.stale = stale;
    }
    return index;
}

} // namespace

void placeTiles(Screen& screen, MapFrame& frame, const TileContext& context)
{
    TileGeometry& g = screen.tiles;
    computeTileGeometry(g, screen.width(), screen.height());
    // Geometry is computed for every frame kind, but only tile frames get slots.
    if (frame.kind != FrameKind::Tiles)
        return;
    for (VisibleTile& tile : g.visible)
        tile.slot = slotFor(frame.tiles, tile, g.level, context);
}

std::vector<int> slotsToRequest(const TileSlots& slots, bool online)
{
    std::vector<int> out;
    for (int i = 0; i < slots.size(); ++i) {
        const TileSlot& slot = slots[i];
        // Stale pictures are asked for again only online. This function never sets requested.
        if (slot.used && !slot.requested && (slot.data.empty() || (online && slot.stale)))
            out.push_back(i);
    }
    return out;
}

bool storeReceivedTile(MapFrame& frame, const TileEntry& entry, const TileDisk* disk)
{
    // A frame whose slot table was never made has no slot waiting for a tile.
    if (frame.tiles.empty())
        return false;
    const int index = frame.tiles.findIndex(entry.x, entry.y, entry.z);
    if (index < 0)
        return false;
    TileSlot& slot = frame.tiles.at(index);
    // The picture is copied because entry.png only views the queue entry's bytes. The function
    // returns true whatever the disk write returns.
    slot.data.assign(entry.png);
    slot.stale = false;
    ++slot.generation;
    if (disk)
        disk->write(entry.z, entry.x, entry.y, slot.data);
    return true;
}

GeoPoint surfaceToGeo(const Screen& screen, int32_t x, int32_t y)
{
    const TileGeometry& g = screen.tiles;
    // The pixel offset from the centre tile's west and north edges, times degrees per pixel; the
    // screen centre maps back to about the centre point.
    return {g.west + (x - screen.width() / 2 + g.pixelX) * g.degreesPerPixelX,
            g.north + (y - screen.height() / 2 + g.pixelY) * g.degreesPerPixelY};
}

SurfacePoint geoToSurface(const Screen& screen, double longitude, double latitude)
{
    const TileGeometry& g = screen.tiles;
    // Before any geometry is computed, degrees per pixel are 0, and the default point is returned
    // instead of dividing by zero.
    if (g.degreesPerPixelX == 0 || g.degreesPerPixelY == 0)
        return {};
    const double x = std::trunc(screen.width() / 2.0 - g.pixelX - (g.west - longitude) / g.degreesPerPixelX);
    const double y = std::trunc(screen.height() / 2.0 - g.pixelY - (g.north - latitude) / g.degreesPerPixelY);
    // The clamp to ±1e9 keeps points far off the screen within int32 for the casts.
    return {static_cast<int32_t>(std::clamp(x, -1e9, 1e9)), static_cast<int32_t>(std::clamp(y, -1e9, 1e9))};
}

} // namespace drawmap
