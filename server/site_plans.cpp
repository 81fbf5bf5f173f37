#include "site_plans.h"

#include "random.h"

#include "records/cp1251.h"

#include <algorithm>

namespace msgserver {
namespace {

// The plan's colours, in palette order.
enum Colour : uint8_t {
    Grass, White, Black, Road, Brick, Concrete, Warehouse, Water, Hydrant, Fence, Trees, Paving,
    ColourCount
};
constexpr uint32_t Palette[ColourCount] = {
    0xD8E8C8, 0xFFFFFF, 0x000000, 0xA0A0A0, 0xC86450, 0xB4B4C8,
    0xE6C878, 0x78A0DC, 0xE00000, 0x505050, 0x3C8C3C, 0xDCDCD2,
};

struct Rect
{
    int x = 0, y = 0, w = 0, h = 0;
    int right() const { return x + w; }
    int bottom() const { return y + h; }
};

// Clipped filling of an indexed buffer.
class Canvas
{
public:
    explicit Canvas(IndexedImage& image) : m_image(image) {}

    void fill(Rect r, Colour c)
    {
        const int x0 = std::max(r.x, 0), x1 = std::min(r.right(), m_image.width);
        const int y0 = std::max(r.y, 0), y1 = std::min(r.bottom(), m_image.height);
        for (int y = y0; y < y1; ++y) {
            uint8_t* row = m_image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_image.width);
            std::fill(row + x0, row + std::max(x0, x1), c);
        }
    }

    void frame(Rect r, int thickness, Colour c)
    {
        fill({r.x, r.y, r.w, thickness}, c);
        fill({r.x, r.bottom() - thickness, r.w, thickness}, c);
        fill({r.x, r.y, thickness, r.h}, c);
        fill({r.right() - thickness, r.y, thickness, r.h}, c);
    }

    void box(Rect r, int outline, Colour inside)
    {
        fill(r, Black);
        fill({r.x + outline, r.y + outline, r.w - 2 * outline, r.h - 2 * outline}, inside);
    }

    void disc(int cx, int cy, int radius, Colour c)
    {
        for (int dy = -radius; dy <= radius; ++dy) {
            int half = 0;
            while ((half + 1) * (half + 1) + dy * dy <= radius * radius)
                ++half;
            fill({cx - half, cy + dy, 2 * half + 1, 1}, c);
        }
    }

private:
    IndexedImage& m_image;
};

// Short black bars standing for a line of lettering.
void lettering(Canvas& canvas, Random& random, int x, int y, int width, int height)
{
    int at = x;
    while (at < x + width) {
        const int word = std::min(x + width - at, height * random.between(2, 5));
        canvas.fill({at, y, word, height}, Black);
        at += word + height;
    }
}

void drawBuilding(Canvas& canvas, Random& random, Rect r, int outline)
{
    static constexpr Colour Kinds[] = {Brick, Concrete, Warehouse};
    const Colour kind = Kinds[random.below(3)];
    canvas.box(r, outline, kind);
    // Inner walls: one or two partitions.
    const int partitions = random.between(0, 2);
    for (int i = 1; i <= partitions; ++i) {
        if (r.w >= r.h)
            canvas.fill({r.x + r.w * i / (partitions + 1), r.y, outline, r.h}, Black);
        else
            canvas.fill({r.x, r.y + r.h * i / (partitions + 1), r.w, outline}, Black);
    }
    // The entrance: a gap in the wall that faces the road (the lower one).
    const int door = std::max(outline * 3, r.w / 8);
    canvas.fill({r.x + (r.w - door) / 2, r.bottom() - outline, door, outline}, White);
}

// Fills one block of the site with a building, a pond or trees.
void drawBlock(Canvas& canvas, Random& random, Rect block, int unit)
{
    if (block.w < 6 * unit || block.h < 6 * unit)
        return;
    const uint32_t what = random.below(10);
    const int inset = unit * random.between(1, 3);
    Rect inner{block.x + inset, block.y + inset, block.w - 2 * inset, block.h - 2 * inset};
    if (what < 7) {
        // A building of 50 to 100 per cent of the block on each side.
        const int w = inner.w * random.between(50, 100) / 100;
        const int h = inner.h * random.between(50, 100) / 100;
        drawBuilding(canvas, random, {inner.x + (inner.w - w) / 2, inner.y + (inner.h - h) / 2, w, h},
                     std::max(2, unit / 2));
    } else if (what < 8) {
        canvas.box(inner, std::max(1, unit / 3), Water);
    } else {
        const int radius = std::max(2, unit);
        for (int i = 0; i < 12; ++i)
            canvas.disc(inner.x + radius + random.between(0, std::max(0, inner.w - 2 * radius)),
                        inner.y + radius + random.between(0, std::max(0, inner.h - 2 * radius)), radius, Trees);
    }
}

void drawLegend(Canvas& canvas, Random& random, Rect r, int unit)
{
    canvas.box(r, std::max(1, unit / 3), White);
    static constexpr Colour Entries[] = {Brick, Concrete, Warehouse, Road, Water, Hydrant};
    const int row = r.h / static_cast<int>(std::size(Entries) + 2);
    const int swatch = std::max(3, row * 2 / 3);
    lettering(canvas, random, r.x + unit * 2, r.y + row / 2, r.w / 2, std::max(2, swatch / 3));
    for (std::size_t i = 0; i < std::size(Entries); ++i) {
        const int y = r.y + row * static_cast<int>(i + 2);
        canvas.box({r.x + unit * 2, y, swatch * 2, swatch}, 1, Entries[i]);
        lettering(canvas, random, r.x + unit * 3 + swatch * 2, y + swatch / 3, r.w - unit * 5 - swatch * 2,
                  std::max(2, swatch / 3));
    }
}

// A scale bar of alternating black and white segments.
void drawScale(Canvas& canvas, int x, int y, int unit)
{
    const int segment = unit * 4;
    canvas.fill({x - 1, y - 1, segment * 4 + 2, unit + 2}, Black);
    for (int i = 0; i < 4; ++i)
        canvas.fill({x + i * segment, y, segment, unit}, i % 2 ? White : Black);
}

} // namespace

IndexedImage drawSitePlan(PlanSize size, uint64_t seed)
{
    IndexedImage image;
    image.width = size.width;
    image.height = size.height;
    image.palette.assign(std::begin(Palette), std::end(Palette));
    image.pixels.assign(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height), Grass);
    if (size.width < 64 || size.height < 64)
        return image; // too small for a plan: an empty field
    Canvas canvas(image);
    Random random(seed * 0x9E3779B97F4A7C15ull + 0x51A7E);

    // One unit is 1/160 of the width: outlines, gaps and markers scale with the picture.
    const int unit = std::max(2, size.width / 160);
    const Rect site{unit * 4, unit * 4, size.width - unit * 8, size.height - unit * 8};
    canvas.frame(site, std::max(2, unit / 2), Fence);

    // The legend takes the lower right corner; the roads stay out of it.
    const Rect legend{site.right() - site.w / 4 - unit * 2, site.bottom() - site.h / 3 - unit * 2, site.w / 4, site.h / 3};
    const int roadWidth = unit * 6;
    const int roadY = site.y + site.h * random.between(35, 50) / 100;
    const int roadX = site.x + site.w * random.between(25, 55) / 100;
    const Rect mainRoad{site.x, roadY, site.w, roadWidth};
    const Rect sideRoad{roadX, site.y, roadWidth, roadY - site.y};
    canvas.fill(mainRoad, Road);
    canvas.fill(sideRoad, Road);
    // The gate: the fence opens where the main road leaves the site.
    canvas.fill({site.x, roadY, std::max(2, unit / 2), roadWidth}, Road);
    for (int x = site.x + unit * 2; x + unit * 3 < site.right(); x += unit * 6)
        canvas.fill({x, roadY + roadWidth / 2 - unit / 4, unit * 3, std::max(1, unit / 2)}, White);
    canvas.fill({roadX - unit, roadY - unit, roadWidth + 2 * unit, unit}, Paving);

    // Blocks: two rows above the main road (either side of the side road) and one row below it.
    const int gap = unit * 2;
    auto row = [&](int left, int right, int top, int bottom, int columns) {
        const int w = (right - left) / columns;
        for (int c = 0; c < columns; ++c)
            drawBlock(canvas, random, {left + c * w + gap / 2, top + gap / 2, w - gap, bottom - top - gap}, unit);
    };
    const int upperTop = site.y + gap, upperBottom = roadY - gap;
    const int upperMiddle = (upperTop + upperBottom) / 2;
    for (const auto& [top, bottom] : {std::pair{upperTop, upperMiddle}, std::pair{upperMiddle, upperBottom}}) {
        row(site.x + gap, roadX - gap, top, bottom, random.between(1, 3));
        row(roadX + roadWidth + gap, site.right() - gap, top, bottom, random.between(1, 3));
    }
    row(site.x + gap, legend.x - gap, roadY + roadWidth + gap, site.bottom() - unit * 6, random.between(2, 4));

    // Hydrants along the main road, a red square every so often.
    for (int x = site.x + unit * 10; x < site.right() - unit * 4; x += unit * random.between(25, 45))
        canvas.box({x, roadY + roadWidth + unit / 2, unit * 2, unit * 2}, 1, Hydrant);

    drawLegend(canvas, random, legend, unit);
    drawScale(canvas, site.x + unit * 3, site.bottom() - unit * 3, unit);
    return image;
}

namespace {

// The kinds of map every enterprise with maps lists, in listing order.
struct MapKind
{
    const char* stem;
    const char* desc; // UTF-8
    int size;         // index into PlanSizes; -1: listed but not held
};
constexpr MapKind Kinds[] = {
    {"genplan", "Генеральный план территории", 1},
    {"korpus", "План корпуса №1, первый этаж", 0},
    {"evakuac", "План эвакуации людей при пожаре", -1},
    {"podezd", "Схема подъездных путей пожарной техники", 2},
};

// Every seventh enterprise has no maps, so an empty catalogue can be seen in the demo too.
bool hasMaps(const Enterprise& enterprise) { return enterprise.number % 14 != 12; }

std::string fileName(const MapKind& kind, const Enterprise& enterprise)
{
    return std::string(kind.stem) + "_" + std::to_string(enterprise.number) + ".gif";
}

// Which variant of its size an enterprise's map shows: fixed by the enterprise number.
std::size_t variantOf(const Enterprise& enterprise, std::size_t kind)
{
    Random random(static_cast<uint64_t>(static_cast<uint32_t>(enterprise.number)) * 31 + kind);
    return random.below(PlanVariants);
}

} // namespace

std::vector<MapListing> SitePlans::catalogue(const Enterprise& enterprise) const
{
    std::vector<MapListing> listing;
    if (!hasMaps(enterprise))
        return listing;
    for (const MapKind& kind : Kinds)
        listing.push_back({fileName(kind, enterprise), records::cp1251::fromUtf8(kind.desc)});
    return listing;
}

const std::string* SitePlans::map(const Enterprise& enterprise, std::string_view file)
{
    if (!hasMaps(enterprise))
        return nullptr;
    for (std::size_t k = 0; k < std::size(Kinds); ++k) {
        const MapKind& kind = Kinds[k];
        if (kind.size < 0 || fileName(kind, enterprise) != file)
            continue;
        const std::size_t variant = variantOf(enterprise, k);
        const std::size_t index = static_cast<std::size_t>(kind.size) * PlanVariants + variant;
        Plan& plan = m_plans[index];
        if (!plan.drawn) {
            plan.gif = encodeGif(drawSitePlan(PlanSizes[static_cast<std::size_t>(kind.size)], index + 1));
            plan.drawn = true;
        }
        return &plan.gif;
    }
    return nullptr;
}

std::size_t SitePlans::drawnCount() const
{
    return static_cast<std::size_t>(std::count_if(m_plans.begin(), m_plans.end(), [](const Plan& p) { return p.drawn; }));
}

} // namespace msgserver
