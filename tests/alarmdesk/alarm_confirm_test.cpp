/*
 * Tests three features: confirming the selected fire, finding the next fire row, and the link
 * indicator. `Registry` stores enterprises at entries 0, 2 and 6, each with an IP ending in its
 * entry number, and builds the list from the given test objects. A confirmation case selects row 0
 * and sends through a `RecordingSender` with a fixed clock. `decode` then parses the sent
 * container and reads back its command, object number and IP. The IP shows which enterprise entry
 * was used.
 */
#include "alarm_fixtures.h"

#include "alarmdesk/core/fire_confirmation.h"
#include "alarmdesk/core/fire_navigation.h"
#include "alarmdesk/core/link_indicator.h"
#include "alarmdesk/core/operator_journal.h"
#include "records/fieldtypes.h"

#include <gtest/gtest.h>

using namespace alarmdesk;
using namespace alarm_test;

namespace {

struct Registry
{
    ObjectRegistry registry;
    TestObjects objects;
    explicit Registry(std::vector<TestObject> list) : objects(std::move(list))
    {
        for (int32_t number : {0, 2, 6})
            registry.storeEnterprise(number, {"10.0.0." + std::to_string(number), "", "ОА", "1#Город"});
        registry.rebuild(objects);
    }
};

struct Decoded
{
    std::string command;
    int64_t number;
    std::string ip;
};

// Expects the container to parse and to have a "main" table at index 0. Reads row 0 of its
// command, number and ip fields.
Decoded decode(const std::string& container)
{
    records::TGFDataS c;
    EXPECT_TRUE(c.Parse(container));
    const int main = c.TableIndex("main");
    EXPECT_EQ(main, 0);
    return {c.GetText(main, c.FieldIndex(main, "command"), 0), c.GetInt64(main, c.FieldIndex(main, "number"), 0),
            c.GetText(main, c.FieldIndex(main, "ip"), 0)};
}

TEST(FireConfirmation, WhatIsSentAndWhen)
{
    struct Case
    {
        const char* what;
        TestObject object;
        int32_t ownFireUnit;
        bool sent;
        const char* command;
        const char* ip;
    };
    // Status 3 can be confirmed, but statuses 5 and 2 cannot. Enterprises 8 and -1 map to no
    // filled entry, so nothing is sent. With own fire unit 4 and an object whose trailing triple
    // starts with 4, the command becomes Mes_PodTrP.
    const Case cases[] = {
        {"a fire", {3, "A", 2, 5}, 0, true, "Mes_PodTr", "10.0.0.2"},
        {"an own fire unit sends Mes_PodTrP", {3, "A", 2, 5, {4, 0, 0}}, 4, true, "Mes_PodTrP", "10.0.0.2"},
        {"enterprise 7 is entry 6", {3, "A", 7, 5}, 0, true, "Mes_PodTr", "10.0.0.6"},
        {"enterprise outside the list: nothing", {3, "A", 8, 5}, 0, false, "", ""},
        {"negative enterprise half: nothing", {3, "A", -1, 5}, 0, false, "", ""},
        {"status 5 cannot be confirmed", {5, "A", 2, 5}, 0, false, "", ""},
        {"a warning cannot be confirmed", {2, "A", 2, 5}, 0, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Registry r({c.object});
        // The operator level is set before the own fire unit is applied, and the list is rebuilt
        // before the row is selected. `Desk::setOwnFireUnit` uses the same order.
        if (c.ownFireUnit) {
            r.registry.setOperatorLevel(1);
            r.registry.applyOwnFireUnit(true, c.ownFireUnit);
            r.registry.rebuild(r.objects);
        }
        r.registry.selectRow(0, r.objects);
        RecordingSender sender;
        // The clock is fixed so that what is sent does not depend on the time of the run.
        EXPECT_EQ(confirmSelectedFire(r.registry, sender, nullptr, [] { return 40973.5; }), c.sent);
        ASSERT_EQ(sender.sent.size(), c.sent ? 1u : 0u);
        if (!c.sent)
            continue;
        const Decoded d = decode(sender.sent[0]);
        EXPECT_EQ(d.command, c.command);
        EXPECT_EQ(d.number, r.objects.objectNumber(0));
        EXPECT_EQ(d.ip, c.ip);
    }
}

TEST(FireConfirmation, NothingSelected)
{
    // With an empty list, selecting row 0 selects nothing, so confirming returns false and sends
    // nothing.
    Registry r({});
    r.registry.selectRow(0, r.objects);
    RecordingSender sender;
    EXPECT_FALSE(confirmSelectedFire(r.registry, sender));
    EXPECT_TRUE(sender.sent.empty());
}

TEST(FireNavigation, NextFireInListOrderWrappingAround)
{
    // List order is by name within "not normal first"; names keep the order as given here.
    Registry r({{3, "a"}, {2, "b"}, {5, "c"}, {1, "d"}, {1, "e"}});
    struct Case { int current; std::optional<int> next; };
    // The expected results make rows 0 and 2 (statuses 3 and 5) the fire rows. From row 2 the
    // search wraps to row 0. A start of -1 or one past the end, such as 99, also yields row 0.
    for (const Case c : {Case{-1, 0}, Case{0, 2}, Case{1, 2}, Case{2, 0}, Case{3, 0}, Case{4, 0}, Case{99, 0}})
        EXPECT_EQ(nextFireRow(r.registry.list(), r.objects, c.current), c.next) << c.current;

    // Status 3 sorts first, so "b" is row 0 and the only fire. Searching from it wraps back to
    // itself.
    Registry one({{1, "a"}, {3, "b"}});
    EXPECT_EQ(nextFireRow(one.registry.list(), one.objects, 0), 0) << "status 3 sorts first";
    EXPECT_EQ(nextFireRow(one.registry.list(), one.objects, 1), 0);
    Registry none({{1, "a"}, {2, "b"}});
    EXPECT_EQ(nextFireRow(none.registry.list(), none.objects, 0), std::nullopt);
}

TEST(LinkIndicator, CounterLinesAndColour)
{
    // The counter runs from 1 to 16, and 16 is followed by 1. The indicator lines are five
    // consecutive counter values that wrap the same way: 14 gives 14, 15, 16, 1, 2.
    EXPECT_EQ(nextLinkActivity(1), 2);
    EXPECT_EQ(nextLinkActivity(16), 1);
    EXPECT_EQ(linkIndicatorLines(1), (std::array<int, 5>{1, 2, 3, 4, 5}));
    EXPECT_EQ(linkIndicatorLines(12), (std::array<int, 5>{12, 13, 14, 15, 16}));
    EXPECT_EQ(linkIndicatorLines(14), (std::array<int, 5>{14, 15, 16, 1, 2}));
    EXPECT_EQ(linkIndicatorLines(16), (std::array<int, 5>{16, 1, 2, 3, 4}));
    EXPECT_EQ(linkIndicatorColour(true), (Rgb{0, 128, 0}));
    EXPECT_EQ(linkIndicatorColour(false), (Rgb{255, 0, 0}));
}

} // namespace
