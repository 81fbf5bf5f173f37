/*
 * Builds and reads the units request and answer as record containers. Each builder starts a
 * message (with the given clock when one is set), adds a "main" table carrying the command text,
 * and serialises it. The answer also gets a "units" table with one record per unit, its
 * coordinates stored as rounded millionths of a degree. The parser checks the command and the
 * required fields before reading any record, then turns the integers back into degrees.
 */
#include "map/core/gps_messages.h"

#include "records/fieldtypes.h"

#include <algorithm>
#include <cmath>

namespace drawmap {

namespace {

constexpr double MicroDegrees = 1e6;
// More units than any host draws; a longer list is cut here.
constexpr int MaxUnits = 10000;

records::TGFDataS newMessage(records::TGFDataS::Clock clock)
{
    // An empty clock leaves the container to its default construction.
    return clock ? records::TGFDataS(std::move(clock)) : records::TGFDataS();
}

void addCommand(records::TGFDataS& message, std::string_view command)
{
    // Adds the table and one appended record; the command field is variable-length text.
    const int main = message.AddTable("main");
    message.SetText(main, message.AddField(main, "command", 0, records::gfVarText), command, records::RecordAppend);
}

int32_t microDegrees(double degrees)
{
    // Clamps to ±180 before scaling, so the product always fits an int32: 37.6173 gives 37617300,
    // and 200 is written as 180000000.
    return static_cast<int32_t>(std::lround(std::clamp(degrees, -180.0, 180.0) * MicroDegrees));
}

} // namespace

std::string buildUnitsRequest(records::TGFDataS::Clock clock)
{
    records::TGFDataS message = newMessage(std::move(clock));
    addCommand(message, UnitsRequestCommand);
    return message.Serialize();
}

std::string buildUnitsAnswer(const std::vector<UnitPosition>& units, records::TGFDataS::Clock clock)
{
    records::TGFDataS message = newMessage(std::move(clock));
    addCommand(message, UnitsAnswerCommand);
    const int t = message.AddTable("units");
    const int id = message.AddField(t, "id", 4, records::gfInteger);
    const int name = message.AddField(t, "name", 0, records::gfVarText);
    const int type = message.AddField(t, "type", 4, records::gfInteger);
    const int colour = message.AddField(t, "colour", 4, records::gfInteger);
    const int lon = message.AddField(t, "lon", 4, records::gfInteger);
    const int lat = message.AddField(t, "lat", 4, records::gfInteger);
    const int state = message.AddField(t, "state", 4, records::gfInteger);
    for (const UnitPosition& unit : units) {
        // Setting the id with RecordAppend creates the unit's record; the other fields then fill
        // that last record by index.
        message.SetInteger(t, id, unit.id, records::RecordAppend);
        const int record = message.RecordCount(t) - 1;
        message.SetText(t, name, unit.name, record);
        message.SetInteger(t, type, unit.type, record);
        message.SetInteger(t, colour, unit.colour, record);
        message.SetInteger(t, lon, microDegrees(unit.longitude), record);
        message.SetInteger(t, lat, microDegrees(unit.latitude), record);
        message.SetInteger(t, state, unit.state, record);
    }
    return message.Serialize();
}

std::optional<std::vector<UnitPosition>> parseUnitsAnswer(std::string_view payload)
{
    records::TGFDataS message;
    message.Parse(payload);
    // Table 0 is taken as the main table. A payload with fewer than two tables, or with no main
    // record, is not an answer.
    if (message.TableCount() < 2 || message.RecordCount(0) < 1)
        return std::nullopt;
    const int command = message.FieldIndex(0, "command");
    if (command < 0 || message.GetText(0, command, 0) != UnitsAnswerCommand)
        return std::nullopt;
    const int t = message.TableIndex("units");
    if (t < 0)
        return std::nullopt;
    const int id = message.FieldIndex(t, "id");
    const int lon = message.FieldIndex(t, "lon");
    const int lat = message.FieldIndex(t, "lat");
    // Only id, lon and lat are required. The other four fields may be absent, and then keep the
    // UnitPosition defaults (type 1, colour 0, state 0, empty name).
    if (id < 0 || lon < 0 || lat < 0)
        return std::nullopt;
    const int name = message.FieldIndex(t, "name");
    const int type = message.FieldIndex(t, "type");
    const int colour = message.FieldIndex(t, "colour");
    const int state = message.FieldIndex(t, "state");
    std::vector<UnitPosition> units;
    // Records past MaxUnits are ignored.
    const int count = std::min(message.RecordCount(t), MaxUnits);
    for (int record = 0; record < count; ++record) {
        UnitPosition unit;
        unit.id = message.GetInteger(t, id, record);
        unit.longitude = message.GetInteger(t, lon, record) / MicroDegrees;
        unit.latitude = message.GetInteger(t, lat, record) / MicroDegrees;
        // The check runs after division: a stored lat of 91000000 gives 91 degrees, and that
        // record is dropped before its optional fields are read.
        if (std::abs(unit.longitude) > 180 || std::abs(unit.latitude) > 90)
            continue;
        if (name >= 0)
            unit.name = message.GetText(t, name, record);
        if (type >= 0)
            unit.type = message.GetInteger(t, type, record);
        if (colour >= 0)
            unit.colour = message.GetInteger(t, colour, record);
        if (state >= 0)
            unit.state = message.GetInteger(t, state, record);
        units.push_back(std::move(unit));
    }
    // A units table with no records gives an empty vector, not nothing.
    return units;
}

} // namespace drawmap
