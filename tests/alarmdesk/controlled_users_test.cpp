// The controlled users of "cuser" as the connected-users window shows them, the setting that
// lets the red button show, and the closed access code.

#include "alarmdesk/core/controlled_users.h"

#include "records/byteio.h"
#include "records/cp1251.h"
#include "records/table_encode.h"
#include "records/table_load.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace alarmdesk;
using records::cp1251::fromUtf8;

namespace {

// One row to load: the name, whether the link is up, and the prog code that selects the module
// text.
struct User
{
    const char* name;
    bool active;
    int32_t prog;
};

// Encodes the users as a cuser table body, column by column, then reads the column head back and
// loads the rows into cuser. Keys are numbered from 1 in list order.
void load(records::TGFBaseC& cuser, const std::vector<User>& users)
{
    records::ColumnBlock key(records::FieldDescriptor{1, "n_abs", records::gfInteger, 4, 0});
    records::ColumnBlock name(records::FieldDescriptor{2, "nameuser", records::gfText, 41, 0});
    records::ColumnBlock active(records::FieldDescriptor{3, "active", records::gfBoolean, 1, 0});
    records::ColumnBlock prog(records::FieldDescriptor{4, "prog", records::gfInteger, 4, 0});
    int32_t n = 0;
    for (const User& u : users) {
        key.integer(++n);
        // Names are stored in CP1251, the form in which the rows return them.
        name.text(fromUtf8(u.name));
        active.integer(u.active ? 1 : 0);
        prog.integer(u.prog);
    }
    const std::string body = records::encodeTableColumns("cuser", n, {key, name, active, prog});
    records::ByteReader head(body);
    const auto columns = records::readTableColumnsHead(head);
    ASSERT_TRUE(columns);
    // The column data begins where reading the head stopped.
    records::ByteReader reader(body, head.pos());
    records::loadTableColumns(cuser, *columns, reader);
}

TEST(ControlledUsers, RowsShowNameLinkStateAndProgramAndTheWalkFindsWhoIsOffLine)
{
    records::TGFBaseC cuser;
    cuser.SetNameTable("cuser");
    load(cuser, {{"Иванов", true, 2}, {"Петрова", false, 1}, {"Смирнов", true, 4}});
    const ControlledUsers users(&cuser);
    ASSERT_EQ(users.count(), 3);
    struct Expected { const char* number; const char* name; const char* activity; const char* module; bool active; };
    const Expected expected[] = {
        {"1", "Иванов", "На связи", "АРМ ZUV", true},
        {"2", "Петрова", "Отсутствие связи", "Дежурный оператор", false},
        {"3", "Смирнов", "На связи", "", true}, // prog 4 names no program
    };
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const ControlledUserRow row = users.row(r);
        EXPECT_EQ(row.number, expected[r].number);
        EXPECT_EQ(row.name, fromUtf8(expected[r].name));
        EXPECT_EQ(row.activity, fromUtf8(expected[r].activity));
        EXPECT_EQ(row.module, fromUtf8(expected[r].module));
        EXPECT_EQ(row.active, expected[r].active);
    }
    // Петрова's inactive row is what makes someoneOffline true.
    EXPECT_TRUE(users.someoneOffline());
    // Row 3 is one past the last of three rows.
    EXPECT_EQ(users.row(3).name, "") << "a row outside the table is empty";

    records::TGFBaseC allLinked;
    load(allLinked, {{"Иванов", true, 2}, {"Петрова", true, 3}});
    EXPECT_FALSE(ControlledUsers(&allLinked).someoneOffline());
    // A default-built ControlledUsers has no table: it has zero rows and nobody offline.
    EXPECT_FALSE(ControlledUsers().someoneOffline()) << "no table yet";
    EXPECT_EQ(ControlledUsers().count(), 0);
}

TEST(ControlledUsers, TheSettingIsOffUnlessSetupIniTurnsItOn)
{
    // The folder name carries the process id, so parallel runs do not share it.
    const auto folder = std::filesystem::temp_directory_path() / ("cuser-setting-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    struct Case { const char* ini; bool expected; };
    // Section and key match regardless of case, and both 1 and true turn the setting on. The key
    // in another section, or an empty file, leaves it off.
    const Case cases[] = {
        {"[Main]\r\nShowConnectUser=1\r\n", true},
        {"[main]\r\nshowconnectuser=true\r\n", true},
        {"[Main]\r\nShowConnectUser=0\r\n", false},
        {"[ServerHost]\r\nShowConnectUser=1\r\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        // Truncation rewrites the file for each case.
        std::ofstream(folder / "setup.ini", std::ios::trunc) << c.ini;
        EXPECT_EQ(showConnectedUsersSetting(folder / "setup.ini"), c.expected);
    }
    // A missing file leaves the setting off.
    EXPECT_FALSE(showConnectedUsersSetting(folder / "missing.ini"));
    std::filesystem::remove_all(folder);
}

TEST(ClosedAccessCode, OnlyTheWholeCodeGrantsAccess)
{
    EXPECT_EQ(checkAccessCode("39071"), AccessResult::Granted);
    // Prefixes, extra characters and surrounding spaces are all refused. Only the exact code
    // grants access.
    for (const char* wrong : {"3907", "3907 ", "39070", "", "390712", " 39071"})
        EXPECT_EQ(checkAccessCode(wrong), AccessResult::WrongCode) << '"' << wrong << '"';
}

} // namespace
