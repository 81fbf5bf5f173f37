#pragma once
// The workstation's numbered text table: 801 operator texts that the server may reword.
//
// The table starts with built-in defaults; each start-up asks the server for its texts
// (Cmd_GetTextTable) and reloads the table from the answer's body, lines such as
// "res107=Воскресенье" ended by a carriage return. Texts are Windows-1251 bytes.

#include <string>
#include <string_view>
#include <vector>

namespace client {

class TextTable
{
public:
    static constexpr int Count = 801;

    // The entries the workstation shows.
    enum Entry : int
    {
        TextAll = 0,      // first part of the caption of the alarm filter button
        TextName = 15,    // header of the name columns
        TextNew = 105,    // label of a directory editor back in view mode
        TextEdit = 106,   // button of a directory editor back in view mode
        TextSunday = 107, // weekdays of the archive day, Sunday first
        TextSaturday = 113,
    };

    TextTable();

    // Text number n; the empty text for a number outside 0..800.
    const std::string& text(int number) const;
    static const std::string& defaultText(int number);

    // Replaces the texts with the defaults and then with the body's "res<n>=<text>" lines, and
    // marks the texts arrived. An empty body changes nothing (and does not mark them arrived).
    // A line whose number is outside 0..800, or that has no "=", is ignored.
    void reload(std::string_view body);

    // Set by a reload; the start-up sequence clears it before it asks the server again.
    bool arrived() const { return m_arrived; }
    void clearArrived() { m_arrived = false; }

private:
    void storeLine(std::string_view line);

    std::vector<std::string> m_texts;
    bool m_arrived = false;
};

} // namespace client
