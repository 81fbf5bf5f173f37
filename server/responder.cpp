/*
 * Turns each client packet into exactly one answer packet, working on the shared World and one
 * ClientState. decode() pulls out what a request carries without the world; answer() then handles
 * pending control orders, login and the logged-in commands, and sends each command to a private
 * handler. Status polls and update requests gather embedded packets through appendChanges(), which
 * follows the world's change log from client.seen and falls back to reloadEverything() when the
 * client is too far behind. Table loads record each client's text-pool lengths in
 * client.textPools, and later record images are built against those lengths. Encoded tables are
 * cached per table index until the table's version changes.
 */
#include "responder.h"

#include "answers.h"
#include "archive_chunks.h"
#include "clock.h"
#include "demoworld.h"
#include "messages.h"
#include "object_events.h"
#include "tablewire.h"
#include "unit_simulator.h"
#include "write_rights.h"
#include "writes.h"

#include "link/packet.h"
#include "records/byteio.h"
#include "records/cp1251.h"
#include "records/tcryptlib.h"
#include "records/tgfdatas.h"

#include <set>
#include <tuple>
#include <utility>

namespace msgserver {
namespace {

using namespace serverlink;
using records::ByteReader;
using records::ByteWriter;

// The name goes in the Name9 fixed-width field, the shape every table-name answer body here uses.
std::string name9Body(std::string_view name)
{
    std::string out;
    ByteWriter(out).fixedText(name, records::Name9);
    return out;
}

// The body shared by Cmd_WriteAck and Cmd_RecordDeleted: the table name in a Name9 field, then the
// record key as i32.
std::string writeAckBody(std::string_view table, int32_t key)
{
    std::string out;
    ByteWriter w(out);
    w.fixedText(table, records::Name9);
    w.i32(key);
    return out;
}

// Several packets can ride inside one answer. Each gets its own inner header whose length field is
// the body size, so the receiver can step from one embedded packet to the next.
void appendEmbedded(std::string& out, CommandCode command, std::string_view body)
{
    ByteWriter w(out);
    writeInnerHeader(w, InnerHeader{PacketStartMark, command, static_cast<int32_t>(body.size()), 0, PacketEndMark});
    w.bytes(body);
}

// Linear search of the table list the client was last given. table() uses it, so a client only
// receives tables its module's list contains.
bool listed(const ClientState& client, std::string_view table)
{
    for (const std::string& name : client.tables) {
        if (name == table)
            return true;
    }
    return false;
}

} // namespace

// An empty clock falls back to oleNow, so tests can pass a fixed clock and the server can pass
// none.
Responder::Responder(World& world, Clock clock) : m_world(world), m_clock(clock ? std::move(clock) : Clock(oleNow)) {}

DecodedRequest Responder::decode(CommandCode command, std::string_view payload)
{
    DecodedRequest decoded;
    switch (command) {
    case Cmd_Message: {
        records::TGFDataS container;
        container.Parse(payload);
        // Each field is looked up in the container's "main" table by name.
        const int main = container.TableIndex("main");
        DecodedRequest::Message message;
        message.command = container.GetText(main, container.FieldIndex(main, "command"), 0);
        // number stays unset when the container has no "number" field. The confirm handlers tell
        // that apart from a zero number.
        const int numberField = container.FieldIndex(main, "number");
        if (numberField >= 0)
            message.number = container.GetInt64(main, numberField, 0);
        message.ip = container.GetText(main, container.FieldIndex(main, "ip"), 0);
        message.file = container.GetText(main, container.FieldIndex(main, "file"), 0);
        // A tile request is parsed from the whole payload. answer() then returns the placeholder
        // that makes the server draw the tiles outside the lock.
        if (message.command == drawmap::TileRequestCommand)
            decoded.tiles = drawmap::parseTileRequest(payload);
        decoded.message = std::move(message);
        break;
    }
    case Cmd_StatusPoll:
        if (auto records = parseArchiveRecords(payload))
            decoded.archiveRecords = std::move(*records);
        break;
    // Every write command carries the name of the table or directory it targets. It is taken out
    // here so that mayWrite can check it later.
    case Cmd_RecordAppend: case Cmd_RecordUpdate: case Cmd_DeleteRecord: case Cmd_LookupChange:
    case Cmd_DirectoryChanged:
        decoded.writeTarget = writeTarget(command, payload);
        break;
    default:
        break;
    }
    return decoded;
}

Answer Responder::answer(ClientState& client, CommandCode command, std::string_view payload, const DecodedRequest& decoded)
{
    // Counted before anything else, so pending orders and refused requests also count as answered
    // packets.
    ++client.packets;
    // A kick or disconnect ordered through the control channel replaces the next answer.
    if (client.pending == ClientState::Pending::ProgramUpdate) {
        client.pending = ClientState::Pending::None;
        return {Cmd_ProgramUpdate, std::exchange(client.pendingProgram, {})};
    }
    if (client.pending != ClientState::Pending::None) {
        const bool kick = client.pending == ClientState::Pending::Kick;
        client.pending = ClientState::Pending::None;
        return {kick ? Cmd_Kick : Cmd_DisconnectRequest, {}};
    }
    // Login is handled before the logged-in check, so a client that is already logged in can log
    // in again. login() first ends the old session.
    if (command == Cmd_Login)
        return login(client, payload);
    if (!client.loggedIn)
        return neutral();

    switch (command) {
    case Cmd_GetTextTable:
        return {Cmd_TextTable, textTableBody()};
    case Cmd_GetAdminTextTable:
        return {Cmd_AdminTextTable, adminTextTableBody()};
    case Cmd_GetModuleSet:
        return {Cmd_ModuleSet, moduleSetBody()};
    case Cmd_GetTableList:
        // The list is refreshed here, and table() serves only names on it.
        client.tables = tablesForModule(client.module);
        return {Cmd_TableList, tableListBody(client.tables)};
    case Cmd_GetTable:
        return table(client, payload);
    case Cmd_TableReceived: {
        ByteReader in(payload);
        const std::string name = in.fixedText(records::Name9);
        // The named table is echoed back as Cmd_TableComplete. A payload too short for the name
        // gets the neutral answer.
        return in.ok() ? Answer{Cmd_TableComplete, name9Body(name)} : neutral();
    }
    case Cmd_GetDirectoryFile:
        return directory(payload);
    case Cmd_GetOperators:
        return {Cmd_Operators, operatorsBody(m_world, oleNow())};
    case Cmd_GetProfile:
        return {Cmd_Profile, profileBody(client.userName, client.workplaceLevel)};
    case Cmd_StatusPoll:
        return statusPoll(client, decoded.archiveRecords);
    case Cmd_Updates:
        return updates(client);
    case Cmd_RecordAppend:
    case Cmd_RecordUpdate:
    case Cmd_DeleteRecord:
    case Cmd_LookupChange:
        return write(client, command, payload, decoded.writeTarget);
    case Cmd_DirectoryChanged:
        return directoryChange(client, payload, decoded.writeTarget);
    case Cmd_Message:
        if (decoded.tiles)
            return Answer{Cmd_Updates, std::string(1, '\0'), true};
        return decoded.message ? message(client, payload, *decoded.message) : neutral();
    default:
        return neutral();
    }
}

Answer Responder::login(ClientState& client, std::string_view payload)
{
    // Logging in again ends the previous session first, so the user's session count does not climb
    // twice for one connection.
    if (client.loggedIn) {
        setUserOnline(client.userName, false);
        client.loggedIn = false;
    }
    ByteReader in(payload);
    // Payload layout: i16 module, 8 skipped bytes, then the hex ciphertext of the password as
    // counted text, which may be absent.
    const int16_t module = in.i16();
    in.skip(8); // the program's file version
    std::string cipherText;
    if (in.ok() && !in.atEnd())
        cipherText = in.countedText();
    // The workstation does not know Cmd_AccessDenied: it is told that the user was not found.
    const Answer notFound{Cmd_UserNotFound, {}};
    // Only Module_Users learns that access was denied. Every other module gets the same answer as
    // an unknown user.
    const Answer refused = module == Module_Users ? Answer{Cmd_AccessDenied, {}} : notFound;
    if (!in.ok() || cipherText.empty())
        return notFound;

    const records::TCryptLib cipher;
    std::string password;
    try {
        password = cipher.DecryptFromHex(cipherText);
    } catch (const records::CryptError&) {
        return notFound;
    }
    const ServerTable* users = m_world.table(Table_Users);
    if (!users)
        return notFound;
    const Column& stored = *users->find("password");
    // The row is chosen by password alone: the first live row whose stored password decrypts to
    // the same text. Deleted rows never match.
    for (std::size_t row = 0; row < users->rowCount(); ++row) {
        if (users->isDeleted(row))
            continue;
        std::string known;
        try {
            known = cipher.DecryptFromHex(stored.text(row));
        } catch (const records::CryptError&) {
            continue; // a damaged stored password matches nobody
        }
        if (known != password)
            continue;
        const int32_t level = static_cast<int32_t>(users->find("level")->integer(row));
        // The password matched, but this user's level may not run the module: the search stops
        // there and the user is refused.
        if (!levelMayRun(m_world, level, module))
            return refused;
        client.loggedIn = true;
        client.module = module;
        client.userName = users->find("name")->text(row);
        client.level = level;
        client.workplaceLevel = static_cast<int32_t>(users->find("wplace")->integer(row));
        client.cityText = users->find("city")->text(row);
        client.tables = tablesForModule(module);
        // Pools are cleared because only tables loaded in this session may later receive record
        // images or reloads.
        client.textPools.clear();
        client.greeted = false;
        setUserOnline(client.userName, true);
        // Changes made before now are in the tables the client is about to load.
        client.seen = m_world.lastSequence();
        return {Cmd_LoginAccepted, loginAcceptedBody(client.userName, level)};
    }
    return notFound;
}

// Answers a table load request. The table is served only if the server has it and it is on the
// client's list.
Answer Responder::table(ClientState& client, std::string_view payload)
{
    ByteReader in(payload);
    const std::string name = in.fixedText(records::Name9);
    if (!in.ok())
        return neutral();
    const auto index = m_world.tableIndex(name);
    if (!index || !listed(client, name)) {
        // A table the server does not have arrives empty, so the client's start-up goes on.
        std::string body = name9Body(name);
        ByteWriter w(body);
        // Two zero i32 values after the name make up the empty table body.
        w.i32(0);
        w.i32(0);
        return {Cmd_TableColumns, std::move(body)};
    }
    const EncodedTable& encoded = columnsOf(*index);
    // These pool lengths are what appendChanges later builds this client's record images against.
    // Loading the table again resets them.
    client.textPools[*index] = encoded.poolLengths;
    return {Cmd_TableColumns, encoded.body};
}

// The returned reference points into m_columnCache. It stays valid until a later call resizes the
// cache, which only happens when the world gains tables.
const EncodedTable& Responder::columnsOf(std::size_t tableIndex)
{
    if (m_columnCache.size() < m_world.tables().size())
        m_columnCache.resize(m_world.tables().size());
    CachedColumns& cached = m_columnCache[tableIndex];
    const ServerTable& table = m_world.tables()[tableIndex];
    // The starting version of ~0 never equals a real table version, so the first request for a
    // table always encodes it.
    if (cached.version != table.version()) {
        cached.encoded = encodeTable(table);
        cached.version = table.version();
    }
    return cached.encoded;
}

// Answers a directory file request. The directory name uses the wider Name41 field.
Answer Responder::directory(std::string_view payload)
{
    ByteReader in(payload);
    const std::string name = in.fixedText(records::Name41);
    if (!in.ok())
        return neutral();
    const auto index = m_world.directoryIndex(name);
    if (!index)
        return {Cmd_DirectoryFile, emptyDirectoryFileBody(name)};
    return {Cmd_DirectoryFile, directoryFileBody(m_world.directories()[*index])};
}

Answer Responder::statusPoll(ClientState& client, const std::vector<ArchiveRecord>& archiveRecords)
{
    std::string embedded;
    std::size_t count = 0;
    // The enterprise list and city message are sent once per login (login() resets greeted), and
    // only to the Alarmdesk module.
    if (!client.greeted && client.module == Module_Alarmdesk) {
        client.greeted = true;
        appendEmbedded(embedded, Cmd_Message, globalClientsMessage(m_world));
        appendEmbedded(embedded, Cmd_Message, cityMessage(m_world, client.cityText));
        count = 2;
    }
    // Changes come before archive chunks, so archive data only fills the packet slots that changes
    // leave free.
    appendChanges(client, true, embedded, count);
    appendArchiveChunks(archiveRecords, embedded, count);

    std::string out;
    ByteWriter w(out);
    w.f64(m_clock());
    // With nothing to embed the answer is the clock value alone. There is no zero count byte,
    // unlike updates().
    if (count > 0) {
        w.u8(static_cast<uint8_t>(count));
        w.bytes(embedded);
    }
    return {Cmd_StatusPoll, std::move(out)};
}

// Appends archive chunks for the days the poll names. The chunks share one byte budget across the
// whole answer.
void Responder::appendArchiveChunks(const std::vector<ArchiveRecord>& records, std::string& out, std::size_t& count)
{
    if (records.empty())
        return;
    // Today exists from its first second on, even before its first event.
    m_world.archive().day(localTimeOf(m_clock()).date);
    std::size_t budget = ArchiveByteBudget;
    for (const ArchiveRecord& record : records) {
        if (count >= MaxEmbeddedPackets)
            return;
        const ArchiveDay* day = m_world.archive().find(record.name);
        if (!day)
            continue;
        const ChunkPlan plan = planChunk(*day, record.sizes, budget);
        // Days the client has already caught up on, or that the remaining budget cannot cover
        // usefully, are skipped without using a packet slot.
        if (!plan.worthSending())
            continue;
        appendEmbedded(out, Cmd_ArchiveChunk, chunkBody(*day, plan));
        // Each chunk's data size comes out of the shared budget. Later records are then planned
        // against what remains: with a 100 000-byte budget and a first chunk of 60 000, the next
        // record is planned with 40 000.
        budget -= plan.dataSize;
        ++count;
    }
}

Answer Responder::message(ClientState& client, std::string_view payload, const DecodedRequest::Message& request)
{
    const std::string& command = request.command;
    // "Mes_Echo" comes back as it is: a probe of the link's round trip for developers.
    if (command == Message_Echo)
        return {Cmd_Message, std::string(payload)};
    if (command == Message_GetCard) {
        for (const Enterprise& enterprise : m_world.enterprises()) {
            if (enterprise.address == request.ip)
                return {Cmd_Message, enterpriseCardMessage(enterprise)};
        }
        // An unknown station gets only the neutral answer. The note tells the server log why no
        // card came.
        client.note = "enterprise card of unknown station " + records::cp1251::toUtf8(request.ip) + " asked";
        return neutral();
    }
    if (command == Message_GetMapList || command == Message_GetMap)
        return mapMessage(client, request);
    if (command == drawmap::UnitsRequestCommand)
        return {Cmd_Message, drawmap::buildUnitsAnswer(unitPositions(m_clock()))};
    // Any other message command is ignored with the neutral answer.
    if (command != Message_Confirm && command != Message_ConfirmByUnit)
        return neutral();
    const int64_t number = request.number.value_or(0);
    const std::string& ip = request.ip;
    const bool byUnit = command == Message_ConfirmByUnit;
    const std::string who = records::cp1251::toUtf8(client.userName);
    // A confirmation without a number never reaches confirmFire and is logged as an unknown object
    // numbered 0.
    if (request.number && confirmFire(m_world, number, byUnit, m_clock()))
        client.note = command + " of object " + std::to_string(number) + " by " + who + ": back to normal";
    else
        client.note = command + " of unknown object " + std::to_string(number) + " (ip " +
                      records::cp1251::toUtf8(ip) + ") by " + who + ": nothing changed";
    // The workstation waits for no particular answer: the new status comes with its next polls.
    return neutral();
}

// The station is found by the address the workstation sends; a request without one is matched by
// its object number (the high half, lowest bit cleared, is the enterprise's number).
const Enterprise* Responder::enterpriseOf(const DecodedRequest::Message& request) const
{
    // With an address present, only the address is compared. Example by number: 0x0000000700000012
    // gives a high half of 7, and clearing bit 0 gives 6, so it matches enterprise number 6.
    for (const Enterprise& enterprise : m_world.enterprises()) {
        if (!request.ip.empty() && enterprise.address == request.ip)
            return &enterprise;
        if (request.ip.empty() && request.number &&
            static_cast<int64_t>(enterprise.number) == ((*request.number >> 32) & ~int64_t{1}))
            return &enterprise;
    }
    return nullptr;
}

// Builds the answer to a map catalogue or map request for the station the request names.
Answer Responder::mapMessage(ClientState& client, const DecodedRequest::Message& request)
{
    const Enterprise* enterprise = enterpriseOf(request);
    const std::string station = records::cp1251::toUtf8(request.ip);
    if (request.command == Message_GetMapList) {
        if (!enterprise) {
            // An unknown station has no maps: the window opens on an empty catalogue.
            client.note = "map catalogue of unknown station " + station + " asked";
            return {Cmd_Message, mapListMessage({})};
        }
        return {Cmd_Message, mapListMessage(m_sitePlans.catalogue(*enterprise))};
    }
    // The name is only looked up in the catalogue: no file is ever opened by it.
    const std::string* picture = enterprise ? m_sitePlans.map(*enterprise, request.file) : nullptr;
    if (!picture) {
        client.note = "map " + records::cp1251::toUtf8(request.file) + " of station " + station + " not found";
        return {Cmd_Message, mapNotFoundMessage()};
    }
    return {Cmd_Message, msgserver::mapMessage(request.file, *picture)};
}

// Builds the update bundle that answers Cmd_Updates. Directory changes are left out of it.
Answer Responder::updates(ClientState& client)
{
    std::string embedded;
    std::size_t count = 0;
    appendChanges(client, false, embedded, count);
    std::string out;
    ByteWriter w(out);
    // Unlike a status answer, the count byte is always written, even when it is 0.
    w.u8(static_cast<uint8_t>(count));
    w.bytes(embedded);
    return {Cmd_Updates, std::move(out)};
}

// Resends every table the client loaded, and in a status answer every directory. client.seen then
// jumps to the newest sequence, because the full images already contain every change.
void Responder::reloadEverything(ClientState& client, bool statusAnswer, std::string& out, std::size_t& count)
{
    for (auto& [index, pools] : client.textPools) {
        const EncodedTable& encoded = columnsOf(index);
        appendEmbedded(out, Cmd_TableColumns, encoded.body);
        pools = encoded.poolLengths;
        ++count;
    }
    if (statusAnswer) {
        for (const Directory& directory : m_world.directories()) {
            appendEmbedded(out, Cmd_DirectoryFile, directoryFileBody(directory));
            ++count;
        }
    }
    client.seen = m_world.lastSequence();
}

// Walks the change log from client.seen in batches of 64 and turns each change into embedded
// packets. It stops at the packet limit, at the byte budget, or when the log is exhausted.
void Responder::appendChanges(ClientState& client, bool statusAnswer, std::string& out, std::size_t& count)
{
    // Too far behind: the changes it missed are gone, so everything it holds comes again.
    if (m_world.changesMissedAfter(client.seen) && count + client.textPools.size() + m_world.directories().size() < MaxEmbeddedPackets)
        return reloadEverything(client, statusAnswer, out, count);
    std::set<std::tuple<uint8_t, uint16_t, uint32_t>> sent;
    // Two slots must stay free, because one change can produce two packets. At count 253 the loop
    // goes on (255 ≤ 255); at 254 it stops.
    while (count + 2 <= MaxEmbeddedPackets && out.size() < EmbeddedByteBudget) {
        const std::vector<Change> changes = m_world.changesAfter(client.seen, 64);
        if (changes.empty())
            return;
        for (const Change& change : changes) {
            // One change takes up to two packets.
            if (count + 2 > MaxEmbeddedPackets || out.size() >= EmbeddedByteBudget)
                return;
            // seen advances even for changes that are skipped below, so a skipped change is never
            // offered again.
            client.seen = change.sequence;
            // The key is (kind, table or directory index, row). A second change to the same record
            // in one answer adds nothing, because the image sent already shows its current state.
            if (!sent.insert({static_cast<uint8_t>(change.kind), change.index, change.row}).second)
                continue; // the record's current state already went into this answer
            if (change.kind == Change::Kind::Directory) {
                // The administration tool's bundles carry table data only.
                if (statusAnswer) {
                    appendEmbedded(out, Cmd_DirectoryFile, directoryFileBody(m_world.directories()[change.index]));
                    ++count;
                }
                continue;
            }
            // A table the client has not loaded yet will arrive with this change in it.
            const auto pools = client.textPools.find(change.index);
            if (pools == client.textPools.end())
                continue;
            const ServerTable& table = m_world.tables()[change.index];
            if (change.kind == Change::Kind::TableReload) {
                const EncodedTable& encoded = columnsOf(change.index);
                appendEmbedded(out, Cmd_TableColumns, encoded.body);
                pools->second = encoded.poolLengths;
            } else {
                // A deleted record goes out as its image too (with the deleted bit): a client that
                // never had the record gets its row, instead of an empty row at its place.
                appendEmbedded(out, Cmd_RecordPut, recordImageBody(table, change.row, pools->second));
                if (table.isDeleted(change.row)) {
                    // A deleted record is followed by a delete notice that names its key. This
                    // second packet is why each change reserves two slots.
                    appendEmbedded(out, Cmd_RecordDeleted, writeAckBody(table.name(), table.key(change.row)));
                    ++count;
                }
            }
            ++count;
        }
    }
}

Answer Responder::write(ClientState& client, CommandCode command, std::string_view payload, const std::string& target)
{
    // A write refused here changes nothing, but is still acknowledged so that the client leaves
    // its edit.
    const WriteVerdict verdict = mayWrite(m_world, client.module, client.level, command, target);
    if (!verdict.allowed) {
        noteRefusal(client, command, target, verdict.reason);
        // The acknowledgement releases the client's edit; nothing else follows.
        records::ByteReader in(payload);
        in.skip(records::Name9);
        // Appends carry no key yet, so 0 is acknowledged. For the other commands the i32 after the
        // Name9 table name is read, and it falls back to 0 if the payload is short.
        const int32_t key = command == Cmd_RecordAppend ? 0 : in.i32();
        return writeAcknowledgement(command, target, in.ok() ? key : 0);
    }
    WriteResult result;
    if (command == Cmd_RecordAppend || command == Cmd_RecordUpdate)
        result = applyRecordSave(m_world, payload, command == Cmd_RecordUpdate, verdict.onlyFields);
    else if (command == Cmd_DeleteRecord)
        result = applyRecordDelete(m_world, payload);
    else
        result = applyLookupChange(m_world, payload);
    // The apply step can still refuse a write. It is logged like an up-front refusal, and the
    // acknowledgement goes out either way.
    if (result.forbidden)
        noteRefusal(client, command, target, result.error);
    // The acknowledgement releases the client's edit even when nothing was applied: its data then
    // simply stays as it was, since no record image follows.
    return writeAcknowledgement(command, result.table, result.key);
}

// A directory change is acknowledged with its Name41 name alone. Every other write is acknowledged
// with a WriteAck carrying table and key.
Answer Responder::writeAcknowledgement(CommandCode command, std::string_view target, int32_t key)
{
    if (command == Cmd_DirectoryChanged) {
        std::string body;
        ByteWriter(body).fixedText(target, records::Name41);
        return {Cmd_DirectoryChanged, std::move(body)};
    }
    return {Cmd_WriteAck, writeAckBody(target, key)};
}

// Directory writes go through the same rights check as table writes.
Answer Responder::directoryChange(ClientState& client, std::string_view payload, const std::string& target)
{
    const WriteVerdict verdict = mayWrite(m_world, client.module, client.level, Cmd_DirectoryChanged, target);
    if (!verdict.allowed) {
        noteRefusal(client, Cmd_DirectoryChanged, target, verdict.reason);
        return writeAcknowledgement(Cmd_DirectoryChanged, target, 0);
    }
    const WriteResult result = applyDirectoryChange(m_world, payload);
    // The directory editor leaves its edit mode on this notice; the new directory itself reaches
    // every workstation in the following status answers.
    return writeAcknowledgement(Cmd_DirectoryChanged, result.table, 0);
}

// Builds a UTF-8 log line; the target and user name are converted from Windows-1251 first.
void Responder::noteRefusal(ClientState& client, CommandCode command, std::string_view target, const std::string& reason)
{
    client.note = "write refused: " + std::string(commandName(command)) + " on \"" + records::cp1251::toUtf8(target)
        + "\" by " + records::cp1251::toUtf8(client.userName) + " (module " + std::to_string(client.module)
        + ", level " + std::to_string(client.level) + "): " + reason;
}

// The session count falls only for a logged-in client, so a connection that never logged in leaves
// it untouched.
void Responder::clientGone(ClientState& client)
{
    if (client.loggedIn)
        setUserOnline(client.userName, false);
    client.loggedIn = false;
}

void Responder::setUserOnline(std::string_view userName, bool online)
{
    // The count is per user name, so one user on two workstations stays active until both have
    // gone. Example: 2 sessions, one logout leaves 1, still active, and no row changes.
    int& sessions = m_sessionsOfUser[std::string(userName)];
    sessions += online ? 1 : -1;
    // Clamped at zero, so an extra going-offline call cannot make a later login count as already
    // offline.
    if (sessions < 0)
        sessions = 0;
    const bool active = sessions > 0;
    const auto index = m_world.tableIndex(Table_ControlledUsers);
    if (!index)
        return;
    ServerTable& cuser = m_world.tables()[*index];
    Column* name = cuser.find("nameuser");
    Column* flag = cuser.find("active");
    Column* last = cuser.find("lastconn");
    if (!name || !flag)
        return;
    for (std::size_t row = 0; row < cuser.rowCount(); ++row) {
        // Only live rows for this user whose active flag differs from the new state are rewritten.
        // Rows already in that state produce no change-log entry.
        if (cuser.isDeleted(row) || name->text(row) != userName || (flag->integer(row) != 0) == active)
            continue;
        flag->setInteger(row, active ? 1 : 0);
        if (last)
            last->setReal(row, oleNow());
        cuser.touch();
        // Logs the row in the world's change log, so other clients receive the new flag through
        // their next polls.
        m_world.recordChanged(*index, row);
    }
}

} // namespace msgserver
