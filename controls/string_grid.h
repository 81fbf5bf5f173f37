#pragma once
// TGFStringGrid: a grid over the view of one table, its columns from the grid's ".sgi" file.
// The grid follows the table (rows, current record, edit state) and moves the table's cursor
// when the operator selects a row; a press on a column title sorts the table by that column.

#include "client/grid_columns.h"
#include "client/qt/grid_model.h"
#include "records/tableobserver.h"
#include "records/tgfbasec.h"

#include <QStyledItemDelegate>
#include <QTableView>

#include <filesystem>
#include <string>
#include <vector>

namespace controls {

class BoundGridModel final : public client::GridModel
{
public:
    static constexpr int EmailRole = Qt::UserRole + 1;  // a text with "@" and ".": underlined blue
    static constexpr int MarkedRole = Qt::UserRole + 2; // "p_d" bit 64: drawn on grey

    explicit BoundGridModel(QObject* parent = nullptr) : GridModel(parent) {}
    void setColumns(std::vector<client::GridColumn> columns);
    const std::vector<client::GridColumn>& columnsOf() const { return m_columns; }
    void setTable(records::TGFBaseC* table);
    records::TGFBaseC* table() const { return m_table; }

    // For painting without a heap allocation per cell: the cell's text written into `out`
    // (whose buffer is reused), whether the row's record is marked, the column's alignment.
    void cellText(int row, int column, QString& out) const;
    bool marked(int row) const;
    Qt::Alignment alignment(int column) const;
    bool hasRows() const { return m_table && m_table->Count() > 0; }

private:
    // The title row aside, at least one row: an empty view shows one blank row.
    int rows() const override;
    int columns() const override { return static_cast<int>(m_columns.size()); }
    QVariant cell(int row, int column, int role) const override;
    QVariant header(int column, int role) const override;
    QString text(int row, const client::GridColumn& column) const;

    records::TGFBaseC* m_table = nullptr;
    std::vector<client::GridColumn> m_columns;
};

// Paints a cell as the grid's Part asks: black on white, white on blue when selected, grey (navy)
// for a marked record, and texts with "@" and "." underlined in blue (white when selected).
class BoundGridDelegate final : public QStyledItemDelegate
{
public:
    BoundGridDelegate(const BoundGridModel& model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const BoundGridModel& m_model;
    // Reused from cell to cell: painting a screen allocates nothing per cell.
    mutable QString m_text;
    mutable QFont m_font;
    mutable QFont m_underlined;
};

class TGFStringGrid final : public QTableView, private records::TableObserver
{
    Q_OBJECT
public:
    explicit TGFStringGrid(QWidget* parent = nullptr);

    // The component's name; its columns come from "<folder>/<name>.sgi" when that file exists.
    void setComponentName(const std::string& name, const std::filesystem::path& folder = ".");
    void setColumns(std::vector<client::GridColumn> columns);
    // Binds the grid to a table (nullptr: to none). A table that goes away unbinds itself.
    void setTable(records::TGFBaseC* table);
    records::TGFBaseC* table() const { return m_binding.table(); }
    BoundGridModel* gridModel() const { return m_model; }

private:
    // TableObserver
    void viewRebuilt(records::TGFBaseC& table, int previousRecord) override;
    void recordIndexChanged(records::TGFBaseC& table) override;
    void appendStarted(records::TGFBaseC&) override { setEnabled(false); }
    void editStarted(records::TGFBaseC&) override { setEnabled(false); }
    void editCancelled(records::TGFBaseC&) override { setEnabled(true); }
    void writeReleased(records::TGFBaseC&) override { setEnabled(true); }
    void tableDestroyed(records::TGFBaseC&) override;

    void applyWidths();
    void selectCurrentRecord();
    void rowChosen(int row);
    void titlePressed(int column);

    BoundGridModel* m_model = nullptr;
    records::TableBinding m_binding{*this};
    bool m_following = false; // the grid moves its selection: not the operator
};

} // namespace controls
