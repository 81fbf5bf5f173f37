// Dispatch in one place: packet handlers by command, structured messages by name, and the table
// set that both programs mirror their server tables with.

#include "client/message_handlers.h"
#include "client/packet_handlers.h"
#include "client/table_set.h"

#include "link/packet.h"
#include "records/byteio.h"
#include "records/fieldtypes.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace serverlink;

// Stands in where TableSet needs a SessionPort; it only records the commands queued through it and
// reports itself connected.
struct QuietSession : client::SessionPort
{
    std::vector<CommandCode> queued;
    void queuePacket(CommandCode command, std::string_view) override { queued.push_back(command); }
    void requestAnswer() override {}
    bool queueEmpty() const override { return queued.empty(); }
    void pollAfter(int) override {}
    bool autoConnect() const override { return true; }
    void clearAutoConnect() override {}
    bool connected() const override { return true; }
    void establish() override {}
    void watchdog() override {}
};

// Every call of this startup host does nothing; it exists so StartupSequence can be built.
struct QuietStartup : client::StartupHost
{
    void setSplashText(const std::string&) override {}
    void requestFromServer(int32_t, std::string) override {}
    void stopProgram(const std::string&) override {}
    void completeStartup() override {}
};

TEST(PacketHandlers, EachCommandGoesToItsOneHandlerAndAThrowingHandlerCostsOnlyItsPacket)
{
    client::PacketHandlers handlers;
    std::vector<std::string> seen;
    handlers.on(Cmd_RecordPut, [&](std::string_view p) { seen.push_back("first " + std::string(p)); });
    // A second registration for the same command replaces the first, so only "put a" is seen.
    handlers.on(Cmd_RecordPut, [&](std::string_view p) { seen.push_back("put " + std::string(p)); });
    handlers.on(Cmd_Message, [](std::string_view) { throw std::runtime_error("damaged"); });

    EXPECT_TRUE(handlers.dispatch(Cmd_RecordPut, "a"));
    // dispatch still returns true when the handler throws: the exception stays inside dispatch and
    // only that packet is lost.
    EXPECT_TRUE(handlers.dispatch(Cmd_Message, "b"));
    // A command with no handler gives false, and handles reports the same.
    EXPECT_FALSE(handlers.dispatch(Cmd_TableList, "c"));
    EXPECT_EQ(seen, (std::vector<std::string>{"put a"}));
    EXPECT_TRUE(handlers.handles(Cmd_Message));
    EXPECT_FALSE(handlers.handles(Cmd_TableList));
}

std::string messageNamed(const std::string& name)
{
    // The message is a records container with a table "main" whose text field "command" holds the
    // name; MessageHandlers picks the handler by that field.
    records::TGFDataS message;
    const int main = message.AddTable("main");
    message.SetText(main, message.AddField(main, "command", 0, records::gfVarText), name, records::RecordAppend);
    return message.Serialize();
}

TEST(MessageHandlers, AMessageGoesToTheHandlerOfItsName)
{
    client::MessageHandlers messages;
    std::vector<std::string> seen;
    messages.on("Mes_PutCity", [&](records::TGFDataS& m, std::string_view) {
        seen.push_back("city " + client::MessageHandlers::commandOf(m));
    });
    // The body passed on is the whole serialized message, so this handler records the size of map
    // itself.
    messages.on("Mes_PutMap", [&](records::TGFDataS&, std::string_view body) { seen.push_back(std::to_string(body.size())); });

    const std::string city = messageNamed("Mes_PutCity");
    EXPECT_TRUE(messages.dispatch(city));
    // An unknown name and bytes that do not parse as a container both give false and reach no
    // handler.
    EXPECT_FALSE(messages.dispatch(messageNamed("Mes_Unknown")));
    EXPECT_FALSE(messages.dispatch("not a container"));
    const std::string map = messageNamed("Mes_PutMap");
    EXPECT_TRUE(messages.dispatch(map));
    EXPECT_EQ(seen, (std::vector<std::string>{"city Mes_PutCity", std::to_string(map.size())}));
}

struct TableFixture
{
    QuietSession session;
    QuietStartup startupHost;
    client::LoadPlan plan;
    client::StartupSequence startup{plan, startupHost};
    // tables is declared after plan and startup because it is built from them; the lambda gives
    // TableSet a fixed clock value.
    client::TableSet tables{session, plan, startup, [] { return 46000.0; }};
};

TEST(TableSet, ASecondTableListReplacesTheTablesAndTellsWhoHoldsThem)
{
    TableFixture f;
    int dropped = 0;
    f.tables.tablesDropping = [&] { ++dropped; };
    // Table names come one per CRLF-terminated line, so this list makes two tables.
    f.tables.onTableList("mes\r\nud\r\n");
    ASSERT_EQ(f.tables.tables().size(), 2u);
    EXPECT_NE(f.tables.table("ud"), nullptr);
    EXPECT_EQ(f.tables.table("users"), nullptr);
    f.tables.onTableList("users\r\n");
    EXPECT_EQ(f.tables.tables().size(), 1u);
    EXPECT_EQ(f.tables.table("mes"), nullptr);
    EXPECT_EQ(dropped, 2);
    // The load plan follows the second list and holds one entry, for the one table now listed.
    EXPECT_EQ(f.plan.entries().size(), 1u);
}

TEST(TableSet, ABundleHandsWhatIsNotATablesToTheProgramAndSkipsWhatNobodyKnows)
{
    TableFixture f;
    f.tables.onTableList("mes\r\n");
    std::vector<CommandCode> other;
    auto bundle = [](std::vector<std::pair<CommandCode, std::string>> packets) {
        // A bundle is one count byte followed by whole packets, each built by buildPacket.
        std::string body(1, static_cast<char>(packets.size()));
        for (const auto& [command, payload] : packets)
            body += buildPacket(command, payload, 0);
        return body;
    };
    auto programTakesProfiles = [&](CommandCode command, std::string_view) {
        other.push_back(command);
        return command == Cmd_Profile;
    };
    EXPECT_TRUE(f.tables.onUpdates(bundle({{Cmd_IgnoredValue, ""}, {Cmd_Profile, "p"}}), programTakesProfiles));
    // An unknown packet is skipped by its length: the one behind it is still read.
    EXPECT_TRUE(f.tables.onUpdates(bundle({{Cmd_Login, ""}, {Cmd_Profile, "p"}}), programTakesProfiles));
    // Cmd_IgnoredValue never reaches the program's callback, while Cmd_Login, which TableSet does
    // not take, is offered to it and refused, and the Cmd_Profile behind it is still handed on.
    EXPECT_EQ(other, (std::vector<CommandCode>{Cmd_Profile, Cmd_Login, Cmd_Profile}));
    // A bundle that announces more packets than it holds is not complete.
    std::string cut = bundle({{Cmd_Profile, "p"}});
    // The count byte now promises two packets while the body holds one, so onUpdates returns
    // false.
    cut[0] = 2;
    EXPECT_FALSE(f.tables.onUpdates(cut, programTakesProfiles));
}

} // namespace
