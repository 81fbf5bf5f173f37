#pragma once
// Appends shapes to a frame's ShapeTable one point at a time, so that a reader never has to trust
// a point count from the file: the points go straight into the table's coordinate columns as they
// are read, and a shape that turns out to be damaged is taken back without a trace.

#include "map/core/vector_map.h"

#include <cstddef>
#include <cstdint>

namespace drawmap {

struct ShapeStyle
{
    ShapeType type = ShapeType::Polygon;
    ShapeOrigin origin = ShapeOrigin::Mif;
    uint8_t penStyle = 0;
    uint8_t brushStyle = 0;
    int32_t centreX = 0;
    int32_t centreY = 0;
};

inline constexpr std::size_t MaxTablePoints = 0xFFFFFFFFu;

class ShapeBuilder
{
public:
    explicit ShapeBuilder(ShapeTable& table);

    // Starts a shape; points added before the previous commit() or discard() are dropped.
    void begin();
    // False (and nothing added) once the table holds MaxTablePoints points: shape offsets are
    // 32-bit. The loaders' file-size limit keeps real files far below that.
    bool addPoint(int32_t x, int32_t y);
    std::size_t pointsSoFar() const;

    // Appends the shape (its cell mask empty and its largest zoom 0 until the index is computed)
    // and returns its number in the table.
    std::size_t commit(const ShapeStyle& style);
    // Drops the points of the shape begun last.
    void discard();

private:
    ShapeTable& m_table;
    std::size_t m_start = 0;
};

} // namespace drawmap
