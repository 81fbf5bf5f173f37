// Coordinates of the view: tables of boundary cases for each kind of frame.

#include "map/core/coordinates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace drawmap;

namespace {

// Every field the tests vary is set here, both vector and raster zoom, so one helper serves every
// frame kind.
Screen screenAt(PixelRect rect, int32_t originX, int32_t originY, int32_t zoomV, float zoomR)
{
    Screen s;
    s.active = true;
    s.rect = rect;
    s.originX = originX;
    s.originY = originY;
    s.zoomVector = zoomV;
    s.zoomRaster = zoomR;
    return s;
}

// The vector extent is fixed at 0..1,000,000 by 0..500,000; the flipped case depends on it, since
// 70,000 read from the top becomes 500,000 − 70,000 = 430,000.
MapFrame frameOf(FrameKind kind, bool flip = false, bool latitude = false, float factor = 1.0f)
{
    MapFrame f;
    f.kind = kind;
    f.flipY = flip;
    f.latitudeScaling = latitude;
    f.horizontalFactor = factor;
    f.vector.index.extent = {0, 1000000, 0, 500000};
    return f;
}

} // namespace

TEST(Coordinates, ScreenPixelsToMapForEachKind)
{
    struct Case
    {
        const char* what;
        Screen screen;
        MapFrame frame;
        int x, y;
        MapPoint expected;
    };
    // Screen pixel (400, 100) is the rect's top-left, so every case's offset is measured from
    // there.
    const PixelRect right{400, 100, 800, 600};
    // Raster traces: offset (3, 1) at zoom 2.5 with origin (10, 20) gives 10 + 7 and 20 + 2 after
    // truncation, and 0.5 past origin −3 is −2.5, which becomes −2. Vector: (100 + 10, 50 + 20) ·
    // 1000. Latitude rows read y as (90,000 − originY) · 1000, so origin 30,000 gives 60,000,000
    // and origins −5,000 and 95,000 fall outside and clamp. Their x is the origin times the zoom
    // and the horizontal factor, divided by the cosine taken at a table index of y / 100.
    const Case cases[] = {
        {"raster at 1", screenAt(right, 0, 0, 1, 1.0f), frameOf(FrameKind::Raster), 400, 100, {0, 0}},
        {"raster zoom 2.5 with origin", screenAt(right, 10, 20, 1, 2.5f), frameOf(FrameKind::Raster), 403, 101, {17, 22}},
        {"raster zoom 0 read as 1", screenAt(right, 5, 5, 1, 0.0f), frameOf(FrameKind::Raster), 410, 110, {15, 15}},
        {"raster truncates towards zero", screenAt(right, -3, -3, 1, 0.5f), frameOf(FrameKind::Raster), 401, 101, {-2, -2}},
        {"vector", screenAt(right, 100, 50, 1000, 1.0f), frameOf(FrameKind::Vector), 410, 120, {110000, 70000}},
        {"vector flipped", screenAt(right, 100, 50, 1000, 1.0f), frameOf(FrameKind::Vector, true), 410, 120, {110000, 430000}},
        {"latitude at the equator", screenAt(right, 10, 90000, 1000, 1.0f), frameOf(FrameKind::Vector, false, true), 400, 100, {10000, 0}},
        {"latitude 60 degrees", screenAt(right, 10, 30000, 1000, 1.0f), frameOf(FrameKind::Vector, false, true, 2.0f), 400, 100,
         {static_cast<int32_t>(1000 * 2.0 / std::cos(600000 * 3.14159265358979 / 3600000) * 10), 60000000}},
        {"latitude above the pole clamps to 90 degrees", screenAt(right, 0, -5000, 1000, 1.0f), frameOf(FrameKind::Vector, false, true), 400, 100,
         {0, 90000000}},
        {"latitude below the equator clamps to 0", screenAt(right, 0, 95000, 1000, 1.0f), frameOf(FrameKind::Vector, false, true), 400, 100,
         {0, 0}},
        {"no frame", screenAt(right, 7, 7, 1, 1.0f), frameOf(FrameKind::None), 500, 500, {0, 0}},
    };
    for (const Case& c : cases) {
        const MapPoint p = screenToMap(c.screen, c.frame, c.x, c.y);
        // Only x carries the cosine, so it may be off by one unit per 100,000 plus one; y must
        // match exactly.
        EXPECT_NEAR(p.x, c.expected.x, c.expected.x / 100000 + 1) << c.what;
        EXPECT_EQ(p.y, c.expected.y) << c.what;
    }
}

TEST(Coordinates, ScreenCentreClampsInsideThePoles)
{
    // Origins far past both limits: the centre is held one unit inside them, at 89,999,999 and at
    // 1, never at 90,000,000 or 0.
    Screen s = screenAt({0, 0, 100, 100}, 0, -100000, 1000, 1.0f);
    screenCenterToMap(s, frameOf(FrameKind::Vector, false, true));
    EXPECT_EQ(s.centreY, 89999999);
    s.originY = 200000;
    screenCenterToMap(s, frameOf(FrameKind::Vector, false, true));
    EXPECT_EQ(s.centreY, 1);
}

TEST(Coordinates, MapToSurfaceInvertsScreenToMap)
{
    const PixelRect rect{100, 50, 900, 650};
    struct Case
    {
        const char* what;
        Screen screen;
        MapFrame frame;
    };
    const Case cases[] = {
        {"raster", screenAt(rect, 40, 70, 1, 1.0f), frameOf(FrameKind::Raster)},
        {"vector", screenAt(rect, 40, 70, 250, 1.0f), frameOf(FrameKind::Vector)},
        {"vector flipped", screenAt(rect, 40, 70, 250, 1.0f), frameOf(FrameKind::Vector, true)},
        {"latitude corrected", screenAt(rect, 400, 30000, 1000, 1.0f), frameOf(FrameKind::Vector, false, true)},
    };
    for (const Case& c : cases) {
        // The rect's top-left corner, an inner point and the bottom-right pixel; surface
        // coordinates are relative to the rect's left and top.
        for (auto [x, y] : {std::pair{100, 50}, std::pair{357, 411}, std::pair{899, 649}}) {
            const MapPoint p = screenToMap(c.screen, c.frame, x, y);
            const SurfacePoint back = mapToSurface(c.screen, c.frame, p.x, p.y);
            // One unit of slack covers the truncation in screenToMap.
            EXPECT_NEAR(back.x, x - rect.left, 1) << c.what << " at " << x << "," << y;
            EXPECT_NEAR(back.y, y - rect.top, 1) << c.what << " at " << x << "," << y;
        }
    }
}

TEST(Coordinates, ZoomKeepsTheCentreForEveryKind)
{
    for (MapFrame frame : {frameOf(FrameKind::Raster), frameOf(FrameKind::Vector), frameOf(FrameKind::Vector, false, true)}) {
        Screen s = screenAt({0, 0, 640, 480}, 300, 20000, 2000, 1.5f);
        screenCenterToMap(s, frame);
        const MapPoint before{s.centreX, s.centreY};
        s.zoomVector = 1500;
        s.zoomRaster = 1.2f;
        // originFromCentre moves the origin so that the centre found at the old zoom is kept at
        // the new one. The slack of 1500 + 2 allows one pixel at the new vector zoom plus
        // rounding.
        originFromCentre(s, frame);
        screenCenterToMap(s, frame);
        EXPECT_NEAR(s.centreX, before.x, 1500 + 2) << static_cast<int>(frame.kind) << frame.latitudeScaling;
        EXPECT_NEAR(s.centreY, before.y, 1500 + 2) << static_cast<int>(frame.kind) << frame.latitudeScaling;
    }
}

TEST(Coordinates, ArithmeticSaturatesInsteadOfOverflowing)
{
    // An origin near INT32_MAX times zoom 2^30 must saturate at INT32_MAX instead of wrapping.
    Screen s = screenAt({0, 0, 100, 100}, std::numeric_limits<int32_t>::max() - 5, 0, 1 << 30, 1.0f);
    const MapPoint p = screenToMap(s, frameOf(FrameKind::Vector), 99, 99);
    EXPECT_EQ(p.x, std::numeric_limits<int32_t>::max());
    s.zoomVector = 1 << 30;
    // zoomVectorOut reports false once the zoom is already 2^30.
    EXPECT_FALSE(zoomVectorOut(s, frameOf(FrameKind::Vector)));
}

// Entry k is cos(k·π / 3,600,000): the vertical value 90,000,000 (index 900,000) reads cos(π/4).
TEST(LatitudeTableTest, HoldsTheCosineTable)
{
    const LatitudeTable& t = LatitudeTable::instance();
    EXPECT_FLOAT_EQ(t[0], 1.0f);
    EXPECT_NEAR(t[600000], std::sqrt(3.0) / 2, 1e-6);
    EXPECT_NEAR(t[900000], std::sqrt(0.5), 1e-6);
    EXPECT_GT(t.at(VerticalMax), 0.0f) << "never a division by zero at the pole";
    // at clamps a negative value to entry 0.
    EXPECT_EQ(t.at(-5), t[0]);
}
