/*
 * Turns a logged-in session's traffic into map data. registerHandlers sends table packets to
 * TableSet, login answers to the host and messages to m_messages. m_messages parses tile and units
 * answers and hands them to the host. The start-up bridge queues requests and, when start-up
 * completes, sets m_established. That flag gates unit polling in secondTick and tile requests in
 * sendTileRequest, and sessionLost clears it along with the start-up, the tables and the plan.
 * takeChangedObjects rebuilds the map objects from the "mes" table each time its refresh flag is
 * set.
 */
#include "mapview_client.h"

#include "link/embedded.h"
#include "records/byteio.h"
#include "records/tgfbasec.h"

namespace mapview {

using namespace serverlink;

namespace {

// A status answer starts with the server's time in this many bytes, followed by a one-byte count
// of embedded packets.
constexpr std::size_t StatusTimeSize = 8;

} // namespace

int32_t statusColour(int64_t status)
{
    // Status 1 is guarded, 2 is fault, and 3 and 5 are alarm. Every other value is unserved,
    // including 0, which is used when the field is missing.
    switch (status) {
    case 1: return drawmap::StatusGuarded;
    case 2: return drawmap::StatusFault;
    case 3: case 5: return drawmap::StatusAlarm;
    default: return drawmap::StatusUnserved;
    }
}

std::vector<drawmap::MapObject> objectsOf(records::TGFBaseC& mes)
{
    std::vector<drawmap::MapObject> objects;
    const records::FieldGFB* key = mes.FindField("n_abs");
    const records::FieldGFB* status = mes.FindField("status");
    const records::FieldGFB* name = mes.FindField("name");
    const records::FieldGFB* address = mes.FindField("address");
    // The key and both coordinates are required. Status, name and address are optional and fall
    // back to unserved or empty.
    if (!key || !mes.FindField("lon") || !mes.FindField("lat"))
        return objects;
    // Float values are read at the table's cursor, which FieldAtRow puts on a display row (1-based).
    const auto& view = mes.View();
    for (std::size_t row = 1; row <= view.size(); ++row) {
        // Display rows are 1-based while the view is 0-based. The record number from the view
        // indexes the integer and text fields.
        const int32_t record = view[row - 1];
        drawmap::MapObject object;
        object.longitude = mes.FieldAtRow("lon", static_cast<int>(row))->AsFloat();
        object.latitude = mes.FieldAtRow("lat", static_cast<int>(row))->AsFloat();
        if (object.longitude == 0 && object.latitude == 0)
            continue; // an object nobody has placed
        object.number = static_cast<int32_t>(key->IntegerAt(record));
        object.colour = statusColour(status ? status->IntegerAt(record) : 0);
        if (name)
            object.name = name->TextAt(record);
        if (address)
            object.address = address->TextAt(record);
        objects.push_back(std::move(object));
    }
    return objects;
}

MapviewClient::MapviewClient(client::SessionPort& session, ClientHost& host, Clock now)
    : m_session(session), m_host(host), m_now(std::move(now)), m_tables(m_session, m_plan, m_startup, m_now)
{
    registerHandlers();
}

void MapviewClient::StartupBridge::requestFromServer(int32_t command, std::string payload)
{
    m_c.m_session.queuePacket(command, payload);
    m_c.m_session.requestAnswer();
}

// m_established is set before the host is told, so work the host starts on completion can already
// send requests.
void MapviewClient::StartupBridge::completeStartup()
{
    m_c.m_established = true;
    m_c.m_session.establish();
    m_c.m_host.startupComplete();
}

void MapviewClient::registerHandlers()
{
    client::TableSet& tables = m_tables;
    auto& h = m_handlers;
    h.on(Cmd_WriteAck, [&tables](std::string_view p) { tables.onWriteAck(p); });
    h.on(Cmd_RecordPut, [&tables](std::string_view p) { tables.onRecordPut(p); });
    h.on(Cmd_TableComplete, [&tables](std::string_view p) { tables.onTableComplete(p); });
    h.on(Cmd_TableImages, [&tables](std::string_view p) { tables.onTableImages(p); });
    h.on(Cmd_TableColumns, [&tables](std::string_view p) { tables.onTableColumns(p); });
    h.on(Cmd_TableImage, [&tables](std::string_view p) { tables.onTableImage(p); });
    h.on(Cmd_TableList, [&tables](std::string_view p) { tables.onTableList(p); });
    // mapview shows no texts of its own from the server: their arrival only moves the start-up on.
    h.on(Cmd_TextTable, [this](std::string_view) { m_startup.setTextsArrived(true); });
    h.on(Cmd_LoginAccepted, [this](std::string_view) {
        m_host.showSplash();
        m_startup.start();
    });
    h.on(Cmd_UserNotFound, [this](std::string_view) {
        // Auto-connect is cleared so the refused user is not logged in again automatically, and a
        // logout is queued before the dialog is told.
        m_session.clearAutoConnect();
        m_session.queuePacket(Cmd_Logout, {});
        m_host.loginRefused();
    });
    // Tile answers come as a bundle of messages; table packets may come in bundles too.
    h.on(Cmd_Updates, [this, &tables](std::string_view p) {
        // Only Cmd_Message is claimed here and dispatched to the message handlers; the callback
        // returns false for every other command.
        tables.onUpdates(p, [this](CommandCode command, std::string_view body) {
            if (command != Cmd_Message)
                return false;
            m_messages.dispatch(body);
            return true;
        });
    });
    h.on(Cmd_StatusPoll, [this](std::string_view p) { onStatusAnswer(p); });
    h.on(Cmd_Message, [this](std::string_view p) { m_messages.dispatch(p); });

    // An answer that fails to parse is dropped without a notice.
    m_messages.on(std::string(drawmap::TileAnswerCommand), [this](records::TGFDataS&, std::string_view body) {
        if (auto tile = drawmap::parseTileAnswer(body))
            m_host.tileArrived(std::move(*tile));
    });
    m_messages.on(std::string(drawmap::UnitsAnswerCommand), [this](records::TGFDataS&, std::string_view body) {
        if (auto units = drawmap::parseUnitsAnswer(body))
            m_host.unitsArrived(std::move(*units));
    });
}

// The server's time, then the packets it embeds: table changes and messages.
bool MapviewClient::onStatusAnswer(std::string_view body)
{
    // An answer holding only the time, or less, has no embedded packets and counts as fully
    // handled.
    if (body.size() <= StatusTimeSize)
        return true;
    const auto count = static_cast<uint8_t>(body[StatusTimeSize]);
    // Packets start after the count byte. For a 20-byte body the time is bytes 0 to 7, the count
    // is byte 8, and the first packet starts at byte 9.
    const auto walk = walkEmbedded(body, StatusTimeSize + 1, count,
                                   [&](const EmbeddedPacket& packet) -> std::optional<std::size_t> {
        // Each packet returns the offset just past its body. A command that cannot be decoded,
        // other than the two skipped ones, returns nullopt.
        const std::size_t length = static_cast<std::size_t>(packet.header.length);
        // Archive chunks and directories are the workstation's: skipped here.
        if (!decodeEmbedded(packet.header.command, body.substr(packet.bodyOffset, length))
            && packet.header.command != Cmd_ArchiveChunk && packet.header.command != Cmd_DirectoryFile)
            return std::nullopt;
        return packet.bodyOffset + length;
    });
    // Returns true only when the walk got through every counted packet.
    return walk.complete;
}

bool MapviewClient::decodeEmbedded(CommandCode command, std::string_view body)
{
    // Table packets are tried first, then messages. Cmd_Profile is accepted with no action, and
    // any other command is reported as not decoded.
    if (m_tables.decodeEmbedded(command, body))
        return true;
    if (command == Cmd_Message) {
        m_messages.dispatch(body);
        return true;
    }
    return command == Cmd_Profile;
}

void MapviewClient::secondTick()
{
    m_session.watchdog();
    // The units request is queued only when the queue is empty, so requests do not pile up behind
    // other packets.
    if (m_established && m_session.connected() && m_session.queueEmpty())
        m_session.queuePacket(Cmd_Message, drawmap::buildUnitsRequest());
}

void MapviewClient::sessionLost()
{
    m_established = false;
    m_startup.reset();
    m_tables.clear();
    m_plan.clear();
}

std::optional<std::vector<drawmap::MapObject>> MapviewClient::takeChangedObjects()
{
    records::TGFBaseC* mes = m_tables.table("mes");
    // nullopt is returned both when "mes" has not been loaded and when it has not changed since
    // the last call.
    if (!mes || !mes->FlagRefresh())
        return std::nullopt;
    // The flag is cleared before the objects are built, so a later change sets it again and the
    // objects are taken again.
    mes->SetFlagRefresh(false);
    return objectsOf(*mes);
}

bool MapviewClient::sendTileRequest(const std::string& request)
{
    // Returns false and sends nothing while the session is not established or not connected.
    if (!m_established || !m_session.connected())
        return false;
    m_session.queuePacket(Cmd_Message, request);
    return true;
}

} // namespace mapview
