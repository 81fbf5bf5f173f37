// The map window's logic on the real path: the workstation logs in to the server through its own
// session, asks for the maps of the selected object's enterprise, gets a site plan as "temp.gif"
// and a not-found answer for the map the server lists but does not hold.

#include "gif_decoder.h"
#include "harness.h"

#include "alarmdesk/core/map_catalogue.h"
#include "alarmdesk/core/workstation.h"
#include "client/session_link.h"
#include "client/session_profiles.h"
#include "server/demoworld.h"

#include "link/posix_transport.h"
#include "link/session.h"
#include "records/cp1251.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using namespace serverlink;
using msgserver::testing::TestServer;

class PasswordHost final : public SessionObserver
{
public:
    std::string passwordText() override { return "1111"; }
};

class QuietView final : public alarmdesk::WorkstationView
{
public:
    void showSplash() override {}
    void setSplashText(const std::string&) override {}
    void loginRefused() override { refused = true; }
    void startupComplete() override { complete = true; }
    void stopProgram(const std::string&) override { stopped = true; }
    bool refused = false, complete = false, stopped = false;
};

// A workstation over its session, both stepped by the test; the display tick runs between steps
// as the main window's timer would.
struct Desk
{
    explicit Desk(uint16_t port)
        : folder(std::filesystem::temp_directory_path() / ("alarmdesk_maps_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "setup.ini") << "[ServerHost]\nAddress=127.0.0.1\nPort=" << port << "\n";
        session = std::make_unique<cl>(client::alarmdeskProfile({8, 0, 1, 1}),
                                       SessionWiring{clock, ui, host, [] { return std::make_unique<PosixTransport>(); },
                                                     {}, (folder / "setup.ini").string()});
        session->initialize();
        link = std::make_unique<client::SessionLink>(*session, clock);
        workstation = std::make_unique<alarmdesk::Workstation>(*link, view, [this] { return clock.localDateTime(); },
                                                              folder);
        workstation->handlers().installInto(*session);
        sender = std::make_unique<alarmdesk::SessionMessageSender>(*link);
        maps = std::make_unique<alarmdesk::MapCatalogue>(workstation->registry(), *sender, workstation->mapFilePath());
    }
    ~Desk()
    {
        maps.reset();
        workstation.reset();
        session.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Steps the session, the start-up and the display until the condition holds.
    bool runUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 20000 && !done(); ++i) {
            session->step();
            workstation->startupTick();
            alarmdesk::DisplayChanges changes = workstation->displayTick();
            for (std::string& body : changes.mapCatalogues)
                catalogues.push_back(std::move(body));
            mapArrivals += changes.mapArrived;
        }
        return done();
    }

    std::filesystem::path folder;
    records::SystemClock clock;
    InlineUiStepRunner ui;
    PasswordHost host;
    QuietView view;
    std::unique_ptr<cl> session;
    std::unique_ptr<client::SessionLink> link;
    std::unique_ptr<alarmdesk::Workstation> workstation;
    std::unique_ptr<alarmdesk::SessionMessageSender> sender;
    std::unique_ptr<alarmdesk::MapCatalogue> maps;
    std::vector<std::string> catalogues;
    int mapArrivals = 0;
};

TEST(MapWindowWithServer, TheSelectedObjectsEnterpriseListsItsMapsAndAMapComesAsTheMapFile)
{
    TestServer server({}, false);
    Desk desk(server.port());
    desk.session->askToConnect();
    alarmdesk::ObjectRegistry& registry = desk.workstation->registry();
    ASSERT_TRUE(desk.runUntil([&] { return desk.view.complete && registry.enterprises().size() > 0 &&
                                           registry.list().rowCount() > 0; }));

    // An object of the first enterprise, whose address the workstation sends.
    msgserver::Enterprise first;
    server.server().withWorld([&](msgserver::World& world) { first = world.enterprises().at(0); });
    const alarmdesk::MesObjects& objects = desk.workstation->objects();
    int64_t number = -1;
    for (int row = 0; row < objects.count(); ++row) {
        if (alarmdesk::enterpriseIndexOf(objects.objectNumber(row)) == first.number) {
            number = objects.objectNumber(row);
            break;
        }
    }
    ASSERT_NE(number, -1);
    registry.select(number, objects);
    ASSERT_EQ(registry.selectedObject(), number);

    // "Карты": the catalogue comes back through the message ring.
    ASSERT_TRUE(desk.maps->requestCatalogue());
    ASSERT_TRUE(desk.runUntil([&] { return !desk.catalogues.empty(); }));
    ASSERT_TRUE(desk.maps->onCatalogue(desk.catalogues.front()));
    EXPECT_EQ(records::cp1251::toUtf8(desk.maps->captionText()), "Запрос карт");
    ASSERT_EQ(desk.maps->rowCount(), 5);
    EXPECT_EQ(desk.maps->cell(alarmdesk::MapCatalogue::Column_Ordinal, 4), "4");
    EXPECT_EQ(desk.maps->cell(alarmdesk::MapCatalogue::Column_File, 1), "genplan_" + std::to_string(first.number) + ".gif");

    // The catalogue's arrival asked for the first row's map.
    ASSERT_TRUE(desk.runUntil([&] { return desk.mapArrivals > 0; }));
    ASSERT_EQ(desk.maps->onMapArrived(), alarmdesk::MapArrival::ShowFile);
    EXPECT_EQ(desk.maps->captionText(), "");
    std::ifstream in(desk.workstation->mapFilePath(), std::ios::binary);
    const std::string gif(std::istreambuf_iterator<char>(in), {});
    ASSERT_GE(gif.size(), 6u);
    EXPECT_EQ(gif.substr(0, 6), "GIF89a");
    std::string error;
    const auto picture = gifcheck::decode(gif, &error);
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture->width, 1200);
    EXPECT_EQ(picture->height, 900);

    // The listed map the server does not hold: not found, the picture goes.
    int row = -1;
    for (int r = 1; r < desk.maps->rowCount(); ++r) {
        if (desk.maps->cell(alarmdesk::MapCatalogue::Column_File, r).starts_with("evakuac_"))
            row = r;
    }
    ASSERT_NE(row, -1);
    ASSERT_TRUE(desk.maps->requestRow(row));
    EXPECT_EQ(records::cp1251::toUtf8(desk.maps->captionText()), "Запрос данных...");
    ASSERT_TRUE(desk.runUntil([&] { return desk.mapArrivals > 1; }));
    EXPECT_EQ(desk.maps->onMapArrived(), alarmdesk::MapArrival::Clear);
    EXPECT_EQ(records::cp1251::toUtf8(desk.maps->captionText()), "Карта не найдена");
    EXPECT_FALSE(std::filesystem::exists(desk.workstation->mapFilePath()));
}

} // namespace
