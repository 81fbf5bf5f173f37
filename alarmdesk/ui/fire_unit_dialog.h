#pragma once
// The fire-unit window (TForm8): which of the object's three fire units ("ПЧ1" to "ПЧ3") gets
// which unit of the directory; the empty first item removes the unit.

#include "alarmdesk/core/fire_unit_chooser.h"

#include <QDialog>

#include <optional>

class QButtonGroup;
class QComboBox;

namespace alarmdesk::ui {

class FireUnitDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit FireUnitDialog(QWidget* parent = nullptr);

    // Fills the chooser (nothing chosen) and selects "ПЧ1" again.
    void prepare(const FireUnitChooser& units);
    int slot() const;
    // The chosen unit's code; nothing when no item was chosen ("Ок" then counts as "Отмена").
    std::optional<int32_t> chosenCode() const;
    QComboBox* chooser() const { return m_chooser; }

private:
    QButtonGroup* m_slots = nullptr;
    QComboBox* m_chooser = nullptr;
};

} // namespace alarmdesk::ui
