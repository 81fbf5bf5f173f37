// The session driven step by step with a fake network and clock.

#include "session_fakes.h"
#include "client/session_profiles.h"

#include "link/payloads.h"
#include "records/byteio.h"
#include "records/tcryptlib.h"

#include <gtest/gtest.h>

namespace {

using namespace serverlink;
using linktest::SessionRig;

const ProgramVersion Version{8, 0, 1, 1};

SessionProfile alarmdeskProfile() { return client::alarmdeskProfile(Version); }
SessionProfile usersProfile() { return client::usersProfile(Version); }

// The login acceptance used by every test: Cmd_LoginAccepted with counter 0 and a fixed payload.
std::string accepted() { return buildPacket(Cmd_LoginAccepted, std::string("\x04oper") + std::string(16, '\0'), 0); }

// Both helpers parse a sent or built packet again and return its header or a copy of its payload.
InnerHeader headerOf(const std::string& packet) { return validatePacket(packet)->header; }
std::string payloadOf(const std::string& packet) { return std::string(validatePacket(packet)->payload); }

TEST(SessionSettings, DefaultsCaseInsensitiveKeysAndIntegerBooleans)
{
    linktest::TempFolder folder;
    // With no file, every value is a default: the caller's address, port 12543, packet size 64000
    // and compression off.
    const ServerSettings defaults = readServerSettings((folder.path() / "missing.ini").string(), "127.0.0.1");
    EXPECT_EQ(defaults.address, "127.0.0.1");
    EXPECT_EQ(defaults.port, 12543);
    EXPECT_EQ(defaults.packetSize, 64000);
    EXPECT_FALSE(defaults.compression);

    // The section and keys differ in case from the names used elsewhere, port is written in hex,
    // PacketSize is not a number, Compression is 2, and a Port key sits under another section.
    const std::string path = folder.write("setup.ini", "[serverhost]\nADDRESS=srv.local\nport=0x3000\n"
                                                      "PacketSize=abc\nCompression=2\n[Main]\nPort=1\n");
    const ServerSettings read = readServerSettings(path, "localhost");
    EXPECT_EQ(read.address, "srv.local");
    // 0x3000 is read as hex; the invalid PacketSize keeps the 64000 default; any nonzero
    // Compression counts as true; Port=1 under [Main] is ignored.
    EXPECT_EQ(read.port, 0x3000);
    EXPECT_EQ(read.packetSize, 64000);
    EXPECT_TRUE(read.compression);
}

TEST(SessionStart, ServerTagAndNoFolderOfItsOwn)
{
    // The session names the server; folders named after it are the program's business.
    SessionRig desk(alarmdeskProfile(), "[ServerHost]\nPort=4000\n");
    // The tag is address, dash, port: the desk profile's default address with the file's port
    // 4000, and for users the "localhost" default with port 12543.
    EXPECT_EQ(desk.session.serverTag(), "127.0.0.1-4000");
    EXPECT_FALSE(std::filesystem::exists(desk.folder.path() / "temp"));

    SessionRig admin(usersProfile());
    EXPECT_EQ(admin.session.serverTag(), "localhost-12543");
    EXPECT_FALSE(std::filesystem::exists(admin.folder.path() / "temp"));
}

struct LoginCase
{
    const char* name;
    bool workstation;
    std::string typed;
    // The password that must be enciphered; empty means the login payload carries no cipher.
    std::string clear; // what is enciphered, empty for none
};

class SessionLogin : public testing::TestWithParam<LoginCase>
{
};

TEST_P(SessionLogin, ConnectsLogsInAndQueuesWhatTheProgramNeeds)
{
    const LoginCase& c = GetParam();
    // Address and port come from the file and must reach the network's connect call unchanged.
    SessionRig rig(c.workstation ? alarmdeskProfile() : usersProfile(),
                   "[ServerHost]\nAddress=10.1.2.3\nPort=5555\n");
    rig.host.password = c.typed;
    rig.session.askToConnect();
    rig.session.step();

    ASSERT_EQ(rig.network.connects.size(), 1u);
    EXPECT_EQ(rig.network.connects[0].host, "10.1.2.3");
    EXPECT_EQ(rig.network.connects[0].port, 5555);
    // The two profiles differ in timeouts: the workstation uses 3000 ms to connect and 5000 ms to
    // read, users 2500 and 23000.
    EXPECT_EQ(rig.network.connects[0].connectTimeoutMs, c.workstation ? 3000 : 2500);
    EXPECT_EQ(rig.network.connects[0].readTimeoutMs, c.workstation ? 5000 : 23000);
    EXPECT_TRUE(rig.session.connected());
    // One step connects, shows the requesting-access text and reports activity 1; the workstation
    // queues Login plus Cmd_GetOperators, users only Login.
    EXPECT_EQ(rig.host.requestingAccessShown, 1);
    EXPECT_EQ(rig.host.activity, std::vector<int>{1});
    EXPECT_EQ(rig.session.queuedPackets(), c.workstation ? 2u : 1u);

    // The acceptance is put on the fake network before the step, so that step sends the Login and
    // reads its answer.
    rig.network.answer(accepted());
    rig.session.step();
    const auto sent = rig.network.sentPackets();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(headerOf(sent[0]).command, Cmd_Login);
    EXPECT_EQ(headerOf(sent[0]).counter, 0);
    // Leading and trailing blanks and tabs are trimmed before enciphering, so "  secret \t"
    // becomes "secret" and blanks only becomes no cipher at all; the hex cipher is then embedded
    // by buildLoginPayload.
    const std::string cipher = c.clear.empty() ? "" : records::TCryptLib().EncryptToHex(c.clear);
    EXPECT_EQ(payloadOf(sent[0]),
              buildLoginPayload(c.workstation ? client::ModuleCode_Alarmdesk : client::ModuleCode_Users, Version, cipher));
    if (c.workstation) {
        // The workstation's next step sends Cmd_GetOperators with counter 1, following the Login's
        // counter 0.
        rig.session.step();
        EXPECT_EQ(rig.network.sentCommands(), (std::vector<CommandCode>{Cmd_Login, Cmd_GetOperators}));
        EXPECT_EQ(headerOf(rig.network.sentPackets()[1]).counter, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionLogin,
    testing::Values(LoginCase{"deskNoPassword", true, "", ""},
                    LoginCase{"deskBlanksOnly", true, "   ", ""},
                    LoginCase{"deskTrimmed", true, "  secret \t", "secret"},
                    LoginCase{"usersPassword", false, "admin", "admin"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SessionConnect, NoServerWithTheLoginDialogVisibleStopsAfterOneAttempt)
{
    SessionRig rig(alarmdeskProfile());
    // With connections refused, the single attempt fails, shows the no-server text once and turns
    // autoConnect off; five steps 6000 ms apart, 30 s in all, still make no second attempt.
    rig.network.acceptConnections = false;
    rig.session.askToConnect();
    rig.session.step();
    EXPECT_TRUE(rig.session.connectFailed());
    EXPECT_EQ(rig.host.noServer, 1);
    EXPECT_FALSE(rig.session.autoConnect());
    for (int i = 0; i < 5; ++i) {
        rig.clock.advance(6000);
        rig.session.step();
    }
    EXPECT_EQ(rig.network.connects.size(), 1u);
}

TEST(SessionConnect, AttemptsEveryPauseWhileConnectingInTheBackground)
{
    for (bool workstation : {true, false}) {
        SessionRig rig(workstation ? alarmdeskProfile() : usersProfile());
        rig.host.loginDialogVisible = false;
        rig.network.acceptConnections = false;
        rig.session.askToConnect();
        rig.session.step();
        rig.clock.advance(5000);
        // A pause of exactly 5000 ms is not enough; 5001 ms triggers the retry, so the pause must
        // be strictly exceeded. The workstation shows the no-server text on each failed attempt
        // (2), users never do.
        rig.session.step(); // exactly 5 s later: not yet
        EXPECT_EQ(rig.network.connects.size(), 1u);
        rig.clock.advance(1);
        rig.session.step();
        EXPECT_EQ(rig.network.connects.size(), 2u);
        EXPECT_TRUE(rig.session.autoConnect());
        EXPECT_EQ(rig.host.noServer, workstation ? 2 : 0);
    }
}

TEST(SessionExchange, AnswerGoesToTheHandlerAsAUiStep)
{
    SessionRig rig(alarmdeskProfile());
    std::vector<std::pair<InnerHeader, std::string>> seen;
    int stepsAtCall = -1;
    // setHandler returns true only for a command the profile handles; Cmd_ModuleSet is refused for
    // the workstation.
    ASSERT_TRUE(rig.session.setHandler(Cmd_TableList, [&](const ReceivedPacket& packet) {
        seen.emplace_back(packet.header, std::string(packet.payload));
        stepsAtCall = rig.ui.steps;
    }));
    EXPECT_FALSE(rig.session.setHandler(Cmd_ModuleSet, [](const ReceivedPacket&) {})); // not the workstation's
    rig.connectAndLogIn(accepted());

    rig.session.queuePacket(Cmd_GetTableList, {});
    rig.network.answer(buildPacket(Cmd_TableList, "mes\r\n", 77));
    const int stepsBefore = rig.ui.steps;
    rig.session.step();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first.counter, 77);
    EXPECT_EQ(seen[0].second, "mes\r\n");
    // rig.ui.steps had already advanced when the handler ran, so it was called from inside a UI
    // step rather than directly from step().
    EXPECT_GT(stepsAtCall, stepsBefore); // it ran inside a UI step
    EXPECT_EQ(rig.network.sentCommands(), std::vector<CommandCode>{Cmd_GetTableList});
}

TEST(SessionExchange, UnansweredPacketIsRequeuedUnchangedByTheWorkstationAndDroppedByUsers)
{
    for (bool workstation : {true, false}) {
        SessionRig rig(workstation ? alarmdeskProfile() : usersProfile());
        rig.connectAndLogIn(accepted());
        rig.session.queuePacket(Cmd_GetTable, "first");
        rig.session.queuePacket(Cmd_GetTable, "second");
        // The stall leaves "first" unanswered. The workstation puts it back at the end of the
        // queue, so it goes out third with identical bytes; users drop it, so only two packets are
        // sent.
        rig.network.stall();
        rig.session.step(); // "first" times out
        rig.network.answer(buildPacket(Cmd_TableColumns, {}, 0));
        rig.session.step(); // "second"
        rig.network.answer(buildPacket(Cmd_TableColumns, {}, 0));
        rig.session.step(); // "first" again, or nothing
        const auto sent = rig.network.sentPackets();
        if (workstation) {
            ASSERT_EQ(sent.size(), 3u);
            EXPECT_EQ(sent[2], sent[0]); // same bytes, same counter
            EXPECT_EQ(payloadOf(sent[1]), "second");
        } else {
            ASSERT_EQ(sent.size(), 2u);
            EXPECT_EQ(payloadOf(sent[1]), "second");
        }
        EXPECT_TRUE(rig.session.queueIsEmpty());
    }
}

struct ValidityCase
{
    const char* name;
    bool workstation;
    uint8_t startMark;
    uint8_t endMark;
    bool dispatched;
};

class SessionValidity : public testing::TestWithParam<ValidityCase>
{
};

TEST_P(SessionValidity, MarksDecideWhetherAPacketIsDispatched)
{
    const ValidityCase& c = GetParam();
    SessionRig rig(c.workstation ? alarmdeskProfile() : usersProfile());
    int handled = 0;
    rig.session.setHandler(Cmd_TableList, [&](const ReceivedPacket&) { ++handled; });
    rig.connectAndLogIn(accepted());
    const auto activityBefore = rig.host.activity.size();
    // The answer is built valid, then byte 0 and byte 17 are overwritten with the case's start and
    // end marks.
    std::string answer = buildPacket(Cmd_TableList, "x", 0);
    answer[0] = static_cast<char>(c.startMark);
    answer[17] = static_cast<char>(c.endMark);
    rig.session.queuePacket(Cmd_GetTableList, {});
    rig.network.answer(answer);
    rig.session.step();
    EXPECT_EQ(handled, c.dispatched ? 1 : 0);
    // A dispatched packet also adds one activity report; a rejected one adds none, and the link
    // stays up either way.
    EXPECT_EQ(rig.host.activity.size() - activityBefore, c.dispatched ? 1u : 0u);
    EXPECT_TRUE(rig.session.connected());
    // An invalid answer counts as none: the workstation sends the request again.
    EXPECT_EQ(rig.session.queuedPackets(), !c.dispatched && c.workstation ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionValidity,
                         testing::Values(ValidityCase{"deskGood", true, 0xFF, 0xFE, true},
                                         ValidityCase{"deskF0Start", true, 0xF0, 0xFE, false},
                                         ValidityCase{"deskBadEnd", true, 0xFF, 0x00, false},
                                         ValidityCase{"usersF0Start", false, 0xF0, 0xFE, true},
                                         ValidityCase{"usersBadStart", false, 0x00, 0xFE, false},
                                         ValidityCase{"usersBadEnd", false, 0xFF, 0xFF, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SessionExchange, UsersSeeAnEmptyPayloadWhenTheLengthFieldIsZero)
{
    for (bool workstation : {true, false}) {
        SessionRig rig(workstation ? alarmdeskProfile() : usersProfile());
        std::string payload = "unset";
        rig.session.setHandler(Cmd_TableList, [&](const ReceivedPacket& p) { payload = p.payload; });
        rig.connectAndLogIn(accepted());
        std::string answer = buildPacket(Cmd_TableList, "abc", 0);
        // With the length field zero and three bytes following, users hand the handler an empty
        // payload while the workstation hands it "abc".
        answer[5] = 0; // length field 0, three bytes follow anyway
        rig.session.queuePacket(Cmd_GetTableList, {});
        rig.network.answer(answer);
        rig.session.step();
        EXPECT_EQ(payload, workstation ? "abc" : "");
    }
}

TEST(SessionExchange, UnknownCommandsAndFailingHandlersLeaveTheSessionRunning)
{
    SessionRig rig(alarmdeskProfile());
    int calls = 0;
    rig.session.setHandler(Cmd_TableList, [&](const ReceivedPacket&) {
        ++calls;
        throw std::runtime_error("bad table list");
    });
    rig.connectAndLogIn(accepted());
    // An unknown code and Cmd_ModuleSet, which has no workstation handler, are skipped; both
    // Cmd_TableList answers reach the throwing handler, so calls ends at 2. Each request still
    // counts as answered, leaving the queue empty and the link up.
    for (CommandCode answer : {CommandCode{0x02201234}, Cmd_TableList, Cmd_ModuleSet, Cmd_TableList}) {
        rig.session.queuePacket(Cmd_GetTableList, {});
        rig.network.answer(buildPacket(answer, "x", 0));
        rig.session.step();
    }
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(rig.session.connected());
    EXPECT_TRUE(rig.session.queueIsEmpty());
}

TEST(SessionPoll, WorkstationPollsWithTheArchiveRecordEverySecondOfIdleQueue)
{
    SessionRig rig(alarmdeskProfile());
    rig.connectAndLogIn(accepted());
    // Before setPollingEnabled, even 5 s of idle queue sends nothing.
    rig.clock.advance(5000);
    rig.session.step();
    EXPECT_TRUE(rig.network.writes.empty()) << "no poll before polling is enabled";

    rig.session.setPollingEnabled(true);
    // The first poll goes out at once once enabled; with no archive record its payload is empty
    // and its length field 0, with counter 0.
    rig.network.answer(buildPacket(Cmd_StatusPoll, std::string(8, '\0'), 0));
    rig.session.step(); // empty archive day: empty payload
    rig.archive.record = ArchiveRecord{"mes_20240131", {1, 2, 3}};
    // Within a second of the last poll nothing is sent, though a record is now waiting.
    rig.session.step(); // within the second: nothing
    rig.clock.advance(1001);
    // After 1001 ms a poll is due, but a queued request is sent first; the poll follows on the
    // next step, carrying the archive record encoded by buildStatusPollPayload, and archive.sent
    // counts that one record handed over.
    rig.session.queuePacket(Cmd_GetProfile, {});
    rig.network.answer(buildPacket(Cmd_Profile, {}, 0));
    rig.session.step(); // the queue goes first
    rig.network.answer(buildPacket(Cmd_StatusPoll, std::string(8, '\0'), 0));
    rig.session.step(); // then the poll
    const auto sent = rig.network.sentPackets();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(headerOf(sent[0]).command, Cmd_StatusPoll);
    EXPECT_EQ(headerOf(sent[0]).counter, 0);
    EXPECT_EQ(headerOf(sent[0]).length, 0);
    EXPECT_EQ(headerOf(sent[1]).command, Cmd_GetProfile);
    EXPECT_EQ(headerOf(sent[2]).command, Cmd_StatusPoll);
    const ArchiveRecord record = *rig.archive.record;
    EXPECT_EQ(payloadOf(sent[2]), buildStatusPollPayload(std::span(&record, 1)));
    EXPECT_EQ(rig.archive.sent, 1);
}

TEST(SessionPoll, UsersPollUpdatesEvery500MsRestartedBySending)
{
    SessionRig rig(usersProfile());
    rig.connectAndLogIn(accepted());
    rig.session.setPollingEnabled(true);
    // The interval counts from this time. Sending at 400 ms restarts it, so 400 ms later (800
    // since the last poll, 400 since the send) nothing goes out; 101 ms more, 501 since the send,
    // brings Cmd_Updates with counter 0 and an empty payload.
    rig.session.setLastPollTime(rig.clock.monotonicMs());
    rig.clock.advance(400);
    rig.session.queuePacket(Cmd_GetTableList, {});
    rig.network.answer(buildPacket(Cmd_TableList, {}, 0));
    rig.session.step(); // the send restarts the interval
    rig.clock.advance(400);
    rig.session.step();
    EXPECT_EQ(rig.network.sentCommands(), std::vector<CommandCode>{Cmd_GetTableList});
    rig.clock.advance(101);
    rig.network.answer(buildPacket(Cmd_Updates, {}, 0));
    rig.session.step();
    const auto sent = rig.network.sentPackets();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(headerOf(sent[1]).command, Cmd_Updates);
    EXPECT_EQ(headerOf(sent[1]).counter, 0);
    EXPECT_EQ(payloadOf(sent[1]), "");
}

TEST(SessionExchange, AnswerExpectedReadsWithoutSending)
{
    SessionRig rig(alarmdeskProfile());
    int handled = 0;
    rig.session.setHandler(Cmd_TextTable, [&](const ReceivedPacket&) { ++handled; });
    rig.connectAndLogIn(accepted());
    // An answer waiting on the network is not read while nothing was sent and no answer is
    // expected; requestAnswer makes the next step read it without writing anything.
    rig.network.answer(buildPacket(Cmd_TextTable, "res1=a\r\n", 0));
    rig.session.step();
    EXPECT_EQ(handled, 0) << "nothing is read unless something was sent or an answer is expected";
    rig.session.requestAnswer();
    rig.session.step();
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(rig.network.writes.empty());
}

TEST(SessionExchange, CompressionSettingCompressesEveryFrameAndBothKindsAreRead)
{
    // Compression=1 makes all three writes (Login, Cmd_GetOperators, Cmd_GetTableList) start with
    // FrameKindCompressed, while answers are read whether compressed or plain, so both
    // Cmd_TableList answers reach the handler.
    SessionRig rig(alarmdeskProfile(), "[ServerHost]\nCompression=1\n");
    int handled = 0;
    rig.session.setHandler(Cmd_TableList, [&](const ReceivedPacket&) { ++handled; });
    rig.session.askToConnect();
    rig.session.step();
    rig.network.answer(accepted(), true);
    rig.session.step();
    rig.network.answer(buildPacket(Cmd_TableList, "a", 0), false);
    rig.session.step();
    rig.session.queuePacket(Cmd_GetTableList, {});
    rig.network.answer(buildPacket(Cmd_TableList, "b", 0), true);
    rig.session.step();
    ASSERT_EQ(rig.network.writes.size(), 3u);
    for (const auto& write : rig.network.writes)
        EXPECT_EQ(static_cast<uint8_t>(write[0]), FrameKindCompressed);
    EXPECT_EQ(handled, 2);
}

TEST(SessionExchange, SplashProgressFollowsFramesOnlyBeforeTheSessionIsEstablished)
{
    SessionRig rig(alarmdeskProfile());
    rig.connectAndLogIn(accepted());
    rig.host.progress.clear();
    rig.session.queuePacket(Cmd_GetTable, {});
    // 60000 payload bytes give a frame total of 60018 in every progress report, with progress at
    // 1, 50000 and the full 60018.
    rig.network.answer(buildPacket(Cmd_TableColumns, std::string(60000, 'c'), 0));
    rig.session.step();
    EXPECT_EQ(rig.host.progress, (std::vector<std::pair<int32_t, int32_t>>{{60018, 1}, {60018, 50000}, {60018, 60018}}));

    // Once the session is established the same frame reports no progress at all.
    rig.session.setSessionEstablished(true);
    rig.host.progress.clear();
    rig.session.queuePacket(Cmd_GetTable, {});
    rig.network.answer(buildPacket(Cmd_TableColumns, std::string(60000, 'c'), 0));
    rig.session.step();
    EXPECT_TRUE(rig.host.progress.empty());
}

TEST(SessionLink, LostMidFrameCountsAnErrorAndTheNewLinkLogsInAfresh)
{
    SessionRig rig(alarmdeskProfile());
    rig.host.loginDialogVisible = false;
    rig.connectAndLogIn(accepted());
    rig.session.setSessionEstablished(true);
    rig.session.queuePacket(Cmd_GetTable, "t");
    const std::string frame = frameForSending(buildPacket(Cmd_TableColumns, std::string(100, 'c'), 0), false);
    // Only the first 50 bytes of the answer arrive before the link closes: the cut frame counts
    // one link error and "t" stays queued.
    rig.network.answerBytes(frame.substr(0, 50));
    rig.network.closeLink();
    rig.session.step();
    EXPECT_FALSE(rig.session.connected());
    EXPECT_EQ(rig.session.linkErrors(), 1);
    EXPECT_EQ(rig.session.queuedPackets(), 1u);

    // The loss is reported to the host once over the two steps and sessionEstablished is cleared.
    rig.session.step(); // link down: session lost, once
    rig.session.step();
    EXPECT_EQ(rig.host.lost, 1);
    EXPECT_FALSE(rig.session.sessionEstablished());
    // The reconnect waits more than the 5000 ms pause.
    rig.clock.advance(5001);
    rig.session.step();
    EXPECT_TRUE(rig.session.connected());
    EXPECT_EQ(rig.network.connects.size(), 2u);
    rig.network.writes.clear();
    rig.network.answer(accepted());
    rig.session.step();
    // The workstation's start-up begins again on the new link: it logs in first, and the request
    // meant for the dead link is not replayed.
    const auto sent = rig.network.sentPackets();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(headerOf(sent[0]).command, Cmd_Login);
    for (const auto& packet : sent)
        EXPECT_NE(payloadOf(packet), "t");
}

TEST(SessionLink, WriteFailureClosesForTheWorkstationAndCountsForUsers)
{
    {
        SessionRig rig(alarmdeskProfile());
        rig.connectAndLogIn(accepted());
        rig.session.queuePacket(Cmd_GetTable, "t");
        // For the workstation a single failed write closes the link at once, counts one error and
        // keeps "t" queued.
        rig.network.failNextWrites = 1;
        rig.session.step();
        EXPECT_FALSE(rig.session.connected());
        EXPECT_EQ(rig.session.linkErrors(), 1);
        EXPECT_EQ(rig.session.queuedPackets(), 1u);
    }
    {
        SessionRig rig(usersProfile());
        rig.connectAndLogIn(accepted());
        // For users every write fails: ten steps count ten errors with the link still up, and the
        // eleventh failure closes it and leaves the queue empty.
        rig.network.failNextWrites = 100;
        for (int i = 0; i < 10; ++i) {
            rig.session.queuePacket(Cmd_GetTable, "t");
            rig.session.step();
        }
        EXPECT_TRUE(rig.session.connected());
        EXPECT_EQ(rig.session.linkErrors(), 10);
        rig.session.queuePacket(Cmd_GetTable, "t");
        rig.session.step();
        EXPECT_FALSE(rig.session.connected()); // more than 10
        EXPECT_TRUE(rig.session.queueIsEmpty()); // users drop what got no answer
    }
}

TEST(SessionLink, UsersResetTheErrorCountOnAValidPacket)
{
    SessionRig rig(usersProfile());
    rig.connectAndLogIn(accepted());
    // Three failed writes count three errors; the next valid answer sets the count back to 0.
    rig.network.failNextWrites = 3;
    for (int i = 0; i < 3; ++i) {
        rig.session.queuePacket(Cmd_GetTable, "t");
        rig.session.step();
    }
    EXPECT_EQ(rig.session.linkErrors(), 3);
    rig.session.queuePacket(Cmd_GetTable, "t");
    rig.network.answer(buildPacket(Cmd_TableColumns, {}, 0));
    rig.session.step();
    EXPECT_EQ(rig.session.linkErrors(), 0);
}

TEST(SessionServerRequests, KickStopsReconnecting)
{
    for (bool workstation : {true, false}) {
        SessionRig rig(workstation ? alarmdeskProfile() : usersProfile());
        rig.connectAndLogIn(accepted());
        rig.session.queuePacket(Cmd_GetTableList, {});
        // A Cmd_Kick answer closes the link, turns autoConnect off and repaints once, in both
        // profiles; 60 s later no new connect has been made.
        rig.network.answer(buildPacket(Cmd_Kick, {}, 0));
        rig.session.step();
        EXPECT_FALSE(rig.session.connected());
        EXPECT_FALSE(rig.session.autoConnect());
        EXPECT_EQ(rig.host.repaints, 1);
        rig.clock.advance(60000);
        rig.session.step();
        EXPECT_EQ(rig.network.connects.size(), 1u);
    }
}

TEST(SessionServerRequests, WorkstationAcknowledgesADisconnectRequestAndReconnects)
{
    SessionRig rig(alarmdeskProfile());
    rig.connectAndLogIn(accepted());
    rig.session.queuePacket(Cmd_GetTableList, {});
    // The request carries counter 0x1234 and a payload. The acknowledgement is the request's
    // header alone with bytes 1 to 4 replaced by those of a Cmd_DisconnectAck packet, so the
    // counter and length field are the request's own.
    const std::string request = buildPacket(Cmd_DisconnectRequest, "ignored", 0x1234);
    rig.network.answer(request);
    rig.session.step();
    ASSERT_EQ(rig.network.writes.size(), 2u);
    std::string expected = request.substr(0, InnerHeaderSize);
    const std::string ack = buildPacket(Cmd_DisconnectAck, {}, 0);
    expected.replace(1, 4, ack.substr(1, 4));
    EXPECT_EQ(rig.network.writes[1], expected); // raw, counter and length of the request kept
    EXPECT_FALSE(rig.session.connected());
    // Unlike a kick, autoConnect stays on and the link returns after the 5001 ms pause.
    EXPECT_TRUE(rig.session.autoConnect());
    EXPECT_EQ(rig.host.repaints, 1);
    rig.clock.advance(5001);
    rig.session.step();
    EXPECT_EQ(rig.network.connects.size(), 2u);
    EXPECT_TRUE(rig.session.connected());
}

TEST(SessionServerRequests, UsersDropTheLinkSilentlyAndWaitTheFullPause)
{
    SessionRig rig(usersProfile());
    rig.connectAndLogIn(accepted());
    rig.session.queuePacket(Cmd_GetTableList, {});
    // Users write no acknowledgement and count no error; the reconnect still needs more than the
    // full 5000 ms pause.
    rig.network.answer(buildPacket(Cmd_DisconnectRequest, {}, 0));
    rig.session.step();
    EXPECT_EQ(rig.network.writes.size(), 1u); // no acknowledgement
    EXPECT_FALSE(rig.session.connected());
    EXPECT_EQ(rig.session.linkErrors(), 0);
    rig.clock.advance(5000);
    rig.session.step();
    EXPECT_EQ(rig.network.connects.size(), 1u);
    rig.clock.advance(1);
    rig.session.step();
    EXPECT_EQ(rig.network.connects.size(), 2u);
}

TEST(SessionWatchdog, WorkstationClosesASilentLinkAfter10Seconds)
{
    SessionRig rig(alarmdeskProfile());
    rig.connectAndLogIn(accepted());
    // 10000 ms of silence is not enough; 10001 ms makes watchdogTick report the link, but it only
    // flags it: the next step closes it and records LinkLoss::Silent.
    rig.clock.advance(10000);
    EXPECT_FALSE(rig.session.watchdogTick());
    rig.clock.advance(1);
    EXPECT_TRUE(rig.session.watchdogTick());
    EXPECT_TRUE(rig.session.connected()); // the session thread closes it
    rig.session.step();
    EXPECT_FALSE(rig.session.connected());
    EXPECT_FALSE(rig.network.open);
    EXPECT_EQ(rig.session.lastLoss(), LinkLoss::Silent);
    // The reconnect pause counts from the loss, not from the last attempt long ago.
    rig.session.step();
    // The pause counts from the loss, so 5000 ms after it there is still one connect and 5001 ms
    // brings the second.
    rig.clock.advance(5000);
    rig.session.step();
    EXPECT_EQ(rig.network.connects.size(), 1u);
    rig.clock.advance(1);
    rig.session.step();
    EXPECT_EQ(rig.network.connects.size(), 2u);
}

TEST(SessionWatchdog, UsersCountSentPacketsAndClearConnectedAtOnce)
{
    SessionRig rig(usersProfile());
    rig.connectAndLogIn(accepted());
    // Users count from the unanswered send, not from login: 4000 ms idle, then the send; 4000 ms
    // later (8000 since login) nothing, and 1001 more, 5001 since the send, trips it.
    rig.clock.advance(4000);
    rig.session.queuePacket(Cmd_GetTableList, {});
    rig.network.stall();
    rig.session.step(); // sent, unanswered
    rig.clock.advance(4000);
    EXPECT_FALSE(rig.session.watchdogTick());
    rig.clock.advance(1001);
    EXPECT_TRUE(rig.session.watchdogTick());
    // Users clear connected inside watchdogTick itself; the socket is closed on the next step.
    EXPECT_FALSE(rig.session.connected());
    rig.session.step();
    EXPECT_FALSE(rig.network.open);
}

TEST(SessionStop, LogoutWritesTheRawHeaderAndStopsReconnecting)
{
    SessionRig rig(alarmdeskProfile());
    rig.connectAndLogIn(accepted());
    // Logout writes exactly one packet, Cmd_Logout with counter 0 and no payload, closes the link,
    // and 60 s later no reconnect has happened.
    rig.session.logout();
    rig.session.step();
    ASSERT_EQ(rig.network.writes.size(), 1u);
    EXPECT_EQ(rig.network.writes[0], buildPacket(Cmd_Logout, {}, 0));
    EXPECT_FALSE(rig.session.connected());
    rig.clock.advance(60000);
    rig.session.step();
    EXPECT_EQ(rig.network.connects.size(), 1u);
}

TEST(SessionActivity, CounterRunsThroughItsRangeAndWraps)
{
    for (bool workstation : {true, false}) {
        SessionRig rig(workstation ? alarmdeskProfile() : usersProfile());
        rig.session.setHandler(Cmd_TableList, [](const ReceivedPacket&) {});
        rig.connectAndLogIn(accepted());
        // Each of the 20 valid answers advances the activity counter. Every value must follow the
        // previous one, with 16 wrapping to the profile's low end: the workstation runs 15, 16, 1,
        // 2 and users 15, 16, 0, 1.
        for (int i = 0; i < 20; ++i) {
            rig.session.queuePacket(Cmd_GetTableList, {});
            rig.network.answer(buildPacket(Cmd_TableList, {}, 0));
            rig.session.step();
        }
        const auto& a = rig.host.activity;
        ASSERT_GE(a.size(), 18u);
        const int low = workstation ? 1 : 0;
        for (std::size_t i = 1; i < a.size(); ++i)
            EXPECT_EQ(a[i], a[i - 1] == 16 ? low : a[i - 1] + 1) << i;
        EXPECT_EQ(*std::min_element(a.begin(), a.end()), workstation ? 1 : 0);
        EXPECT_EQ(*std::max_element(a.begin(), a.end()), 16);
    }
}

TEST(SessionExchange, ArchiveButtonsAreEnabledByTheNextValidPacket)
{
    SessionRig rig(alarmdeskProfile());
    rig.connectAndLogIn(accepted());
    // awaitPacket(true) arms the archive buttons: a stalled send leaves them off, the next valid
    // packet enables them once, and a later valid packet does not enable them again.
    rig.session.awaitPacket(true);
    rig.session.queuePacket(Cmd_GetTableList, {});
    rig.network.stall();
    rig.session.step();
    EXPECT_EQ(rig.host.archiveButtons, 0);
    rig.network.answer(buildPacket(Cmd_TableList, {}, 0));
    rig.session.step();
    EXPECT_EQ(rig.host.archiveButtons, 1);
    rig.network.answer(buildPacket(Cmd_TableList, {}, 0));
    rig.session.requestAnswer();
    rig.session.step();
    EXPECT_EQ(rig.host.archiveButtons, 1);
}

TEST(SessionQueue, ThousandSlotsTheSpareOnlyForPuttingBack)
{
    // put accepts 1000 items; after one take, put can fill only that freed slot. putBack has one
    // spare slot beyond the 1000, used once.
    SendQueue queue(1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(queue.put(std::to_string(i)));
    EXPECT_FALSE(queue.put("1000"));
    std::string taken;
    ASSERT_TRUE(queue.take(taken));
    EXPECT_EQ(taken, "0");
    EXPECT_TRUE(queue.put("1000"));
    EXPECT_FALSE(queue.put("1001"));
    EXPECT_TRUE(queue.putBack(taken)); // the spare slot
    EXPECT_FALSE(queue.putBack("more"));
    std::vector<std::string> order;
    while (queue.take(taken))
        order.push_back(taken);
    // 1001 items come out: "1" to "999", then "1000", and last "0", the item put back, which went
    // to the end rather than the front.
    ASSERT_EQ(order.size(), 1001u);
    EXPECT_EQ(order.front(), "1");
    EXPECT_EQ(order[998], "999");
    EXPECT_EQ(order[999], "1000");
    EXPECT_EQ(order.back(), "0");
    EXPECT_TRUE(queue.empty());
}

TEST(SessionQueue, ProfilesSizeTheQueueAndTheCounterRunsOnEveryQueuedPacket)
{
    for (bool workstation : {true, false}) {
        SessionRig rig(workstation ? alarmdeskProfile() : usersProfile());
        // The workstation queue holds 1000 packets, the users queue 100.
        const std::size_t slots = workstation ? 1000 : 100;
        for (std::size_t i = 0; i < slots; ++i)
            ASSERT_TRUE(rig.session.queuePacket(Cmd_GetTable, {}));
        EXPECT_FALSE(rig.session.queuePacket(Cmd_GetTable, {}));
        // The expected counter equals every queuePacket call made, the refused one included: for
        // users 100 accepted plus 1 refused gives 101.
        EXPECT_EQ(rig.session.packetCounter(), static_cast<int64_t>(slots + 1));
    }
}

} // namespace
