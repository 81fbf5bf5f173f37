/*
 * Builds the events panel: the event grid on the left, taking all the spare width, and a column of
 * two checkable filter buttons on the right. The grid reads its cells through EventListModel and
 * is painted by EventListDelegate. The buttons are in one exclusive button group whose ids are
 * EventFilter values, so a click reports the chosen filter through filterChosen. showEvents
 * redraws the grid from the list and moves the selection to the list's current row.
 */
#include "event_panel.h"

#include "event_list_model.h"
#include "grid_painting.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace alarmdesk::ui {

namespace {
constexpr int RowHeight = 18;
constexpr int ButtonWidth = 111;
constexpr int ButtonHeight = 20;

} // namespace

EventPanel::EventPanel(const EventList& events, const DayArchive& archive, QWidget* parent)
    : QWidget(parent), m_events(events)
{
    setObjectName("PanelEvents");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_grid = new QTableView(this);
    m_grid->setObjectName("AdvStringGrid4");
    m_model = new EventListModel(events, archive, this);
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new EventListDelegate(m_grid));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setShowGrid(false);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(RowHeight);
    // A minimum equal to the default keeps rows from being made smaller than 18 pixels.
    m_grid->verticalHeader()->setMinimumSectionSize(RowHeight);
    m_grid->horizontalHeader()->setFixedHeight(RowHeight);
    m_grid->horizontalHeader()->setHighlightSections(false);
    // Header texts 2 pixels from the left and 1 from the top.
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->horizontalHeader()->setStyleSheet("QHeaderView::section { padding-left: 2px; padding-top: 1px; }");
    // The small grid font lets date and time fit the source and local time columns.
    QFont small = m_grid->font();
    small.setPointSize(8);
    small.setStretch(QFont::SemiCondensed);
    m_grid->setFont(small);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (int c = 0; c < EventList::NUM_COLUMNS; ++c)
        m_grid->setColumnWidth(c, EventList::ColumnWidths[c]);
    layout->addWidget(m_grid, 1);

    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    auto* group = new QButtonGroup(this);
    auto* all = new QPushButton(QStringLiteral("Все"), this);
    all->setObjectName("AdvGlowButtonEventsAll");
    auto* onObject = new QPushButton(QStringLiteral("На объекте"), this);
    onObject->setObjectName("AdvGlowButtonEventsObject");
    // Ids count up from EventFilter::All in button order: "Все" gets All and "На объекте" the
    // value after it. The enum must keep that order.
    int id = static_cast<int>(EventFilter::All);
    for (QPushButton* button : {all, onObject}) {
        button->setFixedSize(ButtonWidth, ButtonHeight);
        button->setCheckable(true);
        group->addButton(button, id++);
        right->addWidget(button);
    }
    // The panel starts with all events shown.
    all->setChecked(true);
    right->addStretch();
    layout->addLayout(right);

    // The button's id is turned back into the filter it stands for.
    connect(group, &QButtonGroup::idClicked, this,
            [this](int filter) { emit filterChosen(static_cast<EventFilter>(filter)); });
}

void EventPanel::showEvents()
{
    // Updates are off while the model resets and the selection moves, so the grid is repainted
    // once at the end and not in between.
    m_grid->setUpdatesEnabled(false);
    m_model->reset();
    // The list counts grid rows with the header as row 0, the same offset rows() uses, so its
    // current grid row 1 is model row 0.
    const QModelIndex current = m_model->index(m_events.currentGridRow() - 1, 0);
    // ClearAndSelect with Rows leaves only that one whole row selected.
    m_grid->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_grid->scrollTo(current);
    m_grid->setUpdatesEnabled(true);
}

void EventPanel::setTablesPresent(bool present)
{
    m_model->setTablesPresent(present);
}

} // namespace alarmdesk::ui
