/*
 * Drives the login dialog and the splash window from calls of the session and of the workstation's
 * start-up, and writes what happens to the operator journal. OK in the dialog asks the session to
 * connect, while Cancel or closing the dialog ends in quitRequested. showSplash starts a 10 ms
 * timer that calls the workstation's startupTick until the start-up turns its timer off.
 * startupComplete, sessionLost, stopProgram and stop also stop that timer. setWorkstation must be
 * called before showSplash, which dereferences the workstation.
 */
#include "login_controller.h"

#include "client/qt/login_dialog.h"
#include "client/qt/qtext.h"
#include "client/qt/splash_window.h"
#include "records/cp1251.h"

#include <QApplication>
#include <QMessageBox>

namespace alarmdesk::app {

namespace {

constexpr int StartupTickMs = 10;

// What the journal says of a lost link.
std::string_view lossReason(serverlink::LinkLoss loss)
{
    switch (loss) {
    case serverlink::LinkLoss::Silent: return "the server stopped answering";
    case serverlink::LinkLoss::Closed: return "the connection was closed";
    case serverlink::LinkLoss::Kicked: return "the server sent this workstation away";
    case serverlink::LinkLoss::DisconnectRequested: return "the server asked its clients to reconnect later";
    // Any other loss value gives the journal an empty reason.
    default: return {};
    }
}

} // namespace

LoginController::LoginController(serverlink::cl& session, OperatorJournal& journal)
    : m_session(session), m_journal(journal), m_dialog(std::make_unique<client::LoginDialog>()),
      m_splash(std::make_unique<client::SplashWindow>(
          client::SplashCaptions{QStringLiteral("КПО Нарвин 8.0"), QStringLiteral("АРМ ZUV")}))
{
    connect(m_dialog.get(), &client::LoginDialog::loginRequested, this, [this] { m_session.askToConnect(); });
    connect(m_dialog.get(), &client::LoginDialog::cancelRequested, this, [this] {
        m_session.cancelConnect();
        emit quitRequested();
    });
    // Closing the dialog asks to quit without cancelling the connect, while Cancel does both.
    connect(m_dialog.get(), &QDialog::rejected, this, &LoginController::quitRequested);
    m_startupTimer.setInterval(StartupTickMs);
    connect(&m_startupTimer, &QTimer::timeout, this, &LoginController::onStartupTimer);
}

LoginController::~LoginController() = default;

void LoginController::show()
{
    m_dialog->show();
}

bool LoginController::connectFailed()
{
    // Returns false and shows nothing while the dialog is hidden, for example after
    // startupComplete has hidden it.
    if (!m_dialog->isVisible())
        return false;
    m_dialog->setStatusText(QStringLiteral("Связь с сервером отсутствует"));
    m_dialog->setOkEnabled(true);
    return true;
}

void LoginController::loginQueued()
{
    m_dialog->setStatusText(QStringLiteral("Запрос доступа"));
}

std::string LoginController::passwordText() const
{
    return client::fromQt(m_dialog->password());
}

void LoginController::frameProgress(int32_t maximum, int32_t position)
{
    m_splash->setProgress(maximum, position);
}

// Back to the login dialog, which shows why; the session reconnects by itself unless the server
// sent this workstation away.
void LoginController::sessionLost(serverlink::LinkLoss loss)
{
    m_startupTimer.stop();
    m_splash->hide();
    m_journal.linkLost(lossReason(loss));
    // Makes the next startupComplete write linkRestored to the journal.
    m_linkWasLost = true;
    m_dialog->setStatusText(loss == serverlink::LinkLoss::Kicked ? QStringLiteral("Отключено сервером")
                                                                 : QStringLiteral("Связь с сервером отсутствует"));
    m_dialog->setOkEnabled(true);
    m_dialog->show();
}

void LoginController::showSplash()
{
    m_journal.loginAccepted(m_workstation->operatorLevel());
    m_splash->setText(QStringLiteral("Загрузка"));
    m_splash->show();
    m_startupTimer.start();
}

void LoginController::setSplashText(const std::string& text)
{
    m_splash->setText(client::toQt(text));
}

void LoginController::loginRefused()
{
    // The refusal goes to the journal in cp1251 even when the dialog is hidden; only the dialog's
    // status text depends on its visibility.
    m_journal.loginRefused(records::cp1251::fromUtf8("Пользователь не найден"));
    if (!m_dialog->isVisible())
        return;
    m_dialog->setStatusText(QStringLiteral("Пользователь не найден"));
    m_dialog->setOkEnabled(true);
}

void LoginController::startupComplete()
{
    if (m_linkWasLost)
        m_journal.linkRestored();
    m_linkWasLost = false;
    m_journal.startupComplete();
    m_startupTimer.stop();
    m_splash->hide();
    m_dialog->hide();
}

void LoginController::stopProgram(const std::string& message)
{
    m_startupTimer.stop();
    m_session.cancelConnect();
    // This runs inside a handler's UI step while the session thread waits for it: the message
    // and the stop come after the step, or quitting would wait for a thread that waits for us.
    const QString text = client::toQt(message);
    QTimer::singleShot(0, this, [this, text] {
        auto* box = new QMessageBox(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok,
                                    m_dialog.get());
        box->setObjectName("StopMessage");
        // The box deletes itself when closed, and its finished signal asks to quit, so any answer
        // to it ends the program.
        box->setAttribute(Qt::WA_DeleteOnClose);
        connect(box, &QMessageBox::finished, this, &LoginController::quitRequested);
        box->open();
    });
}

void LoginController::onStartupTimer()
{
    m_workstation->startupTick();
    // The 10 ms ticks go on only while the workstation's start-up keeps its timer on.
    if (!m_workstation->startup().timerOn())
        m_startupTimer.stop();
}

} // namespace alarmdesk::app
