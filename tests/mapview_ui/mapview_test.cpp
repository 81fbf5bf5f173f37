// mapview against msgserver: tiles asked for through the session arrive, are drawn and fill the
// disk cache; a restart with the server stopped draws the same map from the cache; the server's
// objects and moving units appear on the tile map; a hint and a region being drawn.

#include "screens.h"

#include "map/core/tile_math.h"
#include "map/mapview/mapview_app.h"
#include "map/mapview/mapview_options.h"
#include "map/widget/draw_map.h"
#include "server/demoworld.h"
#include "server/geography.h"
#include "server/msgserver.h"
#include "server/tile_renderer.h"

#include "client/qt/login_dialog.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using drawmap::MapView;

// Upper bound in milliseconds for each waitUntil here; a passing wait returns as soon as its
// condition holds.
constexpr int WaitMs = 30000;

// Runs a message server over a generated world while the object lives; the first test holds its
// Server through a unique_ptr so it can destroy the server partway through.
struct Server
{
    std::unique_ptr<msgserver::MsgServer> server;
    Server()
    {
        msgserver::ServerOptions options;
        // Port 0 is passed and the port in use is read back through port(), which ProgramFolder
        // writes into setup.ini.
        options.port = 0;
        server = std::make_unique<msgserver::MsgServer>(msgserver::generateWorld({7, 60}), options);
        server->start();
    }
};

// Scratch program folder whose setup.ini points the client at the local server; the tile cache
// lives inside it, so the destructor's remove_all deletes the cache too.
struct ProgramFolder
{
    std::filesystem::path path;
    explicit ProgramFolder(uint16_t port)
    {
        // The process id separates test processes and this counter separates folders of one
        // process, giving mapview-ui-<pid>-0, then mapview-ui-<pid>-1.
        static int made = 0;
        path = std::filesystem::temp_directory_path() / ("mapview-ui-" + std::to_string(::getpid()) + "-" + std::to_string(made++));
        std::filesystem::create_directories(path);
        std::ofstream ini(path / "setup.ini");
        ini << "[ServerHost]\r\nAddress=127.0.0.1\r\nPort=" << port << "\r\nCompression=0\r\n";
    }
    ~ProgramFolder() { std::filesystem::remove_all(path); }
    mapview::MapviewOptions options() const
    {
        mapview::MapviewOptions o;
        o.programFolder = path;
        o.cacheFolder = path / "cache";
        return o;
    }
};

// Types the password into the login dialog's edit, which it finds by object name, presses Return
// and waits for an established session; returns false if the dialog is never exposed or the
// session does not come up within WaitMs.
bool logIn(mapview::MapviewApp& app, const char* password = "1111")
{
    auto* login = app.loginDialog();
    if (!QTest::qWaitForWindowExposed(login))
        return false;
    auto* edit = login->findChild<QLineEdit*>("MaskEdit1");
    edit->clear();
    QTest::keyClicks(edit, password);
    QTest::keyClick(edit, Qt::Key_Return);
    return waitUntil([&] { return app.client().established(); }, WaitMs);
}

// Every tile screen 1 shows (inside the world) holds its picture.
bool visibleTilesHeld(const MapView& view)
{
    const drawmap::Screen& screen = view.screen(1);
    // No visible tiles yet counts as not held, so a wait on this cannot pass before the first
    // layout.
    if (screen.tiles.visible.empty())
        return false;
    const drawmap::TileSlots& held = view.frame(mapview::TileFrame).tiles;
    // Each visible tile names a slot of the tile frame; a slot out of range or still without bytes
    // means that picture has not arrived.
    for (const drawmap::VisibleTile& tile : screen.tiles.visible) {
        if (tile.slot < 0 || tile.slot >= held.size() || held[tile.slot].data.empty())
            return false;
    }
    return true;
}

// Pixels of a colour (0xRRGGBB) in the map widget's picture.
int pixelsOf(TDrawMap& map, uint32_t rgb)
{
    map.Present();
    // RGB32 gives 32-bit QRgb pixels, and the 0xFFFFFF mask drops the alpha byte so only the
    // colour is compared.
    const QImage image = map.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += (line[x] & 0xFFFFFF) == rgb;
    }
    return count;
}

TEST(MapviewWindow, TilesComeThroughTheServerFillTheCacheAndAreDrawnFromItWhenTheServerIsGone)
{
    auto server = std::make_unique<Server>();
    ProgramFolder folder(server->server->port());
    std::vector<drawmap::TileKey> shown;
    {
        // The first app lives only in this block, so it is gone before the server is reset and
        // before the second app opens the same folder; shown carries the tile keys across.
        mapview::MapviewApp app(folder.options());
        app.start();
        ASSERT_TRUE(logIn(app));
        TDrawMap& map = app.map();
        ASSERT_TRUE(waitUntil([&] { return visibleTilesHeld(map.view()); }, WaitMs));
        EXPECT_GT(app.tilesReceived(), 0);
        // The server must have drawn at least as many tiles as screen 1 shows.
        EXPECT_GE(server->server->tiles().drawnCount(), map.view().screen(1).tiles.visible.size());
        // Every tile on the screen is in the cache now, as the PNG the server sent.
        const drawmap::TileSlots& held = map.view().frame(mapview::TileFrame).tiles;
        for (const drawmap::VisibleTile& tile : map.view().screen(1).tiles.visible) {
            const drawmap::TileSlot& slot = held[tile.slot];
            shown.push_back({slot.x, slot.y, slot.z});
            // The cache is read in z, x, y order, unlike TileKey's x, y, z order, and it must hold
            // exactly the slot's bytes.
            const auto cached = app.tileDisk().read(slot.z, slot.x, slot.y);
            ASSERT_TRUE(cached) << slot.z << "/" << slot.x << "/" << slot.y;
            EXPECT_EQ(cached->bytes, slot.data);
        }
        // The map shows what the server drew: the graticule and Иваново's dot in the middle.
        EXPECT_GT(pixelsOf(map, msgserver::TileGraticule), 100);
        EXPECT_GT(pixelsOf(map, msgserver::TileCityDot), 10);
        EXPECT_TRUE(saveScreen(app.window(), "mapview_tiles"));
    }
    // With the server gone nothing can arrive over a session, so the next app must draw from the
    // cache.
    server.reset();

    // Started again with no server: the login dialog says so, and the map comes from the cache.
    mapview::MapviewApp offline(folder.options());
    offline.start();
    ASSERT_TRUE(waitUntil([&] { return visibleTilesHeld(offline.map().view()); }, WaitMs));
    EXPECT_EQ(offline.tilesReceived(), 0);
    const drawmap::TileSlots& held = offline.map().view().frame(mapview::TileFrame).tiles;
    std::vector<drawmap::TileKey> again;
    for (const drawmap::VisibleTile& tile : offline.map().view().screen(1).tiles.visible)
        again.push_back({held[tile.slot].x, held[tile.slot].y, held[tile.slot].z});
    // The same folder and options give the same view, so the visible tiles and their order must
    // match the first run.
    EXPECT_EQ(again, shown);
    EXPECT_GT(pixelsOf(offline.map(), msgserver::TileCityDot), 10);
    EXPECT_TRUE(waitUntil([&] { return offline.loginDialog()->isVisible(); }, WaitMs));
    EXPECT_TRUE(saveScreen(offline.window(), "mapview_offline_from_cache"));
}

// The objects of "mes" and the server's units on the tile map; a click shows an object's hint.
TEST(MapviewWindow, ObjectsAndUnitsOfTheServerStandOnTheTileMap)
{
    Server server;
    ProgramFolder folder(server.server->port());
    mapview::MapviewOptions options = folder.options();
    // level is the field that --zoom fills (see the command-line test).
    options.level = 13;
    mapview::MapviewApp app(options);
    app.start();
    ASSERT_TRUE(logIn(app));
    MapView& view = app.map().view();
    // The test waits for the object list first, then for the unit list.
    ASSERT_TRUE(waitUntil([&] { return view.frame(mapview::TileFrame).objects.size() == 60u; }, WaitMs));
    ASSERT_TRUE(waitUntil([&] { return view.frame(mapview::TileFrame).gpsUnits.size() == 8u; }, WaitMs));
    for (const drawmap::MapObject& object : view.frame(mapview::TileFrame).objects) {
        EXPECT_NE(object.longitude, 0.0f);
        EXPECT_GE(object.number, 1);
    }
    // Units move: their places change from one answer to a later one.
    const double before = view.frame(mapview::TileFrame).gpsUnits.front().longitude;
    EXPECT_TRUE(waitUntil([&] { return view.frame(mapview::TileFrame).gpsUnits.front().longitude != before; }, WaitMs));

    // Centre on the first object of Иваново and click its square: it is selected with its hint.
    const drawmap::MapObject* target = nullptr;
    for (const drawmap::MapObject& object : view.frame(mapview::TileFrame).objects) {
        // Takes the first object within 0.2 degrees of both given coordinates.
        if (std::abs(object.longitude - 40.97f) < 0.2f && std::abs(object.latitude - 57.0f) < 0.2f) {
            target = &object;
            break;
        }
    }
    ASSERT_TRUE(target) << "an object in Иваново";
    const int32_t number = target->number;
    view.setTileCentre(1, target->longitude, target->latitude, 15);
    ASSERT_TRUE(waitUntil([&] { return visibleTilesHeld(view); }, WaitMs));
    const drawmap::Screen& screen = view.screen(1);
    // markerPosition is relative to the screen, so the click adds the screen's left and top to get
    // widget coordinates.
    const drawmap::MarkerPoint at = drawmap::markerPosition(screen, target->longitude, target->latitude);
    QTest::mouseClick(&app.map(), Qt::LeftButton, {}, QPoint(screen.rect.left + at.x, screen.rect.top + at.y));
    EXPECT_TRUE(view.markers().selected(number));
    EXPECT_TRUE(view.markers().hinted(number));
    // Lets the event loop paint the hint before the screenshot.
    QTest::qWait(300);
    EXPECT_TRUE(saveScreen(app.window(), "mapview_markers_hint"));

    // Closer to the units of Иваново.
    const drawmap::GpsUnit& unit = view.frame(mapview::TileFrame).gpsUnits.front();
    view.setTileCentre(1, unit.longitude, unit.latitude, 14);
    ASSERT_TRUE(waitUntil([&] { return visibleTilesHeld(view); }, WaitMs));
    QTest::qWait(300);
    EXPECT_TRUE(saveScreen(app.window(), "mapview_units"));
}

// A picture opened beside the tile map; the key panel's button switches drawing on and clicks
// draw a region.
TEST(MapviewWindow, APictureOpensBesideTheTileMapAndTakesARegion)
{
    Server server;
    ProgramFolder folder(server.server->port());
    // An 800×600 plan: a pale fill crossed by grey vertical lines every 40 pixels, saved as PNG
    // and as BMP.
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(QColor(250, 245, 220));
    for (int x = 0; x < 800; x += 40)
        for (int y = 0; y < 600; ++y)
            picture.setPixelColor(x, y, QColor(150, 150, 150));
    const std::string file = (folder.path / "plan.png").string();
    ASSERT_TRUE(picture.save(QString::fromStdString(file)));
    ASSERT_TRUE(picture.save(QString::fromStdString((folder.path / "plan.bmp").string())));

    mapview::MapviewOptions options = folder.options();
    options.files = {file, (folder.path / "missing.gif").string()};
    mapview::MapviewApp app(options);
    app.start();
    MapView& view = app.map().view();
    EXPECT_EQ(view.screen(2).frame, mapview::FirstFileFrame);
    EXPECT_EQ(view.frame(mapview::FirstFileFrame).kind, drawmap::FrameKind::Raster);
    // A failed open takes no frame: after it and the BMP open, screen 2 shows FirstFileFrame + 1.
    EXPECT_FALSE(app.openFile((folder.path / "missing.gif").string()).ok);
    EXPECT_TRUE(app.openFile((folder.path / "plan.bmp").string()).ok);
    EXPECT_EQ(view.screen(2).frame, mapview::FirstFileFrame + 1);
    ASSERT_TRUE(logIn(app));

    // The drawing switch is the first button of the top key panel of screen 2.
    const drawmap::PixelRect rect = view.screen(2).rect;
    QPoint button;
    // Scans an 80×60 area at the top left of screen 2 for the first pixel in key slot 0 and aims
    // 10 pixels right of and below it; the loops stop once button is set.
    for (int y = rect.top; y < rect.top + 60 && button.isNull(); ++y)
        for (int x = rect.left; x < rect.left + 80 && button.isNull(); ++x)
            if (view.keySlotAt(2, x, y) == 0)
                button = QPoint(x + 10, y + 10);
    ASSERT_FALSE(button.isNull());
    // The frame is read after the BMP open, so the region goes into the plan.bmp frame.
    const int frame = view.screen(2).frame;
    QTest::mouseMove(&app.map(), button);
    QTest::mouseClick(&app.map(), Qt::LeftButton, {}, button);
    ASSERT_TRUE(view.frame(frame).drawingMode);
    // Four corners in widget coordinates, each clicked as a separate press; the region must end up
    // with exactly these four points.
    const QPoint corners[] = {{rect.left + 120, rect.top + 120}, {rect.left + 330, rect.top + 140},
                              {rect.left + 300, rect.top + 330}, {rect.left + 150, rect.top + 300}};
    for (const QPoint& corner : corners) {
        QTest::qWait(400); // never a double press
        QTest::mouseMove(&app.map(), corner);
        QTest::mouseClick(&app.map(), Qt::LeftButton, {}, corner);
    }
    ASSERT_FALSE(view.frame(frame).regions.empty());
    EXPECT_EQ(view.frame(frame).regions.back().points.size(), 4u);
    QTest::mouseMove(&app.map(), QPoint(rect.left + 200, rect.top + 200));
    QTest::qWait(300);
    EXPECT_TRUE(saveScreen(app.window(), "mapview_region_drawing"));
}

TEST(MapviewCommandLine, OptionsFilesAndRefusals)
{
    // Puts the program name first, as in the argv that main receives.
    const auto parse = [](std::vector<const char*> args) {
        args.insert(args.begin(), "mapview");
        return mapview::parseCommandLine(static_cast<int>(args.size()), args.data());
    };
    // Plain arguments become files in order; --cache fills cacheFolder and --zoom fills level.
    const auto good = parse({"--lon", "37.6", "--lat", "55.75", "--zoom", "10", "--cache", "/tmp/c", "a.gif", "b.mif"});
    EXPECT_TRUE(good.error.empty());
    EXPECT_DOUBLE_EQ(good.options.longitude, 37.6);
    EXPECT_DOUBLE_EQ(good.options.latitude, 55.75);
    EXPECT_EQ(good.options.level, 10);
    EXPECT_EQ(good.options.cacheFolder, std::filesystem::path("/tmp/c"));
    EXPECT_EQ(good.options.files, (std::vector<std::string>{"a.gif", "b.mif"}));
    EXPECT_TRUE(parse({"--help"}).help);
    // Each case must give an error text: longitude 181, latitude 86 and zoom 2 or 19 are outside
    // what the parser takes, a zoom must be whole, an option needs its value, a value must be a
    // number, and unknown options are refused.
    const std::vector<std::vector<const char*>> refused = {
        {"--lon", "181"}, {"--lat", "86"}, {"--zoom", "2"}, {"--zoom", "19"}, {"--zoom", "12.5"},
        {"--lon"}, {"--lat", "north"}, {"--frobnicate"},
    };
    for (const auto& args : refused)
        EXPECT_FALSE(parse(args).error.empty()) << args.front();
}

} // namespace
