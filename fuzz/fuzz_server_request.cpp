// The stand-in server's answer to an arbitrary request of a logged-in client. Byte 0 picks the
// command, the rest is the payload. Whatever the request did to the world, the status answer that
// follows must be well formed: the server time, a count and exactly that many embedded packets,
// and every record image in it must load into the records engine. A status poll of its own (its
// payload the archive records) must answer with archive chunks that carry exactly the server's
// bytes at the offsets they name, within the per-answer budget.

#include "server/archive_chunks.h"
#include "server/archive_history.h"
#include "server/demoworld.h"
#include "server/responder.h"

#include "link/commands.h"
#include "link/embedded.h"
#include "records/byteio.h"
#include "records/table_load.h"
#include "records/tgfbasec.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace serverlink;

constexpr CommandCode Commands[] = {
    Cmd_Login,         Cmd_RecordAppend, Cmd_RecordUpdate,      Cmd_DeleteRecord, Cmd_LookupChange,
    Cmd_DirectoryChanged, Cmd_GetTable,  Cmd_GetDirectoryFile,  Cmd_TableReceived, Cmd_StatusPoll,
    Cmd_Message,       Cmd_Updates,      Cmd_GetProfile,
};

// Noon of 5 March 2026: the server's today; the history holds the two days before it.
constexpr double FixedNow = 46086.5;

msgserver::World pristineWorld()
{
    msgserver::World world = msgserver::generateWorld({5, 40});
    msgserver::generateArchiveHistory(world, {5, 2, 80}, FixedNow);
    return world;
}

// Every archive chunk of a status answer holds the server's bytes where it says.
void checkArchiveChunks(const msgserver::World& world, const std::string& payload)
{
    if (payload.size() <= 8)
        return;
    std::size_t data = 0;
    const uint8_t count = static_cast<uint8_t>(payload[8]);
    const EmbeddedWalk walk = walkEmbedded(payload, 9, count, [&](const EmbeddedPacket& packet) {
        const std::string_view body = std::string_view(payload).substr(packet.bodyOffset, packet.header.length);
        if (packet.header.command == Cmd_ArchiveChunk) {
            records::ByteReader in(body);
            const msgserver::ArchiveDay* day = world.archive().find(in.fixedText(records::Name31));
            int32_t offsets[3], lengths[3];
            for (int p = 0; p < 3; ++p) {
                offsets[p] = in.i32();
                lengths[p] = in.i32();
            }
            if (!in.ok() || !day)
                std::abort();
            for (int p = 0; p < 3; ++p) {
                if (lengths[p] <= 0)
                    continue;
                const std::string_view bytes = in.bytes(static_cast<std::size_t>(lengths[p]));
                if (!in.ok() || offsets[p] < 0 ||
                    day->part(p).substr(static_cast<std::size_t>(offsets[p]), bytes.size()) != bytes)
                    std::abort();
                data += bytes.size();
            }
            if (!in.atEnd())
                std::abort();
        }
        return std::optional<std::size_t>(packet.bodyOffset + static_cast<std::size_t>(packet.header.length));
    });
    if (!walk.complete || walk.offset != payload.size() || data > msgserver::ArchiveByteBudget)
        std::abort();
}

std::string tableRequest(std::string_view name)
{
    std::string request;
    records::ByteWriter w(request);
    w.fixedText(name, records::Name9);
    w.u8(1);
    return request;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const msgserver::World pristine = pristineWorld();
    if (size == 0)
        return 0;
    msgserver::World world = pristine;
    msgserver::Responder responder(world, [] { return FixedNow; });
    msgserver::ClientState client;
    client.loggedIn = true;
    client.module = msgserver::Module_Alarmdesk;
    client.userName = "fuzz";
    client.tables = {"mes", "ud", "cuser", "fo", "region", "city", "users"};
    client.greeted = true;

    // The client's copies of the tables, loaded as a program loads them.
    std::map<std::string, std::unique_ptr<records::TGFBaseC>> mirrors;
    for (const char* name : {"mes", "ud", "cuser", "users"}) {
        const msgserver::Answer loaded = responder.answer(client, Cmd_GetTable, tableRequest(name));
        auto table = std::make_unique<records::TGFBaseC>(records::RangeChecks::KeepLowOrderBytes);
        if (loaded.command != Cmd_TableColumns || !records::applyTableColumns(*table, loaded.payload))
            std::abort();
        mirrors[name] = std::move(table);
    }

    const CommandCode command = Commands[data[0] % std::size(Commands)];
    const std::string_view payload(reinterpret_cast<const char*>(data) + 1, size - 1);
    const msgserver::Answer first = responder.answer(client, command, payload);
    if (command == Cmd_StatusPoll)
        checkArchiveChunks(world, first.payload);
    if (!client.loggedIn)
        return 0; // a login that failed ends the session's login: nothing more is answered

    const msgserver::Answer status = responder.answer(client, Cmd_StatusPoll, {});
    if (status.command != Cmd_StatusPoll || status.payload.size() < 8)
        std::abort();
    if (status.payload.size() == 8)
        return 0;
    const uint8_t count = static_cast<uint8_t>(status.payload[8]);
    const EmbeddedWalk walk = walkEmbedded(status.payload, 9, count, [&](const EmbeddedPacket& packet) {
        const std::string_view body = std::string_view(status.payload).substr(packet.bodyOffset, packet.header.length);
        records::ByteReader in(body);
        const std::string name = in.fixedText(records::Name9);
        const auto mirror = mirrors.find(name);
        if (packet.header.command == Cmd_RecordPut && mirror != mirrors.end()) {
            const int32_t index = in.i32();
            if (!mirror->second->ApplyRecordImage(index, body))
                std::abort();
        } else if (packet.header.command == Cmd_TableColumns && mirror != mirrors.end()) {
            mirror->second->ClearData();
            if (!records::applyTableColumns(*mirror->second, body))
                std::abort();
        }
        return std::optional<std::size_t>(packet.bodyOffset + static_cast<std::size_t>(packet.header.length));
    });
    if (!walk.complete || walk.offset != status.payload.size())
        std::abort();
    return 0;
}
