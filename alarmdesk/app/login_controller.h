#pragma once
// The login dialog and the splash of the workstation: what the operator sees from the start of
// the program until the main window takes over, and again whenever the link is lost.

#include "alarmdesk/core/operator_journal.h"
#include "alarmdesk/core/workstation.h"
#include "link/session.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <string>

namespace client {
class LoginDialog;
class SplashWindow;
} // namespace client

namespace alarmdesk::app {

class LoginController final : public QObject
{
    Q_OBJECT
public:
    LoginController(serverlink::cl& session, OperatorJournal& journal);
    ~LoginController() override;

    // The workstation whose start-up the splash shows (it is created after this controller).
    void setWorkstation(Workstation& workstation) { m_workstation = &workstation; }
    client::LoginDialog* dialog() const { return m_dialog.get(); }
    client::SplashWindow* splash() const { return m_splash.get(); }

    void show();
    void stop() { m_startupTimer.stop(); }

    // From the session (inside UI steps).
    bool connectFailed();
    void loginQueued();
    std::string passwordText() const;
    void frameProgress(int32_t maximum, int32_t position);
    void sessionLost(serverlink::LinkLoss loss);

    // From the workstation's start-up (inside UI steps).
    void showSplash();
    void setSplashText(const std::string& text);
    void loginRefused();
    void startupComplete();
    void stopProgram(const std::string& message);

signals:
    // The operator wants the program to end (Cancel, closing the dialog, the stop message).
    void quitRequested();

private:
    void onStartupTimer();

    serverlink::cl& m_session;
    OperatorJournal& m_journal;
    Workstation* m_workstation = nullptr;
    std::unique_ptr<client::LoginDialog> m_dialog;
    std::unique_ptr<client::SplashWindow> m_splash;
    QTimer m_startupTimer; // the login dialog's Timer1, 10 ms
    bool m_linkWasLost = false;
};

} // namespace alarmdesk::app
