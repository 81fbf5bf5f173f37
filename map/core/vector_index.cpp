/*
 * Builds the 16 × 16 cell index of a vector map and each shape's largest zoom. computeVectorIndex
 * takes the extent over all points, then stores each shape's box, marks every cell the box spans,
 * and searches its largest zoom from startingScale. visibleCells turns a drawing window into a
 * mask with the same numbering 1..256, and a shape is drawn where the two masks meet. partStart
 * inverts part, so every coordinate of the extent lies in exactly one column span and one row
 * span.
 */
#include "map/core/vector_index.h"

#include <algorithm>
#include <cmath>

namespace drawmap {

namespace {

// Index of the 16 equal parts of [min, min + range] that `value` falls in (clamped to them).
int part(int64_t value, int64_t min, int64_t range)
{
    // A zero-width extent puts every value in part 0.
    if (range <= 0)
        return 0;
    const int64_t offset = std::clamp<int64_t>(value, min, min + range) - min;
    // With min 0 and range 99, value 6 gives 96 / 100 = 0, value 7 gives 1 and value 99 gives 15.
    // The int64 product cannot overflow for int32 coordinates.
    return static_cast<int>(offset * IndexCellsPerSide / (range + 1));
}

// Smallest offset that falls in part `p` (p may be 16: one past the end).
int64_t partStart(int p, int64_t range)
{
    // ceil(p · (range + 1) / 16)
    return (static_cast<int64_t>(p) * (range + 1) + IndexCellsPerSide - 1) / IndexCellsPerSide;
}

CellSpan span(int p, int64_t min, int64_t range)
{
    // With range 99, part 0 is 0..6 and part 15 is 94..99. With range 3, part 1 is 1..0, which is
    // empty.
    return CellSpan{min + partStart(p, range), min + partStart(p + 1, range) - 1};
}

// The difference is taken in int64 because max - min of two int32 values can exceed int32.
int64_t rangeX(const Extent& e) { return int64_t{e.maxX} - e.minX; }
int64_t rangeY(const Extent& e) { return int64_t{e.maxY} - e.minY; }

// The window starts inside the cell or the cell starts inside the window.
bool overlaps(CellSpan cell, int64_t w0, int64_t w1)
{
    if (cell.first > cell.last)
        return false;
    // Two closed intervals meet exactly when one starts inside the other.
    return (w0 >= cell.first && w0 <= cell.last) || (cell.first >= w0 && cell.first <= w1);
}

struct Box
{
    int32_t minX, maxX, minY, maxY;
};

Box shapeBox(const ShapeTable& shapes, std::size_t shape)
{
    const uint32_t b = shapes.begin(shape);
    const uint32_t e = shapes.end(shape);
    // Requires at least one point; both callers skip shapes whose begin equals end.
    const auto [minX, maxX] = std::minmax_element(shapes.xs.begin() + b, shapes.xs.begin() + e);
    const auto [minY, maxY] = std::minmax_element(shapes.ys.begin() + b, shapes.ys.begin() + e);
    return Box{*minX, *maxX, *minY, *maxY};
}

} // namespace

Extent computeExtent(const ShapeTable& shapes)
{
    Extent extent;
    // With no points the default Extent is returned, which valid() rejects.
    if (shapes.xs.empty())
        return extent;
    const auto [minX, maxX] = std::minmax_element(shapes.xs.begin(), shapes.xs.end());
    const auto [minY, maxY] = std::minmax_element(shapes.ys.begin(), shapes.ys.end());
    extent.minX = *minX;
    extent.maxX = *maxX;
    extent.minY = *minY;
    extent.maxY = *maxY;
    return extent;
}

int cellColumn(const CellIndex& index, int64_t x)
{
    return part(x, index.extent.minX, rangeX(index.extent));
}

int cellRow(const CellIndex& index, int64_t y)
{
    return part(y, index.extent.minY, rangeY(index.extent));
}

int pointCell(const CellIndex& index, int32_t x, int32_t y)
{
    // Cells are numbered row · 16 + column + 1, so the min X / min Y corner is cell 1 and the max
    // corner is cell 256.
    return cellRow(index, y) * IndexCellsPerSide + cellColumn(index, x) + 1;
}

CellSpan columnSpan(const CellIndex& index, int column)
{
    return span(column, index.extent.minX, rangeX(index.extent));
}

CellSpan rowSpan(const CellIndex& index, int row)
{
    return span(row, index.extent.minY, rangeY(index.extent));
}

CellMask visibleCells(const CellIndex& index, int64_t x0, int64_t x1, int64_t y0, int64_t y1)
{
    CellMask mask;
    if (!index.extent.valid())
        return mask;
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    // Column overlaps do not depend on the row, so they are computed once.
    bool columns[IndexCellsPerSide];
    for (int c = 0; c < IndexCellsPerSide; ++c)
        columns[c] = overlaps(columnSpan(index, c), x0, x1);
    for (int r = 0; r < IndexCellsPerSide; ++r) {
        if (!overlaps(rowSpan(index, r), y0, y1))
            continue;
        for (int c = 0; c < IndexCellsPerSide; ++c) {
            if (columns[c])
                mask.set(r * IndexCellsPerSide + c + 1);
        }
    }
    return mask;
}

int32_t startingScale(const Extent& extent)
{
    const int64_t width = rangeX(extent);
    const int64_t height = rangeY(extent);
    // height / 150 > width / 200, compared without rounding
    const int64_t s0 = height * OverviewWidth > width * OverviewHeight ? height / OverviewHeight : width / OverviewWidth;
    // Extents smaller than 200 × 150 units would otherwise give 0.
    return static_cast<int32_t>(std::max<int64_t>(1, s0));
}

int32_t shapeLargestZoom(const ShapeTable& shapes, std::size_t shape, int32_t s0)
{
    if (shapes.begin(shape) == shapes.end(shape))
        return 0;
    const Box box = shapeBox(shapes, shape);
    double s = std::max(1, s0);
    for (int step = 0; step < LargestZoomSteps; ++step) {
        // trunc(v / s) never decreases as v grows, so the box's corners give the box in units of s.
        const double width = std::trunc(box.maxX / s) - std::trunc(box.minX / s);
        const double height = std::trunc(box.maxY / s) - std::trunc(box.minY / s);
        if (width >= 2 || height >= 2)
            return step == 0 ? AlwaysDrawnZoom : static_cast<int32_t>(std::trunc(s));
        s /= LargestZoomDivisor;
    }
    // The shape never reached two units within 20 divisions, so it keeps 0 and is not drawn.
    return 0;
}

void computeVectorIndex(VectorMap& map)
{
    ShapeTable& shapes = map.shapes;
    CellIndex& index = map.index;
    index = CellIndex{};
    index.extent = computeExtent(shapes);
    // Masks, zooms and bounds are reset before the early return, so a map without points keeps
    // none from an earlier run.
    std::fill(shapes.cells.begin(), shapes.cells.end(), CellMask{});
    std::fill(shapes.largestZoom.begin(), shapes.largestZoom.end(), 0);
    std::fill(shapes.bounds.begin(), shapes.bounds.end(), ShapeBounds{});
    if (!index.extent.valid())
        return;
    index.cellWidth = static_cast<int32_t>(rangeX(index.extent) / IndexCellsPerSide);
    index.cellHeight = static_cast<int32_t>(rangeY(index.extent) / IndexCellsPerSide);

    const int32_t s0 = startingScale(index.extent);
    for (std::size_t shape = 0; shape < shapes.shapeCount(); ++shape) {
        if (shapes.begin(shape) == shapes.end(shape))
            continue;
        const Box box = shapeBox(shapes, shape);
        shapes.bounds[shape] = {box.minX, box.maxX, box.minY, box.maxY};
        const int c0 = cellColumn(index, box.minX);
        const int c1 = cellColumn(index, box.maxX);
        const int r0 = cellRow(index, box.minY);
        const int r1 = cellRow(index, box.maxY);
        CellMask& mask = shapes.cells[shape];
        // cellColumn and cellRow clamp and never decrease as their input grows, so c0 <= c1 and r0
        // <= r1.
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c)
                mask.set(r * IndexCellsPerSide + c + 1);
        }
        shapes.largestZoom[shape] = shapeLargestZoom(shapes, shape, s0);
    }
}

int cellsUsed(const ShapeTable& shapes)
{
    CellMask all;
    for (const CellMask& mask : shapes.cells) {
        for (std::size_t w = 0; w < all.words.size(); ++w)
            all.words[w] |= mask.words[w];
    }
    // Counts the cells set in the union of all shape masks.
    return all.count();
}

} // namespace drawmap
