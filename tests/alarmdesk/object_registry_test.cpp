/*
 * Tests ObjectRegistry. It covers which main-window parts the look shows for each operator level,
 * workplace and own fire unit, and how a selected row becomes an object number and enables fire
 * confirmation. It checks that the selection follows its object by number across rebuilds and is
 * dropped for good once a filter hides it. The agency-list decoder is also tested, on a body with
 * a cut last entry.
 */
#include "alarm_fixtures.h"

#include "alarmdesk/core/fire_confirmation.h"
#include "alarmdesk/core/object_registry.h"
#include "records/byteio.h"
#include "records/cp1251.h"

#include <gtest/gtest.h>

using namespace alarmdesk;
using records::cp1251::fromUtf8;

namespace {

// Row 0 is a fire with unit 3 in slot 0, and row 1 is a normal object. The statuses are public so
// a test can change them between rebuilds. The object numbers are enterprise 2 with numbers 10 and
// 11.
class TwoObjects : public ObjectSource
{
public:
    int32_t statuses[2] = {3, 1};
    int count() const override { return 2; }
    int32_t status(int r) const override { return statuses[r]; }
    std::string_view name(int r) const override { return r == 0 ? "a" : "b"; }
    std::string_view city(int) const override { return {}; }
    std::string_view nameoa(int) const override { return {}; }
    std::string_view tel(int) const override { return {}; }
    std::string_view address(int) const override { return {}; }
    int32_t fireUnit(int r, int which) const override { return r == 0 && which == 0 ? 3 : 0; }
    bool hasFireUnits() const override { return true; }
    int64_t objectNumber(int r) const override { return (int64_t(2) << 32) | (r + 10); }
};

} // namespace

TEST(ObjectRegistry, PanelsFollowOperatorLevelWorkplaceAndOwnUnit)
{
    struct Case
    {
        int operatorLevel;
        int workplace;
        bool udFound;
        int32_t mesto;
        bool leftPanel, unitsToolbar, assignItem, confirmToolbar, tree;
    };
    // Columns: level, workplace, whether an "ud" record was found, its unit, then the expected
    // visibility of left panel, units toolbar, assign-unit item, confirmation toolbar and tree.
    // Any workplace other than 0 shows the tree and hides the confirmation toolbar.
    const Case cases[] = {
        {0, 0, true, 3, true, true, true, true, false},      // level 0 ignores "ud"
        {5, 0, true, 0, true, true, true, true, false},      // no own unit
        {5, 0, true, 3, false, false, false, true, false},   // own unit hides the left panel
        {5, 1, true, 0, true, false, false, false, true},    // administrations never edit units
        {5, 3, false, 7, true, false, false, false, true},   // no "ud" record: unit stays 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.operatorLevel) + "/" + std::to_string(c.workplace) + "/" +
                     std::to_string(c.mesto));
        ObjectRegistry registry;
        TwoObjects objects;
        // Each case applies level, own unit and profile in this order before reading the look.
        registry.setOperatorLevel(c.operatorLevel);
        registry.applyOwnFireUnit(c.udFound, c.mesto);
        registry.applyProfile(c.workplace, objects);
        const MainWindowLook& look = registry.look();
        EXPECT_EQ(look.leftPanelVisible, c.leftPanel);
        EXPECT_EQ(look.unitsToolbarVisible, c.unitsToolbar);
        EXPECT_EQ(look.assignUnitItemVisible, c.assignItem);
        EXPECT_EQ(look.confirmToolbarVisible, c.confirmToolbar);
        EXPECT_EQ(look.treeVisible, c.tree);
    }
}

TEST(ObjectRegistry, SelectRowFollowsTheListAndEnablesConfirmationOnlyForFire)
{
    ObjectRegistry registry;
    TwoObjects objects;
    registry.rebuild(objects);
    ASSERT_EQ(registry.list().rowCount(), 2);
    registry.selectRow(0, objects); // the fire sorts first
    EXPECT_EQ(registry.selectedObject(), (int64_t(2) << 32) | 10);
    // Confirmation is enabled here because row 0 has status 3; row 1, with status 1, disables it.
    EXPECT_TRUE(registry.confirmEnabled());
    registry.selectRow(1, objects);
    EXPECT_FALSE(registry.confirmEnabled());

    objects.statuses[0] = 1;
    registry.setAlarmFilter(AlarmFilter::Fires);
    // After the change no row has fire status, so the Fires filter empties the list and the
    // selection goes with it.
    registry.rebuild(objects);
    EXPECT_EQ(registry.list().rowCount(), 0);
    EXPECT_FALSE(registry.hasSelection());
    EXPECT_FALSE(registry.confirmEnabled());
}

TEST(ObjectRegistry, TheSelectionFollowsItsObjectThroughRebuildsAndLeavesWithIt)
{
    using alarm_test::TestObject;
    ObjectRegistry registry;
    registry.storeEnterprise(4, {"", "10.0.0.4", "", ""});
    std::vector<TestObject> objects = {TestObject{3, "Яяя склад", 4, 1}, TestObject{1, "Ббб школа", 4, 2}};
    alarm_test::TestObjects before(objects);
    registry.rebuild(before);
    registry.selectRow(0, before); // the operator's fire, first under the status sort
    // Enterprise 4 in the high 32 bits, object number 1 in the low ones.
    const int64_t chosen = (int64_t{4} << 32) | 1;
    ASSERT_EQ(registry.selectedObject(), chosen);

    // Twenty fires arrive whose names sort first: the chosen object moves down twenty rows.
    for (uint32_t i = 0; i < 20; ++i)
        objects.push_back(TestObject{3, "Ааа " + std::to_string(i), 4, 100 + i});
    alarm_test::TestObjects after(objects);
    registry.rebuild(after);
    EXPECT_EQ(registry.selectedObject(), chosen);
    // All twenty new names start with "Ааа" and have status 3 like the chosen object, so they sort
    // ahead of "Яяя склад". The same object is now found at row 20.
    EXPECT_EQ(registry.currentRow(), 20);
    EXPECT_TRUE(registry.confirmEnabled());
    const auto confirmation = confirmationFor(registry);
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->number, chosen) << "the confirmation names the object the operator chose";

    // The object is confirmed and the fire filter hides it: the selection goes with it, and stays
    // gone when the object comes back into the list.
    objects[0].status = 1;
    alarm_test::TestObjects confirmed(objects);
    registry.setAlarmFilter(AlarmFilter::Fires);
    registry.rebuild(confirmed);
    EXPECT_FALSE(registry.hasSelection());
    EXPECT_EQ(registry.currentRow(), -1);
    EXPECT_FALSE(registry.confirmEnabled());
    EXPECT_FALSE(confirmationFor(registry));
    registry.setAlarmFilter(AlarmFilter::All);
    // Clearing the filter brings the object back, but the selection stays cleared.
    registry.rebuild(confirmed);
    EXPECT_FALSE(registry.hasSelection());
}

TEST(AgencyList, DecodesEntriesAndDropsACutOne)
{
    std::string body;
    // Each entry is a linked flag byte, a 32-bit enterprise, an 8-byte float and counted text. The
    // third entry stops after its enterprise, so decoding drops it.
    records::ByteWriter w(body);
    w.u8(1);
    w.i32(4);
    w.f64(46000.25);
    w.countedText(fromUtf8("ЧОП Щит"));
    w.u8(0);
    w.i32(6);
    w.f64(0);
    w.countedText("B");
    w.u8(1);
    w.i32(8); // cut here
    const auto list = decodeAgencyList(body);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].linked);
    EXPECT_EQ(list[0].enterprise, 4);
    EXPECT_EQ(list[0].name, fromUtf8("ЧОП Щит"));
    EXPECT_FALSE(list[1].linked);
    EXPECT_EQ(list[1].name, "B");
    EXPECT_TRUE(decodeAgencyList({}).empty());
}
