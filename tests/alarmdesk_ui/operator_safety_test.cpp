// The operator's safety against the stand-in server on loopback: a confirmation names the object
// the operator selected even after new fires re-sorted the list; a wrong password, then the right
// one, in the same dialog; a server that falls silent closes the main window and the workstation
// comes back by itself; a kick leaves the dialog ready for OK; the start-up's last try ends the
// program without a deadlock.

#include "../link/fake_server.h"

#include "alarmdesk/app/alarmdesk_app.h"
#include "client/qt/login_dialog.h"
#include "alarmdesk/ui/main_window.h"
#include "demo_server.h"
#include "link/payloads.h"
#include "records/byteio.h"
#include "screens.h"
#include "server/control.h"
#include "server/world.h"
#include "workstation_rig.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <charconv>

using namespace alarmdesk;

namespace {

// Upper bound for each waitUntil below; waitUntil returns as soon as its condition holds, so
// passing runs seldom wait this long.
constexpr int WaitMs = 20000;

// Runs one control-command line against the demo server through a fresh ControlCommands and
// returns its text answer, which callers check for a leading ok.
std::string serverCommand(DemoServer& demo, const std::string& line)
{
    return msgserver::ControlCommands(*demo.server).execute(line);
}

// Clears the field first, so a second try in the same dialog replaces the old password instead of
// appending to it. keyClicks is enough here since the passwords are ASCII digits.
void typePassword(client::LoginDialog* login, const char* password)
{
    auto* edit = login->findChild<QLineEdit*>("MaskEdit1");
    edit->clear();
    QTest::keyClicks(edit, password);
}

// Starts the app, submits the password with Return and reports whether the main window became
// visible within WaitMs. In these tests the demo server accepts 1111 and refuses 0000.
bool logIn(app::AlarmdeskApp& app, const char* password = "1111")
{
    app.start();
    auto* login = app.loginDialog();
    if (!QTest::qWaitForWindowExposed(login))
        return false;
    typePassword(login, password);
    QTest::keyClick(login->findChild<QLineEdit*>("MaskEdit1"), Qt::Key_Return);
    return waitUntil([&] { return app.mainWindow()->isVisible(); }, WaitMs);
}

// The server's own status of object `key` ("n_abs").
int serverStatus(DemoServer& demo, int32_t key)
{
    // Stays -1 when the objects table holds no row for the key.
    int status = -1;
    // The world is read only inside withWorld, and the result leaves it through the captured
    // local.
    demo.server->withWorld([&](msgserver::World& world) {
        const msgserver::ServerTable* mes = world.table(msgserver::Table_Objects);
        if (const auto row = mes->rowOfKey(key))
            status = static_cast<int>(mes->find("status")->integer(*row));
    });
    return status;
}

// "ok <n_abs> <abs_abs>" of add-object.
std::pair<int32_t, int64_t> addedObject(const std::string& answer)
{
    int32_t key = 0;
    int64_t number = 0;
    // Skips the three characters of "ok " before the first number.
    const char* at = answer.data() + 3;
    const char* end = answer.data() + answer.size();
    // ptr + 1 steps over the single space between the numbers: "ok 61 8589934594" yields key 61
    // and number 8589934594. A field with no digits leaves its value at 0.
    at = std::from_chars(at, end, key).ptr + 1;
    std::from_chars(at, end, number);
    return {key, number};
}

} // namespace

TEST(OperatorSafety, ConfirmationGoesToTheSelectedFireAfterNewFiresResortTheList)
{
    DemoServer demo;
    ProgramFolder folder(demo.server->port());
    app::AlarmdeskApp app(folder.options());
    ASSERT_TRUE(logIn(app));
    ui::MainWindow* main = app.mainWindow();
    auto* grid = main->findChild<QTableView*>("AdvStringGrid2");
    // Both the confirm button and the full object list must be in place before the operator acts.
    ASSERT_TRUE(waitUntil([&] { return main->confirmButton()->isVisible(); }, WaitMs));
    ASSERT_TRUE(waitUntil([&] { return grid->model()->rowCount() == demo.objects; }, WaitMs));

    // The operator's fire sorts after every other one.
    const std::string answer = serverCommand(demo, "add-object name=Яяя_склад status=3");
    ASSERT_EQ(answer.substr(0, 2), "ok") << answer;
    const auto [key, number] = addedObject(answer);
    ASSERT_TRUE(waitUntil([&] { return grid->model()->rowCount() == demo.objects + 1; }, WaitMs));
    // F8 is pressed until the registry reports the new object selected, at most demo.fires + 2
    // times; the assertion then checks that it was reached.
    for (int i = 0; i <= demo.fires + 1 && app.workstation().registry().selectedObject() != number; ++i)
        QTest::keyClick(main, Qt::Key_F8);
    ASSERT_EQ(app.workstation().registry().selectedObject(), number);
    const int rowBefore = grid->currentIndex().row();

    // Thirty new fires arrive at once; their names sort first.
    constexpr int NewFires = 30;
    // Names starting with Ааа sort before every other fire, so each of the thirty pushes the
    // selected object one row down.
    std::vector<int32_t> newKeys;
    for (int i = 0; i < NewFires; ++i) {
        const std::string added = serverCommand(demo, "add-object name=Ааа_" + std::to_string(10 + i) + " status=3");
        ASSERT_EQ(added.substr(0, 2), "ok") << added;
        newKeys.push_back(addedObject(added).first);
    }
    // The streamed count shows how many records made it if the wait times out.
    ASSERT_TRUE(waitUntil([&] { return grid->model()->rowCount() == demo.objects + 1 + NewFires; }, WaitMs))
        << "every record of the burst arrives: " << grid->model()->rowCount();
    EXPECT_EQ(app.workstation().registry().selectedObject(), number);
    const int rowAfter = grid->currentIndex().row();
    // The current row shifted by exactly thirty, so the selection stayed on the operator's object
    // rather than on its old row number.
    EXPECT_EQ(rowAfter, rowBefore + NewFires) << "the selection moved with its object";
    EXPECT_EQ(grid->model()->index(rowAfter, ObjectList::Col_Name).data().toString(), QStringLiteral("Яяя_склад"));
    saveScreen(main, "operator_safety_selection_follows");

    ASSERT_TRUE(main->confirmButton()->isEnabled());
    // Ctrl+Return confirms the selected object; the button is checked enabled first so the key
    // press has something to act on.
    QTest::keyClick(main, Qt::Key_Return, Qt::ControlModifier);
    // Status 1 on the server is the confirmed state. Every new fire must still be at 3, which
    // shows that only the selected object was confirmed.
    ASSERT_TRUE(waitUntil([&] { return serverStatus(demo, key) == 1; }, WaitMs))
        << "the server confirmed the operator's object";
    for (int32_t burning : newKeys)
        EXPECT_EQ(serverStatus(demo, burning), 3) << "object " << burning << " was not confirmed";
    demo.server->stop();
}

TEST(OperatorSafety, AWrongPasswordThenTheRightOneInTheSameDialogOpensTheMainWindow)
{
    DemoServer demo;
    ProgramFolder folder(demo.server->port());
    app::AlarmdeskApp app(folder.options());
    app.start();
    auto* login = app.loginDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(login));
    auto* status = login->findChild<QLabel*>("Label1");
    auto* ok = login->findChild<QPushButton*>("AdvGlowButton1");

    // 0000 is refused: the status label reports the unknown user, and OK is enabled again for
    // another try.
    typePassword(login, "0000");
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return status->text() == QStringLiteral("Пользователь не найден"); }, WaitMs))
        << status->text().toStdString();
    ASSERT_TRUE(ok->isEnabled());

    // The same dialog is reused; typePassword clears the refused password first.
    typePassword(login, "1111");
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return app.mainWindow()->isVisible(); }, WaitMs)) << status->text().toStdString();
    // A successful login hides the dialog.
    EXPECT_FALSE(login->isVisible());
    demo.server->stop();
}

TEST(OperatorSafety, ASilentServerClosesTheMainWindowAndTheWorkstationReturnsWhenItAnswers)
{
    // Forty seconds is longer than the 15 s allowed for the main window to close, so the closing
    // must come from the workstation noticing the silence, not from the server answering again.
    constexpr int PauseSeconds = 40;
    DemoServer demo;
    ProgramFolder folder(demo.server->port());
    app::AlarmdeskApp app(folder.options());
    ASSERT_TRUE(logIn(app));
    ui::MainWindow* main = app.mainWindow();
    auto* login = app.loginDialog();

    // The pause command makes the server stop answering for PauseSeconds; its answer starts with
    // ok.
    ASSERT_EQ(serverCommand(demo, "pause " + std::to_string(PauseSeconds)).substr(0, 2), "ok");
    QElapsedTimer clock;
    clock.start();
    // The main window must be hidden and the login dialog shown again within 15 s.
    ASSERT_TRUE(waitUntil([&] { return !main->isVisible() && login->isVisible(); }, 15000))
        << "the main window must close within 15 s of the server falling silent";
    EXPECT_LE(clock.elapsed(), 15000);
    EXPECT_EQ(login->findChild<QLabel*>("Label1")->text(), QStringLiteral("Связь с сервером отсутствует"));
    // With autoConnect on, the session keeps reconnecting without the operator pressing OK.
    EXPECT_TRUE(app.session().autoConnect()) << "reconnection goes on by itself";
    saveScreen(login, "operator_safety_server_silent");

    // The server answers again 40000 ms after the pause command, so the return is allowed 15 s
    // beyond that.
    const qint64 answersAgainAt = PauseSeconds * 1000;
    ASSERT_TRUE(waitUntil([&] { return main->isVisible(); }, PauseSeconds * 1000 + 15000))
        << "back by itself once the server answers";
    EXPECT_LE(clock.elapsed() - answersAgainAt, 15000);
    // The journal must record both the loss and the restore.
    const std::string journal = folder.journal();
    EXPECT_NE(journal.find("link lost: the server stopped answering"), std::string::npos) << journal;
    EXPECT_NE(journal.find("link restored"), std::string::npos) << journal;
    demo.server->stop();
}

TEST(OperatorSafety, AKickLeavesTheDialogReadyForOk)
{
    DemoServer demo;
    ProgramFolder folder(demo.server->port());
    app::AlarmdeskApp app(folder.options());
    ASSERT_TRUE(logIn(app));
    auto* login = app.loginDialog();
    // kick drops the session from the server side.
    ASSERT_EQ(serverCommand(demo, "kick").substr(0, 2), "ok");
    ASSERT_TRUE(waitUntil([&] { return login->isVisible(); }, WaitMs));
    EXPECT_FALSE(app.mainWindow()->isVisible());
    EXPECT_TRUE(login->findChild<QPushButton*>("AdvGlowButton1")->isEnabled());
    EXPECT_EQ(login->findChild<QLabel*>("Label1")->text(), QStringLiteral("Отключено сервером"));
    // Unlike the silent-server case, autoConnect is off, so only the OK press below logs in again.
    EXPECT_FALSE(app.session().autoConnect()) << "a kicked workstation stays offline until OK";
    saveScreen(login, "operator_safety_kicked");

    QTest::mouseClick(login->findChild<QPushButton*>("AdvGlowButton1"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return app.mainWindow()->isVisible(); }, WaitMs)) << "OK logs in again";
    demo.server->stop();
}

TEST(OperatorSafety, TheStartUpsLastTryEndsTheProgramWithoutADeadlock)
{
    using namespace serverlink;
    // A server that answers everything but never sends table "mes": each request for it is
    // answered "table complete" (of another table), which makes the start-up try again at once.
    auto sinceStart = std::make_shared<std::atomic<int>>(0);
    // Answers by command code, ignores the second argument and sends every reply without a fault.
    linktest::FakeServer server([sinceStart](const PacketView& request, int) {
        auto reply = [](CommandCode command, std::string payload) {
            return linktest::FakeServer::Reply{linktest::FakeServer::Fault::None, buildPacket(command, payload, 0)};
        };
        std::string body;
        records::ByteWriter out(body);
        switch (request.header.command) {
        // Login is accepted with the operator name in a Name21 field, followed by one byte set to
        // 1.
        case Cmd_Login:
            out.fixedText("Оператор", records::Name21);
            out.u8(1);
            return reply(Cmd_LoginAccepted, body);
        case Cmd_GetTextTable: return reply(Cmd_TextTable, {});
        // Only table mes is listed, so the start-up must fetch it.
        case Cmd_GetTableList: return reply(Cmd_TableList, "mes\r\n");
        case Cmd_GetDirectoryFile:
            out.fixedText("mespch.sp8", records::Name41);
            return reply(Cmd_DirectoryFile, body);
        // Every table request bumps the counter and is answered as complete for zzz, never mes, so
        // the start-up keeps asking.
        case Cmd_GetTable:
            ++*sinceStart;
            out.fixedText("zzz", records::Name9);
            return reply(Cmd_TableComplete, body);
        // Any other command gets an operators reply of four zero bytes.
        default: return reply(Cmd_Operators, std::string(4, '\0'));
        }
    });
    ProgramFolder folder(static_cast<uint16_t>(server.port()));
    app::AlarmdeskOptions options = folder.options();
    // The workstation's clock moves eleven seconds on with every request the server answers: each
    // "table complete" finds the request due again, and the start-up timer in between does not.
    options.workstationTime = [sinceStart] { return 46000.0 + *sinceStart * 11.0 / 86400.0; };
    app::AlarmdeskApp app(options);
    app.start();
    auto* login = app.loginDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(login));
    typePassword(login, "1111");
    QTest::keyClick(login->findChild<QLineEdit*>("MaskEdit1"), Qt::Key_Return);

    QMessageBox* stop = nullptr;
    // The stop message is a child of the login dialog, found by object name. The assignment inside
    // the lambda keeps it for the checks below.
    ASSERT_TRUE(waitUntil([&] { return (stop = login->findChild<QMessageBox*>("StopMessage")) && stop->isVisible(); },
                          WaitMs));
    EXPECT_EQ(stop->text(), QStringLiteral("Не удалось запросить данные с сервера. Программа остановлена"));
    // At least 49 table requests were made before the start-up gave up.
    EXPECT_GE(*sinceStart, 49) << "the table was asked for again on every answer";
    saveScreen(stop, "operator_safety_startup_stopped");
    stop->accept(); // the program stops: the session thread is joined, nothing hangs
    // Once the stop message is accepted, automatic reconnection is off.
    EXPECT_FALSE(app.session().autoConnect());
}
