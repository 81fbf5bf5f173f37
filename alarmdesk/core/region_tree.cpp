/*
 * Builds the region tree as a flat node vector in which each node keeps its parent index and its
 * child indices, with the roots listed separately, and turns a selected node into a city mask.
 * rebuild clears the nodes and refills them from a Geography and an EnterpriseList according to
 * the workplace level. select reads one node and the geography to set the mask, the selected kind
 * and the selected enterprise. Node indices from one rebuild mean nothing after the next, because
 * clear empties both vectors.
 */
#include "region_tree.h"

#include "records/cp1251.h"

#include <algorithm>

namespace alarmdesk {
namespace {

const Geography::City* findCity(const Geography& g, int32_t number)
{
    auto it = std::find_if(g.cities.begin(), g.cities.end(), [&](const auto& c) { return c.number == number; });
    return it == g.cities.end() ? nullptr : &*it;
}

const Geography::Region* findRegion(const Geography& g, int32_t number)
{
    auto it = std::find_if(g.regions.begin(), g.regions.end(), [&](const auto& r) { return r.number == number; });
    return it == g.regions.end() ? nullptr : &*it;
}

} // namespace

// The mask starts with every city set, so the city filter lets everything through until a node is
// selected.
RegionTree::RegionTree() : m_cityMask(CityMaskSize, 1) {}

std::string RegionTree::captionFor(int workplaceLevel)
{
    using records::cp1251::fromUtf8;
    switch (workplaceLevel) {
    case Workplace_Base: return fromUtf8("КПО Нарвин 8.0 - АРМ ZUV");
    case Workplace_Regional: return fromUtf8("КПО Нарвин 8.0 - Областное управление ZUV");
    case Workplace_District: return fromUtf8("КПО Нарвин 8.0 - Региональное управление ZUV");
    case Workplace_Main: return fromUtf8("КПО Нарвин 8.0 - Главное управление ZUV");
    // Base and unknown levels get an empty caption.
    default: return {};
    }
}

void RegionTree::clear()
{
    m_nodes.clear();
    m_roots.clear();
}

int RegionTree::addNode(int parent, int32_t id, int kind, const std::string& text)
{
    // A node's index is its position in m_nodes, so earlier indices stay valid while nodes are
    // only appended.
    const int index = static_cast<int>(m_nodes.size());
    m_nodes.push_back(TreeNode{id, kind, text, parent, {}});
    if (parent < 0)
        m_roots.push_back(index);
    else
        m_nodes[static_cast<std::size_t>(parent)].children.push_back(index);
    return index;
}

void RegionTree::addRegion(int parent, const Geography::Region& region, const Geography& g,
                           const EnterpriseList& enterprises)
{
    const int regionNode = addNode(parent, region.number, Tree_Region, region.name);
    for (const auto& city : g.cities) {
        // A city belongs to a region through its numberr.
        if (city.numberr != region.number)
            continue;
        const int cityNode = addNode(regionNode, city.number, Tree_City, city.name);
        for (int32_t e = 0; e < enterprises.size(); ++e) {
            // The enterprise's position in the list becomes the node id, and only enterprises of
            // this city whose city text contains '#' get a node.
            if (enterprises.cityNumber(e) == city.number && enterprises.at(e).city.find('#') != std::string::npos)
                addNode(cityNode, e, Tree_Enterprise, enterprises.at(e).agency);
        }
    }
}

void RegionTree::addDistrict(int parent, const Geography::District& district, const Geography& g,
                             const EnterpriseList& enterprises)
{
    const int districtNode = addNode(parent, district.number, Tree_District, district.name);
    for (const auto& region : g.regions) {
        if (region.numberfo == district.number)
            addRegion(districtNode, region, g, enterprises);
    }
}

void RegionTree::rebuild(int level, const Geography& g, const EnterpriseList& enterprises,
                         const std::string& ownCityText)
{
    clear();
    const int32_t ownCity = cityNumberPart(ownCityText);
    // A negative result from cityNumberPart means there is no own city, and the regional and
    // district levels then build no tree.
    const Geography::City* city = ownCity >= 0 ? findCity(g, ownCity) : nullptr;
    switch (level) {
    case Workplace_Regional:
        if (city) {
            for (const auto& region : g.regions) {
                // Every region whose number equals the own city's region number is added as a root
                // of its own.
                if (region.number == city->numberr)
                    addRegion(-1, region, g, enterprises);
            }
        }
        break;
    case Workplace_District: {
        const Geography::Region* region = city ? findRegion(g, city->numberr) : nullptr;
        if (!region)
            break;
        // Only the first district with the region's numberfo is added, so the district level has a
        // single root.
        for (const auto& district : g.fo) {
            if (district.number == region->numberfo) {
                addDistrict(-1, district, g, enterprises);
                break;
            }
        }
        break;
    }
    case Workplace_Main: {
        // The main level has one country root with id 1, and every district hangs below it.
        const int country = addNode(-1, 1, Tree_Country, records::cp1251::fromUtf8("Россия"));
        for (const auto& district : g.fo)
            addDistrict(country, district, g, enterprises);
        break;
    }
    default:
        break;
    }
}

void RegionTree::setCity(int32_t number)
{
    // Numbers outside the mask are ignored, so those cities are never set.
    if (number >= 0 && number < CityMaskSize)
        m_cityMask[static_cast<std::size_t>(number)] = 1;
}

void RegionTree::select(int index, const Geography& g)
{
    // An out-of-range index leaves the mask and the selection as they were.
    if (index < 0 || index >= static_cast<int>(m_nodes.size()))
        return;
    const TreeNode& node = m_nodes[static_cast<std::size_t>(index)];
    // The mask is cleared first, so only the cities of the chosen node end up set; an enterprise
    // node sets none and filters through selectedEnterprise instead.
    std::fill(m_cityMask.begin(), m_cityMask.end(), 0);
    m_selectedKind = node.kind;
    m_selectedEnterprise = node.kind == Tree_Enterprise ? node.id : -1;
    switch (node.kind) {
    case Tree_Country:
        std::fill(m_cityMask.begin(), m_cityMask.end(), 1);
        break;
    case Tree_City:
        setCity(node.id);
        break;
    // Example: a region node with id 5 sets every city whose numberr is 5.
    case Tree_Region:
        for (const auto& city : g.cities) {
            if (city.numberr == node.id)
                setCity(city.number);
        }
        break;
    case Tree_District:
        // A district covers each region whose numberfo is the node id, and each city of those
        // regions.
        for (const auto& region : g.regions) {
            if (region.numberfo != node.id)
                continue;
            for (const auto& city : g.cities) {
                if (city.numberr == region.number)
                    setCity(city.number);
            }
        }
        break;
    default:
        break;
    }
}

} // namespace alarmdesk
