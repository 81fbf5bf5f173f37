// Fire units and object deletion against the stand-in server: the fire-unit window assigns a
// unit to the object the operator selected (the empty item removes it), "Ок" without a choice
// changes nothing, and "Удалить" shows only while Shift and Ctrl are held as the menu opens.

#include "alarmdesk/app/alarmdesk_app.h"
#include "alarmdesk/core/object_edits.h"
#include "alarmdesk/ui/fire_unit_dialog.h"
#include "alarmdesk/ui/main_window.h"
#include "client/qt/login_dialog.h"
#include "demo_server.h"
#include "screens.h"
#include "server/control.h"
#include "server/world.h"
#include "workstation_rig.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace alarmdesk;

namespace {

constexpr int WaitMs = 20000;

// A field of the server's record of the object whose "abs_abs" is `number`.
int64_t serverField(DemoServer& demo, int64_t number, const char* field)
{
    // -1 means no row has this abs_abs and -2 means the matching row is marked deleted; if several
    // rows match, the last one wins.
    int64_t value = -1;
    demo.server->withWorld([&](msgserver::World& world) {
        const msgserver::ServerTable* mes = world.table(msgserver::Table_Objects);
        for (std::size_t row = 0; row < mes->rowCount(); ++row) {
            if (mes->find("abs_abs")->integer(row) == number)
                value = mes->isDeleted(row) ? -2 : mes->find(field)->integer(row);
        }
    });
    return value;
}

// Members are initialised in declaration order, which this relies on: folder needs
// demo.server->port() and app needs folder.options(), so reordering them would read unconstructed
// members.
struct Desk
{
    DemoServer demo;
    ProgramFolder folder{demo.server->port()};
    app::AlarmdeskApp app{folder.options()};
    // main and grid are set only by ready(); menuOn and action dereference them, so ready() must
    // succeed first.
    ui::MainWindow* main = nullptr;
    QTableView* grid = nullptr;

    bool ready()
    {
        if (!logInAs(app))
            return false;
        main = app.mainWindow();
        // grid is dereferenced below without a check, so the main window must contain a table
        // named "AdvStringGrid2". The wait requires both the applied profile and a list holding
        // every demo object.
        grid = main->findChild<QTableView*>("AdvStringGrid2");
        // The profile is applied and the list is full.
        return waitUntil([&] { return main->confirmButton()->isVisible() && grid->model()->rowCount() == demo.objects; },
                         WaitMs);
    }
    // Selects list row `row` and opens the popup menu on it with the keys held.
    QMenu* menuOn(int row, Qt::KeyboardModifiers held)
    {
        // Selecting first sets the registry's selected object, which the menu's actions act on.
        // The menu opens at the centre of column 3 of that row, with `held` standing for the keys
        // down as it opens.
        main->selectListRow(row);
        const QRect cell = grid->visualRect(grid->model()->index(row, 3));
        main->showObjectMenu(cell.center(), held);
        return main->objectMenu();
    }
    QAction* action(const char* name) { return main->findChild<QAction*>(name); }
};

} // namespace

TEST(FireUnits, TheEmptyItemOnPch3ClearsTheSelectedObjectsThirdUnitOnTheServer)
{
    Desk d;
    ASSERT_TRUE(d.ready());
    const int row = 2;
    d.main->selectListRow(row);
    const int64_t number = d.app.workstation().registry().selectedObject();
    ASSERT_NE(number, ObjectRegistry::NoSelection);
    // Stays -1 unless a server row's abs_abs matches the selected object, in which case the "set
    // mes" command below would name a missing key.
    int32_t key = -1;
    d.demo.server->withWorld([&](msgserver::World& world) {
        const msgserver::ServerTable* mes = world.table(msgserver::Table_Objects);
        for (std::size_t r = 0; r < mes->rowCount(); ++r) {
            if (mes->find("abs_abs")->integer(r) == number)
                key = mes->key(r);
        }
    });
    // Gives the object a third unit of 1 directly through the server's control commands, so the
    // empty item has something to clear; "ok" confirms that the server accepted it.
    ASSERT_EQ(msgserver::ControlCommands(*d.demo.server).execute("set mes " + std::to_string(key) + " mesto_3 1"), "ok");
    auto thirdUnitHere = [&] {
        // Index 2 is the third unit slot; the result is -1 while no source row is selected, so it
        // cannot equal 1 or 0 by accident.
        const int source = selectedSourceRow(d.app.workstation().registry(), d.app.workstation().objects());
        return source < 0 ? -1 : d.app.workstation().objects().fireUnit(source, 2);
    };
    ASSERT_TRUE(waitUntil([&] { return thirdUnitHere() == 1; }, WaitMs));

    QMenu* menu = d.menuOn(row, Qt::NoModifier);
    ASSERT_TRUE(d.action("ActionAssignFireUnit")->isVisible()) << "workplace level 0 without an own unit";
    d.action("ActionAssignFireUnit")->trigger();
    menu->hide();
    auto* dialog = d.main->findChild<ui::FireUnitDialog*>("TForm8");
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }, WaitMs));
    EXPECT_TRUE(dialog->findChild<QRadioButton*>("RadioButtonUnit1")->isChecked());
    // Index -1 means no item is chosen; the first item carries data 0, which is the value written
    // to clear a unit.
    EXPECT_EQ(dialog->chooser()->currentIndex(), -1) << "nothing chosen at start";
    ASSERT_GE(dialog->chooser()->count(), 2);
    EXPECT_EQ(dialog->chooser()->itemData(0).toInt(), 0) << "the empty item first";
    saveScreen(dialog, "fire_unit_window");

    // "Ок" without a choice is "Отмена": nothing is written.
    QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    // A poll cannot prove that something did not happen, so a fixed pause gives any write time to
    // arrive before the field is checked.
    QTest::qWait(300);
    EXPECT_EQ(serverField(d.demo, number, "mesto_3"), 1);

    d.action("ActionAssignFireUnit")->trigger();
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }, WaitMs));
    // RadioButtonUnit3 selects the third slot, and item 0 (data 0) is the empty item, so Ок should
    // write 0 to mesto_3.
    dialog->findChild<QRadioButton*>("RadioButtonUnit3")->setChecked(true);
    dialog->chooser()->setCurrentIndex(0);
    QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return serverField(d.demo, number, "mesto_3") == 0; }, WaitMs));
    // Passing proves a round trip: the server change has come back to this workstation's object
    // table.
    EXPECT_TRUE(waitUntil([&] { return thirdUnitHere() == 0; }, WaitMs)) << "the record comes back changed";
}

TEST(FireUnits, DeleteShowsOnlyWithShiftAndCtrlAndDeletesTheSelectedObject)
{
    Desk d;
    ASSERT_TRUE(d.ready());
    // The menu is reopened for each key combination because the modifiers are checked as it opens;
    // only Shift plus Ctrl together should reveal the action.
    d.menuOn(1, Qt::NoModifier)->hide();
    EXPECT_FALSE(d.action("ActionDeleteObject")->isVisible());
    d.menuOn(1, Qt::ShiftModifier)->hide();
    EXPECT_FALSE(d.action("ActionDeleteObject")->isVisible());
    d.menuOn(1, Qt::ControlModifier)->hide();
    EXPECT_FALSE(d.action("ActionDeleteObject")->isVisible());

    QMenu* menu = d.menuOn(1, Qt::ShiftModifier | Qt::ControlModifier);
    ASSERT_TRUE(d.action("ActionDeleteObject")->isVisible());
    // Read before triggering, so it names the object that the delete acts on.
    const int64_t number = d.app.workstation().registry().selectedObject();
    d.action("ActionDeleteObject")->trigger();
    menu->hide();
    // -2 is serverField's marker for a deleted row, not a value stored in "status".
    EXPECT_TRUE(waitUntil([&] { return serverField(d.demo, number, "status") == -2; }, WaitMs)) << "deleted on the server";
    EXPECT_TRUE(waitUntil([&] { return d.grid->model()->rowCount() == d.demo.objects - 1; }, WaitMs));
}

TEST(FireUnits, ALostLinkClosesAnOpenFireUnitWindowAndTheWorkstationComesBackWithoutWriting)
{
    Desk d;
    ASSERT_TRUE(d.ready());
    QMenu* menu = d.menuOn(0, Qt::NoModifier);
    d.action("ActionAssignFireUnit")->trigger();
    menu->hide();
    auto* dialog = d.main->findChild<ui::FireUnitDialog*>("TForm8");
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }, WaitMs));
    const int64_t number = d.app.workstation().registry().selectedObject();
    const int64_t before = serverField(d.demo, number, "mesto");

    // The server drops every connection: the main window and what was open over it close.
    EXPECT_EQ(msgserver::ControlCommands(*d.demo.server).execute("drop").substr(0, 2), "ok");
    EXPECT_TRUE(waitUntil([&] { return !d.main->isVisible() && !dialog->isVisible(); }, WaitMs));
    // The workstation logs in again by itself; the window stays closed and nothing was written.
    EXPECT_TRUE(waitUntil([&] { return d.main->isVisible(); }, WaitMs));
    EXPECT_FALSE(dialog->isVisible());
    // The value read while the dialog was open is unchanged, so the dialog wrote nothing when the
    // link dropped.
    EXPECT_EQ(serverField(d.demo, number, "mesto"), before);
}
