#pragma once
// The closed-access window (TForm22): closing the main window asks for the access code, so that
// an operator cannot leave the workstation by closing it.

#include "alarmdesk/core/controlled_users.h"

#include <QDialog>

class QLineEdit;

namespace alarmdesk::ui {

class ClosedAccessDialog final : public QDialog
{
    Q_OBJECT
public:
    // done() codes besides Accepted (the right code) and Rejected (Cancel, closed).
    static constexpr int WrongCode = 2;

    explicit ClosedAccessDialog(QWidget* parent = nullptr);

    QLineEdit* codeField() const { return m_code; }
    // Empties the field for the next attempt.
    void clear();

protected:
    bool event(QEvent* event) override;

private:
    void check();

    QLineEdit* m_code = nullptr;
};

} // namespace alarmdesk::ui
