#pragma once
// The 8 x 8 layout grid of the view and its 128-character layout string.

#include "map/core/screen.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace drawmap {

constexpr int GridSize = 8;

class LayoutGrid
{
public:
    // Screen number of cell (column, row), both 1..8; 0 for none.
    uint8_t at(int column, int row) const { return m_cells[index(column, row)]; }
    void set(int column, int row, uint8_t screen) { m_cells[index(column, row)] = screen; }
    void fill(uint8_t screen) { m_cells.fill(screen); }

    // Pair k of the string is the cell of column k div 8 + 1, row k mod 8 + 1. Only the pairs
    // present are taken; a pair that is not a number of 0..64 leaves an empty cell.
    void parse(std::string_view layout);
    std::string toString() const;

    // The pixel rectangle of a cell in a control of width x height.
    static PixelRect cellRect(int column, int row, int width, int height);
    // The cell under control pixel (x, y), or {0, 0} outside the control.
    static std::pair<int, int> cellAt(int x, int y, int width, int height);

private:
    static std::size_t index(int column, int row)
    {
        return static_cast<std::size_t>((column - 1) * GridSize + (row - 1));
    }
    std::array<uint8_t, GridSize * GridSize> m_cells{};
};

// "01" repeated 64 times: screen 1 covers the whole view.
std::string singleScreenLayout(int screen = 1);

} // namespace drawmap
