/*
 * Builds the password prompt: a masked field centred above OK, which accepts, and "Отмена", which
 * rejects. ask() empties the field, centres the dialog on the primary screen, opens it without
 * blocking and focuses the field; typedPassword() reads the field's text.
 */
#include "password_dialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace users::ui {

PasswordDialog::PasswordDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("TForm4");
    setWindowTitle(QStringLiteral("Задайте пароль"));
    setFixedSize(260, 80);
    // The fixed-size hint keeps the Windows frame from offering resizing or maximizing alongside
    // setFixedSize.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    m_password = new QLineEdit(this);
    m_password->setObjectName("MaskEdit1");
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setFixedWidth(164);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("BitBtn1");
    ok->setDefault(true); // Enter in the field is OK
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName("BitBtn2");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_password, 0, Qt::AlignHCenter);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void PasswordDialog::ask()
{
    m_password->clear();
    // Example: available (0,0,1920,1040) has centre (959,519), rect centre (129,39), so top-left
    // is (830,480); with no screen the position is left unchanged.
    if (auto* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // open() returns at once, so the outcome arrives through the accepted or rejected signals.
    open();
    m_password->setFocus();
}

QString PasswordDialog::typedPassword() const
{
    return m_password->text();
}

} // namespace users::ui
