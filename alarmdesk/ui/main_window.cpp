/*
 * Builds the operator's main window and turns its widgets into signals, while the object registry
 * holds the list state: searches, alarm filter, sort column, tree node and selected object. Each
 * change follows one path: the input goes to the registry, the registry rebuilds or selects, the
 * model is reset, and the view's current row is set where the registry says, with signals blocked
 * so nothing feeds back. List methods do nothing until setObjectSource gives a source. The event
 * panel exists only after setAlarmCenter first gets a centre.
 */
#include "main_window.h"

#include "agency_list_model.h"
#include "day_controls.h"
#include "event_panel.h"
#include "grid_painting.h"
#include "link_indicator_widget.h"
#include "no_sound_widget.h"
#include "object_list_model.h"
#include "client/qt/coloured_header.h"
#include "client/qt/qtext.h"

#include "alarmdesk/core/alarm_center.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace alarmdesk::ui {

namespace {

// Pixel widths of the object list's columns by index. The loop in createMiddle reads NUM_COLUMNS
// entries, so that count must not exceed these ten.
constexpr int ObjectColumnWidths[] = {27, 19, 82, 183, 140, 130, 165, 41, 41, 39};
// Tree items keep their node's index in the registry's node list under this role, and
// selectTreeNode receives it back.
constexpr int TreeIdRole = Qt::UserRole + 1;
constexpr int EventPanelHeight = 192;
// Height the event panel opens to when the handle of a folded panel is double-clicked; a folded
// panel is 1 pixel high.
constexpr int EventPanelOpen = 155;
// The clock's left edge sits this many pixels from the pager's right edge.
constexpr int ClockFromRight = 160;

// Returns a framed box with a checkable tool button above a caption label; the button is handed
// out through button when that pointer is non-null.
QWidget* makeToolbar(QWidget* parent, const QString& title, const QString& buttonName, QToolButton** button)
{
    auto* box = new QFrame(parent);
    box->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(1);
    auto* tool = new QToolButton(box);
    tool->setObjectName(buttonName);
    tool->setCheckable(true);
    tool->setText(title);
    tool->setMinimumSize(64, 40);
    layout->addWidget(tool, 0, Qt::AlignHCenter);
    auto* label = new QLabel(title, box);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    if (button)
        *button = tool;
    return box;
}

// Shared settings for the read-only grids: whole-row single selection, no editing and no row
// header. The header height is fixed, and the default row height also serves as the minimum.
void configureGrid(QTableView* view, int headerHeight, int rowHeight)
{
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(rowHeight);
    view->verticalHeader()->setMinimumSectionSize(rowHeight);
    view->horizontalHeader()->setFixedHeight(headerHeight);
    view->horizontalHeader()->setHighlightSections(false);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setWordWrap(false);
}

// Takes an alarm filter button's caption, text colour and border colour from the registry's look;
// a checked button gets a light blue fill.
void styleAlarmButton(QPushButton* button, const AlarmButtonLook& look)
{
    button->setText(client::toQt(look.caption));
    button->setStyleSheet(QString("QPushButton { color: %1; border: 1px solid %2; background: white; }"
                                  "QPushButton:checked { background: #D6E4F5; }")
                              .arg(client::toQColor(look.text).name(), client::toQColor(look.border).name()));
}

} // namespace

MainWindow::MainWindow(ObjectRegistry& registry, const client::TextTable& texts, QWidget* parent)
    : QMainWindow(parent), m_registry(registry), m_texts(texts)
{
    setObjectName("TForm2");
    setWindowTitle(QStringLiteral("КПО Нарвин 8.0 - АРМ ZUV"));
    resize(1226, 765);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createPager());
    layout->addWidget(createFilterPanel());

    m_splitter = new QSplitter(Qt::Vertical, central);
    m_splitter->setObjectName("Splitter1");
    m_splitter->addWidget(createMiddle());
    m_splitter->addWidget(createEventPanel());
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    // Initial split of the 765-pixel window: 573 pixels for the lists and 192 for the event panel.
    // With stretch factors 1 and 0, only the upper part grows with the window.
    m_splitter->setSizes({765 - EventPanelHeight, EventPanelHeight});
    // Handle 1 lies between the two parts; eventFilter catches its double-click.
    m_splitter->handle(1)->installEventFilter(this);
    layout->addWidget(m_splitter, 1);
    setCentralWidget(central);
    createStatusBar();
    createShortcuts();

    // Hidden until a profile or the own fire unit says otherwise.
    m_confirmToolbar->hide();
    m_unitsToolbar->hide();
    m_leftPanel->hide();

    // Centres the window on the primary screen's available area; with no screen it keeps its
    // default position.
    if (auto* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

MainWindow::~MainWindow() = default;

QWidget* MainWindow::createPager()
{
    m_pager = new QFrame(this);
    m_pager->setObjectName("AdvToolBarPager1");
    m_pager->setStyleSheet("#AdvToolBarPager1 { background: #DCE6F4; }");
    auto* layout = new QVBoxLayout(m_pager);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(2);
    m_pagerCaption = new QLabel(QStringLiteral("КПО Нарвин 8.0 - АРМ ZUV"), m_pager);
    m_pagerCaption->setObjectName("PagerCaption");
    m_pagerCaption->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_pagerCaption);

    auto* toolbars = new QHBoxLayout;
    toolbars->setSpacing(4);
    QToolButton* mapsButton = nullptr;
    toolbars->addWidget(makeToolbar(m_pager, QStringLiteral("Карты"), "AdvGlowButtonMaps", &mapsButton));
    connect(mapsButton, &QToolButton::clicked, this, [this, mapsButton] {
        mapsButton->setChecked(false); // a command, not a state
        emit mapsRequested();
    });
    m_confirmToolbar = makeToolbar(m_pager, QStringLiteral("Подтверждение"), "AdvGlowButtonConfirm", &m_confirmButton);
    m_confirmToolbar->setObjectName("AdvToolBarConfirm");
    // Stays disabled until selectCurrentRow or onRowSelected enables it from
    // registry.confirmEnabled().
    m_confirmButton->setEnabled(false);
    m_confirmButton->setToolTip(QStringLiteral("Подтверждение пожара (Ctrl+Enter)\nСледующий объект в пожаре: F8"));
    connect(m_confirmButton, &QToolButton::clicked, this, [this] {
        m_confirmButton->setChecked(false); // a command, not a state
        emit confirmRequested();
    });
    toolbars->addWidget(m_confirmToolbar);
    QToolButton* unitsButton = nullptr;
    m_unitsToolbar = makeToolbar(m_pager, QStringLiteral("Справочник ПЧ"), "AdvGlowButtonUnits", &unitsButton);
    m_unitsToolbar->setObjectName("AdvToolBarUnits");
    connect(unitsButton, &QToolButton::clicked, this, [this, unitsButton] {
        unitsButton->setChecked(false); // a command, not a state
        emit fireUnitDirectoryRequested();
    });
    toolbars->addWidget(m_unitsToolbar);
    toolbars->addStretch();
    layout->addLayout(toolbars);

    // The clock is a child of the pager but belongs to no layout; placeClock positions it by hand
    // over the pager's top right.
    m_clock = new QLabel(QStringLiteral("00:00:00"), m_pager);
    m_clock->setObjectName("LabelClock");
    QFont clockFont = m_clock->font();
    clockFont.setPointSize(14);
    clockFont.setBold(true);
    m_clock->setFont(clockFont);
    m_clock->resize(140, 28);
    return m_pager;
}

QWidget* MainWindow::createFilterPanel()
{
    auto* panel = new QFrame(this);
    panel->setObjectName("Panel2");
    panel->setFixedHeight(33);
    auto* label = new QLabel(QStringLiteral("Выборка"), panel);
    label->move(8, 11);

    const QString hint = QStringLiteral("Наложение фильтра на список объектов");
    m_search1 = new QLineEdit(panel);
    m_search1->setObjectName("Edit1");
    m_search1->setGeometry(68, 8, 141, 19);
    m_search1->setToolTip(hint);
    m_and = new QRadioButton(QStringLiteral("И"), panel);
    m_and->setObjectName("RadioButton1");
    m_and->move(215, 9);
    m_and->setChecked(true);
    auto* orButton = new QRadioButton(QStringLiteral("ИЛИ"), panel);
    orButton->setObjectName("RadioButton2");
    orButton->move(252, 9);
    m_search2 = new QLineEdit(panel);
    m_search2->setObjectName("Edit2");
    m_search2->setGeometry(299, 8, 141, 19);
    m_search2->setToolTip(hint);

    m_day = new DayControls(panel);
    connect(m_day, &DayControls::dayBackClicked, this, &MainWindow::dayBackRequested);
    connect(m_day, &DayControls::dayForwardClicked, this, &MainWindow::dayForwardRequested);
    // The picked date is converted to the core date type before it leaves the window.
    connect(m_day, &DayControls::datePicked, this, [this](QDate date) { emit datePicked(fromQDate(date)); });

    m_usersButton = new QPushButton(panel);
    m_usersButton->setObjectName("AdvGlowButtonUsers");
    m_usersButton->setGeometry(753, 5, 24, 22);
    m_usersButton->setStyleSheet("background: red;");
    m_usersButton->setToolTip(QStringLiteral("Контролируемые пользователи"));
    // Hidden until setControlledUsersButtonVisible shows it.
    m_usersButton->hide();
    connect(m_usersButton, &QPushButton::clicked, this, &MainWindow::controlledUsersRequested);

    for (QLineEdit* edit : {m_search1, m_search2}) {
        // Every keystroke in either box rebuilds the list.
        connect(edit, &QLineEdit::textChanged, this, &MainWindow::rebuildObjectList);
        edit->installEventFilter(this); // double-click empties the box
    }
    // Only "И" is connected. Its toggled signal fires both when it is checked and when "ИЛИ" takes
    // over, so either change rebuilds once.
    connect(m_and, &QRadioButton::toggled, this, &MainWindow::rebuildObjectList);
    return panel;
}

QWidget* MainWindow::createMiddle()
{
    auto* middle = new QWidget(this);
    auto* layout = new QHBoxLayout(middle);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_leftPanel = new QWidget(middle);
    m_leftPanel->setObjectName("PanelLeft");
    m_leftPanel->setFixedWidth(224);
    auto* left = new QVBoxLayout(m_leftPanel);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(2);
    m_tree = new QTreeView(m_leftPanel);
    m_tree->setObjectName("HTMLTreeview1");
    m_tree->setFixedHeight(145);
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(19);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_treeModel = new QStandardItemModel(this);
    m_tree->setModel(m_treeModel);
    left->addWidget(m_tree);
    m_agencyView = new QTableView(m_leftPanel);
    m_agencyView->setObjectName("AdvStringGrid1");
    // The agency model reads the registry directly; showAgencies resets it after the registry
    // changes.
    m_agencyModel = new AgencyListModel(m_registry, m_texts, this);
    m_agencyView->setModel(m_agencyModel);
    configureGrid(m_agencyView, 18, 18);
    m_agencyView->setColumnWidth(0, 27);
    m_agencyView->setColumnWidth(1, 187);
    left->addWidget(m_agencyView, 1);
    // The agency list's popup menu: the enterprise card of the agency under the mouse.
    m_agencyView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_agencyMenu = new QMenu(m_agencyView);
    m_agencyMenu->setObjectName("PopupMenuAgencies");
    QAction* card = m_agencyMenu->addAction(QStringLiteral("Запросить данные по предприятию"));
    card->setObjectName("ActionEnterpriseCard");
    connect(card, &QAction::triggered, this, [this] {
        const QModelIndex current = m_agencyView->currentIndex();
        // Reports -1 when no agency row is current, for example when the menu opens over empty
        // space and nothing was selected before.
        emit enterpriseCardRequested(current.isValid() ? current.row() : -1);
    });
    connect(m_agencyView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = m_agencyView->indexAt(at);
        // A right click on a row first makes that row current, so the card action reports the row
        // under the mouse.
        if (index.isValid())
            m_agencyView->setCurrentIndex(index);
        m_agencyMenu->popup(m_agencyView->viewport()->mapToGlobal(at));
    });
    layout->addWidget(m_leftPanel);

    m_objectView = new QTableView(middle);
    m_objectView->setObjectName("AdvStringGrid2");
    m_objectView->setHorizontalHeader(new client::ColouredHeaderView(m_objectView));
    m_objectModel = new ObjectListModel(m_registry, m_texts, this);
    m_objectView->setModel(m_objectModel);
    m_objectView->setItemDelegate(new ObjectListDelegate(m_objectView));
    m_objectView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_objectMenu = new QMenu(m_objectView);
    m_objectMenu->setObjectName("PopupMenuObjects");
    m_assignUnitAction = m_objectMenu->addAction(QStringLiteral("Задать пожарную часть"));
    m_assignUnitAction->setObjectName("ActionAssignFireUnit");
    m_deleteAction = m_objectMenu->addAction(QStringLiteral("Удалить"));
    m_deleteAction->setObjectName("ActionDeleteObject");
    connect(m_assignUnitAction, &QAction::triggered, this, &MainWindow::assignFireUnitRequested);
    connect(m_deleteAction, &QAction::triggered, this, &MainWindow::deleteObjectRequested);
    connect(m_objectView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Keyboard modifiers are read when the menu is requested, because they decide whether
        // "Удалить" is shown.
        showObjectMenu(at, QGuiApplication::queryKeyboardModifiers());
    });
    configureGrid(m_objectView, 16, 18);
    for (int c = 0; c < ObjectList::NUM_COLUMNS; ++c)
        m_objectView->setColumnWidth(c, ObjectColumnWidths[c]);
    m_objectView->horizontalHeader()->setStretchLastSection(true);
    m_objectView->horizontalHeader()->setSectionsClickable(true);
    layout->addWidget(m_objectView, 1);

    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    auto* group = new QButtonGroup(this);
    m_allButton = new QPushButton(QStringLiteral("Все"), middle);
    m_allButton->setObjectName("AdvGlowButtonAll");
    m_warningButton = new QPushButton(QStringLiteral("Предупреждение"), middle);
    m_warningButton->setObjectName("AdvGlowButtonWarning");
    m_fireButton = new QPushButton(QStringLiteral("Пожар"), middle);
    m_fireButton->setObjectName("AdvGlowButtonFire");
    // The three buttons get consecutive ids starting at AlarmFilter::All, and idClicked casts an
    // id back to AlarmFilter. The enum must therefore keep the all, warning and fire values
    // consecutive in this order.
    int id = static_cast<int>(AlarmFilter::All);
    for (QPushButton* button : {m_allButton, m_warningButton, m_fireButton}) {
        button->setFixedSize(111, 20);
        QFont small = button->font();
        small.setPointSize(8);
        button->setFont(small);
        button->setCheckable(true);
        group->addButton(button, id++);
        right->addWidget(button);
    }
    m_allButton->setChecked(true);
    right->addStretch();
    layout->addLayout(right);

    connect(group, &QButtonGroup::idClicked, this, [this](int filter) {
        m_registry.setAlarmFilter(static_cast<AlarmFilter>(filter));
        rebuildObjectList();
    });
    connect(m_objectView->horizontalHeader(), &QHeaderView::sectionPressed, this, [this](int column) {
        // A column the registry does not sort by leaves the list untouched. Otherwise the rebuild
        // reorders the rows, and the header is repainted so its section colours follow the new
        // sort column.
        if (!m_registry.sortBy(column))
            return;
        rebuildObjectList();
        m_objectView->horizontalHeader()->viewport()->update();
    });
    connect(m_objectView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { onRowSelected(current.row()); });
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // Ignored before setObjectSource. Otherwise the chosen node's index goes to the registry
        // together with the source, and showObjectList redisplays the list without reading the
        // search boxes again.
        if (!current.isValid() || !m_objects)
            return;
        m_registry.selectTreeNode(current.data(TreeIdRole).toInt(), *m_objects);
        showObjectList();
    });
    return middle;
}

QWidget* MainWindow::createEventPanel()
{
    // The event panel itself comes with the alarm side (setAlarmCenter).
    m_eventArea = new QWidget(this);
    // The area starts empty with a zero-margin layout, which setAlarmCenter fills.
    auto* layout = new QVBoxLayout(m_eventArea);
    layout->setContentsMargins(0, 0, 0, 0);
    return m_eventArea;
}

void MainWindow::createStatusBar()
{
    auto* bar = new QStatusBar(this);
    bar->setObjectName("AdvOfficeStatusBar1");
    m_statusPanel0 = new QLabel(bar);
    m_statusPanel0->setObjectName("StatusPanel0");
    m_statusPanel0->setMinimumWidth(200);
    bar->addWidget(m_statusPanel0, 1);
    m_link = new LinkIndicatorWidget(bar);
    bar->addWidget(m_link);
    m_weekday = new QLabel(bar);
    m_weekday->setObjectName("StatusPanel2");
    m_weekday->setMinimumWidth(160);
    bar->addWidget(m_weekday);
    m_noSound = new NoSoundWidget(bar);
    bar->addPermanentWidget(m_noSound);
    setStatusBar(bar);
}

void MainWindow::createShortcuts()
{
    auto* nextFire = new QShortcut(QKeySequence(Qt::Key_F8), this);
    // A window-wide shortcut works from any child widget, for example while a search box has
    // focus.
    nextFire->setContext(Qt::WindowShortcut);
    connect(nextFire, &QShortcut::activated, this, &MainWindow::nextFireRequested);
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* confirm = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        confirm->setContext(Qt::WindowShortcut);
        connect(confirm, &QShortcut::activated, this, [this] {
            // The keyboard confirm follows the same conditions as the visible button, so it does
            // nothing while the confirm toolbar is hidden.
            if (m_confirmButton->isEnabled() && m_confirmToolbar->isVisible())
                emit confirmRequested();
        });
    }
}

void MainWindow::setAlarmCenter(const AlarmCenter* alarms)
{
    m_alarms = alarms;
    // The panel is created only once. Later calls only replace m_alarms, and the panel keeps the
    // event list and archive of the first centre. Until a non-null centre arrives, showEvents and
    // setEventTablesPresent do nothing.
    if (!alarms || m_events)
        return;
    m_events = new EventPanel(alarms->events(), alarms->archive(), m_eventArea);
    m_eventArea->layout()->addWidget(m_events);
    connect(m_events, &EventPanel::filterChosen, this, &MainWindow::eventFilterChosen);
}

// Shows the archive day: the day controls, the weekday (status panel 2) and panel 1's text.
void MainWindow::showDay()
{
    if (!m_alarms)
        return;
    const ArchiveDayControl& day = m_alarms->day();
    m_day->show(day);
    m_weekday->setText(client::toQt(day.weekdayText()));
    // Panel 1's text ends up only as the link indicator's tooltip, because the indicator does not
    // paint it.
    m_link->setText(client::toQt(day.linkPanelText()));
}

void MainWindow::showEvents()
{
    if (m_events)
        m_events->showEvents();
}

void MainWindow::setEventTablesPresent(bool present)
{
    if (m_events)
        m_events->setTablesPresent(present);
}

void MainWindow::selectListRow(int row)
{
    // Rows outside the model, and any call made before setObjectSource, are ignored.
    if (!m_objects || row < 0 || row >= m_objectModel->rowCount())
        return;
    m_registry.selectRow(row, *m_objects);
    selectCurrentRow();
    // Unlike an operator click, a programmatic selection also scrolls the row into view.
    m_objectView->scrollTo(m_objectModel->index(row, 0));
    announceSelection();
}

void MainWindow::setObjectSource(const ObjectSource* objects)
{
    m_objects = objects;
    m_objectModel->setSource(objects);
}

void MainWindow::rebuildObjectList()
{
    if (!m_objects)
        return;
    // The registry gets both search texts and the "И"/"ИЛИ" choice together, then rebuilds from
    // the source.
    m_registry.setSearch(client::fromQt(m_search1->text()), client::fromQt(m_search2->text()), m_and->isChecked());
    m_registry.setAllCaption(m_texts.text(client::TextTable::TextAll));
    m_registry.rebuild(*m_objects);
    showObjectList();
}

void MainWindow::showObjectList()
{
    {
        // The reset moves the view's current row; the registry, which followed the selected
        // object through the rebuild, says where it is now.
        QSignalBlocker block(m_objectView->selectionModel());
        m_objectModel->reset();
    }
    // The filter buttons' captions and colours are refreshed from the rebuilt list after each
    // reset.
    styleAlarmButton(m_allButton, m_registry.list().allButton());
    styleAlarmButton(m_warningButton, m_registry.list().warningButton());
    styleAlarmButton(m_fireButton, m_registry.list().fireButton());
    selectCurrentRow();
    announceSelection();
}

void MainWindow::selectCurrentRow()
{
    const int row = m_registry.currentRow();
    QSignalBlocker block(m_objectView->selectionModel());
    // A row the registry reports outside the model, such as a negative one, clears the view's
    // selection.
    if (row >= 0 && row < m_objectModel->rowCount())
        m_objectView->selectionModel()->setCurrentIndex(m_objectModel->index(row, 0),
                                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        m_objectView->selectionModel()->clear();
    // The confirm button's enabled state is refreshed from the registry on every selection sync.
    m_confirmButton->setEnabled(m_registry.confirmEnabled());
}

// Tells the program when another object (or none) is selected, whether the operator chose it or
// a rebuild dropped it, so the "На объекте" event list always shows the selected object.
void MainWindow::announceSelection()
{
    const int64_t selected = m_registry.selectedObject();
    // Repeated calls for the same object emit nothing, so a rebuild that keeps the selection sends
    // no signal.
    if (selected == m_announcedSelection)
        return;
    m_announcedSelection = selected;
    emit selectionChanged();
}

void MainWindow::onRowSelected(int row)
{
    if (!m_objects)
        return;
    m_registry.selectRow(row, *m_objects);
    // Only the confirm button needs refreshing here, because the view already shows the row the
    // operator chose.
    m_confirmButton->setEnabled(m_registry.confirmEnabled());
    announceSelection();
}

void MainWindow::applyLook()
{
    const MainWindowLook& look = m_registry.look();
    // An empty caption keeps the current window title and pager caption.
    if (!look.caption.empty()) {
        m_pagerCaption->setText(client::toQt(look.caption));
        setWindowTitle(client::toQt(look.caption));
    }
    m_confirmToolbar->setVisible(look.confirmToolbarVisible);
    m_unitsToolbar->setVisible(look.unitsToolbarVisible);
    m_leftPanel->setVisible(look.leftPanelVisible);
    m_tree->setVisible(look.treeVisible);
}

void MainWindow::showTree()
{
    // The signal is blocked so that clearing and refilling the model does not reach the registry
    // through currentChanged.
    QSignalBlocker block(m_tree->selectionModel());
    m_treeModel->clear();
    const auto& nodes = m_registry.tree().nodes();
    std::vector<QStandardItem*> items(nodes.size(), nullptr);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        auto* item = new QStandardItem(client::toQt(nodes[i].text));
        item->setData(static_cast<int>(i), TreeIdRole);
        items[i] = item;
        // Each node's parent must come before it in the node list, because the parent's item is
        // looked up by that index; a negative parent makes a top-level item.
        if (nodes[i].parent < 0)
            m_treeModel->appendRow(item);
        else
            items[static_cast<std::size_t>(nodes[i].parent)]->appendRow(item);
    }
    if (!nodes.empty()) {
        // The first top-level node is expanded and made current without telling the registry,
        // because the selection signal is blocked.
        m_tree->expand(m_treeModel->index(0, 0));
        m_tree->selectionModel()->setCurrentIndex(m_treeModel->index(0, 0), QItemSelectionModel::ClearAndSelect);
    }
}

void MainWindow::showAgencies()
{
    m_agencyModel->reset();
}

void MainWindow::setClockText(const QString& text)
{
    m_clock->setText(text);
    if (m_clock->x() != m_pager->width() - ClockFromRight)
        placeClock(); // the pager had no width yet when the window was first laid out
}

void MainWindow::setLink(bool up, int activity)
{
    m_link->setLink(up, activity);
}

void MainWindow::placeClock()
{
    // raise keeps the clock above the pager's toolbars, which the layout places.
    m_clock->move(m_pager->width() - ClockFromRight, 4);
    m_clock->raise();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The clock belongs to no layout, so every resize has to move it by hand.
    placeClock();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        placeClock();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_search1 || watched == m_search2) {
            // Emptying a search box also rebuilds the list through textChanged; the event is
            // consumed.
            static_cast<QLineEdit*>(watched)->clear();
            return true;
        }
        if (watched == m_splitter->handle(1)) {
            // Double-clicking the splitter opens or folds the event panel.
            const QList<int> sizes = m_splitter->sizes();
            const int total = sizes[0] + sizes[1];
            // A 1-pixel panel counts as folded and opens to 155; any other height folds to 1. For
            // example, sizes 573 and 192 become 764 and 1, and the next double-click gives 609 and
            // 155.
            const int events = sizes[1] == 1 ? EventPanelOpen : 1;
            m_splitter->setSizes({total - events, events});
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showObjectMenu(const QPoint& at, Qt::KeyboardModifiers held)
{
    const QModelIndex index = m_objectView->indexAt(at);
    if (index.isValid())
        m_objectView->setCurrentIndex(index);
    m_assignUnitAction->setVisible(m_registry.look().assignUnitItemVisible);
    // "Удалить" appears only while Shift and Ctrl are both held.
    m_deleteAction->setVisible(held.testFlag(Qt::ShiftModifier) && held.testFlag(Qt::ControlModifier));
    m_objectMenu->popup(m_objectView->viewport()->mapToGlobal(at));
}

void MainWindow::setControlledUsersButtonVisible(bool visible)
{
    m_usersButton->setVisible(visible);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The window never closes itself: the close event is refused, and whatever receives
    // closeRequested decides what happens next.
    event->ignore();
    emit closeRequested();
}

} // namespace alarmdesk::ui
