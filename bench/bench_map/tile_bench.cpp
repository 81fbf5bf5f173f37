// Tile screens of 1920 x 1080.
//
// PlaceTiles: the placement of a screen whose tiles are all held (the steady state while the
// operator looks at a map): geometry, visible list and slot lookups.
// TileScreenRender: drawing that screen with the decoded tiles kept in memory (cache warm).
// Peer PngDecodeEveryRender: the same screen decoding every tile's PNG at every rendering.

#include "map/core/tile_placement.h"
#include "map/render/tile_painter.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <random>

using namespace drawmap;

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

// A street-map-like tile: a light ground, a few blocks and roads, some noise so it compresses
// like a real map tile rather than a flat colour.
std::string tilePng(int seed)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(0xF2, 0xEF, 0xE9));
    QPainter painter(&image);
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> at(0, 255);
    for (int i = 0; i < 30; ++i)
        painter.fillRect(at(random), at(random), 10 + at(random) / 8, 10 + at(random) / 8,
                         QColor(200 + at(random) / 8, 190 + at(random) / 8, 180));
    painter.setPen(QPen(QColor(255, 255, 255), 5));
    for (int i = 0; i < 6; ++i)
        painter.drawLine(at(random), 0, at(random), 255);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

struct TileScene
{
    Screen screen;
    MapFrame frame;

    TileScene()
    {
        screen.active = true;
        screen.rect = {0, 0, Width, Height};
        screen.tiles = TileGeometry{};
        screen.tiles.centreLongitude = 37.62;
        screen.tiles.centreLatitude = 55.75;
        screen.tiles.level = 12;
        frame.kind = FrameKind::Tiles;
        placeTiles(screen, frame, {});
        int seed = 0;
        for (const VisibleTile& tile : screen.tiles.visible)
            frame.tiles.at(tile.slot).data = tilePng(seed++);
    }
};

TileScene& scene()
{
    static TileScene s;
    return s;
}

void PlaceTiles(benchmark::State& state)
{
    TileScene& s = scene();
    TileContext context;
    for (auto _ : state) {
        context.nowDays += 1e-6;
        placeTiles(s.screen, s.frame, context);
        benchmark::DoNotOptimize(s.screen.tiles.visible.data());
    }
    state.counters["tiles"] = static_cast<double>(s.screen.tiles.visible.size());
}

void renderScreen(benchmark::State& state, bool decodeEveryRender)
{
    TileScene& s = scene();
    QImage surface(Width, Height, QImage::Format_RGB32);
    TilePainter painter;
    painter.setDecodeEveryRender(decodeEveryRender);
    painter.render(surface, s.screen, s.frame, 1, false);   // warms the memory cache
    for (auto _ : state) {
        painter.render(surface, s.screen, s.frame, 1, false);
        benchmark::DoNotOptimize(surface.constBits());
    }
    state.counters["tiles"] = static_cast<double>(s.screen.tiles.visible.size());
}

void TileScreenRender(benchmark::State& state)
{
    renderScreen(state, false);
}

void PngDecodeEveryRender(benchmark::State& state)
{
    renderScreen(state, true);
}

} // namespace

BENCHMARK(PlaceTiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(TileScreenRender)->Unit(benchmark::kMillisecond);
BENCHMARK(PngDecodeEveryRender)->Unit(benchmark::kMillisecond);
