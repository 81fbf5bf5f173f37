#include "event_list_model.h"

#include "client/qt/qtext.h"

namespace alarmdesk::ui {

EventListModel::EventListModel(const EventList& events, const DayArchive& archive, QObject* parent)
    : QAbstractTableModel(parent), m_events(events), m_archive(archive)
{
}

void EventListModel::setTablesPresent(bool present)
{
    if (present == m_tablesPresent)
        return;
    beginResetModel();
    m_tablesPresent = present;
    endResetModel();
}

void EventListModel::reset()
{
    beginResetModel();
    endResetModel();
}

int EventListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_events.gridRowCount() - 1;
}

int EventListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : EventList::NUM_COLUMNS;
}

QVariant EventListModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    if (!m_tablesPresent || !index.isValid() || row >= m_events.rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole: return client::toQt(m_events.cellText(m_archive, row, index.column()));
    case Qt::BackgroundRole: {
        const EventRowLook look = m_events.rowLook(m_archive, row);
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

QVariant EventListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= EventList::NUM_COLUMNS)
        return {};
    return QString::fromUtf8(EventList::HeaderTexts[section]);
}

} // namespace alarmdesk::ui
