#pragma once
// The agency list grid (AdvStringGrid1): number and name of each station, red when unlinked.

#include "alarmdesk/core/object_registry.h"
#include "client/texttable.h"

#include "client/qt/grid_model.h"

namespace alarmdesk::ui {

class AgencyListModel final : public client::GridModel
{
public:
    AgencyListModel(const ObjectRegistry& registry, const client::TextTable& texts, QObject* parent = nullptr);

private:
    int rows() const override;
    int columns() const override { return 2; }
    QVariant cell(int row, int column, int role) const override;
    QVariant header(int column, int role) const override;

    const ObjectRegistry& m_registry;
    const client::TextTable& m_texts;
};

} // namespace alarmdesk::ui
