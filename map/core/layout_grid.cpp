/*
 * Converts the layout grid to and from its string of two-digit screen numbers, and maps between
 * grid cells and control pixels.
 */
#include "map/core/layout_grid.h"

#include <cmath>

namespace drawmap {

void LayoutGrid::parse(std::string_view layout)
{
    // Stops after 64 pairs or at the last complete pair; cells past the end of a short string keep
    // their previous value.
    for (int k = 0; k < GridSize * GridSize && static_cast<std::size_t>(2 * k + 1) < layout.size(); ++k) {
        const char high = layout[static_cast<std::size_t>(2 * k)];
        const char low = layout[static_cast<std::size_t>(2 * k + 1)];
        int screen = 0;
        if (high >= '0' && high <= '9' && low >= '0' && low <= '9')
            screen = (high - '0') * 10 + (low - '0');
        if (screen > MaxScreens)
            screen = 0;
        set(k / GridSize + 1, k % GridSize + 1, static_cast<uint8_t>(screen));
    }
}

std::string LayoutGrid::toString() const
{
    std::string out;
    out.reserve(2 * GridSize * GridSize);
    for (int k = 0; k < GridSize * GridSize; ++k) {
        const int screen = at(k / GridSize + 1, k % GridSize + 1);
        // The order is column-major, like parse, so parse(toString()) rebuilds the same grid.
        out.push_back(static_cast<char>('0' + screen / 10));
        out.push_back(static_cast<char>('0' + screen % 10));
    }
    return out;
}

PixelRect LayoutGrid::cellRect(int column, int row, int width, int height)
{
    // Edges are computed with integers in 64 bits: for width 100, column 1 spans 0..12 and column
    // 2 spans 12..25, so neighbouring cells share an edge.
    auto edge = [](int i, int size) { return static_cast<int32_t>(static_cast<int64_t>(i) * size / GridSize); };
    return {edge(column - 1, width), edge(row - 1, height), edge(column, width), edge(row, height)};
}

std::pair<int, int> LayoutGrid::cellAt(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x >= width || y >= height)
        return {0, 0};
    // With width 800, x 799 gives 7.99, so column 8; the min guards against rounding at the far
    // edge.
    const int column = static_cast<int>(std::trunc(x / (width / 8.0))) + 1;
    const int row = static_cast<int>(std::trunc(y / (height / 8.0))) + 1;
    return {std::min(column, GridSize), std::min(row, GridSize)};
}

std::string singleScreenLayout(int screen)
{
    LayoutGrid grid;
    grid.fill(static_cast<uint8_t>(screen));
    return grid.toString();
}

} // namespace drawmap
