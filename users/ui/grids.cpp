/*
 * Puts UserBase into Qt item views. One model class serves all four grids by switching on its
 * Kind. It shifts Qt's 0-based rows by one, because UserBase counts its title row as row 0. Cell
 * text is fetched on demand and converted from Windows-1251, and the window resets a model
 * whenever UserBase reports a redraw. A delegate paints the users grid's marks column from
 * UserBase::userMarks, and makeGrid gives every grid the same look and selection rules.
 */
#include "grids.h"

#include "client/qt/qtext.h"

#include <QHeaderView>
#include <QPainter>

namespace users::ui {

namespace {
constexpr int RowHeight = 18;
// Colour of a set mark; marks that are not set are drawn in black.
const QColor MarkOn(0x00, 0x80, 0x00);
} // namespace

UserBaseGridModel::UserBaseGridModel(Kind kind, const UserBase& base, QStringList titles, QObject* parent)
    : GridModel(parent), m_kind(kind), m_base(base), m_titles(std::move(titles))
{
}

void UserBaseGridModel::setTitles(QStringList titles)
{
    m_titles = std::move(titles);
    // The column count is the number of titles, so every header is announced as changed.
    emit headerDataChanged(Qt::Horizontal, 0, columns() - 1);
}

int UserBaseGridModel::rows() const
{
    switch (m_kind) {
    // UserBase counts the title row and Qt's header does not, so one is subtracted: 3 users give
    // userRows 4 and a grid of 3 rows.
    case Kind::Users: return m_base.userRows() - 1;
    case Kind::Levels: return m_base.levelRows() - 1;
    case Kind::Modules: return m_base.moduleRows() - 1;
    case Kind::Actions: return m_base.actionRows() - 1;
    }
    return 0;
}

QVariant UserBaseGridModel::cell(int row, int column, int role) const
{
    // Only display text is supplied; the view uses its defaults for every other role.
    if (role != Qt::DisplayRole)
        return {};
    switch (m_kind) {
    case Kind::Users: return client::toQt(m_base.userCell(row + 1, column));
    case Kind::Levels: return client::toQt(m_base.levelCell(row + 1, column));
    case Kind::Modules: return client::toQt(m_base.moduleCell(row + 1, column));
    case Kind::Actions: return client::toQt(m_base.actionCell(row + 1, column));
    }
    return {};
}

QVariant UserBaseGridModel::header(int column, int role) const
{
    // Columns past the end of the titles have no header text.
    if (role != Qt::DisplayRole || column >= m_titles.size())
        return {};
    return m_titles[column];
}

void ControlMarksDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Qt row r is UserBase row r + 1.
    const auto marks = m_base.userMarks(index.row() + 1);
    if (!marks) {
        // Without marks, the cell paints normally with the text that userCell gave.
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The background and the selection are painted with the text removed, and the marks are then
    // drawn over them.
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    plain.text.clear();
    QStyledItemDelegate::paint(painter, plain, index);
    painter->save();
    for (int kind = 0; kind < DeskKinds; ++kind) {
        const std::size_t k = static_cast<std::size_t>(kind);
        painter->setPen((*marks)[k] ? MarkOn : QColor(Qt::black));
        // Each mark starts MarkOffsets[k] pixels from the cell's left edge.
        const QRect text = option.rect.adjusted(MarkOffsets[k], 0, 0, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(MarkTexts[k]));
    }
    painter->restore();
}

QTableView* makeGrid(const char* objectName, QAbstractItemModel* model, std::initializer_list<int> widths, QWidget* parent)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(objectName);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    // The vertical header is hidden, but its section size still sets the row height.
    grid->verticalHeader()->setDefaultSectionSize(RowHeight);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setStyleSheet(QStringLiteral("QTableView { background: white; }"));
    int column = 0;
    for (int width : widths)
        grid->setColumnWidth(column++, width);
    // After the fixed widths, the last column stretches to fill the grid.
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

} // namespace users::ui
