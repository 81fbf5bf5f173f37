#pragma once
// The region tree of the main window (country, federal districts, regions, cities, enterprises)
// and the city mask that its selection leaves for the object list.
//
// The tree's shape depends on the workplace level of the operator profile: a regional
// administration sees its region, a federal-district administration its district, the main
// administration the whole country; a base workplace has no tree.

#include "enterprise_list.h"
#include "object_list.h"

#include <cstdint>
#include <string>
#include <vector>

namespace alarmdesk {

// The geography of the last "Mes_PutCity": tables "fo", "region" and "city".
struct Geography
{
    struct District { int32_t number; std::string name; };
    struct Region { int32_t number; int32_t numberfo; std::string name; };
    struct City { int32_t number; int32_t numberr; std::string name; };
    std::vector<District> fo;
    std::vector<Region> regions;
    std::vector<City> cities;
};

// Workplace levels (byte 408 of the operator profile).
enum WorkplaceLevel : int { Workplace_Base = 0, Workplace_Regional = 1, Workplace_District = 2, Workplace_Main = 3 };

struct TreeNode
{
    int32_t id = 0;
    int kind = Tree_Enterprise;
    std::string text; // Windows-1251
    int parent = -1;  // index into nodes(), -1 for a root
    std::vector<int> children;
};

class RegionTree
{
public:
    RegionTree();

    // Rebuilds the tree for a workplace level; `ownCityText` is "number#name" of this workplace.
    void rebuild(int workplaceLevel, const Geography& geography, const EnterpriseList& enterprises,
                 const std::string& ownCityText);
    void clear();

    // Selecting a node sets the city mask and the filter kind (and, for an enterprise node, the
    // enterprise) that the object list applies.
    void select(int node, const Geography& geography);

    const std::vector<TreeNode>& nodes() const { return m_nodes; }
    const std::vector<int>& roots() const { return m_roots; }
    int selectedKind() const { return m_selectedKind; }
    int32_t selectedEnterprise() const { return m_selectedEnterprise; }
    const std::vector<uint8_t>& cityMask() const { return m_cityMask; }

    // The pager caption of a workplace level (Windows-1251); empty for an unknown level.
    static std::string captionFor(int workplaceLevel);

private:
    int addNode(int parent, int32_t id, int kind, const std::string& text);
    void addRegion(int parent, const Geography::Region& region, const Geography& geography,
                   const EnterpriseList& enterprises);
    void addDistrict(int parent, const Geography::District& district, const Geography& geography,
                     const EnterpriseList& enterprises);
    void setCity(int32_t number);

    std::vector<TreeNode> m_nodes;
    std::vector<int> m_roots;
    std::vector<uint8_t> m_cityMask;
    int m_selectedKind = Tree_Enterprise;
    int32_t m_selectedEnterprise = -1;
};

} // namespace alarmdesk
