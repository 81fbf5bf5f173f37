#pragma once
// The answers of the stand-in server: one answer packet for every packet a client sends.
//
// The responder works on the world and on one client's state; it neither reads nor writes sockets,
// so tests can drive it packet by packet. The caller holds the world's lock around every call.

#include "site_plans.h"
#include "tablewire.h"
#include "records/clock.h"
#include "world.h"

#include "link/commands.h"
#include "link/payloads.h"
#include "map/core/tile_messages.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace msgserver {

// What the server knows about one connection.
struct ClientState
{
    enum class Pending : uint8_t { None, Kick, Disconnect, ProgramUpdate };

    bool loggedIn = false;
    int16_t module = 0;
    std::string userName;     // Windows-1251
    int32_t level = 0;
    int32_t workplaceLevel = 0;
    std::string cityText;     // "number#name" of the user's own city
    std::vector<std::string> tables; // the table list this client was given
    // Tables this client has loaded (by table index): the lengths of its text pools per column.
    std::map<std::size_t, std::vector<uint32_t>> textPools;
    uint64_t seen = 0;        // last change-log sequence this client was told about
    bool greeted = false;     // enterprise list and cities sent after the login
    Pending pending = Pending::None;
    std::string pendingProgram; // ProgramUpdate: the new program file
    int64_t packets = 0;      // packets answered
    std::string note;         // a line for the server's log from the last answer (UTF-8), if any
};

struct Answer
{
    serverlink::CommandCode command = serverlink::Cmd_Updates;
    std::string payload;
    // The request asked for map tiles: the server draws them after it has let go of the world's
    // lock and sends them instead of this (empty) answer.
    bool tiles = false;
};

// Limits of one status answer or update bundle; what does not fit waits for the next poll.
inline constexpr std::size_t MaxEmbeddedPackets = 255;
inline constexpr std::size_t EmbeddedByteBudget = 512 * 1024;

// What a request carries that can be decoded without the world. The server decodes it before it
// takes the world's lock, so a large container from one client does not hold up the others.
struct DecodedRequest
{
    struct Message
    {
        std::string command;            // "command" of the container's table "main"
        std::optional<int64_t> number;  // "number", when the container has the field
        std::string ip;                 // "ip" (Windows-1251)
        std::string file;               // "file": the map a "Mes_GetMap" asks for
    };
    std::optional<Message> message;     // Cmd_Message
    std::optional<drawmap::TileRequest> tiles; // a "Get_OSM" message
    std::vector<serverlink::ArchiveRecord> archiveRecords; // Cmd_StatusPoll
    std::string writeTarget;            // the table or directory a write names
};

class Responder
{
public:
    // The server's local date-time (days since 1899-12-30): archive events and days go by it.
    using Clock = records::LocalTime;

    explicit Responder(World& world, Clock clock = {});

    // Needs no lock: it reads nothing but the payload.
    static DecodedRequest decode(serverlink::CommandCode command, std::string_view payload);

    Answer answer(ClientState& client, serverlink::CommandCode command, std::string_view payload,
                  const DecodedRequest& decoded);
    Answer answer(ClientState& client, serverlink::CommandCode command, std::string_view payload)
    {
        return answer(client, command, payload, decode(command, payload));
    }

    // The connection ended: a logged-in user's controlled-user records go off line.
    void clientGone(ClientState& client);

    // The answer that changes nothing in either program: an update bundle without content.
    static Answer neutral() { return {serverlink::Cmd_Updates, {}}; }

private:
    Answer login(ClientState& client, std::string_view payload);
    Answer table(ClientState& client, std::string_view payload);
    Answer directory(std::string_view payload);
    Answer statusPoll(ClientState& client, const std::vector<serverlink::ArchiveRecord>& archiveRecords);
    Answer message(ClientState& client, std::string_view payload, const DecodedRequest::Message& message);
    // "Mes_GetListMaps" and "Mes_GetMap": the enterprise's map catalogue and its maps.
    Answer mapMessage(ClientState& client, const DecodedRequest::Message& request);
    const Enterprise* enterpriseOf(const DecodedRequest::Message& request) const;
    // Archive chunks for the poll's archive records, within the answer's packet count and the
    // archive byte budget.
    void appendArchiveChunks(const std::vector<serverlink::ArchiveRecord>& records, std::string& out, std::size_t& count);
    Answer updates(ClientState& client);
    Answer write(ClientState& client, serverlink::CommandCode command, std::string_view payload, const std::string& target);
    Answer directoryChange(ClientState& client, std::string_view payload, const std::string& target);
    // The acknowledgement of a write, also of one that changed nothing.
    static void noteRefusal(ClientState& client, serverlink::CommandCode command, std::string_view target,
                            const std::string& reason);
    static Answer writeAcknowledgement(serverlink::CommandCode command, std::string_view target, int32_t key);

    // Embedded packets of the changes the client has not seen, within the limits.
    void appendChanges(ClientState& client, bool statusAnswer, std::string& out, std::size_t& count);
    // Every table the client loaded (and, in a status answer, every directory) again.
    void reloadEverything(ClientState& client, bool statusAnswer, std::string& out, std::size_t& count);
    void setUserOnline(std::string_view userName, bool online);

    World& m_world;
    Clock m_clock;
    std::map<std::string, int> m_sessionsOfUser;
    SitePlans m_sitePlans; // pictures drawn on first request, then kept
    // Cached column updates, rebuilt when the table's version moves on.
    struct CachedColumns { uint64_t version = ~0ull; EncodedTable encoded; };
    std::vector<CachedColumns> m_columnCache;
    const EncodedTable& columnsOf(std::size_t tableIndex);
};

} // namespace msgserver
