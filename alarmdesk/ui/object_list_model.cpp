/*
 * Feeds the object list grid from the registry's list. The row count, each cell's text and the
 * header come from the list. An ObjectSource supplied through setSource answers the status role,
 * looked up through the list's mapping from grid rows to object rows.
 */
#include "object_list_model.h"

#include "client/qt/qtext.h"

namespace alarmdesk::ui {

ObjectListModel::ObjectListModel(const ObjectRegistry& registry, const client::TextTable& texts, QObject* parent)
    : GridModel(parent), m_registry(registry), m_texts(texts)
{
}

void ObjectListModel::setSource(const ObjectSource* objects)
{
    beginResetModel();
    m_objects = objects;
    endResetModel();
}

int ObjectListModel::rows() const
{
    // Without a source the grid has no rows, so cell, which dereferences the source, is only asked
    // about rows while a source is set.
    return m_objects ? m_registry.list().rowCount() : 0;
}

QVariant ObjectListModel::cell(int row, int column, int role) const
{
    if (role == Qt::DisplayRole) {
        return client::toQt(m_registry.list().cellText(*m_objects, m_registry.enterprises(), m_registry.fireUnits(),
                                                       row, column));
    }
    if (role == StatusRole && column == ObjectList::Col_Status)
        return m_objects->status(m_registry.list().rows()[static_cast<std::size_t>(row)]);
    return {};
}

QVariant ObjectListModel::header(int section, int role) const
{
    if (role == Qt::DisplayRole) {
        switch (section) {
        case ObjectList::Col_Number: return QStringLiteral("№");
        case ObjectList::Col_Status: return QStringLiteral("С");
        case ObjectList::Col_City: return QStringLiteral("Город");
        case ObjectList::Col_Name: return client::toQt(m_texts.text(client::TextTable::TextName));
        case ObjectList::Col_Agency: return QStringLiteral("ОА");
        case ObjectList::Col_Tel: return QStringLiteral("Телефон");
        case ObjectList::Col_Address: return QStringLiteral("Адрес");
        case ObjectList::Col_Unit1: return QStringLiteral("ПЧ");
        case ObjectList::Col_Unit2: return QStringLiteral("ПЧ2");
        case ObjectList::Col_Unit3: return QStringLiteral("ПЧ3");
        default: return {};
        }
    }
    // The header of the column the settings sort by is drawn with a yellow background.
    if (role == Qt::BackgroundRole && section == m_registry.settings().sortColumn)
        return QColor(255, 255, 0);
    return {};
}

} // namespace alarmdesk::ui
