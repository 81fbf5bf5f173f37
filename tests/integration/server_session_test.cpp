// The programs' own client session `cl` against the server: login, table list, a table, the echo.

#include "harness.h"
#include "client/session_profiles.h"

#include "server/messages.h"

#include "link/posix_transport.h"
#include "link/session.h"
#include "records/fieldtypes.h"
#include "records/table_load.h"
#include "records/tgfdatas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using namespace serverlink;
using msgserver::testing::TestServer;

// A session observer that answers the session's password request with the fixed text it was
// constructed with.
class PasswordHost final : public SessionObserver
{
public:
    explicit PasswordHost(std::string password) : m_password(std::move(password)) {}
    std::string passwordText() override { return m_password; }

private:
    std::string m_password;
};

// A workstation session stepped by the test (handlers run inline).
struct SessionRig
{
    // The folder name includes the process id and the password, so rigs with different passwords
    // never share a setup.ini. The file points the session at the test server's local port.
    SessionRig(uint16_t port, const std::string& password)
        : folder(std::filesystem::temp_directory_path() / ("msgserver_session_" + std::to_string(::getpid()) + "_" + password)),
          host(password)
    {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "setup.ini") << "[ServerHost]\nAddress=127.0.0.1\nPort=" << port << "\n";
        session = std::make_unique<cl>(client::alarmdeskProfile({8, 0, 1, 1}),
                                       SessionWiring{clock, ui, host, [] { return std::make_unique<PosixTransport>(); },
                                                     {}, (folder / "setup.ini").string()});
        // The session is initialised here so that the tests can attach handlers and connect
        // straight away.
        session->initialize();
    }
    ~SessionRig()
    {
        // The session is destroyed before its folder and setup.ini are removed. Errors while
        // removing are ignored, so the destructor never throws.
        session.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Steps until the condition holds (at most a few thousand steps, each quick).
    bool stepUntil(const std::function<bool()>& done)
    {
        // The 5000-step cap turns a missing packet into a false result, which the caller's
        // assertion reports, instead of a hang.
        for (int i = 0; i < 5000 && !done(); ++i)
            session->step();
        return done();
    }

    // clock, ui and host are constructed before the constructor body builds the session that uses
    // them. As members declared earlier than session, they are destroyed after it.
    std::filesystem::path folder;
    records::SystemClock clock;
    InlineUiStepRunner ui;
    PasswordHost host;
    std::unique_ptr<cl> session;
};

TEST(ServerWithSession, LogsInLoadsTheTableListAndATable)
{
    TestServer server({}, false);
    SessionRig rig(server.port(), "2222");
    int level = -1;
    std::string tableList;
    records::TGFBaseC objects;
    bool loaded = false;
    // The login level is read from byte 21 of the login-accepted payload, and -1 marks that no
    // answer has arrived yet.
    rig.session->setHandler(Cmd_LoginAccepted, [&](const ReceivedPacket& p) { level = static_cast<uint8_t>(p.payload[21]); });
    rig.session->setHandler(Cmd_TableList, [&](const ReceivedPacket& p) { tableList.assign(p.payload); });
    rig.session->setHandler(Cmd_TableColumns, [&](const ReceivedPacket& p) {
        loaded = records::applyTableColumns(objects, p.payload);
        objects.Refresh();
    });
    rig.session->askToConnect();
    ASSERT_TRUE(rig.stepUntil([&] { return level >= 0; }));
    // Password "2222" logs in at level 2.
    EXPECT_EQ(level, 2);

    rig.session->queuePacket(Cmd_GetTableList, {});
    ASSERT_TRUE(rig.stepUntil([&] { return !tableList.empty(); }));
    // The list starts with "mes" followed by CRLF.
    EXPECT_EQ(tableList.substr(0, 5), "mes\r\n");

    // A table request is the name written in a Name9 fixed field, followed by the byte 1.
    std::string request;
    records::ByteWriter w(request);
    w.fixedText("mes", records::Name9);
    w.u8(1);
    rig.session->queuePacket(Cmd_GetTable, request);
    ASSERT_TRUE(rig.stepUntil([&] { return loaded; }));
    // All 300 objects arrive in one table-columns packet.
    EXPECT_EQ(objects.Count(), 300);
}

TEST(ServerWithSession, WrongPasswordIsRefused)
{
    TestServer server({}, false);
    SessionRig rig(server.port(), "0000");
    bool refused = false;
    // A password without a user is refused with user-not-found rather than a login answer.
    rig.session->setHandler(Cmd_UserNotFound, [&](const ReceivedPacket&) { refused = true; });
    rig.session->askToConnect();
    EXPECT_TRUE(rig.stepUntil([&] { return refused; }));
}

TEST(ServerWithSession, EchoMessageComesBackUnchanged)
{
    TestServer server({}, false);
    SessionRig rig(server.port(), "1111");
    bool loggedIn = false;
    std::string echoed;
    rig.session->setHandler(Cmd_LoginAccepted, [&](const ReceivedPacket&) { loggedIn = true; });
    rig.session->setHandler(Cmd_Message, [&](const ReceivedPacket& p) { echoed.assign(p.payload); });
    rig.session->askToConnect();
    ASSERT_TRUE(rig.stepUntil([&] { return loggedIn; }));

    // The clock is fixed so the message is serialised the same way each time. Its echo can then be
    // compared byte for byte.
    records::TGFDataS message([] { return 45000.5; });
    const int main = message.AddTable("main");
    // The command value creates the record (RecordAppend), and the ip is written into that same
    // record (RecordCurrent).
    message.SetText(main, message.AddField(main, "command", 0, records::gfVarText), msgserver::Message_Echo,
                    records::RecordAppend);
    message.SetText(main, message.AddField(main, "ip", 0, records::gfVarText), "10.0.0.1", records::RecordCurrent);
    const std::string bytes = message.Serialize();
    rig.session->queueMessage(bytes);
    ASSERT_TRUE(rig.stepUntil([&] { return !echoed.empty(); }));
    EXPECT_EQ(echoed, bytes);

    // Any other message is answered by the empty bundle, which no handler here sees.
    msgserver::testing::TestClient plain(server.port());
    ASSERT_EQ(plain.login(msgserver::Module_Alarmdesk, "1111"), Cmd_LoginAccepted);
    records::TGFDataS other([] { return 45000.5; });
    const int t = other.AddTable("main");
    other.SetText(t, other.AddField(t, "command", 0, records::gfVarText), "Mes_Unknown", records::RecordAppend);
    const auto reply = plain.exchange(Cmd_Message, other.Serialize());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->command, Cmd_Updates);
    EXPECT_TRUE(reply->payload.empty());
}

} // namespace
