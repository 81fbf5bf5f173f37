#pragma once
// The workstation program: the session thread, the workstation's logic and its windows, wired
// together. The windows stay thin; the session talks to the logic through UI steps.

#include "client/qt/qt_ui_steps.h"

#include "alarmdesk/core/alarm_center.h"
#include "alarmdesk/core/fire_confirmation.h"
#include "alarmdesk/core/operator_journal.h"
#include "alarmdesk/core/workstation.h"
#include "link/clock.h"
#include "link/session.h"
#include "link/session_observer.h"
#include "client/session_link.h"

#include <QObject>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

namespace client {
class LoginDialog;
class SplashWindow;
} // namespace client

namespace alarmdesk::ui {
class MainWindow;
} // namespace alarmdesk::ui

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

    client::LoginDialog* loginDialog() const { return m_login.get(); }
    client::SplashWindow* splash() const { return m_splash.get(); }
    ui::MainWindow* mainWindow() const { return m_main.get(); }
    Workstation& workstation() { return *m_workstation; }
    serverlink::cl& session() { return *m_session; }
    AlarmCenter& alarms() { return *m_alarms; }
    OperatorJournal& journal() { return *m_journal; }

private:
    // SessionObserver (inside UI steps)
    void linkActivity(int counter) override;
    bool connectFailed() override;
    void loginQueued() override;
    std::string passwordText() override;
    void frameProgress(int32_t maximum, int32_t position) override;
    void sessionLost() override;
    void stateChanged() override;
    void awaitedPacketArrived() override;

    // WorkstationView
    void showSplash() override;
    void setSplashText(const std::string& text) override;
    void loginRefused() override;
    void startupComplete() override;
    void stopProgram(const std::string& message) override;

    void onStartupTimer();
    void onDisplayTimer();
    void onSecondTimer();
    void registerHandlers();
    void createAlarms(const AlarmdeskOptions& options);
    void connectMainWindow();
    void showOpenedDay();
    WorkstationTime now() const;

    serverlink::SystemClock m_clock;
    std::unique_ptr<client::QtUiStepRunner> m_uiSteps;
    std::unique_ptr<Workstation> m_workstation;
    std::unique_ptr<OperatorJournal> m_journal;
    std::unique_ptr<SoundPlayer> m_ownSoundPlayer;
    std::unique_ptr<SessionMessageSender> m_messageSender;
    std::unique_ptr<AlarmCenter> m_alarms;
    std::unique_ptr<serverlink::cl> m_session;
    std::unique_ptr<client::SessionLink> m_link;
    std::unique_ptr<client::LoginDialog> m_login;
    std::unique_ptr<client::SplashWindow> m_splash;
    std::unique_ptr<ui::MainWindow> m_main;
    QTimer m_startupTimer; // login dialog's Timer1, 10 ms
    QTimer m_displayTimer; // main window's Timer2, 10 ms
    QTimer m_secondTimer;  // main window's Timer1, 1 s
    int m_linkActivity = 0;
    bool m_stopping = false;
    bool m_linkWasLost = false;
};

} // namespace alarmdesk::app
