#pragma once
// The server's map tiles: 256 x 256 pictures in the usual Web Mercator numbering (2^z x 2^z tiles
// at level z, counted from the north-west corner), drawn from the demo world alone: a plain
// background, a graticule with its degrees written on it, the cities with their names and, closer
// in, the monitored objects as small dots. No map data comes from anywhere else.
//
// A tile is drawn in world pixels (the whole map at level z is 256 * 2^z pixels wide), so dots and
// labels that cross a tile's edge continue on the next tile.

#include "png_writer.h"
#include "world.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace msgserver {

inline constexpr int TilePixels = 256;
inline constexpr int MaxTileZoom = 19;

// Colours (0xRRGGBB).
inline constexpr uint32_t TileBackground = 0xF2EFE9;
inline constexpr uint32_t TileGraticule = 0xC4C0B8;
inline constexpr uint32_t TileGraticuleText = 0x8A867E;
inline constexpr uint32_t TileCityDot = 0xC8402E;
inline constexpr uint32_t TileText = 0x202020;
inline constexpr uint32_t TileObjectDot = 0x4A5A82;

// Levels from which objects appear, and from which their names are written.
inline constexpr int ObjectDotsFrom = 10;
inline constexpr int ObjectNamesFrom = 16;

// What the tiles show, taken from the world once: the tiles are then drawn without its lock.
struct MapFeatures
{
    struct City
    {
        double longitude = 0;
        double latitude = 0;
        int weight = 0;
        std::string label;   // capital letters, Windows-1251
    };
    struct Object
    {
        double longitude = 0;
        double latitude = 0;
        std::string label;   // capital letters, Windows-1251
        uint32_t key = 0;    // its level-8 tile: column << 16 | row
    };
    std::vector<City> cities;
    std::vector<Object> objects;   // sorted by their level-8 tile (see ObjectIndexLevel)
};

inline constexpr int ObjectIndexLevel = 8;

// The cities of the geography and every object of "mes" that has a place.
MapFeatures collectFeatures(const World& world);

// World pixel of a point at level z (x to the east, y to the south); the latitude is held within
// the projection's limit.
double worldPixelX(double longitude, int z);
double worldPixelY(double latitude, int z);

// Whether (z, x, y) names a tile of the scheme: 0 <= z <= MaxTileZoom, 0 <= x, y < 2^z.
bool validTile(int32_t z, int32_t x, int32_t y);

// The tile's picture; nothing for a tile outside the scheme.
std::optional<RgbImage> drawTile(const MapFeatures& features, int32_t z, int32_t x, int32_t y);

// The graticule's spacing in degrees at level z: lines about 160 pixels or more apart.
double graticuleStep(int z);

} // namespace msgserver
