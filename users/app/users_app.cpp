/*
 * Wires the users administration tool together. The constructor builds the session from the users
 * profile and setup.ini, a link that reports state changes, the Administration logic, the user
 * base and the windows, then connects dialog signals and three timers. The session reports through
 * SessionObserver and Administration through AdministrationView; the header says these calls
 * arrive inside UI steps. Once login starts, showSplash runs a 10 ms startup timer, and
 * startupComplete swaps it for a 50 ms refresh timer and a 1 s timer. sessionLost goes back to the
 * login dialog, and quit shuts everything down once.
 */
#include "users_app.h"

#include "users/core/version.h"
#include "users/ui/main_window.h"
#include "users/ui/password_dialog.h"

#include "client/qt/login_dialog.h"
#include "client/qt/qtext.h"
#include "client/qt/splash_window.h"
#include "client/session_profiles.h"
#include "link/posix_transport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>

#include <iostream>

namespace users::app {

namespace {
constexpr int StartupTickMs = 10;
constexpr int RefreshTickMs = 50;
constexpr int SecondTickMs = 1000;
} // namespace

// Creation order matters because each object takes an earlier one by reference. The UI step runner
// comes before the wiring, the session before its link, and Administration before UserBase and the
// main window.
UsersApp::UsersApp(const UsersOptions& options) : m_options(options)
{
    QApplication::setApplicationName(QStringLiteral("Пользователи"));
    m_uiSteps = std::make_unique<client::QtUiStepRunner>(this);
    // The factory makes a new PosixTransport on each call. The setup.ini path is taken from the
    // program folder.
    serverlink::SessionWiring wiring{m_clock, *m_uiSteps, static_cast<serverlink::SessionObserver&>(*this),
                                     [] { return std::make_unique<serverlink::PosixTransport>(); },
                                     {},
                                     (options.programFolder / "setup.ini").string()};
    m_session = std::make_unique<serverlink::cl>(client::usersProfile(fileVersion()), std::move(wiring));
    m_link = std::make_unique<client::SessionLink>(*m_session, m_clock, [this] { stateChanged(); });

    // Created in the order of the original forms: login dialog, main window, splash, password.
    m_login = std::make_unique<client::LoginDialog>();
    // Administration gets local time from the clock. It also gets an update setup holding the
    // running file, its arguments and this object as ProgramStarter, which leads to start(program,
    // arguments) below.
    m_admin = std::make_unique<Administration>(*m_link, static_cast<AdministrationView&>(*this),
                                               [this] { return m_clock.localDateTime(); },
                                               ProgramUpdateSetup{options.programFile, options.arguments,
                                                                  static_cast<ProgramStarter*>(this)});
    m_base = std::make_unique<UserBase>(*m_admin);
    m_main = std::make_unique<ui::MainWindow>(*m_base, *m_admin);
    m_splash = std::make_unique<client::SplashWindow>(
        client::SplashCaptions{QStringLiteral("КПО Нарвин 8.0"), QStringLiteral("Пользователи")});
    m_password = std::make_unique<ui::PasswordDialog>(m_main.get());
    // The handlers are installed only after every object they may reach exists.
    m_admin->handlers().installInto(*m_session);

    connect(m_login.get(), &client::LoginDialog::loginRequested, this, [this] { m_session->askToConnect(); });
    connect(m_login.get(), &client::LoginDialog::cancelRequested, this, [this] { m_session->cancelConnect(); });
    // Closing or cancelling the login dialog by rejection ends the program.
    connect(m_login.get(), &QDialog::rejected, this, &UsersApp::quit);
    connect(m_main.get(), &ui::MainWindow::closeRequested, this, &UsersApp::quit);
    connect(m_main.get(), &ui::MainWindow::passwordRequested, this, &UsersApp::askPassword);
    connect(m_password.get(), &QDialog::finished, this, &UsersApp::passwordAnswered);

    m_startupTimer.setInterval(StartupTickMs);
    connect(&m_startupTimer, &QTimer::timeout, this, &UsersApp::onStartupTimer);
    m_refreshTimer.setInterval(RefreshTickMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &UsersApp::onRefreshTimer);
    m_secondTimer.setInterval(SecondTickMs);
    connect(&m_secondTimer, &QTimer::timeout, this, &UsersApp::onSecondTimer);
}

// Stops the UI steps and then stops and joins the session thread. Unlike quit, it does not log
// out.
UsersApp::~UsersApp()
{
    m_uiSteps->stop();
    m_session->requestStop();
    m_session->join();
}

void UsersApp::start()
{
    m_login->show();
    m_session->start();
}

void UsersApp::quit()
{
    // m_stopping turns repeated calls into no-ops, such as one from the stop message box and one
    // from the second timer.
    if (m_stopping)
        return;
    m_stopping = true;
    m_startupTimer.stop();
    m_refreshTimer.stop();
    m_secondTimer.stop();
    // The logout is requested while the session thread still runs. Only after that are the UI
    // steps stopped and the thread asked to stop and joined, before the windows hide.
    m_session->logout();
    m_uiSteps->stop();
    m_session->requestStop();
    m_session->join();
    m_main->hide();
    m_login->hide();
    emit finished();
    QApplication::quit();
}

void UsersApp::log(const std::string& line) const
{
    // Logs only when logToStandardError is set; it is true by default.
    if (m_options.logToStandardError)
        std::cerr << "users: " << line << std::endl;
}

// ---- the session --------------------------------------------------------------------------

void UsersApp::linkActivity(int counter)
{
    // The counter is stored so that stateChanged can pass it to the main window.
    m_activity = counter;
    stateChanged();
}

void UsersApp::stateChanged()
{
    // Also runs through the SessionLink callback given in the constructor, so the main window gets
    // the link state with the last activity counter.
    m_main->setLink(m_session->connected(), m_activity);
}

void UsersApp::loginQueued()
{
    m_login->setStatusText(QStringLiteral("Запрос доступа"));
}

std::string UsersApp::passwordText()
{
    return client::fromQt(m_login->password());
}

void UsersApp::frameProgress(int32_t maximum, int32_t position)
{
    m_splash->setProgress(maximum, position);
}

// The link of a logged-in session is gone: the main window closes, the login dialog shows and
// the session logs in again by itself with what the password field holds.
void UsersApp::sessionLost()
{
    m_startupTimer.stop();
    m_refreshTimer.stop();
    m_secondTimer.stop();
    // An open password dialog is rejected. passwordAnswered ignores results that are not accepted,
    // so nothing is stored.
    if (m_password->isVisible())
        m_password->reject();
    m_main->hide();
    m_splash->hide();
    // The controls are unbound before Administration and UserBase drop the tables that
    // tablesCreated bound.
    m_main->bindControls(nullptr, nullptr);
    m_admin->sessionLost();
    m_base->tablesDropped();
    m_main->showAll();
    m_login->setStatusText(QStringLiteral("Связь с сервером отсутствует"));
    // OK is enabled again so that the user can log in by hand.
    m_login->setOkEnabled(true);
    m_login->show();
    log("the link was lost; logging in again");
}

// ---- the administration logic -------------------------------------------------------------

void UsersApp::showSplash()
{
    m_splash->setText(QStringLiteral("Загрузка"));
    m_splash->show();
    // From now on the timer calls startupTick every 10 ms. It stops when startup reports its timer
    // off, or when startupComplete runs.
    m_startupTimer.start();
}

void UsersApp::setSplashText(const std::string& text)
{
    m_splash->setText(client::toQt(text));
}

void UsersApp::loginRefused(const std::string& text)
{
    m_login->setStatusText(client::toQt(text));
    // If the dialog has a line edit named MaskEdit1, it is cleared. The log line converts the
    // CP1251 text to UTF-8.
    if (auto* field = m_login->findChild<QLineEdit*>("MaskEdit1"))
        field->clear();
    m_login->setOkEnabled(true);
    log("login refused: " + records::cp1251::toUtf8(text));
}

void UsersApp::userNameChanged()
{
    m_main->setUserName(client::toQt(m_admin->userName()));
}

void UsersApp::tablesCreated()
{
    // Binds the main window to the tables named "users" and "ud" once Administration has created
    // them.
    m_main->bindControls(m_admin->tableNamed("users"), m_admin->tableNamed("ud"));
}

// Swaps the startup timer for the two main-window timers and hides the splash and login dialog.
// modulesChanged and one refreshTick run before the window appears.
void UsersApp::startupComplete()
{
    m_startupTimer.stop();
    m_refreshTimer.start();
    m_secondTimer.start();
    m_splash->hide();
    m_login->hide();
    m_base->modulesChanged();
    m_base->refreshTick();
    m_main->showAll();
    m_main->show();
    log("logged in as " + records::cp1251::toUtf8(m_admin->userName()));
}

void UsersApp::stopProgram(const std::string& message)
{
    m_startupTimer.stop();
    m_session->cancelConnect();
    // This runs inside a handler's UI step while the session thread waits for it: the message
    // and the stop come after the step.
    const QString text = client::toQt(message);
    // A zero-delay single shot runs once control returns to the event loop, after the current
    // step.
    QTimer::singleShot(0, this, [this, text] {
        auto* box = new QMessageBox(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok,
                                    m_login.get());
        box->setObjectName("StopMessage");
        // The box deletes itself when closed, and its finished signal quits, so acknowledging the
        // message ends the program.
        box->setAttribute(Qt::WA_DeleteOnClose);
        connect(box, &QMessageBox::finished, this, &UsersApp::quit);
        box->open();
    });
}

void UsersApp::programUpdated(const ProgramUpdateResult& result)
{
    // Every result is recorded, whether or not the program was replaced.
    m_updates.push_back(result);
    if (result.replaced)
        log("program replaced by the server's update; the new program is starting");
    else
        log("program update refused, this program goes on: " + result.error);
}

// Starts the program detached, with the program folder as its working directory, and returns
// whether it started. It is called through ProgramStarter and is distinct from the public start().
bool UsersApp::start(const std::filesystem::path& program, const std::vector<std::string>& arguments)
{
    QStringList list;
    for (const std::string& argument : arguments)
        list << QString::fromStdString(argument);
    return QProcess::startDetached(QString::fromStdString(program.string()), list,
                                   QString::fromStdString(m_options.programFolder.string()));
}

// ---- timers and the password --------------------------------------------------------------

void UsersApp::onStartupTimer()
{
    m_admin->startupTick();
    if (!m_admin->startup().timerOn())
        m_startupTimer.stop();
}

void UsersApp::onRefreshTimer()
{
    // The result of refreshTick decides what showRepaint repaints.
    m_main->showRepaint(m_base->refreshTick());
}

void UsersApp::onSecondTimer()
{
    if (m_base->secondTick())
        quit(); // the new program has started
}

void UsersApp::askPassword()
{
    // The password dialog opens only when a user is selected in the base.
    if (m_base->hasSelectedUser())
        m_password->ask();
}

void UsersApp::passwordAnswered(int result)
{
    if (result != QDialog::Accepted)
        return;
    // The typed password goes to UserBase. A failure shows the returned message in the main
    // window.
    const UserBase::PasswordResult stored = m_base->setPassword(client::fromQt(m_password->typedPassword()));
    if (!stored.stored)
        m_main->showPasswordProblem(client::toQt(stored.message));
}

} // namespace users::app
