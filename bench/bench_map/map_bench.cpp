// The map view's drawing against plain QPainter on the same data.
//
// VectorRenderFull: a vector map of a million points, the whole extent on a 1920 x 1080 screen,
// through the view's own painter (point conversion, index test, duplicate points dropped). Peer
// QPainterPolylines: the same polylines, already in screen pixels, handed straight to QPainter.
// VectorRenderZoomed: a view of 1/16 of the extent; its peer draws every polyline with clipping.
// RasterZoomStep: a zoom step of a 4000 x 4000 picture rendered by the view; peer drawImage of the
// same source and target rectangles.

#include "map/core/coordinates.h"
#include "map/core/shape_builder.h"
#include "map/core/vector_index.h"
#include "map/render/raster_painter.h"
#include "map/render/vector_painter.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <map>
#include <random>
#include <vector>

using namespace drawmap;

namespace {

constexpr int ScreenWidth = 1920;
constexpr int ScreenHeight = 1080;
constexpr int32_t ExtentSize = 100'000'000;
constexpr int PointsPerLine = 50;

// Polylines of short random walks scattered over the extent, like streets of a city map.
const MapFrame& vectorFrame(int points)
{
    static std::map<int, MapFrame> frames;
    auto found = frames.find(points);
    if (found != frames.end())
        return found->second;
    MapFrame& frame = frames[points];
    frame.kind = FrameKind::Vector;
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> start(0, ExtentSize - 1);
    std::uniform_int_distribution<int32_t> step(-40000, 40000);
    ShapeBuilder builder(frame.vector.shapes);
    for (int line = 0; line < points / PointsPerLine; ++line) {
        builder.begin();
        int32_t x = start(random);
        int32_t y = start(random);
        for (int p = 0; p < PointsPerLine; ++p) {
            x = std::clamp(x + step(random), 0, ExtentSize);
            y = std::clamp(y + step(random), 0, ExtentSize);
            builder.addPoint(x, y);
        }
        ShapeStyle style;
        style.type = ShapeType::Polyline;
        builder.commit(style);
    }
    computeVectorIndex(frame.vector);
    return frame;
}

Screen fittedScreen(const MapFrame& frame)
{
    Screen screen;
    screen.active = true;
    screen.rect = {0, 0, ScreenWidth, ScreenHeight};
    fitToScreen(screen, frame);
    return screen;
}

// A quarter of the width and height of the map, around its middle: 1/16 of the extent.
Screen zoomedScreen(const MapFrame& frame)
{
    Screen screen = fittedScreen(frame);
    screen.zoomVector = std::max(1, screen.zoomVector / 4);
    originFromCentre(screen, frame);
    return screen;
}

// The peer's input: every polyline converted once to the screen's pixels.
std::vector<std::vector<QPoint>> screenPolylines(const MapFrame& frame, const Screen& screen)
{
    const ShapeTable& shapes = frame.vector.shapes;
    std::vector<std::vector<QPoint>> lines(shapes.shapeCount());
    for (std::size_t i = 0; i < shapes.shapeCount(); ++i) {
        for (uint32_t p = shapes.begin(i); p < shapes.end(i); ++p) {
            const SurfacePoint at = mapToSurface(screen, frame, shapes.xs[p], shapes.ys[p]);
            lines[i].emplace_back(at.x, at.y);
        }
    }
    return lines;
}

void runVectorRender(benchmark::State& state, const Screen& screen, const MapFrame& frame)
{
    QImage surface(ScreenWidth, ScreenHeight, QImage::Format_RGB32);
    VectorPainter painter;
    VectorRenderStats stats;
    for (auto _ : state) {
        stats = painter.render(surface, screen, frame);
        benchmark::DoNotOptimize(surface.constBits());
    }
    state.counters["shapes_drawn"] = static_cast<double>(stats.shapesDrawn);
    state.counters["points_drawn"] = static_cast<double>(stats.pointsDrawn);
}

void runPeer(benchmark::State& state, const std::vector<std::vector<QPoint>>& lines, bool clip)
{
    QImage surface(ScreenWidth, ScreenHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        surface.fill(QColor(0xE9, 0xEF, 0xF2));
        QPainter painter(&surface);
        if (clip)
            painter.setClipRect(surface.rect());
        painter.setPen(Qt::black);
        for (const auto& line : lines)
            painter.drawPolyline(line.data(), static_cast<int>(line.size()));
        painter.end();
        benchmark::DoNotOptimize(surface.constBits());
    }
}

void VectorRenderFull(benchmark::State& state)
{
    const MapFrame& frame = vectorFrame(static_cast<int>(state.range(0)));
    runVectorRender(state, fittedScreen(frame), frame);
}

void QPainterPolylines(benchmark::State& state)
{
    const MapFrame& frame = vectorFrame(static_cast<int>(state.range(0)));
    runPeer(state, screenPolylines(frame, fittedScreen(frame)), false);
}

void VectorRenderZoomed(benchmark::State& state)
{
    const MapFrame& frame = vectorFrame(static_cast<int>(state.range(0)));
    runVectorRender(state, zoomedScreen(frame), frame);
}

void QPainterPolylinesClipped(benchmark::State& state)
{
    const MapFrame& frame = vectorFrame(static_cast<int>(state.range(0)));
    runPeer(state, screenPolylines(frame, zoomedScreen(frame)), true);
}

const QImage& bigPicture()
{
    static const QImage picture = [] {
        QImage image(4000, 4000, QImage::Format_RGB32);
        QPainter painter(&image);
        for (int i = 0; i < 40; ++i)
            painter.fillRect(i * 100, 0, 100, 4000, QColor::fromHsv(i * 9, 120, 230));
        return image;
    }();
    return picture;
}

// One keypad-plus step from 1 around the middle of the picture.
Screen rasterStepScreen()
{
    Screen screen;
    screen.active = true;
    screen.rect = {0, 0, ScreenWidth, ScreenHeight};
    screen.zoomRaster = 1.0f;
    screen.centreX = 2000;
    screen.centreY = 2000;
    zoomRasterIn(screen);
    MapFrame frame;
    frame.kind = FrameKind::Raster;
    originFromCentre(screen, frame);
    return screen;
}

void RasterZoomStep(benchmark::State& state)
{
    const Screen screen = rasterStepScreen();
    QImage surface(ScreenWidth, ScreenHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        renderRaster(surface, bigPicture(), screen);
        benchmark::DoNotOptimize(surface.constBits());
    }
}

void DrawImagePeer(benchmark::State& state)
{
    const Screen screen = rasterStepScreen();
    const double zoom = screen.rasterZoom();
    const QRectF source(screen.originX, screen.originY, std::trunc(ScreenWidth * zoom), std::trunc(ScreenHeight * zoom));
    QImage surface(ScreenWidth, ScreenHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&surface);
        painter.drawImage(QRectF(0, 0, ScreenWidth, ScreenHeight), bigPicture(), source);
        painter.end();
        benchmark::DoNotOptimize(surface.constBits());
    }
}

} // namespace

BENCHMARK(VectorRenderFull)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(QPainterPolylines)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(VectorRenderZoomed)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(QPainterPolylinesClipped)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(RasterZoomStep)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawImagePeer)->Unit(benchmark::kMillisecond);
