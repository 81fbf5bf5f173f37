// Logging in to the server over TCP, and the answers that need no tables.

#include "harness.h"

#include "server/answers.h"

#include "link/commands.h"
#include "link/packet.h"
#include "link/payloads.h"
#include "records/byteio.h"
#include "records/fieldtypes.h"
#include "records/tcryptlib.h"
#include "records/tgfdatas.h"

#include <gtest/gtest.h>

namespace {

using namespace serverlink;
using msgserver::testing::TestClient;
using msgserver::testing::TestServer;
using msgserver::testing::win;

// Built on first call and kept for the whole test program, so the tests in this namespace share
// one server; each test still opens its own connection, so no login carries over between them.
TestServer& sharedServer()
{
    static TestServer server;
    return server;
}

TEST(ServerLogin, AnswersEveryPasswordAndModuleAsTheUserBaseSays)
{
    struct Case
    {
        const char* what;
        int16_t module;
        const char* password;
        CommandCode expected;
        const char* name; // UTF-8, for accepted logins
        int level;
    };
    // The same password can get different answers by module: 1111 is accepted at the workstation
    // with level 1 but denied in users, while a password no user has gives not-found in both
    // modules.
    const Case cases[] = {
        {"operator at the workstation", msgserver::Module_Alarmdesk, "1111", Cmd_LoginAccepted, "Иванов И. И.", 1},
        {"own fire unit", msgserver::Module_Alarmdesk, "2222", Cmd_LoginAccepted, "Петрова А. С.", 2},
        {"main administration", msgserver::Module_Alarmdesk, "5555", Cmd_LoginAccepted, "Соколов Е. П.", 5},
        {"administrator in users", msgserver::Module_Users, "9999", Cmd_LoginAccepted, "Администратор", 9},
        {"operator in users: level may not run it", msgserver::Module_Users, "1111", Cmd_AccessDenied, "", 0},
        {"engineer at the workstation: told not found", msgserver::Module_Alarmdesk, "7777", Cmd_UserNotFound, "", 0},
        {"wrong password", msgserver::Module_Alarmdesk, "1234", Cmd_UserNotFound, "", 0},
        {"wrong password in users", msgserver::Module_Users, "1234", Cmd_UserNotFound, "", 0},
        {"empty password", msgserver::Module_Alarmdesk, "", Cmd_UserNotFound, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new connection per case, so an earlier accepted login cannot let a later case through.
        TestClient client(sharedServer().port());
        ASSERT_TRUE(client.connected());
        // The password is sent as hex cipher text; an empty password is sent as an empty string
        // rather than encrypted, so the server gets no cipher text at all.
        const std::string cipher = *c.password ? records::TCryptLib().EncryptToHex(c.password) : std::string();
        const auto reply = client.exchange(Cmd_Login, buildLoginPayload(c.module, {8, 0, 1, 1}, cipher));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->command, c.expected);
        // Every kind of refusal carries no payload, so only accepted logins are read further.
        if (c.expected != Cmd_LoginAccepted) {
            EXPECT_TRUE(reply->payload.empty());
            continue;
        }
        // An accepted answer is exactly a Name21 fixed text compared with win() of the UTF-8 name,
        // then one level byte; ok() shows no read ran short and atEnd() shows nothing follows.
        records::ByteReader in(reply->payload);
        EXPECT_EQ(in.fixedText(records::Name21), win(c.name));
        EXPECT_EQ(in.u8(), c.level);
        EXPECT_TRUE(in.ok() && in.atEnd());
    }
}

// Cipher text that is not hex gets the same answer as a wrong password, and the same connection
// can log in right after.
TEST(ServerLogin, CipherTextThatIsNotHexIsRefusedAndTheConnectionStays)
{
    TestClient client(sharedServer().port());
    const auto refused = client.exchange(Cmd_Login, buildLoginPayload(msgserver::Module_Alarmdesk, {}, "ZZ12"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->command, Cmd_UserNotFound);
    EXPECT_EQ(client.login(msgserver::Module_Alarmdesk, "1111"), Cmd_LoginAccepted);
}

// Before any login a data request gets the empty updates bundle instead of the table list.
TEST(ServerLogin, DataIsNotGivenBeforeALogin)
{
    TestClient client(sharedServer().port());
    const auto reply = client.exchange(Cmd_GetTableList);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->command, Cmd_Updates);
    EXPECT_TRUE(reply->payload.empty());
}

// The list is table names, each ended by CRLF; the workstation and the users module get different
// sets.
TEST(ServerAnswers, TableListDependsOnTheProgram)
{
    struct Case { int16_t module; const char* password; const char* list; };
    const Case cases[] = {
        {msgserver::Module_Alarmdesk, "1111", "mes\r\nud\r\ncuser\r\nfo\r\nregion\r\ncity\r\n"},
        {msgserver::Module_Users, "9999", "users\r\nud\r\ncuser\r\n"},
    };
    for (const Case& c : cases) {
        TestClient client(sharedServer().port());
        ASSERT_EQ(client.login(c.module, c.password), Cmd_LoginAccepted);
        const auto reply = client.exchange(Cmd_GetTableList);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->command, Cmd_TableList);
        EXPECT_EQ(reply->payload, c.list);
    }
}

// Each request is sent with counter 77 and must come back with its own answer command and the same
// counter; an unknown code gets the empty updates bundle.
TEST(ServerAnswers, EachRequestGetsItsKindOfAnswer)
{
    TestClient client(sharedServer().port());
    ASSERT_EQ(client.login(msgserver::Module_Alarmdesk, "3333"), Cmd_LoginAccepted);
    struct Case { CommandCode request; CommandCode answer; };
    const Case cases[] = {
        {Cmd_GetTextTable, Cmd_TextTable}, {Cmd_GetAdminTextTable, Cmd_AdminTextTable},
        {Cmd_GetModuleSet, Cmd_ModuleSet}, {Cmd_GetOperators, Cmd_Operators},
        {Cmd_GetProfile, Cmd_Profile},     {Cmd_StatusPoll, Cmd_StatusPoll},
        {Cmd_Updates, Cmd_Updates},        {0x0220FFFF, Cmd_Updates}, // unknown: the empty bundle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(commandName(c.request));
        // The last argument sets the packet counter that the reply must echo.
        const auto reply = client.exchange(c.request, {}, false, 77);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->command, c.answer);
        EXPECT_EQ(reply->counter, 77);
    }
    const auto profile = client.exchange(Cmd_GetProfile);
    // The profile has a fixed size; the user with password 3333 has workplace level 1 at that
    // offset.
    ASSERT_EQ(profile->payload.size(), msgserver::ProfileSize);
    EXPECT_EQ(profile->payload[msgserver::ProfileWorkplaceLevel], 1); // regional administration

    const auto texts = client.exchange(Cmd_GetTextTable);
    EXPECT_NE(texts->payload.find("res107=" + win("Воскресенье") + "\r\n"), std::string::npos);

    const auto modules = client.exchange(Cmd_GetModuleSet);
    // A 128-byte bitmap where module n is bit (n - 1) % 8 of byte (n - 1) / 8: module 34 gives 33,
    // so byte 4, bit 1 (0x02); module 5 gives 4, so byte 0, bit 4 (0x10).
    ASSERT_EQ(modules->payload.size(), 128u);
    EXPECT_EQ(modules->payload[4] & 0x02, 0x02); // module 34 is bit 1 of byte 4
    EXPECT_EQ(modules->payload[0] & 0x10, 0x10); // module 5 is bit 4 of byte 0
}

TEST(ServerAnswers, StatusAnswerStartsWithTheServerClock)
{
    TestClient client(sharedServer().port());
    ASSERT_EQ(client.login(msgserver::Module_Alarmdesk, "1111"), Cmd_LoginAccepted);
    const auto reply = client.exchange(Cmd_StatusPoll);
    ASSERT_TRUE(reply);
    // The answer starts with the server clock as an 8-byte double; the bounds only check it is a
    // plausible present time.
    ASSERT_GE(reply->payload.size(), 8u);
    records::ByteReader in(reply->payload);
    const double now = in.f64();
    EXPECT_GT(now, 45000.0); // after 2023
    EXPECT_LT(now, 80000.0);
}

TEST(ServerAnswers, OperatorListNamesEveryStation)
{
    TestClient client(sharedServer().port());
    ASSERT_EQ(client.login(msgserver::Module_Alarmdesk, "1111"), Cmd_LoginAccepted);
    const auto reply = client.exchange(Cmd_GetOperators);
    ASSERT_TRUE(reply);
    records::ByteReader in(reply->payload);
    int entries = 0;
    // Entries follow one another with no count in front: a linked flag byte, an i32 index, an f64
    // and a counted text. The loop stops at the end or after a short read, and the ASSERT catches
    // an entry cut off midway.
    while (!in.atEnd() && in.ok()) {
        const uint8_t linked = in.u8();
        const int32_t index = in.i32();
        in.f64();
        const std::string name = in.countedText();
        ASSERT_TRUE(in.ok());
        EXPECT_LE(linked, 1);
        EXPECT_EQ(index % 2, 0);
        EXPECT_FALSE(name.empty());
        ++entries;
    }
    EXPECT_EQ(entries, 12); // 300 objects: 12 stations
}

TEST(ServerAnswers, FireUnitDirectoryAndUnknownFile)
{
    TestClient client(sharedServer().port());
    ASSERT_EQ(client.login(msgserver::Module_Alarmdesk, "1111"), Cmd_LoginAccepted);
    // The request is the file name alone, padded to the Name41 width.
    std::string request;
    records::ByteWriter(request).fixedText("mespch.sp8", records::Name41);
    const auto reply = client.exchange(Cmd_GetDirectoryFile, request);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->command, Cmd_DirectoryFile);
    // The answer repeats the name, then an i32 count of what follows, a width byte, a size byte,
    // and records of a 2-byte code plus size + 1 text bytes. The count includes the width and size
    // bytes, hence remaining + 2; with size 20 each record is 2 + 21 = 23 bytes.
    records::ByteReader in(reply->payload);
    EXPECT_EQ(in.fixedText(records::Name41), "mespch.sp8");
    const int32_t following = in.i32();
    const uint8_t width = in.u8();
    const uint8_t size = in.u8();
    ASSERT_TRUE(in.ok());
    EXPECT_EQ(following, static_cast<int32_t>(in.remaining() + 2));
    EXPECT_EQ(width, 2);
    ASSERT_EQ(in.remaining() % (2 + size + 1u), 0u);
    const uint16_t firstCode = in.u16();
    EXPECT_EQ(firstCode, 1);
    EXPECT_EQ(in.fixedText(size + 1u), win("ПСЧ-1 Москва"));

    std::string unknown;
    records::ByteWriter(unknown).fixedText("nosuch.sp8", records::Name41);
    const auto empty = client.exchange(Cmd_GetDirectoryFile, unknown);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->command, Cmd_DirectoryFile);
    // An unknown file still gets a directory answer: the 41-byte name, the 4-byte count and the
    // width and size bytes, 47 bytes in all.
    EXPECT_EQ(empty->payload.size(), 41u + 4 + 2); // a file without entries
}

} // namespace

namespace {

TEST(ServerAnswers, TheEnterpriseCardIsFilledForAKnownStationOnly)
{
    // Its own server, whose world gives the first enterprise's address, so the request names a
    // station this server knows.
    TestServer server;
    std::string address;
    server.server().withWorld([&](msgserver::World& world) { address = world.enterprises().at(0).address; });
    TestClient client(server.port());
    ASSERT_EQ(client.login(msgserver::Module_Alarmdesk, "1111"), Cmd_LoginAccepted);
    // Builds a request whose "main" table holds the command and the ip; the first SetText appends
    // the record and the second writes into it.
    auto ask = [&](const std::string& ip) {
        records::TGFDataS request;
        const int main = request.AddTable("main");
        request.SetText(main, request.AddField(main, "command", 0, records::gfVarText), "Mes_GetDataPred",
                        records::RecordAppend);
        request.SetText(main, request.AddField(main, "ip", 0, records::gfVarText), ip, 0);
        return client.exchange(Cmd_Message, request.Serialize());
    };
    // The twelve texts of a card answer; empty when the answer is not one.
    auto cardTexts = [](const std::optional<msgserver::testing::Reply>& answer) {
        std::vector<std::string> texts;
        records::TGFDataS message;
        if (!answer || answer->command != Cmd_Message || !message.Parse(answer->payload)
            || message.GetText(0, message.FieldIndex(0, "command"), 0) != "Mes_PutDataPred")
            return texts;
        // The card is a whole TGFDataS serialized into the "pred" block of the second table's
        // first record, so it is parsed a second time.
        std::string nested;
        records::TGFDataS card;
        if (!message.GetBlock(1, message.FieldIndex(1, "pred"), 0, nested) || !card.Parse(nested))
            return texts;
        const int main = card.TableIndex("main");
        for (const char* field : {"region", "descorg", "city", "address", "tel", "r_fio", "r_tel", "o_fio", "o_tel",
                                  "addr_d", "tel_d", "ip"})
            texts.push_back(card.GetText(main, card.FieldIndex(main, field), 0));
        return texts;
    };
    const std::vector<std::string> texts = cardTexts(ask(address));
    ASSERT_EQ(texts.size(), 12u);
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_FALSE(texts[i].empty()) << "field " << i;
    // The last card field echoes the station address the request gave.
    EXPECT_EQ(texts[11], address);
    EXPECT_EQ(cardTexts(ask(address)), texts) << "the same station gives the same card";

    // An address that is in no enterprise gets the empty updates bundle instead of a card.
    const auto unknown = ask("10.255.255.254");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->command, Cmd_Updates) << "nothing to show for a station the server does not know";
}

} // namespace
