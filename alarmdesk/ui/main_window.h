#pragma once
// The workstation's main window (TForm2): toolbar pager, filter panel, region tree and agency
// list, object list with its alarm filter buttons, event panel and status bar.
//
// The window is thin: every event goes to the ObjectRegistry and the window then shows what the
// registry says (rows, counters, captions, colours, visibility).

#include "alarmdesk/core/event_list.h"
#include "alarmdesk/core/object_registry.h"
#include "client/texttable.h"

#include <QMainWindow>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QAction;
class QMenu;
class QStandardItemModel;
class QTableView;
class QToolButton;
class QTreeView;
class QWidget;

namespace alarmdesk {
class AlarmCenter;
}

namespace alarmdesk::ui {

class AgencyListModel;
class DayControls;
class EventPanel;
class LinkIndicatorWidget;
class NoSoundWidget;
class ObjectListModel;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    MainWindow(ObjectRegistry& registry, const client::TextTable& texts, QWidget* parent = nullptr);
    ~MainWindow() override;

    void setObjectSource(const ObjectSource* objects);

    // Rebuilds the object list from the registry's settings and shows the result.
    void rebuildObjectList();
    // Shows the registry's list as it is (rows, counters, button captions, selection).
    void showObjectList();
    void applyLook();
    void showTree();
    void showAgencies();
    void setClockText(const QString& text);
    // Status bar panel 1: the link indicator.
    void setLink(bool up, int activity);
    // The red button of the filter panel: shown while a controlled user has lost the link.
    void setControlledUsersButtonVisible(bool visible);

    // The alarm side: event list, day controls, confirmation. Set once, before the window shows.
    void setAlarmCenter(const AlarmCenter* alarms);
    // Shows the archive day (date label, picker, day buttons, weekday).
    void showDay();
    // The event list was rebuilt.
    void showEvents();
    // Cells of the event list are drawn only while the server tables exist.
    void setEventTablesPresent(bool present);
    // Selects an object list row as a click would (F8 uses it).
    void selectListRow(int row);
    // The object list's popup menu at `at` (viewport coordinates): "Задать пожарную часть" as the
    // look says, "Удалить" only while Shift and Ctrl are both held as it opens.
    void showObjectMenu(const QPoint& at, Qt::KeyboardModifiers held);
    QMenu* objectMenu() const { return m_objectMenu; }

    DayControls* dayControls() const { return m_day; }
    EventPanel* eventPanel() const { return m_events; }
    QToolButton* confirmButton() const { return m_confirmButton; }
    LinkIndicatorWidget* linkIndicator() const { return m_link; }
    NoSoundWidget* noSoundPanel() const { return m_noSound; }

signals:
    void closeRequested();
    void controlledUsersRequested();
    // "Запросить данные по предприятию" for the agency list's current row (-1: none).
    void enterpriseCardRequested(int agencyRow);
    void assignFireUnitRequested();
    void fireUnitDirectoryRequested();
    // "Карты": the maps of the selected object's enterprise.
    void mapsRequested();
    void deleteObjectRequested();
    // The confirmation button was clicked, or Ctrl+Enter pressed while it is enabled.
    void confirmRequested();
    // F8: select the next object in fire status.
    void nextFireRequested();
    // The operator selected another object list row.
    void selectionChanged();
    void eventFilterChosen(alarmdesk::EventFilter filter);
    void dayBackRequested();
    void dayForwardRequested();
    void datePicked(double date);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* createPager();
    QWidget* createFilterPanel();
    QWidget* createMiddle();
    QWidget* createEventPanel();
    void createStatusBar();
    void createShortcuts();
    void placeClock();
    void selectCurrentRow();
    void announceSelection();
    void onRowSelected(int row);

    ObjectRegistry& m_registry;
    const client::TextTable& m_texts;
    const ObjectSource* m_objects = nullptr;
    int64_t m_announcedSelection = ObjectRegistry::NoSelection;

    QWidget* m_pager = nullptr;
    QLabel* m_pagerCaption = nullptr;
    QLabel* m_clock = nullptr;
    QWidget* m_confirmToolbar = nullptr;
    QWidget* m_unitsToolbar = nullptr;
    QToolButton* m_confirmButton = nullptr;
    QLineEdit* m_search1 = nullptr;
    QLineEdit* m_search2 = nullptr;
    QRadioButton* m_and = nullptr;
    DayControls* m_day = nullptr;
    QWidget* m_leftPanel = nullptr;
    QTreeView* m_tree = nullptr;
    QStandardItemModel* m_treeModel = nullptr;
    QTableView* m_agencyView = nullptr;
    AgencyListModel* m_agencyModel = nullptr;
    QTableView* m_objectView = nullptr;
    ObjectListModel* m_objectModel = nullptr;
    QPushButton* m_allButton = nullptr;
    QPushButton* m_warningButton = nullptr;
    QPushButton* m_fireButton = nullptr;
    QPushButton* m_usersButton = nullptr;
    QMenu* m_agencyMenu = nullptr;
    QMenu* m_objectMenu = nullptr;
    QAction* m_assignUnitAction = nullptr;
    QAction* m_deleteAction = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_eventArea = nullptr;
    EventPanel* m_events = nullptr;
    const AlarmCenter* m_alarms = nullptr;
    QLabel* m_statusPanel0 = nullptr;
    LinkIndicatorWidget* m_link = nullptr;
    QLabel* m_weekday = nullptr;
    NoSoundWidget* m_noSound = nullptr;
};

} // namespace alarmdesk::ui
