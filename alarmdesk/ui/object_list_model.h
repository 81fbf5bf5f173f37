#pragma once
// The object list grid's model (AdvStringGrid2): rows and cells come from the registry's object
// list; the status column is painted by ObjectListDelegate.

#include "alarmdesk/core/object_registry.h"
#include "client/texttable.h"

#include "client/qt/grid_model.h"

namespace alarmdesk::ui {

class ObjectListModel final : public client::GridModel
{
public:
    static constexpr int StatusRole = Qt::UserRole + 1;

    ObjectListModel(const ObjectRegistry& registry, const client::TextTable& texts, QObject* parent = nullptr);

    void setSource(const ObjectSource* objects);
    const ObjectSource* source() const { return m_objects; }
private:
    int rows() const override;
    int columns() const override { return ObjectList::NUM_COLUMNS; }
    QVariant cell(int row, int column, int role) const override;
    QVariant header(int column, int role) const override;

    const ObjectRegistry& m_registry;
    const client::TextTable& m_texts;
    const ObjectSource* m_objects = nullptr;
};

} // namespace alarmdesk::ui
