/*
 * Converts between longitude and latitude and Web Mercator tile numbers, and from tile numbers
 * back to tile edges. Non-finite inputs become 0, and coordinates are clamped before conversion,
 * so a column lies in 0..2^z and can reach 2^z only at longitude 180.
 */
#include "map/core/tile_math.h"

#include <algorithm>
#include <cmath>

namespace drawmap {

namespace {

constexpr double Pi = 3.14159265358979323846;

double tilesAt(int z)
{
    // ldexp(1, z) is 2^z as a double, for example 8 at z = 3, with no integer shift involved.
    return std::ldexp(1.0, z);
}

} // namespace

double clampLatitude(double latitude)
{
    if (!std::isfinite(latitude))
        return 0;
    return std::clamp(latitude, -MaxTileLatitude, MaxTileLatitude);
}

double clampLongitude(double longitude)
{
    if (!std::isfinite(longitude))
        return 0;
    return std::clamp(longitude, -180.0, 180.0);
}

int32_t tileColumn(double longitude, int z)
{
    // Longitude 0 at z = 1 gives 180 / 360 · 2 = 1, so column 1. Longitude 180 gives 2^z, one past
    // the last column.
    return static_cast<int32_t>(std::trunc((clampLongitude(longitude) + 180.0) / 360.0 * tilesAt(z)));
}

int32_t tileRow(double latitude, int z)
{
    const double phi = clampLatitude(latitude) * Pi / 180.0;
    // At latitude 0 the logarithm is log(0 + 1) = 0, so the row is 2^z / 2, the middle row.
    return static_cast<int32_t>(std::trunc((1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / Pi) / 2.0 * tilesAt(z)));
}

double tileWest(int32_t x, int z)
{
    return x / tilesAt(z) * 360.0 - 180.0;
}

double tileNorth(int32_t y, int z)
{
    return std::atan(std::sinh(Pi * (1.0 - 2.0 * y / tilesAt(z)))) * 180.0 / Pi;
}

TileBounds tileBounds(int32_t x, int32_t y, int z)
{
    // Rows grow southward, so the south edge is the north edge of row y + 1.
    return {tileWest(x, z), tileNorth(y + 1, z), tileWest(x + 1, z), tileNorth(y, z)};
}

} // namespace drawmap
