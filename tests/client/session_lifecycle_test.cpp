// The session's life cycle on its own thread against a scriptable server on loopback: a second
// login after a refusal, a server that falls silent, a loss during the start-up, the pause after
// the server sends its clients away, and writes whose answers come back broken.

#include "live_session.h"
#include "client/session_profiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace {

using namespace serverlink;
using linktest::FakeServer;
using linktest::LiveRig;
using linktest::fastProfile;
using linktest::standardReply;
using linktest::waitUntil;

const ProgramVersion Version{8, 0, 1, 1};
// Every test starts from the alarmdesk profile for this version, passed through fastProfile.
SessionProfile fastDesk() { return fastProfile(client::alarmdeskProfile(Version)); }

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A reply without fault carrying just this command and payload, built with 0 as buildPacket's
// third argument.
FakeServer::Reply answer(CommandCode command, std::string payload = {})
{
    return {FakeServer::Fault::None, buildPacket(command, payload, 0)};
}

// Raw entries and packets that fail validatePacket are not counted; connection 0 means any link,
// otherwise links are numbered from 1.
int count(const FakeServer& server, CommandCode command, int connection = 0)
{
    int n = 0;
    for (const auto& r : server.received()) {
        const auto view = validatePacket(r.packet);
        if (!r.raw && view && view->header.command == command && (connection == 0 || r.connection == connection))
            ++n;
    }
    return n;
}

// Same filter as count, but matching the payload instead of the command.
int countPayload(const FakeServer& server, const std::string& payload, int connection = 0)
{
    int n = 0;
    for (const auto& r : server.received()) {
        const auto view = validatePacket(r.packet);
        if (!r.raw && view && view->payload == payload && (connection == 0 || r.connection == connection))
            ++n;
    }
    return n;
}

TEST(SessionLifecycle, OkAfterARefusedLoginLogsInAgainOnAFreshLink)
{
    // The first password is wrong, the second right.
    FakeServer server([](const PacketView& request, int connection) {
        // Only the login on the first link is refused; a later link gets the standard reply.
        if (request.header.command == Cmd_Login)
            return connection == 1 ? answer(Cmd_UserNotFound) : standardReply(request);
        return standardReply(request);
    });
    LiveRig rig(fastDesk(), server.port());
    rig.session.askToConnect();
    ASSERT_TRUE(waitUntil([&] { return rig.refusals == 1; }));
    // After a refusal the session stops connecting on its own until OK is pressed again.
    EXPECT_FALSE(rig.session.autoConnect());

    rig.session.askToConnect(); // OK pressed again in the same dialog
    ASSERT_TRUE(waitUntil([&] { return rig.logins == 1; }));
    // The second attempt opens a new link, and that link carries a single login.
    EXPECT_EQ(server.connections(), 2);
    EXPECT_EQ(count(server, Cmd_Login, 1), 1);
    EXPECT_EQ(count(server, Cmd_Login, 2), 1) << "one login on the new link, nothing replayed";
    EXPECT_TRUE(rig.session.loggedIn());
}

TEST(SessionLifecycle, ASilentServerIsALostLinkWhateverTheSessionIsDoing)
{
    struct Case
    {
        const char* label;
        bool established; // polling every 50 ms; otherwise loading: requests waiting for answers
    };
    // Each case builds its own server and rig, so counters start from zero.
    for (const Case c : {Case{"established, polling", true}, Case{"loading", false}}) {
        SCOPED_TRACE(c.label);
        // The flag is shared so that the server's copy of the lambda and the test read the same
        // value.
        auto silent = std::make_shared<std::atomic<bool>>(false);
        FakeServer server([silent](const PacketView& request, int) {
            if (*silent)
                return FakeServer::Reply{FakeServer::Fault::Silence, {}};
            if (request.header.command == Cmd_StatusPoll)
                return answer(Cmd_StatusPoll);
            return standardReply(request);
        });
        LiveRig rig(fastDesk(), server.port());
        rig.pollAfterLogin = c.established;
        rig.session.askToConnect(); // the login dialog stays visible while reconnecting
        ASSERT_TRUE(waitUntil([&] { return rig.logins == 1; }));
        if (c.established)
            rig.session.setSessionEstablished(true);
        pause(200);
        ASSERT_TRUE(rig.session.connected());

        *silent = true;
        if (!c.established)
            rig.session.queuePacket(Cmd_GetTable, "mes");
        const auto since = std::chrono::steady_clock::now();
        ASSERT_TRUE(waitUntil([&] { return rig.host.lost == 1; }, 5000));
        EXPECT_EQ(rig.session.lastLoss(), LinkLoss::Silent);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since);
        EXPECT_LE(took.count(), 1000 + 500) << "within the watchdog time and a frame time-out";

        // Attempts go on while the server stays silent, and the session is back when it answers.
        pause(400);
        // While the server stays silent the session keeps autoConnect on and has already opened at
        // least one more link.
        EXPECT_TRUE(rig.session.autoConnect());
        EXPECT_GE(server.connections(), 2);
        *silent = false;
        // Once the server answers again, the next attempt logs in.
        ASSERT_TRUE(waitUntil([&] { return rig.logins >= 2; }, 5000));
        EXPECT_TRUE(rig.session.connected());
    }
}

TEST(SessionLifecycle, ASlowHandlerIsNoSilenceOfTheServer)
{
    FakeServer server([](const PacketView& r, int) { return standardReply(r); });
    SessionProfile profile = fastDesk();
    LiveRig rig(profile, server.port());
    // The handler holds the answer for 500 ms past the watchdog's idle time; the session must not
    // count that as silence, so there is no loss and one connection.
    rig.slowHandlerMs = profile.watchdogIdleMs + 500; // a big table's rebuild on the UI thread
    rig.session.askToConnect();
    ASSERT_TRUE(waitUntil([&] { return rig.logins == 1; }));
    rig.session.queuePacket(Cmd_GetTable, "slow handler");
    ASSERT_TRUE(waitUntil([&] { return rig.answered("slow handler"); }));
    rig.session.queuePacket(Cmd_GetTable, "next");
    ASSERT_TRUE(waitUntil([&] { return rig.answered("next"); }));
    EXPECT_EQ(rig.host.lost, 0);
    EXPECT_EQ(server.connections(), 1);
}

TEST(SessionLifecycle, ALossDuringLoadingStartsOverWithAFreshQueue)
{
    FakeServer server([](const PacketView& request, int connection) {
        // Only the first link closes at "ud", so the second link answers normally.
        if (connection == 1 && request.payload == "ud")
            return FakeServer::Reply{FakeServer::Fault::Close, {}};
        return standardReply(request);
    });
    LiveRig rig(fastDesk(), server.port());
    rig.session.askToConnect();
    ASSERT_TRUE(waitUntil([&] { return rig.logins == 1; }));
    // The start-up asks for its tables; the link breaks at the second.
    for (const char* table : {"mes", "ud", "cuser", "fo"})
        rig.session.queuePacket(Cmd_GetTable, table);
    ASSERT_TRUE(waitUntil([&] { return rig.host.lost == 1; })) << "a loss while loading is a lost session too";
    ASSERT_TRUE(waitUntil([&] { return rig.logins == 2; }));
    pause(300);
    EXPECT_EQ(count(server, Cmd_Login, 2), 1) << "exactly one login on the new link";
    // None of the four requests queued before the loss is sent on the second link.
    for (const char* table : {"mes", "ud", "cuser", "fo"})
        EXPECT_EQ(countPayload(server, table, 2), 0) << table << " was meant for the dead link";
    EXPECT_TRUE(rig.session.autoConnect());
}

TEST(SessionLifecycle, AfterADisconnectRequestTheClientStaysAwayTheWholePause)
{
    SessionProfile profile = fastDesk();
    // With a 600 ms pause, the 700 ms wait below has used up any pause counted from the first
    // attempt.
    profile.reconnectPauseMs = 600;
    FakeServer server([](const PacketView& request, int connection) {
        // The server sends its clients away by answering "go" with Cmd_DisconnectRequest, on the
        // first link only.
        if (connection == 1 && request.payload == "go")
            return answer(Cmd_DisconnectRequest);
        return standardReply(request);
    });
    LiveRig rig(profile, server.port());
    rig.host.loginDialogVisible = false;
    rig.session.askToConnect();
    ASSERT_TRUE(waitUntil([&] { return rig.logins == 1; }));
    pause(700); // longer than the pause since the first attempt
    rig.session.queuePacket(Cmd_GetTable, "go");
    // A repaint on the host marks that the disconnect request has been handled; the time away is
    // measured from here.
    ASSERT_TRUE(waitUntil([&] { return rig.host.repaints == 1; }));
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] { return server.connections() == 2; }));
    const auto away = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    // 550 rather than 600 leaves 50 ms of slack for timers.
    EXPECT_GE(away.count(), 550) << "the pause counts from the request, not from the previous attempt";
    EXPECT_TRUE(waitUntil([&] { return rig.logins == 2; }));
}

TEST(SessionLifecycle, ABrokenAnswerResendsAReadButNeverAWrite)
{
    struct Case
    {
        CommandCode command;
        int expectedSends;
    };
    // Of these four commands only Cmd_GetTable is sent again after a broken answer; the other
    // three must go out once.
    const Case cases[] = {{Cmd_GetTable, 2}, {Cmd_RecordAppend, 1}, {Cmd_DeleteRecord, 1}, {Cmd_Message, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(commandName(c.command));
        auto broken = std::make_shared<std::atomic<bool>>(false);
        FakeServer server([broken](const PacketView& request, int) {
            // exchange(true) returns false only the first time, so only the first "w" gets the
            // reply with bad marks and a resend gets the standard reply.
            if (request.payload == "w" && !broken->exchange(true))
                return FakeServer::Reply{FakeServer::Fault::BadMarks, buildPacket(Cmd_WriteAck, "w", 0)};
            return standardReply(request);
        });
        LiveRig rig(fastDesk(), server.port());
        rig.session.askToConnect();
        ASSERT_TRUE(waitUntil([&] { return rig.logins == 1; }));
        rig.session.queuePacket(c.command, "w");
        // The answer to "after" shows the queue moves on past the broken answer.
        rig.session.queuePacket(Cmd_GetTable, "after");
        ASSERT_TRUE(waitUntil([&] { return rig.answered("after"); }));
        // Only for the read is a second, good answer to "w" awaited.
        if (c.expectedSends == 2) {
            ASSERT_TRUE(waitUntil([&] { return rig.answered("w"); }));
        }
        // A short wait lets a late resend arrive before the count.
        pause(100);
        EXPECT_EQ(countPayload(server, "w"), c.expectedSends);
        // A broken answer does not drop the link: one connection throughout.
        EXPECT_EQ(server.connections(), 1);
    }
}

} // namespace
