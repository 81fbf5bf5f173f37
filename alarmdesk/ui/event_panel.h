#pragma once
// The event panel under the object list: the event list grid (AdvStringGrid4) and, right of it,
// the filter buttons "Все" and "На объекте".

#include "alarmdesk/core/event_list.h"

#include <QWidget>

class QPushButton;
class QTableView;

namespace alarmdesk::ui {

class EventListModel;

class EventPanel : public QWidget
{
    Q_OBJECT
public:
    EventPanel(const EventList& events, const DayArchive& archive, QWidget* parent = nullptr);

    // The list was rebuilt: new rows, the newest one current and in view.
    void showEvents();
    void setTablesPresent(bool present);
    QTableView* grid() const { return m_grid; }
    EventListModel* model() const { return m_model; }

signals:
    void filterChosen(alarmdesk::EventFilter filter);

private:
    const EventList& m_events;
    QTableView* m_grid = nullptr;
    EventListModel* m_model = nullptr;
};

} // namespace alarmdesk::ui
