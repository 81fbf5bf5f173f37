#pragma once
// The workstation program, wired together: the session thread, the workstation's logic, the
// alarms, and the controllers of the login dialog and of the main window. This class only
// wires; what each window does is its controller's.

#include "login_controller.h"
#include "main_controller.h"

#include "alarmdesk/core/alarm_center.h"
#include "alarmdesk/core/fire_confirmation.h"
#include "alarmdesk/core/operator_journal.h"
#include "alarmdesk/core/workstation.h"
#include "client/qt/qt_ui_steps.h"
#include "client/session_link.h"
#include "records/clock.h"
#include "link/session.h"
#include "link/session_observer.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>

namespace alarmdesk::app {

struct AlarmdeskOptions
{
    std::filesystem::path programFolder;     // setup.ini, sounds, alarmdesk.log
    SoundPlayer* soundPlayer = nullptr;      // null: the platform's sound output
    std::filesystem::path tempRoot;          // empty: the system's temporary-files folder
    bool journalToStandardError = true;
    // The local date-time of the workstation logic (start-up retries, server clock offset); empty:
    // the system clock. Tests move it on to reach the start-up's last try at once.
    std::function<double()> workstationTime;
};

class AlarmdeskApp final : public QObject,
                           private serverlink::SessionObserver,
                           private WorkstationView
{
    Q_OBJECT
public:
    explicit AlarmdeskApp(std::filesystem::path programFolder);
    explicit AlarmdeskApp(const AlarmdeskOptions& options);
    ~AlarmdeskApp() override;

    // Shows the login dialog and starts the session thread.
    void start();
    // Stops the session thread (raw logout when connected) and ends the program.
    void quit();

    client::LoginDialog* loginDialog() const { return m_login->dialog(); }
    client::SplashWindow* splash() const { return m_login->splash(); }
    ui::MainWindow* mainWindow() const { return m_main->window(); }
    Workstation& workstation() { return *m_workstation; }
    serverlink::cl& session() { return *m_session; }
    AlarmCenter& alarms() { return *m_alarms; }
    OperatorJournal& journal() { return *m_journal; }

private:
    // SessionObserver (inside UI steps): to the controller of the window concerned.
    void linkActivity(int counter) override { m_main->linkActivity(counter); }
    bool connectFailed() override { return m_login->connectFailed(); }
    void loginQueued() override { m_login->loginQueued(); }
    std::string passwordText() override { return m_login->passwordText(); }
    void frameProgress(int32_t maximum, int32_t position) override { m_login->frameProgress(maximum, position); }
    void sessionLost() override;
    void stateChanged() override { m_main->linkStateChanged(); }
    void awaitedPacketArrived() override { m_main->awaitedPacketArrived(); }

    // WorkstationView (inside UI steps)
    void showSplash() override { m_login->showSplash(); }
    void setSplashText(const std::string& text) override { m_login->setSplashText(text); }
    void loginRefused() override { m_login->loginRefused(); }
    void startupComplete() override;
    void stopProgram(const std::string& message) override { m_login->stopProgram(message); }

    void createAlarms(const AlarmdeskOptions& options);

    records::SystemClock m_clock;
    std::unique_ptr<client::QtUiStepRunner> m_uiSteps;
    std::unique_ptr<serverlink::cl> m_session;
    std::unique_ptr<client::SessionLink> m_link;
    std::unique_ptr<OperatorJournal> m_journal;
    std::unique_ptr<LoginController> m_login;
    std::unique_ptr<Workstation> m_workstation;
    std::unique_ptr<SoundPlayer> m_ownSoundPlayer;
    std::unique_ptr<SessionMessageSender> m_messageSender;
    std::unique_ptr<AlarmCenter> m_alarms;
    std::unique_ptr<MainController> m_main;
    bool m_stopping = false;
};

} // namespace alarmdesk::app
