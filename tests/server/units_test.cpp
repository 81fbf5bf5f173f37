// Mobile units: where the simulator puts them (on routes round their cities), that they move and
// go off line now and then, and the "Get_GPS" question answered with "Put_GPS".

#include "server/demoworld.h"
#include "server/geography.h"
#include "server/responder.h"
#include "server/unit_simulator.h"

#include "map/core/gps_messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using namespace msgserver;

constexpr double Day = 1.0;
constexpr double Second = 1.0 / 86400.0;
constexpr double KmPerDegree = 111.2;
const double Noon = 45000.5; // a day in 2023

double kmBetween(double lon1, double lat1, double lon2, double lat2)
{
    const double dx = (lon2 - lon1) * std::cos(lat1 * 3.14159265358979 / 180) * KmPerDegree;
    const double dy = (lat2 - lat1) * KmPerDegree;
    return std::hypot(dx, dy);
}

// The city whose centre is nearest to the unit, and how far that is.
std::pair<const geography::City*, double> nearestCity(const drawmap::UnitPosition& unit)
{
    std::pair<const geography::City*, double> best{nullptr, 1e9};
    for (const geography::City& city : geography::cities()) {
        const double km = kmBetween(city.longitude, city.latitude, unit.longitude, unit.latitude);
        if (km < best.second)
            best = {&city, km};
    }
    return best;
}

TEST(Units, EveryUnitDrivesRoundItsCity)
{
    std::set<int32_t> ids;
    for (double t = Noon; t < Noon + Day; t += 1234 * Second) {
        const auto units = unitPositions(t);
        ASSERT_EQ(units.size(), static_cast<std::size_t>(SimulatedUnits));
        for (const auto& unit : units) {
            ids.insert(unit.id);
            EXPECT_FALSE(unit.name.empty());
            EXPECT_TRUE(unit.type == 1 || unit.type == 2);
            EXPECT_LT(nearestCity(unit).second, 12.0) << unit.id;
        }
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(SimulatedUnits));
    // The first units are Иваново's, where the demo operators sit.
    EXPECT_EQ(nearestCity(unitPositions(Noon).front()).first->number, 12);
}

TEST(Units, UnitsMoveAtTheirSpeed)
{
    const auto before = unitPositions(Noon);
    const auto after = unitPositions(Noon + 30 * Second);
    for (std::size_t i = 0; i < before.size(); ++i) {
        const double km = kmBetween(before[i].longitude, before[i].latitude, after[i].longitude, after[i].latitude);
        EXPECT_GT(km, 0.01) << before[i].id;
        EXPECT_LT(km, 0.5) << before[i].id; // no unit goes faster than 60 km/h
    }
    // The same moment gives the same places, whoever asks.
    EXPECT_EQ(unitPositions(Noon), before);
}

TEST(Units, OneEngineGoesOffLineForThreeMinutesInFifteen)
{
    const auto state = [](double t, int32_t id) {
        for (const auto& unit : unitPositions(t)) {
            if (unit.id == id)
                return unit.state;
        }
        return -1;
    };
    const double quarter = std::floor(Noon * 86400 / 900) * 900 / 86400; // start of a quarter hour
    const struct { double offset; int32_t id; bool online; } cases[] = {
        {60 * Second, 2, false}, {170 * Second, 2, false}, {200 * Second, 2, true}, {800 * Second, 2, true},
        {60 * Second, 1, true}, {60 * Second, 4, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ((state(quarter + c.offset, c.id) & 2) != 0, c.online) << c.id << " at +" << c.offset / Second;
    // Busy for a third of every loop: some moments of a day see a unit busy, others idle.
    int busy = 0;
    int samples = 0;
    for (double t = Noon; t < Noon + Day; t += 97 * Second, ++samples)
        busy += state(t, 1) & 1;
    EXPECT_GT(busy, samples / 5);
    EXPECT_LT(busy, samples / 2);
}

TEST(Units, GetGpsIsAnsweredWithTheUnitsOfTheMoment)
{
    World world = generateWorld({1, 50});
    Responder responder(world, [] { return Noon; });
    ClientState client;
    client.loggedIn = true;
    client.module = Module_Alarmdesk;
    const Answer answer = responder.answer(client, serverlink::Cmd_Message, drawmap::buildUnitsRequest());
    ASSERT_EQ(answer.command, serverlink::Cmd_Message);
    const auto units = drawmap::parseUnitsAnswer(answer.payload);
    ASSERT_TRUE(units);
    const auto expected = unitPositions(Noon);
    ASSERT_EQ(units->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*units)[i].id, expected[i].id);
        EXPECT_EQ((*units)[i].name, expected[i].name);
        EXPECT_EQ((*units)[i].state, expected[i].state);
        EXPECT_NEAR((*units)[i].longitude, expected[i].longitude, 1e-6);
        EXPECT_NEAR((*units)[i].latitude, expected[i].latitude, 1e-6);
    }
    // Not before the login.
    ClientState stranger;
    EXPECT_FALSE(drawmap::parseUnitsAnswer(responder.answer(stranger, serverlink::Cmd_Message, drawmap::buildUnitsRequest()).payload));
}

TEST(Units, ObjectsStandNearTheirEnterprisesCity)
{
    const World world = generateWorld({5, 400});
    const ServerTable& mes = *world.table("mes");
    // After every field the workstation reads by position.
    EXPECT_EQ(mes.columnIndex("lon"), 12u);
    EXPECT_EQ(mes.columnIndex("lat"), 13u);
    for (std::size_t row = 0; row < mes.rowCount(); ++row) {
        const int64_t number = mes.find("abs_abs")->integer(row);
        const Enterprise* owner = nullptr;
        for (const Enterprise& e : world.enterprises())
            owner = e.number == (number >> 32) ? &e : owner;
        ASSERT_TRUE(owner);
        const geography::City& city = *geography::city(owner->cityNumber);
        const double lon = mes.find("lon")->real(row);
        const double lat = mes.find("lat")->real(row);
        EXPECT_LT(kmBetween(city.longitude, city.latitude, lon, lat), 2.0 + 1.2 * std::sqrt(city.weight) + 0.01) << row;
        const ObjectPlace again = objectPlace(owner->cityNumber, number);
        EXPECT_EQ(again.longitude, lon);
        EXPECT_EQ(again.latitude, lat);
    }
    EXPECT_EQ(objectPlace(9999, 1).longitude, 0);
}

} // namespace
