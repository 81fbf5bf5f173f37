#pragma once
// Checks shared by the map-file harnesses: the shape table's columns agree, the index places every
// point in a cell its shape's mask holds, and a window over the whole extent sees every shape.

#include "map/core/vector_index.h"
#include "map/core/vector_map.h"

#include <cstdlib>

namespace fuzzchecks {

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

inline void checkTable(const drawmap::ShapeTable& t)
{
    const std::size_t n = t.shapeCount();
    check(t.xs.size() == t.ys.size());
    check(t.firstPoint.size() == n + 1);
    check(t.firstPoint.front() == 0 && t.firstPoint.back() == t.xs.size());
    check(t.origin.size() == n && t.penStyle.size() == n && t.brushStyle.size() == n && t.centreX.size() == n &&
          t.centreY.size() == n && t.cells.size() == n && t.largestZoom.size() == n && t.bounds.size() == n);
    for (std::size_t s = 0; s < n; ++s)
        check(t.begin(s) < t.end(s));   // the readers add no shape without points
}

inline void checkIndex(const drawmap::VectorMap& map)
{
    using namespace drawmap;
    const ShapeTable& t = map.shapes;
    const CellIndex& index = map.index;
    check(index.extent.valid() == (t.pointCount() > 0));
    if (!index.extent.valid())
        return;
    const CellMask all = visibleCells(index, index.extent.minX, index.extent.maxX, index.extent.minY, index.extent.maxY);
    for (std::size_t s = 0; s < t.shapeCount(); ++s) {
        check(!t.cells[s].empty());
        check(t.cells[s].intersects(all));
        check(t.largestZoom[s] >= 0);
        for (uint32_t i = t.begin(s); i < t.end(s); ++i) {
            check(t.xs[i] >= index.extent.minX && t.xs[i] <= index.extent.maxX);
            check(t.ys[i] >= index.extent.minY && t.ys[i] <= index.extent.maxY);
            const int cell = pointCell(index, t.xs[i], t.ys[i]);
            check(cell >= 1 && cell <= IndexCellCount);
            check(t.cells[s].test(cell));
            // A window of just this point sees the shape.
            check(t.cells[s].intersects(visibleCells(index, t.xs[i], t.xs[i], t.ys[i], t.ys[i])));
        }
    }
    check(cellsUsed(t) >= 1 && cellsUsed(t) <= IndexCellCount);
}

} // namespace fuzzchecks
