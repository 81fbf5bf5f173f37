#pragma once
// The columns of a data-bound grid, read from the grid's settings file "<component name>.sgi":
// an INI file with one section per column, "1", "2", ... read while the sections follow on.

#include <filesystem>
#include <string>
#include <vector>

namespace client {

enum class CellAlignment { Standard, Left, Right, Center };

struct GridColumn
{
    std::string title;     // "Name", at most 20 characters
    std::string field;     // "NameField", at most 15; "NUMBERROW" shows the row number
    std::string format;    // "Format", at most 50: applied to a gfSingle value
    CellAlignment cellAlignment = CellAlignment::Standard;  // "BiDiMode"
    CellAlignment titleAlignment = CellAlignment::Standard; // "NameBiDiMode"
    int width = 64;        // "Width"
    bool percent = false;  // a "%" in "Width": a share of the grid's width

    bool isRowNumber() const { return field == "NUMBERROW"; }
};

// An empty list when the file does not exist.
std::vector<GridColumn> readGridColumns(const std::filesystem::path& file);

// A "Format" for float values ("0.00", "#,##0.0"): the digits after the point; -1 when the format
// gives none (the value is then shown as it is).
int formatDecimals(const std::string& format);

} // namespace client
