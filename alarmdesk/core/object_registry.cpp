#include "object_registry.h"

namespace alarmdesk {

void ObjectRegistry::rebuild(const ObjectSource& objects)
{
    m_settings.cityMask = &m_tree.cityMask();
    m_settings.treeKind = m_tree.selectedKind();
    m_settings.treeEnterprise = m_tree.selectedEnterprise();
    m_list.rebuild(objects, m_enterprises, m_fireUnits, m_settings);
    selectRow(m_currentRow, objects);
}

void ObjectRegistry::applyProfile(int workplaceLevel, const ObjectSource& objects)
{
    m_workplaceLevel = workplaceLevel;
    m_look.caption = RegionTree::captionFor(workplaceLevel);
    m_look.confirmToolbarVisible = workplaceLevel == Workplace_Base;
    m_look.treeVisible = workplaceLevel != Workplace_Base;
    m_tree.rebuild(workplaceLevel, m_geography, m_enterprises, m_ownCityText);
    updatePanelLook();
    if (!m_tree.nodes().empty())
        m_tree.select(0, m_geography);
    rebuild(objects);
}

void ObjectRegistry::applyOwnFireUnit(bool udRecordFound, int32_t udMesto)
{
    if (operatorLevel() != 0 && udRecordFound)
        m_settings.ownFireUnit = udMesto;
    updatePanelLook();
}

void ObjectRegistry::updatePanelLook()
{
    const bool noOwnUnit = ownFireUnit() == 0;
    const bool base = m_workplaceLevel == Workplace_Base;
    if (operatorLevel() != 0) {
        m_look.leftPanelVisible = noOwnUnit;
        m_look.unitsToolbarVisible = base && noOwnUnit;
    } else {
        m_look.leftPanelVisible = true;
        m_look.unitsToolbarVisible = base;
    }
    m_look.assignUnitItemVisible = base && noOwnUnit;
}

void ObjectRegistry::selectTreeNode(int node, const ObjectSource& objects)
{
    m_tree.select(node, m_geography);
    rebuild(objects);
}

void ObjectRegistry::selectRow(int listRow, const ObjectSource& objects)
{
    m_currentRow = listRow;
    if (m_list.rowCount() == 0 || listRow < 0 || listRow >= m_list.rowCount()) {
        m_selectedObject = NoSelection;
        m_confirmEnabled = false;
        if (m_list.rowCount() > 0 && listRow >= m_list.rowCount())
            selectRow(m_list.rowCount() - 1, objects); // the list got shorter: keep a row selected
        return;
    }
    const int row = m_list.rows()[static_cast<std::size_t>(listRow)];
    m_selectedObject = objects.objectNumber(row);
    m_confirmEnabled = objects.status(row) == Status_Fire;
}

} // namespace alarmdesk
