#include "closed_access_dialog.h"

#include "client/qt/qtext.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace alarmdesk::ui {

ClosedAccessDialog::ClosedAccessDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("TForm22");
    setWindowTitle(QStringLiteral("Закрытый доступ"));
    setFixedSize(281, 93);
    setModal(true);
    auto* label = new QLabel(QStringLiteral("Введите пароль для доступа"), this);
    label->setObjectName("Label1");
    label->move(48, 8);
    m_code = new QLineEdit(this);
    m_code->setObjectName("MaskEdit1");
    m_code->setGeometry(120, 33, 49, 19);
    // Five digit positions; what is typed shows as "*".
    m_code->setInputMask(QStringLiteral("99999;_"));
    m_code->setEchoMode(QLineEdit::Password);
    auto* ok = new QPushButton(QStringLiteral("ОК"), this);
    ok->setObjectName("Button1");
    ok->setGeometry(67, 58, 72, 25);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName("Button2");
    cancel->setGeometry(145, 58, 72, 25);
    connect(ok, &QPushButton::clicked, this, &ClosedAccessDialog::check);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ClosedAccessDialog::clear()
{
    m_code->clear();
}

bool ClosedAccessDialog::event(QEvent* event)
{
    // Whenever the window is activated, the code field's text is selected and focused.
    if (event->type() == QEvent::WindowActivate) {
        m_code->setFocus();
        m_code->selectAll();
    }
    return QDialog::event(event);
}

void ClosedAccessDialog::check()
{
    // Unfilled positions count as blanks: four digits are not the code.
    const std::string typed = client::fromQt(m_code->text());
    done(checkAccessCode(typed) == AccessResult::Granted ? QDialog::Accepted : WrongCode);
}

} // namespace alarmdesk::ui
