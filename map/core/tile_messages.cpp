/*
 * Builds and parses tile requests and tile answers as records::TGFDataS containers. Both kinds
 * begin with a "main" table from addMain, which holds the command text and the frame number in
 * field "map". A request then adds a "data" table with one x/y/z record per tile. An answer puts
 * x/y/z into main and stores the PNG as a block in a single "data" record. Each parser first
 * checks the command in table 0, so any other payload yields nothing.
 */
#include "map/core/tile_messages.h"

#include "records/fieldtypes.h"

#include <algorithm>

namespace drawmap {

namespace {

// No request names more tiles than a frame has slots.
constexpr int MaxRequestedTiles = 1000;

records::TGFDataS newMessage(records::TGFDataS::Clock clock)
{
    // A Clock that tests false builds the container with its default constructor; otherwise the
    // clock is passed in.
    return clock ? records::TGFDataS(std::move(clock)) : records::TGFDataS();
}

int addMain(records::TGFDataS& message, std::string_view command, int32_t frame)
{
    // Main is added first, so it is table 0, which commandIs and the parsers read by index.
    const int main = message.AddTable("main");
    // The command is appended as record 0, and the frame is then written into that same record 0.
    message.SetText(main, message.AddField(main, "command", 0, records::gfVarText), command, records::RecordAppend);
    message.SetInteger(main, message.AddField(main, "map", 4, records::gfInteger), frame, 0);
    return main;
}

std::optional<int32_t> integerOf(records::TGFDataS& message, int table, std::string_view field, int record)
{
    const int index = message.FieldIndex(table, field);
    // An absent field gives nullopt instead of a value, so callers can tell a missing field from
    // 0.
    if (index < 0)
        return std::nullopt;
    return message.GetInteger(table, index, record);
}

bool commandIs(records::TGFDataS& message, std::string_view command)
{
    // Needs at least two tables and one record in table 0, so a message holding only main never
    // matches.
    if (message.TableCount() < 2 || message.RecordCount(0) < 1)
        return false;
    const int field = message.FieldIndex(0, "command");
    return field >= 0 && message.GetText(0, field, 0) == command;
}

} // namespace

std::string buildTileRequest(int32_t frame, const std::vector<TileKey>& tiles, records::TGFDataS::Clock clock)
{
    records::TGFDataS message = newMessage(std::move(clock));
    addMain(message, TileRequestCommand, frame);
    const int data = message.AddTable("data");
    const int x = message.AddField(data, "x", 4, records::gfInteger);
    const int y = message.AddField(data, "y", 4, records::gfInteger);
    const int z = message.AddField(data, "z", 4, records::gfInteger);
    for (const TileKey& tile : tiles) {
        // Appending x creates the record; its index is the last one, and y and z are written into
        // it.
        message.SetInteger(data, x, tile.x, records::RecordAppend);
        const int record = message.RecordCount(data) - 1;
        message.SetInteger(data, y, tile.y, record);
        message.SetInteger(data, z, tile.z, record);
    }
    return message.Serialize();
}

std::optional<TileRequest> parseTileRequest(std::string_view payload)
{
    records::TGFDataS message;
    message.Parse(payload);
    // Whatever Parse makes of the payload, it passes only if table 0 carries exactly this command.
    if (!commandIs(message, TileRequestCommand))
        return std::nullopt;
    TileRequest request;
    // A request without a frame field is read as frame 0 instead of being rejected.
    request.frame = integerOf(message, 0, "map", 0).value_or(0);
    const int data = message.TableIndex("data");
    if (data < 0)
        return request;
    // At most 1000 records are read. integerOf fails only when a field is absent from the table,
    // so a table lacking x, y or z yields no tiles at all.
    const int count = std::min(message.RecordCount(data), MaxRequestedTiles);
    for (int record = 0; record < count; ++record) {
        const auto x = integerOf(message, data, "x", record);
        const auto y = integerOf(message, data, "y", record);
        const auto z = integerOf(message, data, "z", record);
        if (x && y && z)
            request.tiles.push_back({*x, *y, *z});
    }
    return request;
}

std::string buildTileAnswer(int32_t frame, const TileKey& tile, std::string_view png, records::TGFDataS::Clock clock)
{
    records::TGFDataS message = newMessage(std::move(clock));
    const int main = addMain(message, TileAnswerCommand, frame);
    message.SetInteger(main, message.AddField(main, "x", 4, records::gfInteger), tile.x, 0);
    message.SetInteger(main, message.AddField(main, "y", 4, records::gfInteger), tile.y, 0);
    message.SetInteger(main, message.AddField(main, "z", 4, records::gfInteger), tile.z, 0);
    const int data = message.AddTable("data");
    const int block = message.AddField(data, "png", static_cast<int>(png.size()), records::gfBlock);
    message.SetBlock(data, block, png, records::RecordAppend);
    return message.Serialize();
}

std::optional<TileAnswer> parseTileAnswer(std::string_view payload)
{
    records::TGFDataS message;
    message.Parse(payload);
    if (!commandIs(message, TileAnswerCommand))
        return std::nullopt;
    TileAnswer answer;
    const auto frame = integerOf(message, 0, "map", 0);
    const auto x = integerOf(message, 0, "x", 0);
    const auto y = integerOf(message, 0, "y", 0);
    const auto z = integerOf(message, 0, "z", 0);
    // Unlike a request, an answer missing the frame or any coordinate is rejected outright.
    if (!frame || !x || !y || !z)
        return std::nullopt;
    answer.frame = *frame;
    answer.tile = {*x, *y, *z};
    const int data = message.TableIndex("data");
    const int block = data < 0 ? -1 : message.FieldIndex(data, "png");
    // block is -1 whenever data is missing, so the first test also covers that case and
    // RecordCount never sees -1. An empty picture counts as no answer.
    if (block < 0 || message.RecordCount(data) < 1 || !message.GetBlock(data, block, 0, answer.png) || answer.png.empty())
        return std::nullopt;
    return answer;
}

} // namespace drawmap
