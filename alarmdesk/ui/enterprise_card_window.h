#pragma once
// The enterprise card (TForm5): twelve read-only fields with the contact data of an enterprise,
// not modal, on top of the other windows.

#include "alarmdesk/core/enterprise_card.h"

#include <QWidget>

#include <array>

class QLineEdit;

namespace alarmdesk::ui {

class EnterpriseCardWindow final : public QWidget
{
    Q_OBJECT
public:
    explicit EnterpriseCardWindow(QWidget* parent = nullptr);

    // Fills the fields (the last card that arrived wins) and shows the window.
    void showCard(const CardTexts& texts);
    QString fieldText(int index) const;

private:
    std::array<QLineEdit*, CardFields.size()> m_edits{};
};

} // namespace alarmdesk::ui
