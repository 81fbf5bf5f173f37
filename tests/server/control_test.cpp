// The control channel and what it does to the world and to connected clients; frames the server
// must survive.

#include "harness.h"

#include "link/frame.h"
#include "link/packet.h"
#include "records/byteio.h"
#include "records/cp1251.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <thread>

namespace {

using namespace serverlink;
using msgserver::ServerTable;
using msgserver::World;
using msgserver::testing::ControlClient;
using msgserver::testing::TestClient;
using msgserver::testing::TestServer;
using msgserver::testing::win;

// Reads the field as stored text, so Cyrillic values are compared against win(...) rather than
// against UTF-8. A key with no row gives "(none)".
std::string objectField(TestServer& server, int32_t key, const char* field)
{
    std::string value;
    server.server().withWorld([&](World& world) {
        const ServerTable& mes = *world.table("mes");
        const auto row = mes.rowOfKey(key);
        value = row ? mes.find(field)->text(*row) : "(none)";
    });
    return value;
}

// The cases share one server and run in order, so later lines see the effects of earlier ones; for
// example, the second "delete 9" fails because the first one already deleted that row.
TEST(ServerControl, CommandsChangeTheWorldOrSayWhyNot)
{
    TestServer server;
    ControlClient control(server.controlPort());
    struct Case { const char* line; const char* answerStart; };
    const Case cases[] = {
        {"status 5 3", "ok"},
        {"status 999999 3", "error"},
        {"status five 3", "error"},
        {"set mes 7 name \"Склад №1\"", "ok"},
        {"set mes 8 address пр-т Мира, д. 5", "ok"},
        {"set nosuch 1 name x", "error"},
        {"set mes 7 nosuch x", "error"},
        {"set mes 7 n_abs 100", "error"},
        {"delete 9", "ok"},
        {"delete 9", "error"},
        {"add-object name=\"Школа №7\" status=2 enterprise=4 mesto=3", "ok 301 "},
        {"add-object enterprise=5", "error"},
        {"add-object colour=red", "error"},
        {"pause 100000", "error"},
        {"frobnicate", "error"},
        {"", "error"},
        {"help", "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string answer = control.command(c.line);
        // rfind with position 0 only matches at the start, so this is a starts-with check; "ok 301
        // " therefore also checks the key given to the new object.
        EXPECT_EQ(answer.rfind(c.answerStart, 0), 0u) << answer;
    }
    EXPECT_EQ(objectField(server, 5, "status"), "3");
    EXPECT_EQ(objectField(server, 7, "name"), win("Склад №1"));
    EXPECT_EQ(objectField(server, 8, "address"), win("пр-т Мира, д. 5"));
    EXPECT_EQ(objectField(server, 301, "name"), win("Школа №7"));
    EXPECT_EQ(objectField(server, 301, "status"), "2");
    EXPECT_EQ(objectField(server, 301, "mesto"), "3");
    // The new object belongs to enterprise 4: the high half of its object number.
    EXPECT_EQ(std::stoll(objectField(server, 301, "abs_abs")) >> 32, 4);
    server.server().withWorld([](World& world) {
        const ServerTable& mes = *world.table("mes");
        EXPECT_TRUE(mes.isDeleted(*mes.rowOfKey(9)));
        // A fresh world holds 300 live objects (see the info test); one add and one delete leave
        // the count at 300.
        EXPECT_EQ(mes.liveCount(), 300u);
    });
}

TEST(ServerControl, KickAndDisconnectReplaceTheNextAnswer)
{
    TestServer server;
    ControlClient control(server.controlPort());
    TestClient first(server.port());
    TestClient second(server.port());
    ASSERT_EQ(first.login(msgserver::Module_Alarmdesk, "1111"), Cmd_LoginAccepted);
    ASSERT_EQ(second.login(msgserver::Module_Users, "9999"), Cmd_LoginAccepted);

    // The 2 counts both logged-in clients, whichever module each one uses.
    EXPECT_EQ(control.command("kick"), "ok 2");
    EXPECT_EQ(first.exchange(Cmd_StatusPoll)->command, Cmd_Kick);
    EXPECT_EQ(second.exchange(Cmd_Updates)->command, Cmd_Kick);
    // Only the next answer: the one after is ordinary again.
    EXPECT_EQ(first.exchange(Cmd_StatusPoll)->command, Cmd_StatusPoll);

    EXPECT_EQ(control.command("disconnect"), "ok 2");
    // The fourth argument sets the request's counter; the disconnect request must carry the same
    // 41 back.
    const auto request = first.exchange(Cmd_StatusPoll, {}, false, 41);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->command, Cmd_DisconnectRequest);
    EXPECT_EQ(request->counter, 41);
    // The workstation answers with the raw header and closes; the server just lets it go.
    std::string ack = buildPacket(Cmd_DisconnectAck, {}, 41);
    EXPECT_TRUE(first.sendRaw(ack));
}

TEST(ServerControl, DropClosesEveryConnection)
{
    TestServer server;
    ControlClient control(server.controlPort());
    TestClient client(server.port());
    ASSERT_EQ(client.login(msgserver::Module_Alarmdesk, "1111"), Cmd_LoginAccepted);
    // The number in the answer is how many connections were closed; here there is one.
    EXPECT_EQ(control.command("drop"), "ok 1");
    EXPECT_TRUE(client.closedByServer());
}

TEST(ServerControl, PauseHoldsAnswersBack)
{
    TestServer server;
    ControlClient control(server.controlPort());
    TestClient client(server.port());
    ASSERT_EQ(client.login(msgserver::Module_Alarmdesk, "1111"), Cmd_LoginAccepted);
    EXPECT_EQ(control.command("pause 1"), "ok");
    // Sent raw rather than with exchange, so the test can first see that no answer comes and then
    // wait longer for it.
    ASSERT_TRUE(client.sendRaw(frameForSending(buildPacket(Cmd_StatusPoll, {}, 0), false)));
    EXPECT_FALSE(client.readAnswer(300)); // nothing while paused
    const auto late = client.readAnswer(5000);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->command, Cmd_StatusPoll);
}

TEST(ServerControl, InfoCountsClientsAndObjects)
{
    TestServer server;
    ControlClient control(server.controlPort());
    TestClient client(server.port());
    ASSERT_EQ(client.login(msgserver::Module_Alarmdesk, "1111"), Cmd_LoginAccepted);
    EXPECT_EQ(control.command("info").rfind("ok clients=1 objects=300 ", 0), 0u);
}

TEST(ServerFrames, CompressedRequestsAreAnsweredAndBrokenOnesDoNotStopTheServer)
{
    TestServer server({}, false);
    TestClient client(server.port());
    ASSERT_EQ(client.login(msgserver::Module_Alarmdesk, "1111"), Cmd_LoginAccepted);
    const auto compressed = client.exchange(Cmd_GetTableList, {}, true);
    ASSERT_TRUE(compressed);
    EXPECT_EQ(compressed->command, Cmd_TableList);

    // A compressed frame that does not inflate: the stream stays in step, the answer is empty.
    std::string broken;
    records::ByteWriter w(broken);
    // The length 5 matches the five junk bytes, so the server can skip exactly this frame and read
    // the next one.
    writeTransportHeader(w, {FrameKindCompressed, 5, 18});
    w.bytes("junk!");
    ASSERT_TRUE(client.sendRaw(broken));
    const auto neutral = client.readAnswer();
    ASSERT_TRUE(neutral);
    EXPECT_EQ(neutral->command, Cmd_Updates);
    EXPECT_TRUE(neutral->payload.empty());

    // A packet with a bad end mark is answered the same way.
    std::string badMarks = buildPacket(Cmd_GetTableList, {}, 1);
    // The frame around the packet stays intact, so only the inner packet check fails.
    badMarks[17] = 0x00;
    // If the send fails, answered stays empty and the ASSERT below stops the test.
    const auto answered = client.sendRaw(frameForSending(badMarks, false)) ? client.readAnswer() : std::nullopt;
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->command, Cmd_Updates);

    // Garbage where a frame should start ends only this connection.
    ASSERT_TRUE(client.sendRaw(std::string(21, '\x42')));
    EXPECT_TRUE(client.closedByServer());
    // A new login after the bad connection is closed shows that the server itself kept running.
    TestClient next(server.port());
    EXPECT_EQ(next.login(msgserver::Module_Alarmdesk, "1111"), Cmd_LoginAccepted);
}

} // namespace

namespace {

// Polls the condition for up to five seconds.
template <typename Condition>
bool waitFor(Condition condition)
{
    // Checks every 20 ms. It returns true as soon as the condition holds, and false once five
    // seconds pass without it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(ServerControl, UserLinkSetsTheControlledUsersLinkStateByName)
{
    msgserver::testing::TestServer server;
    msgserver::testing::ControlClient control(server.controlPort());
    std::string name;
    // Control commands are UTF-8 text, while the table stores cp1251, so the name is converted
    // before it is put into a command.
    server.server().withWorld([&](msgserver::World& world) {
        name = records::cp1251::toUtf8(world.table("cuser")->find("nameuser")->text(0));
    });
    auto linkedRecords = [&] {
        int linked = 0;
        server.server().withWorld([&](msgserver::World& world) {
            const auto* cuser = world.table("cuser");
            for (std::size_t row = 0; row < cuser->rowCount(); ++row)
                linked += cuser->find("active")->integer(row) != 0;
        });
        return linked;
    };
    // Checked as at least one because several rows may share the name. The answer after "ok "
    // counts the rows changed, so repeating the same state gives "ok 0". Only 0 and 1 are accepted
    // as states.
    EXPECT_EQ(linkedRecords(), 0);
    const std::string answer = control.command("user-link " + name + " 1");
    EXPECT_EQ(answer.rfind("ok ", 0), 0u) << answer;
    EXPECT_GE(linkedRecords(), 1);
    EXPECT_EQ(control.command("user-link " + name + " 1"), "ok 0") << "nothing left to change";
    EXPECT_EQ(control.command("user-link " + name + " 0").rfind("ok ", 0), 0u);
    EXPECT_EQ(linkedRecords(), 0);
    EXPECT_EQ(control.command("user-link Никто 1").rfind("error", 0), 0u);
    EXPECT_EQ(control.command("user-link " + name + " 2").rfind("error", 0), 0u);
}

TEST(ServerControl, ARawLogoutBeforeTheCloseIsLoggedAsALogout)
{
    msgserver::testing::TestServer server;
    {
        // The client is closed at the end of this block, right after the raw logout, so the server
        // sees the logout and then the close.
        msgserver::testing::TestClient client(server.port());
        ASSERT_EQ(client.login(msgserver::Module_Alarmdesk, "1111"), serverlink::Cmd_LoginAccepted);
        std::string raw;
        records::ByteWriter out(raw);
        // A bare inner header with no transport frame around it and no payload.
        serverlink::writeInnerHeader(out, {serverlink::PacketStartMark, serverlink::Cmd_Logout, 0, 0, serverlink::PacketEndMark});
        ASSERT_TRUE(client.sendRaw(raw));
    }
    // The log line is written asynchronously after the disconnect, so the test polls instead of
    // checking once.
    EXPECT_TRUE(waitFor([&] { return !server.logLinesWith("logged out").empty(); }));
}

} // namespace

namespace {

TEST(ServerControl, PushUpdateGoesToLoggedInAdministrationToolsOnly)
{
    TestServer server;
    ControlClient control(server.controlPort());
    TestClient workstation(server.port());
    TestClient admin(server.port());
    TestClient stranger(server.port()); // connected, never logged in
    ASSERT_EQ(workstation.login(msgserver::Module_Alarmdesk, "1111"), Cmd_LoginAccepted);
    ASSERT_EQ(admin.login(msgserver::Module_Users, "9999"), Cmd_LoginAccepted);

    // The process id in the name keeps test runs that happen at the same time from sharing a file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("push-update-" + std::to_string(::getpid()) + ".bin");
    {
        std::ofstream out(file, std::ios::binary);
        // The literal is split so that the hex escape stops at 7f and does not take the following
        // E as another digit; the explicit 16 is 1 + 15 bytes.
        out << std::string("\x7f" "ELF new program", 16);
    }
    // "ok 1" counts only the admin client: the workstation uses another module and the stranger
    // never logged in.
    EXPECT_EQ(control.command("push-update " + file.string()), "ok 1");
    const auto update = admin.exchange(Cmd_Updates);
    ASSERT_TRUE(update);
    EXPECT_EQ(update->command, Cmd_ProgramUpdate);
    EXPECT_EQ(update->payload, std::string("\x7f" "ELF new program", 16));
    // Only the next answer; the workstation and the stranger get their ordinary ones.
    EXPECT_EQ(admin.exchange(Cmd_Updates)->command, Cmd_Updates);
    EXPECT_EQ(workstation.exchange(Cmd_StatusPoll)->command, Cmd_StatusPoll);

    // Files that cannot be a program are refused with a reason, and nothing is pushed.
    const std::filesystem::path empty = file.string() + ".empty";
    // Creates a file with no bytes in it.
    std::ofstream(empty).close();
    EXPECT_EQ(control.command("push-update " + empty.string()).rfind("error the program file must hold", 0), 0u);
    EXPECT_EQ(control.command("push-update /no/such/file").rfind("error cannot read /no/such/file", 0), 0u);
    // A refused push leaves nothing queued: the admin's next answer is ordinary.
    EXPECT_EQ(admin.exchange(Cmd_Updates)->command, Cmd_Updates);
    std::filesystem::remove(file);
    std::filesystem::remove(empty);
}

} // namespace
