#pragma once
// TGFAdvEditSpr, the lookup-list editor of one table field: the field's lookup names with how
// many records use each, an edit line and the three buttons. New and Edit send their change to
// the server; the list itself changes only when the server sends the field's column again.

#include "client/qt/grid_model.h"
#include "records/tableobserver.h"
#include "records/tgfbasec.h"

#include <QGroupBox>

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QTableView;

namespace controls {

class LookupListModel final : public client::GridModel
{
public:
    struct Entry
    {
        std::string name; // Windows-1251
        uint32_t code = 0;
        int32_t usage = 0;
    };
    explicit LookupListModel(QObject* parent = nullptr) : GridModel(parent) {}
    void setEntries(std::vector<Entry> entries);
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    int rows() const override { return std::max(static_cast<int>(m_entries.size()), 1); }
    int columns() const override { return 3; }
    QVariant cell(int row, int column, int role) const override;
    QVariant header(int column, int role) const override;

    std::vector<Entry> m_entries;
};

class TGFAdvEditSpr final : public QGroupBox, private records::TableObserver
{
    Q_OBJECT
public:
    explicit TGFAdvEditSpr(QWidget* parent = nullptr);

    void bind(records::TGFBaseC* table, std::string fieldName);
    const LookupListModel& list() const { return *m_model; }
    QTableView* grid() const { return m_grid; }
    QLineEdit* editLine() const { return m_edit; }
    QPushButton* button(int index) const { return index >= 0 && index < 3 ? m_buttons[index] : nullptr; }
    // Asked before a deletion; the default asks the operator. Tests answer for them.
    std::function<bool()> confirmDelete;
    // OnSSCellMy: a cell was selected while the list is not empty (column, row).
    std::function<void(int column, int row)> OnSSCellMy;

private:
    enum class Mode { Browsing, Adding, Editing };
    void lookupListLoaded(records::TGFBaseC& table, const records::FieldGFB& field) override;
    void tableDestroyed(records::TGFBaseC&) override;
    void refill();
    void cellSelected(int row, int column);
    void setMode(Mode mode);
    void firstButton();
    void secondButton();
    void thirdButton();
    int selectedRow() const;

    std::string m_fieldName;
    Mode m_mode = Mode::Browsing;
    LookupListModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_buttons[3] = {};
    records::TableBinding m_binding{*this};
};

} // namespace controls
