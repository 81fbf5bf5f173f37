#pragma once
// Who and what is monitored, as the main window shows it: enterprises, geography and region tree,
// agency list, fire units, the object list with its filters, and the selected object.
//
// The main window owns one registry and calls its verbs from its events and its display timer;
// everything a window shows is read back from here, so the whole behaviour runs in unit tests.

#include "agency_list.h"
#include "enterprise_list.h"
#include "fire_unit_chooser.h"
#include "object_list.h"
#include "object_source.h"
#include "region_tree.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace alarmdesk {

// What a profile or the own fire unit decides about the main window's parts.
struct MainWindowLook
{
    std::string caption;               // pager caption, Windows-1251; empty: leave as it is
    bool confirmToolbarVisible = false; // "Подтверждение"
    bool unitsToolbarVisible = false;   // "Справочник ПЧ"
    bool assignUnitItemVisible = false; // "Задать пожарную часть"
    bool leftPanelVisible = false;      // region tree and agency list
    bool treeVisible = false;           // the region tree inside the left panel
};

class ObjectRegistry
{
public:
    const EnterpriseList& enterprises() const { return m_enterprises; }
    const FireUnitChooser& fireUnits() const { return m_fireUnits; }
    const RegionTree& tree() const { return m_tree; }
    const ObjectList& list() const { return m_list; }
    const ObjectListSettings& settings() const { return m_settings; }

    // What the server sent: the enterprise list, the geography with the user's own city, the
    // fire-unit directory. Each shows at the next rebuild or profile.
    void setEnterprises(EnterpriseList enterprises) { m_enterprises = std::move(enterprises); }
    void storeEnterprise(int32_t enterpriseNumber, stru_pred entry) { m_enterprises.store(enterpriseNumber, std::move(entry)); }
    void setGeography(Geography geography, std::string ownCityText);
    void loadFireUnits(std::string_view directoryBody) { m_fireUnits.rebuildFromDirectoryBody(directoryBody); }

    // The list's filters and order, as the operator sets them; each shows at the next rebuild.
    void setAlarmFilter(AlarmFilter filter) { m_settings.alarmFilter = filter; }
    // False for column 0, which does not sort.
    bool sortBy(int column);
    void setSearch(std::string query1, std::string query2, bool andMode);
    void setAllCaption(std::string caption) { m_settings.allCaption = std::move(caption); }
    const std::vector<stru_oa>& agencies() const { return m_agencies; }
    const MainWindowLook& look() const { return m_look; }

    void setOperatorLevel(int level) { m_settings.operatorLevel = level; }
    int operatorLevel() const { return m_settings.operatorLevel; }
    int workplaceLevel() const { return m_workplaceLevel; }
    int32_t ownFireUnit() const { return m_settings.ownFireUnit; }

    // Rebuilds rows, counters and captions. The selection follows the selected object to its new
    // row, and is dropped when the object is no longer listed; an operator's action always names
    // the object that is shown selected, never whatever moved into its old row.
    void rebuild(const ObjectSource& objects);

    // A new operator profile: caption, toolbars, tree (its first node selected), then a rebuild.
    void applyProfile(int workplaceLevel, const ObjectSource& objects);
    // Table "ud" changed: own fire unit = "mesto" of the first record whose "level" is the
    // operator level (`udMesto` is that value, or nullopt-like -1 when no record matches).
    void applyOwnFireUnit(bool udRecordFound, int32_t udMesto);

    void selectTreeNode(int node, const ObjectSource& objects);
    void setAgencies(std::vector<stru_oa> agencies) { m_agencies = std::move(agencies); }

    // Select row: the selected object number and whether the confirmation button is enabled. A
    // row outside the list selects nothing.
    void selectRow(int listRow, const ObjectSource& objects);
    // Selects the listed object of that number (nothing when it is not listed).
    void select(int64_t objectNumber, const ObjectSource& objects);
    // The list row of the selected object; -1 when nothing is selected. Before the operator has
    // chosen anything the first row is current, as in any grid.
    int currentRow() const { return m_currentRow; }
    int64_t selectedObject() const { return m_selectedObject; }
    bool hasSelection() const { return m_selectedObject != NoSelection; }
    bool confirmEnabled() const { return m_confirmEnabled; }

    static constexpr int64_t NoSelection = -1; // both halves -1

private:
    void updatePanelLook();
    void followSelection(const ObjectSource& objects);

    EnterpriseList m_enterprises;
    Geography m_geography;
    std::string m_ownCityText;
    RegionTree m_tree;
    FireUnitChooser m_fireUnits;
    ObjectList m_list;
    ObjectListSettings m_settings;
    std::vector<stru_oa> m_agencies;
    MainWindowLook m_look;
    int m_workplaceLevel = 0;
    int m_currentRow = 0;
    int64_t m_selectedObject = NoSelection;
    bool m_confirmEnabled = false;
};

} // namespace alarmdesk
