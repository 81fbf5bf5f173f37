// Server tables as the clients' records engine reads them, and changes reaching every client.

#include "mirror.h"

#include "alarmdesk/core/server_lists.h"
#include "server/messages.h"
#include "server/world.h"

#include "link/packet.h"
#include "records/byteio.h"
#include "records/cp1251.h"
#include "records/fieldtypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using namespace serverlink;
using msgserver::ServerTable;
using msgserver::World;
using msgserver::testing::ControlClient;
using msgserver::testing::Mirror;
using msgserver::testing::Reply;
using msgserver::testing::TestClient;
using msgserver::testing::TestServer;
using msgserver::testing::win;

// The server's value of a field as the engine's text form shows it (integers, texts, lookups).
std::string serverText(TestServer& server, std::string_view tableName, std::size_t row, std::string_view field)
{
    std::string text;
    // The value is read inside withWorld, in the same text form the engine shows.
    server.server().withWorld([&](World& world) { text = world.table(tableName)->find(field)->text(row); });
    return text;
}

std::size_t serverRows(TestServer& server, std::string_view tableName)
{
    std::size_t rows = 0;
    server.server().withWorld([&](World& world) { rows = world.table(tableName)->rowCount(); });
    return rows;
}

// Polls until an answer carries nothing more (at most `limit` polls).
int pollUntilQuiet(Mirror& mirror, int limit = 20)
{
    // Returns the number of polls made, counting the empty one, or limit + 1 if an answer still
    // carried data. Two answers with data followed by an empty one give 3.
    for (int polls = 1; polls <= limit; ++polls) {
        if (mirror.poll().empty())
            return polls;
    }
    return limit + 1;
}

TEST(ServerTables, EveryListedTableLoadsIntoTheRecordsEngine)
{
    TestServer server;
    struct Program { int16_t module; const char* password; std::vector<const char*> tables; };
    // Each program logs in with its module code and password, and lists the tables it is expected
    // to load.
    const Program programs[] = {
        {msgserver::Module_Alarmdesk, "1111", {"mes", "ud", "cuser", "fo", "region", "city"}},
        {msgserver::Module_Users, "9999", {"users", "ud", "cuser"}},
    };
    for (const Program& p : programs) {
        Mirror mirror(server.port(), p.module, p.password);
        ASSERT_TRUE(mirror.loggedIn());
        for (const char* name : p.tables) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(mirror.load(name));
            const std::size_t rows = serverRows(server, name);
            EXPECT_EQ(mirror.storedRecords(name), static_cast<int>(rows));
            EXPECT_EQ(mirror.table(name).Count(), static_cast<int>(rows)); // none deleted yet
            // Every loaded table starts with the fields n_abs and p_d.
            EXPECT_EQ(mirror.table(name).Field(0).Name(), "n_abs");
            EXPECT_EQ(mirror.table(name).Field(1).Name(), "p_d");
        }
    }

    Mirror desk(server.port(), msgserver::Module_Alarmdesk, "1111");
    ASSERT_TRUE(desk.load("mes") && desk.load("ud") && desk.load("cuser"));
    for (std::size_t row : {0u, 1u, 150u, 299u}) {
        // Keys are row + 1, so row 150 is compared under key 151.
        const int32_t key = static_cast<int32_t>(row + 1);
        for (const char* field : {"status", "city", "name", "nameoa", "abs_abs", "tel", "address", "mesto", "mesto_2", "mesto_3"})
            EXPECT_EQ(desk.value("mes", key, field), serverText(server, "mes", row, field)) << field << " of " << key;
    }
    // Field positions the workstation relies on.
    EXPECT_EQ(desk.table("mes").Field(6).Name(), "abs_abs");
    EXPECT_EQ(desk.table("mes").Field(6).Type(), records::gfInt64);
    // Levels: texts, numbers, the lookup list and the bit blocks.
    EXPECT_EQ(desk.value("ud", 2, "name"), win("Диспетчер ПСЧ-1 Иваново"));
    EXPECT_EQ(desk.value("ud", 2, "vid"), win("Пожарная часть"));
    records::TGFBaseC& ud = desk.table("ud");
    ud.SetRecordIndex(7); // "Администратор"
    EXPECT_EQ(ud.FieldByName("prog")->GetBlock().size(), 128u);
    // Record 7 of ud is read, and bit 0x02 of byte 4 of its 128-byte prog block must be set.
    EXPECT_EQ(static_cast<uint8_t>(ud.FieldByName("prog")->GetBlock()[4]) & 0x02, 0x02); // module 34
    EXPECT_EQ(desk.value("cuser", 1, "nameuser"), win("Иванов И. И."));
    EXPECT_EQ(desk.value("cuser", 1, "prog"), "2");
}

TEST(ServerTables, AnEditReachesTheOtherClients)
{
    TestServer server;
    Mirror editor(server.port(), msgserver::Module_Alarmdesk, "1111");
    Mirror other(server.port(), msgserver::Module_Alarmdesk, "2222");
    Mirror admin(server.port(), msgserver::Module_Users, "9999");
    ASSERT_TRUE(editor.load("mes") && other.load("mes") && admin.load("users"));
    // The first poll is spent so that the following polls carry only the edit.
    editor.poll(); // the workstation's first answer carries the enterprises and cities
    other.poll();

    // The edit goes through the records engine's own save, as the workstation makes it when it
    // assigns a fire unit (the one kind of object edit a workstation may make).
    records::TGFBaseC& mes = editor.table("mes");
    std::optional<Reply> ack;
    // Hooks the engine's save, so the packet Post produces goes to the server through editor.send.
    // The server's reply is kept in ack.
    mes.OnNetDataSend = [&](records::TGFBaseC&, uint32_t command, std::string_view data) {
        ack = editor.send(command, data);
    };
    mes.SetRecordIndex(17);
    ASSERT_TRUE(mes.Edit());
    mes.FieldByName("mesto_2")->SetAsInteger(5);
    mes.Post();
    ASSERT_TRUE(ack);
    // The acknowledgement carries the table name in a Name9 field, followed by the record key.
    EXPECT_EQ(ack->command, Cmd_WriteAck);
    records::ByteReader in(ack->payload);
    EXPECT_EQ(in.fixedText(records::Name9), "mes");
    EXPECT_EQ(in.i32(), 17);
    // Nothing changed at the editor yet: the server's record comes back with the next poll.
    EXPECT_NE(editor.value("mes", 17, "mesto_2"), "5");

    for (Mirror* m : {&editor, &other}) {
        // Editor and other workstation each receive exactly one RecordPut for the edit. Key 17's
        // status is checked against row 16.
        EXPECT_EQ(m->poll(), std::vector<CommandCode>{Cmd_RecordPut});
        EXPECT_EQ(m->value("mes", 17, "mesto_2"), "5");
        EXPECT_EQ(m->value("mes", 17, "status"), serverText(server, "mes", 16, "status"));
    }
    // The administration tool has no "mes": its bundle stays empty.
    EXPECT_TRUE(admin.poll().empty());
}

TEST(ServerTables, ControlChangesDeletionsAndNewObjectsReachClients)
{
    TestServer server;
    ControlClient control(server.controlPort());
    Mirror desk(server.port(), msgserver::Module_Alarmdesk, "1111");
    ASSERT_TRUE(desk.load("mes"));
    desk.poll();

    ASSERT_EQ(control.command("status 5 3"), "ok");
    ASSERT_EQ(control.command("delete 12"), "ok");
    // rfind(…, 0) == 0 checks that the answer starts with "ok 301 ", the key given to the new
    // object.
    ASSERT_EQ(control.command("add-object name=\"ТЦ «Меридиан»\" status=2").rfind("ok 301 ", 0), 0u);
    // Three commands produce these four packets in this order.
    const std::vector<CommandCode> expected{Cmd_RecordPut, Cmd_RecordPut, Cmd_RecordDeleted, Cmd_RecordPut};
    EXPECT_EQ(desk.poll(), expected);
    EXPECT_EQ(desk.value("mes", 5, "status"), "3");
    EXPECT_TRUE(desk.deleted("mes", 12));
    EXPECT_EQ(desk.table("mes").Count(), 300); // 300 - 1 + 1
    // The deleted record stays stored, so 301 records are kept while only 300 are counted.
    EXPECT_EQ(desk.storedRecords("mes"), 301);
    EXPECT_EQ(desk.value("mes", 301, "name"), win("ТЦ «Меридиан»"));
    EXPECT_EQ(desk.value("mes", 301, "status"), "2");
    // Once all changes have arrived, the next poll carries nothing.
    EXPECT_TRUE(desk.poll().empty());

    // A client that logs in later loads the current state: nothing is repeated to it.
    Mirror late(server.port(), msgserver::Module_Alarmdesk, "1111");
    ASSERT_TRUE(late.load("mes"));
    // The late client loads the current table, so record 12 is already marked deleted and the new
    // object already present.
    EXPECT_TRUE(late.deleted("mes", 12));
    EXPECT_EQ(late.value("mes", 301, "name"), win("ТЦ «Меридиан»"));
}

TEST(ServerTables, TextsStayRightWhenRecordsChangeAgainAndAgain)
{
    TestServer server;
    ControlClient control(server.controlPort());
    Mirror early(server.port(), msgserver::Module_Alarmdesk, "1111");
    ASSERT_TRUE(early.load("mes"));
    // Texts of record 3 change several times; then a client loads the table; then more changes
    // of other records and of record 3 reach both clients with their own text pools.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(control.command("set mes 3 name \"Объект " + std::to_string(i) + "\""), "ok");
    Mirror late(server.port(), msgserver::Module_Alarmdesk, "1111");
    ASSERT_TRUE(late.load("mes"));
    for (const char* line : {"set mes 4 address ул. Новая, д. 1", "status 2 2", "set mes 3 tel 8 (4932) 11-22-33",
                             "set mes 300 name \"Последний\"", "set mes 3 name \"Склад №2\""})
        ASSERT_EQ(control.command(line), "ok") << line;
    for (Mirror* m : {&early, &late}) {
        // Both mirrors must be quiet within three polls, and then every text of all 300 records
        // must match the server.
        EXPECT_LE(pollUntilQuiet(*m), 3);
        for (int32_t key = 1; key <= 300; ++key) {
            const std::size_t row = static_cast<std::size_t>(key - 1);
            for (const char* field : {"name", "address", "tel", "city", "nameoa"})
                ASSERT_EQ(m->value("mes", key, field), serverText(server, "mes", row, field)) << field << " of " << key;
        }
    }
    EXPECT_EQ(early.value("mes", 3, "name"), win("Склад №2"));
}

TEST(ServerTables, ManyChangesArriveOverSeveralAnswersAndTheLogIsForgotten)
{
    TestServer server;
    Mirror desk(server.port(), msgserver::Module_Alarmdesk, "1111");
    Mirror admin(server.port(), msgserver::Module_Users, "9999");
    ASSERT_TRUE(desk.load("mes") && admin.load("users"));
    server.server().withWorld([](World& world) {
        ServerTable& mes = *world.table("mes");
        const std::size_t index = *world.tableIndex("mes");
        for (int round = 0; round < 3; ++round) {
            for (std::size_t row = 0; row < mes.rowCount(); ++row) {
                // Three rounds over every row give 900 recorded changes. The last round leaves
                // status 1 + (row + 2) % 3, so key 1 (row 0) ends at 3.
                mes.find("status")->setInteger(row, 1 + (row + round) % 3);
                world.recordChanged(index, row);
            }
        }
    });
    int answers = 0;
    std::size_t packets = 0;
    for (std::vector<CommandCode> carried = desk.poll(); !carried.empty(); carried = desk.poll()) {
        // One answer carries at most 255 packets, which forces the changes to spread over several
        // answers.
        EXPECT_LE(carried.size(), 255u);
        packets += carried.size();
        ++answers;
    }
    EXPECT_GE(answers, 2);
    EXPECT_GE(packets, 300u); // every record at least once; repeats of one record collapse within an answer
    for (int32_t key = 1; key <= 300; ++key)
        ASSERT_EQ(desk.value("mes", key, "status"), std::to_string(1 + (key - 1 + 2) % 3)) << key;
    // The administration tool has seen nothing it needs; after its poll nobody needs the log.
    EXPECT_TRUE(admin.poll().empty());
    // Once both clients have polled past every change, the server keeps no change log.
    desk.poll();
    server.server().withWorld([](World& world) { EXPECT_EQ(world.changeLogSize(), 0u); });
}

TEST(ServerTables, LookupAndDirectoryChangesReachTheWorkstations)
{
    TestServer server;
    Mirror admin(server.port(), msgserver::Module_Users, "9999");
    Mirror desk(server.port(), msgserver::Module_Alarmdesk, "1111");
    ASSERT_TRUE(admin.load("ud") && desk.load("ud"));
    desk.poll();

    records::TGFBaseC& ud = admin.table("ud");
    std::optional<Reply> ack;
    ud.OnNetDataSend = [&](records::TGFBaseC&, uint32_t command, std::string_view data) { ack = admin.send(command, data); };
    // Adds a "vid" entry with code 0. The server gives it the next code, 5, as the checks below
    // show.
    ud.SendLookupChange("vid", records::LookupOperation::Add, 0, win("Служба связи"));
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->command, Cmd_WriteAck);
    EXPECT_EQ(desk.poll(), std::vector<CommandCode>{Cmd_TableColumns});
    std::vector<records::LookupEntry> entries;
    desk.table("ud").FillLookupList("vid", entries);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries.back().name, win("Служба связи"));
    EXPECT_EQ(entries.back().code, 5u);
    // The editing tool also receives the new columns, since its own table came from the server
    // too.
    EXPECT_EQ(admin.poll(), std::vector<CommandCode>{Cmd_TableColumns});

    // A changed fire-unit directory: the editor is told it was taken, every workstation gets it.
    std::string block;
    // The block is the file name in a Name41 field, the bytes 2 and 40, then two entries of a u16
    // number and a 41-byte name.
    records::ByteWriter w(block);
    w.fixedText("mespch.sp8", records::Name41);
    w.u8(2);
    w.u8(40);
    w.u16(1);
    w.fixedText(win("ПСЧ-1 Москва"), 41);
    w.u16(2);
    w.fixedText(win("ПСЧ-2 Москва"), 41);
    const auto changed = desk.client().exchange(Cmd_DirectoryChanged, block);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->command, Cmd_DirectoryChanged);
    // The editor's answer repeats the command and carries 41 bytes.
    EXPECT_EQ(changed->payload.size(), 41u);
    EXPECT_EQ(desk.poll(), std::vector<CommandCode>{Cmd_DirectoryFile});
    ASSERT_EQ(desk.directoryFiles().size(), 1u);
    // The pushed file is 41 + 4 + 2 bytes plus 43 bytes per entry (2 + 41), which makes 133 bytes
    // for the two entries.
    EXPECT_EQ(desk.directoryFiles()[0].size(), 41u + 4 + 2 + 2 * 43);
    EXPECT_TRUE(admin.poll().empty()); // bundles carry table data only
}

TEST(ServerTables, WorkstationGetsEnterprisesAndCitiesOnceAfterLogin)
{
    TestServer server;
    Mirror desk(server.port(), msgserver::Module_Alarmdesk, "3333");
    // Right after login, the workstation's first poll brings exactly these two messages, and the
    // next poll brings nothing more.
    EXPECT_EQ(desk.poll(), (std::vector<CommandCode>{Cmd_Message, Cmd_Message}));
    EXPECT_TRUE(desk.poll().empty());
    ASSERT_EQ(desk.messages().size(), 2u);
    EXPECT_EQ(msgserver::messageCommand(desk.messages()[0]), "Mes_PutGlobalClients");
    EXPECT_EQ(msgserver::messageCommand(desk.messages()[1]), "Mes_PutCity");

    const auto enterprises = alarmdesk::decodeEnterpriseList(desk.messages()[0]);
    ASSERT_TRUE(enterprises);
    std::vector<msgserver::Enterprise> expected;
    server.server().withWorld([&](World& world) { expected = world.enterprises(); });
    // The decoded list holds 2n + 1 entries for n enterprises and is indexed by enterprise number.
    EXPECT_EQ(enterprises->size(), 2 * static_cast<int>(expected.size()) + 1);
    for (const auto& e : expected) {
        EXPECT_EQ(enterprises->at(e.number).agency, e.agency);
        EXPECT_EQ(enterprises->at(e.number).city, e.cityText);
        EXPECT_EQ(enterprises->at(e.number).address, e.address);
    }
    EXPECT_EQ(enterprises->at(2).city, "12#" + win("Иваново"));

    const alarmdesk::CityMessage city = alarmdesk::decodeCityMessage(desk.messages()[1]);
    EXPECT_EQ(city.ownCityText, "12#" + win("Иваново"));
    EXPECT_EQ(city.geography.fo.size(), 8u);
    EXPECT_EQ(city.geography.regions.size(), serverRows(server, "region"));
    EXPECT_EQ(city.geography.cities.size(), serverRows(server, "city"));
    const auto ivanovo = std::find_if(city.geography.cities.begin(), city.geography.cities.end(),
                                      [](const auto& c) { return c.number == 12; });
    ASSERT_NE(ivanovo, city.geography.cities.end());
    // City 12 must carry the value 37 in numberr.
    EXPECT_EQ(ivanovo->numberr, 37);
    EXPECT_EQ(ivanovo->name, win("Иваново"));

    // The administration tool gets no such messages.
    Mirror admin(server.port(), msgserver::Module_Users, "9999");
    EXPECT_TRUE(admin.poll().empty());
}

TEST(ServerTables, ControlledUsersFollowLogins)
{
    TestServer server;
    Mirror watcher(server.port(), msgserver::Module_Alarmdesk, "5555");
    ASSERT_TRUE(watcher.load("cuser"));
    watcher.poll(); // the messages after the login
    // No other desk is logged in yet, so controlled user 1 is inactive.
    EXPECT_EQ(watcher.value("cuser", 1, "active"), "F");
    {
        TestClient operatorDesk(server.port());
        ASSERT_EQ(operatorDesk.login(msgserver::Module_Alarmdesk, "1111"), Cmd_LoginAccepted);
        // A login by "1111" updates two controlled-user records: 1 and 4 become active, while 2
        // stays inactive.
        EXPECT_EQ(watcher.poll(), (std::vector<CommandCode>{Cmd_RecordPut, Cmd_RecordPut}));
        EXPECT_EQ(watcher.value("cuser", 1, "active"), "T"); // watched by two kinds of desk
        EXPECT_EQ(watcher.value("cuser", 4, "active"), "T");
        EXPECT_EQ(watcher.value("cuser", 2, "active"), "F");
    }
    // The server notices the closed connection a moment later.
    for (int i = 0; i < 100 && watcher.value("cuser", 1, "active") == "T"; ++i) {
        watcher.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(watcher.value("cuser", 1, "active"), "F");
}

} // namespace
