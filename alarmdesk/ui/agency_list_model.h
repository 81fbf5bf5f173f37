#pragma once
// The agency list grid (AdvStringGrid1): number and name of each station, red when unlinked.

#include "alarmdesk/core/object_registry.h"
#include "client/texttable.h"

#include <QAbstractTableModel>

namespace alarmdesk::ui {

class AgencyListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    AgencyListModel(const ObjectRegistry& registry, const client::TextTable& texts, QObject* parent = nullptr);

    void reset();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const ObjectRegistry& m_registry;
    const client::TextTable& m_texts;
};

} // namespace alarmdesk::ui
