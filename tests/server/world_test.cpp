// The generated demo world: deterministic, consistent, and what the workstation reads.

#include "harness.h"

#include "server/demoworld.h"

#include "records/tcryptlib.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using msgserver::Column;
using msgserver::ServerTable;
using msgserver::World;
using msgserver::WorldOptions;
using msgserver::generateWorld;
using msgserver::testing::win;

// Concatenates the fixed bytes and the string pool of every column of every table, in order, so
// comparing two fingerprints compares all the column data at once.
std::string fingerprint(const World& world)
{
    std::string all;
    for (const ServerTable& table : world.tables()) {
        for (const Column& column : table.columns())
            all += column.fixedBytes() + column.pool();
    }
    return all;
}

TEST(DemoWorld, SameSeedSameWorldOtherSeedOtherObjects)
{
    // a and b share seed 7, while c differs from a only in its seed, with the same 500 objects.
    const World a = generateWorld({7, 500});
    const World b = generateWorld({7, 500});
    const World c = generateWorld({8, 500});
    EXPECT_EQ(fingerprint(a), fingerprint(b));
    EXPECT_NE(fingerprint(a), fingerprint(c));
    // The users and fire units do not depend on the seed: the README's passwords always work.
    EXPECT_EQ(a.table("users")->find("password")->pool(), c.table("users")->find("password")->pool());
    EXPECT_EQ(a.directories()[0].entries.size(), c.directories()[0].entries.size());
}

TEST(DemoWorld, ObjectsCarryTheFieldsTheWorkstationReads)
{
    const World world = generateWorld({1, 1000});
    const ServerTable& mes = *world.table("mes");
    ASSERT_EQ(mes.rowCount(), 1000u);
    const char* const fields[] = {"n_abs", "p_d", "status", "city", "name", "nameoa", "abs_abs",
                                  "tel", "address", "mesto", "mesto_2", "mesto_3"};
    // Order matters as well as presence: the i-th name must be column i.
    for (std::size_t i = 0; i < std::size(fields); ++i)
        EXPECT_EQ(mes.columnIndex(fields[i]), i) << fields[i];

    std::set<int32_t> units;
    for (const auto& entry : world.directories()[0].entries)
        units.insert(entry.code);
    std::set<int64_t> numbers;
    int statuses[6] = {};
    for (std::size_t row = 0; row < mes.rowCount(); ++row) {
        // Keys run 1, 2, 3 and so on, in row order.
        EXPECT_EQ(mes.key(row), static_cast<int32_t>(row + 1));
        const int64_t number = mes.find("abs_abs")->integer(row);
        EXPECT_TRUE(numbers.insert(number).second) << "object numbers are unique";
        // The upper 32 bits of the object number hold its enterprise number. Enterprise numbers
        // are even, and enterprise n sits at index n / 2 - 1; for example, 6 is at index 2.
        const int64_t enterprise = number >> 32;
        ASSERT_EQ(enterprise % 2, 0);
        const auto& e = world.enterprises().at(static_cast<std::size_t>(enterprise / 2 - 1));
        EXPECT_EQ(e.number, enterprise);
        EXPECT_EQ(mes.find("nameoa")->text(row), e.agency);
        // cityText has the form "number#name". The part after '#' must equal the object's city
        // text, and GeographyIsConnected checks the part before it.
        EXPECT_EQ(e.cityText.substr(e.cityText.find('#') + 1), mes.find("city")->text(row));
        // Each object's mesto must be a code from the first directory.
        EXPECT_TRUE(units.count(static_cast<int32_t>(mes.find("mesto")->integer(row))));
        EXPECT_EQ(mes.find("tel")->text(row).rfind("8 (", 0), 0u);
        EXPECT_FALSE(mes.find("name")->text(row).empty());
        EXPECT_FALSE(mes.find("address")->text(row).empty());
        const int64_t status = mes.find("status")->integer(row);
        // Only 1, 2, 3 and 5 are allowed. The ASSERT also keeps the index into statuses within its
        // six entries.
        ASSERT_TRUE(status == 1 || status == 2 || status == 3 || status == 5);
        ++statuses[status];
    }
    // Most of the 1000 objects have status 1, yet each other kind must appear; 3 and 5 are counted
    // together.
    EXPECT_GT(statuses[1], 850);
    EXPECT_GT(statuses[2], 0);
    EXPECT_GT(statuses[3] + statuses[5], 0);
}

TEST(DemoWorld, GeographyIsConnected)
{
    const World world = generateWorld({});
    const ServerTable& fo = *world.table("fo");
    const ServerTable& region = *world.table("region");
    const ServerTable& city = *world.table("city");
    EXPECT_EQ(fo.rowCount(), 8u);
    std::set<int64_t> districts, regions, cities;
    for (std::size_t r = 0; r < fo.rowCount(); ++r)
        districts.insert(fo.find("number")->integer(r));
    for (std::size_t r = 0; r < region.rowCount(); ++r) {
        // Every level must point to an existing parent: a region to its district through numberfo,
        // a city to its region through numberr, and an enterprise to its city.
        EXPECT_TRUE(districts.count(region.find("numberfo")->integer(r)));
        regions.insert(region.find("number")->integer(r));
    }
    for (std::size_t r = 0; r < city.rowCount(); ++r) {
        EXPECT_TRUE(regions.count(city.find("numberr")->integer(r)));
        cities.insert(city.find("number")->integer(r));
    }
    for (const auto& e : world.enterprises()) {
        EXPECT_TRUE(cities.count(e.cityNumber));
        EXPECT_EQ(e.cityText.substr(0, e.cityText.find('#')), std::to_string(e.cityNumber));
    }
    EXPECT_EQ(city.find("name")->text(0), win("Москва"));
}

TEST(DemoWorld, UsersLevelsAndControlledUsersFitTogether)
{
    const World world = generateWorld({});
    const ServerTable& users = *world.table("users");
    const ServerTable& ud = *world.table("ud");
    ASSERT_EQ(users.rowCount(), world.demoUsers().size());
    // Stored passwords are hex-encoded ciphertext; decrypting one must give the demo user's plain
    // password.
    const records::TCryptLib cipher;
    for (std::size_t row = 0; row < users.rowCount(); ++row) {
        const auto& demo = world.demoUsers()[row];
        EXPECT_EQ(cipher.DecryptFromHex(users.find("password")->text(row)), demo.password);
        EXPECT_EQ(users.find("name")->text(row), demo.name);
        EXPECT_LE(demo.name.size(), 20u); // travels as name21
        bool levelFound = false;
        // The level may sit in any ud row; the row need not match the user's row.
        for (std::size_t l = 0; l < ud.rowCount(); ++l)
            levelFound |= ud.find("level")->integer(l) == demo.level;
        EXPECT_TRUE(levelFound) << demo.password;
    }
    // Workplace levels 0 to 3 are all represented.
    std::set<int32_t> workplaces;
    for (const auto& u : world.demoUsers())
        workplaces.insert(u.workplaceLevel);
    EXPECT_EQ(workplaces, (std::set<int32_t>{0, 1, 2, 3}));
    // The own fire unit of level 2 is a unit of the directory.
    const int64_t ownUnit = ud.find("mesto")->integer(1);
    EXPECT_EQ(ud.find("level")->integer(1), 2);
    EXPECT_EQ(world.directories()[0].entries.at(static_cast<std::size_t>(ownUnit - 1)).text, win("ПСЧ-1 Иваново"));

    const ServerTable& cuser = *world.table("cuser");
    EXPECT_EQ(cuser.columnIndex("nameuser"), 6u); // 7th field
    EXPECT_EQ(cuser.columnIndex("prog"), 8u);     // 9th field
}

} // namespace

namespace {

TEST(ChangeLog, KeepsAtMostItsLimitAndTellsWhoMissedChanges)
{
    msgserver::World world;
    // The limit caps the log's length while sequence numbers keep counting: 25 changes leave 10
    // entries and a lastSequence of 25.
    world.setChangeLogLimit(10);
    for (int i = 0; i < 25; ++i)
        world.recordChanged(0, static_cast<std::size_t>(i));
    EXPECT_EQ(world.changeLogSize(), 10u);
    EXPECT_EQ(world.lastSequence(), 25u);
    // Changes 1 to 15 are gone: a client that saw up to 14 missed some; one at 15 missed none.
    EXPECT_TRUE(world.changesMissedAfter(0));
    EXPECT_TRUE(world.changesMissedAfter(14));
    EXPECT_FALSE(world.changesMissedAfter(15));
    // Asks for up to 100 changes after sequence 15; only the 10 that are kept exist.
    const auto changes = world.changesAfter(15, 100);
    ASSERT_EQ(changes.size(), 10u);
    EXPECT_EQ(changes.front().sequence, 16u);
    // Forgetting what everyone has seen is no miss.
    world.forgetChangesUpTo(20);
    EXPECT_FALSE(world.changesMissedAfter(15));
}

} // namespace
