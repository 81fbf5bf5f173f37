/*
 * Draws map tiles from a MapFeatures snapshot. collectFeatures gathers the cities, with names in
 * Windows-1251 capitals, and each placed, undeleted row of the objects table. It tags every object
 * with the level-8 tile holding it and sorts the objects on that key. drawTile checks the tile and
 * makes a TileCanvas placed at the tile's world-pixel corner. It then paints the graticule, then
 * object dots, then cities, so later layers cover earlier ones. All positions go through
 * worldPixelX and worldPixelY, so a point keeps its world pixel on neighbouring tiles and shapes
 * crossing an edge continue.
 */
#include "tile_renderer.h"

#include "geography.h"
#include "tile_font.h"

#include "records/cp1251.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace msgserver {

namespace {

constexpr double Pi = 3.14159265358979323846;
// The square Mercator map ends here, north and south.
constexpr double MercatorLimit = 85.0511287798;
// Beyond this many pixels a dot or a label cannot reach into the tile.
constexpr int LabelReach = 200;

// Packs the column and row of the level-8 tile holding the point as column << 16 | row, the form
// drawObjects searches for. Indices are clamped to 0..255, so longitude 180 (pixel 65536, index
// 256) lands in the last column.
uint32_t objectKey(double longitude, double latitude)
{
    const double n = static_cast<double>(1 << ObjectIndexLevel);
    const auto clampIndex = [n](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, n - 1)); };
    const uint32_t x = clampIndex(std::floor(worldPixelX(longitude, ObjectIndexLevel) / TilePixels));
    const uint32_t y = clampIndex(std::floor(worldPixelY(latitude, ObjectIndexLevel) / TilePixels));
    return (x << 16) | y;
}

// Drawing onto one tile, in world pixels of its level.
class TileCanvas
{
public:
    // The tile's top-left corner in world pixels; x = 3 gives m_left = 768.
    TileCanvas(int z, int32_t x, int32_t y)
        : m_image(TilePixels, TilePixels, TileBackground), m_z(z),
          m_left(static_cast<double>(x) * TilePixels), m_top(static_cast<double>(y) * TilePixels)
    {
    }

    RgbImage& image() { return m_image; }
    int z() const { return m_z; }
    double left() const { return m_left; }
    double top() const { return m_top; }

    // Tile pixel of a point.
    int px(double longitude) const { return static_cast<int>(std::floor(worldPixelX(longitude, m_z) - m_left)); }
    // floor rather than truncation, so a point half a pixel left of or above the tile gets -1 and
    // not 0.
    int py(double latitude) const { return static_cast<int>(std::floor(worldPixelY(latitude, m_z) - m_top)); }
    // True when the point lies inside the tile widened by reach pixels on every side; callers skip
    // whatever cannot touch the tile.
    bool near(int x, int y, int reach) const
    {
        return x > -reach && x < TilePixels + reach && y > -reach && y < TilePixels + reach;
    }

    // Clips to the tile, so callers may draw shapes partly outside; pixels are 3 bytes R, G, B,
    // row by row.
    void pixel(int x, int y, uint32_t rgb)
    {
        if (x < 0 || y < 0 || x >= TilePixels || y >= TilePixels)
            return;
        uint8_t* p = &m_image.pixels[(static_cast<std::size_t>(y) * TilePixels + static_cast<std::size_t>(x)) * 3];
        p[0] = static_cast<uint8_t>(rgb >> 16);
        p[1] = static_cast<uint8_t>(rgb >> 8);
        p[2] = static_cast<uint8_t>(rgb);
    }

    void verticalLine(int x, uint32_t rgb)
    {
        for (int y = 0; y < TilePixels; ++y)
            pixel(x, y, rgb);
    }
    void horizontalLine(int y, uint32_t rgb)
    {
        for (int x = 0; x < TilePixels; ++x)
            pixel(x, y, rgb);
    }

    // The test d <= r*r + r approximates a distance of r + 0.5. For radius 2, outer is 6 and inner
    // is 2: (1,1) with d = 2 is filled, (2,1) with d = 5 is outline, (2,2) with d = 8 is left.
    // Radius 1 fills only the centre.
    void disc(int cx, int cy, int radius, uint32_t fill, uint32_t outline)
    {
        const int outer = radius * radius + radius;
        const int inner = (radius - 1) * (radius - 1) + (radius - 1);
        for (int dy = -radius; dy <= radius; ++dy) {
            for (int dx = -radius; dx <= radius; ++dx) {
                const int d = dx * dx + dy * dy;
                if (d <= outer)
                    pixel(cx + dx, cy + dy, d <= inner ? fill : outline);
            }
        }
    }

    // The text with its top-left corner at (x, y); with a halo, a ring of background pixels
    // around every stroke keeps it readable over lines and dots.
    void text(int x, int y, std::string_view text, uint32_t rgb, bool halo)
    {
        // The halo goes first, as strokes widened in the background colour, so the text drawn
        // after it sits on a clear ring.
        if (halo)
            strokes(x, y, text, TileBackground, true);
        strokes(x, y, text, rgb, false);
    }

private:
    // Bit 4 of a glyph row is the leftmost pixel, so 0x10 >> c tests column c. A byte without a
    // glyph still takes its advance, since gx comes from the index. When widened, every set pixel
    // is painted as a 3 x 3 block.
    void strokes(int x, int y, std::string_view text, uint32_t rgb, bool widened)
    {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const uint8_t* rows = tilefont::glyph(static_cast<uint8_t>(text[i]));
            if (!rows)
                continue;
            const int gx = x + static_cast<int>(i) * tilefont::Advance;
            for (int r = 0; r < tilefont::GlyphHeight; ++r) {
                for (int c = 0; c < tilefont::GlyphWidth; ++c) {
                    if (!(rows[r] & (0x10 >> c)))
                        continue;
                    if (!widened) {
                        pixel(gx + c, y + r, rgb);
                        continue;
                    }
                    for (int dy = -1; dy <= 1; ++dy) {
                        for (int dx = -1; dx <= 1; ++dx)
                            pixel(gx + c + dx, y + r + dy, rgb);
                    }
                }
            }
        }
    }

    RgbImage m_image;
    int m_z;
    double m_left;
    double m_top;
};

// "37.5", "56", "-12.25": the degrees of a graticule line without trailing zeros.
std::string degreesText(double value)
{
    char buffer[32];
    // Four decimals, then trimmed: 37.5 gives "37.5000" then "37.5", 56 gives "56.0000" then "56",
    // and a tiny negative value gives "-0.0000", which becomes "0".
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    std::string text = buffer;
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text == "-0" ? "0" : text;
}

// The tile's edges in degrees: west and east from its column, north and south from the inverse
// Mercator of its top and bottom rows.
void drawGraticule(TileCanvas& canvas, int32_t x, int32_t y)
{
    const double step = graticuleStep(canvas.z());
    const double n = std::ldexp(1.0, canvas.z());
    const double west = x / n * 360.0 - 180.0;
    const double east = (x + 1) / n * 360.0 - 180.0;
    const auto latitudeOfRow = [n](double row) { return std::atan(std::sinh(Pi * (1 - 2 * row / n))) * 180.0 / Pi; };
    const double north = latitudeOfRow(y);
    const double south = latitudeOfRow(y + 1);

    // Multiples of step from the first at or east of the west edge, stopping before the east edge,
    // so a line on the shared edge is drawn once, by the eastern tile. At level 0 the step is 30,
    // giving lines at -180, -150, ... 150.
    for (double k = std::ceil(west / step); k * step < east; k += 1) {
        const double longitude = k * step;
        const int px = canvas.px(longitude);
        canvas.verticalLine(px, TileGraticule);
        // The degrees are written 3 pixels right of the line, near the tile's top.
        canvas.text(px + 3, 3, degreesText(longitude), TileGraticuleText, true);
    }
    for (double k = std::ceil(south / step); k * step < north; k += 1) {
        const double latitude = k * step;
        // worldPixelY clamps latitudes past the limit onto the map's edge, so such lines would be
        // drawn at a false place.
        if (std::abs(latitude) > MercatorLimit)
            continue;
        const int py = canvas.py(latitude);
        canvas.horizontalLine(py, TileGraticule);
        // The label sits just above its line, 3 pixels from the tile's left edge.
        canvas.text(3, py - tilefont::GlyphHeight - 2, degreesText(latitude), TileGraticuleText, true);
    }
}

// The lightest city that still gets a name at level z: far out only the largest are named.
int namedCityWeight(int z)
{
    if (z <= 3)
        return 60;
    if (z == 4)
        return 14;
    if (z == 5)
        return 9;
    if (z == 6)
        return 5;
    return 0;
}

void drawCities(TileCanvas& canvas, const MapFeatures& features)
{
    const int threshold = namedCityWeight(canvas.z());
    for (const MapFeatures::City& city : features.cities) {
        if (city.weight < threshold)
            continue;
        const int cx = canvas.px(city.longitude);
        const int cy = canvas.py(city.latitude);
        if (!canvas.near(cx, cy, LabelReach))
            continue;
        // Grows with weight up to 6 pixels: weight 100 gives 2 + 4 = 6, and weight 200 is capped
        // at 6. Levels 10 and up add 2.
        const int radius = std::min(2 + city.weight / 25, 6) + (canvas.z() >= 10 ? 2 : 0);
        canvas.disc(cx, cy, radius, TileCityDot, TileText);
        // The label starts 3 pixels right of the dot, raised by half a glyph height (3 pixels) to
        // centre it on the dot.
        canvas.text(cx + radius + 3, cy - tilefont::GlyphHeight / 2, city.label, TileText, true);
    }
}

// Objects are found through their level-8 tile: at level z, tile x lies in level-8 column x >> (z
// - 8); at level 10, x = 515 gives column 128. The 3 x 3 block of level-8 tiles around it holds
// every object whose dot or label can reach this tile. ObjectDotsFrom keeps shift positive here.
void drawObjects(TileCanvas& canvas, const MapFeatures& features, int32_t x, int32_t y)
{
    if (canvas.z() < ObjectDotsFrom)
        return;
    // The objects of the level-8 tiles around this one (a dot or a name may reach over an edge).
    const int shift = canvas.z() - ObjectIndexLevel;
    const int32_t bx = x >> shift;
    const int32_t by = y >> shift;
    const bool named = canvas.z() >= ObjectNamesFrom;
    for (int32_t ix = bx - 1; ix <= bx + 1; ++ix) {
        for (int32_t iy = by - 1; iy <= by + 1; ++iy) {
            if (ix < 0 || iy < 0 || ix >= (1 << ObjectIndexLevel) || iy >= (1 << ObjectIndexLevel))
                continue;
            const uint32_t key = (static_cast<uint32_t>(ix) << 16) | static_cast<uint32_t>(iy);
            const auto byKey = [](const MapFeatures::Object& o, uint32_t k) { return o.key < k; };
            // Binary search works because collectFeatures sorts objects by key; the loop then
            // takes every object of that tile.
            auto it = std::lower_bound(features.objects.begin(), features.objects.end(), key, byKey);
            for (; it != features.objects.end() && it->key == key; ++it) {
                const int ox = canvas.px(it->longitude);
                const int oy = canvas.py(it->latitude);
                // Without names only the dot, at most 3 pixels across, can touch the tile, so a
                // reach of 4 is enough.
                if (!canvas.near(ox, oy, named ? LabelReach : 4))
                    continue;
                canvas.disc(ox, oy, canvas.z() >= 14 ? 3 : 2, TileObjectDot, TileObjectDot);
                if (named)
                    canvas.text(ox + 6, oy - tilefont::GlyphHeight / 2, it->label, TileObjectDot, true);
            }
        }
    }
}

} // namespace

double worldPixelX(double longitude, int z)
{
    // Linear in longitude: at level 0, longitude 0 maps to pixel 128.
    return (longitude + 180.0) / 360.0 * TilePixels * std::ldexp(1.0, z);
}

double worldPixelY(double latitude, int z)
{
    // Clamping holds latitudes inside the square map: the limits map to pixels 0 and 256 * 2^z,
    // and latitude 0 maps to the middle.
    const double phi = std::clamp(latitude, -MercatorLimit, MercatorLimit) * Pi / 180.0;
    return (1.0 - std::asinh(std::tan(phi)) / Pi) / 2.0 * TilePixels * std::ldexp(1.0, z);
}

bool validTile(int32_t z, int32_t x, int32_t y)
{
    // The zoom bound also keeps 1 << z and the world-pixel arithmetic within int32.
    if (z < 0 || z > MaxTileZoom)
        return false;
    const int32_t n = 1 << z;
    return x >= 0 && y >= 0 && x < n && y < n;
}

double graticuleStep(int z)
{
    static constexpr double Steps[] = {0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2,
                                       0.5, 1, 2, 5, 10, 20, 30};
    // Picks the first step whose lines are 160 pixels or more apart. At level 10 a degree is about
    // 728 pixels, so 0.2 gives about 146 and 0.5 gives 364, and 0.5 is chosen. Below level 3 no
    // step reaches 160, so the loop falls through to 30.
    const double pixelsPerDegree = TilePixels * std::ldexp(1.0, z) / 360.0;
    for (double step : Steps) {
        if (step * pixelsPerDegree >= 160)
            return step;
    }
    return 30;
}

MapFeatures collectFeatures(const World& world)
{
    MapFeatures features;
    for (const geography::City& city : geography::cities()) {
        features.cities.push_back({city.longitude, city.latitude, city.weight,
                                   tilefont::capitals(records::cp1251::fromUtf8(city.name))});
    }
    if (const ServerTable* mes = world.table(Table_Objects)) {
        const Column* lon = mes->find("lon");
        const Column* lat = mes->find("lat");
        const Column* name = mes->find("name");
        // Without both coordinate columns no object is collected; a missing name column only
        // leaves the labels empty.
        if (lon && lat) {
            features.objects.reserve(mes->rowCount());
            for (std::size_t row = 0; row < mes->rowCount(); ++row) {
                // Deleted rows are skipped, as are rows at exactly (0, 0), which count as having
                // no place.
                if (mes->isDeleted(row) || (lon->real(row) == 0 && lat->real(row) == 0))
                    continue;
                features.objects.push_back({lon->real(row), lat->real(row),
                                            name ? tilefont::capitals(name->text(row)) : std::string(),
                                            objectKey(lon->real(row), lat->real(row))});
            }
        }
        // The stable sort keeps table order within a level-8 tile, so objects on one tile are
        // always drawn in the same order.
        std::stable_sort(features.objects.begin(), features.objects.end(),
                         [](const MapFeatures::Object& a, const MapFeatures::Object& b) {
                             return a.key < b.key;
                         });
    }
    return features;
}

std::optional<RgbImage> drawTile(const MapFeatures& features, int32_t z, int32_t x, int32_t y)
{
    if (!validTile(z, x, y))
        return std::nullopt;
    // The layers are drawn in this order so that cities lie over objects and both lie over the
    // graticule.
    TileCanvas canvas(z, x, y);
    drawGraticule(canvas, x, y);
    drawObjects(canvas, features, x, y);
    drawCities(canvas, features);
    return std::move(canvas.image());
}

} // namespace msgserver
