/*
 * Shows the controlled-users table in a fixed, modal five-column grid. setUsers copies each row of
 * the given table into the model between a begin and end model reset, so the view rereads
 * everything afterwards. cell then serves only those copies, colouring a row dark green while its
 * user is active and red otherwise. The window owns the grid and the model and only hands
 * showUsers on to the model.
 */
#include "controlled_users_window.h"

#include "client/qt/qtext.h"

#include <QColor>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace alarmdesk::ui {

namespace {
// Starting pixel widths of the five columns, in header order; the operator can still drag them
// wider or narrower.
constexpr int ColumnWidths[] = {27, 189, 178, 115, 104};
const char* const HeaderTexts[] = {"№", "Пользователь", "Активность", "Модуль", "Время"};
} // namespace

void ControlledUsersModel::setUsers(const ControlledUsers& users)
{
    beginResetModel();
    // Clearing first means a shorter table leaves no rows of the previous one behind.
    m_rows.clear();
    for (int r = 0; r < users.count(); ++r)
        m_rows.push_back(users.row(r));
    endResetModel();
}

QVariant ControlledUsersModel::cell(int row, int column, int role) const
{
    // With an empty table this is the placeholder row that rows() keeps: painted white, with no
    // text.
    if (row >= static_cast<int>(m_rows.size()))
        return role == Qt::BackgroundRole ? QVariant(QColor(Qt::white)) : QVariant();
    const ControlledUserRow& user = m_rows[static_cast<std::size_t>(row)];
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0: return client::toQt(user.number);
        case 1: return client::toQt(user.name);
        case 2: return client::toQt(user.activity);
        case 3: return client::toQt(user.module);
        default: return QString(); // "Время": nothing in "cuser" belongs there
        }
    case Qt::ForegroundRole:
        return user.active ? QColor(0, 128, 0) : QColor(255, 0, 0);
    default:
        return {};
    }
}

QVariant ControlledUsersModel::header(int column, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // The column is below 5 because columns() fixes the count, so the index stays inside
    // HeaderTexts.
    return QString::fromUtf8(HeaderTexts[column]);
}

ControlledUsersWindow::ControlledUsersWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("TForm10");
    setWindowTitle(QStringLiteral("Контролируемые пользователи"));
    setFixedSize(635, 300);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new QTableView(this);
    m_grid->setObjectName("AdvStringGrid1");
    m_model = new ControlledUsersModel(this);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(18);
    m_grid->horizontalHeader()->setFixedHeight(18);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    for (int c = 0; c < 5; ++c)
        m_grid->setColumnWidth(c, ColumnWidths[c]);
    layout->addWidget(m_grid);
}

void ControlledUsersWindow::showUsers(const ControlledUsers& users)
{
    m_model->setUsers(users);
}

} // namespace alarmdesk::ui
