// maptool tile: the view's own tile numbers and tile bounds.

#include "command.h"

#include "map/core/tile_math.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iostream>

namespace maptool {

namespace {

// Only whole numbers from MinTileLevel to MaxTileLevel pass. For example, 12.5 throws UsageError,
// and so does any level past the bounds.
int levelOf(double zoom)
{
    if (zoom != std::trunc(zoom) || zoom < drawmap::MinTileLevel || zoom > drawmap::MaxTileLevel)
        throw UsageError{"--zoom must be a whole number of 0..19"};
    return static_cast<int>(zoom);
}

// "Z/X/Y" as three numbers.
std::array<long long, 3> tileNumbers(const std::string& text)
{
    std::array<long long, 3> numbers{};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    // Each number must be followed by '/' for the first two and by the end of the text for the
    // third. "3/2/1" gives {3,2,1}; "3/2" fails at the second number and "3/2/1/0" fails at the
    // third. from_chars accepts a leading '-', so negative values get through here and are checked
    // later.
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        auto [next, error] = std::from_chars(at, end, numbers[i]);
        if (error != std::errc() || (i < 2 && (next == end || *next != '/')) || (i == 2 && next != end))
            throw UsageError{"--tile must be Z/X/Y, not '" + text + "'"};
        // Skips the '/'. After the third number this points past the end, but the loop has
        // finished by then.
        at = next + 1;
    }
    return numbers;
}

// Has two modes: --tile alone prints a tile's bounds, while --lat, --lon and --zoom together print
// the tile holding that point. Stray positional arguments are a usage error.
int runTile(const std::vector<std::string>& argv)
{
    const Arguments args(argv, {"--lat", "--lon", "--zoom", "--tile"});
    if (!args.positional().empty())
        throw UsageError{"unexpected argument '" + args.positional()[0] + "'"};
    if (const auto tile = args.value("--tile")) {
        if (args.value("--lat") || args.value("--lon") || args.value("--zoom"))
            throw UsageError{"--tile goes alone"};
        const auto [z, x, y] = tileNumbers(*tile);
        // Z is passed through levelOf, so a level out of range is a usage error (exit 2).
        const int level = levelOf(static_cast<double>(z));
        // n is the number of tiles per side; level 3 gives 8, allowing x and y from 0 to 7. A
        // column or row outside that range is bad data (exit 1), not a usage error.
        const long long n = 1LL << level;
        if (x < 0 || x >= n || y < 0 || y >= n)
            return badData("tile " + *tile + " is outside the " + std::to_string(n) + " x " + std::to_string(n)
                           + " tiles of level " + std::to_string(level));
        const drawmap::TileBounds b = drawmap::tileBounds(static_cast<int32_t>(x), static_cast<int32_t>(y), level);
        std::cout << nlohmann::json{{"west", b.west}, {"south", b.south}, {"east", b.east}, {"north", b.north}}.dump()
                  << "\n";
        return ExitOk;
    }
    const auto lat = args.number("--lat");
    const auto lon = args.number("--lon");
    const auto zoom = args.number("--zoom");
    // All three values are needed together; any one missing is a usage error.
    if (!lat || !lon || !zoom)
        throw UsageError{"--lat, --lon and --zoom are required (or --tile Z/X/Y)"};
    const int level = levelOf(*zoom);
    const int32_t n = int32_t{1} << level;
    // The longitude's east edge (180) belongs to the last column, as the view clamps it.
    const int32_t x = std::clamp(drawmap::tileColumn(*lon, level), 0, n - 1);
    // The row is clamped the same way. A row outside 0..n-1, such as one from the latitudes the
    // usage text says are clamped, lands in the first or last row.
    const int32_t y = std::clamp(drawmap::tileRow(*lat, level), 0, n - 1);
    std::cout << nlohmann::json{{"z", level}, {"x", x}, {"y", y}}.dump() << "\n";
    return ExitOk;
}

// Registers "tile" with both of its forms in the shared command table.
const CommandRegistration tile{{"tile", "tile --lat LAT --lon LON --zoom Z | tile --tile Z/X/Y",
                                "the tile holding a point (latitudes beyond 85 degrees are clamped), or a tile's bounds in degrees",
                                runTile}};

} // namespace

} // namespace maptool
