/*
 * Keeps a client-side copy of server tables over one TestClient connection. The constructor logs
 * in, `load` fetches a table's columns into a new TGFBaseC, and `poll` asks for the pending bundle
 * and applies each embedded packet to the copies. `value` and `deleted` then read those copies
 * back. Embedded messages and directory files are kept whole in lists. Changes land only in tables
 * already loaded: a packet naming any other table is still listed by `poll` but changes nothing.
 */
#include "mirror.h"

#include "link/embedded.h"
#include "records/byteio.h"
#include "records/table_load.h"

#include <gtest/gtest.h>

namespace msgserver::testing {

using namespace serverlink;

Mirror::Mirror(uint16_t port, int16_t module, std::string_view password) : m_client(port), m_module(module)
{
    // Any other answer, or none, leaves the mirror not logged in.
    m_loggedIn = m_client.login(module, password) == Cmd_LoginAccepted;
}

bool Mirror::load(std::string_view name)
{
    std::string request;
    records::ByteWriter w(request);
    w.fixedText(name, records::Name9);
    w.u8(1);
    const auto reply = m_client.exchange(Cmd_GetTable, request);
    // Anything but a columns answer means the server did not give the table.
    if (!reply || reply->command != Cmd_TableColumns)
        return false;
    auto table = std::make_unique<records::TGFBaseC>(records::RangeChecks::KeepLowOrderBytes);
    table->SetNameTable(std::string(name));
    std::size_t consumed = 0;
    const bool loaded = records::applyTableColumns(*table, reply->payload, &consumed);
    // The columns must take up the whole payload; leftover bytes count as a failed load.
    if (!loaded || consumed != reply->payload.size())
        return false;
    // Refreshed so View() reflects the loaded records before anything reads them.
    table->Refresh();
    // A second load of the same name replaces the earlier copy.
    m_tables[std::string(name)] = std::move(table);
    return true;
}

std::vector<CommandCode> Mirror::poll()
{
    std::vector<CommandCode> commands;
    const bool workstation = m_module == msgserver::Module_Alarmdesk;
    const auto reply = m_client.exchange(workstation ? Cmd_StatusPoll : Cmd_Updates, {}, false, 0);
    if (!reply)
        return commands;
    // The workstation polls with the status request, whose answer starts with an 8-byte clock;
    // other modules poll for updates, read from offset 0. A count byte follows, then the packets.
    std::size_t start = workstation ? 8 : 0;
    // A payload no longer than the start offset, such as the empty updates bundle, holds no
    // packets.
    if (reply->payload.size() <= start)
        return commands;
    const uint8_t count = static_cast<uint8_t>(reply->payload[start]);
    // The callback returns the offset past each packet, so the walk goes on from there.
    const EmbeddedWalk walk = walkEmbedded(reply->payload, start + 1, count, [&](const EmbeddedPacket& packet) {
        commands.push_back(packet.header.command);
        return std::optional<std::size_t>(
            applyEmbedded(packet.header.command, reply->payload, packet.bodyOffset, static_cast<std::size_t>(packet.header.length)));
    });
    EXPECT_TRUE(walk.complete);
    // After the walk the offset must land exactly on the payload end.
    EXPECT_EQ(walk.offset, reply->payload.size()) << "the answer holds exactly its embedded packets";
    return commands;
}

std::size_t Mirror::applyEmbedded(CommandCode command, std::string_view payload, std::size_t body, std::size_t length)
{
    // Every embedded body starts with the Name9 table name, read here for every command.
    const std::string_view bytes = payload.substr(body, length);
    records::ByteReader in(bytes);
    const std::string name = in.fixedText(records::Name9);
    const auto table = m_tables.find(name);
    switch (command) {
    case Cmd_RecordPut: {
        const int32_t index = in.i32();
        if (table != m_tables.end()) {
            // The whole body, table name included, is given as the record image.
            EXPECT_TRUE(table->second->ApplyRecordImage(index, bytes)) << name << " record " << index;
            table->second->Refresh();
        }
        break;
    }
    case Cmd_RecordDeleted: {
        const int32_t key = in.i32();
        // A deletion body is only the 9-byte name and the 4-byte key, 13 bytes.
        EXPECT_EQ(bytes.size(), 13u);
        if (table != m_tables.end()) {
            table->second->MarkDeleted(key);
            table->second->Refresh();
        }
        break;
    }
    case Cmd_TableColumns:
        if (table != m_tables.end()) {
            std::size_t consumed = 0;
            EXPECT_TRUE(records::applyTableColumns(*table->second, bytes, &consumed));
            EXPECT_EQ(consumed, bytes.size());
            table->second->Refresh();
        }
        break;
    case Cmd_Message:
        // Messages and directory files are kept whole, name bytes included, and not parsed here.
        m_messages.emplace_back(bytes);
        break;
    case Cmd_DirectoryFile:
        m_directoryFiles.emplace_back(bytes);
        break;
    default:
        ADD_FAILURE() << "unexpected embedded command " << commandName(command);
    }
    // The offset past the packet is returned whatever the command was, even an unexpected one.
    return body + length;
}

int Mirror::storageOf(records::TGFBaseC& table, int32_t key)
{
    // A linear scan over 1-based storage records comparing field 1 with the key; it covers all
    // records, deleted ones too, and gives -1 when none matches.
    for (int record = 1; record <= table.TotalCount(); ++record) {
        records::FieldGFB* field = table.FieldAtRecord(1, record);
        if (field && field->AsInteger() == key)
            return record;
    }
    return -1;
}

std::string Mirror::value(std::string_view tableName, int32_t key, std::string_view fieldName)
{
    records::TGFBaseC& t = table(tableName);
    const int record = storageOf(t, key);
    if (record < 0)
        return "(no record)";
    // Field() is 0-based while FieldAtRecord() is 1-based, hence the + 1 below.
    const std::optional<std::size_t> position = [&]() -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < t.FieldCount(); ++i) {
            if (t.Field(i).Name() == fieldName)
                return i;
        }
        return std::nullopt;
    }();
    if (!position)
        return "(no field)";
    return t.FieldAtRecord(static_cast<int>(*position) + 1, record)->AsString();
}

bool Mirror::deleted(std::string_view tableName, int32_t key)
{
    records::TGFBaseC& t = table(tableName);
    const int record = storageOf(t, key);
    if (record < 0)
        return false;
    // A record that is still in storage but missing from View() counts as deleted; a key with no
    // record at all does not.
    for (int32_t storage : t.View()) {
        if (storage == record)
            return false;
    }
    return true;
}

std::optional<Reply> Mirror::send(uint32_t command, std::string_view bytes)
{
    // The raw command number is cast as given, so codes that are not CommandCode values can be
    // sent as well.
    return m_client.exchange(static_cast<CommandCode>(command), bytes);
}

} // namespace msgserver::testing
