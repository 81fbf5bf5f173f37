/*
 * Builds the main window. On the left is the users column with its grid, bound fields, button
 * group and password menu. On the right is the levels box with the levels, modules and actions
 * grids, and below is a seven-panel status bar. The window never reads the tables for its grids:
 * it passes selections, double-clicks and keys to UserBase. When told what changed, it resets the
 * models and selects the rows UserBase reports. m_following guards these selections made in code,
 * so they do not come back into UserBase as user choices. Closing the window is turned into the
 * closeRequested signal.
 */
#include "main_window.h"

#include "link_indicator.h"

#include "controls/button_group.h"
#include "controls/value_controls.h"
#include "client/qt/qtext.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace users::ui {

namespace {

// Starting client size and the fixed width of the users column, in pixels.
constexpr int ClientWidth = 860;
constexpr int ClientHeight = 570;
constexpr int LeftColumnWidth = 305;
// A keyboard toggle of a "Контроль" mark acts as a double-click in the middle of that mark.
constexpr int MarkMiddles[DeskKinds] = {10, 33, 60};

QLabel* caption(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}

controls::TGFEdit* boundEdit(const char* name, QWidget* parent)
{
    auto* edit = new controls::TGFEdit(parent);
    edit->setObjectName(name);
    return edit;
}

controls::TGFButtonGroup* buttons(const char* name, QWidget* parent)
{
    auto* group = new controls::TGFButtonGroup(parent);
    group->setObjectName(name);
    return group;
}

} // namespace

MainWindow::MainWindow(UserBase& base, const Administration& admin, QWidget* parent)
    : QMainWindow(parent), m_base(base), m_admin(admin)
{
    setObjectName("TForm2");
    setWindowTitle(QStringLiteral("УБД - пользователи"));
    resize(ClientWidth, ClientHeight);

    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(4, 4, 4, 0);

    // The toolbar: the product's caption and a close button.
    auto* toolbar = new QFrame(central);
    toolbar->setObjectName("AdvToolBarPager1");
    toolbar->setFrameShape(QFrame::StyledPanel);
    toolbar->setStyleSheet(QStringLiteral("#AdvToolBarPager1 { background: #dfe8f6; }"));
    auto* bar = new QHBoxLayout(toolbar);
    auto* title = new QLabel(QStringLiteral("КПО Нарвин 2008(8.0) - Управление пользователями"), toolbar);
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    bar->addWidget(title);
    bar->addStretch();
    m_showPasswords = new QCheckBox(QStringLiteral("Показать пароли"), toolbar);
    m_showPasswords->setObjectName("ShowPasswords");
    bar->addWidget(m_showPasswords);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), toolbar);
    close->setObjectName("CloseButton");
    bar->addWidget(close);
    outer->addWidget(toolbar);

    auto* body = new QHBoxLayout;
    body->addWidget(makeUsersColumn());
    body->addWidget(makeLevelsBox(), 1);
    outer->addLayout(body, 1);
    setCentralWidget(central);
    makeStatusBar();

    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Only the users' cell texts change, so that model is reset and the selected user's row is
    // selected again.
    connect(m_showPasswords, &QCheckBox::toggled, this, [this](bool on) {
        m_base.setShowPasswords(on);
        m_usersModel->reset();
        reselect(m_users, m_base.selectedUserRow());
    });
    // Tab goes from the grids to the fields and buttons in reading order.
    setTabOrder(m_users, m_userName);
    setTabOrder(m_userName, m_userLevel);
    setTabOrder(m_userLevel, m_userButtons);
    setTabOrder(m_userButtons, m_levels);
    setTabOrder(m_levels, m_levelName);
    setTabOrder(m_levelName, m_levelNumber);
    setTabOrder(m_levelNumber, m_workplace);
    setTabOrder(m_workplace, m_levelButtons);
    setTabOrder(m_levelButtons, m_modules);
    setTabOrder(m_modules, m_actions);
    setTabOrder(m_actions, m_showPasswords);
}

QWidget* MainWindow::makeUsersColumn()
{
    auto* column = new QWidget(this);
    column->setFixedWidth(LeftColumnWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);

    // The users grid's titles start empty; applyTexts sets them once Administration's texts are
    // known.
    m_usersModel = new UserBaseGridModel(UserBaseGridModel::Kind::Users, m_base, {}, this);
    m_users = makeGrid("AdvStringGrid3", m_usersModel, {31, 119, 63, 87}, column);
    // The marks column is painted by the delegate, which reads UserBase directly.
    m_users->setItemDelegateForColumn(UserBase::UserControl, new ControlMarksDelegate(m_base, m_users));
    m_users->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_users->setContextMenuPolicy(Qt::CustomContextMenu);
    // The viewport filter catches double-clicks on the marks column, and the grid filter catches
    // the grid's keys.
    m_users->viewport()->installEventFilter(this);
    m_users->installEventFilter(this);
    layout->addWidget(m_users, 1);

    m_menu = new QMenu(m_users);
    m_menu->setObjectName("PopupMenu1");
    QAction* setPassword = m_menu->addAction(QStringLiteral("Задать пароль"));
    setPassword->setObjectName("N2");
    connect(setPassword, &QAction::triggered, this, &MainWindow::passwordRequested);
    connect(m_users, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        m_menu->popup(m_users->viewport()->mapToGlobal(at));
    });

    auto* panel = new QFrame(column);
    panel->setObjectName("Panel2");
    panel->setFrameShape(QFrame::StyledPanel);
    auto* fields = new QGridLayout(panel);
    fields->addWidget(caption(QStringLiteral("Пользователь"), panel), 0, 0);
    m_userName = boundEdit("GFEdit1", panel);
    fields->addWidget(m_userName, 0, 1);
    fields->addWidget(caption(QStringLiteral("Уровень"), panel), 1, 0);
    m_userLevel = boundEdit("GFEdit4", panel);
    fields->addWidget(m_userLevel, 1, 1);
    m_userButtons = buttons("GFAdvButtonGroup1", panel);
    fields->addWidget(m_userButtons, 2, 0, 1, 2);
    layout->addWidget(panel);

    // Selections made by reselect are skipped through m_following. A row the user picks becomes
    // the UserBase selection, 1-based.
    connect(m_users->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& index) {
        if (!m_following && index.isValid())
            m_base.selectUser(index.row() + 1);
    });
    return column;
}

QWidget* MainWindow::makeLevelsBox()
{
    auto* box = new QGroupBox(QStringLiteral("Уровни доступа"), this);
    box->setObjectName("GroupBox1");
    auto* layout = new QHBoxLayout(box);
    auto* left = new QVBoxLayout;

    m_levelsModel = new UserBaseGridModel(UserBaseGridModel::Kind::Levels, m_base,
                                          {QStringLiteral("№"), QStringLiteral("Наименование уровня"),
                                           QStringLiteral("Номер уровня")}, this);
    m_levels = makeGrid("AdvStringGrid2", m_levelsModel, {31, 162, 63}, box);
    left->addWidget(m_levels, 1);

    auto* fields = new QGridLayout;
    fields->addWidget(caption(QStringLiteral("Наименование"), box), 0, 0);
    m_levelName = boundEdit("GFEdit2", box);
    fields->addWidget(m_levelName, 0, 1);
    fields->addWidget(caption(QStringLiteral("Номер"), box), 1, 0);
    m_levelNumber = boundEdit("GFEdit3", box);
    fields->addWidget(m_levelNumber, 1, 1);
    fields->addWidget(caption(QStringLiteral("Номер рабочего места"), box), 2, 0);
    m_workplace = boundEdit("GFEdit5", box);
    fields->addWidget(m_workplace, 2, 1);
    m_levelButtons = buttons("GFAdvButtonGroup2", box);
    fields->addWidget(m_levelButtons, 3, 0, 1, 2);
    left->addLayout(fields);

    m_modulesModel = new UserBaseGridModel(UserBaseGridModel::Kind::Modules, m_base,
                                           {QStringLiteral("№"), QStringLiteral("Раз."),
                                            QStringLiteral("Наименование модуля")}, this);
    m_modules = makeGrid("AdvStringGrid1", m_modulesModel, {28, 26, 205}, box);
    left->addWidget(m_modules, 1);
    layout->addLayout(left, 3);

    m_actionsModel = new UserBaseGridModel(UserBaseGridModel::Kind::Actions, m_base,
                                           {QStringLiteral("№"), QStringLiteral("Раз."), QStringLiteral("Действие")},
                                           this);
    m_actions = makeGrid("AdvStringGrid4", m_actionsModel, {28, 26, 170}, box);
    layout->addWidget(m_actions, 2);

    // Modules and actions toggle rights on a double-click and, through eventFilter, on Enter or
    // Space.
    for (QTableView* grid : {m_modules, m_actions}) {
        grid->installEventFilter(this);
        connect(grid, &QTableView::doubleClicked, this, [this, grid] { toggleRight(grid); });
    }
    // Picking a level changes which rights are shown, so both rights grids are rebuilt and the
    // module row is selected again.
    connect(m_levels->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& index) {
        if (m_following || !index.isValid())
            return;
        m_base.selectLevel(index.row() + 1);
        m_modulesModel->reset();
        m_actionsModel->reset();
        reselect(m_modules, m_base.selectedModuleRow());
    });
    connect(m_modules->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& index) {
        if (m_following || !index.isValid())
            return;
        m_base.selectModule(index.row() + 1);
        // The actions grid follows the module, because selectModule may change the number of
        // actions.
        m_actionsModel->reset();
    });
    return box;
}

void MainWindow::makeStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName("AdvOfficeStatusBar1");
    // Seven panels in order. Index 1 is the link indicator and gets no label, index 5 is wider and
    // holds the user name, and the last one stretches.
    for (int i = 0; i < 7; ++i) {
        if (i == 1) {
            m_link = new LinkIndicator(bar);
            bar->addWidget(m_link);
            continue;
        }
        m_panels[i] = new QLabel(bar);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        m_panels[i]->setMinimumWidth(i == 5 ? 160 : 40);
        bar->addWidget(m_panels[i], i == 6 ? 1 : 0);
    }
}

void MainWindow::bindControls(records::TGFBaseC* users, records::TGFBaseC* levels)
{
    // The bound fields edit the current record of their table. selectUser and selectLevel set that
    // record.
    m_userName->bind(users, "name");
    m_userLevel->bind(users, "level");
    m_userButtons->bind(users);
    m_levelButtons->bind(levels);
    m_levelName->bind(levels, "name");
    m_levelNumber->bind(levels, "level");
    m_workplace->bind(levels, "mesto");
    // Enter saves and Esc cancels while a table edits.
    for (QWidget* edit : {static_cast<QWidget*>(m_userName), static_cast<QWidget*>(m_userLevel),
                          static_cast<QWidget*>(m_levelName), static_cast<QWidget*>(m_levelNumber),
                          static_cast<QWidget*>(m_workplace)})
        edit->installEventFilter(this);
}

void MainWindow::applyTexts()
{
    const AdminTexts& texts = m_admin.texts();
    // The user and password titles come from Administration's texts; the number and marks titles
    // are fixed.
    m_usersModel->setTitles({QStringLiteral("№"), client::toQt(texts.text(AdminTexts::User)),
                             client::toQt(texts.text(AdminTexts::Password)), QStringLiteral("Контроль")});
}

void MainWindow::reselect(QTableView* grid, int row)
{
    // m_following is set around selectRow, so the currentRowChanged handlers do not call back into
    // UserBase. Rows outside the grid, 0 included, leave the selection as it is.
    m_following = true;
    if (row >= 1 && row <= grid->model()->rowCount())
        grid->selectRow(row - 1);
    m_following = false;
}

void MainWindow::showRepaint(const UserBase::Repaint& repaint)
{
    // Each reset is followed by a reselect, so the grid shows the row UserBase holds as selected.
    if (repaint.users) {
        m_usersModel->reset();
        reselect(m_users, m_base.selectedUserRow());
    }
    if (repaint.levels) {
        m_levelsModel->reset();
        reselect(m_levels, m_base.selectedLevelRow());
    }
    if (repaint.rights) {
        m_modulesModel->reset();
        m_actionsModel->reset();
        reselect(m_modules, m_base.selectedModuleRow());
    }
}

void MainWindow::showAll()
{
    applyTexts();
    // The titles are applied first, then every grid is rebuilt.
    showRepaint({true, true, true});
}

void MainWindow::setLink(bool up, int activity)
{
    m_link->setLink(up, activity);
}

void MainWindow::setUserName(const QString& name)
{
    // Index 5, the wide panel, holds the user name.
    m_panels[5]->setText(name);
}

void MainWindow::showPasswordProblem(const QString& message)
{
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
    box->setObjectName("PasswordRefused");
    // The box is not blocking: open() shows it and the box deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MainWindow::toggleRight(QTableView* grid)
{
    // The current row, 1-based, or 0 when there is none. UserBase ignores 0 for both grids.
    const int row = grid->currentIndex().isValid() ? grid->currentIndex().row() + 1 : 0;
    if (grid == m_modules) {
        // A double-click may land on a row other than the selected module. That row is selected
        // first, so the right toggled is the clicked module's.
        if (row != m_base.selectedModuleRow())
            m_base.selectModule(row);
        m_base.toggleModuleRight();
    } else {
        m_base.toggleActionRight(row);
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_users->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = m_users->indexAt(mouse->position().toPoint());
        if (index.isValid() && index.column() == UserBase::UserControl) {
            // x is the click's distance from the cell's left edge, which is what toggleControlMark
            // passes to deskKindAt.
            const int x = mouse->position().toPoint().x() - m_users->visualRect(index).x();
            m_base.toggleControlMark(index.row() + 1, x);
            return true;
        }
        // Other double-clicks on the users grid go on to the grid.
        return false;
    }
    // Only key presses are handled below; every other event takes the default path.
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == m_modules || watched == m_actions) {
        if (enter || key->key() == Qt::Key_Space) {
            toggleRight(static_cast<QTableView*>(watched));
            return true;
        }
        return false;
    }
    if (watched == m_users) {
        // The context-menu key (or Shift+F10) opens "Задать пароль" at the selected row.
        if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() & Qt::ShiftModifier)) {
            const QRect row = m_users->visualRect(m_users->currentIndex());
            m_menu->popup(m_users->viewport()->mapToGlobal(row.isValid() ? row.center() : QPoint(0, 0)));
            return true;
        }
        // Ctrl+1, Ctrl+2, Ctrl+3: the "Контроль" marks "ДО", "ZUV", "МВД" of the selected user.
        if (key->modifiers() & Qt::ControlModifier && key->key() >= Qt::Key_1 && key->key() <= Qt::Key_3) {
            // Key_1 to Key_3 index MarkMiddles 0 to 2.
            m_base.toggleControlMark(m_base.selectedUserRow(), MarkMiddles[key->key() - Qt::Key_1]);
            return true;
        }
        return false;
    }
    // The bound fields: Enter saves, Esc cancels the edit of their table.
    controls::TGFButtonGroup* group = (watched == m_userName || watched == m_userLevel) ? m_userButtons : m_levelButtons;
    if (group->table() && group->table()->Editing()) {
        if (enter) {
            // While the group's table edits, Enter clicks the first button and Esc clicks the
            // second.
            group->button(0)->click();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            group->button(1)->click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The window does not close itself; whoever handles closeRequested decides what happens.
    event->ignore();
    emit closeRequested();
}

} // namespace users::ui
