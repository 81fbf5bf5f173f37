/*
 * Drives a Workstation with server packets through its handler table and checks what it builds and
 * sends. A recording session and a recording view stand in for the link and the window, capturing
 * queued packets, poll delays and view calls. Helpers encode fixed names, "mes" column updates,
 * embedded packets for status and update bundles, and TGFDataS messages. Tests follow the startup
 * sequence, where each startupTick sends the next request once the previous answer arrived. They
 * also cover the table list and plan, bundle parsing and map files, and the display tick that
 * hands accumulated changes to the registry.
 */
#include "alarmdesk/core/workstation.h"
#include "link/packet.h"
#include "records/byteio.h"
#include "records/cp1251.h"
#include "records/table_encode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace alarmdesk;
using namespace serverlink;
using records::cp1251::fromUtf8;
using records::cp1251::toUtf8;

namespace {

// The fixed clock reading the Workstation's clock function returns. Poll times and clock offsets
// in the tests are measured against it.
constexpr double Now = 46000.5;

struct RecordingSession : client::SessionPort
{
    // Every packet the Workstation queues, in order, as command and payload. count() and the last
    // element are what tests inspect.
    std::vector<std::pair<CommandCode, std::string>> queued;
    int answersRequested = 0;
    int lastPollDelay = -1;
    // Starts true so a refused login can be seen clearing it. connected() always answers true.
    bool autoConnectSet = true;
    bool established = false;

    void queuePacket(CommandCode command, std::string_view payload) override { queued.emplace_back(command, payload); }
    void requestAnswer() override { ++answersRequested; }
    bool queueEmpty() const override { return queued.empty(); }
    void pollAfter(int delayMs) override { lastPollDelay = delayMs; }
    bool autoConnect() const override { return autoConnectSet; }
    void clearAutoConnect() override { autoConnectSet = false; }
    bool connected() const override { return true; }
    void establish() override { established = true; }
    void watchdog() override {}

    int count(CommandCode command) const
    {
        return static_cast<int>(std::count_if(queued.begin(), queued.end(),
                                              [command](const auto& q) { return q.first == command; }));
    }
};

struct RecordingView : WorkstationView
{
    int splashes = 0, refusals = 0, completions = 0;
    std::string stopMessage;
    void showSplash() override { ++splashes; }
    void setSplashText(const std::string&) override {}
    void loginRefused() override { ++refusals; }
    void startupComplete() override { ++completions; }
    void stopProgram(const std::string& message) override { stopMessage = message; }
};

std::string name9(std::string_view name)
{
    std::string out;
    // The table-name prefix carried by table packets, written as records::Name9 fixed text.
    records::ByteWriter(out).fixedText(name, records::Name9);
    return out;
}

records::FieldDescriptor field(uint32_t id, const char* name, uint8_t type, uint32_t size)
{
    return records::FieldDescriptor{id, name, type, size, 0};
}

struct Obj
{
    int32_t key;
    int32_t status;
    const char* name;
    int32_t enterprise;
    // Defaults to 0. Only the own-fire-unit test sets it, to choose which objects the list shows.
    int32_t mesto = 0;
};

// A "mes" column update of the fields the workstation reads.
std::string mesColumns(const std::vector<Obj>& objs)
{
    records::ColumnBlock nAbs(field(1, "n_abs", records::gfInteger, 4));
    records::ColumnBlock flags(field(2, "p_d", records::gfByte, 1));
    records::ColumnBlock status(field(3, "status", records::gfInteger, 4));
    records::ColumnBlock name(field(4, "name", records::gfText, 41));
    records::ColumnBlock tel(field(5, "tel", records::gfText, 21));
    records::ColumnBlock mesto(field(6, "mesto", records::gfInteger, 4));
    records::ColumnBlock number(field(7, "abs_abs", records::gfInt64, 8));
    for (const auto& o : objs) {
        nAbs.integer(o.key);
        flags.integer(0);
        status.integer(o.status);
        name.text(fromUtf8(o.name));
        tel.text("2-22-22");
        mesto.integer(o.mesto);
        // The 64-bit abs_abs puts the enterprise in the high 32 bits and the key in the low ones.
        // With enterprise 0 and key 2 the value is 2.
        number.integer((int64_t(o.enterprise) << 32) | o.key);
    }
    return records::encodeTableColumns("mes", static_cast<int32_t>(objs.size()),
                                       {nAbs, flags, status, name, tel, mesto, number});
}

std::string embedded(CommandCode command, std::string_view body)
{
    return buildPacket(command, body, 0);
}

struct Fixture
{
    // The folder is unique per process and per test name, so tests never share map files.
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("alarmdesk-ws-" + std::to_string(::getpid()) + "-" +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    RecordingSession session;
    RecordingView view;
    double now = Now;
    // Members initialize in declaration order, so folder, session, view and now exist before ws.
    // The comma expression creates the folder before its path is passed. The clock lambda reads
    // now, so a test could move time.
    Workstation ws{session, view, [this] { return now; }, (std::filesystem::create_directories(folder), folder)};

    ~Fixture() { std::filesystem::remove_all(folder); }

    void receive(CommandCode command, std::string_view payload)
    {
        // Goes through the same handler table as live traffic, so each test exercises the real
        // command dispatch.
        ws.handlers().dispatch(command, payload);
    }
    void tableList(std::string_view lines) { receive(Cmd_TableList, lines); }
};

} // namespace

TEST(Workstation, TableListCreatesTablesAndPlanEntriesAfterTheFireUnitFile)
{
    Fixture f;
    // Lines end in CRLF, one server table name per line.
    f.tableList("mes\r\nud\r\ncuser\r\n");
    ASSERT_EQ(f.ws.tables().size(), 3u);
    // Local tables are named b0, b1, …, and NameTable keeps the server's name.
    EXPECT_EQ(f.ws.tables()[1]->Name(), "b1");
    EXPECT_EQ(f.ws.tables()[1]->NameTable(), "ud");
    const auto& plan = f.ws.plan().entries();
    // One directory-file entry comes before the three table-load entries.
    ASSERT_EQ(plan.size(), 4u);
    EXPECT_EQ(plan[0].name, "mespch.sp8");
    EXPECT_EQ(plan[0].kind, client::PlanKind::DirectoryFile);
    EXPECT_EQ(toUtf8(plan[3].caption), "Загрузка базы - cuser");
    EXPECT_TRUE(f.ws.startup().tableListArrived());

    // A second list replaces the first instead of doubling tables and plan entries.
    f.tableList("mes\r\nmes\r\n");
    EXPECT_EQ(f.ws.tables().size(), 2u);
    EXPECT_EQ(f.ws.plan().entries().size(), 3u);
}

TEST(Workstation, ColumnUpdateLoadsEveryTableOfThatNameAndActivatesTheNextEntry)
{
    Fixture f;
    f.tableList("mes\r\nmes\r\nud\r\n");
    // One column update named "mes" fills every table of that name.
    f.receive(Cmd_TableColumns, mesColumns({{1, 1, "Школа", 0}, {2, 3, "Склад", 0}}));
    for (int i : {0, 1})
        EXPECT_EQ(f.ws.tables()[i]->Count(), 2);
    const auto& plan = f.ws.plan().entries();
    // Both "mes" entries are done (one per matching table) and "ud" is next, due at once.
    EXPECT_TRUE(plan[1].done);
    EXPECT_TRUE(plan[3].active);
    // A lastRequest more than half a clock unit before Now makes the "ud" entry due on the next
    // tick.
    EXPECT_LT(plan[3].lastRequest, Now - 0.5);
    // One acknowledgement per loaded table, each carrying the table's Name9 name.
    EXPECT_EQ(f.session.count(Cmd_TableReceived), 2);
    EXPECT_EQ(f.session.queued.back().second, name9("mes"));
    // The object view counts 2 records, not the 4 held by the two "mes" tables.
    EXPECT_EQ(f.ws.objects().count(), 2);
}

TEST(Workstation, StartUpRunsToCompletionOnTheServersAnswers)
{
    Fixture f;
    // The operator level is read from byte 21 of the login answer, here 5.
    f.receive(Cmd_LoginAccepted, std::string(21, '\0') + "\x05");
    EXPECT_EQ(f.view.splashes, 1);
    EXPECT_EQ(f.ws.operatorLevel(), 5);
    // Each tick queues only the next request, after the previous answer arrived. The order is text
    // table, table list, directory file, table.
    f.ws.startupTick();
    EXPECT_EQ(f.session.count(Cmd_GetTextTable), 1);
    f.receive(Cmd_TextTable, "res0=All\r\n");
    f.ws.startupTick();
    EXPECT_EQ(f.session.count(Cmd_GetTableList), 1);
    f.tableList("mes\r\n");
    f.ws.startupTick();
    EXPECT_EQ(f.session.count(Cmd_GetDirectoryFile), 1);
    std::string directory(47, '\0');
    // The entry begins with a length byte of 10, the length of "mespch.sp8", followed by the name.
    directory.replace(0, 11, "\x0Amespch.sp8");
    directory[45] = 2;
    directory[46] = 10;
    f.receive(Cmd_DirectoryFile, directory);
    f.ws.startupTick();
    EXPECT_EQ(f.session.count(Cmd_GetTable), 1);
    f.receive(Cmd_TableColumns, mesColumns({{1, 1, "Школа", 0}}));
    // TableComplete finishes startup without another tick: the view is told, the session is
    // established and the timer stops.
    f.receive(Cmd_TableComplete, name9("mes")); // runs the next step at once
    EXPECT_EQ(f.view.completions, 1);
    EXPECT_TRUE(f.session.established);
    EXPECT_EQ(f.ws.startup().timerOn(), false);
}

TEST(Workstation, RefusedLoginStopsReconnectingAndLogsOut)
{
    Fixture f;
    // An empty payload is enough. The refusal turns off auto-connect so the link does not log in
    // again, and queues a logout.
    f.receive(Cmd_UserNotFound, {});
    EXPECT_FALSE(f.session.autoConnectSet);
    EXPECT_EQ(f.session.count(Cmd_Logout), 1);
    EXPECT_EQ(f.view.refusals, 1);
}

TEST(Workstation, StatusAnswerSetsTheClockAndWalksPastUnknownPackets)
{
    Fixture f;
    f.tableList("mes\r\n");
    f.receive(Cmd_TableColumns, mesColumns({{1, 1, "Школа", 0}, {2, 1, "Склад", 0}}));

    // An empty answer is ignored entirely, so the offset stays at its initial 0.
    f.receive(Cmd_StatusPoll, {}); // length 0: nothing, not even the clock
    EXPECT_EQ(f.ws.clockOffset(), 0);

    std::string answer;
    records::ByteWriter w(answer);
    w.f64(Now - 0.25);
    EXPECT_EQ(answer.size(), 8u);
    f.receive(Cmd_StatusPoll, answer);
    // The local clock minus the server time: Now - (Now - 0.25) = 0.25.
    EXPECT_DOUBLE_EQ(f.ws.clockOffset(), 0.25);

    std::string deleted = name9("mes");
    records::ByteWriter(deleted).i32(1);
    // w still writes into answer, so after the 8-byte time come a count byte of 3 and three
    // embedded packets.
    w.u8(3);
    w.bytes(embedded(0x02201234, "unknown body of some length"));
    w.bytes(embedded(Cmd_IgnoredValue, "\1\2\3\4"));
    w.bytes(embedded(Cmd_RecordDeleted, deleted));
    // Lowered first so the test can see the deletion raise it again.
    f.ws.tables()[0]->SetFlagRefresh(false);
    f.receive(Cmd_StatusPoll, answer);
    // The unknown command and the ignored value are skipped by their lengths, so the deletion of
    // key 1 still applies and 2 records become 1.
    EXPECT_EQ(f.ws.tables()[0]->Count(), 1); // the deletion after the unknown packet took effect
    EXPECT_TRUE(f.ws.tables()[0]->FlagRefresh());
}

TEST(Workstation, BundleSkipsUnknownPacketsByTheirLength)
{
    Fixture f;
    f.tableList("mes\r\n");
    f.receive(Cmd_TableColumns, mesColumns({{1, 1, "Школа", 0}}));
    // A bundle is a count byte followed by that many embedded packets.
    std::string bundle(1, '\x03');
    bundle += embedded(0x02209999, std::string(40, '\xFF'));
    // The three-record update replaces the single record, and the deletion of key 2 then leaves 2.
    bundle += embedded(Cmd_TableColumns, mesColumns({{1, 1, "Школа", 0}, {2, 2, "Склад", 0}, {3, 3, "Музей", 0}}));
    std::string deleted = name9("mes");
    records::ByteWriter(deleted).i32(2);
    bundle += embedded(Cmd_RecordDeleted, deleted);
    f.receive(Cmd_Updates, bundle);
    EXPECT_EQ(f.ws.tables()[0]->Count(), 2);

    f.receive(Cmd_Updates, std::string(1, '\0')); // count 0 changes nothing
    // Neither a zero count nor an empty payload touches the table.
    f.receive(Cmd_Updates, {});
    EXPECT_EQ(f.ws.tables()[0]->Count(), 2);
}

namespace {

// Like wrap in the server-list tests, but the "data" table is added only when a block field is
// named.
std::string message(const std::string& command, const char* blockField = nullptr, std::string_view block = {})
{
    records::TGFDataS m;
    const int main = m.AddTable("main");
    m.SetText(main, m.AddField(main, "command", 0, records::gfVarText), command, -1);
    if (blockField) {
        const int data = m.AddTable("data");
        m.SetBlock(data, m.AddField(data, blockField, static_cast<int>(block.size()), records::gfBlock), block, -1);
    }
    return m.Serialize();
}

} // namespace

TEST(Workstation, MapMessagesWriteTheMapFileAndQueueCatalogues)
{
    Fixture f;
    const auto map = f.folder / "temp.gif";
    f.receive(Cmd_Message, message("Mes_PutMap", "map", "GIF89a-bytes"));
    std::ifstream in(map, std::ios::binary);
    // The map block is written byte for byte to temp.gif in the Workstation's folder.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "GIF89a-bytes");
    EXPECT_TRUE(f.ws.mapArrived());

    f.receive(Cmd_Message, message("Mes_PutMap", "map", ""));
    ASSERT_TRUE(std::filesystem::exists(map));
    // An empty block still writes a file, of size zero.
    EXPECT_EQ(std::filesystem::file_size(map), 0u);

    f.receive(Cmd_Message, message("Mes_PutMapNotFind"));
    EXPECT_FALSE(std::filesystem::exists(map));

    const std::string first = message("Mes_PutListMaps", "maps", "one");
    const std::string second = message("Mes_PutListMaps", "maps", "two");
    f.receive(Cmd_Message, first);
    f.receive(Cmd_Message, second);
    auto a = f.ws.ring().pop();
    auto b = f.ws.ring().pop();
    ASSERT_TRUE(a && b);
    // Catalogues wait in the ring in arrival order, each entry being the whole message behind a
    // 4-byte prefix.
    EXPECT_EQ(a->bytes.substr(4), first);
    EXPECT_EQ(b->bytes.substr(4), second);
    EXPECT_FALSE(f.ws.ring().pop());
}

TEST(Workstation, DisplayTickHandsCataloguesInOrderAndLowersTheMapFlag)
{
    Fixture f;
    f.tableList("mes\r\n"); // the display works once the tables are there
    const std::string first = message("Mes_PutListMaps", "maps", "one");
    const std::string second = message("Mes_PutListMaps", "maps", "two");
    f.receive(Cmd_Message, first);
    f.receive(Cmd_Message, second);
    f.receive(Cmd_Message, message("Mes_PutMap", "map", "GIF89a"));
    const DisplayChanges changes = f.ws.displayTick();
    // displayTick drains the ring in arrival order and reports the raised map flag, which it also
    // lowers.
    EXPECT_EQ(changes.mapCatalogues, (std::vector<std::string>{first, second}));
    EXPECT_TRUE(changes.mapArrived);
    EXPECT_FALSE(f.ws.mapArrived());
    EXPECT_EQ(f.ws.mapFilePath(), f.folder / "temp.gif");
    const DisplayChanges quiet = f.ws.displayTick();
    EXPECT_TRUE(quiet.mapCatalogues.empty());
    EXPECT_FALSE(quiet.mapArrived);
    // A not-found answer raises the flag too; the file is gone.
    f.receive(Cmd_Message, message("Mes_PutMapNotFind"));
    EXPECT_TRUE(f.ws.displayTick().mapArrived);
    EXPECT_FALSE(std::filesystem::exists(f.ws.mapFilePath()));
}

TEST(Workstation, DisplayTickAppliesProfileOwnUnitAndObjectChanges)
{
    Fixture f;
    f.receive(Cmd_LoginAccepted, std::string(21, '\0') + "\x07");
    f.tableList("mes\r\nud\r\n");
    // Objects 1 and 3 have mesto 3 and object 2 has mesto 4.
    f.receive(Cmd_TableColumns, mesColumns({{1, 1, "Школа", 0, 3}, {2, 3, "Склад", 0, 4}, {3, 2, "Музей", 0, 3}}));
    records::ColumnBlock key(field(1, "n_abs", records::gfInteger, 4));
    records::ColumnBlock level(field(2, "level", records::gfInteger, 4));
    records::ColumnBlock mesto(field(3, "mesto", records::gfInteger, 4));
    key.integer(1).integer(2);
    level.integer(5).integer(7);
    mesto.integer(9).integer(3);
    // The ud row with level 7, the operator level from the login answer, has mesto 3. That value
    // becomes the own fire unit.
    f.receive(Cmd_TableColumns, records::encodeTableColumns("ud", 2, {key, level, mesto}));

    std::string profile(512, '\0');
    // A zero at byte 408 of the 512-byte profile leaves the left panel hidden.
    profile[408] = 0;
    f.receive(Cmd_Profile, profile);
    const DisplayChanges changes = f.ws.displayTick();
    EXPECT_TRUE(changes.look);
    EXPECT_TRUE(changes.objectList);
    EXPECT_EQ(f.ws.registry().ownFireUnit(), 3);
    EXPECT_FALSE(f.ws.registry().look().leftPanelVisible);
    // Only objects 1 and 3 share the own unit's mesto 3. Of their statuses 1 and 2, the 2 counts
    // as the one warning, and neither is a fire.
    EXPECT_EQ(f.ws.registry().list().rowCount(), 2);
    EXPECT_EQ(f.ws.registry().list().total(), 2);
    EXPECT_EQ(f.ws.registry().list().warnings(), 1);
    EXPECT_EQ(f.ws.registry().list().fires(), 0);

    // Nothing new: nothing to redraw.
    const DisplayChanges quiet = f.ws.displayTick();
    EXPECT_FALSE(quiet.objectList);
    EXPECT_FALSE(quiet.look);
}

TEST(Workstation, OperatorListsReachTheAgencyList)
{
    Fixture f;
    f.tableList("mes\r\n");
    std::string body;
    records::ByteWriter w(body);
    // The body holds a leading byte, a number, a time and a counted name, giving one agency entry.
    w.u8(0);
    w.i32(2);
    w.f64(Now);
    w.countedText(fromUtf8("ЧОП Щит"));
    f.receive(Cmd_Operators, body);
    const DisplayChanges changes = f.ws.displayTick();
    EXPECT_TRUE(changes.agencies);
    ASSERT_EQ(f.ws.registry().agencies().size(), 1u);
    EXPECT_FALSE(f.ws.registry().agencies()[0].linked);
}

TEST(Workstation, WriteAckBringsThePollCloserAndLostSessionDropsEverything)
{
    Fixture f;
    f.tableList("mes\r\n");
    f.receive(Cmd_WriteAck, name9("mes") + std::string(4, '\0'));
    // An acknowledged write moves the next status poll up to 200 ms.
    EXPECT_EQ(f.session.lastPollDelay, 200);
    // Losing the session drops tables and plan and forgets the table list, so startup must ask for
    // it again.
    f.ws.sessionLost();
    EXPECT_TRUE(f.ws.tables().empty());
    EXPECT_TRUE(f.ws.plan().empty());
    EXPECT_FALSE(f.ws.startup().tableListArrived());
}

TEST(Workstation, ATableImageIsBelievedOnlyAsFarAsItsBytesReach)
{
    Fixture f;
    f.tableList("mes\r\n");
    f.receive(Cmd_TableColumns, mesColumns({{1, 1, "Школа", 0}, {2, 3, "Склад", 0}}));
    ASSERT_EQ(f.ws.tables()[0]->Count(), 2);
    // 26 bytes announcing twenty million records, then one announcing the largest count.
    for (int32_t announced : {20000000, INT32_MAX}) {
        // The image is 9 name bytes, four 4-byte integers and a final byte, 26 in total, with no
        // record data behind them.
        std::string image = name9("mes");
        records::ByteWriter out(image);
        out.i32(announced);
        out.i32(0); // columns
        out.i32(0); // kind
        out.i32(0);
        out.u8(1); // last piece
        ASSERT_EQ(image.size(), 26u);
        f.receive(Cmd_TableImage, image);
        // A count the bytes cannot hold is not believed, so the table keeps its two records.
        // INT32_MAX checks that no size arithmetic wraps.
        EXPECT_EQ(f.ws.tables()[0]->Count(), 2) << announced;
        EXPECT_EQ(f.ws.tables()[0]->TotalCount(), 2) << announced;
    }
}

TEST(Workstation, ListRowsNeverReadPastTheViewBeforeTheNextDisplayTick)
{
    Fixture f;
    f.tableList("mes\r\n");
    // All three objects have status 3, and the first display tick puts all three in the list.
    f.receive(Cmd_TableColumns, mesColumns({{1, 3, "Школа", 0}, {2, 3, "Склад", 0}, {3, 3, "Музей", 0}}));
    f.ws.displayTick();
    const ObjectList& list = f.ws.registry().list();
    ASSERT_EQ(list.rowCount(), 3);

    // Two objects are deleted; the list keeps its three rows until the display timer's next tick,
    // and the window may paint them in between.
    std::string bundle(1, '\x02');
    for (int32_t key : {1, 3}) {
        std::string deleted = name9("mes");
        records::ByteWriter(deleted).i32(key);
        bundle += embedded(Cmd_RecordDeleted, deleted);
    }
    f.receive(Cmd_Updates, bundle);
    ASSERT_EQ(f.ws.objects().count(), 1);
    std::vector<std::string> names;
    for (int row = 0; row < list.rowCount(); ++row)
        names.push_back(toUtf8(list.cellText(f.ws.objects(), f.ws.registry().enterprises(), f.ws.registry().fireUnits(),
                                             row, ObjectList::Col_Name)));
    // Rows that now point beyond the one-record view read as empty objects.
    std::sort(names.begin(), names.end());
    // Rows past the one-record view read as empty, and the survivor's name appears once. Sorting
    // makes the check independent of row order.
    EXPECT_EQ(names, (std::vector<std::string>{"", "", "Склад"}));

    f.ws.displayTick();
    // Only the next tick brings the list down to the view's one record.
    EXPECT_EQ(list.rowCount(), 1);
}
