// Map tiles drawn by the server: what a tile shows (background, graticule, cities, objects), the
// tiles of the scheme only, "Get_OSM" answered with one "Put_OSM" per tile within the answer's cap
// and the client's drawing allowance, the bounded cache, and the same over a real connection.

#include "harness.h"
#include "png_decoder.h"

#include "server/demoworld.h"
#include "server/geography.h"
#include "server/tile_renderer.h"
#include "server/tile_service.h"

#include "link/embedded.h"
#include "map/core/tile_messages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace msgserver;
using drawmap::TileKey;
using msgserver::testing::decodePng;
using msgserver::testing::pixelAt;

struct TilePixel
{
    TileKey tile;
    int x = 0;
    int y = 0;
};

TilePixel tilePixelOf(double longitude, double latitude, int z)
{
    const double px = worldPixelX(longitude, z);
    const double py = worldPixelY(latitude, z);
    TilePixel at;
    at.tile = {static_cast<int32_t>(px / TilePixels), static_cast<int32_t>(py / TilePixels), z};
    at.x = static_cast<int>(std::floor(px)) - at.tile.x * TilePixels;
    at.y = static_cast<int>(std::floor(py)) - at.tile.y * TilePixels;
    return at;
}

RgbImage tileOf(const MapFeatures& features, const TileKey& key)
{
    auto image = drawTile(features, key.z, key.x, key.y);
    EXPECT_TRUE(image);
    return image ? *image : RgbImage();
}

const World& demoWorld()
{
    static const World world = generateWorld({1, 300});
    return world;
}

// The packets of an update bundle, each a "Put_OSM" read back.
std::vector<drawmap::TileAnswer> tilesOf(const Answer& answer)
{
    std::vector<drawmap::TileAnswer> tiles;
    EXPECT_EQ(answer.command, serverlink::Cmd_Updates);
    if (answer.payload.empty())
        return tiles;
    const auto count = static_cast<uint8_t>(answer.payload[0]);
    const auto walk = serverlink::walkEmbedded(answer.payload, 1, count, [&](const serverlink::EmbeddedPacket& packet)
                                                   -> std::optional<std::size_t> {
        EXPECT_EQ(packet.header.command, serverlink::Cmd_Message);
        const auto body = std::string_view(answer.payload).substr(packet.bodyOffset, static_cast<std::size_t>(packet.header.length));
        auto tile = drawmap::parseTileAnswer(body);
        EXPECT_TRUE(tile);
        if (tile)
            tiles.push_back(std::move(*tile));
        return packet.bodyOffset + body.size();
    });
    EXPECT_TRUE(walk.complete);
    return tiles;
}

TEST(Tiles, GraticuleLinesStandWhereTheirDegreesFall)
{
    const MapFeatures nothing;
    // Level 3: 30 degree steps. Tile x = 4 spans 0..45 degrees east: the 30th meridian crosses it.
    EXPECT_EQ(graticuleStep(3), 30);
    const RgbImage tile = tileOf(nothing, {4, 1, 3});
    const int meridian = static_cast<int>(std::floor(worldPixelX(30, 3))) - 4 * TilePixels;
    EXPECT_EQ(pixelAt(tile, meridian, 200), TileGraticule);
    EXPECT_EQ(pixelAt(tile, meridian + 20, 200), TileBackground);
    // Labels are written in the graticule's text colour near the top of the meridian.
    int labelPixels = 0;
    for (int y = 0; y < 12; ++y) {
        for (int x = meridian + 1; x < meridian + 40; ++x)
            labelPixels += pixelAt(tile, x, y) == TileGraticuleText;
    }
    EXPECT_GT(labelPixels, 10);
    // Closer in the steps shrink, leaving at least 160 pixels between lines (far out the widest
    // step, 30 degrees, is as wide as they go).
    for (int z = 0; z <= MaxTileZoom; ++z) {
        const double pixelsPerDegree = TilePixels * std::ldexp(1.0, z) / 360.0;
        if (graticuleStep(z) < 30) {
            EXPECT_GE(graticuleStep(z) * pixelsPerDegree, 160) << z;
        }
        EXPECT_LT(graticuleStep(z) * pixelsPerDegree, 1000) << z;
    }
}

TEST(Tiles, CitiesAreDotsWithTheirNamesBeside)
{
    const MapFeatures features = collectFeatures(demoWorld());
    ASSERT_EQ(features.cities.size(), geography::cities().size());
    const geography::City& moscow = *geography::city(1);
    for (int z : {4, 10}) {
        const TilePixel at = tilePixelOf(moscow.longitude, moscow.latitude, z);
        const RgbImage tile = tileOf(features, at.tile);
        EXPECT_EQ(pixelAt(tile, at.x, at.y), TileCityDot) << z;
        // The name runs to the right of the dot; where it crosses into the next tile it goes on there.
        int text = 0;
        for (int x = at.x + 4; x < std::min(at.x + 60, TilePixels); ++x) {
            for (int y = std::max(at.y - 6, 0); y < std::min(at.y + 6, TilePixels); ++y)
                text += pixelAt(tile, x, y) == TileText;
        }
        if (at.x + 60 < TilePixels) {
            EXPECT_GT(text, 15) << z;
        }
    }
    // A small city is a dot without a name far out, and named closer in.
    const geography::City& small = *geography::city(17);   // weight 2
    const TilePixel far = tilePixelOf(small.longitude, small.latitude, 5);
    EXPECT_EQ(pixelAt(tileOf(features, far.tile), far.x, far.y), TileBackground);
    const TilePixel near = tilePixelOf(small.longitude, small.latitude, 8);
    EXPECT_EQ(pixelAt(tileOf(features, near.tile), near.x, near.y), TileCityDot);
}

TEST(Tiles, ObjectsStandInTheirCitiesAndShowCloseIn)
{
    const World& world = demoWorld();
    const MapFeatures features = collectFeatures(world);
    ASSERT_EQ(features.objects.size(), 300u);
    // An object away from its city's dot: seen at level 14, not at level 9.
    for (const MapFeatures::Object& object : features.objects) {
        bool nearCity = false;
        for (const MapFeatures::City& city : features.cities)
            nearCity |= std::hypot(city.longitude - object.longitude, city.latitude - object.latitude) < 0.01;
        if (nearCity)
            continue;
        const TilePixel close = tilePixelOf(object.longitude, object.latitude, 14);
        EXPECT_EQ(pixelAt(tileOf(features, close.tile), close.x, close.y), TileObjectDot);
        const TilePixel far = tilePixelOf(object.longitude, object.latitude, ObjectDotsFrom - 1);
        EXPECT_NE(pixelAt(tileOf(features, far.tile), far.x, far.y), TileObjectDot);
        return;
    }
    FAIL() << "every object sits on its city's dot";
}

TEST(Tiles, OnlyTilesOfTheSchemeAreDrawn)
{
    const MapFeatures nothing;
    const struct { int32_t z, x, y; bool valid; } cases[] = {
        {0, 0, 0, true}, {19, (1 << 19) - 1, (1 << 19) - 1, true}, {3, 7, 7, true},
        {-1, 0, 0, false}, {20, 0, 0, false}, {3, 8, 0, false}, {3, 0, 8, false}, {3, -1, 0, false},
        {3, 0, -1, false}, {40, 0, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(validTile(c.z, c.x, c.y), c.valid) << c.z << "/" << c.x << "/" << c.y;
        EXPECT_EQ(drawTile(nothing, c.z, c.x, c.y).has_value(), c.valid) << c.z << "/" << c.x << "/" << c.y;
    }
}

TEST(Tiles, ARequestIsAnsweredWithOnePutOsmPerTileInOrder)
{
    TileService service(collectFeatures(demoWorld()));
    TileAllowance allowance = service.newAllowance();
    drawmap::TileRequest request{7, {{4, 2, 3}, {9, 9, 3}, {5, 2, 3}, {0, 0, 0}}};
    const auto tiles = tilesOf(service.answer(request, allowance, std::chrono::steady_clock::now()));
    ASSERT_EQ(tiles.size(), 3u); // 9/9 is not a level-3 tile
    const TileKey expected[] = {{4, 2, 3}, {5, 2, 3}, {0, 0, 0}};
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i].frame, 7);
        EXPECT_EQ(tiles[i].tile, expected[i]);
        const auto image = decodePng(tiles[i].png);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, TilePixels);
        EXPECT_EQ(image->height, TilePixels);
    }
}

TEST(Tiles, AnAnswerStopsAtItsCapAndAClientAtItsAllowance)
{
    TileServiceOptions options;
    options.maxTilesPerAnswer = 5;
    options.drawingBurst = 3;
    options.drawingsPerSecond = 1;
    TileService service(MapFeatures{}, options);
    drawmap::TileRequest request{1, {}};
    for (int32_t x = 0; x < 8; ++x)
        request.tiles.push_back({x, 0, 3});
    const auto start = std::chrono::steady_clock::now();

    // A generous client meets the cap.
    TileAllowance rich(100, 0);
    EXPECT_EQ(tilesOf(service.answer(request, rich, start)).size(), 5u);
    EXPECT_EQ(service.drawnCount(), 5u);

    // A spent allowance still gets the cached tiles, and no new drawing.
    TileAllowance poor = service.newAllowance();
    drawmap::TileRequest more{1, {{5, 0, 3}, {6, 0, 3}, {7, 0, 3}, {0, 1, 3}, {0, 0, 3}}};
    const auto answered = tilesOf(service.answer(more, poor, start));
    ASSERT_EQ(answered.size(), 4u); // three drawings, then the cached 0/0
    EXPECT_EQ(answered.back().tile, (TileKey{0, 0, 3}));
    EXPECT_EQ(service.drawnCount(), 8u);
    // A second later the allowance has one drawing again.
    EXPECT_TRUE(tilesOf(service.answer({1, {{1, 1, 3}, {2, 1, 3}}}, poor, start)).empty());
    EXPECT_EQ(tilesOf(service.answer({1, {{1, 1, 3}, {2, 1, 3}}}, poor, start + std::chrono::seconds(1))).size(), 1u);
}

TEST(Tiles, TheCacheKeepsTheMostRecentTilesWithinItsBound)
{
    TileServiceOptions options;
    options.cachedTiles = 3;
    TileService service(MapFeatures{}, options);
    TileAllowance allowance(1000, 0);
    const auto now = std::chrono::steady_clock::now();
    for (int32_t x = 0; x < 5; ++x)
        ASSERT_TRUE(service.png({x, 0, 3}, &allowance, now));
    EXPECT_EQ(service.cachedCount(), 3u);
    EXPECT_EQ(service.drawnCount(), 5u);
    service.png({4, 0, 3}, &allowance, now); // kept
    EXPECT_EQ(service.drawnCount(), 5u);
    service.png({0, 0, 3}, &allowance, now); // pushed out, drawn again
    EXPECT_EQ(service.drawnCount(), 6u);
    EXPECT_EQ(service.cachedCount(), 3u);
}

TEST(Tiles, TheServerAnswersGetOsmAfterTheLoginOnly)
{
    msgserver::testing::TestServer server({1, 300}, false);
    msgserver::testing::TestClient client(server.port());
    const std::string request = drawmap::buildTileRequest(2, {{4, 2, 3}, {77, 0, 3}, {1234, 1234, 12}});
    const auto before = client.exchange(serverlink::Cmd_Message, request);
    ASSERT_TRUE(before);
    EXPECT_TRUE(tilesOf(Answer{before->command, before->payload}).empty());

    ASSERT_EQ(client.login(Module_Alarmdesk, "1111"), serverlink::Cmd_LoginAccepted);
    const auto reply = client.exchange(serverlink::Cmd_Message, request, false, 2);
    ASSERT_TRUE(reply);
    const auto tiles = tilesOf(Answer{reply->command, reply->payload});
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].tile, (TileKey{4, 2, 3}));
    EXPECT_EQ(tiles[1].tile, (TileKey{1234, 1234, 12}));
    EXPECT_TRUE(decodePng(tiles[1].png));
    EXPECT_EQ(server.server().tiles().drawnCount(), 2u);
}

} // namespace
