/*
 * Implements the grid over one table's view: BoundGridModel maps grid rows and columns onto field
 * values, BoundGridDelegate paints each cell straight from that model, and TGFStringGrid ties both
 * to a QTableView and to the table through its binding. Grid rows count from 0 and the table's
 * record indices from 1, so every crossing adds or subtracts one. Changes flow both ways: table
 * notifications move the selection, and a row the operator selects sets the table's record index.
 * m_following and the table's grid-sync flag keep each direction from echoing back into the other.
 * A title press sets the table's sort, and the view rebuild that follows refreshes the grid.
 */
#include "string_grid.h"

#include "client/qt/coloured_header.h"
#include "client/qt/qtext.h"
#include "records/cp1251.h"
#include "records/fieldgfb.h"
#include "records/fieldtypes.h"

#include <QHeaderView>
#include <QPainter>
#include <QSignalBlocker>

namespace controls {

namespace {

// Right and Center map to their Qt flags; every other value falls to left. Left and right are also
// vertically centred.
Qt::Alignment toQt(client::CellAlignment alignment)
{
    switch (alignment) {
    case client::CellAlignment::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case client::CellAlignment::Center: return Qt::AlignCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// A record counts as marked when this bit of its "p_d" integer is set: 64 or 65 mark it, 63 does
// not.
constexpr int MarkedBit = 64; // of "p_d"

} // namespace

// The reset makes the view drop its cached column count and headers, since columns() reads
// m_columns directly.
void BoundGridModel::setColumns(std::vector<client::GridColumn> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

// setTable(nullptr) is how the grid drops a destroyed table; the reset stops the view from asking
// the old table for rows.
void BoundGridModel::setTable(records::TGFBaseC* table)
{
    beginResetModel();
    m_table = table;
    endResetModel();
}

int BoundGridModel::rows() const
{
    const int count = m_table ? m_table->Count() : 0;
    // Never fewer than one row: with no table or an empty view the grid shows one blank row, and
    // cell() answers it with empty values.
    return count > 0 ? count : 1;
}

namespace {

// Windows-1251 bytes into the buffer, which keeps its capacity from cell to cell.
void decodeInto(std::string_view bytes, QString& out)
{
    // Each Windows-1251 byte becomes exactly one UTF-16 unit, so the sizes match (5 bytes give 5
    // characters), and writing through data() reuses the buffer's storage.
    out.resize(static_cast<qsizetype>(bytes.size()));
    QChar* chars = out.data();
    for (std::size_t i = 0; i < bytes.size(); ++i)
        chars[i] = QChar(static_cast<char16_t>(records::cp1251::toUnicode(static_cast<unsigned char>(bytes[i]))));
}

} // namespace

void BoundGridModel::cellText(int row, int column, QString& out) const
{
    // Cleared first, so every early return leaves an empty text rather than the previous cell's.
    out.resize(0);
    if (!hasRows() || row < 0 || row >= m_table->Count() || column < 0 || column >= columns())
        return;
    const client::GridColumn& c = m_columns[static_cast<std::size_t>(column)];
    if (c.isRowNumber()) {
        // Row numbers are shown from 1: grid row 0 reads "1".
        out.setNum(row + 1);
        return;
    }
    // The table addresses records from 1, hence row + 1; without a field the cell stays blank.
    records::FieldGFB* field = m_table->FieldAtRow(c.field, row + 1);
    if (!field)
        return;
    if (field->Type() == records::gfText || field->Type() == records::gfVarText) {
        // Text fields are read as a byte view of the record that the view's row points at, so no
        // std::string is built for them.
        decodeInto(field->TextViewAt(m_table->View()[static_cast<std::size_t>(row)]), out);
        return;
    }
    // A non-negative decimal count from the column format fixes the digits of single-precision
    // values, e.g. 2 turns 3.14159 into "3.14"; a negative count falls through to the field's
    // string form.
    const int decimals = client::formatDecimals(c.format);
    if (field->Type() == records::gfSingle && decimals >= 0) {
        out.setNum(static_cast<double>(field->AsFloat()), 'f', decimals);
        return;
    }
    decodeInto(field->AsString(), out); // numbers and short values: no heap beyond the buffer
}

bool BoundGridModel::marked(int row) const
{
    if (!hasRows() || row < 0 || row >= m_table->Count())
        return false;
    // The flag field is looked up by name on every call; a table without "p_d" has no marked rows.
    records::FieldGFB* flags = m_table->FindField("p_d");
    return flags && (flags->IntegerAt(m_table->View()[static_cast<std::size_t>(row)]) & MarkedBit) != 0;
}

Qt::Alignment BoundGridModel::alignment(int column) const
{
    return column >= 0 && column < columns() ? toQt(m_columns[static_cast<std::size_t>(column)].cellAlignment)
                                             : Qt::AlignLeft | Qt::AlignVCenter;
}

// The allocating counterpart of cellText, used for the model's roles; unlike cellText it reads
// text fields through AsString like every other type.
QString BoundGridModel::text(int row, const client::GridColumn& column) const
{
    if (column.isRowNumber())
        return QString::number(row + 1);
    records::FieldGFB* field = m_table->FieldAtRow(column.field, row + 1);
    if (!field)
        return {};
    const int decimals = client::formatDecimals(column.format);
    if (field->Type() == records::gfSingle && decimals >= 0)
        return QString::number(static_cast<double>(field->AsFloat()), 'f', decimals);
    return client::toQt(field->AsString());
}

QVariant BoundGridModel::cell(int row, int column, int role) const
{
    if (!m_table || m_table->Count() == 0)
        return {}; // an empty view: blank cells
    const client::GridColumn& c = m_columns[static_cast<std::size_t>(column)];
    switch (role) {
    case Qt::DisplayRole:
        return text(row, c);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(toQt(c.cellAlignment));
    case EmailRole: {
        const QString shown = text(row, c);
        return shown.contains(QLatin1Char('@')) && shown.contains(QLatin1Char('.'));
    }
    case MarkedRole:
        return marked(row);
    default:
        return {};
    }
}

QVariant BoundGridModel::header(int column, int role) const
{
    const client::GridColumn& c = m_columns[static_cast<std::size_t>(column)];
    // The title is highlighted only while the table is sorted by exactly this column's field; a
    // column with no field never is.
    const bool sortedHere = m_table && m_table->Sorted() && !c.field.empty() && m_table->Sort() == c.field;
    switch (role) {
    case Qt::DisplayRole: return client::toQt(c.title);
    case Qt::TextAlignmentRole: return QVariant::fromValue(toQt(c.titleAlignment));
    case Qt::ForegroundRole: return sortedHere ? QColor(Qt::white) : QColor(Qt::black);
    case Qt::BackgroundRole: return sortedHere ? QColor(Qt::gray) : QColor(0xC0, 0xC0, 0xC0);
    default: return {};
    }
}

void BoundGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Works from the model rather than the index's data, so painting a cell builds no QVariant;
    // m_text and both fonts are reused from cell to cell.
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool marked = m_model.marked(index.row());
    m_model.cellText(index.row(), index.column(), m_text);
    const bool email = m_text.contains(QLatin1Char('@')) && m_text.contains(QLatin1Char('.'));
    // A marked record keeps a navy selection, darker than the blue of an unmarked selected row, so
    // the mark stays visible while selected.
    const QColor background = marked ? (selected ? QColor(0, 0, 128) : QColor(Qt::gray))
                                     : (selected ? QColor(0, 0, 255) : QColor(Qt::white));
    // Selection wins over the email colour: a selected email is drawn white.
    const QColor pen = selected ? QColor(Qt::white) : (email ? QColor(0, 0, 255) : QColor(Qt::black));
    painter->fillRect(option.rect, background);
    // The underlined copy is rebuilt only when the view's font changes, not for every cell.
    if (m_font != option.font) {
        m_font = option.font;
        m_underlined = option.font;
        m_underlined.setUnderline(true);
    }
    painter->setFont(email ? m_underlined : m_font);
    painter->setPen(pen);
    // One pixel from the edge on the side the column is aligned to.
    painter->drawText(option.rect.adjusted(1, 0, -1, 0), static_cast<int>(m_model.alignment(index.column())), m_text);
}

TGFStringGrid::TGFStringGrid(QWidget* parent) : QTableView(parent)
{
    // The model exists before the delegate, which keeps a reference to it for as long as it lives.
    m_model = new BoundGridModel(this);
    setHorizontalHeader(new client::ColouredHeaderView(this));
    setModel(m_model);
    setItemDelegate(new BoundGridDelegate(*m_model, this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setFixedHeight(16 + 2);
    horizontalHeader()->setSectionsClickable(true);
    // Both connections act through the binding's table, so they do nothing while the grid is
    // unbound.
    connect(horizontalHeader(), &QHeaderView::sectionPressed, this, &TGFStringGrid::titlePressed);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { rowChosen(current.row()); });
}

void TGFStringGrid::setComponentName(const std::string& name, const std::filesystem::path& folder)
{
    setObjectName(QString::fromStdString(name));
    // The object name is also the file stem: name "orders" reads "<folder>/orders.sgi".
    setColumns(client::readGridColumns(folder / (name + ".sgi")));
}

void TGFStringGrid::setColumns(std::vector<client::GridColumn> columns)
{
    m_model->setColumns(std::move(columns));
    applyWidths();
}

void TGFStringGrid::applyWidths()
{
    const auto& columns = m_model->columnsOf();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // A percentage width is taken of the viewport's current width, e.g. 25 of an 800-pixel
        // viewport gives 200; in this file widths are applied only from setColumns.
        const int width = columns[c].percent ? viewport()->width() * columns[c].width / 100 : columns[c].width;
        setColumnWidth(static_cast<int>(c), width);
    }
}

void TGFStringGrid::setTable(records::TGFBaseC* table)
{
    // The binding is set before the model so later notifications reach this grid; enabling undoes
    // a disable left by an edit on a previous table.
    m_binding.bind(table);
    m_model->setTable(table);
    setEnabled(true);
    selectCurrentRecord();
}

void TGFStringGrid::viewRebuilt(records::TGFBaseC& table, int)
{
    // Setting the same table again resets the model, so a rebuilt view (after a sort, say) is read
    // afresh before the current record is selected.
    m_model->setTable(&table);
    selectCurrentRecord();
}

void TGFStringGrid::recordIndexChanged(records::TGFBaseC& table)
{
    // Follows the table only while grid sync is on; rowChosen turns it off while it moves the
    // table itself.
    if (table.GridSyncEnabled())
        selectCurrentRecord();
}

void TGFStringGrid::tableDestroyed(records::TGFBaseC&)
{
    // The binding already forgot the table: the model must not keep it either.
    m_model->setTable(nullptr);
}

void TGFStringGrid::selectCurrentRecord()
{
    records::TGFBaseC* table = m_binding.table();
    if (!table || table->Count() == 0)
        return;
    m_following = true;
    // Record indices below 1 are clamped, so index 0 and index 1 both select grid row 0;
    // m_following marks the resulting row change as the grid's own so rowChosen ignores it.
    selectRow(std::max(table->RecordIndex(), 1) - 1);
    m_following = false;
}

void TGFStringGrid::rowChosen(int row)
{
    records::TGFBaseC* table = m_binding.table();
    if (m_following || !table || row < 0 || row >= table->Count())
        return;
    // The table's move would move the grid again: not while the grid itself moves it.
    const bool sync = table->GridSyncEnabled();
    table->SetGridSyncEnabled(false);
    table->SetRecordIndex(row + 1);
    table->SetGridSyncEnabled(sync);
}

void TGFStringGrid::titlePressed(int column)
{
    records::TGFBaseC* table = m_binding.table();
    const auto& columns = m_model->columnsOf();
    // Columns with no field, such as the row number, cannot sort.
    if (!table || column < 0 || column >= static_cast<int>(columns.size()) || columns[static_cast<std::size_t>(column)].field.empty())
        return;
    table->SetSort(columns[static_cast<std::size_t>(column)].field);
    table->SetSorted(true); // the view is rebuilt, and the grid with it (viewRebuilt)
}

} // namespace controls
