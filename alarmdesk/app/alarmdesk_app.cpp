/*
 * Builds the workstation program's parts in a fixed order: the UI step runner, the session, its
 * link, the journal, the login controller, the workstation, the alarms and last the main
 * controller. Each part gets references to parts made before it. The class then forwards session
 * and workstation callbacks to the login or main controller. start, quit and the destructor drive
 * the session's start and stop. Parts that reach parts made later, such as the status-poll lambda
 * reading m_alarms, rely on being called only after construction ends.
 */
#include "alarmdesk_app.h"

#include "qt_sound_player.h"

#include "alarmdesk/core/day_files.h"
#include "alarmdesk/core/version.h"
#include "client/qt/login_dialog.h"
#include "client/session_profiles.h"
#include "link/posix_transport.h"
#include "link/settings.h"

#include <QApplication>

namespace alarmdesk::app {

namespace {

serverlink::ProgramVersion programVersion()
{
    const auto v = fileVersion();
    return {v[0], v[1], v[2], v[3]};
}

// Only the program folder is set, and every other field keeps its default: the platform sound
// player, the system temp folder, the journal to standard error and the system clock.
AlarmdeskOptions optionsFor(std::filesystem::path programFolder)
{
    AlarmdeskOptions options;
    options.programFolder = std::move(programFolder);
    return options;
}

// The day archive lives in <tmp>/temp/<host>-<port>, named after the server of setup.ini; the
// name is made safe for a folder (a host cannot lead out of "temp").
std::filesystem::path dayFilesFolder(const AlarmdeskOptions& options)
{
    const serverlink::ServerSettings server =
        serverlink::readServerSettings((options.programFolder / "setup.ini").string(),
                                       client::alarmdeskProfile(programVersion()).startAddressDefault);
    std::error_code error;
    const std::filesystem::path tempRoot =
        options.tempRoot.empty() ? std::filesystem::temp_directory_path(error) : options.tempRoot;
    const std::filesystem::path folder = archiveFolder(tempRoot, server.address, server.port);
    createArchiveFolder(folder); // a failure shows when the first chunk cannot be written
    return folder;
}

} // namespace

AlarmdeskApp::AlarmdeskApp(std::filesystem::path programFolder)
    : AlarmdeskApp(optionsFor(std::move(programFolder)))
{
}

AlarmdeskApp::AlarmdeskApp(const AlarmdeskOptions& options)
{
    const std::filesystem::path& programFolder = options.programFolder;
    QApplication::setApplicationName(QStringLiteral("АРМ ZUV - КПО Нарвин 8.0"));
    m_uiSteps = std::make_unique<client::QtUiStepRunner>(this);
    // The status polls carry the archive day being fetched; they start only after the login.
    serverlink::SessionWiring wiring{m_clock, *m_uiSteps, static_cast<serverlink::SessionObserver&>(*this),
                                     [] { return std::make_unique<serverlink::PosixTransport>(); },
                                     [this] { return m_alarms->statusPollPayload(); },
                                     (programFolder / "setup.ini").string()};
    // The status-poll lambda in the wiring reads m_alarms, which stays null until createAlarms
    // runs below, so it relies on the polls starting only after the login.
    m_session = std::make_unique<serverlink::cl>(client::alarmdeskProfile(programVersion()), std::move(wiring));
    m_link = std::make_unique<client::SessionLink>(*m_session, m_clock, [this] { stateChanged(); });
    m_journal = std::make_unique<OperatorJournal>(programFolder, [this] { return m_clock.localDateTime(); },
                                                  options.journalToStandardError);
    m_login = std::make_unique<LoginController>(*m_session, *m_journal);

    // An empty workstationTime falls back to m_clock, the same clock the journal reads.
    Workstation::Clock workstationTime = options.workstationTime;
    if (!workstationTime)
        workstationTime = [this] { return m_clock.localDateTime(); };
    m_workstation = std::make_unique<Workstation>(*m_link, static_cast<WorkstationView&>(*this),
                                                  std::move(workstationTime), programFolder);
    m_login->setWorkstation(*m_workstation);
    // createAlarms needs m_link, m_journal and m_workstation, so it can run no earlier. It also
    // sets the workstation's archive chunk handler before installInto hands the workstation's
    // handlers to the session.
    createAlarms(options);
    m_workstation->handlers().installInto(*m_session);

    m_main = std::make_unique<MainController>(*m_workstation, *m_alarms, *m_session, m_clock,
                                              showConnectedUsersSetting(programFolder / "setup.ini"));
    m_main->setMessageSender(m_messageSender.get());
    m_main->setSessionPort(m_link.get());
    // Both the login's quit request and the granted close end in quit, and its m_stopping guard
    // makes any later call return at once.
    connect(m_login.get(), &LoginController::quitRequested, this, &AlarmdeskApp::quit);
    connect(m_main.get(), &MainController::closeGranted, this, &AlarmdeskApp::quit);
}

void AlarmdeskApp::createAlarms(const AlarmdeskOptions& options)
{
    // A player from the options is used but not owned. Otherwise one is made and kept in
    // m_ownSoundPlayer, which is declared before m_alarms, so it is destroyed after the alarm
    // center that refers to it.
    SoundPlayer* player = options.soundPlayer;
    if (!player) {
        m_ownSoundPlayer = std::make_unique<QtSoundPlayer>();
        player = m_ownSoundPlayer.get();
    }
    m_messageSender = std::make_unique<SessionMessageSender>(*m_link);
    m_alarms = std::make_unique<AlarmCenter>(AlarmCenterSetup{options.programFolder, dayFilesFolder(options)},
                                             m_workstation->registry(), m_workstation->texts(), *player,
                                             *m_messageSender, m_journal.get());
    // A day change asks for an immediate status poll and marks a packet as awaited. The packet's
    // arrival reaches MainController::awaitedPacketArrived, which tells the alarms and redraws the
    // day.
    m_alarms->setOnDayChanged([this] {
        m_link->pollAfter(0);
        m_session->awaitPacket(true);
    });
    // The third argument is ignored, and each chunk is stamped with the current local time and the
    // workstation's server clock offset.
    m_workstation->setArchiveChunkHandler([this](std::string_view payload, std::size_t offset, std::size_t) {
        return m_alarms->applyEmbeddedArchiveChunk(payload, offset,
                                                   {m_clock.localDateTime(), m_workstation->clockOffset()});
    });
}

AlarmdeskApp::~AlarmdeskApp()
{
    // Same order as quit: the UI step runner stops before the session is asked to stop and is
    // joined.
    m_uiSteps->stop();
    m_session->requestStop();
    m_session->join();
}

void AlarmdeskApp::start()
{
    // The dialog is shown before the session starts, so connectFailed, which acts only while the
    // dialog is visible, can show an early failure.
    m_login->show();
    m_session->start();
}

void AlarmdeskApp::quit()
{
    if (m_stopping)
        return;
    m_stopping = true;
    m_login->stop();
    m_main->stop();
    m_session->logout();
    m_uiSteps->stop();
    m_session->requestStop();
    m_session->join();
    QApplication::quit();
}

// The link of a logged-in session is gone, during the start-up or after it: back to the login
// dialog; the session reconnects by itself unless the server sent us away.
void AlarmdeskApp::sessionLost()
{
    // The main window hides and drops its dialogs first, then the workstation and the lists forget
    // the tables, and last the login dialog shows the reason taken from lastLoss.
    m_main->linkLost();
    m_workstation->sessionLost();
    m_main->tablesDropped();
    m_login->sessionLost(m_session->lastLoss());
}

void AlarmdeskApp::startupComplete()
{
    m_main->startupComplete();
    m_login->startupComplete();
}

} // namespace alarmdesk::app
