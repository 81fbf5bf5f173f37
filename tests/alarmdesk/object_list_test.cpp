/*
 * Tests how ObjectList rebuilds its rows from an in-memory object table. It covers the totals and
 * status buttons, the alarm filter, the two-box text search, narrowing by the region tree, the
 * city and agency columns found through the enterprise list, the own-fire-unit restriction and
 * sorting by column. Texts are written in UTF-8, kept as Windows-1251 the way the list sees them,
 * and converted back for comparison. Each test builds a World with enterprises, a fire-unit
 * chooser and a city mask, then calls rebuild with settings taken from it.
 */
#include "alarmdesk/core/object_list.h"
#include "records/cp1251.h"

#include <gtest/gtest.h>

#include <array>

using namespace alarmdesk;
using records::cp1251::fromUtf8;

namespace {

// One table row. Every field after enterprise has a default, so short initializers such as {1,
// "А", 0} still compile.
struct Obj
{
    int32_t status;
    std::string name;
    int32_t enterprise;
    std::array<int32_t, 3> units{};
    std::string tel = {};
    std::string address = {};
    std::string ownCity = {};
    // Becomes the low 32 bits of the object number, with enterprise in the high half.
    uint32_t number = 0;
};

// A plain in-memory "mes" table; texts given in UTF-8 and kept as Windows-1251.
class TestObjects : public ObjectSource
{
public:
    // Converts name, address and own city to Windows-1251 once, so the string_views returned below
    // point into strings owned by this object. Phone numbers stay as given; they are plain digits
    // and dashes.
    explicit TestObjects(std::vector<Obj> objs) : m_objs(std::move(objs))
    {
        for (auto& o : m_objs) {
            o.name = fromUtf8(o.name);
            o.address = fromUtf8(o.address);
            o.ownCity = fromUtf8(o.ownCity);
        }
    }
    int count() const override { return static_cast<int>(m_objs.size()); }
    int32_t status(int r) const override { return m_objs[r].status; }
    std::string_view name(int r) const override { return m_objs[r].name; }
    std::string_view city(int r) const override { return m_objs[r].ownCity; }
    // No test row has an nameoa value, so this is always empty.
    std::string_view nameoa(int) const override { return {}; }
    std::string_view tel(int r) const override { return m_objs[r].tel; }
    std::string_view address(int r) const override { return m_objs[r].address; }
    // which selects one of the three unit slots, 0 to 2.
    int32_t fireUnit(int r, int which) const override { return m_objs[r].units[which]; }
    bool hasFireUnits() const override { return true; }
    int64_t objectNumber(int r) const override
    {
        // number is unsigned, so the OR does not sign-extend. Enterprise 2, number 0 gives 2 <<
        // 32.
        return (int64_t(m_objs[r].enterprise) << 32) | m_objs[r].number;
    }

private:
    std::vector<Obj> m_objs;
};

struct World
{
    EnterpriseList enterprises;
    FireUnitChooser units;
    // Every city is shown until a test puts its own mask in place.
    std::vector<uint8_t> mask = std::vector<uint8_t>(CityMaskSize, 1);

    World()
    {
        // The fourth field is "number#name" city text; the number before "#" is what the city mask
        // and the tree test against.
        enterprises.store(0, {"10.0.0.1", "", fromUtf8("ЧОП Щит"), fromUtf8("12#Казань")});
        enterprises.store(2, {"10.0.0.2", "", fromUtf8("Охрана-Сервис"), fromUtf8("40#Самара")});
        enterprises.store(7, {"10.0.0.6", "", fromUtf8("Бастион"), fromUtf8("12#Казань")}); // lands at 6
        // No "number#" prefix here, so this enterprise's objects have no city number. The city
        // column shows the whole text.
        enterprises.store(8, {"10.0.0.8", "", fromUtf8("Без города"), fromUtf8("Самара")});
    }

    // cityMask points into this World, so the returned settings are valid only while the World
    // lives. allCaption is the text in front of the count, as in "Все-7".
    ObjectListSettings settings() const
    {
        ObjectListSettings s;
        s.cityMask = &mask;
        s.allCaption = fromUtf8("Все");
        return s;
    }
};

// rows() yields indices into the object table in display order. The names are mapped back to UTF-8
// for comparison.
std::vector<std::string> shownNames(const ObjectList& list, const TestObjects& objects)
{
    std::vector<std::string> names;
    for (int row : list.rows())
        names.push_back(records::cp1251::toUtf8(objects.name(row)));
    return names;
}

// Built once and shared by all tests. Columns: status, name, enterprise, three fire-unit slots,
// phone, address. Enterprise 6 and 7 both resolve through entry 6, 8 has no city number, and 99
// lies beyond the list.
const TestObjects& sampleObjects()
{
    static const TestObjects objects({
        {1, "Школа №5", 0, {3, 0, 0}, "2-11-11", "ул. Ленина, 1"},
        {2, "Склад", 2, {0, 3, 0}, "3-22-22", "пр. Мира, 7"},
        {3, "Больница", 0, {0, 0, 0}, "4-33-33", "ул. Садовая, 3"},
        {5, "Музей", 6, {4, 0, 0}, "5-44-44", "ул. Баумана, 9"},
        {1, "Аптека", 7, {0, 0, 3}, "6-55-55", "ул. Гагарина, 2"},
        {1, "Гараж", 8, {0, 0, 0}, "7-66-66", "ул. Заводская, 5"},
        {4, "Цех", 99, {0, 0, 0}, "8-77-77", "ул. Новая, 1"},
    });
    return objects;
}

} // namespace

// The sample has one status 2, three statuses from 3 up, and three statuses of 1.
TEST(ObjectList, CountersAndButtonsFollowStatuses)
{
    World w;
    ObjectList list;
    list.rebuild(sampleObjects(), w.enterprises, w.units, w.settings());
    EXPECT_EQ(list.total(), 7);
    EXPECT_EQ(list.warnings(), 1);
    EXPECT_EQ(list.fires(), 3); // statuses 3, 4 and 5: everything above a warning
    EXPECT_EQ(records::cp1251::toUtf8(list.allButton().caption), "Все-7");
    EXPECT_EQ(records::cp1251::toUtf8(list.warningButton().caption), "Предупреждение-1");
    EXPECT_EQ(list.warningButton().text, (Rgb{0, 0, 255}));
    EXPECT_EQ(records::cp1251::toUtf8(list.fireButton().caption), "Пожар-3");
    EXPECT_EQ(list.fireButton().border, (Rgb{255, 0, 0}));

    // With no warning or fire rows, both buttons drop the count suffix and switch to their other
    // colours.
    const TestObjects calm({{1, "А", 0}, {1, "Б", 0}});
    list.rebuild(calm, w.enterprises, w.units, w.settings());
    EXPECT_EQ(records::cp1251::toUtf8(list.warningButton().caption), "Предупреждение");
    EXPECT_EQ(list.warningButton().text, (Rgb{8, 55, 114}));
    EXPECT_EQ(records::cp1251::toUtf8(list.fireButton().caption), "Пожар");
    EXPECT_EQ(list.fireButton().border, (Rgb{128, 128, 128}));
}

// In the expected lists, column 1 puts statuses 3 and 5 first, then 2, then 4, then 1. Names order
// the rows within a rank.
TEST(ObjectList, FiltersAndSearch)
{
    struct Case
    {
        const char* label;
        AlarmFilter alarm;
        const char* q1;
        const char* q2;
        bool andMode;
        std::vector<std::string> expected; // in sort order of column 1
    };
    // Fires keeps statuses 3 and 5 but not 4, though fires() counts 4. Box 1 also matches the
    // enterprise's city text: Склад through "40#Самара", Гараж through "Самара". In AND mode "ул."
    // matches many addresses, but only Больница's phone 4-33-33 contains "33". In OR mode an empty
    // box matches nothing, so box 2 alone decides.
    const Case cases[] = {
        {"alarm fires shows only 3 and 5", AlarmFilter::Fires, "", "", true, {"Больница", "Музей"}},
        {"alarm warnings hides only normal", AlarmFilter::Warnings, "", "", true,
         {"Больница", "Музей", "Склад", "Цех"}},
        {"capital Cyrillic finds small letters", AlarmFilter::All, "ШКОЛА", "", true, {"Школа №5"}},
        {"box 1 searches the enterprise city", AlarmFilter::All, "самара", "", true, {"Склад", "Гараж"}},
        {"AND needs both non-empty queries", AlarmFilter::All, "ул.", "33", true, {"Больница"}},
        {"OR with box 1 empty: box 2 decides", AlarmFilter::All, "", "ленина", false, {"Школа №5"}},
        {"OR takes either", AlarmFilter::All, "музей", "гараж", false, {"Музей", "Гараж"}},
        {"nothing matches", AlarmFilter::All, "вокзал", "", true, {}},
    };
    World w;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ObjectListSettings s = w.settings();
        s.alarmFilter = c.alarm;
        s.query1 = fromUtf8(c.q1);
        s.query2 = fromUtf8(c.q2);
        s.andMode = c.andMode;
        ObjectList list;
        list.rebuild(sampleObjects(), w.enterprises, w.units, s);
        EXPECT_EQ(shownNames(list, sampleObjects()), c.expected);
        EXPECT_EQ(list.total(), 7); // filters never change the totals
    }
}

// The mask decides cities for every kind except Enterprise, which narrows by treeEnterprise.
// Objects whose enterprise has no city number, has an empty entry or lies outside the list stay
// visible under any city.
TEST(ObjectList, TreeSelectionNarrowsTheList)
{
    World w;
    struct Case
    {
        const char* label;
        int kind;
        int32_t enterprise;
        std::vector<int> shownCities; // city numbers whose mask is 1
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"country shows everything", Tree_Country, -1, {}, {"Больница", "Музей", "Склад", "Цех", "Аптека", "Гараж", "Школа №5"}},
        {"city 12: Kazan's enterprises, and objects the tree cannot place", Tree_City, -1, {12},
         {"Больница", "Музей", "Цех", "Аптека", "Гараж", "Школа №5"}},
        {"city 40", Tree_Region, -1, {40}, {"Склад", "Цех", "Аптека", "Гараж"}},
        {"enterprise node narrows to that enterprise", Tree_Enterprise, 6, {}, {"Музей"}},
        {"no selection: no restriction", Tree_Enterprise, -1, {}, {"Больница", "Музей", "Склад", "Цех", "Аптека", "Гараж", "Школа №5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Only the country case starts with every city shown; the others show just the listed
        // cities.
        std::vector<uint8_t> mask(CityMaskSize, c.kind == Tree_Country ? 1 : 0);
        for (int city : c.shownCities)
            mask[city] = 1;
        ObjectListSettings s = w.settings();
        s.cityMask = &mask;
        s.treeKind = c.kind;
        s.treeEnterprise = c.enterprise;
        ObjectList list;
        list.rebuild(sampleObjects(), w.enterprises, w.units, s);
        EXPECT_EQ(shownNames(list, sampleObjects()), c.expected);
    }
}

TEST(ObjectList, EnterprisesSixAndSevenShareEntrySix)
{
    World w;
    ObjectList list;
    list.rebuild(sampleObjects(), w.enterprises, w.units, w.settings());
    // Finds the row whose name column equals the name and returns "city|agency" in UTF-8. cellText
    // needs the same sources that rebuild was given.
    auto cityOf = [&](const std::string& name) {
        for (int r = 0; r < list.rowCount(); ++r) {
            if (list.cellText(sampleObjects(), w.enterprises, w.units, r, ObjectList::Col_Name) == fromUtf8(name))
                return records::cp1251::toUtf8(
                    list.cellText(sampleObjects(), w.enterprises, w.units, r, ObjectList::Col_City) + "|" +
                    list.cellText(sampleObjects(), w.enterprises, w.units, r, ObjectList::Col_Agency));
        }
        return std::string("not shown");
    };
    EXPECT_EQ(cityOf("Музей"), "Казань|Бастион"); // enterprise 6 holds what number 7 sent
    EXPECT_EQ(cityOf("Аптека"), "|");             // entry 7 exists (list is 9 long) but is empty
    EXPECT_EQ(cityOf("Цех"), "-|-");              // index 99 lies outside the list
    EXPECT_EQ(cityOf("Гараж"), "Самара|Без города"); // no "#": the whole text
}

// Only objects with unit 3 in some slot stay: Школа in slot 0, Склад in slot 1, Аптека in slot 2.
// The totals count just those three, so the single warning is Склад and there are no fires.
TEST(ObjectList, OwnFireUnitRestrictsRowsAndTotals)
{
    World w;
    ObjectListSettings s = w.settings();
    s.operatorLevel = 2;
    s.ownFireUnit = 3;
    ObjectList list;
    list.rebuild(sampleObjects(), w.enterprises, w.units, s);
    EXPECT_EQ(shownNames(list, sampleObjects()), (std::vector<std::string>{"Склад", "Аптека", "Школа №5"}));
    EXPECT_EQ(list.total(), 3);
    EXPECT_EQ(list.warnings(), 1);
    EXPECT_EQ(list.fires(), 0);
    ASSERT_EQ(list.ownObjects().size(), 3u);

    s.operatorLevel = 0; // the base workplace sees everything whatever its unit
    list.rebuild(sampleObjects(), w.enterprises, w.units, s);
    EXPECT_EQ(list.rowCount(), 7);
    EXPECT_TRUE(list.ownObjects().empty());
}

TEST(ObjectList, SortColumns)
{
    World w;
    // A fire-unit directory body: a 47-byte header, then for each unit a two-byte little-endian
    // code and an 11-byte field. The field holds a length byte followed by the text, padded with
    // zeros.
    std::string body(47, '\0');
    body[46] = 10; // text size
    auto addUnit = [&](uint16_t code, const char* text) {
        body.push_back(char(code & 0xFF));
        body.push_back(char(code >> 8));
        std::string field(11, '\0');
        const std::string t = fromUtf8(text);
        field[0] = char(t.size());
        field.replace(1, t.size(), t);
        body += field;
    };
    addUnit(3, "ПЧ-3");
    addUnit(4, "ПЧ-1");
    addUnit(1, "СПЧ");
    addUnit(2, "ДПК");
    w.units.rebuildFromDirectoryBody(body);
    // Four units give five items. Code 3 shows as its text with the code in brackets; codes 0 and
    // 5 give empty text.
    EXPECT_EQ(w.units.itemCount(), 5);
    EXPECT_EQ(records::cp1251::toUtf8(w.units.cellText(3)), "ПЧ-3(3)");
    EXPECT_EQ(w.units.cellText(0), "");
    EXPECT_EQ(w.units.cellText(5), "");

    struct Case
    {
        int column;
        std::vector<std::string> expected;
    };
    // Column 3 gives plain alphabetical order of the names. Column 2 follows the city text: Школа,
    // Больница and Музей tie on Казань and keep table order.
    const Case cases[] = {
        {1, {"Больница", "Музей", "Склад", "Цех", "Аптека", "Гараж", "Школа №5"}},
        {3, {"Аптека", "Больница", "Гараж", "Музей", "Склад", "Цех", "Школа №5"}},
        {2, {"Аптека", "Цех", "Школа №5", "Больница", "Музей", "Склад", "Гараж"}}, // "" < "-" < Cyrillic; ties keep table order
        {7, {"Склад", "Больница", "Аптека", "Гараж", "Цех", "Музей", "Школа №5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        ObjectListSettings s = w.settings();
        s.sortColumn = c.column;
        ObjectList list;
        list.rebuild(sampleObjects(), w.enterprises, w.units, s);
        EXPECT_EQ(shownNames(list, sampleObjects()), c.expected);
    }
}
