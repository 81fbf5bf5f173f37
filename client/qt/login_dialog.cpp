/*
 * Builds a fixed-size password dialog: a framed panel with a prompt, a masked edit, a status line
 * and two buttons. Ok, or Enter in the edit, calls requestLogin. That disables Ok, sets the status
 * and emits loginRequested while the dialog stays open. The caller answers through setStatusText
 * and setOkEnabled. Cancel emits cancelRequested before rejecting.
 */
#include "login_dialog.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace client {

LoginDialog::LoginDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("TForm1");
    setWindowTitle(QStringLiteral("Введите пароль"));
    setFixedSize(227, 106);
    // Replaces all window flags with these two.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameShape(QFrame::StyledPanel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);

    auto* prompt = new QLabel(QStringLiteral("Введите пароль"), panel);
    prompt->setObjectName("EllipsLabel1");
    prompt->setAlignment(Qt::AlignCenter);

    m_password = new QLineEdit(panel);
    m_password->setObjectName("MaskEdit1");
    m_password->setEchoMode(QLineEdit::Password);

    m_status = new QLabel(panel);
    m_status->setObjectName("Label1");
    m_status->setAlignment(Qt::AlignCenter);

    m_ok = new QPushButton(QStringLiteral("Ок"), panel);
    m_ok->setObjectName("AdvGlowButton1");
    // Neither button is auto-default, so the dialog has no default button and Enter in the edit is
    // handled only by returnPressed below.
    m_ok->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), panel);
    cancel->setObjectName("AdvGlowButton20");
    cancel->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addStretch();
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    layout->addWidget(prompt);
    layout->addWidget(m_password);
    layout->addWidget(m_status);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &LoginDialog::requestLogin);
    connect(m_password, &QLineEdit::returnPressed, this, [this] {
        m_ok->setEnabled(false);
        // Repaints at once so the disabled button shows before requestLogin runs.
        m_ok->repaint();
        requestLogin();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        emit cancelRequested();
        reject();
    });

    // Centred on the primary screen's free area after setFixedSize, so rect() already has the
    // final size; with no primary screen, the position is left alone.
    if (auto* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString LoginDialog::password() const
{
    // Leading and trailing whitespace is dropped, so a password of blanks only comes back empty.
    return m_password->text().trimmed();
}

void LoginDialog::setStatusText(const QString& text)
{
    m_status->setText(text);
}

void LoginDialog::setOkEnabled(bool enabled)
{
    m_ok->setEnabled(enabled);
}

void LoginDialog::requestLogin()
{
    // Ok stays disabled until the caller calls setOkEnabled, so no second request can start
    // meanwhile.
    m_ok->setEnabled(false);
    m_status->setText(QStringLiteral("Соединение"));
    emit loginRequested();
}

} // namespace client
