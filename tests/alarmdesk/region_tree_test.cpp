/*
 * Tests RegionTree. The tree is built from federal districts, regions and cities, from the
 * enterprises' "number#name" city texts and from the workplace's own city. The workplace level
 * sets how high the tree's root sits. Selecting a node rewrites the city mask and records the
 * selected kind and enterprise.
 */
#include "alarmdesk/core/region_tree.h"
#include "records/cp1251.h"

#include <gtest/gtest.h>

#include <functional>

using namespace alarmdesk;
using records::cp1251::fromUtf8;
using records::cp1251::toUtf8;

namespace {

Geography sampleGeography()
{
    // Each district is {id, name}, each region is {id, district, name} and each city is {id,
    // region, name}. For example, Казань 12 lies in region 16, which lies in district 1.
    Geography g;
    g.fo = {{1, fromUtf8("Приволжский")}, {2, fromUtf8("Центральный")}};
    g.regions = {{16, 1, fromUtf8("Татарстан")}, {63, 1, fromUtf8("Самарская область")},
                 {77, 2, fromUtf8("Москва")}};
    g.cities = {{12, 16, fromUtf8("Казань")}, {13, 16, fromUtf8("Набережные Челны")},
                {40, 63, fromUtf8("Самара")}, {50, 77, fromUtf8("Москва")}};
    return g;
}

EnterpriseList sampleEnterprises()
{
    EnterpriseList e;
    e.store(0, {"", "", fromUtf8("ЧОП Щит"), "12#" + fromUtf8("Казань")});
    e.store(2, {"", "", fromUtf8("Охрана-Сервис"), "40#" + fromUtf8("Самара")});
    // This entry has no "number#" prefix, so no expected outline places it under a city.
    e.store(4, {"", "", fromUtf8("Без города"), fromUtf8("Казань")});
    return e;
}

// The tree as indented lines "kind:id text".
std::vector<std::string> outline(const RegionTree& tree)
{
    std::vector<std::string> lines;
    // Visits nodes depth first, with children in stored order, indenting two spaces per level.
    std::function<void(int, int)> walk = [&](int node, int depth) {
        const TreeNode& n = tree.nodes()[node];
        lines.push_back(std::string(depth * 2, ' ') + std::to_string(n.kind) + ":" + std::to_string(n.id) + " " +
                        toUtf8(n.text));
        for (int child : n.children)
            walk(child, depth + 1);
    };
    for (int root : tree.roots())
        walk(root, 0);
    return lines;
}

} // namespace

TEST(RegionTree, ShapeFollowsTheWorkplaceLevel)
{
    struct Case
    {
        int level;
        const char* ownCity;
        std::vector<std::string> expected;
    };
    // Regional roots the tree at the own city's region and District at its district; Main adds a
    // country node above every district. Cities appear even without enterprises, such as
    // Набережные Челны. The base level, text with no number, an unknown city and an unknown level
    // all give an empty tree.
    const Case cases[] = {
        {Workplace_Base, "12#Казань", {}},
        {Workplace_Regional, "12#Казань",
         {"2:16 Татарстан", "  1:12 Казань", "    0:0 ЧОП Щит", "  1:13 Набережные Челны"}},
        {Workplace_District, "40#Самара",
         {"3:1 Приволжский", "  2:16 Татарстан", "    1:12 Казань", "      0:0 ЧОП Щит", "    1:13 Набережные Челны",
          "  2:63 Самарская область", "    1:40 Самара", "      0:2 Охрана-Сервис"}},
        {Workplace_Main, "",
         {"4:1 Россия", "  3:1 Приволжский", "    2:16 Татарстан", "      1:12 Казань", "        0:0 ЧОП Щит",
          "      1:13 Набережные Челны", "    2:63 Самарская область", "      1:40 Самара",
          "        0:2 Охрана-Сервис", "  3:2 Центральный", "    2:77 Москва", "      1:50 Москва"}},
        {Workplace_Regional, "Казань", {}},   // no number before "#": no region found
        {Workplace_District, "99#Нигде", {}}, // unknown city
        {7, "12#Казань", {}},                 // unknown level
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + c.ownCity);
        RegionTree tree;
        tree.rebuild(c.level, sampleGeography(), sampleEnterprises(), fromUtf8(c.ownCity));
        EXPECT_EQ(outline(tree), c.expected);
    }
    EXPECT_EQ(toUtf8(RegionTree::captionFor(Workplace_District)), "КПО Нарвин 8.0 - Региональное управление ZUV");
    // A level with no caption gives empty text.
    EXPECT_EQ(RegionTree::captionFor(4), "");
}

TEST(RegionTree, SelectionSetsTheCityMask)
{
    const Geography g = sampleGeography();
    RegionTree tree;
    tree.rebuild(Workplace_Main, g, sampleEnterprises(), "");
    auto nodeOf = [&](int kind, int32_t id) {
        for (std::size_t i = 0; i < tree.nodes().size(); ++i) {
            if (tree.nodes()[i].kind == kind && tree.nodes()[i].id == id)
                return static_cast<int>(i);
        }
        return -1;
    };
    // City 999999 is in no region, so only the country node sets it. The mask must reach that
    // index.
    auto shownCities = [&] {
        std::vector<int> cities;
        for (int c : {12, 13, 40, 50, 999999})
            if (tree.cityMask()[c])
                cities.push_back(c);
        return cities;
    };
    tree.select(nodeOf(Tree_Country, 1), g);
    EXPECT_EQ(shownCities(), (std::vector<int>{12, 13, 40, 50, 999999}));
    tree.select(nodeOf(Tree_District, 1), g);
    EXPECT_EQ(shownCities(), (std::vector<int>{12, 13, 40}));
    tree.select(nodeOf(Tree_Region, 16), g);
    EXPECT_EQ(shownCities(), (std::vector<int>{12, 13}));
    tree.select(nodeOf(Tree_City, 40), g);
    EXPECT_EQ(shownCities(), (std::vector<int>{40}));
    EXPECT_EQ(tree.selectedKind(), Tree_City);
    // An enterprise node clears every city in the mask; narrowing then rests on
    // selectedEnterprise.
    tree.select(nodeOf(Tree_Enterprise, 2), g);
    EXPECT_EQ(shownCities(), (std::vector<int>{}));
    EXPECT_EQ(tree.selectedKind(), Tree_Enterprise);
    EXPECT_EQ(tree.selectedEnterprise(), 2);
}
