#pragma once
// The password dialog (TForm4, "Задайте пароль"): a masked field, OK and "Отмена". It opens empty
// every time, so one user's password is never offered for the next user.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace users::ui {

class PasswordDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit PasswordDialog(QWidget* parent = nullptr);

    // Empties the field and opens the dialog (window-modal).
    void ask();
    // The text exactly as typed, blanks included.
    QString typedPassword() const;

private:
    QLineEdit* m_password = nullptr;
};

} // namespace users::ui
