/*
 * Keeps the object list's settings in step with the region tree, and the selection in step with
 * the list. rebuild copies the tree's mask and selected node into the settings, rebuilds the list,
 * and then lets followSelection find the selected object's new row. applyProfile and
 * selectTreeNode change the tree first and end in a rebuild; the plain setters take effect only at
 * the next rebuild. selectRow sets the current row, the selected number and the confirm flag
 * together.
 */
#include "object_registry.h"

namespace alarmdesk {

void ObjectRegistry::rebuild(const ObjectSource& objects)
{
    // Refreshed on every rebuild, so the list always filters by the tree's current node.
    m_settings.cityMask = &m_tree.cityMask();
    m_settings.treeKind = m_tree.selectedKind();
    m_settings.treeEnterprise = m_tree.selectedEnterprise();
    m_list.rebuild(objects, m_enterprises, m_fireUnits, m_settings);
    followSelection(objects);
}

void ObjectRegistry::followSelection(const ObjectSource& objects)
{
    if (m_selectedObject == NoSelection) {
        selectRow(m_currentRow, objects); // the first row until the operator chooses
        return;
    }
    const std::vector<int>& rows = m_list.rows();
    // Linear search by object number over the shown rows; the first match wins.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (objects.objectNumber(rows[i]) == m_selectedObject) {
            selectRow(static_cast<int>(i), objects);
            return;
        }
    }
    selectRow(-1, objects); // the object left the list: so does the selection
}

void ObjectRegistry::applyProfile(int workplaceLevel, const ObjectSource& objects)
{
    m_workplaceLevel = workplaceLevel;
    m_look.caption = RegionTree::captionFor(workplaceLevel);
    m_look.confirmToolbarVisible = workplaceLevel == Workplace_Base;
    m_look.treeVisible = workplaceLevel != Workplace_Base;
    m_tree.rebuild(workplaceLevel, m_geography, m_enterprises, m_ownCityText);
    updatePanelLook();
    // The first node is selected only when the rebuilt tree has any nodes.
    if (!m_tree.nodes().empty())
        m_tree.select(0, m_geography);
    rebuild(objects);
}

void ObjectRegistry::applyOwnFireUnit(bool udRecordFound, int32_t udMesto)
{
    // A level-0 operator, or no matching "ud" record, keeps the previous own unit.
    if (operatorLevel() != 0 && udRecordFound)
        m_settings.ownFireUnit = udMesto;
    updatePanelLook();
}

void ObjectRegistry::updatePanelLook()
{
    const bool noOwnUnit = ownFireUnit() == 0;
    const bool base = m_workplaceLevel == Workplace_Base;
    // For example, level 2 with own unit 7 hides the left panel, the units toolbar and the assign
    // item. Level 0 at the base workplace with no own unit shows all three.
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

void ObjectRegistry::setGeography(Geography geography, std::string ownCityText)
{
    m_geography = std::move(geography);
    m_ownCityText = std::move(ownCityText);
}

bool ObjectRegistry::sortBy(int column)
{
    // Column 0 leaves the order unchanged; any higher column is stored, and unknown ones sort by
    // name.
    if (column < 1)
        return false;
    m_settings.sortColumn = column;
    return true;
}

void ObjectRegistry::setSearch(std::string query1, std::string query2, bool andMode)
{
    m_settings.query1 = std::move(query1);
    m_settings.query2 = std::move(query2);
    m_settings.andMode = andMode;
}

void ObjectRegistry::select(int64_t objectNumber, const ObjectSource& objects)
{
    m_selectedObject = objectNumber;
    followSelection(objects);
}

void ObjectRegistry::selectRow(int listRow, const ObjectSource& objects)
{
    if (listRow < 0 || listRow >= m_list.rowCount()) {
        // An empty list keeps the first row current for when rows arrive; anything else out of
        // range means no selection at all.
        if (!(listRow == 0 && m_selectedObject == NoSelection))
            m_currentRow = -1;
        m_selectedObject = NoSelection;
        m_confirmEnabled = false;
        return;
    }
    m_currentRow = listRow;
    const int row = m_list.rows()[static_cast<std::size_t>(listRow)];
    m_selectedObject = objects.objectNumber(row);
    // Only Status_Fire enables confirmation; Status_FireUnconfirmable does not.
    m_confirmEnabled = objects.status(row) == Status_Fire;
}

} // namespace alarmdesk
