#include "alarmdesk_app.h"
#include "client/session_profiles.h"

#include "qt_sound_player.h"

#include "alarmdesk/core/day_files.h"
#include "alarmdesk/core/fire_navigation.h"
#include "alarmdesk/core/version.h"
#include "client/qt/login_dialog.h"
#include "alarmdesk/ui/main_window.h"
#include "alarmdesk/ui/no_sound_widget.h"
#include "client/qt/qtext.h"
#include "client/qt/splash_window.h"
#include "link/posix_transport.h"
#include "link/settings.h"
#include "records/cp1251.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace alarmdesk::app {

namespace {

constexpr int StartupTickMs = 10;
constexpr int DisplayTickMs = 10;
constexpr int SecondTickMs = 1000;

// What the journal says of a lost link.
std::string_view lossReason(serverlink::LinkLoss loss)
{
    switch (loss) {
    case serverlink::LinkLoss::Silent: return "the server stopped answering";
    case serverlink::LinkLoss::Closed: return "the connection was closed";
    case serverlink::LinkLoss::Kicked: return "the server sent this workstation away";
    case serverlink::LinkLoss::DisconnectRequested: return "the server asked its clients to reconnect later";
    default: return {};
    }
}

serverlink::ProgramVersion programVersion()
{
    const auto v = fileVersion();
    return {v[0], v[1], v[2], v[3]};
}

AlarmdeskOptions optionsFor(std::filesystem::path programFolder)
{
    AlarmdeskOptions options;
    options.programFolder = std::move(programFolder);
    return options;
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
    Workstation::Clock workstationTime = options.workstationTime;
    if (!workstationTime)
        workstationTime = [this] { return m_clock.localDateTime(); };
    // The status polls carry the archive day being fetched; they start only after the login.
    serverlink::SessionWiring wiring{m_clock, *m_uiSteps, static_cast<serverlink::SessionObserver&>(*this),
                                     [] { return std::make_unique<serverlink::PosixTransport>(); },
                                     [this] { return m_alarms->statusPollPayload(); },
                                     (programFolder / "setup.ini").string()};
    m_session = std::make_unique<serverlink::cl>(client::alarmdeskProfile(programVersion()),
                                                 std::move(wiring));
    m_link = std::make_unique<client::SessionLink>(*m_session, m_clock, [this] { stateChanged(); });
    m_workstation = std::make_unique<Workstation>(*m_link, static_cast<WorkstationView&>(*this),
                                                  std::move(workstationTime), programFolder);
    createAlarms(options);
    registerHandlers();

    m_login = std::make_unique<client::LoginDialog>();
    m_splash = std::make_unique<client::SplashWindow>(
        client::SplashCaptions{QStringLiteral("КПО Нарвин 8.0"), QStringLiteral("АРМ ZUV")});
    m_main = std::make_unique<ui::MainWindow>(m_workstation->registry(), m_workstation->texts());
    m_main->setObjectSource(&m_workstation->objects());
    // The main window is created: today's archive opens.
    m_alarms->start(m_clock.localDateTime());
    m_main->setAlarmCenter(m_alarms.get());
    m_main->showDay();
    m_main->noSoundPanel()->showState(m_alarms->sounds().noSoundPanel());
    connectMainWindow();

    connect(m_login.get(), &client::LoginDialog::loginRequested, this, [this] { m_session->askToConnect(); });
    connect(m_login.get(), &client::LoginDialog::cancelRequested, this, [this] {
        m_session->cancelConnect();
        quit();
    });
    connect(m_login.get(), &QDialog::rejected, this, [this] { quit(); });
    connect(m_main.get(), &ui::MainWindow::closeRequested, this, &AlarmdeskApp::quit);

    m_startupTimer.setInterval(StartupTickMs);
    connect(&m_startupTimer, &QTimer::timeout, this, &AlarmdeskApp::onStartupTimer);
    m_displayTimer.setInterval(DisplayTickMs);
    connect(&m_displayTimer, &QTimer::timeout, this, &AlarmdeskApp::onDisplayTimer);
    m_secondTimer.setInterval(SecondTickMs);
    connect(&m_secondTimer, &QTimer::timeout, this, &AlarmdeskApp::onSecondTimer);
}

void AlarmdeskApp::createAlarms(const AlarmdeskOptions& options)
{
    m_journal = std::make_unique<OperatorJournal>(options.programFolder, [this] { return m_clock.localDateTime(); },
                                                  options.journalToStandardError);
    SoundPlayer* player = options.soundPlayer;
    if (!player) {
        m_ownSoundPlayer = std::make_unique<QtSoundPlayer>();
        player = m_ownSoundPlayer.get();
    }
    m_messageSender = std::make_unique<SessionMessageSender>(*m_link);

    // The day archive lives in <tmp>/temp/<host>-<port>, named after the server of setup.ini.
    const serverlink::ServerSettings server =
        serverlink::readServerSettings((options.programFolder / "setup.ini").string(),
                                     client::alarmdeskProfile(programVersion()).startAddressDefault);
    std::error_code error;
    const std::filesystem::path tempRoot =
        options.tempRoot.empty() ? std::filesystem::temp_directory_path(error) : options.tempRoot;
    const std::filesystem::path folder = archiveFolder(tempRoot, server.address, server.port);
    createArchiveFolder(folder); // a failure shows when the first chunk cannot be written

    m_alarms = std::make_unique<AlarmCenter>(AlarmCenterSetup{options.programFolder, folder}, m_workstation->registry(),
                                             m_workstation->texts(), *player, *m_messageSender, m_journal.get());
    m_alarms->setOnDayChanged([this] {
        m_link->pollAfter(0);
        m_session->awaitPacket(true);
    });
    m_workstation->setArchiveChunkHandler([this](std::string_view payload, std::size_t offset, std::size_t) {
        return m_alarms->applyEmbeddedArchiveChunk(payload, offset, now());
    });
}

void AlarmdeskApp::connectMainWindow()
{
    ui::MainWindow* main = m_main.get();
    connect(main, &ui::MainWindow::confirmRequested, this, [this] { m_alarms->confirm(); });
    connect(main, &ui::MainWindow::nextFireRequested, this, [this] {
        if (auto row = nextFireRow(m_workstation->registry().list(), m_workstation->objects(),
                                   m_workstation->registry().currentRow()))
            m_main->selectListRow(*row);
    });
    connect(main, &ui::MainWindow::selectionChanged, this, [this] { m_alarms->selectionChanged(); });
    connect(main, &ui::MainWindow::eventFilterChosen, this, [this](EventFilter filter) { m_alarms->setEventFilter(filter); });
    connect(main, &ui::MainWindow::dayBackRequested, this, [this] {
        m_alarms->dayBack();
        showOpenedDay();
    });
    connect(main, &ui::MainWindow::dayForwardRequested, this, [this] {
        m_alarms->dayForward(now());
        showOpenedDay();
    });
    connect(main, &ui::MainWindow::datePicked, this, [this](double date) {
        m_alarms->pickDate(date, now());
        showOpenedDay();
    });
}

void AlarmdeskApp::showOpenedDay()
{
    // The list shows the new day at once rather than the old rows over the new day's parts.
    m_main->showDay();
    if (m_alarms->displayTick())
        m_main->showEvents();
}

WorkstationTime AlarmdeskApp::now() const
{
    return {m_clock.localDateTime(), m_workstation->clockOffset()};
}

AlarmdeskApp::~AlarmdeskApp()
{
    m_uiSteps->stop();
    m_session->requestStop();
    m_session->join();
}

void AlarmdeskApp::registerHandlers()
{
    m_workstation->handlers().installInto(*m_session);
}

void AlarmdeskApp::start()
{
    m_login->show();
    m_session->start();
}

void AlarmdeskApp::quit()
{
    if (m_stopping)
        return;
    m_stopping = true;
    m_startupTimer.stop();
    m_displayTimer.stop();
    m_secondTimer.stop();
    m_session->logout();
    m_uiSteps->stop();
    m_session->requestStop();
    m_session->join();
    QApplication::quit();
}

// --- session observer -----------------------------------------------------------------------------

void AlarmdeskApp::linkActivity(int counter)
{
    m_linkActivity = counter;
    stateChanged();
}

bool AlarmdeskApp::connectFailed()
{
    if (!m_login->isVisible())
        return false;
    m_login->setStatusText(QStringLiteral("Связь с сервером отсутствует"));
    m_login->setOkEnabled(true);
    return true;
}

void AlarmdeskApp::loginQueued()
{
    m_login->setStatusText(QStringLiteral("Запрос доступа"));
}

std::string AlarmdeskApp::passwordText()
{
    return client::fromQt(m_login->password());
}

void AlarmdeskApp::frameProgress(int32_t maximum, int32_t position)
{
    m_splash->setProgress(maximum, position);
}

// The link of a logged-in session is gone, during the start-up or after it: back to the login
// dialog, which shows why; the session reconnects by itself unless the server sent us away.
void AlarmdeskApp::sessionLost()
{
    m_displayTimer.stop();
    m_secondTimer.stop();
    m_startupTimer.stop();
    m_main->hide(); // closed because of the link: no access code is asked
    m_splash->hide();
    const serverlink::LinkLoss loss = m_session->lastLoss();
    m_journal->linkLost(lossReason(loss));
    m_linkWasLost = true;
    m_workstation->sessionLost();
    m_main->setEventTablesPresent(false);
    m_main->showObjectList();
    m_login->setStatusText(loss == serverlink::LinkLoss::Kicked ? QStringLiteral("Отключено сервером")
                                                                : QStringLiteral("Связь с сервером отсутствует"));
    m_login->setOkEnabled(true);
    m_login->show();
}

void AlarmdeskApp::stateChanged()
{
    m_main->setLink(m_session->connected(), m_linkActivity);
}

void AlarmdeskApp::awaitedPacketArrived()
{
    m_alarms->packetReceived();
    m_main->showDay();
}

// --- workstation view -------------------------------------------------------------------------

void AlarmdeskApp::showSplash()
{
    m_journal->loginAccepted(m_workstation->operatorLevel());
    m_splash->setText(QStringLiteral("Загрузка"));
    m_splash->show();
    m_startupTimer.start();
}

void AlarmdeskApp::setSplashText(const std::string& text)
{
    m_splash->setText(client::toQt(text));
}

void AlarmdeskApp::loginRefused()
{
    m_journal->loginRefused(records::cp1251::fromUtf8("Пользователь не найден"));
    if (!m_login->isVisible())
        return;
    m_login->setStatusText(QStringLiteral("Пользователь не найден"));
    m_login->setOkEnabled(true);
}

void AlarmdeskApp::startupComplete()
{
    if (m_linkWasLost)
        m_journal->linkRestored();
    m_linkWasLost = false;
    m_journal->startupComplete();
    m_startupTimer.stop();
    m_displayTimer.start();
    m_secondTimer.start();
    m_splash->hide();
    m_main->rebuildObjectList();
    m_main->show();
    m_login->hide();
}

void AlarmdeskApp::stopProgram(const std::string& message)
{
    m_startupTimer.stop();
    m_session->cancelConnect();
    // This runs inside a handler's UI step while the session thread waits for it: the message
    // and the stop come after the step, or quit() would wait for a thread that waits for us.
    const QString text = client::toQt(message);
    QTimer::singleShot(0, this, [this, text] {
        auto* box = new QMessageBox(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok,
                                    m_login.get());
        box->setObjectName("StopMessage");
        box->setAttribute(Qt::WA_DeleteOnClose);
        connect(box, &QMessageBox::finished, this, &AlarmdeskApp::quit);
        box->open();
    });
}

void AlarmdeskApp::onStartupTimer()
{
    m_workstation->startupTick();
    if (!m_workstation->startup().timerOn())
        m_startupTimer.stop();
}

void AlarmdeskApp::onDisplayTimer()
{
    const DisplayChanges changes = m_workstation->displayTick();
    m_main->setClockText(client::toQt(changes.clockText));
    if (changes.look)
        m_main->applyLook();
    if (changes.tree)
        m_main->showTree();
    if (changes.objectList)
        m_main->showObjectList();
    if (changes.agencies)
        m_main->showAgencies();
    if (changes.objectList)
        m_alarms->objectListRebuilt(m_clock.localDateTime());
    m_main->setEventTablesPresent(!m_workstation->tables().empty());
    if (m_alarms->displayTick())
        m_main->showEvents();
}

void AlarmdeskApp::onSecondTimer()
{
    m_workstation->secondTick();
    const ObjectSource* objects = m_workstation->table("mes") ? &m_workstation->objects() : nullptr;
    m_alarms->tick(now(), objects);
    m_main->noSoundPanel()->showState(m_alarms->sounds().noSoundPanel());
    m_main->showDay();
}

} // namespace alarmdesk::app
