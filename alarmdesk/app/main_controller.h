#pragma once
// The workstation's main window and its two timers: the display timer shows what the handlers
// changed, the one-second timer runs the watchdog, the alarm sounds and the day controls.

#include "alarmdesk/core/alarm_center.h"
#include "alarmdesk/core/map_catalogue.h"
#include "alarmdesk/core/workstation.h"
#include "records/clock.h"
#include "client/session_port.h"
#include "link/session.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace alarmdesk::ui {
class ClosedAccessDialog;
class EnterpriseCardWindow;
class FireUnitDialog;
class FireUnitDirectoryWindow;
class MapWindow;
class ControlledUsersWindow;
class MainWindow;
} // namespace alarmdesk::ui

namespace alarmdesk::app {

class MainController final : public QObject
{
    Q_OBJECT
public:
    // `showConnectedUsers`: "ShowConnectUser" of setup.ini.
    MainController(Workstation& workstation, AlarmCenter& alarms, serverlink::cl& session,
                   const records::Clock& clock, bool showConnectedUsers);
    // Structured requests of the windows (the enterprise card) go out through it.
    void setMessageSender(MessageSender* sender);
    // Directory changes go out through it.
    void setSessionPort(client::SessionPort* port) { m_port = port; }
    ~MainController() override;

    ui::MainWindow* window() const { return m_window.get(); }
    ui::ControlledUsersWindow* controlledUsersWindow() const { return m_usersWindow.get(); }
    ui::ClosedAccessDialog* closedAccessDialog() const { return m_accessDialog.get(); }
    ui::EnterpriseCardWindow* enterpriseCardWindow() const { return m_cardWindow.get(); }
    ui::FireUnitDialog* fireUnitDialog() const { return m_unitDialog.get(); }
    ui::FireUnitDirectoryWindow* fireUnitDirectory() const { return m_directoryWindow.get(); }
    ui::MapWindow* mapWindow() const { return m_mapWindow.get(); }
    void stop();

    // From the session (inside UI steps).
    void linkActivity(int counter);
    void linkStateChanged();
    void awaitedPacketArrived();
    // The link is gone: the window closes because of it (no access code is asked).
    void linkLost();
    // The server tables are gone with the link: the lists show nothing of them.
    void tablesDropped();
    // The start-up finished: the window shows the objects and its timers run.
    void startupComplete();

signals:
    // The operator closed the main window and gave the access code: the program ends.
    void closeGranted();

private:
    void connectWindow();
    void showOpenedDay();
    void onDisplayTimer();
    void onSecondTimer();
    void showControlledUsers();
    void requestEnterpriseCard(int agencyRow);
    void askFireUnit();
    void fireUnitAnswered(int result);
    void deleteSelectedObject();
    void showFireUnitDirectory();
    void requestMaps();
    void showMapCatalogue(const std::string& body);
    void mapRowActivated(int row);
    void showArrivedMap();
    void askAccessCode();
    void accessAnswered(int result);
    WorkstationTime now() const;

    Workstation& m_workstation;
    AlarmCenter& m_alarms;
    serverlink::cl& m_session;
    const records::Clock& m_clock;
    const bool m_showConnectedUsers;
    MessageSender* m_sender = nullptr;
    client::SessionPort* m_port = nullptr;
    std::unique_ptr<ui::MainWindow> m_window;
    std::unique_ptr<ui::ControlledUsersWindow> m_usersWindow;
    std::unique_ptr<ui::ClosedAccessDialog> m_accessDialog;
    std::unique_ptr<ui::EnterpriseCardWindow> m_cardWindow;
    std::unique_ptr<ui::FireUnitDialog> m_unitDialog;
    std::unique_ptr<ui::FireUnitDirectoryWindow> m_directoryWindow;
    std::unique_ptr<ui::MapWindow> m_mapWindow;
    std::unique_ptr<MapCatalogue> m_maps;   // made when the message sender is known
    QTimer m_displayTimer; // the main window's Timer2, 10 ms
    QTimer m_secondTimer;  // the main window's Timer1, 1 s
    int m_linkActivity = 0;
};

} // namespace alarmdesk::app
