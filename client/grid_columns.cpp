/*
 * Reads a grid's column settings from an INI file, one numbered section per column. Each key is
 * cut to its length, and the width is split into a number and a percent flag. formatDecimals
 * separately counts the decimal places a format asks for.
 */
#include "client/grid_columns.h"

#include <INIReader.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace client {

namespace {

CellAlignment alignmentOf(const std::string& text)
{
    // Exact, case-sensitive matches; any other text, empty included, gives Standard.
    if (text == "Left")
        return CellAlignment::Left;
    if (text == "Right")
        return CellAlignment::Right;
    if (text == "Center")
        return CellAlignment::Center;
    return CellAlignment::Standard;
}

std::string cut(std::string text, std::size_t length)
{
    // Counts bytes of the string, not characters.
    if (text.size() > length)
        text.resize(length);
    return text;
}

// The leading integer of the text, 0 when there is none; a number beyond int is held at its
// bound (atoi would leave that undefined).
int widthValue(const std::string& text)
{
    // strtol stops at the first non-digit, so "120px" gives 120 and "abc" gives 0.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

std::vector<GridColumn> readGridColumns(const std::filesystem::path& file)
{
    std::vector<GridColumn> columns;
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return columns;
    const INIReader ini(file.string());
    // Only a negative result stops reading; a positive one, which is the line of the first bad
    // entry, still lets the sections be read.
    if (ini.ParseError() < 0)
        return columns;
    // A gap ends reading: with sections "1", "2" and "4", only two columns are returned.
    for (int n = 1;; ++n) {
        const std::string section = std::to_string(n);
        if (!ini.HasSection(section))
            break;
        GridColumn column;
        column.title = cut(ini.Get(section, "Name", ""), 20);
        column.field = cut(ini.Get(section, "NameField", ""), 15);
        column.format = cut(ini.Get(section, "Format", ""), 50);
        column.cellAlignment = alignmentOf(ini.Get(section, "BiDiMode", ""));
        column.titleAlignment = alignmentOf(ini.Get(section, "NameBiDiMode", ""));
        std::string width = ini.Get(section, "Width", "64");
        // A "%" anywhere marks a share and is removed: "25%" gives width 25 with percent set.
        if (width.find('%') != std::string::npos) {
            column.percent = true;
            std::erase(width, '%');
        }
        column.width = widthValue(width);
        columns.push_back(std::move(column));
    }
    return columns;
}

int formatDecimals(const std::string& format)
{
    const auto point = format.find('.');
    if (point == std::string::npos)
        return format.empty() ? -1 : 0;
    int digits = 0;
    // Counts only the 0 and # right after the point: "0.00" gives 2, "#,##0.0" gives 1 and "0.0x"
    // gives 1.
    for (std::size_t i = point + 1; i < format.size() && (format[i] == '0' || format[i] == '#'); ++i)
        ++digits;
    return digits;
}

} // namespace client
