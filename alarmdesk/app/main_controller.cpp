/*
 * Owns the main window and the dialogs opened over it, turns the operator's actions into calls on
 * the workstation, the alarm center and the server, and redraws what changed. The 10 ms display
 * timer asks the workstation's displayTick for change flags and redraws only those parts. The
 * one-second timer runs secondTick and the alarm tick, then refreshes the sound panel and the day.
 * Both timers start only in startupComplete and stop in stop and linkLost. Map requests need
 * setMessageSender to have given a non-null sender, and directory edits need setSessionPort.
 */
#include "main_controller.h"

#include "alarmdesk/core/fire_navigation.h"
#include "alarmdesk/core/object_edits.h"
#include "alarmdesk/ui/closed_access_dialog.h"
#include "alarmdesk/ui/controlled_users_window.h"
#include "alarmdesk/ui/enterprise_card_window.h"
#include "alarmdesk/ui/fire_unit_dialog.h"
#include "alarmdesk/ui/fire_unit_directory_window.h"
#include "alarmdesk/ui/main_window.h"
#include "alarmdesk/ui/map_window.h"
#include "alarmdesk/ui/no_sound_widget.h"
#include "client/qt/qtext.h"

#include <QApplication>
#include <QMessageBox>

namespace alarmdesk::app {

namespace {
constexpr int DisplayTickMs = 10;
constexpr int SecondTickMs = 1000;
} // namespace

// Each dialog gets the main window as its Qt parent. m_window is declared before them, so the
// unique pointers destroy the dialogs before the window.
MainController::MainController(Workstation& workstation, AlarmCenter& alarms, serverlink::cl& session,
                               const records::Clock& clock, bool showConnectedUsers)
    : m_workstation(workstation), m_alarms(alarms), m_session(session), m_clock(clock),
      m_showConnectedUsers(showConnectedUsers),
      m_window(std::make_unique<ui::MainWindow>(workstation.registry(), workstation.texts())),
      m_usersWindow(std::make_unique<ui::ControlledUsersWindow>(m_window.get())),
      m_accessDialog(std::make_unique<ui::ClosedAccessDialog>(m_window.get())),
      m_cardWindow(std::make_unique<ui::EnterpriseCardWindow>(m_window.get())),
      m_unitDialog(std::make_unique<ui::FireUnitDialog>(m_window.get())),
      m_directoryWindow(std::make_unique<ui::FireUnitDirectoryWindow>(m_window.get())),
      m_mapWindow(std::make_unique<ui::MapWindow>(m_window.get()))
{
    // The editor's bytes go to the server as a changed directory.
    m_directoryWindow->editor()->OnNetDataSend = [this](controls::TGFAdvEditSpr8&, std::string_view data) {
        // Until setSessionPort gives a port, the edited bytes are dropped.
        if (m_port)
            m_port->queuePacket(serverlink::Cmd_DirectoryChanged, data);
    };
    m_window->setObjectSource(&m_workstation.objects());
    // The main window is created: today's archive opens.
    m_alarms.start(m_clock.localDateTime());
    // The alarm center starts before the window receives it and draws the day, so the first
    // showDay already has today's archive.
    m_window->setAlarmCenter(&m_alarms);
    m_window->showDay();
    m_window->noSoundPanel()->showState(m_alarms.sounds().noSoundPanel());
    connectWindow();

    m_displayTimer.setInterval(DisplayTickMs);
    connect(&m_displayTimer, &QTimer::timeout, this, &MainController::onDisplayTimer);
    m_secondTimer.setInterval(SecondTickMs);
    connect(&m_secondTimer, &QTimer::timeout, this, &MainController::onSecondTimer);
}

MainController::~MainController() = default;

void MainController::setMessageSender(MessageSender* sender)
{
    m_sender = sender;
    // A null sender drops the map catalogue, and each new sender makes a fresh one, losing the old
    // rows and current row.
    m_maps = sender ? std::make_unique<MapCatalogue>(m_workstation.registry(), *sender, m_workstation.mapFilePath())
                    : nullptr;
}

void MainController::connectWindow()
{
    ui::MainWindow* main = m_window.get();
    connect(main, &ui::MainWindow::closeRequested, this, &MainController::askAccessCode);
    connect(main, &ui::MainWindow::controlledUsersRequested, this, &MainController::showControlledUsers);
    connect(main, &ui::MainWindow::enterpriseCardRequested, this, &MainController::requestEnterpriseCard);
    connect(main, &ui::MainWindow::assignFireUnitRequested, this, &MainController::askFireUnit);
    connect(main, &ui::MainWindow::deleteObjectRequested, this, &MainController::deleteSelectedObject);
    connect(main, &ui::MainWindow::fireUnitDirectoryRequested, this, &MainController::showFireUnitDirectory);
    connect(main, &ui::MainWindow::mapsRequested, this, &MainController::requestMaps);
    connect(m_mapWindow.get(), &ui::MapWindow::rowActivated, this, &MainController::mapRowActivated);
    connect(m_mapWindow.get(), &ui::MapWindow::currentRowChanged, this, [this](int row) {
        if (m_maps)
            m_maps->setCurrentRow(row);
    });
    connect(m_unitDialog.get(), &QDialog::finished, this, &MainController::fireUnitAnswered);
    connect(m_accessDialog.get(), &QDialog::finished, this, &MainController::accessAnswered);
    connect(main, &ui::MainWindow::confirmRequested, this, [this] { m_alarms.confirm(); });
    connect(main, &ui::MainWindow::nextFireRequested, this, [this] {
        // nextFireRow searches from the registry's current row; when it finds none, the selection
        // stays where it is.
        if (auto row = nextFireRow(m_workstation.registry().list(), m_workstation.objects(),
                                   m_workstation.registry().currentRow()))
            m_window->selectListRow(*row);
    });
    connect(main, &ui::MainWindow::selectionChanged, this, [this] { m_alarms.selectionChanged(); });
    connect(main, &ui::MainWindow::eventFilterChosen, this, [this](EventFilter filter) { m_alarms.setEventFilter(filter); });
    connect(main, &ui::MainWindow::dayBackRequested, this, [this] {
        m_alarms.dayBack();
        showOpenedDay();
    });
    connect(main, &ui::MainWindow::dayForwardRequested, this, [this] {
        // Moving forward and picking a date pass now(), which is local time with the server clock
        // offset; dayBack takes no time.
        m_alarms.dayForward(now());
        showOpenedDay();
    });
    connect(main, &ui::MainWindow::datePicked, this, [this](double date) {
        m_alarms.pickDate(date, now());
        showOpenedDay();
    });
}

void MainController::stop()
{
    m_displayTimer.stop();
    m_secondTimer.stop();
}

void MainController::showOpenedDay()
{
    // The list shows the new day at once rather than the old rows over the new day's parts.
    m_window->showDay();
    // Events are redrawn only when the alarm center's displayTick reports a change.
    if (m_alarms.displayTick())
        m_window->showEvents();
}

WorkstationTime MainController::now() const
{
    // The workstation's local time paired with the server clock offset the workstation keeps.
    return {m_clock.localDateTime(), m_workstation.clockOffset()};
}

void MainController::linkActivity(int counter)
{
    // The counter is kept so that linkStateChanged, when the session calls it on its own, still
    // draws the last activity.
    m_linkActivity = counter;
    linkStateChanged();
}

void MainController::linkStateChanged()
{
    m_window->setLink(m_session.connected(), m_linkActivity);
}

void MainController::awaitedPacketArrived()
{
    // Reached after a day change asked the session to await a packet: the alarms learn that it
    // came, and the day is redrawn.
    m_alarms.packetReceived();
    m_window->showDay();
}

void MainController::linkLost()
{
    stop();
    // What the operator had open over the window goes with it: its answers would reach tables
    // that are gone, and a close because of the link asks for no code.
    for (QDialog* dialog : {static_cast<QDialog*>(m_unitDialog.get()), static_cast<QDialog*>(m_directoryWindow.get()),
                            static_cast<QDialog*>(m_accessDialog.get()), static_cast<QDialog*>(m_usersWindow.get()),
                            static_cast<QDialog*>(m_mapWindow.get())}) {
        // Reject ends each dialog with Rejected, so fireUnitAnswered assigns no unit.
        if (dialog->isVisible())
            dialog->reject();
    }
    // hide, unlike close, sends the window no close event.
    m_window->hide();
}

void MainController::tablesDropped()
{
    m_window->setControlledUsersButtonVisible(false);
    // An empty ControlledUsers clears the users window.
    m_usersWindow->showUsers(ControlledUsers());
    m_window->setEventTablesPresent(false);
    m_window->showObjectList();
}

void MainController::startupComplete()
{
    // This is the only place the timers start, so the window is not redrawn by them before a
    // start-up completes.
    m_displayTimer.start();
    m_secondTimer.start();
    m_window->rebuildObjectList();
    m_window->show();
}

void MainController::onDisplayTimer()
{
    const DisplayChanges changes = m_workstation.displayTick();
    m_window->setClockText(client::toQt(changes.clockText));
    if (changes.look)
        m_window->applyLook();
    if (changes.tree)
        m_window->showTree();
    if (changes.objectList)
        m_window->showObjectList();
    if (changes.agencies)
        m_window->showAgencies();
    // The file of each changed directory is loaded into the one editor in turn.
    for (const std::string& name : changes.directories)
        m_directoryWindow->editor()->loadFile(m_workstation.directoryFile(name));
    if (changes.enterpriseCard)
        m_cardWindow->showCard(*changes.enterpriseCard);
    for (const std::string& body : changes.mapCatalogues)
        showMapCatalogue(body);
    if (changes.mapArrived)
        showArrivedMap();
    if (changes.controlledUsers) {
        const ControlledUsers users = m_workstation.controlledUsers();
        // The button shows only when ShowConnectUser is set and at least one user is offline; the
        // users window is refreshed only while it is open.
        m_window->setControlledUsersButtonVisible(m_showConnectedUsers && users.someoneOffline());
        if (m_usersWindow->isVisible())
            m_usersWindow->showUsers(users);
    }
    // After every other redraw, a rebuilt object list is reported to the alarms with the local
    // time.
    if (changes.objectList)
        m_alarms.objectListRebuilt(m_clock.localDateTime());
    // Whether event tables exist is set on every tick, not only when something changed.
    m_window->setEventTablesPresent(!m_workstation.tables().empty());
    if (m_alarms.displayTick())
        m_window->showEvents();
}

// The caption says a request is under way; it is not changed back when the card arrives.
void MainController::requestMaps()
{
    if (m_maps)
        m_maps->requestCatalogue();
}

void MainController::showMapCatalogue(const std::string& body)
{
    // Nothing changes when there is no catalogue or when onCatalogue rejects the body.
    if (!m_maps || !m_maps->onCatalogue(body))
        return;
    std::vector<ui::MapCatalogueRow> rows;
    // Row 0 is skipped: with rowCount 4, rows 1 to 3 are looked at, and a row whose ordinal and
    // file are both empty is left out.
    for (int row = 1; row < m_maps->rowCount(); ++row) {
        const auto& cells = m_maps->rows()[static_cast<std::size_t>(row)];
        if (cells[MapCatalogue::Column_Ordinal].empty() && cells[MapCatalogue::Column_File].empty())
            continue;
        rows.push_back({client::toQt(cells[MapCatalogue::Column_Ordinal]), client::toQt(cells[MapCatalogue::Column_File]),
                        client::toQt(cells[MapCatalogue::Column_Desc])});
    }
    m_mapWindow->showCatalogue(rows);
    // The selection follows the catalogue's current row, the map view is cleared, and the caption
    // follows the catalogue.
    m_mapWindow->setCurrentCatalogueRow(m_maps->currentRow());
    m_mapWindow->clearMap();
    m_mapWindow->setWindowTitle(client::toQt(m_maps->captionText()));
    // An open window keeps its place; it is opened only when hidden.
    if (!m_mapWindow->isVisible())
        m_mapWindow->open();
}

void MainController::mapRowActivated(int row)
{
    if (!m_maps)
        return;
    // Activating a row makes it current and requests it, and the caption shows the catalogue's new
    // text.
    m_maps->setCurrentRow(row);
    m_maps->requestRow(row);
    m_mapWindow->setWindowTitle(client::toQt(m_maps->captionText()));
}

void MainController::showArrivedMap()
{
    if (!m_maps)
        return;
    // Only a ShowFile arrival shows the map file; any other arrival clears the view.
    if (m_maps->onMapArrived() == MapArrival::ShowFile)
        m_mapWindow->showMap(m_maps->mapFile().string());
    else
        m_mapWindow->clearMap();
    m_mapWindow->setWindowTitle(client::toQt(m_maps->captionText()));
}

void MainController::requestEnterpriseCard(int agencyRow)
{
    const std::optional<std::string> request = enterpriseCardRequest(m_workstation.registry(), agencyRow);
    // When the row gives no request or no sender is set yet, nothing is sent and the caption
    // stays.
    if (!request || !m_sender)
        return;
    m_window->setWindowTitle(QStringLiteral("Запрос данных..."));
    m_sender->queueMessage(*request);
}

void MainController::askFireUnit()
{
    // The dialog is refilled with the registry's fire units each time it opens.
    m_unitDialog->prepare(m_workstation.registry().fireUnits());
    m_unitDialog->open();
}

// The unit goes to the object that was selected when "Ок" was pressed; "Ок" with no unit chosen
// counts as "Отмена" (it would name a unit that does not exist).
void MainController::fireUnitAnswered(int result)
{
    // A result other than Accepted, no chosen code or no mes table assigns nothing.
    const std::optional<int32_t> code = m_unitDialog->chosenCode();
    records::TGFBaseC* mes = m_workstation.table("mes");
    if (result != QDialog::Accepted || !code || !mes)
        return;
    assignFireUnit(*mes, m_workstation.registry(), m_workstation.objects(), m_unitDialog->slot(), *code);
}

void MainController::showFireUnitDirectory()
{
    auto* editor = m_directoryWindow->editor();
    // The editor loads the workstation's file for its own field name before the window opens.
    editor->loadFile(m_workstation.directoryFile(editor->fieldName()));
    m_directoryWindow->open();
}

void MainController::deleteSelectedObject()
{
    // Without a mes table the request is ignored.
    if (records::TGFBaseC* mes = m_workstation.table("mes"))
        alarmdesk::deleteSelectedObject(*mes, m_workstation.registry(), m_workstation.objects());
}

void MainController::showControlledUsers()
{
    m_usersWindow->showUsers(m_workstation.controlledUsers());
    m_usersWindow->open();
}

// The operator closes the main window: only the access code ends the program. (A close because
// of a lost link hides the window instead and asks for nothing.)
void MainController::askAccessCode()
{
    m_accessDialog->clear();
    m_accessDialog->open();
}

void MainController::accessAnswered(int result)
{
    if (result == QDialog::Accepted) {
        emit closeGranted();
        return;
    }
    if (result != ui::ClosedAccessDialog::WrongCode)
        return; // Cancel or the window closed: the main window stays, without a word
    // A wrong code gives a warning box, parented to the main window, that deletes itself on close.
    auto* box = new QMessageBox(QMessageBox::Warning, QApplication::applicationName(),
                                QStringLiteral("Не правильный пароль."), QMessageBox::Ok, m_window.get());
    box->setObjectName("WrongAccessCode");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MainController::onSecondTimer()
{
    m_workstation.secondTick();
    // The alarms get the object source only while the mes table exists, and null otherwise.
    const ObjectSource* objects = m_workstation.table("mes") ? &m_workstation.objects() : nullptr;
    m_alarms.tick(now(), objects);
    m_window->noSoundPanel()->showState(m_alarms.sounds().noSoundPanel());
    m_window->showDay();
}

} // namespace alarmdesk::app
