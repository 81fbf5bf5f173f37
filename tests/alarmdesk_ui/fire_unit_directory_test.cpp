// The fire-unit directory window against the stand-in server: an entry added at one workstation
// reaches the server and the directory editor of a second workstation.

#include "alarmdesk/app/alarmdesk_app.h"
#include "alarmdesk/ui/fire_unit_directory_window.h"
#include "alarmdesk/ui/main_window.h"
#include "client/qt/login_dialog.h"
#include "demo_server.h"
#include "records/cp1251.h"
#include "screens.h"
#include "server/world.h"
#include "workstation_rig.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace alarmdesk;

namespace {

constexpr int WaitMs = 20000;

// Logged in, with the operator's profile applied (it shows the toolbars).
bool logIn(app::AlarmdeskApp& app)
{
    // logInAs only reports that the login went through. The confirm button appears once the
    // operator's profile has been applied, so waiting for it makes sure the toolbar buttons exist
    // before openDirectory looks them up.
    return logInAs(app) && waitUntil([&] { return app.mainWindow()->confirmButton()->isVisible(); }, WaitMs);
}

// Clicks the "AdvGlowButtonUnits" toolbar button and returns the "TForm6" window once it is
// visible. It returns nullptr if the button is missing, the button never shows, or the window
// never shows, so callers must ASSERT on the result before using it.
ui::FireUnitDirectoryWindow* openDirectory(app::AlarmdeskApp& app)
{
    auto* button = app.mainWindow()->findChild<QToolButton*>("AdvGlowButtonUnits");
    if (!button || !waitUntil([&] { return button->isVisible(); }, WaitMs))
        return nullptr;
    QTest::mouseClick(button, Qt::LeftButton);
    // The window is looked up only after the click, so it must be a child of the main window by
    // the time the click returns.
    auto* window = app.mainWindow()->findChild<ui::FireUnitDirectoryWindow*>("TForm6");
    return window && waitUntil([&] { return window->isVisible(); }, WaitMs) ? window : nullptr;
}

bool listed(const ui::FireUnitDirectoryWindow* window, const QString& name)
{
    // Only an exact, whole-text match on a grid item counts, so a longer name that merely contains
    // `name` does not.
    return !window->editor()->grid()->findItems(name, Qt::MatchExactly).isEmpty();
}

} // namespace

TEST(FireUnitDirectory, AnEntryAddedAtOneWorkstationReachesTheServerAndAnother)
{
    // Each workstation has its own ProgramFolder, but both point at the same server port, so the
    // only path between them is through the server.
    DemoServer demo;
    ProgramFolder folderA(demo.server->port());
    ProgramFolder folderB(demo.server->port());
    app::AlarmdeskApp deskA(folderA.options());
    app::AlarmdeskApp deskB(folderB.options());
    ASSERT_TRUE(logIn(deskA));
    ASSERT_TRUE(logIn(deskB));
    auto* windowA = openDirectory(deskA);
    ASSERT_TRUE(windowA);
    auto* editor = windowA->editor();
    // Waiting for a non-empty grid lets the initial load finish first; if `before` were read
    // mid-load, the before + 1 check below could fail or pass by accident.
    ASSERT_TRUE(waitUntil([&] { return editor->grid()->count() > 0; }, WaitMs)) << "the directory is shown";
    const int before = editor->grid()->count();

    const QString added = QStringLiteral("ПСЧ-99 Тестовая");
    // Button 0 toggles between "Новый" and "Сохранить", so its label shows which mode the editor
    // is in after each click.
    QTest::mouseClick(editor->button(0), Qt::LeftButton); // "Новый"
    EXPECT_EQ(editor->button(0)->text(), QStringLiteral("Сохранить"));
    editor->editLine()->setText(added); // typed (QTest types ASCII only)
    saveScreen(windowA, "fire_unit_directory");
    QTest::mouseClick(editor->button(0), Qt::LeftButton); // "Сохранить"
    EXPECT_EQ(editor->button(0)->text(), QStringLiteral("Новый"));

    auto serverHasIt = [&] {
        bool found = false;
        demo.server->withWorld([&](msgserver::World& world) {
            // The new entry is expected in the server's first directory, and .at(0) throws if
            // there is none. The server keeps text in cp1251, so `added` is converted from UTF-8
            // before comparing; `found ||` keeps the result true once any entry matches.
            for (const auto& entry : world.directories().at(0).entries)
                found = found || entry.text == records::cp1251::fromUtf8(added.toStdString());
        });
        return found;
    };
    EXPECT_TRUE(waitUntil(serverHasIt, WaitMs));
    // The grid must grow by exactly one row, so a duplicate entry or a lost row fails here as
    // well.
    EXPECT_TRUE(waitUntil([&] { return editor->grid()->count() == before + 1 && listed(windowA, added); }, WaitMs));

    auto* windowB = openDirectory(deskB);
    ASSERT_TRUE(windowB);
    EXPECT_TRUE(waitUntil([&] { return listed(windowB, added); }, WaitMs)) << "the second workstation's editor";
    // ... and its fire-unit chooser, so the new unit can be assigned there at once.
    auto chooserHasIt = [&] {
        // The chooser's items come from the workstation registry's fire units, whose text is
        // cp1251 like the server's, hence the same conversion.
        for (const FireUnitItem& item : deskB.workstation().registry().fireUnits().items()) {
            if (item.text == records::cp1251::fromUtf8(added.toStdString()))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitUntil(chooserHasIt, WaitMs));
    windowA->close();
    windowB->close();
}
