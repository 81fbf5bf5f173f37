// The main window's logic: the grids, the rights and "Контроль" toggles and the passwords, each
// change sent to the stand-in server's answering code and shown once its answer comes back.

#include "wire.h"

#include "users/core/password.h"
#include "users/core/rights.h"
#include "users/core/user_base.h"

#include "server/servertable.h"

#include <gtest/gtest.h>

namespace {

using namespace users;
using namespace users::testing;
using namespace serverlink;

// Tests UserBase, the main window's grid logic, against a Wire and an Administration that have
// logged in and finished startup. Every edit first queues one packet for the server. The grid
// changes only after settle() pumps the server's answer, polls for changed records and runs
// refreshTick, whose Repaint says which grids to redraw. Data rows start at 1 after the header, so
// the row helpers search from 1 and return 0 when nothing matches. Some tests change the server's
// tables directly through wire.world() to show that the window follows records, not row positions.
std::string utf8(const std::string& cp1251) { return records::cp1251::toUtf8(cp1251); }
std::string win(const char* utf8Text) { return records::cp1251::fromUtf8(utf8Text); }

struct Fixture
{
    Wire wire;
    RecordingView view;
    Administration admin{wire, view, [] { return Now; }};
    UserBase base{admin};

    // The grids are filled from the module list and a first refresh only when startup completes.
    explicit Fixture(msgserver::World world = smallWorld()) : wire(std::move(world))
    {
        wire.attach(admin);
        wire.login("9999");
        if (wire.runStartup()) {
            base.modulesChanged();
            base.refreshTick();
        }
    }
    // The server's answers to the edits, then the next poll, then the window's refresh.
    UserBase::Repaint settle()
    {
        // First the answers to queued edits, then a poll so that changes made directly in the
        // server's world arrive, then the refresh that reports what to repaint.
        wire.pump();
        wire.poll();
        return base.refreshTick();
    }
    int userRow(const char* name) const
    {
        for (int row = 1; row < base.userRows(); ++row) {
            if (utf8(base.userCell(row, UserBase::UserName)) == name)
                return row;
        }
        return 0;
    }
    int levelRow(const char* name) const
    {
        for (int row = 1; row < base.levelRows(); ++row) {
            if (utf8(base.levelCell(row, UserBase::LevelName)) == name)
                return row;
        }
        return 0;
    }
    int moduleRow(int module) const
    {
        const auto& modules = admin.modules();
        // Grid rows follow the order of admin.modules(), shifted by one for the header.
        for (std::size_t i = 0; i < modules.size(); ++i) {
            if (modules[i] == module)
                return static_cast<int>(i) + 1;
        }
        return 0;
    }
    std::string storedPassword(const char* name)
    {
        msgserver::ServerTable& users = *wire.world().table("users");
        for (std::size_t row = 0; row < users.rowCount(); ++row) {
            // Reads the value the server stores, which is the cipher text, not the tool's copy.
            if (users.find("name")->text(row) == win(name))
                return users.find("password")->text(row);
        }
        return "(no user)";
    }
};

msgserver::World worldWithUsers(std::initializer_list<const char*> names)
{
    msgserver::World world = smallWorld();
    msgserver::ServerTable& users = *world.table("users");
    for (const char* name : names) {
        const std::size_t row = users.appendRecord();
        users.find("name")->setText(row, win(name));
        users.find("level")->setInteger(row, 1);
    }
    return world;
}

TEST(UserBase, UsersAreSortedByNameWithoutRegardToCase)
{
    // Latin names sort before Cyrillic ones, and case is ignored: андрей comes before АННА because
    // д precedes н.
    Fixture f(worldWithUsers({"борис", "АННА", "андрей", "Яна", "ZUV-оператор", "zeta"}));
    std::vector<std::string> names;
    for (int row = 1; row < f.base.userRows(); ++row)
        names.push_back(utf8(f.base.userCell(row, UserBase::UserName)));
    EXPECT_EQ(names.size(), 13u);
    EXPECT_EQ(names[0], "zeta");
    EXPECT_EQ(names[1], "ZUV-оператор");
    EXPECT_LT(f.userRow("андрей"), f.userRow("АННА"));
    EXPECT_LT(f.userRow("АННА"), f.userRow("борис"));
    EXPECT_LT(f.userRow("борис"), f.userRow("Яна"));
    EXPECT_EQ(f.base.userCell(3, UserBase::UserNumber), "3");
}

TEST(UserBase, TheSelectedUserStaysSelectedWhenTheOrderChanges)
{
    Fixture f;
    const int row = f.userRow("Смирнов В. Н.");
    ASSERT_GT(row, 0);
    f.base.selectUser(row);
    EXPECT_EQ(utf8(f.base.selectedUserName()), "Смирнов В. Н.");
    // A user whose name sorts first arrives: the selection follows the record, not the row.
    f.wire.world().table("users")->appendRecord();
    msgserver::ServerTable& users = *f.wire.world().table("users");
    const std::size_t added = users.rowCount() - 1;
    users.find("name")->setText(added, win("Аббасов"));
    // Marking the record changed on the server side lets the poll inside settle() deliver it.
    f.wire.world().recordChanged(*f.wire.world().tableIndex("users"), added);
    EXPECT_TRUE(f.settle().users);
    // The selection moves down one row together with its record.
    EXPECT_EQ(f.base.selectedUserRow(), row + 1);
    EXPECT_EQ(utf8(f.base.selectedUserName()), "Смирнов В. Н.");
    // The table's current record follows the grid.
    records::TGFBaseC& table = *f.admin.table(Table_Users);
    EXPECT_EQ(utf8(table.FindField("name")->TextAt(table.CurrentRecord())), "Смирнов В. Н.");
}

TEST(UserBase, ControlMarkZuvTwiceAddsThenDeletesTheRecord)
{
    Fixture f;
    const int row = f.userRow("Смирнов В. Н.");
    auto marks = f.base.userMarks(row);
    ASSERT_TRUE(marks);
    EXPECT_EQ(*marks, (std::array<bool, 3>{false, true, false})); // the demo watches him by ZUV

    const int admin = f.userRow("Администратор");
    EXPECT_EQ(*f.base.userMarks(admin), (std::array<bool, 3>{false, false, false}));
    f.base.toggleControlMark(admin, 30); // "ZUV"
    ASSERT_EQ(f.wire.queue().size(), 1u);
    // Turning a mark on appends a record on the server.
    EXPECT_EQ(f.wire.queue().front().first, Cmd_RecordAppend);
    EXPECT_TRUE(f.settle().users);
    EXPECT_EQ(*f.base.userMarks(admin), (std::array<bool, 3>{false, true, false}));

    f.base.toggleControlMark(admin, 30);
    ASSERT_EQ(f.wire.queue().size(), 1u);
    // Turning the same mark off deletes that record.
    EXPECT_EQ(f.wire.queue().front().first, Cmd_DeleteRecord);
    f.settle();
    EXPECT_EQ(*f.base.userMarks(admin), (std::array<bool, 3>{false, false, false}));
}

TEST(UserBase, ThePositionInTheControlCellPicksTheKind)
{
    struct Case
    {
        int x;
        std::optional<int> kind;
    };
    // Three kinds sit side by side in the cell: x 1–20 is kind 1, 22–45 kind 2 and 47–86 kind 3.
    // The gaps at 21 and 46, zero, negative values and anything past 86 hit no kind.
    const Case cases[] = {{0, std::nullopt}, {1, 1}, {20, 1}, {21, std::nullopt}, {22, 2}, {45, 2},
                          {46, std::nullopt}, {47, 3}, {86, 3}, {87, std::nullopt}, {-5, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(deskKindAt(c.x), c.kind) << "x " << c.x;

    Fixture f;
    // Positions 21 and 90 hit no kind, so nothing is sent.
    f.base.toggleControlMark(f.userRow("Администратор"), 21);
    f.base.toggleControlMark(f.userRow("Администратор"), 90);
    EXPECT_TRUE(f.wire.queue().empty());
}

TEST(UserBase, WithOnlyTwoServerTablesTheControlColumnAsksForAServerUpdate)
{
    Fixture f;
    EXPECT_EQ(f.base.userCell(1, UserBase::UserControl), "");
    // A server that lists only users and levels.
    Wire wire(smallWorld());
    RecordingView view;
    Administration admin(wire, view, [] { return Now; });
    wire.attach(admin);
    UserBase base(admin);
    // Only users and ud are listed, so there is no controlled-user table; the users columns are
    // delivered so the grid has rows.
    admin.handlers().dispatch(Cmd_TableList, "users\r\nud\r\n");
    admin.handlers().dispatch(Cmd_TableColumns, msgserver::encodeTable(*wire.world().table("users")).body);
    base.refreshTick();
    ASSERT_GT(base.userRows(), 2);
    // Without that table the control column asks for a newer server and no marks exist, so
    // toggling has nothing to send.
    EXPECT_EQ(utf8(base.userCell(1, UserBase::UserControl)), "Обновите Сервер");
    EXPECT_FALSE(base.userMarks(1));
    base.toggleControlMark(1, 30);
    // Anything queued must be a table-received notice from the dispatches above.
    EXPECT_TRUE(wire.queue().size() <= 2u); // the table-received notices only
    for (const auto& [command, payload] : wire.queue())
        EXPECT_EQ(command, Cmd_TableReceived);
}

TEST(UserBase, GrantingModule34ToALevelReachesTheServerAndComesBack)
{
    Fixture f;
    const int level = f.levelRow("Инженер связи");
    ASSERT_GT(level, 0);
    f.base.selectLevel(level);
    // Level and module are selected first because toggleModuleRight acts on that pair.
    f.base.selectModule(f.moduleRow(34));
    EXPECT_EQ(f.base.moduleCell(f.moduleRow(34), UserBase::RightGranted), "");
    EXPECT_EQ(f.base.moduleCell(f.moduleRow(1), UserBase::RightGranted), "Ok");
    // Queues a single Cmd_RecordUpdate for the level; the grid keeps its old value until the
    // answer comes back.
    f.base.toggleModuleRight();
    ASSERT_EQ(f.wire.queue().size(), 1u);
    EXPECT_EQ(f.wire.queue().front().first, Cmd_RecordUpdate);
    // Nothing shows before the server's answer.
    EXPECT_EQ(f.base.moduleCell(f.moduleRow(34), UserBase::RightGranted), "");
    const auto repaint = f.settle();
    EXPECT_TRUE(repaint.levels && repaint.rights);
    EXPECT_EQ(f.base.moduleCell(f.moduleRow(34), UserBase::RightGranted), "Ok");
    // The level selection survives the refresh.
    EXPECT_EQ(f.base.selectedLevelRow(), level);

    // Its one action, "Запуск".
    ASSERT_EQ(f.base.actionRows(), 2);
    EXPECT_EQ(utf8(f.base.actionCell(1, UserBase::RightName)), "Запуск");
    EXPECT_EQ(f.base.actionCell(1, UserBase::RightGranted), "");
    f.base.toggleActionRight(1);
    f.settle();
    EXPECT_EQ(f.base.actionCell(1, UserBase::RightGranted), "Ok");
}

TEST(UserBase, AModuleWithoutActionsKeepsTheActionsGridsRowCount)
{
    Fixture f;
    f.base.selectModule(f.moduleRow(1));
    // Module 1 has 13 actions, so the grid has 14 rows with the header.
    EXPECT_EQ(f.base.actionRows(), 14);
    std::string set(128, '\0');
    set[0] = 0x01;               // module 1
    set[2] = 0x01;               // module 17: no actions of its own
    // Replaces the module list with modules 1 and 17; module 17 has no action list.
    f.admin.handlers().dispatch(Cmd_ModuleSet, set);
    f.base.modulesChanged();
    // Row 2 is module 17. The actions grid keeps its previous 14 rows but with blank cells, and
    // the module's name cell is empty.
    f.base.selectModule(2);
    EXPECT_EQ(f.base.selectedModule(), 17);
    EXPECT_EQ(f.base.actionRows(), 14);
    EXPECT_EQ(f.base.actionCell(1, UserBase::RightName), "");
    EXPECT_EQ(f.base.moduleCell(2, UserBase::RightName), "");
}

TEST(UserBase, EmptyModuleSetAndLevelsStillShowOneDataRow)
{
    Wire wire(smallWorld());
    RecordingView view;
    Administration admin(wire, view, [] { return Now; });
    UserBase base(admin);
    // With no tables and no modules, the module and level grids still show a header and one blank
    // row, and the user grid only its header.
    admin.handlers().dispatch(Cmd_ModuleSet, std::string(128, '\0'));
    EXPECT_EQ(base.moduleRows(), 2);
    EXPECT_EQ(base.levelRows(), 2);
    EXPECT_EQ(base.userRows(), 1);
    EXPECT_EQ(base.moduleCell(1, UserBase::RightNumber), "");
}

TEST(UserBase, APasswordIsStoredEncipheredAndShownOnlyWhenAsked)
{
    Fixture f;
    const int row = f.userRow("Иванов И. И.");
    f.base.selectUser(row);
    // While passwords are hidden, the four-character 1111 shows as four bullets.
    EXPECT_EQ(utf8(f.base.userCell(row, UserBase::UserPassword)), "••••");
    f.base.setShowPasswords(true);
    EXPECT_EQ(f.base.userCell(row, UserBase::UserPassword), "1111");
    f.base.setShowPasswords(false);

    // setPassword enciphers the text for the selected user. The server keeps the cipher text,
    // which deciphers back to the typed password.
    const auto result = f.base.setPassword(win("Пароль 2"));
    EXPECT_TRUE(result.stored);
    f.settle();
    EXPECT_EQ(decipherPassword(f.storedPassword("Иванов И. И.")), win("Пароль 2"));
    EXPECT_NE(f.storedPassword("Иванов И. И."), win("Пароль 2"));
    f.base.setShowPasswords(true);
    EXPECT_EQ(utf8(f.base.userCell(row, UserBase::UserPassword)), "Пароль 2");

    // The new password opens the next login, the old one no longer does.
    Wire second(f.wire.world());
    RecordingView view;
    Administration workstation(second, view, [] { return Now; });
    second.attach(workstation);
    // The old password is refused, while the new one reaches the splash.
    second.login("1111", msgserver::Module_Alarmdesk);
    EXPECT_EQ(view.refusals.size(), 1u);
    second.login(win("Пароль 2"), msgserver::Module_Alarmdesk);
    EXPECT_EQ(view.splashes, 1);
}

TEST(UserBase, PasswordsALoginCouldNeverSendAreRefused)
{
    Fixture f;
    f.base.selectUser(f.userRow("Иванов И. И."));
    const std::string before = f.storedPassword("Иванов И. И.");
    // Passwords with leading or trailing blanks, or 256 characters, are refused before anything is
    // queued. An inner space and 255 characters pass passwordProblem.
    for (const std::string& typed : {std::string(" 1234"), std::string("1234 "), std::string("\t1234"),
                                     std::string(256, 'a')}) {
        const auto result = f.base.setPassword(typed);
        EXPECT_FALSE(result.stored);
        EXPECT_FALSE(result.message.empty());
        EXPECT_TRUE(f.wire.queue().empty());
    }
    // A refused password must not leave the users table in edit mode.
    EXPECT_FALSE(f.admin.table(Table_Users)->Editing());
    f.settle();
    EXPECT_EQ(f.storedPassword("Иванов И. И."), before);
    EXPECT_TRUE(passwordProblem("12 34") == std::nullopt);
    EXPECT_TRUE(passwordProblem(std::string(255, 'a')) == std::nullopt);

    // An empty password is stored as an empty cipher text: that user has none.
    EXPECT_TRUE(f.base.setPassword("").stored);
    f.settle();
    EXPECT_EQ(f.storedPassword("Иванов И. И."), "");
    EXPECT_EQ(f.base.userCell(f.userRow("Иванов И. И."), UserBase::UserPassword), "");
}

TEST(UserBase, TheSecondTickClosesOnlyAfterAProgramUpdate)
{
    Fixture f;
    // Without a program update the tick returns false, and it sends one watchdog to the wire.
    EXPECT_FALSE(f.base.secondTick());
    EXPECT_EQ(f.wire.watchdogs, 1);
}

} // namespace
