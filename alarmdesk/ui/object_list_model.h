#pragma once
// The object list grid's model (AdvStringGrid2): rows and cells come from the registry's object
// list; the status column is painted by ObjectListDelegate.

#include "alarmdesk/core/object_registry.h"
#include "client/texttable.h"

#include <QAbstractTableModel>

namespace alarmdesk::ui {

class ObjectListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int StatusRole = Qt::UserRole + 1;

    ObjectListModel(const ObjectRegistry& registry, const client::TextTable& texts, QObject* parent = nullptr);

    void setSource(const ObjectSource* objects);
    const ObjectSource* source() const { return m_objects; }
    // The registry's list changed: all rows are new.
    void reset();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const ObjectRegistry& m_registry;
    const client::TextTable& m_texts;
    const ObjectSource* m_objects = nullptr;
};

} // namespace alarmdesk::ui
