/*
 * Checks the client's text table: its built-in defaults, how reload parses a body of resN=text
 * lines over them, and the arrived flag it keeps. The same file checks readGridColumns against a
 * temporary section file and formatDecimals against a few format strings. Entries are compared as
 * Windows-1251 bytes, so UTF-8 literals go through fromUtf8 first.
 */
#include "client/texttable.h"
#include "records/cp1251.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using client::TextTable;
using records::cp1251::fromUtf8;

namespace {

// Entries that differ from the defaults after a reload, keyed by number.
std::map<int, std::string> changedEntries(const TextTable& table)
{
    // Walks every number from 0 to Count - 1 and keeps those whose text differs from defaultText.
    // A reload that sets an entry to its default value is therefore not reported as a change.
    std::map<int, std::string> changed;
    for (int n = 0; n < TextTable::Count; ++n) {
        if (table.text(n) != TextTable::defaultText(n))
            changed[n] = table.text(n);
    }
    return changed;
}

} // namespace

TEST(TextTable, DefaultsAreTheWorkstationsTexts)
{
    const TextTable table;
    const std::map<int, std::string> expected = {
        {0, "Все"},           {15, "Наименование"}, {105, "Новый"},   {106, "Редактировать"},
        {107, "Воскресенье"}, {108, "Понедельник"}, {109, "Вторник"}, {110, "Среда"},
        {111, "Четверг"},     {112, "Пятница"},     {113, "Суббота"},
    };
    for (int n = 0; n < TextTable::Count; ++n) {
        SCOPED_TRACE(n);
        const auto it = expected.find(n);
        // Numbers missing from the map must read as empty, and listed ones must equal their UTF-8
        // literal converted to Windows-1251.
        EXPECT_EQ(table.text(n), it == expected.end() ? "" : fromUtf8(it->second));
    }
    EXPECT_EQ(table.text(107).size(), 11u); // Windows-1251: one byte per letter
    EXPECT_FALSE(table.arrived());
    // Numbers outside the table read as empty text.
    EXPECT_EQ(table.text(-1), "");
    EXPECT_EQ(table.text(801), "");
}

TEST(TextTable, ReloadReadsResLines)
{
    struct Case
    {
        const char* name;
        std::string body;
        std::map<int, std::string> changed;
    };
    const std::string longText(300, 'x');
    // As the cases show, lines end at carriage returns, line feeds are dropped wherever they
    // occur, and each line is trimmed. Its first three characters are then dropped whatever they
    // are. What remains up to the first = is the number, and the rest is the text. Example:
    // xres7=t loses xre, leaving s7 as the number; s7 does not parse, so t goes to entry 1.
    const Case cases[] = {
        {"one line", "res107=Sunday\r\n", {{107, "Sunday"}}},
        {"lines without line feeds", "res1=a\rres2=b\r", {{1, "a"}, {2, "b"}}},
        {"line feeds anywhere are skipped", "\nres\n3=c\n\r", {{3, "c"}}},
        {"empty text", "res0=\r\n", {{0, ""}}},
        {"number that does not parse is entry 1", "resX=text\r\n", {{1, "text"}}},
        {"empty number is entry 1", "res=text\r\n", {{1, "text"}}},
        {"text keeps everything after the first =", "res5=a=b==\r\n", {{5, "a=b=="}}},
        {"blanks around the line are trimmed", "  \tres6= padded text \t\r\n", {{6, " padded text"}}},
        {"first three characters after trimming are dropped", "xres7=t\r\n", {{1, "t"}}},
        {"last entry", "res800=last\r\n", {{800, "last"}}},
        {"numbers outside the table are ignored", "res801=a\r\nres-1=b\r\n", {}},
        {"number too large to parse is entry 1", "res99999999999=c\r\n", {{1, "c"}}},
        {"line without = is ignored", "res12\r\n", {}},
        {"characters after the last carriage return are not used", "res8=a\r\nres9=b", {{8, "a"}}},
        {"a line without res stays in front of the next", "junk\r\nres10=z\r\n", {{1, "z"}}},
        {"later line wins", "res11=a\r\nres11=b\r\n", {{11, "b"}}},
        {"no res line at all", "hello\r\nworld\r\n", {}},
        {"line buffer holds 255 characters", "res4=" + longText + "\r\n", {{4, std::string(250, 'x')}}},
        {"Windows-1251 bytes are kept", "res108=" + fromUtf8("Пн") + "\r\n", {{108, fromUtf8("Пн")}}},
    };
    // Two traces from the cases. junk is kept in front of the next line, giving junkres10=z;
    // dropping jun leaves kres10, which does not parse, so z lands in entry 1. For res4 with 300
    // x, the 255-character buffer minus the five characters of res4= leaves 250 x.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextTable table;
        table.reload(c.body);
        // Every case here has a non-empty body, and each one sets arrived, even when no line is
        // used.
        EXPECT_TRUE(table.arrived());
        EXPECT_EQ(changedEntries(table), c.changed);
    }
}

TEST(TextTable, EveryReloadStartsFromTheDefaults)
{
    TextTable table;
    // Entry 500 has no default, so it shows whether the next reload empties it.
    table.reload("res107=Sunday\r\nres500=other\r\n");
    ASSERT_EQ(table.text(107), "Sunday");
    // Clearing the flag lets the next reload be seen setting it again.
    table.clearArrived();

    table.reload("res108=Monday\r\n");
    EXPECT_TRUE(table.arrived());
    // Reload puts every entry back to its default before applying lines, so 107 returns to its
    // default and 500 is emptied.
    EXPECT_EQ(table.text(107), TextTable::defaultText(107));
    EXPECT_EQ(table.text(500), "");
    EXPECT_EQ(table.text(108), "Monday");

    table.reload("nothing here\r\n");
    EXPECT_TRUE(changedEntries(table).empty());
}

TEST(TextTable, EmptyBodyChangesNothing)
{
    TextTable table;
    table.reload("res107=Sunday\r\n");
    table.clearArrived();
    // An empty body neither resets the entries to their defaults nor sets arrived.
    table.reload("");
    EXPECT_EQ(table.text(107), "Sunday");
    EXPECT_FALSE(table.arrived());
}

#include "client/grid_columns.h"

#include <filesystem>
#include <fstream>

namespace {

TEST(GridColumns, SectionsAreReadWhileTheyFollowOnWithWidthsInPixelsOrPercent)
{
    // The process id in the file name keeps runs in separate processes from sharing the file.
    const auto file = std::filesystem::temp_directory_path() / ("grid-" + std::to_string(::getpid()) + ".sgi");
    // Sections are read from [1] upward while each number follows on, so [4] after [2] is never
    // reached. Width=30% sets percent and width 30. BiDiMode sets the cell alignment and
    // NameBiDiMode the title alignment.
    std::ofstream(file) << "[1]\nName=Пользователь\nNameField=name\nWidth=30%\nBiDiMode=Right\n"
                           "[2]\nName=№\nNameField=NUMBERROW\nNameBiDiMode=Center\n"
                           "[4]\nName=skipped\n";
    const auto columns = client::readGridColumns(file);
    std::filesystem::remove(file);
    ASSERT_EQ(columns.size(), 2u) << "section 3 is missing: 4 is not read";
    EXPECT_EQ(columns[0].field, "name");
    EXPECT_TRUE(columns[0].percent);
    EXPECT_EQ(columns[0].width, 30);
    EXPECT_EQ(columns[0].cellAlignment, client::CellAlignment::Right);
    // The NUMBERROW field marks the row-number column; section 2 has no Width line.
    EXPECT_TRUE(columns[1].isRowNumber());
    EXPECT_FALSE(columns[1].percent);
    EXPECT_EQ(columns[1].width, 64) << "no Width";
    EXPECT_EQ(columns[1].titleAlignment, client::CellAlignment::Center);
    // Read again after removal: a missing file gives an empty list.
    EXPECT_TRUE(client::readGridColumns(file).empty()) << "no file: no columns";
    // 0.00 gives 2 decimals, #,##0 gives 0, and an empty format gives -1.
    EXPECT_EQ(client::formatDecimals("0.00"), 2);
    EXPECT_EQ(client::formatDecimals("#,##0"), 0);
    EXPECT_EQ(client::formatDecimals(""), -1);
}

} // namespace
