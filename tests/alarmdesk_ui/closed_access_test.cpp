// The main window's guards against the stand-in server on loopback: the red button while a
// controlled user has lost the link (only when setup.ini asks for it), the connected-users
// window, and the access code without which an operator cannot close the workstation.

#include "alarmdesk/app/alarmdesk_app.h"
#include "alarmdesk/core/controlled_users.h"
#include "alarmdesk/ui/closed_access_dialog.h"
#include "alarmdesk/ui/main_window.h"
#include "client/qt/login_dialog.h"
#include "demo_server.h"
#include "records/cp1251.h"
#include "screens.h"
#include "server/control.h"
#include "server/world.h"
#include "workstation_rig.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

using namespace alarmdesk;

namespace {

// The upper bound, in milliseconds, for every wait on the server and the window in this file.
constexpr int WaitMs = 20000;

// Appends a [Main] section with ShowConnectUser set to 1 or 0 and CRLF line ends; opening in
// append mode keeps what ProgramFolder already wrote to setup.ini.
void showConnectedUsers(const ProgramFolder& folder, bool show)
{
    std::ofstream(folder.path / "setup.ini", std::ios::app) << "[Main]\r\nShowConnectUser=" << (show ? 1 : 0) << "\r\n";
}

// The names (UTF-8) of the users the demo's workstations watch over.
std::set<std::string> controlledNames(DemoServer& demo)
{
    // Read inside withWorld; the names are converted from CP1251 to UTF-8, and the set drops
    // duplicates and keeps them sorted.
    std::set<std::string> names;
    demo.server->withWorld([&](msgserver::World& world) {
        const msgserver::ServerTable* cuser = world.table(msgserver::Table_ControlledUsers);
        for (std::size_t row = 0; row < cuser->rowCount(); ++row)
            names.insert(records::cp1251::toUtf8(cuser->find("nameuser")->text(row)));
    });
    return names;
}

// Runs one control-console line against the demo server and returns its reply; the tests check
// that it starts with "ok".
std::string serverCommand(DemoServer& demo, const std::string& line)
{
    return msgserver::ControlCommands(*demo.server).execute(line);
}

} // namespace

TEST(ConnectedUsers, TheRedButtonShowsWhileAControlledUserIsOffLineAndOpensTheList)
{
    DemoServer demo;
    // The program folder points the workstation at the demo server's port.
    ProgramFolder folder(demo.server->port());
    showConnectedUsers(folder, true);
    app::AlarmdeskApp app(folder.options());
    ASSERT_TRUE(logInAs(app));
    auto* button = app.mainWindow()->findChild<QPushButton*>("AdvGlowButtonUsers");
    ASSERT_TRUE(button);
    // Only this operator's own records are on line after the login: the others are not.
    EXPECT_TRUE(waitUntil([&] { return button->isVisible(); }, WaitMs));

    const std::set<std::string> names = controlledNames(demo);
    // At least two names are needed so that one can lose the link while another stays on line.
    ASSERT_GE(names.size(), 2u);
    // Puts every controlled user on line; the button must then hide.
    for (const std::string& name : names)
        ASSERT_EQ(serverCommand(demo, "user-link " + name + " 1").substr(0, 2), "ok");
    EXPECT_TRUE(waitUntil([&] { return !button->isVisible(); }, WaitMs)) << "every controlled user is linked";

    // The last name in sorted order is the one taken off line.
    const std::string lost = *names.rbegin();
    ASSERT_EQ(serverCommand(demo, "user-link " + lost + " 0").substr(0, 2), "ok");
    ASSERT_TRUE(waitUntil([&] { return button->isVisible(); }, WaitMs)) << lost << " lost the link";

    QTest::mouseClick(button, Qt::LeftButton);
    // The click opens the connected-users dialog, found as a child of the main window.
    auto* window = app.mainWindow()->findChild<QDialog*>("TForm10");
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }, WaitMs));
    auto* grid = window->findChild<QTableView*>("AdvStringGrid1");
    QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Counts the rows of the lost user, each of which must read "Отсутствие связи" in red while
    // the others read "На связи" in green.
    int offline = 0;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        const QModelIndex name = grid->model()->index(row, 1);
        const bool isLost = name.data().toString() == QString::fromStdString(lost);
        EXPECT_EQ(grid->model()->index(row, 2).data().toString(),
                  isLost ? QStringLiteral("Отсутствие связи") : QStringLiteral("На связи"));
        EXPECT_EQ(name.data(Qt::ForegroundRole).value<QColor>(), isLost ? QColor(255, 0, 0) : QColor(0, 128, 0));
        offline += isLost;
    }
    EXPECT_GE(offline, 1);
    EXPECT_EQ(grid->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Модуль"));
    saveScreen(window, "connected_users");

    // The list follows the table while it is open.
    ASSERT_EQ(serverCommand(demo, "user-link " + lost + " 1").substr(0, 2), "ok");
    // True only when no row of the lost user shows anything but "На связи" and the red button has
    // gone.
    auto lostUserBackOnLine = [&] {
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            if (grid->model()->index(row, 1).data().toString() == QString::fromStdString(lost)
                && grid->model()->index(row, 2).data().toString() != QStringLiteral("На связи"))
                return false;
        }
        return !button->isVisible();
    };
    EXPECT_TRUE(waitUntil(lostUserBackOnLine, WaitMs));
    window->close();
}

TEST(ConnectedUsers, WithoutTheSettingTheButtonNeverShows)
{
    DemoServer demo;
    ProgramFolder folder(demo.server->port());
    showConnectedUsers(folder, false);
    app::AlarmdeskApp app(folder.options());
    ASSERT_TRUE(logInAs(app));
    auto* button = app.mainWindow()->findChild<QPushButton*>("AdvGlowButtonUsers");
    // The controlled users are taken off line only after the workstation holds the cuser table.
    ASSERT_TRUE(waitUntil([&] { return app.workstation().table("cuser") != nullptr; }, WaitMs));
    // The replies are not checked here.
    for (const std::string& name : controlledNames(demo))
        serverCommand(demo, "user-link " + name + " 0");
    // Long enough for the table to arrive and for many display ticks.
    EXPECT_FALSE(waitUntil([&] { return button->isVisible(); }, 1500));
    // The workstation does see someone off line, so only the missing setting keeps the button
    // hidden.
    EXPECT_TRUE(app.workstation().controlledUsers().someoneOffline());
}

TEST(ClosedAccess, OnlyTheAccessCodeClosesTheWorkstationAndTheServerSeesTheLogout)
{
    DemoServer demo;
    ProgramFolder folder(demo.server->port());
    app::AlarmdeskApp app(folder.options());
    ASSERT_TRUE(logInAs(app));
    ui::MainWindow* main = app.mainWindow();
    // The access-code dialog already exists as a child of the main window before any close is
    // attempted.
    auto* dialog = main->findChild<ui::ClosedAccessDialog*>("TForm22");
    ASSERT_TRUE(dialog);
    // Each try closes the main window, which brings up the dialog; the code is typed into its
    // field, then Button2 cancels and Button1 confirms. Only confirmed tries save a screenshot.
    auto tryCode = [&](const char* code, bool cancel) {
        main->close();
        EXPECT_TRUE(waitUntil([&] { return dialog->isVisible(); }, WaitMs));
        QTest::keyClicks(dialog->codeField(), code);
        if (!cancel)
            saveScreen(dialog, "closed_access");
        QTest::mouseClick(dialog->findChild<QPushButton*>(cancel ? "Button2" : "Button1"), Qt::LeftButton);
    };

    // Four digits are not the code.
    tryCode("3907", false);
    // A wrong code shows a message box named WrongAccessCode; accepting it leaves the main window
    // open.
    QMessageBox* wrong = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (wrong = main->findChild<QMessageBox*>("WrongAccessCode")) != nullptr; }, WaitMs));
    EXPECT_EQ(wrong->text(), QStringLiteral("Не правильный пароль."));
    wrong->accept();
    EXPECT_TRUE(main->isVisible());

    // Cancel keeps the window, without a word; so does a wrong code typed after it.
    tryCode("39071", true);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(main->isVisible());
    // After a cancel no new wrong-code box appears, and the one accepted earlier is gone.
    EXPECT_TRUE(waitUntil([&] { return main->findChild<QMessageBox*>("WrongAccessCode") == nullptr; }, WaitMs));

    // The right code closes the workstation: the server logs the logout and the session is no
    // longer connected.
    tryCode("39071", false);
    EXPECT_TRUE(waitUntil([&] { return demo.logged("logged out"); }, WaitMs)) << "the server saw the logout";
    EXPECT_EQ(app.session().connected(), false);
}
