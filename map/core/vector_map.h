#pragma once
// The vector layers of a map frame, stored column-wise.
//
// Every polygon and polyline of a frame lives in one table: the points of all shapes in two flat
// coordinate arrays, and per shape its first point, its kind, its styles, its index-cell mask and
// the largest vector zoom at which it is still drawn. Drawing a frame walks these arrays without a
// heap allocation per shape, and the 256-cell index lets a zoomed view skip what it cannot see.

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace drawmap {

enum class ShapeType : uint8_t { Polygon = 1, Polyline = 2 };

// Where a shape came from decides how it is drawn: shapes of a MIF import are drawn with a black
// outline over the background colour at every zoom; records of a layer file carry their own style
// codes and are drawn only up to their largest zoom.
enum class ShapeOrigin : uint8_t { Mif = 0, LayerFile = 1 };

// The 256 index cells as bits: bit k-1 for cell k.
struct CellMask
{
    std::array<uint64_t, 4> words{};

    void set(int cell) { words[static_cast<std::size_t>((cell - 1) / 64)] |= uint64_t{1} << ((cell - 1) % 64); }
    bool test(int cell) const { return (words[static_cast<std::size_t>((cell - 1) / 64)] >> ((cell - 1) % 64)) & 1u; }
    bool intersects(const CellMask& other) const
    {
        return (words[0] & other.words[0]) | (words[1] & other.words[1]) | (words[2] & other.words[2])
            | (words[3] & other.words[3]);
    }
    int count() const;
    bool empty() const { return !(words[0] | words[1] | words[2] | words[3]); }
};

// The 15-byte record header of a layer file (".vsn"), kept with each shape read from one.
struct LayerRecordHeader
{
    uint8_t type = 0;      // low four bits: 1 filled polygon, 2 polyline
    uint16_t count = 0;    // number of points
    int32_t centreX = 0;
    int32_t centreY = 0;
    uint8_t brushStyle = 0;
    uint8_t penStyle = 0;
    uint8_t reserved[2] = {0, 0};
};

struct Extent
{
    int32_t minX = std::numeric_limits<int32_t>::max();
    int32_t maxX = 0;
    int32_t minY = std::numeric_limits<int32_t>::max();
    int32_t maxY = 0;

    bool valid() const { return minX <= maxX && minY <= maxY; }
};

// The bounding box of a shape in map units (filled by the index computation).
struct ShapeBounds
{
    int32_t minX = 0;
    int32_t maxX = -1;
    int32_t minY = 0;
    int32_t maxY = -1;
};

// All shapes of one frame. Shape i owns points [firstPoint[i], firstPoint[i + 1]).
struct ShapeTable
{
    std::vector<int32_t> xs;
    std::vector<int32_t> ys;
    std::vector<uint32_t> firstPoint{0};
    std::vector<ShapeType> type;
    std::vector<ShapeOrigin> origin;
    std::vector<uint8_t> penStyle;
    std::vector<uint8_t> brushStyle;
    std::vector<int32_t> centreX;
    std::vector<int32_t> centreY;
    std::vector<CellMask> cells;
    std::vector<int32_t> largestZoom;
    std::vector<ShapeBounds> bounds;

    std::size_t shapeCount() const { return type.size(); }
    std::size_t pointCount() const { return xs.size(); }
    uint32_t begin(std::size_t shape) const { return firstPoint[shape]; }
    uint32_t end(std::size_t shape) const { return firstPoint[shape + 1]; }
    void clear() { *this = ShapeTable{}; }
};

// A loaded layer: the file's bytes as read (kept as the frame's layer list keeps them) and the range
// of shapes it added to the frame's table.
struct VectorLayer
{
    std::string name;
    std::string raw;
    std::size_t firstShape = 0;
    std::size_t shapeCount = 0;
};

// The index of a frame: extent, cell sizes and the cell-range tests used when drawing.
struct CellIndex
{
    Extent extent;
    int32_t cellWidth = 0;   // trunc((maxX - minX) / 16)
    int32_t cellHeight = 0;  // trunc((maxY - minY) / 16)
};

struct VectorMap
{
    std::vector<VectorLayer> layers;
    ShapeTable shapes;
    CellIndex index;

    void clear() { *this = VectorMap{}; }
};

} // namespace drawmap
