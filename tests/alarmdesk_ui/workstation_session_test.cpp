// The workstation against the stand-in server on loopback: login through the dialog, start-up,
// object list and counters, a status change from the control channel, and a dropped link.

#include "alarmdesk/app/alarmdesk_app.h"
#include "client/qt/login_dialog.h"
#include "alarmdesk/ui/main_window.h"
#include "client/qt/splash_window.h"
#include "demo_server.h"
#include "screens.h"
#include "workstation_rig.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// waitUntil gives up after this many milliseconds, so a window that never shows fails the ASSERT
// instead of hanging the test.
constexpr int WaitMs = 20000;
} // namespace

TEST(WorkstationSession, LogsInLoadsShowsChangesAndSurvivesADroppedLink)
{
    // The demo server's objects, fires and firstNormalKey members are the figures that the window
    // is checked against below.
    DemoServer demo;
    ProgramFolder folder(demo.server->port());
    alarmdesk::app::AlarmdeskApp app(folder.options());
    app.start();

    // The password is typed into the dialog here rather than through logInAs, so the login screen
    // can be saved before it is sent.
    auto* login = app.loginDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(login));
    saveScreen(login, "workstation_login");
    QTest::keyClicks(login->findChild<QLineEdit*>("MaskEdit1"), "1111");
    QTest::keyClick(login->findChild<QLineEdit*>("MaskEdit1"), Qt::Key_Return);

    // The splash may come and go between two polls, so either window ends this wait, and the
    // splash is saved only if it is still showing.
    ASSERT_TRUE(waitUntil([&] { return app.splash()->isVisible() || app.mainWindow()->isVisible(); }, WaitMs));
    if (app.splash()->isVisible())
        saveScreen(app.splash(), "workstation_splash");
    ASSERT_TRUE(waitUntil([&] { return app.mainWindow()->isVisible(); }, WaitMs));
    EXPECT_FALSE(login->isVisible());

    auto* grid = app.mainWindow()->findChild<QTableView*>("AdvStringGrid2");
    auto* all = app.mainWindow()->findChild<QPushButton*>("AdvGlowButtonAll");
    auto* fire = app.mainWindow()->findChild<QPushButton*>("AdvGlowButtonFire");
    // The grid fills as the object table arrives, so its row count is polled; on failure the
    // streamed count shows how far it got.
    ASSERT_TRUE(waitUntil([&] { return grid->model()->rowCount() == demo.objects; }, WaitMs)) << grid->model()->rowCount();
    EXPECT_EQ(all->text(), QStringLiteral("Все-%1").arg(demo.objects));
    // With no fires the caption has no count after the dash, so demo.fires decides which text is
    // expected.
    const QString fireCaption = demo.fires ? QStringLiteral("Пожар-%1").arg(demo.fires) : QStringLiteral("Пожар");
    ASSERT_TRUE(waitUntil([&] { return fire->text() == fireCaption; }, WaitMs)) << fire->text().toStdString();
    saveScreen(app.mainWindow(), "workstation_main");

    // A fire raised on the server reaches the counter and the row.
    ASSERT_GT(demo.firstNormalKey, 0);
    // Only the first two characters of the answer are compared; a failed connect returns "connect
    // failed" and does not match.
    EXPECT_EQ(control(demo.server->controlPort(), "status " + std::to_string(demo.firstNormalKey) + " 3").substr(0, 2),
              "ok");
    ASSERT_TRUE(waitUntil([&] { return fire->text() == QStringLiteral("Пожар-%1").arg(demo.fires + 1); }, WaitMs)) << fire->text().toStdString();
    saveScreen(app.mainWindow(), "workstation_fire");

    // The link drops: the login dialog comes back, then the main window after the reload.
    EXPECT_EQ(control(demo.server->controlPort(), "drop").substr(0, 2), "ok");
    // The login dialog must be seen first; otherwise the main window still visible from before the
    // drop would satisfy the later wait at once.
    ASSERT_TRUE(waitUntil([&] { return login->isVisible(); }, WaitMs));
    EXPECT_FALSE(app.mainWindow()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return app.mainWindow()->isVisible(); }, WaitMs));
    ASSERT_TRUE(waitUntil([&] { return grid->model()->rowCount() == demo.objects; }, WaitMs)) << grid->model()->rowCount();
    // After the reload the count must still include the fire raised through the control channel.
    EXPECT_EQ(fire->text(), QStringLiteral("Пожар-%1").arg(demo.fires + 1));
    demo.server->stop();
}

TEST(WorkstationSession, NoServerShowsTheLinkTextAndWaitsForOk)
{
    ProgramFolder folder(1); // nothing listens on port 1
    alarmdesk::app::AlarmdeskApp app(folder.options());
    app.start();
    auto* login = app.loginDialog();
    QTest::keyClicks(login->findChild<QLineEdit*>("MaskEdit1"), "1111");
    // Here OK is clicked with the mouse rather than confirmed with Return as in the other tests.
    QTest::mouseClick(login->findChild<QPushButton*>("AdvGlowButton1"), Qt::LeftButton);
    auto* status = login->findChild<QLabel*>("Label1");
    ASSERT_TRUE(waitUntil([&] { return status->text() == QStringLiteral("Связь с сервером отсутствует"); }, WaitMs)) << status->text().toStdString();
    // OK is enabled again for another try, and autoConnect is off, so the session does not keep
    // retrying by itself.
    EXPECT_TRUE(login->findChild<QPushButton*>("AdvGlowButton1")->isEnabled());
    EXPECT_FALSE(app.session().autoConnect());
}

TEST(WorkstationSession, WrongPasswordIsRefused)
{
    DemoServer demo;
    ProgramFolder folder(demo.server->port());
    alarmdesk::app::AlarmdeskApp app(folder.options());
    app.start();
    auto* login = app.loginDialog();
    QTest::keyClicks(login->findChild<QLineEdit*>("MaskEdit1"), "0000");
    QTest::keyClick(login->findChild<QLineEdit*>("MaskEdit1"), Qt::Key_Return);
    auto* status = login->findChild<QLabel*>("Label1");
    // The status label shows the refusal and the dialog stays open with OK enabled.
    ASSERT_TRUE(waitUntil([&] { return status->text() == QStringLiteral("Пользователь не найден"); }, WaitMs)) << status->text().toStdString();
    EXPECT_TRUE(login->findChild<QPushButton*>("AdvGlowButton1")->isEnabled());
    demo.server->stop();
}
