/*
 * Serves the agency grid straight from the registry's agency list, reading that list again on
 * every call rather than keeping rows of its own, so a redraw always shows the registry's current
 * contents.
 */
#include "agency_list_model.h"

#include "client/qt/qtext.h"

#include <QColor>

namespace alarmdesk::ui {

AgencyListModel::AgencyListModel(const ObjectRegistry& registry, const client::TextTable& texts, QObject* parent)
    : GridModel(parent), m_registry(registry), m_texts(texts)
{
}

int AgencyListModel::rows() const
{
    return static_cast<int>(m_registry.agencies().size());
}

QVariant AgencyListModel::cell(int row, int column, int role) const
{
    // The row comes from the view and must be below rows(), the list's size; it is not checked
    // here.
    const stru_oa& agency = m_registry.agencies()[static_cast<std::size_t>(row)];
    if (role == Qt::DisplayRole)
        return column == 0 ? QString::number(row + 1) : client::toQt(agency.name);
    if (role == Qt::ForegroundRole)
        return agency.linked ? QColor(Qt::black) : QColor(255, 0, 0);
    return {};
}

QVariant AgencyListModel::header(int column, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    return column == 0 ? QStringLiteral("№") : client::toQt(m_texts.text(client::TextTable::TextName));
}

} // namespace alarmdesk::ui
