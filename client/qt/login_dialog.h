#pragma once
// The login dialog (TForm1): the application's main form. The operator types a password and
// presses "Ок" (or Enter); the link status texts appear under the password field.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace client {

class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LoginDialog(QWidget* parent = nullptr);

    QString password() const;
    void setStatusText(const QString& text);
    void setOkEnabled(bool enabled);

signals:
    void loginRequested();  // OK or Enter: connect and log in
    void cancelRequested(); // Cancel: stop reconnecting and quit

private:
    void requestLogin();

    QLineEdit* m_password = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace client
