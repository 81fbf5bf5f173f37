#pragma once
// The tile scheme of tile maps: 256 x 256 tiles, 2^z x 2^z of them at level z, numbered from the
// north-west corner (Web Mercator).

#include <cstdint>

namespace drawmap {

constexpr int TileSize = 256;
constexpr int MinTileLevel = 0;
constexpr int MaxTileLevel = 19;
constexpr int MinViewLevel = 3;    // the zoom keys stop here
constexpr int MaxViewLevel = 18;
constexpr double MaxTileLatitude = 85.0;   // the view never goes further north or south

double clampLatitude(double latitude);
double clampLongitude(double longitude);

// The tile holding (longitude, latitude) at level z; the latitude is clamped to ±85° first.
int32_t tileColumn(double longitude, int z);
int32_t tileRow(double latitude, int z);

// The longitude of the west edge of column x and the latitude of the north edge of row y.
double tileWest(int32_t x, int z);
double tileNorth(int32_t y, int z);

struct TileBounds
{
    double west = 0;
    double south = 0;
    double east = 0;
    double north = 0;
};
TileBounds tileBounds(int32_t x, int32_t y, int z);

} // namespace drawmap
