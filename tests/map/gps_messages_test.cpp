// Unit positions as the server sends them: built and read back, with malformed answers refused.

#include "map/core/gps_messages.h"

#include "records/fieldtypes.h"

#include <gtest/gtest.h>

namespace {

using drawmap::UnitPosition;

TEST(UnitsMessage, UnitsComeBackAsTheyWereSent)
{
    // Cover a name with bytes above 0x7F, an empty name, coordinates near the extreme longitude
    // and a far southern latitude, and state 0.
    const std::vector<UnitPosition> units = {
        {1, "\xC0\xD6-40", 1, 0x0000FF, 40.971412, 56.997213, 3},
        {22, "", 2, 0x800000, -179.5, -85.25, 0},
        {7, "P", 1, 0, 131.885512, 43.115536, 2},
    };
    const auto back = drawmap::parseUnitsAnswer(drawmap::buildUnitsAnswer(units));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ((*back)[i].id, units[i].id);
        EXPECT_EQ((*back)[i].name, units[i].name);
        EXPECT_EQ((*back)[i].type, units[i].type);
        EXPECT_EQ((*back)[i].colour, units[i].colour);
        EXPECT_EQ((*back)[i].state, units[i].state);
        // Positions are compared within a millionth of a degree, not exactly.
        EXPECT_NEAR((*back)[i].longitude, units[i].longitude, 1e-6);
        EXPECT_NEAR((*back)[i].latitude, units[i].latitude, 1e-6);
    }
    // An empty list still gives a valid answer, parsed as an empty vector rather than refused.
    EXPECT_TRUE(drawmap::parseUnitsAnswer(drawmap::buildUnitsAnswer({}))->empty());
}

TEST(UnitsMessage, OtherMessagesAndBrokenOnesAreNotUnits)
{
    // Builds a well-formed message with the given command and a one-row table holding only an id.
    // The table is named units or something else, so each fault can be made on its own.
    const auto withCommand = [](std::string_view command, bool unitsTable) {
        records::TGFDataS message;
        const int main = message.AddTable("main");
        message.SetText(main, message.AddField(main, "command", 0, records::gfVarText), command, records::RecordAppend);
        const int t = message.AddTable(unitsTable ? "units" : "other");
        message.SetInteger(t, message.AddField(t, "id", 4, records::gfInteger), 1, records::RecordAppend);
        return message.Serialize();
    };
    const std::string request = drawmap::buildUnitsRequest();
    const std::string answer = drawmap::buildUnitsAnswer({{1, "A", 1, 0, 10, 20, 2}});
    // Refused: empty bytes, bytes that are not a message, the request itself, a wrong command, the
    // right command without a units table, a units table without lon or lat, and the first half of
    // a real answer.
    const std::string cases[] = {
        "", "garbage", request, withCommand("Put_OSM", true), withCommand("Put_GPS", false),
        withCommand("Put_GPS", true) /* no places */, answer.substr(0, answer.size() / 2),
    };
    for (const std::string& payload : cases)
        EXPECT_FALSE(drawmap::parseUnitsAnswer(payload)) << payload.size();
}

TEST(UnitsMessage, APlaceOffTheGlobeIsSkipped)
{
    records::TGFDataS message;
    const int main = message.AddTable("main");
    message.SetText(main, message.AddField(main, "command", 0, records::gfVarText), "Put_GPS", records::RecordAppend);
    const int t = message.AddTable("units");
    const int id = message.AddField(t, "id", 4, records::gfInteger);
    const int lon = message.AddField(t, "lon", 4, records::gfInteger);
    const int lat = message.AddField(t, "lat", 4, records::gfInteger);
    // Positions are integers in millionths of a degree. Row 2 is at longitude 181 and row 3 at
    // latitude −91, both off the globe.
    const struct { int32_t id, lon, lat; } rows[] = {{1, 37000000, 55000000}, {2, 181000000, 0}, {3, 0, -91000000}};
    for (const auto& r : rows) {
        message.SetInteger(t, id, r.id, records::RecordAppend);
        // RecordCount − 1 is the row just appended, so lon and lat fill that row.
        message.SetInteger(t, lon, r.lon, message.RecordCount(t) - 1);
        message.SetInteger(t, lat, r.lat, message.RecordCount(t) - 1);
    }
    const auto units = drawmap::parseUnitsAnswer(message.Serialize());
    ASSERT_TRUE(units);
    // The bad rows are dropped, but the answer as a whole is still accepted.
    ASSERT_EQ(units->size(), 1u);
    EXPECT_EQ(units->front().id, 1);
    EXPECT_EQ(units->front().type, 1); // not sent: a unit with a state
}

} // namespace
