#include "agency_list_model.h"

#include "client/qt/qtext.h"

#include <QColor>

namespace alarmdesk::ui {

AgencyListModel::AgencyListModel(const ObjectRegistry& registry, const client::TextTable& texts, QObject* parent)
    : QAbstractTableModel(parent), m_registry(registry), m_texts(texts)
{
}

void AgencyListModel::reset()
{
    beginResetModel();
    endResetModel();
}

int AgencyListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_registry.agencies().size());
}

int AgencyListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant AgencyListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const stru_oa& agency = m_registry.agencies()[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole)
        return index.column() == 0 ? QString::number(index.row() + 1) : client::toQt(agency.name);
    if (role == Qt::ForegroundRole)
        return agency.linked ? QColor(Qt::black) : QColor(255, 0, 0);
    return {};
}

QVariant AgencyListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("№") : client::toQt(m_texts.text(client::TextTable::TextName));
}

} // namespace alarmdesk::ui
