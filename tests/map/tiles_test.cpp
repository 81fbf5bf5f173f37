// Tile maps in the view's core: tile numbers, placement, slots, the disk cache and its expiry, the
// requests and the received-tile queue.

#include "map/core/map_view.h"
#include "map/core/tile_math.h"
#include "map/core/tile_messages.h"
#include "map/core/tile_placement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

using namespace drawmap;
using namespace std::chrono_literals;

namespace {

// Gives each test its own scratch folder under the system temp directory, named from the process
// id and a counter, so two TempDir objects in one run get different paths; the destructor deletes
// the folder and everything written into it.
struct TempDir
{
    std::filesystem::path path;
    TempDir()
    {
        // One counter shared by every TempDir in the process, raised after each use, so the second
        // folder ends in "-1" where the first ended in "-0".
        static int made = 0;
        path = std::filesystem::temp_directory_path() / ("tiles-" + std::to_string(::getpid()) + "-" + std::to_string(made++));
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

// Builds an active screen whose rectangle starts at 0,0, holding only the tile centre and level;
// the tile numbers and pixel offsets stay unset until placeTiles or computeTileGeometry fills
// them.
Screen tileScreen(int width, int height, double lon, double lat, int level)
{
    Screen s;
    s.active = true;
    s.rect = {0, 0, width, height};
    s.tiles.centreLongitude = lon;
    s.tiles.centreLatitude = lat;
    s.tiles.level = level;
    return s;
}

// A frame of tile kind with tileSource set, which is what the tests below place tiles on and
// request slots from.
MapFrame tileFrame()
{
    MapFrame f;
    f.kind = FrameKind::Tiles;
    f.tileSource = true;
    return f;
}

// Writes a tile through the disk cache and then backdates the file, so cache-age cases need no
// waiting; a failed write ends only this helper, through ASSERT_TRUE, not the calling test.
void writeTile(const TileDisk& disk, int z, int x, int y, const std::string& bytes, std::chrono::system_clock::time_point modified)
{
    ASSERT_TRUE(disk.write(z, x, y, bytes));
    // from_sys converts the system-clock time into the clock the filesystem keeps modification
    // times in.
    std::filesystem::last_write_time(disk.pathOf(z, x, y),
                                     std::chrono::file_clock::from_sys(modified));
}

} // namespace

// Each case gives a point, a level and the expected column and row; the loop also checks that the
// tile's bounds hold the point after clamping.
TEST(TileMath, KnownTilesAndTheirBounds)
{
    struct Case
    {
        double lon, lat;
        int z;
        int32_t x, y;
    };
    // At level 1 the world is 2 by 2 tiles, so longitude 0 gives column trunc((0 + 180) / 360 · 2)
    // = 1; at level 3, 179.99 gives trunc(359.99 / 360 · 8) = 7, the last of eight columns.
    const Case cases[] = {
        {0, 0, 1, 1, 1},
        {-180, 85, 3, 0, 0},
        {179.99, -85, 3, 7, 7},
        {13.405, 52.52, 10, 550, 335},     // Berlin
        {0, 89.9, 3, 4, 0},                // beyond the projection: clamped to 85
        {0, -90, 3, 4, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tileColumn(c.lon, c.z), c.x) << c.lon << " " << c.lat;
        EXPECT_EQ(tileRow(c.lat, c.z), c.y) << c.lon << " " << c.lat;
        const TileBounds b = tileBounds(c.x, c.y, c.z);
        EXPECT_LE(b.west, clampLongitude(c.lon));
        EXPECT_GE(b.east, clampLongitude(c.lon));
        // The 1e-9 slack allows for rounding where a clamped latitude lands exactly on a tile's
        // north or south edge.
        EXPECT_LE(b.south, clampLatitude(c.lat) + 1e-9);
        EXPECT_GE(b.north, clampLatitude(c.lat) - 1e-9);
    }
    // The north edge of row 0 is the projection's limit of about 85.0511 degrees, above the 85
    // that latitudes are clamped to.
    EXPECT_NEAR(tileNorth(0, 0), 85.0511, 1e-4);
}

TEST(TilePlacement, AtLevelThreeTheWorldIsEightByEightAndTilesBeyondItAreNeverAsked)
{
    Screen screen = tileScreen(2560, 600, 0, 0, 3);
    MapFrame frame = tileFrame();
    // An empty context places tiles with no disk cache behind them.
    placeTiles(screen, frame, {});
    std::set<int32_t> columns;
    int inWorld = 0;
    for (const VisibleTile& tile : screen.tiles.visible) {
        columns.insert(tile.x);
        const bool world = tile.x >= 0 && tile.x < 8 && tile.y >= 0 && tile.y < 8;
        inWorld += world;
        // A tile outside the 8 by 8 world gets a negative slot, and only tiles inside it get a
        // slot.
        EXPECT_EQ(tile.slot >= 0, world) << tile.x << "," << tile.y;
    }
    EXPECT_LT(*columns.begin(), 0) << "the screen is wider than the world";
    EXPECT_GT(*columns.rbegin(), 7);
    // With the link up, every in-world tile's slot is requested, so the request count equals the
    // in-world count.
    EXPECT_EQ(slotsToRequest(frame.tiles, true).size(), static_cast<std::size_t>(inWorld));
    // The centre tile sits with its top-left corner where the offsets say.
    const TileGeometry& g = screen.tiles;
    // Longitude 0 and latitude 0 at level 3 lie on the corner shared by tiles 3 and 4, so the
    // centre tile is 4,4 with zero pixel offsets.
    EXPECT_EQ(g.tileX, 4);
    EXPECT_EQ(g.tileY, 4);
    EXPECT_EQ(g.pixelX, 0);
    EXPECT_EQ(g.pixelY, 0);
}

TEST(TilePlacement, TwoScreensOnOneFrameShareItsSlots)
{
    MapFrame frame = tileFrame();
    Screen first = tileScreen(800, 600, 37.6, 55.75, 12);
    Screen second = tileScreen(400, 300, 37.6, 55.75, 12);
    placeTiles(first, frame, {});
    const auto asked = slotsToRequest(frame.tiles, true);
    placeTiles(second, frame, {});
    // The second screen has the same centre and level and is smaller, so each tile it places is
    // already in a slot, and placeTiles reuses that slot instead of adding one.
    EXPECT_EQ(slotsToRequest(frame.tiles, true), asked) << "no new slot for a tile the first screen placed";
    for (const VisibleTile& tile : second.tiles.visible) {
        const auto same = std::find_if(first.tiles.visible.begin(), first.tiles.visible.end(),
                                       [&](const VisibleTile& t) { return t.x == tile.x && t.y == tile.y; });
        ASSERT_NE(same, first.tiles.visible.end());
        EXPECT_EQ(same->slot, tile.slot);
    }
}

TEST(TilePlacement, TheLastSlotIsNeverFilledAndTheOldestIsReused)
{
    MapFrame frame = tileFrame();
    // 1200 distinct tiles, each placed at a later time.
    for (int i = 0; i < 1200; ++i) {
        Screen screen = tileScreen(2, 2, 0, 0, 12);
        // At level 12 the world is 4096 columns, so a 0.1-degree step moves about 1.14 columns and
        // each placement lands on a new tile.
        screen.tiles.centreLongitude = -179 + i * 0.1;
        TileContext context;
        // The day count rises with each placement, so each slot's lastUse records when its tile
        // was placed.
        context.nowDays = 100 + i;
        placeTiles(screen, frame, context);
    }
    // The slot at index PlacedSlotLimit stays unused even though 1200 placements exceed the limit.
    EXPECT_FALSE(frame.tiles.at(PlacedSlotLimit).used);
    double oldest = 1e9;
    for (int i = 0; i < PlacedSlotLimit; ++i)
        oldest = std::min(oldest, frame.tiles.at(i).lastUse);
    // The bound is 100 + 1200 − 999 − 2 = 299: the surviving slots all come from late placements,
    // so the early ones were given up to make room.
    EXPECT_GT(oldest, 100 + 1200 - 999 - 2) << "the first tiles placed made room for the last";
}

TEST(TileCache, ThirteenDaysOldIsUsedFifteenIsAskedAgainButKeptWhileOffline)
{
    TempDir dir;
    TileDisk disk(dir.path);
    const auto now = std::chrono::system_clock::now();
    Screen screen = tileScreen(256, 256, 0.5, 0.5, 4);
    // Computing the geometry first gives the centre tile's numbers, so the test knows which file
    // to write before anything is placed.
    computeTileGeometry(screen.tiles, 256, 256);
    const int32_t x = screen.tiles.tileX;
    const int32_t y = screen.tiles.tileY;
    writeTile(disk, 4, x, y, "fresh-png", now - 13 * 24h);

    struct Case
    {
        const char* what;
        std::chrono::hours age;
        bool online;
        bool shown;
        bool asked;
        bool fileKept;
    };
    // Online, a tile 15 days old is removed from disk, left out of the slot and requested;
    // offline, the same file stays, is shown and is not requested.
    const Case cases[] = {
        {"13 days", 13 * 24h, true, true, false, true},
        {"15 days online", 15 * 24h, true, false, true, false},
        {"15 days offline", 15 * 24h, false, true, false, true},
    };
    for (const Case& c : cases) {
        writeTile(disk, 4, x, y, "tile-png", now - c.age);
        MapFrame frame = tileFrame();
        // A fresh frame and a copy of the screen for each case, so slots filled in one case cannot
        // carry over into the next.
        Screen s = screen;
        // The context hands over the disk, the current time and whether the link is up.
        placeTiles(s, frame, {&disk, 1.0, now, c.online});
        const TileSlot* slot = frame.tiles.find(x, y, 4);
        ASSERT_NE(slot, nullptr) << c.what;
        EXPECT_EQ(!slot->data.empty(), c.shown) << c.what;
        EXPECT_EQ(std::filesystem::exists(disk.pathOf(4, x, y)), c.fileKept) << c.what;
        const auto asked = slotsToRequest(frame.tiles, c.online);
        const bool centreAsked = std::any_of(asked.begin(), asked.end(), [&](int i) {
            return frame.tiles.at(i).x == x && frame.tiles.at(i).y == y;
        });
        EXPECT_EQ(centreAsked, c.asked) << c.what;
        if (!c.online) {
            // Once the link is back the old tile is asked for again, and shown until the new one comes.
            const auto later = slotsToRequest(frame.tiles, true);
            EXPECT_TRUE(std::any_of(later.begin(), later.end(), [&](int i) { return frame.tiles.at(i).x == x; }));
        }
    }
}

TEST(TileCache, ReceivedTilesAreWrittenWholeUnderTheirName)
{
    TempDir dir;
    TileDisk disk(dir.path);
    MapFrame frame = tileFrame();
    Screen screen = tileScreen(256, 256, 10, 10, 5);
    placeTiles(screen, frame, {&disk, 1.0, std::chrono::system_clock::now(), true});
    const TileGeometry& g = screen.tiles;
    // Someone left a link where the partial file goes: it must not be written through.
    const auto target = dir.path / "elsewhere";
    // The temporary stream is flushed and closed at the end of this statement, before the link is
    // made to point at it.
    std::ofstream(target) << "keep me";
    const auto partial = disk.pathOf(5, g.tileX, g.tileY).string() + ".part";
    std::filesystem::create_directories(disk.pathOf(5, g.tileX, g.tileY).parent_path());
    std::filesystem::create_symlink(target, partial);

    const std::string png(3000, 'p');
    // The entry carries the tile numbers, the level and 3000 picture bytes, as an entry taken from
    // the received-tile queue would.
    const std::string entry = makeTileEntry(g.tileX, g.tileY, 5, 1, png);
    ASSERT_TRUE(storeReceivedTile(frame, *parseTileEntry(entry), &disk));
    std::ifstream in(disk.pathOf(5, g.tileX, g.tileY), std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, png);
    // After storing, the final file holds all 3000 bytes, the .part link is gone and the file it
    // pointed at still reads "keep me".
    EXPECT_FALSE(std::filesystem::exists(partial));
    std::ifstream kept(target);
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "keep me");
    // At level 5 the world is 32 tiles across, so column 999 has no slot and the entry is refused.
    EXPECT_FALSE(storeReceivedTile(frame, *parseTileEntry(makeTileEntry(999, 999, 5, 1, png)), &disk))
        << "a tile no slot waits for is dropped";
}

TEST(TileQueueTest, HoldsAHundredEntriesInOrderAndIgnoresEmptyPictures)
{
    TileQueue queue;
    for (int i = 0; i < TileQueueSize; ++i)
        ASSERT_TRUE(queue.push(makeTileEntry(i, 0, 3, 1, "x"))) << i;
    EXPECT_FALSE(queue.push(makeTileEntry(100, 0, 3, 1, "x"))) << "the 101st waits for room";
    for (int i = 0; i < TileQueueSize; ++i)
        EXPECT_EQ(parseTileEntry(*queue.take())->x, i);
    EXPECT_FALSE(queue.take());
    EXPECT_TRUE(queue.push(makeTileEntry(7, 0, 3, 1, "x")));
    EXPECT_FALSE(parseTileEntry(std::string(16, '\0'))) << "16 bytes carry no picture";
    EXPECT_FALSE(parseTileEntry("short"));
}

TEST(TileMessages, RequestsAndAnswersRoundTrip)
{
    const std::vector<TileKey> keys = {{1, 2, 3}, {4, 5, 6}};
    const auto request = parseTileRequest(buildTileRequest(7, keys));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->frame, 7);
    EXPECT_EQ(request->tiles, keys);
    const auto answer = parseTileAnswer(buildTileAnswer(7, {1, 2, 3}, "\x89PNG..."));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->frame, 7);
    EXPECT_EQ(answer->tile, (TileKey{1, 2, 3}));
    EXPECT_EQ(answer->png, "\x89PNG...");
    // A request does not parse as an answer, so the two message kinds cannot be confused.
    EXPECT_FALSE(parseTileAnswer(buildTileRequest(7, keys)));
    EXPECT_FALSE(parseTileRequest("garbage"));
}

namespace {

// Stub surfaces that can always draw and only count renderScreen calls, so a test can see whether
// the view redrew.
class CountingSurfaces : public ViewSurfaces
{
public:
    bool canDraw() const override { return true; }
    void sizeScreen(int, int, int) override {}
    void renderScreen(int) override { ++renders; }
    void present() override {}
    int renders = 0;
};

struct TileView : ::testing::Test
{
    // Surfaces and control size are set before ResetView, and frame 1 is made a tile source before
    // RenderScreen(1, 1) places screen 1 on it; the callbacks are hooked before setTileCentre, so
    // every request and save point from then on is recorded.
    TileView()
    {
        view.setSurfaces(&surfaces);
        view.setControlSize(800, 600);
        view.ResetView();
        MapFrame& f = view.frame(1);
        f.kind = FrameKind::Tiles;
        f.tileSource = true;
        view.RenderScreen(1, 1);
        view.onTileRequest = [this](const std::string& r) { requests.push_back(r); };
        // Each saved point is kept as longitude, latitude and level, all as doubles.
        view.onSavePoint = [this](int, double lon, double lat, int level) { saved.push_back({lon, lat, double(level)}); };
        view.setTileCentre(1, 37.6, 55.75, 10);
    }
    CountingSurfaces surfaces;
    MapView view;
    std::vector<std::string> requests;
    std::vector<std::array<double, 3>> saved;
};

} // namespace

TEST_F(TileView, OneRequestPerFramePerTickAndNothingWhileOffline)
{
    view.setOnline(false);
    // Offline, a tick sends no request even though visible tiles have no data.
    view.TimerTick(1.0);
    EXPECT_TRUE(requests.empty());
    view.setOnline(true);
    // The first online tick sends one request for frame 1 that names every visible tile of screen
    // 1.
    view.TimerTick(1.0 + 1e-7);
    ASSERT_EQ(requests.size(), 1u);
    const auto request = parseTileRequest(requests[0]);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->frame, 1);
    EXPECT_EQ(request->tiles.size(), view.screen(1).tiles.visible.size());
    view.TimerTick(1.0 + 2e-7);
    EXPECT_EQ(requests.size(), 1u) << "a tile is asked for once";

    // The answer fills the slot on a later tick and redraws the screen.
    const VisibleTile tile = view.screen(1).tiles.visible.front();
    // The answer goes into the view's queue; the next tick moves it into the tile's slot and
    // renders the screen.
    ASSERT_TRUE(view.tileQueue().push(makeTileEntry(tile.x, tile.y, 10, 1, "png-bytes")));
    const int before = surfaces.renders;
    view.TimerTick(1.0 + 3e-7);
    EXPECT_EQ(view.frame(1).tiles.at(tile.slot).data, "png-bytes");
    EXPECT_GT(surfaces.renders, before);
}

TEST_F(TileView, KeypadChangesTheLevelWithinThreeToEighteen)
{
    // Twenty presses from level 10 would pass 18, and thirty presses down would pass 3; the level
    // stops at each bound.
    for (int i = 0; i < 20; ++i)
        view.HandleKeyDown(MapKey::KeypadPlus, {});
    EXPECT_EQ(view.screen(1).tiles.level, 18);
    for (int i = 0; i < 30; ++i)
        view.HandleKeyDown(MapKey::KeypadMinus, {});
    EXPECT_EQ(view.screen(1).tiles.level, 3);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back()[2], 3);
    EXPECT_EQ(saved.back()[0], 0);
}

TEST_F(TileView, DraggingNorthStopsAtExactly85Degrees)
{
    // A right-button drag pans the map, and dragging downward moves the centre north.
    view.MouseDown(MouseButton::Right, {}, 400, 300, 1.0);
    for (int y = 300; y < 600; y += 10)
        view.MouseMove(400, y, true);   // dragging down moves the map north
    // At level 3 each drag covers a wide span of latitude, so ten full-height drags are enough to
    // reach the limit.
    view.setLevel(1, 3);
    for (int drag = 0; drag < 10; ++drag) {
        view.MouseDown(MouseButton::Right, {}, 400, 0, 1.1 + drag);
        for (int y = 0; y < 600; y += 5)
            view.MouseMove(400, y, true);
    }
    // However far the drags overshoot, the latitude stops at exactly 85.0, and the saved point
    // reports the same value.
    EXPECT_EQ(view.screen(1).tiles.centreLatitude, 85.0);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back()[1], 85.0);
    view.MouseUp(MouseButton::Right);
    const double longitude = view.screen(1).tiles.centreLongitude;
    // A move with the button flag off after MouseUp leaves the centre where it was.
    view.MouseMove(100, 100, false);
    EXPECT_EQ(view.screen(1).tiles.centreLongitude, longitude) << "no pan once the button is up";
}

TEST_F(TileView, TheZoomScaleShowsOverItsStripAndSetsTheLevel)
{
    view.MouseMove(300, 300);
    EXPECT_FALSE(view.zoomScaleShown());
    view.MouseMove(10, 50);
    EXPECT_TRUE(view.zoomScaleShown());
    // The scale is a column of 8-pixel boxes, box n holding level 19 − n: y 10 is in box 1, giving
    // 18, and y 136 is in box 16, giving 3; x 1 lies left of the strip and gives 0.
    EXPECT_EQ(zoomScaleLevelAt(10, 8 * 1 + 2), 18);
    EXPECT_EQ(zoomScaleLevelAt(10, 8 * 16 + 8), 3);
    EXPECT_EQ(zoomScaleLevelAt(1, 20), 0);
    const std::size_t events = saved.size();
    // y 44 is in box 5, so level 14 is set, with no save-point event.
    view.MouseDown(MouseButton::Left, {}, 10, 8 * 5 + 4, 2.0);   // box 5: level 14
    EXPECT_EQ(view.screen(1).tiles.level, 14);
    EXPECT_EQ(saved.size(), events) << "the scale raises no event";
}
