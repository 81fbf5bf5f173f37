// The server under hostile or broken clients: writes outside a program's rights, frames above
// the limits, too many connections, silent and half-sent connections, password guessing and a
// client that never polls. Each against the real server on a loopback port.

#include "harness.h"
#include "mirror.h"

#include "server/login_throttle.h"

#include "link/frame.h"
#include "link/packet.h"
#include "records/byteio.h"
#include "records/tgfdatas.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace serverlink;
using msgserver::ServerOptions;
using msgserver::World;
using msgserver::testing::Mirror;
using msgserver::testing::TestClient;
using msgserver::testing::TestServer;
using msgserver::testing::win;
using records::ByteWriter;
using Clock = std::chrono::steady_clock;

// Writes the table name into a Name9 field, then the key if one is given, then, when a field name
// is given, the name padded to 16 bytes followed by either the integer or the counted text. An
// integer wins over text. recordBlock("users", 2, "password", {}, "00") gives table, key 2, field
// name and the counted "00"; leaving the key out, as the append case does, gives a block with no
// key at all.
std::string recordBlock(std::string_view table, std::optional<int32_t> key, std::string_view field = {},
                        std::optional<int32_t> integer = {}, std::string_view text = {})
{
    std::string block;
    ByteWriter w(block);
    w.fixedText(table, records::Name9);
    if (key)
        w.i32(*key);
    if (!field.empty()) {
        w.fixedText(field, 16);
        if (integer)
            w.i32(*integer);
        else
            w.countedText(text);
    }
    return block;
}

// Builds a directory-change body: the directory's file name in a Name41 field, three fixed
// numbers, then one entry's text converted to Windows-1251 and padded to 41 bytes.
std::string directoryBlock(std::string_view name)
{
    std::string block;
    ByteWriter w(block);
    w.fixedText(name, records::Name41);
    w.u8(2);
    w.u8(40);
    w.u16(9);
    w.fixedText(win("ПСЧ-9 Новая"), 41);
    return block;
}

// The stored text of a field of the record with that key, "(deleted)" or "(none)".
std::string stored(TestServer& server, std::string_view table, int32_t key, std::string_view field)
{
    // Stays "(none)" when the table does not exist or no row has the key; the field must exist in
    // the table, because find's result is dereferenced without a check.
    std::string value = "(none)";
    server.server().withWorld([&](World& world) {
        const msgserver::ServerTable* t = world.table(table);
        const auto row = t ? t->rowOfKey(key) : std::nullopt;
        if (row)
            value = t->isDeleted(*row) ? "(deleted)" : t->find(field)->text(*row);
    });
    return value;
}

std::string firstFireUnit(TestServer& server)
{
    std::string text;
    // Uses at(), so a world with no directory or an empty first directory throws std::out_of_range
    // instead of giving a value.
    server.server().withWorld([&](World& world) { text = world.directories().at(0).entries.at(0).text; });
    return text;
}

TEST(ServerRights, EachProgramWritesOnlyWhatItsRightsAllow)
{
    struct Case
    {
        const char* what;
        int16_t module;
        const char* password;
        CommandCode command;
        std::string block;
        std::string_view table; // where to look: a table, or "" for the fire-unit directory
        int32_t key;
        const char* field;
        bool applied;
    };
    // Each case names where to look after the write. For the append case, key 301 is read before
    // and after, so the case holds only if no record with that key shows up. The last four cases
    // are the writes that the rights allow.
    const Case cases[] = {
        {"workstation deletes a user", msgserver::Module_Alarmdesk, "1111", Cmd_DeleteRecord, recordBlock("users", 1),
         "users", 1, "name", false},
        {"workstation rewrites a password", msgserver::Module_Alarmdesk, "1111", Cmd_RecordUpdate,
         recordBlock("users", 2, "password", {}, "00"), "users", 2, "password", false},
        {"workstation renames an object", msgserver::Module_Alarmdesk, "1111", Cmd_RecordUpdate,
         recordBlock("mes", 17, "name", {}, "x"), "mes", 17, "name", false},
        {"workstation adds an object", msgserver::Module_Alarmdesk, "1111", Cmd_RecordAppend,
         recordBlock("mes", {}, "mesto", 1), "mes", 301, "mesto", false},
        {"workstation changes an access level", msgserver::Module_Alarmdesk, "5555", Cmd_RecordUpdate,
         recordBlock("ud", 1, "level", 0), "ud", 1, "level", false},
        {"workstation renames a directory it does not own", msgserver::Module_Alarmdesk, "1111", Cmd_DirectoryChanged,
         directoryBlock("other.sp8"), "", 0, "", false},
        {"administration tool writes objects", msgserver::Module_Users, "9999", Cmd_RecordUpdate,
         recordBlock("mes", 17, "mesto", 4), "mes", 17, "mesto", false},
        {"administration tool writes the fire units", msgserver::Module_Users, "9999", Cmd_DirectoryChanged,
         directoryBlock("mespch.sp8"), "", 0, "", false},
        {"workstation assigns a fire unit", msgserver::Module_Alarmdesk, "1111", Cmd_RecordUpdate,
         recordBlock("mes", 17, "mesto_3", 4), "mes", 17, "mesto_3", true},
        {"workstation deletes an object", msgserver::Module_Alarmdesk, "1111", Cmd_DeleteRecord, recordBlock("mes", 20),
         "mes", 20, "name", true},
        {"workstation rewrites the fire units", msgserver::Module_Alarmdesk, "1111", Cmd_DirectoryChanged,
         directoryBlock("mespch.sp8"), "", 0, "", true},
        {"administration tool renames a user", msgserver::Module_Users, "9999", Cmd_RecordUpdate,
         recordBlock("users", 3, "name", {}, "x"), "users", 3, "name", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh server, so a write that an earlier case applied cannot change the
        // "before" value of a later one.
        TestServer server;
        auto look = [&] { return c.table.empty() ? firstFireUnit(server) : stored(server, c.table, c.key, c.field); };
        const std::string before = look();
        TestClient client(server.port());
        ASSERT_EQ(client.login(c.module, c.password), Cmd_LoginAccepted);
        const auto reply = client.exchange(c.command, c.block);
        ASSERT_TRUE(reply);
        // A refused write is acknowledged like any other, so the client's edit is released.
        EXPECT_EQ(reply->command, c.command == Cmd_DirectoryChanged ? Cmd_DirectoryChanged : Cmd_WriteAck);
        // A case counts as applied exactly when the looked-up value changed; for a refused write
        // it must read the same before and after.
        EXPECT_EQ(look() != before, c.applied) << before << " -> " << look();
        const auto refusals = server.logLinesWith("write refused");
        // Exactly one "write refused" log line for a refused case and none for an allowed one.
        EXPECT_EQ(refusals.size(), c.applied ? 0u : 1u);
    }
}

TEST(ServerRights, ARefusalNamesWhoTriedAndALevelThatLosesItsRightLosesItAtOnce)
{
    TestServer server;
    TestClient admin(server.port());
    ASSERT_EQ(admin.login(msgserver::Module_Users, "9999"), Cmd_LoginAccepted);
    TestClient intruder(server.port());
    ASSERT_EQ(intruder.login(msgserver::Module_Alarmdesk, "1111"), Cmd_LoginAccepted);
    ASSERT_TRUE(intruder.exchange(Cmd_DeleteRecord, recordBlock("users", 1)));
    const auto refusals = server.logLinesWith("write refused");
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_NE(refusals[0].find("Иванов И. И."), std::string::npos) << refusals[0];
    EXPECT_NE(refusals[0].find("\"users\""), std::string::npos) << refusals[0];

    // The administrators' level loses the right to run the administration tool while logged in.
    server.server().withWorld([](World& world) {
        // Clears the prog block of every level-9 row to a single zero byte while the administrator
        // stays logged in. The rename below must then be refused although the login was accepted,
        // so rights are checked on each write.
        msgserver::ServerTable& ud = *world.table("ud");
        for (std::size_t row = 0; row < ud.rowCount(); ++row) {
            if (ud.find("level")->integer(row) == 9)
                ud.find("prog")->setBlock(row, std::string(1, '\0'));
        }
    });
    const std::string name = stored(server, "users", 3, "name");
    ASSERT_TRUE(admin.exchange(Cmd_RecordUpdate, recordBlock("users", 3, "name", {}, "x")));
    EXPECT_EQ(stored(server, "users", 3, "name"), name);
    EXPECT_EQ(server.logLinesWith("may not run module 5").size(), 1u);
}

// A frame whose body is a real zlib stream of `original` zero bytes, inside a packet header.
std::string inflatingFrame(std::size_t payloadSize)
{
    // Zeros compress to very little, so the frame is small on the wire while its inflated size is
    // about payloadSize; the limits under test apply to that inflated size.
    const std::string packet = buildPacket(Cmd_Message, std::string(payloadSize, '\0'), 1);
    return frameForSending(packet, true);
}

TEST(ServerLimits, ARequestAboveTheLimitOfItsClientClosesTheConnection)
{
    TestServer server({}, false, [](ServerOptions& o) {
        // 1 << 20 is 1 MiB before login and 4 << 20 is 4 MiB after, so a 2 MiB inflated packet is
        // too large only for a stranger, and 5 MiB is too large even after a login.
        o.maxFrameBeforeLogin = 1 << 20;
        o.maxFrameAfterLogin = 4 << 20;
    });
    {
        TestClient stranger(server.port());
        ASSERT_TRUE(stranger.sendRaw(inflatingFrame(2 << 20)));
        EXPECT_TRUE(stranger.closedByServer());
    }
    {
        // The same request is answered once the client has logged in; above the second limit not.
        TestClient client(server.port());
        ASSERT_EQ(client.login(msgserver::Module_Alarmdesk, "1111"), Cmd_LoginAccepted);
        ASSERT_TRUE(client.sendRaw(inflatingFrame(2 << 20)));
        EXPECT_TRUE(client.readAnswer());
        ASSERT_TRUE(client.sendRaw(inflatingFrame(5 << 20)));
        EXPECT_TRUE(client.closedByServer());
    }
    // One "above its limit" line for the stranger and one for the logged-in client's 5 MiB frame.
    EXPECT_EQ(server.logLinesWith("above its limit").size(), 2u);
}

TEST(ServerLimits, ConnectionsAboveTheMaximumAreClosedAndTheOthersGoOn)
{
    TestServer server({}, false, [](ServerOptions& o) { o.maxClients = 3; });
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<TestClient>(server.port()));
        ASSERT_EQ(clients.back()->login(msgserver::Module_Alarmdesk, "1111"), Cmd_LoginAccepted);
    }
    TestClient surplus(server.port());
    // The fourth connection goes over maxClients = 3, so the server closes it while the three
    // logged-in clients stay connected.
    EXPECT_TRUE(surplus.closedByServer());
    EXPECT_EQ(server.logLinesWith("3 clients are connected").size(), 1u);
    for (auto& client : clients)
        EXPECT_TRUE(client->exchange(Cmd_Updates));

    // One leaves: a newcomer gets its place.
    clients.pop_back();
    // The server may notice the departed client only a little later, so a newcomer retries every
    // 100 ms for up to 5 s.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    bool admitted = false;
    while (!admitted && Clock::now() < deadline) {
        TestClient newcomer(server.port());
        admitted = newcomer.login(msgserver::Module_Alarmdesk, "1111") == Cmd_LoginAccepted;
        if (!admitted)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(admitted);
}

TEST(ServerLimits, HalfSentAndSilentConnectionsAreShownTheDoorWhileBusyOnesStay)
{
    TestServer server({}, false, [](ServerOptions& o) {
        o.partialFrameTimeout = std::chrono::milliseconds(600);
        o.idleTimeout = std::chrono::milliseconds(1500);
    });
    TestClient halfSent(server.port());
    // Seven bytes that do not finish a frame leave the connection in a partial frame, so the 600
    // ms partial-frame time-out applies to it rather than the idle one.
    ASSERT_TRUE(halfSent.sendRaw(std::string(7, '\xFF')));
    TestClient silent(server.port());
    TestClient busy(server.port());
    ASSERT_EQ(busy.login(msgserver::Module_Alarmdesk, "1111"), Cmd_LoginAccepted);

    const auto start = Clock::now();
    EXPECT_TRUE(halfSent.closedByServer(3000));
    // Polling every 0.3 s, the busy client outlives both time-outs.
    while (Clock::now() - start < std::chrono::milliseconds(2500)) {
        ASSERT_TRUE(busy.exchange(Cmd_Updates));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // After 2.5 s with no bytes sent, the 1.5 s idle time-out has already passed, so the close is
    // usually seen at once; the extra second allows for scheduling delays.
    EXPECT_TRUE(silent.closedByServer(1000));
    EXPECT_EQ(server.logLinesWith("sent part of a frame").size(), 1u);
    EXPECT_EQ(server.logLinesWith("sent nothing for").size(), 1u);
}

TEST(ServerLogin, RefusalsOfAnAddressAreSlowedDownAndAnsweredOneAfterAnother)
{
    TestServer server({}, false, [](ServerOptions& o) {
        o.loginThrottle.freeFailures = 2;
        o.loginThrottle.firstDelay = std::chrono::milliseconds(200);
        o.loginThrottle.maxDelay = std::chrono::milliseconds(400);
    });
    TestClient guesser(server.port());
    // freeFailures = 2, so these first two refusals are answered without delay and only later ones
    // are slowed down.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(guesser.login(msgserver::Module_Alarmdesk, "0000"), Cmd_UserNotFound);

    // Four guesses at once through four connections: 200, 400, 400 and 400 ms, one after another.
    const auto start = Clock::now();
    std::vector<std::future<CommandCode>> guesses;
    for (int i = 0; i < 4; ++i) {
        guesses.push_back(std::async(std::launch::async, [&server] {
            TestClient client(server.port());
            return client.login(msgserver::Module_Alarmdesk, "0001");
        }));
    }
    // An honest login from the same address meanwhile is not held up.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto honestStart = Clock::now();
    TestClient honest(server.port());
    EXPECT_EQ(honest.login(msgserver::Module_Alarmdesk, "1111"), Cmd_LoginAccepted);
    const auto honestTook = Clock::now() - honestStart;
    for (auto& guess : guesses)
        EXPECT_EQ(guess.get(), Cmd_UserNotFound);
    // The four delayed answers come one after another, 200 + 400 + 400 + 400 = 1400 ms, so the
    // last one cannot arrive sooner.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1400));
    // The correct password is answered without queueing behind the delayed refusals from the same
    // address.
    EXPECT_LT(honestTook, std::chrono::milliseconds(1000));
}

TEST(LoginThrottle, DelaysGrowUpToTheCapAndAQuietAddressStartsAfresh)
{
    msgserver::LoginThrottleOptions options;
    options.freeFailures = 3;
    options.firstDelay = std::chrono::milliseconds(100);
    options.maxDelay = std::chrono::milliseconds(1000);
    options.forgetAfter = std::chrono::seconds(60);
    msgserver::LoginThrottle throttle(options);
    const auto t0 = Clock::time_point{} + std::chrono::hours(1);
    // refused() returns when the refusal may be answered; the wait is that time minus now, in
    // milliseconds.
    auto waitOf = [&](const std::string& address, Clock::time_point now) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(throttle.refused(address, now) - now).count();
    };
    // Each refusal a second after the previous one, so no answer is queued behind another.
    const long long expected[] = {0, 0, 0, 100, 200, 400, 800, 1000, 1000};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(waitOf("10.0.0.1", t0 + std::chrono::seconds(2 * i)), expected[i]) << "refusal " << i + 1;
    EXPECT_EQ(waitOf("10.0.0.2", t0 + std::chrono::seconds(20)), 0) << "another address";
    // The last refusal was at t0 + 16 s, so 184 s pass before this one, more than forgetAfter = 60
    // s, and the address starts again with free failures.
    EXPECT_EQ(waitOf("10.0.0.1", t0 + std::chrono::seconds(200)), 0) << "after a quiet time";
    // addressOf drops the port, so connections from one host share the same throttle entry.
    EXPECT_EQ(msgserver::addressOf("127.0.0.1:5000"), "127.0.0.1");
}

TEST(ServerChangeLog, AClientThatNeverPollsCannotGrowTheLogAndLoadsItsTablesAgainWhenItReturns)
{
    TestServer server;
    // Caps the change log at 100 entries, so 500 changes with the sleeper never polling would
    // overflow the cap five times over.
    server.server().withWorld([](World& world) { world.setChangeLogLimit(100); });
    Mirror sleeper(server.port(), msgserver::Module_Alarmdesk, "1111");
    ASSERT_TRUE(sleeper.load("mes"));
    sleeper.poll();
    TestClient busy(server.port());
    ASSERT_EQ(busy.login(msgserver::Module_Alarmdesk, "2222"), Cmd_LoginAccepted);

    // 500 changes while the sleeper does not poll; another client polls after each hundred.
    for (int round = 0; round < 5; ++round) {
        server.server().withWorld([&](World& world) {
            msgserver::ServerTable& mes = *world.table("mes");
            const auto tableIndex = *world.tableIndex("mes");
            for (std::size_t row = 0; row < 100; ++row) {
                mes.find("name")->setText(row, "renamed " + std::to_string(round));
                world.recordChanged(tableIndex, row);
            }
            mes.touch();
        });
        // Another client polls after each batch, so the server keeps handling polls while the
        // sleeper is falling behind.
        ASSERT_TRUE(busy.exchange(Cmd_StatusPoll, {}));
    }
    std::size_t logSize = 0;
    server.server().withWorld([&](World& world) { logSize = world.changeLogSize(); });
    // The log stays within its limit even though one client has not seen any of the 500 changes.
    EXPECT_LE(logSize, 100u);

    const auto commands = sleeper.poll();
    // When its changes have been dropped from the log, the returning client is sent table columns
    // again, meaning a full reload, rather than the missing changes one by one.
    EXPECT_NE(std::find(commands.begin(), commands.end(), Cmd_TableColumns), commands.end());
    const int32_t key = 1;
    EXPECT_EQ(sleeper.value("mes", key, "name"), stored(server, "mes", key, "name"));
    // After the reload the sleeper's copy of key 1 holds the last round's name, the same as the
    // server's.
    EXPECT_EQ(sleeper.value("mes", key, "name"), "renamed 4");
}

} // namespace
