#pragma once
// TGFButtonGroup / TGFAdvButtonGroup: "Новый", "Редактирование" and "Удаление" over one table's
// editing cycle (append, edit, save, cancel, delete with a confirmation).

#include "records/tableobserver.h"
#include "records/tgfbasec.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace controls {

class TGFButtonGroup final : public QWidget, private records::TableObserver
{
    Q_OBJECT
public:
    explicit TGFButtonGroup(QWidget* parent = nullptr);

    void bind(records::TGFBaseC* table);
    records::TGFBaseC* table() const { return m_binding.table(); }
    QPushButton* button(int index) const { return index >= 0 && index < 3 ? m_buttons[index] : nullptr; }
    // Asked before a deletion; the default asks the operator. Tests answer for them.
    std::function<bool()> confirmDelete;

private:
    void viewRebuilt(records::TGFBaseC& table, int) override { browsing(table); }
    void editCancelled(records::TGFBaseC& table) override { browsing(table); }
    void writeReleased(records::TGFBaseC& table) override { browsing(table); }
    void tableDestroyed(records::TGFBaseC&) override;

    void firstButton();
    void secondButton();
    void thirdButton();
    void browsing(const records::TGFBaseC& table);
    void editingLook();

    QPushButton* m_buttons[3] = {};
    records::TableBinding m_binding{*this};
};
using TGFAdvButtonGroup = TGFButtonGroup;

} // namespace controls
