#pragma once
// The administration tool, wired together: the session thread, the administration logic, the
// login dialog with its splash, the main window with its timers and the password dialog.

#include "users/core/administration.h"
#include "users/core/user_base.h"

#include "client/qt/qt_ui_steps.h"
#include "client/session_link.h"
#include "link/session.h"
#include "link/session_observer.h"
#include "records/clock.h"

#include <QObject>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace client {
class LoginDialog;
class SplashWindow;
} // namespace client

namespace users::ui {
class MainWindow;
class PasswordDialog;
} // namespace users::ui

namespace users::app {

struct UsersOptions
{
    std::filesystem::path programFolder;   // setup.ini
    std::filesystem::path programFile;     // the running program, replaced by an update
    std::vector<std::string> arguments;    // given again to an updated program
    bool logToStandardError = true;
};

class UsersApp final : public QObject,
                       private serverlink::SessionObserver,
                       private AdministrationView,
                       private ProgramStarter
{
    Q_OBJECT
public:
    explicit UsersApp(const UsersOptions& options);
    ~UsersApp() override;

    // Shows the login dialog and starts the session thread.
    void start();
    // Stops the session thread (raw logout when connected) and ends the program.
    void quit();

    client::LoginDialog* loginDialog() const { return m_login.get(); }
    client::SplashWindow* splash() const { return m_splash.get(); }
    ui::MainWindow* mainWindow() const { return m_main.get(); }
    ui::PasswordDialog* passwordDialog() const { return m_password.get(); }
    Administration& administration() { return *m_admin; }
    UserBase& userBase() { return *m_base; }
    serverlink::cl& session() { return *m_session; }
    // Program updates the program refused or carried out, for the log and the tests.
    const std::vector<ProgramUpdateResult>& updates() const { return m_updates; }

signals:
    void finished();

private:
    // SessionObserver (inside UI steps)
    void linkActivity(int counter) override;
    void loginQueued() override;
    std::string passwordText() override;
    void frameProgress(int32_t maximum, int32_t position) override;
    void sessionLost() override;
    void stateChanged() override;

    // AdministrationView (inside UI steps)
    void showSplash() override;
    void setSplashText(const std::string& text) override;
    void loginRefused(const std::string& text) override;
    void userNameChanged() override;
    void tablesCreated() override;
    void startupComplete() override;
    void stopProgram(const std::string& message) override;
    void programUpdated(const ProgramUpdateResult& result) override;

    // ProgramStarter
    bool start(const std::filesystem::path& program, const std::vector<std::string>& arguments) override;

    void onStartupTimer();
    void onRefreshTimer();
    void onSecondTimer();
    void askPassword();
    void passwordAnswered(int result);
    void log(const std::string& line) const;

    UsersOptions m_options;
    records::SystemClock m_clock;
    std::unique_ptr<client::QtUiStepRunner> m_uiSteps;
    std::unique_ptr<serverlink::cl> m_session;
    std::unique_ptr<client::SessionLink> m_link;
    std::unique_ptr<client::LoginDialog> m_login;
    std::unique_ptr<client::SplashWindow> m_splash;
    std::unique_ptr<Administration> m_admin;
    std::unique_ptr<UserBase> m_base;
    std::unique_ptr<ui::MainWindow> m_main;
    std::unique_ptr<ui::PasswordDialog> m_password;
    QTimer m_startupTimer; // the login dialog's Timer1, 10 ms
    QTimer m_refreshTimer; // the main window's Timer2, 50 ms
    QTimer m_secondTimer;  // the main window's Timer1, 1 s
    int m_activity = 0;
    std::vector<ProgramUpdateResult> m_updates;
    bool m_stopping = false;
};

} // namespace users::app
