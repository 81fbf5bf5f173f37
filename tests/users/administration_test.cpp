// The administration tool's start-up and handlers, against the stand-in server's answers.

#include "wire.h"

#include "link/embedded.h"
#include "link/packet.h"
#include "records/byteio.h"
#include "server/tablewire.h"

#include <gtest/gtest.h>

namespace {

using namespace users;
using namespace users::testing;
using namespace serverlink;

// Drives Administration through a Wire that answers from smallWorld(), while RecordingView counts
// what would be shown; the wire is declared first because admin is built on it. Startup runs as
// ticks, and each startupTick sends the next request only after the previous answer has been
// pumped back. The requests come in order: module set, text table, table list, then each table in
// the plan, and runStartup finishes the sequence. Handler tests dispatch packets straight to
// admin.handlers() and check the tables, the plan entries and what is queued for the server,
// including refused logins and the reset after a lost session.
struct Fixture
{
    Wire wire{smallWorld()};
    RecordingView view;
    Administration admin{wire, view, [] { return Now; }};
    Fixture() { wire.attach(admin); }
};

TEST(AdministrationStartup, ModuleSetTextsTableListThenEveryTable)
{
    Fixture f;
    // Password 9999 logs in a user whose name comes back in CP1251 as the administrator.
    f.wire.login("9999");
    EXPECT_EQ(records::cp1251::toUtf8(f.admin.userName()), "Администратор");
    EXPECT_EQ(f.view.splashes, 1);
    ASSERT_TRUE(f.admin.startup().timerOn());

    // Step 0 asks for the module set and nothing else before its answer.
    f.admin.startupTick();
    ASSERT_EQ(f.wire.queue().size(), 1u);
    EXPECT_EQ(f.wire.queue().front().first, Cmd_GetModuleSet);
    EXPECT_EQ(f.view.splashTexts.back(), "Загрузка базы уровней доступа");
    // A second tick before the answer is pumped must not repeat the request.
    f.admin.startupTick();
    EXPECT_EQ(f.wire.queue().size(), 1u);
    f.wire.pump();
    EXPECT_EQ(f.admin.modules().size(), 20u);
    EXPECT_EQ(f.admin.modules().front(), 1);
    EXPECT_EQ(f.admin.modules().back(), 56);

    f.admin.startupTick();
    ASSERT_EQ(f.wire.queue().size(), 1u);
    EXPECT_EQ(f.wire.queue().front().first, Cmd_GetAdminTextTable);
    EXPECT_EQ(f.view.splashTexts.back(), "Загрузка строковых ресурсов");
    f.wire.pump();
    f.admin.startupTick();
    ASSERT_EQ(f.wire.queue().size(), 1u);
    EXPECT_EQ(f.wire.queue().front().first, Cmd_GetTableList);
    f.wire.pump();
    EXPECT_EQ(f.view.tableLists, 1);
    ASSERT_EQ(f.admin.tableCount(), 3u);
    EXPECT_EQ(f.admin.table(Table_Users)->NameTable(), "users");
    EXPECT_EQ(f.admin.table(Table_Levels)->NameTable(), "ud");
    EXPECT_EQ(f.admin.table(Table_ControlledUsers)->NameTable(), "cuser");

    // The rest of startup loads every table in the plan. The last splash caption names the last
    // table loaded, cuser.
    ASSERT_TRUE(f.wire.runStartup());
    EXPECT_EQ(f.view.completions, 1);
    for (const auto& entry : f.admin.plan().entries())
        EXPECT_TRUE(entry.done) << entry.name;
    EXPECT_GT(f.admin.table(Table_Users)->Count(), 5);
    EXPECT_EQ(f.view.splashTexts.back(), "Загрузка базы - cuser");
    EXPECT_TRUE(f.view.stopMessage.empty());
}

TEST(AdministrationStartup, ALevelWithoutThisModuleIsDeniedAndTheLinkClosesButAutoConnectStays)
{
    struct Case
    {
        const char* password;
        const char* text;
    };
    // 7777 reaches a user whose level lacks this module; 0000 and an empty password match no user.
    const Case cases[] = {{"7777", "В доступе отказано"}, {"0000", "Пользователь не найден"}, {"", "Пользователь не найден"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        Fixture f;
        f.wire.login(c.password);
        ASSERT_EQ(f.view.refusals.size(), 1u);
        EXPECT_EQ(f.view.refusals[0], c.text);
        // A refusal closes the link once but leaves automatic reconnection on, and startup's timer
        // stays off.
        EXPECT_EQ(f.wire.refusalCloses, 1);
        EXPECT_TRUE(f.wire.autoConnectOn);
        EXPECT_FALSE(f.admin.startup().timerOn());
    }
}

TEST(AdministrationHandlers, TableListNamingATableTwiceMakesOneTableAndTwoPlanEntries)
{
    Fixture f;
    // Lines are CR LF separated. A repeated name reuses its table but still adds a plan entry,
    // giving two tables and three entries.
    f.admin.handlers().dispatch(Cmd_TableList, "users\r\nud\r\nusers\r\n");
    EXPECT_EQ(f.admin.tableCount(), 2u);
    ASSERT_EQ(f.admin.plan().entries().size(), 3u);
    EXPECT_EQ(f.admin.plan().entries()[2].name, "users");
    EXPECT_EQ(records::cp1251::toUtf8(f.admin.plan().entries()[0].caption), "Загрузка базы - users");
    // Entries stay inactive until startup reaches them.
    EXPECT_FALSE(f.admin.plan().entries()[0].active);
    EXPECT_TRUE(f.admin.startup().tableListArrived());
}

TEST(AdministrationHandlers, AColumnUpdateForTheLastPlanEntryActivatesNothing)
{
    Fixture f;
    f.admin.handlers().dispatch(Cmd_TableList, "users\r\nud\r\n");
    // Server-side encoding of ud, the list's second and last entry, delivered as if its columns
    // had arrived.
    const auto encoded = msgserver::encodeTable(*f.wire.world().table("ud"));
    f.admin.handlers().dispatch(Cmd_TableColumns, encoded.body);
    const auto& entries = f.admin.plan().entries();
    EXPECT_TRUE(entries[1].done);
    // Finishing the last entry does not wrap round to activate the first.
    EXPECT_FALSE(entries[0].done);
    EXPECT_FALSE(entries[0].active);
    EXPECT_EQ(f.admin.table(Table_Levels)->Count(), 7);
    // The table's arrival is confirmed to the server.
    ASSERT_FALSE(f.wire.queue().empty());
    EXPECT_EQ(f.wire.queue().back().first, Cmd_TableReceived);
}

TEST(AdministrationHandlers, AnEmptyBundleChangesNothingAndAnUnknownPacketInOneIsPassedOver)
{
    Fixture f;
    f.wire.login("9999");
    ASSERT_TRUE(f.wire.runStartup());
    records::TGFBaseC& ud = *f.admin.table(Table_Levels);
    // Cleared so that any refresh flag seen afterwards comes from the dispatches below.
    ud.SetFlagRefresh(false);
    // An empty body and a one-byte zero body must both leave the table as it was.
    f.admin.handlers().dispatch(Cmd_Updates, {});
    f.admin.handlers().dispatch(Cmd_Updates, std::string(1, '\0'));
    EXPECT_FALSE(ud.FlagRefresh());

    // A bundle of an unknown packet and a deletion: the deletion still counts.
    std::string bundle(1, '\2');
    // Each inner packet is written as a header carrying start and end marks, the command and the
    // body length, followed by the body bytes.
    records::ByteWriter w(bundle);
    writeInnerHeader(w, InnerHeader{PacketStartMark, Cmd_Profile, 3, 0, PacketEndMark});
    w.bytes("abc");
    std::string deletion;
    records::ByteWriter d(deletion);
    // The deletion body is the table name in a Name9 fixed field, then the n_abs value of the
    // first record in the view.
    d.fixedText("ud", records::Name9);
    d.i32(ud.FindField("n_abs")->IntegerAt(ud.View().front()));
    writeInnerHeader(w, InnerHeader{PacketStartMark, Cmd_RecordDeleted, static_cast<int32_t>(deletion.size()), 0, PacketEndMark});
    w.bytes(deletion);
    f.admin.handlers().dispatch(Cmd_Updates, bundle);
    // The table goes from seven records to six, so the unknown Cmd_Profile packet is stepped over
    // and the deletion applied.
    EXPECT_EQ(ud.Count(), 6);
    EXPECT_TRUE(ud.FlagRefresh());
}

TEST(AdministrationHandlers, AWriteAcknowledgementBringsThePollForward)
{
    Fixture f;
    f.admin.handlers().dispatch(Cmd_TableList, "users\r\n");
    std::string ack;
    records::ByteWriter w(ack);
    // The acknowledgement body is the table name in a Name9 field followed by a 32-bit value.
    w.fixedText("users", records::Name9);
    w.i32(1);
    f.admin.handlers().dispatch(Cmd_WriteAck, ack);
    EXPECT_EQ(f.wire.lastPollDelay, 0); // the changed record comes with the very next poll
    const int polls = f.wire.pollsSooner;
    // A body too short for that layout is ignored, so no sooner poll is counted.
    f.admin.handlers().dispatch(Cmd_WriteAck, "short");
    EXPECT_EQ(f.wire.pollsSooner, polls);
}

TEST(AdministrationHandlers, ALostSessionDropsTablesAndPlan)
{
    Fixture f;
    f.wire.login("9999");
    ASSERT_TRUE(f.wire.runStartup());
    // Clears the tables, the plan and the table-list flag, so the next login rebuilds them.
    f.admin.sessionLost();
    EXPECT_EQ(f.admin.tableCount(), 0u);
    EXPECT_TRUE(f.admin.plan().empty());
    EXPECT_FALSE(f.admin.startup().tableListArrived());
    // The next login starts over from the module set.
    f.wire.login("9999");
    f.admin.startupTick();
    ASSERT_EQ(f.wire.queue().size(), 1u);
    EXPECT_EQ(f.wire.queue().front().first, Cmd_GetModuleSet);
    ASSERT_TRUE(f.wire.runStartup());
    EXPECT_EQ(f.admin.tableCount(), 3u);
}

} // namespace
