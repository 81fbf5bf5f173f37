/*
 * Edits a table field's lookup list (names, codes and usage counts) shown in a three-column grid.
 * This editor never changes its list itself. Saves and deletions go to the table as
 * SendLookupChange or SendLookupDelete, and the grid refills only when lookupListLoaded reports
 * the same field again. The Browsing, Adding and Editing modes drive the button captions and the
 * edit line. Every refill and every action ends in Browsing.
 */
#include "lookup_editor.h"

#include "client/qt/qtext.h"
#include "edit_buttons.h"
#include "records/fieldgfb.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace controls {

void LookupListModel::setEntries(std::vector<Entry> entries)
{
    // The reset brackets the swap, so attached views drop their old indexes and rows.
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

QVariant LookupListModel::cell(int row, int column, int role) const
{
    // Only the display role has values; rows past the end give an empty value.
    if (role != Qt::DisplayRole || row >= static_cast<int>(m_entries.size()))
        return {};
    const Entry& entry = m_entries[static_cast<std::size_t>(row)];
    switch (column) {
    // Column 0 is the one-based position, not the code; row 0 shows "1". Column 1 is the usage
    // count, and any other column is the name.
    case 0: return QString::number(row + 1);
    case 1: return QString::number(entry.usage);
    default: return client::toQt(entry.name);
    }
}

QVariant LookupListModel::header(int column, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    static const char* const titles[] = {"№", "Исп.", "Наименование"};
    return QString::fromUtf8(titles[column]);
}

TGFAdvEditSpr::TGFAdvEditSpr(QWidget* parent) : QGroupBox(parent)
{
    auto* layout = new QVBoxLayout(this);
    m_model = new LookupListModel(this);
    m_grid = new QTableView(this);
    m_grid->setModel(m_model);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setColumnWidth(0, 30);
    m_grid->setColumnWidth(1, 40);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_grid, 1);
    m_edit = new QLineEdit(this);
    m_edit->setReadOnly(true);
    layout->addWidget(m_edit);
    auto* buttons = makeEditButtons(this, m_buttons);
    layout->addLayout(buttons);
    connect(m_buttons[0], &QPushButton::clicked, this, &TGFAdvEditSpr::firstButton);
    connect(m_buttons[1], &QPushButton::clicked, this, &TGFAdvEditSpr::secondButton);
    connect(m_buttons[2], &QPushButton::clicked, this, &TGFAdvEditSpr::thirdButton);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { cellSelected(current.row(), current.column()); });
    confirmDelete = [this] { return confirmDeletion(this); };
    setMode(Mode::Browsing);
}

void TGFAdvEditSpr::bind(records::TGFBaseC* table, std::string fieldName)
{
    // The field name is set before binding because refill looks the field up by it.
    m_fieldName = std::move(fieldName);
    m_binding.bind(table);
    refill();
}

void TGFAdvEditSpr::lookupListLoaded(records::TGFBaseC&, const records::FieldGFB& field)
{
    if (field.Name() == m_fieldName)
        refill();
}

void TGFAdvEditSpr::tableDestroyed(records::TGFBaseC&)
{
    // Once the table is gone the grid empties and the buttons fall back to the browsing state with
    // no selection.
    m_model->setEntries({});
    setMode(Mode::Browsing);
}

void TGFAdvEditSpr::refill()
{
    std::vector<LookupListModel::Entry> entries;
    records::TGFBaseC* table = m_binding.table();
    const records::FieldGFB* field = table ? table->FindField(m_fieldName) : nullptr;
    if (field) {
        const auto& names = field->LookupNames();
        const auto& codes = field->LookupCodes();
        const auto& usage = field->UsageCounts();
        // Names and codes are paired by index and the loop stops at the shorter list; a missing
        // usage count becomes 0. For example, 3 names, 2 codes and 1 count give two entries, the
        // second with usage 0.
        for (std::size_t i = 0; i < names.size() && i < codes.size(); ++i)
            entries.push_back({names[i], codes[i], i < usage.size() ? usage[i] : 0});
    }
    m_model->setEntries(std::move(entries));
    setMode(Mode::Browsing);
}

int TGFAdvEditSpr::selectedRow() const
{
    const int row = m_grid->currentIndex().row();
    // Returns -1 when there is no current index, or when it points past the entries, for example
    // after a refill shortened the list.
    return row >= 0 && row < static_cast<int>(m_model->entries().size()) ? row : -1;
}

void TGFAdvEditSpr::cellSelected(int row, int column)
{
    // Selections are reported only while browsing over a non-empty list. OnSSCellMy receives the
    // column first, then the row.
    if (m_model->entries().empty() || m_mode != Mode::Browsing)
        return;
    if (OnSSCellMy)
        OnSSCellMy(column, row);
    // Refreshes the buttons and the edit line for the newly selected row.
    setMode(Mode::Browsing);
}

void TGFAdvEditSpr::setMode(Mode mode)
{
    m_mode = mode;
    const bool browsing = mode == Mode::Browsing;
    const int row = selectedRow();
    m_buttons[0]->setText(browsing ? QStringLiteral("Новый") : QStringLiteral("Сохранить"));
    m_buttons[1]->setText(browsing ? QStringLiteral("Редактирование") : QStringLiteral("Отменить"));
    // Edit needs a selected row while browsing; Cancel is always enabled in the other modes.
    m_buttons[1]->setEnabled(!browsing || row >= 0);
    // An entry that records still use cannot be deleted.
    m_buttons[2]->setEnabled(browsing && row >= 0 && m_model->entries()[static_cast<std::size_t>(row)].usage == 0);
    m_grid->setEnabled(browsing);
    m_edit->setReadOnly(browsing);
    if (browsing)
        m_edit->setText(row >= 0 ? client::toQt(m_model->entries()[static_cast<std::size_t>(row)].name) : QString());
}

void TGFAdvEditSpr::firstButton()
{
    records::TGFBaseC* table = m_binding.table();
    if (m_mode == Mode::Browsing) {
        setMode(Mode::Adding);
        m_edit->clear();
        m_edit->setFocus();
        return;
    }
    const std::string name = client::fromQt(m_edit->text().trimmed());
    const int row = selectedRow();
    if (table && !name.empty()) {
        // Adding sends code 0, and renaming sends the selected entry's code. With no table, a
        // blank name or no selected row, nothing is sent. The grid itself changes only when the
        // server's list comes back.
        if (m_mode == Mode::Adding)
            table->SendLookupChange(m_fieldName, records::LookupOperation::Add, 0, name);
        else if (row >= 0)
            table->SendLookupChange(m_fieldName, records::LookupOperation::Rename,
                                    m_model->entries()[static_cast<std::size_t>(row)].code, name);
    }
    setMode(Mode::Browsing);
}

void TGFAdvEditSpr::secondButton()
{
    if (m_mode != Mode::Browsing) {
        setMode(Mode::Browsing); // cancel
        return;
    }
    if (selectedRow() < 0)
        return;
    setMode(Mode::Editing);
    m_edit->setFocus();
}

void TGFAdvEditSpr::thirdButton()
{
    records::TGFBaseC* table = m_binding.table();
    const int row = selectedRow();
    // The Delete button's rule is checked again here: browsing, a selected row and a usage count
    // of zero.
    if (!table || m_mode != Mode::Browsing || row < 0 || m_model->entries()[static_cast<std::size_t>(row)].usage != 0)
        return;
    if (confirmDelete && confirmDelete())
        table->SendLookupDelete(m_fieldName, m_model->entries()[static_cast<std::size_t>(row)].code);
}

} // namespace controls
