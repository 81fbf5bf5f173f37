#include "map/core/shape_builder.h"
#include "map/core/vector_index.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace drawmap;
using Points = std::vector<std::pair<int32_t, int32_t>>;

std::size_t add(VectorMap& map, const Points& points, ShapeType type = ShapeType::Polygon)
{
    ShapeBuilder builder(map.shapes);
    builder.begin();
    for (const auto& [x, y] : points)
        builder.addPoint(x, y);
    ShapeStyle style;
    style.type = type;
    style.origin = ShapeOrigin::LayerFile;
    return builder.commit(style);
}

CellIndex indexOver(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY)
{
    CellIndex index;
    index.extent = Extent{minX, maxX, minY, maxY};
    return index;
}

TEST(VectorIndex, ExtentCellSizesAndPointCells)
{
    VectorMap map;
    add(map, {{0, 0}, {100, 0}, {100, 100}});
    add(map, {{50, 0}, {50, 6}});   // 6 · 16 / 101 < 1: row 0
    computeVectorIndex(map);
    const CellIndex& index = map.index;
    EXPECT_EQ(index.extent.minX, 0);
    EXPECT_EQ(index.extent.maxX, 100);
    EXPECT_EQ(index.cellWidth, 6);    // trunc(100 / 16)
    EXPECT_EQ(index.cellHeight, 6);
    EXPECT_EQ(pointCell(index, 0, 0), 1);
    EXPECT_EQ(pointCell(index, 100, 0), 16);
    EXPECT_EQ(pointCell(index, 0, 100), 241);
    EXPECT_EQ(pointCell(index, 100, 100), 256);
    EXPECT_EQ(pointCell(index, 50, 0), 8);    // trunc(50 / 101 · 16) = 7, plus 1
    EXPECT_EQ(pointCell(index, 50, 50), 7 * 16 + 8);
    // The second shape lies in one column and one row of cells.
    EXPECT_EQ(map.shapes.cells[1].count(), 1);
    EXPECT_TRUE(map.shapes.cells[1].test(8));
}

// Every coordinate lies in the span of the column it is counted in, and the spans tile the
// extent from min to max, for extents narrower and wider than the 16 columns.
TEST(VectorIndex, ColumnsCoverExactlyTheirCoordinatesUpToMaxX)
{
    for (const int32_t width : {0, 1, 5, 15, 16, 17, 100, 1000, 65535}) {
        const CellIndex index = indexOver(-300, -300 + width, 0, 0);
        int64_t next = index.extent.minX;
        for (int c = 0; c < IndexCellsPerSide; ++c) {
            const CellSpan span = columnSpan(index, c);
            if (span.first > span.last)
                continue;
            EXPECT_EQ(span.first, next) << "width " << width << " column " << c;
            next = span.last + 1;
        }
        EXPECT_EQ(next, int64_t{index.extent.maxX} + 1) << "width " << width;
        // Coordinates beyond the extent count in the first or last column.
        EXPECT_EQ(cellColumn(index, INT64_MIN), 0);
        EXPECT_EQ(cellColumn(index, INT64_MAX), cellColumn(index, index.extent.maxX));
        EXPECT_EQ(columnSpan(index, cellColumn(index, index.extent.maxX)).last, index.extent.maxX);
        for (int32_t x = index.extent.minX; x <= index.extent.maxX; x += 1 + width / 200) {
            const CellSpan span = columnSpan(index, cellColumn(index, x));
            EXPECT_TRUE(span.first <= x && x <= span.last) << "width " << width << " x " << x;
        }
    }
}

TEST(VectorIndex, AShapeOnTheRightOrBottomEdgeIsSeenThroughASliverWindow)
{
    VectorMap map;
    add(map, {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
    const std::size_t right = add(map, {{996, 500}, {1000, 500}, {1000, 510}});
    const std::size_t bottom = add(map, {{500, 996}, {510, 1000}, {500, 1000}});
    computeVectorIndex(map);
    // With cells of trunc(1000 / 16) = 62 units the last one would end at 991: a window on
    // 995..1200 would meet no cell at all.
    const CellMask sliverX = visibleCells(map.index, 995, 1200, 400, 600);
    EXPECT_FALSE(sliverX.empty());
    EXPECT_TRUE(map.shapes.cells[right].intersects(sliverX));
    EXPECT_FALSE(map.shapes.cells[bottom].intersects(sliverX));
    const CellMask sliverY = visibleCells(map.index, 400, 600, 1200, 995);   // ends in either order
    EXPECT_TRUE(map.shapes.cells[bottom].intersects(sliverY));
    EXPECT_FALSE(map.shapes.cells[right].intersects(sliverY));
}

TEST(VectorIndex, ALargePolygonIsSeenFromInsideBetweenItsVertices)
{
    VectorMap map;
    const std::size_t square = add(map, {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
    computeVectorIndex(map);
    EXPECT_EQ(map.shapes.cells[square].count(), IndexCellCount);
    EXPECT_TRUE(map.shapes.cells[square].intersects(visibleCells(map.index, 400, 450, 400, 450)));
}

struct WindowCase
{
    const char* name;
    int64_t x0, x1, y0, y1;
    int cells;
};

class VisibleWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(VisibleWindow, CountsTheCellsItOverlaps)
{
    const WindowCase& c = GetParam();
    const CellIndex index = indexOver(0, 1599, 0, 1599);   // cells of exactly 100 units
    EXPECT_EQ(visibleCells(index, c.x0, c.x1, c.y0, c.y1).count(), c.cells);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, VisibleWindow,
    ::testing::Values(WindowCase{"Everything", -5000, 5000, -5000, 5000, 256},
                      WindowCase{"OneCell", 100, 199, 100, 199, 1},
                      WindowCase{"TouchesNextCellByOneUnit", 100, 200, 100, 199, 2},
                      WindowCase{"StartsInsideTheLastCell", 1550, 9000, 0, 99, 1},
                      WindowCase{"LeftOfTheMap", -500, -1, 0, 1599, 0},
                      WindowCase{"BelowTheMap", 0, 1599, 1600, 3000, 0},
                      WindowCase{"HugeCoordinates", INT64_C(-5000000000), INT64_C(5000000000), 0, 0, 16}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VectorIndex, LargestZoomSearchFromTheOverviewScale)
{
    VectorMap map;
    // 30000 x 1500 units: the width decides, s0 = 30000 / 200 = 150.
    const std::size_t whole = add(map, {{0, 0}, {30000, 1500}});
    const std::size_t wide200 = add(map, {{1000, 10}, {1200, 10}});   // 8 - 6 = 2 units of 150
    const std::size_t wide100 = add(map, {{1010, 10}, {1110, 10}});
    const std::size_t wide1 = add(map, {{1000, 10}, {1001, 10}});
    const std::size_t point = add(map, {{5000, 700}, {5000, 700}});
    computeVectorIndex(map);
    EXPECT_EQ(startingScale(map.index.extent), 150);
    EXPECT_EQ(map.shapes.largestZoom[whole], AlwaysDrawnZoom);
    EXPECT_EQ(map.shapes.largestZoom[wide200], AlwaysDrawnZoom);
    // 150, 100 and 66.67 give one unit; 44.44 gives trunc(1110 / 44.44) - trunc(1010 / 44.44) = 2.
    EXPECT_EQ(map.shapes.largestZoom[wide100], 44);
    // Two units are first reached below a scale of 1, where nothing is drawn.
    EXPECT_EQ(map.shapes.largestZoom[wide1], 0);
    EXPECT_EQ(map.shapes.largestZoom[point], 0);
}

TEST(VectorIndex, TinyAndDegenerateMapsDivideByNothing)
{
    // Smaller than 200 x 150 units: s0 would be 0; it is 1, and a shape two units across draws.
    VectorMap tiny;
    const std::size_t small = add(tiny, {{3, 3}, {5, 4}});
    add(tiny, {{0, 0}, {10, 8}});
    computeVectorIndex(tiny);
    EXPECT_EQ(startingScale(tiny.index.extent), 1);
    EXPECT_EQ(tiny.shapes.largestZoom[small], AlwaysDrawnZoom);

    // Every point in one place: one cell, nothing large enough to draw.
    VectorMap dot;
    add(dot, {{7, 7}, {7, 7}, {7, 7}});
    computeVectorIndex(dot);
    EXPECT_TRUE(dot.index.extent.valid());
    EXPECT_EQ(dot.shapes.cells[0].count(), 1);
    EXPECT_TRUE(dot.shapes.cells[0].test(1));
    EXPECT_EQ(dot.shapes.largestZoom[0], 0);
    EXPECT_TRUE(dot.shapes.cells[0].intersects(visibleCells(dot.index, 0, 10, 0, 10)));
    EXPECT_EQ(cellsUsed(dot.shapes), 1);

    // No points at all.
    VectorMap empty;
    computeVectorIndex(empty);
    EXPECT_FALSE(empty.index.extent.valid());
    EXPECT_TRUE(visibleCells(empty.index, 0, 100, 0, 100).empty());
    EXPECT_EQ(cellsUsed(empty.shapes), 0);
}

TEST(VectorIndex, AllNegativeCoordinatesGiveTheirOwnExtent)
{
    // Western longitudes in micro-degrees: the extent ends at the map, not at 0.
    VectorMap map;
    add(map, {{-70000000, -30000000}, {-40000000, -10000000}});
    computeVectorIndex(map);
    EXPECT_EQ(map.index.extent.maxX, -40000000);
    EXPECT_EQ(map.index.extent.maxY, -10000000);
    EXPECT_EQ(pointCell(map.index, -40000000, -10000000), 256);
}

TEST(VectorIndex, CellsUsedIsTheUnionOfTheMasks)
{
    VectorMap map;
    add(map, {{0, 0}, {1599, 0}});           // the first row: 16 cells
    add(map, {{0, 0}, {0, 1599}});           // the first column: 16 cells, one shared
    computeVectorIndex(map);
    EXPECT_EQ(cellsUsed(map.shapes), 31);
    // A recomputation starts from clean masks.
    computeVectorIndex(map);
    EXPECT_EQ(cellsUsed(map.shapes), 31);
}

} // namespace
