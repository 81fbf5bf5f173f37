#pragma once
// The administration tool's numbered texts: captions of the grids and of the module actions.
//
// Each start-up asks the server for them (Cmd_AdminTextTable): an int32 count n, then lines such
// as "res554=Запуск" ended by a carriage return. The table then holds n texts; texts 0 to 800
// start as the built-in defaults, higher ones empty. Texts are Windows-1251 bytes.

#include <string>
#include <string_view>
#include <vector>

namespace users {

class AdminTexts
{
public:
    static constexpr int DefaultCount = 801;
    // A count beyond this is not believed: the table keeps this many texts.
    static constexpr int MaxCount = 65536;
    static constexpr std::size_t LineCapacity = 255;

    // The texts the tool shows.
    enum Entry : int
    {
        Alarm = 34, Check = 37, Service = 38, Password = 61, Edit = 106, OutOfService = 119,
        FireResult = 315, RequestResult = 341, User = 475, Start = 554, Close = 555,
        StatusEdit = 556, Faults = 557, Editing = 558, Sums = 559, Devices = 696,
    };

    AdminTexts();

    // Text number n; the empty text outside the table.
    const std::string& text(int number) const;
    int size() const { return static_cast<int>(m_texts.size()); }
    static const std::string& defaultText(int number);

    // The body of Cmd_AdminTextTable. An empty body, or one too short for its count, changes
    // nothing.
    void load(std::string_view body);

private:
    void storeLine(std::string_view line);

    std::vector<std::string> m_texts;
};

} // namespace users
