// The maps of the enterprises: "Mes_GetListMaps" lists them, "Mes_GetMap" sends one as a GIF file
// or says it is not there.

#include "gif_decoder.h"
#include "harness.h"

#include "server/demoworld.h"
#include "server/messages.h"
#include "server/responder.h"

#include "records/cp1251.h"
#include "records/fieldtypes.h"
#include "records/tgfdatas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using namespace serverlink;
using msgserver::Answer;
using msgserver::ClientState;
using msgserver::Enterprise;
using msgserver::Responder;
using msgserver::World;

// A map request as the workstation builds it: table "main" with command, number, ip (and file).
std::string mapRequest(std::string_view command, int64_t number, std::string_view ip, const char* file = nullptr)
{
    records::TGFDataS message;
    const int main = message.AddTable("main");
    // Only this first write appends a record; the later writes go into record 0, so the request
    // always has exactly one record.
    message.SetText(main, message.AddField(main, "command", 0, records::gfVarText), command, records::RecordAppend);
    message.SetInt64(main, message.AddField(main, "number", 0, records::gfInt64), number, 0);
    message.SetText(main, message.AddField(main, "ip", 0, records::gfVarText), ip, 0);
    // List requests leave out the file field; only map requests send it.
    if (file)
        message.SetText(main, message.AddField(main, "file", 0, records::gfVarText), file, 0);
    return message.Serialize();
}

// A decoded catalogue answer; the command stays empty and there are no rows when the answer is not
// a parseable message.
struct Listing
{
    std::string command;
    std::vector<std::pair<std::string, std::string>> rows; // file, desc (Windows-1251)
};

Listing readListing(const Answer& answer)
{
    Listing out;
    records::TGFDataS message;
    if (answer.command != Cmd_Message || !message.Parse(answer.payload))
        return out;
    out.command = message.GetText(0, message.FieldIndex(0, "command"), 0);
    // An answer with only the command table yields the command and no rows.
    if (message.TableCount() < 2)
        return out;
    const int file = message.FieldIndex(1, "file"), desc = message.FieldIndex(1, "desc");
    for (int r = 0; r < message.RecordCount(1); ++r)
        out.rows.emplace_back(message.GetText(1, file, r), message.GetText(1, desc, r));
    return out;
}

// The command and, for "Mes_PutMap", the "map" bytes of the second table's first record.
std::pair<std::string, std::string> readMap(const Answer& answer)
{
    records::TGFDataS message;
    if (answer.command != Cmd_Message || !message.Parse(answer.payload))
        return {};
    std::string bytes;
    // With only one table the bytes stay empty; a missing "map" field gives the same empty result
    // the tests check for not-found answers.
    if (message.TableCount() >= 2)
        message.GetBlock(1, message.FieldIndex(1, "map"), 0, bytes);
    return {message.GetText(0, message.FieldIndex(0, "command"), 0), bytes};
}

// Client state as if the login and greeting had already happened, so the Responder can be called
// directly without a connection.
ClientState workstation()
{
    ClientState client;
    client.loggedIn = true;
    client.module = msgserver::Module_Alarmdesk;
    client.greeted = true;
    return client;
}

// The enterprise number fills the high 32 bits and the object the low ones: number 7 with object 1
// gives 0x0000000700000001.
int64_t objectNumberOf(const Enterprise& e, uint32_t object = 1) { return (int64_t{e.number} << 32) | object; }

// Members are built in declaration order, so the world exists before the responder that is given
// it.
struct Rig
{
    World world = msgserver::generateWorld({3, 400});
    Responder responder{world};
    ClientState client = workstation();

    // Goes straight to the responder with the rig's own client state; no socket is involved, and
    // notes the responder writes stay in `client`.
    Answer ask(std::string_view command, int64_t number, std::string_view ip, const char* file = nullptr)
    {
        return responder.answer(client, Cmd_Message, mapRequest(command, number, ip, file));
    }
};

TEST(ServerMaps, AnEnterpriseListsItsMapsAndEveryListedMapButOneIsAGif)
{
    Rig rig;
    const Enterprise& e = rig.world.enterprises().at(0);
    const Listing listing = readListing(rig.ask("Mes_GetListMaps", objectNumberOf(e), e.address));
    ASSERT_EQ(listing.command, "Mes_PutListMaps");
    // The first enterprise lists four maps; three are GIFs of different sizes and one is listed
    // but not there.
    ASSERT_EQ(listing.rows.size(), 4u);
    int found = 0, missing = 0;
    std::set<std::pair<int, int>> sizes;
    for (const auto& [file, desc] : listing.rows) {
        SCOPED_TRACE(file);
        // Each file name contains the enterprise's own number.
        EXPECT_NE(file.find(std::to_string(e.number)), std::string::npos) << "names are the enterprise's own";
        EXPECT_FALSE(records::cp1251::toUtf8(desc).empty());
        const auto [command, bytes] = readMap(rig.ask("Mes_GetMap", objectNumberOf(e), e.address, file.c_str()));
        if (command == "Mes_PutMapNotFind") {
            ++missing;
            continue;
        }
        ASSERT_EQ(command, "Mes_PutMap");
        ++found;
        ASSERT_GE(bytes.size(), 6u);
        EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
        std::string error;
        // A full decode checks the GIF is well formed and gives its size; the three found maps
        // must have three different sizes.
        const auto picture = gifcheck::decode(bytes, &error);
        ASSERT_TRUE(picture) << error;
        sizes.insert({picture->width, picture->height});
    }
    EXPECT_EQ(found, 3);
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(sizes, (std::set<std::pair<int, int>>{{640, 480}, {1200, 900}, {2400, 1600}}));
    // The descriptions are the server's own Russian texts.
    EXPECT_EQ(records::cp1251::toUtf8(listing.rows[0].second), "Генеральный план территории");
}

TEST(ServerMaps, UnknownStationsNamesAndOtherEnterprisesMapsAreNotFound)
{
    Rig rig;
    const Enterprise& e = rig.world.enterprises().at(0);
    const Enterprise& other = rig.world.enterprises().at(1);
    // The other enterprise's first map is fetched first, so it can be requested under this
    // enterprise's address below.
    const std::string othersMap = readListing(rig.ask("Mes_GetListMaps", objectNumberOf(other), other.address)).rows.at(0).first;
    const std::string ownMap = readListing(rig.ask("Mes_GetListMaps", objectNumberOf(e), e.address)).rows.at(0).first;
    // The own map is found, so each case below fails for the reason it names and not because of a
    // broken request.
    ASSERT_EQ(readMap(rig.ask("Mes_GetMap", objectNumberOf(e), e.address, ownMap.c_str())).first, "Mes_PutMap");
    struct Case
    {
        const char* what;
        std::string ip;
        std::string file;
    };
    const Case cases[] = {
        {"a name no catalogue has", e.address, "nothing.gif"},
        {"a path out of any folder", e.address, "../../etc/passwd"},
        {"the enterprise's own map with a folder before it", e.address, "maps/" + ownMap},
        {"another enterprise's map", e.address, othersMap},
        {"an empty name", e.address, ""},
        {"an unknown station", "10.255.255.255", ownMap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [command, bytes] = readMap(rig.ask("Mes_GetMap", objectNumberOf(e), c.ip, c.file.c_str()));
        EXPECT_EQ(command, "Mes_PutMapNotFind");
        EXPECT_TRUE(bytes.empty());
    }
    // An unknown station has no maps: an empty catalogue, and the server's log says why.
    const Listing unknown = readListing(rig.ask("Mes_GetListMaps", -1, "10.255.255.255"));
    EXPECT_EQ(unknown.command, "Mes_PutListMaps");
    EXPECT_TRUE(unknown.rows.empty());
    // The responder writes its reason into the client state's note.
    EXPECT_NE(rig.client.note.find("unknown station"), std::string::npos);
}

TEST(ServerMaps, SomeEnterprisesHaveNoMapsAndTheDrawnPicturesStayFew)
{
    Rig rig;
    int without = 0;
    for (const Enterprise& e : rig.world.enterprises()) {
        const Listing listing = readListing(rig.ask("Mes_GetListMaps", objectNumberOf(e), e.address));
        ASSERT_EQ(listing.command, "Mes_PutListMaps");
        // The bool counts as 0 or 1.
        without += listing.rows.empty();
        for (const auto& row : listing.rows)
            rig.ask("Mes_GetMap", objectNumberOf(e), e.address, row.first.c_str());
    }
    EXPECT_GE(without, 1);
    EXPECT_LT(without, static_cast<int>(rig.world.enterprises().size()) / 2);
    // Every enterprise's every map was asked for; the pictures come from a bounded pool.
    msgserver::SitePlans plans;
    EXPECT_EQ(plans.drawnCount(), 0u);
    const Enterprise& e = rig.world.enterprises().at(0);
    const std::string* first = plans.map(e, plans.catalogue(e).at(0).file);
    ASSERT_TRUE(first);
    EXPECT_EQ(plans.drawnCount(), 1u);
    EXPECT_EQ(plans.map(e, plans.catalogue(e).at(0).file), first) << "drawn once, then kept";
    for (const Enterprise& any : rig.world.enterprises())
        for (const auto& row : plans.catalogue(any))
            plans.map(any, row.file);
    // However many enterprises and maps there are, at most one picture is drawn per plan size and
    // variant.
    EXPECT_LE(plans.drawnCount(), msgserver::PlanSizes.size() * msgserver::PlanVariants);
}

TEST(ServerMaps, ARequestWithoutAddressIsMatchedByItsObjectNumber)
{
    Rig rig;
    const Enterprise& e = rig.world.enterprises().at(0);
    const Listing byAddress = readListing(rig.ask("Mes_GetListMaps", objectNumberOf(e), e.address));
    // The high half with its lowest bit set names the same enterprise.
    const Listing byNumber = readListing(rig.ask("Mes_GetListMaps", (int64_t{e.number + 1} << 32) | 5, ""));
    ASSERT_FALSE(byAddress.rows.empty());
    EXPECT_EQ(byNumber.rows, byAddress.rows);
}

TEST(ServerMaps, AMapTravelsOverTheConnection)
{
    msgserver::testing::TestServer server;
    Enterprise e;
    server.server().withWorld([&](World& world) { e = world.enterprises().at(0); });
    msgserver::testing::TestClient client(server.port());
    ASSERT_EQ(client.login(msgserver::Module_Alarmdesk, "1111"), Cmd_LoginAccepted);
    const auto list = client.exchange(Cmd_Message, mapRequest("Mes_GetListMaps", objectNumberOf(e), e.address));
    ASSERT_TRUE(list);
    // The reply's command and payload are wrapped as an Answer, so the same readers serve direct
    // and network answers.
    const Listing listing = readListing({list->command, list->payload});
    ASSERT_EQ(listing.rows.size(), 4u);
    const std::string largest = listing.rows[3].first; // the 2400 x 1600 plan
    const auto map = client.exchange(Cmd_Message, mapRequest("Mes_GetMap", objectNumberOf(e), e.address, largest.c_str()));
    ASSERT_TRUE(map);
    const auto [command, bytes] = readMap({map->command, map->payload});
    ASSERT_EQ(command, "Mes_PutMap");
    const auto picture = gifcheck::decode(bytes);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 2400);
    EXPECT_EQ(picture->height, 1600);
}

} // namespace
