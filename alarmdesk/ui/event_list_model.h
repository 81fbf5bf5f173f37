#pragma once
// The event list grid's model (AdvStringGrid4): one row per shown entry of the archive day, cells
// decoded from the day's parts only when drawn. An empty list still has one blank row under the
// header, as the grid always does.

#include "alarmdesk/core/day_archive.h"
#include "alarmdesk/core/event_list.h"

#include "client/qt/grid_model.h"

namespace alarmdesk::ui {

class EventListModel final : public client::GridModel
{
public:
    // Whether the row is an event entry (false for blank rows); the delegate draws those empty.
    static constexpr int EventRowRole = Qt::UserRole + 1;

    EventListModel(const EventList& events, const DayArchive& archive, QObject* parent = nullptr);

    // Cells are drawn only while the server tables exist (they are gone after a lost link).
    void setTablesPresent(bool present);
private:
    int rows() const override { return m_events.gridRowCount() - 1; }
    int columns() const override { return EventList::NUM_COLUMNS; }
    QVariant cell(int row, int column, int role) const override;
    QVariant header(int column, int role) const override;

    const EventList& m_events;
    const DayArchive& m_archive;
    bool m_tablesPresent = false;
};

} // namespace alarmdesk::ui
