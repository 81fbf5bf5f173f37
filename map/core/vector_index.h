#pragma once
// The extent and the 256-cell index of a vector frame, and the largest zoom of each shape.
//
// The extent is split into 16 x 16 cells; cell k (1..256) is row (k-1) div 16, column
// (k-1) mod 16, counted from min X / min Y. A coordinate X falls in column
// trunc((X - min X) · 16 / (max X - min X + 1)), and each column covers exactly the coordinates
// that fall in it, so the last column reaches max X and the last row max Y: a shape on the right
// or bottom edge is found even when the drawing window holds only that sliver of the map.
//
// A shape's cell mask holds every cell of the rectangle of cells its points span. Marking only
// the cells that hold a point would lose a large polygon whenever the window lies inside it
// between its vertices. A shape is drawn when its mask meets visibleCells() of the window.
//
// Largest zoom: the coarsest vector zoom (map units per pixel) at which the shape is still at
// least two units wide or high. The search starts at the scale s0 at which the whole extent fits
// 200 x 150 pixels and divides it by 1.5 up to 20 times; a shape that never reaches two units
// keeps 0 and is not drawn. s0 is at least 1 so that maps smaller than 200 x 150 units still draw
// at zoom 1. A shape already two units across at s0 is part of the overview itself: it is drawn at
// every coarser zoom too (AlwaysDrawnZoom), so a small screen fitted to the whole map is not empty.

#include "map/core/vector_map.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace drawmap {

inline constexpr int IndexCellsPerSide = 16;
inline constexpr int IndexCellCount = IndexCellsPerSide * IndexCellsPerSide;
inline constexpr int LargestZoomSteps = 20;
inline constexpr double LargestZoomDivisor = 1.5;
inline constexpr int32_t AlwaysDrawnZoom = std::numeric_limits<int32_t>::max();
// The whole map fits this many pixels at the starting scale.
inline constexpr int64_t OverviewWidth = 200;
inline constexpr int64_t OverviewHeight = 150;

// Recomputes the extent, the cell sizes and every shape's cell mask and largest zoom over all
// shapes of the map (MIF imports and layer files alike). A map without points gets an invalid
// extent, empty masks and largest zoom 0.
void computeVectorIndex(VectorMap& map);

// The true bounds of all points; Extent{} (not valid()) when there are none.
Extent computeExtent(const ShapeTable& shapes);

// Column and row (0..15) of a coordinate, clamped to the extent (0 for an invalid extent).
int cellColumn(const CellIndex& index, int64_t x);
int cellRow(const CellIndex& index, int64_t y);
// Cell number 1..256 of a point.
int pointCell(const CellIndex& index, int32_t x, int32_t y);

// The coordinates covered by a column or row (0-based); first > last for an empty one (an extent
// narrower than 16 units leaves some columns without coordinates).
struct CellSpan
{
    int64_t first = 0;
    int64_t last = -1;
};
CellSpan columnSpan(const CellIndex& index, int column);
CellSpan rowSpan(const CellIndex& index, int row);

// The cells whose X span overlaps [x0, x1] and whose Y span overlaps [y0, y1] (window in map
// units; the ends may come in either order). Empty for an invalid extent.
CellMask visibleCells(const CellIndex& index, int64_t x0, int64_t x1, int64_t y0, int64_t y1);

// The starting scale s0 of the largest-zoom search (at least 1).
int32_t startingScale(const Extent& extent);
// Largest zoom of one shape for starting scale s0 (s0 >= 1).
int32_t shapeLargestZoom(const ShapeTable& shapes, std::size_t shape, int32_t s0);

// Number of index cells that hold some shape (the union of all masks).
int cellsUsed(const ShapeTable& shapes);

} // namespace drawmap
