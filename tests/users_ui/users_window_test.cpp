// The administration tool against msgserver on loopback: the session on its own thread, the real
// windows on the offscreen platform.

#include "demo_server.h"
#include "workstation_rig.h"

#include "users/app/users_app.h"
#include "users/ui/link_indicator.h"
#include "users/ui/main_window.h"
#include "users/ui/password_dialog.h"

#include "client/qt/login_dialog.h"
#include "client/qt/splash_window.h"
#include "controls/button_group.h"
#include "controls/value_controls.h"
#include "records/tcryptlib.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using users::UserBase;

// The tool's folder: setup.ini naming the server.
struct ToolFolder
{
    // Unique per process and per instance, so the two tools in one test, and test processes
    // running side by side, never share a folder or its setup.ini.
    fs::path path;
    explicit ToolFolder(uint16_t port)
    {
        // Counts the folders made in this process; with the process id in the name, each
        // ToolFolder gets a path of its own.
        static std::atomic<int> made{0};
        path = fs::temp_directory_path() / ("users-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(made++));
        fs::create_directories(path);
        std::ofstream ini(path / "setup.ini");
        // Writes the server section the tool reads at start: loopback at the demo server's port,
        // with Compression=0, each line ending in CRLF.
        ini << "[ServerHost]\r\nAddress=127.0.0.1\r\nPort=" << port << "\r\nCompression=0\r\n";
    }
    // Removes the folder and everything written into it, including the copied program, its kept
    // old bytes and the probe's marker file.
    ~ToolFolder() { fs::remove_all(path); }
    // By default there is no program file and no arguments; the update test passes both so the
    // replacing program can be started with the same arguments.
    users::app::UsersOptions options(fs::path program = {}, std::vector<std::string> arguments = {}) const
    {
        users::app::UsersOptions o;
        o.programFolder = path;
        o.programFile = std::move(program);
        o.arguments = std::move(arguments);
        o.logToStandardError = false;
        return o;
    }
};

// Text of the login dialog's status label, which the denial test watches for the refusal and "user
// not found" messages.
QString label(users::app::UsersApp& app)
{
    return app.loginDialog()->findChild<QLabel*>("Label1")->text();
}

QLineEdit* passwordField(users::app::UsersApp& app)
{
    return app.loginDialog()->findChild<QLineEdit*>("MaskEdit1");
}

// Clears first so a retry never appends to a password left in the field; Return submits it as a
// person would.
void typeLogin(users::app::UsersApp& app, const char* password)
{
    passwordField(app)->clear();
    QTest::keyClicks(passwordField(app), password);
    QTest::keyClick(passwordField(app), Qt::Key_Return);
}

// True only once the main window shows, within 20 seconds of submitting; false at once if the
// login dialog never reaches the screen.
bool logIn(users::app::UsersApp& app, const char* password = "9999")
{
    app.start();
    if (!QTest::qWaitForWindowExposed(app.loginDialog()))
        return false;
    typeLogin(app, password);
    return waitUntil([&] { return app.mainWindow()->isVisible(); }, 20000);
}

QString cell(QTableView* grid, int row, int column)
{
    return grid->model()->index(row, column).data().toString();
}

// Linear scan of the model; -1 when no row holds the text, which the waitUntil conditions test
// with >= 0.
int rowOf(QTableView* grid, int column, const QString& text)
{
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        if (cell(grid, row, column) == text)
            return row;
    }
    return -1;
}

// Fills the bound fields of a new record and saves it with Enter, as the administrator would.
void addRecord(users::ui::MainWindow* window, const char* buttons, std::vector<std::pair<const char*, QString>> fields)
{
    // Button 0 of the named group starts a new record; each field is then focused, its text
    // selected and replaced by typing.
    window->findChild<controls::TGFButtonGroup*>(buttons)->button(0)->click();
    QLineEdit* last = nullptr;
    for (const auto& [name, text] : fields) {
        last = window->findChild<controls::TGFEdit*>(name);
        last->setFocus();
        last->selectAll();
        typeText(last, text);
    }
    // fields must not be empty: Enter goes to the last field typed into, and that saves the
    // record.
    QTest::keyClick(last, Qt::Key_Return);
}

// Reads the server's own table, not the tool's grid. It returns "(no user)" when no undeleted row
// has the name, or else the stored password text of the last matching row, which stays empty until
// a password is set. Names are compared in CP1251.
std::string storedPassword(DemoServer& server, const std::string& utf8Name)
{
    std::string stored = "(no user)";
    server.server->withWorld([&](msgserver::World& world) {
        const msgserver::ServerTable& users = *world.table("users");
        for (std::size_t row = 0; row < users.rowCount(); ++row) {
            if (!users.isDeleted(row) && users.find("name")->text(row) == records::cp1251::fromUtf8(utf8Name))
                stored = users.find("password")->text(row);
        }
    });
    return stored;
}

// One instance adds a level, grants it module 34 and that module's action, then adds a user with a
// password. A second instance sees both, and the workstation accepts the new user's login.
TEST(UsersWindow, AdministratorAddsALevelWithModule34AndAUserWhoseWorkstationLoginIsAccepted)
{
    DemoServer server;
    ToolFolder folder(server.server->port());
    // A second instance with its own folder, to see the changes reach another client.
    ToolFolder otherFolder(server.server->port());
    users::app::UsersApp app(folder.options());
    users::app::UsersApp other(otherFolder.options());
    ASSERT_TRUE(logIn(app));
    ASSERT_TRUE(logIn(other));
    users::ui::MainWindow* window = app.mainWindow();
    saveScreen(app.loginDialog(), "users_login");
    // The splash text is set by hand only so the saved screenshot shows it.
    app.splash()->setText(QStringLiteral("Загрузка базы - users"));
    saveScreen(app.splash(), "users_splash");
    EXPECT_TRUE(waitUntil([&] { return window->linkIndicator()->linkUp(); }, 3000));
    EXPECT_EQ(window->findChild<QLabel*>("StatusPanel6")->text(), QStringLiteral("Администратор"));

    // A new level, then module 34 for it.
    addRecord(window, "GFAdvButtonGroup2", {{"GFEdit2", QStringLiteral("Дежурные смены")}, {"GFEdit3", "21"}});
    QTableView* levels = window->levelsGrid();
    ASSERT_TRUE(waitUntil([&] { return rowOf(levels, UserBase::LevelName, QStringLiteral("Дежурные смены")) >= 0; }, 5000));
    const int level = rowOf(levels, UserBase::LevelName, QStringLiteral("Дежурные смены"));
    EXPECT_EQ(cell(levels, level, UserBase::LevelValue), "21");
    levels->setFocus();
    // The modules and actions grids are read after this row is selected, so their grant column is
    // for the new level.
    levels->selectRow(level);
    QTableView* modules = window->modulesGrid();
    const int module34 = rowOf(modules, UserBase::RightName, QStringLiteral("АРМ ZUV (пожарная охрана)"));
    ASSERT_GE(module34, 0);
    EXPECT_EQ(cell(modules, module34, UserBase::RightGranted), "");
    modules->setFocus();
    modules->selectRow(module34);
    QTest::keyClick(modules, Qt::Key_Return); // the keyboard's double-click
    ASSERT_TRUE(waitUntil([&] { return cell(modules, module34, UserBase::RightGranted) == "Ok"; }, 5000));
    // Its action "Запуск" too, by a double-click.
    QTableView* actions = window->actionsGrid();
    // Exactly one action, "Запуск", is expected under module 34.
    ASSERT_EQ(actions->model()->rowCount(), 1);
    EXPECT_EQ(cell(actions, 0, UserBase::RightName), QStringLiteral("Запуск"));
    // A single click on column 2 selects the action's row before the double-click grants it.
    const QRect start = actions->visualRect(actions->model()->index(0, 2));
    QTest::mouseClick(actions->viewport(), Qt::LeftButton, {}, start.center());
    QTest::mouseDClick(actions->viewport(), Qt::LeftButton, {}, start.center());
    ASSERT_TRUE(waitUntil([&] { return cell(actions, 0, UserBase::RightGranted) == "Ok"; }, 5000));

    // A new user of that level, and a password for them.
    addRecord(window, "GFAdvButtonGroup1", {{"GFEdit1", QStringLiteral("Сменный Д. Д.")}, {"GFEdit4", "21"}});
    QTableView* users = window->usersGrid();
    ASSERT_TRUE(waitUntil([&] { return rowOf(users, UserBase::UserName, QStringLiteral("Сменный Д. Д.")) >= 0; }, 5000));
    users->setFocus();
    users->selectRow(rowOf(users, UserBase::UserName, QStringLiteral("Сменный Д. Д.")));
    // The context-menu key opens the users menu for the selected row, the keyboard's way to the
    // right-click menu.
    QTest::keyClick(users, Qt::Key_Menu);
    QMenu* menu = window->usersMenu();
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }, 2000));
    saveScreen(menu, "users_menu");
    // trigger() fires the first action, which opens the password dialog, but it does not close the
    // menu, so the menu is hidden by hand.
    menu->actions().front()->trigger();
    menu->hide();
    users::ui::PasswordDialog* dialog = app.passwordDialog();
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }, 2000));
    auto* field = dialog->findChild<QLineEdit*>("MaskEdit1");
    EXPECT_TRUE(field->text().isEmpty());
    QTest::keyClicks(field, "5150");
    saveScreen(dialog, "users_password_dialog");
    QTest::keyClick(field, Qt::Key_Return);
    // Waits on the server's record, so the check proves the password reached the server. The
    // stored text is hex cipher, so it is decrypted before it is compared.
    ASSERT_TRUE(waitUntil([&] { return !storedPassword(server, "Сменный Д. Д.").empty(); }, 5000));
    EXPECT_EQ(records::TCryptLib().DecryptFromHex(storedPassword(server, "Сменный Д. Д.")), "5150");
    // The grid hides it until asked.
    ASSERT_TRUE(waitUntil([&] {
        // Four bullets, one per character of "5150", while ShowPasswords is off.
        return cell(users, rowOf(users, UserBase::UserName, QStringLiteral("Сменный Д. Д.")), UserBase::UserPassword)
            == QStringLiteral("••••");
    }, 3000));

    // The next user gets an empty dialog, never the previous one's password.
    users->selectRow(0);
    // The same menu path on another row checks that the dialog opens emptied rather than still
    // holding "5150".
    QTest::keyClick(users, Qt::Key_Menu);
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }, 2000));
    menu->actions().front()->trigger();
    menu->hide();
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }, 2000));
    EXPECT_TRUE(field->text().isEmpty());
    // Escape cancels, so nothing is stored for row 0.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !dialog->isVisible(); }, 2000));

    // The second instance shows the new level and the new user.
    QTableView* otherLevels = other.mainWindow()->levelsGrid();
    QTableView* otherUsers = other.mainWindow()->usersGrid();
    EXPECT_TRUE(waitUntil([&] {
        return rowOf(otherLevels, UserBase::LevelName, QStringLiteral("Дежурные смены")) >= 0 &&
               rowOf(otherUsers, UserBase::UserName, QStringLiteral("Сменный Д. Д.")) >= 0;
    }, 5000));
    // Checked, the grid shows the password in clear; it is unchecked again before the screenshot.
    window->findChild<QCheckBox*>("ShowPasswords")->setChecked(true);
    EXPECT_EQ(cell(users, rowOf(users, UserBase::UserName, QStringLiteral("Сменный Д. Д.")), UserBase::UserPassword),
              "5150");
    window->findChild<QCheckBox*>("ShowPasswords")->setChecked(false);
    saveScreen(window, "users_main_window");

    // The workstation lets the new user in with the new password.
    ProgramFolder desk(server.server->port());
    alarmdesk::app::AlarmdeskApp workstation(desk.options());
    EXPECT_TRUE(logInAs(workstation, "5150"));
    // The workstation reports the user name in CP1251, so the expected name is converted to match.
    EXPECT_EQ(workstation.workstation().userName(), records::cp1251::fromUtf8("Сменный Д. Д."));
    workstation.quit();
    other.quit();
    app.quit();
}

// A password refused for this module leaves the dialog ready: the field is emptied, the button
// enabled and auto-connect still on. The tool then retries by itself with the empty field. A later
// server drop returns it to the login dialog and back in again.
TEST(UsersWindow, ALevelWithoutThisModuleIsDeniedThenTheToolTriesAgainAndTheAdministratorGetsIn)
{
    DemoServer server;
    ToolFolder folder(server.server->port());
    users::app::UsersApp app(folder.options());
    app.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.loginDialog()));
    typeLogin(app, "7777");
    ASSERT_TRUE(waitUntil([&] { return label(app) == QStringLiteral("В доступе отказано"); }, 5000));
    EXPECT_TRUE(passwordField(app)->text().isEmpty());
    EXPECT_TRUE(app.loginDialog()->findChild<QPushButton*>("AdvGlowButton1")->isEnabled());
    EXPECT_TRUE(app.session().autoConnect());
    saveScreen(app.loginDialog(), "users_login_denied");
    // Left alone, the tool logs in again about 5 seconds later, with the emptied field.
    ASSERT_TRUE(waitUntil([&] { return label(app) == QStringLiteral("Пользователь не найден"); }, 9000));
    // The retry with an empty password must not open the main window.
    EXPECT_FALSE(app.mainWindow()->isVisible());
    // A new password, and the administrator is in.
    typeLogin(app, "9999");
    ASSERT_TRUE(waitUntil([&] { return app.mainWindow()->isVisible(); }, 10000));

    // The link dropped by the server: back to the login dialog, and in again by itself with the
    // password still in the field.
    EXPECT_EQ(control(server.server->controlPort(), "drop").rfind("ok", 0), 0u);
    // The server's control port drops the link; its reply must begin with "ok".
    ASSERT_TRUE(waitUntil([&] { return !app.mainWindow()->isVisible() && app.loginDialog()->isVisible(); }, 8000));
    ASSERT_TRUE(waitUntil([&] { return app.mainWindow()->isVisible(); }, 15000));
    // More than five rows shows the user table was loaded again after reconnecting.
    EXPECT_GT(app.mainWindow()->usersGrid()->model()->rowCount(), 5);
    app.quit();
}

// Whole file as bytes; empty when it cannot be opened, which the marker wait relies on.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(UsersWindow, AProgramUpdateFromTheServerReplacesTheFileAndStartsIt)
{
    DemoServer server;
    ToolFolder folder(server.server->port());
    const fs::path program = folder.path / "users";
    const fs::path marker = folder.path / "started.txt";
    // /bin/true serves as the old program: an executable whose bytes are compared later.
    fs::copy_file("/bin/true", program);
    const std::string oldBytes = readFile(program);
    const std::string probe = readFile(UPDATE_PROBE_PATH);
    const fs::path truncated = folder.path / "truncated";
    // Two thirds of the probe's bytes (for a 9000-byte probe, 6000) make an update that must be
    // refused.
    std::ofstream(truncated, std::ios::binary) << probe.substr(0, probe.size() * 2 / 3);

    // The probe will write these arguments to the marker file; the Cyrillic word checks that
    // non-ASCII arguments pass through.
    users::app::UsersApp app(folder.options(program, {marker.string(), "второй"}));
    bool finished = false;
    QObject::connect(&app, &users::app::UsersApp::finished, [&] { finished = true; });
    ASSERT_TRUE(logIn(app));

    // A truncated program is refused: the old file stays and this program goes on.
    EXPECT_EQ(control(server.server->controlPort(), "push-update " + truncated.string()), "ok 1");
    ASSERT_TRUE(waitUntil([&] { return !app.updates().empty(); }, 5000));
    EXPECT_FALSE(app.updates()[0].replaced);
    // Gives a wrongful restart or exit 1.5 seconds to show before the checks.
    QTest::qWait(1500);
    EXPECT_TRUE(app.mainWindow()->isVisible());
    EXPECT_FALSE(finished);
    EXPECT_EQ(readFile(program), oldBytes);
    EXPECT_FALSE(fs::exists(marker));

    // The whole program replaces the file, starts with the same arguments, and this one ends.
    EXPECT_EQ(control(server.server->controlPort(), "push-update " + std::string(UPDATE_PROBE_PATH)), "ok 1");
    ASSERT_TRUE(waitUntil([&] { return finished; }, 8000));
    EXPECT_TRUE(app.updates().back().replaced) << app.updates().back().error;
    EXPECT_EQ(readFile(program), probe);
    // The old bytes are kept beside it, under the program's name with "d" appended.
    EXPECT_EQ(readFile(program.string() + "d"), oldBytes);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(marker) && !readFile(marker).empty(); }, 5000));
    // The probe writes one argument per line: the marker path first, then "второй".
    EXPECT_EQ(readFile(marker), marker.string() + "\nвторой\n");
}

} // namespace
