#pragma once
// Tile screens: which tiles a screen shows around its centre, which slots hold them, which are
// asked for from the server, and what happens to a tile that arrives.

#include "map/core/coordinates.h"
#include "map/core/map_frame.h"
#include "map/core/screen.h"
#include "map/core/tile_disk.h"
#include "map/core/tile_queue.h"

#include <vector>

namespace drawmap {

struct TileContext
{
    const TileDisk* disk = nullptr;   // no disk cache when null
    double nowDays = 0;               // marks when a slot was last placed
    WallTime wallNow{};               // compared with the cache files' times
    bool online = true;               // while false, expired cache files are kept and shown
};

// The centre tile, its edges, degrees per pixel, the centre's place in it, and the visible list
// (every slot -1), for a screen of width x height.
void computeTileGeometry(TileGeometry& geometry, int width, int height);

// The whole placement: geometry, then a slot for every visible tile from the frame's slots, the
// disk cache, or a fresh empty slot that the next tick asks the server for.
void placeTiles(Screen& screen, MapFrame& frame, const TileContext& context);

// Slots to ask the server for: used, without a picture (or with a stale one while online), and not
// asked for yet.
std::vector<int> slotsToRequest(const TileSlots& slots, bool online);

// Puts a received tile into the slot waiting for it (and into the disk cache); false when no slot
// of the frame waits for that tile.
bool storeReceivedTile(MapFrame& frame, const TileEntry& entry, const TileDisk* disk);

// Where a screen point of a tile screen lies: longitude and latitude.
struct GeoPoint
{
    double longitude = 0;
    double latitude = 0;
};
GeoPoint surfaceToGeo(const Screen& screen, int32_t x, int32_t y);
// The surface pixel of a point (the placement of markers on tile screens).
SurfacePoint geoToSurface(const Screen& screen, double longitude, double latitude);

} // namespace drawmap
