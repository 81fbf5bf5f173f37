// The session on its own thread against a scriptable server on loopback, with injected faults.

#include "live_session.h"
#include "client/session_profiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>

namespace {

using namespace serverlink;
using linktest::FakeServer;
using linktest::LiveRig;
using linktest::fastProfile;
using linktest::standardReply;
using linktest::waitUntil;

const ProgramVersion Version{8, 0, 1, 1};
// fastProfile wraps the program's own profile for this Version; the timings asserted below assume
// about 100 ms between reconnect attempts.
SessionProfile fastDesk() { return fastProfile(client::alarmdeskProfile(Version)); }
SessionProfile fastUsers() { return fastProfile(client::usersProfile(Version)); }
// The link's own promise: a request whose answer was lost goes out again, on the next connection
// too. (The workstation itself starts every connection with an empty queue, since its start-up
// begins again after a lost link.)
SessionProfile fastDeskKeepingItsQueue()
{
    // Only freshQueuePerLink changes, so every other setting of fastDesk stays. The reset and soak
    // tests need this so that a request lost with its link is still queued when the next link
    // comes up.
    SessionProfile p = fastDesk();
    p.freshQueuePerLink = false;
    return p;
}

// Blocks only the test thread; the session and the server keep running on their own threads
// meanwhile.
void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The requests with this payload that the server read.
std::vector<FakeServer::Received> requestsWith(const FakeServer& server, const std::string& payload)
{
    std::vector<FakeServer::Received> found;
    // Entries marked raw are skipped and the rest are parsed again and matched on payload alone,
    // so one request sent twice yields two entries, possibly from different connections.
    for (auto& r : server.received()) {
        if (!r.raw && validatePacket(r.packet)->payload == payload)
            found.push_back(r);
    }
    return found;
}

// Replies with `fault` to the first request carrying `payload`, normally to everything else.
FakeServer::Script faultOnce(std::string payload, FakeServer::Fault fault, CommandCode answer = Cmd_TableColumns)
{
    // The flag sits behind a shared_ptr so every copy of the returned script sees the same one.
    // exchange(true) tests and sets in one step, so exactly one matching request gets the fault,
    // whichever connection it arrives on.
    auto done = std::make_shared<std::atomic<bool>>(false);
    return [=](const PacketView& request, int) {
        if (request.payload == payload && !done->exchange(true))
            return FakeServer::Reply{fault, buildPacket(answer, std::string(request.payload), 99)};
        return standardReply(request);
    };
}

TEST(SessionLive, NoServerShowsTheTextOnceAndGoesIdle)
{
    // unusedPort gives a port nobody listens on, so the single connect attempt fails.
    LiveRig rig(fastDesk(), FakeServer::unusedPort());
    rig.session.askToConnect();
    ASSERT_TRUE(waitUntil([&] { return rig.host.noServer == 1; }));
    // Having no server turns autoConnect off. Over the next 400 ms, about four pauses, no second
    // transport may be made and the text must not be shown again.
    EXPECT_TRUE(waitUntil([&] { return !rig.session.autoConnect(); }));
    pause(400); // four reconnect pauses
    EXPECT_EQ(rig.transportsMade, 1);
    EXPECT_EQ(rig.host.noServer, 1);
    EXPECT_FALSE(rig.session.connected());
}

TEST(SessionLive, ServerGoneWhileEstablishedRetriesEveryPauseAndLosesTheSessionOnce)
{
    auto server = std::make_unique<FakeServer>([](const PacketView& r, int) { return standardReply(r); });
    const int port = server->port();
    LiveRig rig(fastDesk(), port);
    // With the main window up instead of the login dialog, a lost link is retried rather than
    // given up.
    rig.host.loginDialogVisible = false; // the main window is up
    rig.pollAfterLogin = true;
    rig.session.askToConnect();
    ASSERT_TRUE(waitUntil([&] { return rig.logins == 1; }));
    // Marking the session established makes a later loss count as losing the session, which the
    // host sees through host.lost.
    rig.session.setSessionEstablished(true);

    server->stop();
    ASSERT_TRUE(waitUntil([&] { return rig.host.lost == 1; }));
    const int madeAtLoss = rig.transportsMade;
    // 550 ms at about 100 ms per pause gives roughly five attempts; the bounds 3 and 7 leave room
    // for thread scheduling.
    pause(550);
    EXPECT_GE(rig.transportsMade - madeAtLoss, 3); // about one attempt per 100 ms pause
    EXPECT_LE(rig.transportsMade - madeAtLoss, 7);
    // Each failed retry does not report the loss again: it is reported once for the whole outage.
    EXPECT_EQ(rig.host.lost, 1);
    EXPECT_TRUE(rig.session.autoConnect());

    // The server comes back: the session connects and logs in again by itself.
    server = std::make_unique<FakeServer>([](const PacketView& r, int) { return standardReply(r); }, port);
    EXPECT_TRUE(waitUntil([&] { return rig.logins == 2; }));
}

TEST(SessionLive, UnansweredRequestIsSentAgainByTheWorkstationAndDroppedByUsers)
{
    // The same scenario runs for both profiles, each round with a fresh server and rig.
    for (bool workstation : {true, false}) {
        FakeServer server(faultOnce("slow", FakeServer::Fault::Silence));
        LiveRig rig(workstation ? fastDesk() : fastUsers(), server.port());
        rig.session.askToConnect();
        ASSERT_TRUE(waitUntil([&] { return rig.logins == 1; }));
        rig.session.queuePacket(Cmd_GetTable, "slow");
        rig.session.queuePacket(Cmd_GetTable, "after");
        // An answer to "after" shows the silent request did not block the queue: the session gave
        // up waiting on it and went on.
        ASSERT_TRUE(waitUntil([&] { return rig.answered("after"); }));
        if (workstation) {
            ASSERT_TRUE(waitUntil([&] { return rig.answered("slow"); }));
            const auto sent = requestsWith(server, "slow");
            ASSERT_EQ(sent.size(), 2u);
            // Identical bytes, counter included, so the resend is the original packet and not a
            // rebuilt one.
            EXPECT_EQ(sent[0].packet, sent[1].packet); // same counter
        } else {
            // 300 ms gives a resend time to happen if the users profile made one; none may.
            pause(300);
            EXPECT_EQ(requestsWith(server, "slow").size(), 1u);
            EXPECT_FALSE(rig.answered("slow"));
        }
        // A timed-out answer alone never causes a reconnect in either profile.
        EXPECT_EQ(server.connections(), 1);
    }
}

TEST(SessionLive, AnswersSentTwiceAreAllTakenAsTheyArriveSoNoneStandsInForALaterOne)
{
    // Every table answer comes twice. The session reads one answer per request; the second copy
    // must still be taken at once, not when the next request's answer is due (then every answer
    // would be one late, and with no further request the last would never be read).
    FakeServer server([](const PacketView& request, int) {
        FakeServer::Reply reply = standardReply(request);
        if (request.header.command == Cmd_GetTable)
            reply.fault = FakeServer::Fault::Twice;
        return reply;
    });
    LiveRig rig(fastDesk(), server.port());
    rig.session.askToConnect();
    ASSERT_TRUE(waitUntil([&] { return rig.logins == 1; }));
    for (const char* payload : {"first", "second", "third"})
        rig.session.queuePacket(Cmd_GetTable, payload);
    auto times = [&](const char* payload) {
        std::lock_guard guard(rig.lock);
        return rig.timesAnswered[payload];
    };
    EXPECT_TRUE(waitUntil([&] { return times("first") == 2 && times("second") == 2 && times("third") == 2; }))
        << times("first") << " " << times("second") << " " << times("third");
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(requestsWith(server, "third").size(), 1u) << "no request went out again";
}

TEST(SessionLive, ResetInTheMiddleOfAFrameBodyReconnectsAndResends)
{
    // Only the first "big" request is answered with a 200000-byte frame that the server resets
    // partway through; later ones get the standard reply.
    FakeServer server([done = std::make_shared<bool>(false)](const PacketView& request, int) {
        if (request.payload == "big" && !*done) {
            *done = true;
            return FakeServer::Reply{FakeServer::Fault::ResetMidFrame,
                                     buildPacket(Cmd_TableColumns, std::string(200000, 'b'), 0)};
        }
        return standardReply(request);
    });
    LiveRig rig(fastDeskKeepingItsQueue(), server.port());
    rig.host.loginDialogVisible = false;
    rig.session.askToConnect();
    ASSERT_TRUE(waitUntil([&] { return rig.logins == 1; }));
    rig.session.queuePacket(Cmd_GetTable, "big");
    ASSERT_TRUE(waitUntil([&] { return rig.answered("big"); }));
    // The cut frame counts as a link error and forces a second connection; because the queue is
    // kept across links, "big" goes out once on each.
    EXPECT_GE(rig.session.linkErrors(), 1);
    EXPECT_EQ(server.connections(), 2);
    const auto sent = requestsWith(server, "big");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].connection, 1);
    EXPECT_EQ(sent[1].connection, 2);
    // The login is queued behind the resent request on the new link, so it completes afterwards.
    EXPECT_TRUE(waitUntil([&] { return rig.logins == 2; })); // the login queued behind it

}

TEST(SessionLive, GarbageBadMarksAndUninflatableAnswersAreDroppedAndTheRequestResent)
{
    // Each round spoils only the first answer to "x" with one kind of corruption; the session
    // counts it as no answer and resends on the same connection without dropping the link.
    for (auto fault : {FakeServer::Fault::Garbage, FakeServer::Fault::BadMarks, FakeServer::Fault::NotInflating}) {
        FakeServer server(faultOnce("x", fault));
        LiveRig rig(fastDesk(), server.port());
        rig.session.askToConnect();
        ASSERT_TRUE(waitUntil([&] { return rig.logins == 1; }));
        rig.session.queuePacket(Cmd_GetTable, "x");
        // The fault's numeric value is streamed into the failure message to tell the rounds apart.
        ASSERT_TRUE(waitUntil([&] { return rig.answered("x"); })) << static_cast<int>(fault);
        EXPECT_EQ(requestsWith(server, "x").size(), 2u) << static_cast<int>(fault);
        EXPECT_EQ(server.connections(), 1) << static_cast<int>(fault);
        EXPECT_TRUE(rig.session.connected());
    }
}

TEST(SessionLive, FullQueueRefusesThe1001stAndDeliversTheThousandInOrder)
{
    FakeServer server([](const PacketView& r, int) { return standardReply(r); });
    LiveRig rig(fastDesk(), server.port());
    // All 1000 are queued before askToConnect, so the queue is full while nothing has been sent
    // yet and the 1001st is refused.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(rig.session.queuePacket(Cmd_GetTable, "q" + std::to_string(i)));
    EXPECT_FALSE(rig.session.queuePacket(Cmd_GetTable, "refused"));
    rig.session.askToConnect();
    ASSERT_TRUE(waitUntil([&] { return rig.distinctAnswers() >= 1000; }, 30000));
    EXPECT_FALSE(rig.answered("refused"));
    // GetTable requests must arrive with counters 0 to 999 in queue order, each matching its
    // payload, e.g. the tenth has counter 9 and payload "q9"; other commands such as the login are
    // skipped.
    int64_t expectedCounter = 0;
    for (const auto& r : server.received()) {
        const auto view = validatePacket(r.packet);
        if (view->header.command != Cmd_GetTable)
            continue;
        EXPECT_EQ(view->header.counter, expectedCounter);
        EXPECT_EQ(view->payload, "q" + std::to_string(expectedCounter));
        ++expectedCounter;
    }
    EXPECT_EQ(expectedCounter, 1000);
    // Once the queue has drained there is room again.
    EXPECT_TRUE(rig.session.queuePacket(Cmd_GetTable, "later"));
}

TEST(SessionLive, KickStopsReconnectionAndDisconnectRequestDoesNot)
{
    {
        // No corruption here: the answer to "k" is simply a Cmd_Kick packet, which must stop
        // reconnection; the 400 ms pause shows no second transport.
        FakeServer server(faultOnce("k", FakeServer::Fault::None, Cmd_Kick));
        LiveRig rig(fastDesk(), server.port());
        rig.session.askToConnect();
        ASSERT_TRUE(waitUntil([&] { return rig.logins == 1; }));
        rig.session.queuePacket(Cmd_GetTable, "k");
        ASSERT_TRUE(waitUntil([&] { return !rig.session.autoConnect() && !rig.session.connected(); }));
        pause(400);
        EXPECT_EQ(server.connections(), 1);
        EXPECT_EQ(rig.transportsMade, 1);
        EXPECT_EQ(rig.host.repaints, 1);
    }
    {
        // The answer to "d" is a Cmd_DisconnectRequest with counter 99; the session acknowledges
        // it, drops the link and logs in again on a second connection.
        FakeServer server(faultOnce("d", FakeServer::Fault::None, Cmd_DisconnectRequest));
        LiveRig rig(fastDesk(), server.port());
        rig.session.askToConnect();
        ASSERT_TRUE(waitUntil([&] { return rig.logins == 1; }));
        rig.session.queuePacket(Cmd_GetTable, "d");
        ASSERT_TRUE(waitUntil([&] { return rig.logins == 2; }));
        EXPECT_EQ(server.connections(), 2);
        bool acknowledged = false;
        for (const auto& r : server.received()) {
            // The only raw write expected is the acknowledgement: on connection 1, command
            // Cmd_DisconnectAck and the request's counter 99.
            if (!r.raw)
                continue;
            const auto view = validatePacket(r.packet);
            ASSERT_TRUE(view);
            EXPECT_EQ(r.connection, 1);
            EXPECT_EQ(view->header.command, Cmd_DisconnectAck);
            EXPECT_EQ(view->header.counter, 99); // the request's own counter
            acknowledged = true;
        }
        EXPECT_TRUE(acknowledged);
    }
}

TEST(SessionLive, SoakOfInjectedFaultsLosesNoQueuedPacket)
{
    constexpr int Packets = 400;
    constexpr int MinFaults = 1000;
    std::atomic<int> faults{0};
    std::atomic<bool> faultsOn{true};
    std::mt19937 random(20240131); // the server thread is its only user
    FakeServer server([&](const PacketView& request, int) {
        FakeServer::Reply reply = standardReply(request);
        if (!faultsOn)
            return reply;
        static constexpr FakeServer::Fault Faults[] = {
            FakeServer::Fault::Garbage,       FakeServer::Fault::BadMarks, FakeServer::Fault::NotInflating,
            FakeServer::Fault::ResetMidFrame, FakeServer::Fault::Close,    FakeServer::Fault::Silence};
        // The weights add up to 54. The roll is walked down the list: roll 30 passes Garbage (30
        // to 18), BadMarks (18 to 6) and lands on NotInflating since 6 < 12. Rolls 54 to 99 fall
        // through and are answered normally.
        static constexpr int Weights[] = {12, 12, 12, 8, 8, 2}; // of 100; the rest is answered
        int roll = static_cast<int>(random() % 100);
        for (std::size_t i = 0; i < std::size(Faults); ++i) {
            if (roll < Weights[i]) {
                reply.fault = Faults[i];
                ++faults;
                return reply;
            }
            roll -= Weights[i];
        }
        return reply;
    });
    SessionProfile profile = fastDeskKeepingItsQueue();
    // A 10 ms reconnect pause and 100 ms frame timeout keep faults turning over quickly enough to
    // reach 1000 within the 60 s wait.
    profile.reconnectPauseMs = 10;
    profile.frameTimeoutMs = 100;
    LiveRig rig(profile, server.port());
    rig.host.loginDialogVisible = false;
    rig.pollAfterLogin = true; // polls keep the faults coming while the queue is idle
    rig.session.askToConnect();

    for (int i = 0; i < Packets; ++i) {
        // The queue may be full while faults hold it up; queuing is retried every millisecond
        // until accepted, so all 400 get in. Every 20th packet adds a short pause.
        while (!rig.session.queuePacket(Cmd_GetTable, "p" + std::to_string(i)))
            pause(1);
        if (i % 20 == 0)
            pause(5);
    }
    ASSERT_TRUE(waitUntil([&] { return faults >= MinFaults; }, 60000)) << faults;
    // With faults off, every queued packet must still be answered within 20 s; one lost to a fault
    // would fail the wait.
    faultsOn = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (int i = 0; i < Packets; ++i) {
                if (!rig.answered("p" + std::to_string(i)))
                    return false;
            }
            return true;
        },
        20000));
    // The thread is still alive and serving.
    rig.session.queuePacket(Cmd_GetTable, "final");
    EXPECT_TRUE(waitUntil([&] { return rig.answered("final"); }));
    // RecordProperty writes the counts into the test report; printf also shows them on the
    // console.
    RecordProperty("faults", faults.load());
    RecordProperty("connections", server.connections());
    std::printf("soak: %d faults injected over %d connections\n", faults.load(), server.connections());
}

} // namespace
