/*
 * Adapts the event list to its grid: each cell's text and colours are asked of the list, together
 * with the archive day, each time the view draws it, and nothing is cached here. A reset happens
 * only when the tables-present flag really changes.
 */
#include "event_list_model.h"

#include "client/qt/qtext.h"

namespace alarmdesk::ui {

EventListModel::EventListModel(const EventList& events, const DayArchive& archive, QObject* parent)
    : GridModel(parent), m_events(events), m_archive(archive)
{
}

void EventListModel::setTablesPresent(bool present)
{
    // An unchanged flag skips the reset, so the view keeps its selection and scroll position.
    if (present == m_tablesPresent)
        return;
    beginResetModel();
    m_tablesPresent = present;
    endResetModel();
}

QVariant EventListModel::cell(int row, int column, int role) const
{
    // Without tables, or for the placeholder row past the list's end, every role is empty.
    if (!m_tablesPresent || row >= m_events.rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole: return client::toQt(m_events.cellText(m_archive, row, column));
    case Qt::BackgroundRole: {
        const EventRowLook look = m_events.rowLook(m_archive, row);
        // A blank row gets no colour, so the view's default background applies.
        return look.blank ? QVariant() : QVariant(client::toQColor(look.background));
    }
    case Qt::ForegroundRole: {
        const EventRowLook look = m_events.rowLook(m_archive, row);
        return look.blank ? QVariant() : QVariant(client::toQColor(look.text));
    }
    case EventRowRole: return !m_events.rowLook(m_archive, row).blank;
    default: return {};
    }
}

QVariant EventListModel::header(int column, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    return QString::fromUtf8(EventList::HeaderTexts[column]);
}

} // namespace alarmdesk::ui
