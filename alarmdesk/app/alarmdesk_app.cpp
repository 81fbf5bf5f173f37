#include "alarmdesk_app.h"

#include "alarmdesk/core/version.h"
#include "alarmdesk/ui/login_dialog.h"
#include "alarmdesk/ui/main_window.h"
#include "alarmdesk/ui/qtext.h"
#include "alarmdesk/ui/splash_window.h"
#include "link/posix_transport.h"

#include <QApplication>
#include <QMessageBox>

namespace alarmdesk::app {

namespace {

constexpr int StartupTickMs = 10;
constexpr int DisplayTickMs = 10;
constexpr int SecondTickMs = 1000;
constexpr int64_t PollDueAtOnceMs = 100000; // the last poll "100 seconds ago"

serverlink::ProgramVersion programVersion()
{
    const auto v = fileVersion();
    return {v[0], v[1], v[2], v[3]};
}

} // namespace

AlarmdeskApp::AlarmdeskApp(std::filesystem::path programFolder)
{
    QApplication::setApplicationName(QStringLiteral("АРМ ZUV - КПО Нарвин 8.0"));
    m_uiSteps = std::make_unique<QtUiStepRunner>(this);
    m_workstation = std::make_unique<Workstation>(
        static_cast<SessionPort&>(*this), static_cast<WorkstationView&>(*this),
        [this] { return m_clock.localDateTime(); }, programFolder);

    serverlink::SessionWiring wiring{m_clock, *m_uiSteps, static_cast<serverlink::SessionHost&>(*this),
                                     [] { return std::make_unique<serverlink::PosixTransport>(); },
                                     nullptr, (programFolder / "setup.ini").string(), {}};
    m_session = std::make_unique<serverlink::cl>(serverlink::SessionProfile::alarmdesk(programVersion()),
                                                 std::move(wiring));
    registerHandlers();

    m_login = std::make_unique<ui::LoginDialog>();
    m_splash = std::make_unique<ui::SplashWindow>();
    m_main = std::make_unique<ui::MainWindow>(m_workstation->registry(), m_workstation->texts());
    m_main->setObjectSource(&m_workstation->objects());

    connect(m_login.get(), &ui::LoginDialog::loginRequested, this, [this] { m_session->askToConnect(); });
    connect(m_login.get(), &ui::LoginDialog::cancelRequested, this, [this] {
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
    connect(&m_secondTimer, &QTimer::timeout, this, [this] { m_workstation->secondTick(); });
}

AlarmdeskApp::~AlarmdeskApp()
{
    m_uiSteps->stop();
    m_session->requestStop();
    m_session->join();
}

void AlarmdeskApp::registerHandlers()
{
    for (serverlink::CommandCode command : Workstation::dispatchOrder()) {
        m_session->setHandler(command, [this](const serverlink::ReceivedPacket& packet) {
            m_workstation->handlePacket(packet.header, packet.payload);
        });
    }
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

// --- session host -----------------------------------------------------------------------------

void AlarmdeskApp::linkActivity(int counter)
{
    m_linkActivity = counter;
    statusRepaint();
}

bool AlarmdeskApp::showNoServer()
{
    if (!m_login->isVisible())
        return false;
    m_login->setStatusText(QStringLiteral("Связь с сервером отсутствует"));
    m_login->setOkEnabled(true);
    return true;
}

void AlarmdeskApp::requestingAccess()
{
    m_login->setStatusText(QStringLiteral("Запрос доступа"));
}

std::string AlarmdeskApp::passwordText()
{
    return ui::fromQt(m_login->password());
}

void AlarmdeskApp::splashProgress(int32_t maximum, int32_t position)
{
    m_splash->setProgress(maximum, position);
}

void AlarmdeskApp::sessionLost()
{
    m_displayTimer.stop();
    m_secondTimer.stop();
    m_startupTimer.stop();
    m_main->hide(); // closed because of the link: no access code is asked
    m_splash->hide();
    m_workstation->sessionLost();
    m_main->showObjectList();
    m_login->setStatusText(QString());
    m_login->show();
}

void AlarmdeskApp::statusRepaint()
{
    const bool up = m_session->connected();
    m_main->setLinkText(up ? QStringLiteral("Связь %1").arg(QString(m_linkActivity, QChar(0x25AE)))
                           : QStringLiteral("Нет связи"));
}

// --- session port -----------------------------------------------------------------------------

void AlarmdeskApp::queuePacket(serverlink::CommandCode command, std::string_view payload)
{
    m_session->queuePacket(command, payload);
}

void AlarmdeskApp::requestAnswer()
{
    m_session->requestAnswer();
}

bool AlarmdeskApp::queueEmpty() const
{
    return m_session->queueIsEmpty();
}

void AlarmdeskApp::pollAfter(int delayMs)
{
    const int64_t now = m_clock.monotonicMs();
    if (delayMs <= 0)
        m_session->setLastPollTime(now - PollDueAtOnceMs);
    else
        m_session->setLastPollTime(now - m_session->profile().pollIntervalMs + delayMs);
}

bool AlarmdeskApp::autoConnect() const
{
    return m_session->autoConnect();
}

void AlarmdeskApp::clearAutoConnect()
{
    m_session->cancelConnect();
}

bool AlarmdeskApp::connected() const
{
    return m_session->connected();
}

void AlarmdeskApp::establish()
{
    m_session->setPollingEnabled(true);
    m_session->setSessionEstablished(true);
    pollAfter(0);
}

void AlarmdeskApp::watchdog()
{
    if (m_session->watchdogTick())
        statusRepaint();
}

// --- workstation view -------------------------------------------------------------------------

void AlarmdeskApp::showSplash()
{
    m_splash->setText(QStringLiteral("Загрузка"));
    m_splash->show();
    m_startupTimer.start();
}

void AlarmdeskApp::setSplashText(const std::string& text)
{
    m_splash->setText(ui::toQt(text));
}

void AlarmdeskApp::loginRefused()
{
    if (!m_login->isVisible())
        return;
    m_login->setStatusText(QStringLiteral("Пользователь не найден"));
    m_login->setOkEnabled(true);
}

void AlarmdeskApp::startupComplete()
{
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
    QMessageBox::critical(nullptr, QApplication::applicationName(), ui::toQt(message));
    quit();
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
    m_main->setClockText(ui::toQt(changes.clockText));
    if (changes.look)
        m_main->applyLook();
    if (changes.tree)
        m_main->showTree();
    if (changes.objectList)
        m_main->showObjectList();
    if (changes.agencies)
        m_main->showAgencies();
}

} // namespace alarmdesk::app
