#pragma once
// The coordinate systems of the view: control pixels, raster image pixels and vector map units
// (with or without the latitude correction). Pure functions over a screen and its frame.

#include "map/core/map_frame.h"
#include "map/core/screen.h"

#include <cstdint>

namespace drawmap {

struct MapPoint
{
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const MapPoint&) const = default;
};

// The cosine table of the latitude correction: entry k = cos(k·π / 3,600,000), k = 0..900,000,
// indexed by a vertical value (0..90,000,000) divided by 100. Built once, shared by every view.
class LatitudeTable
{
public:
    static constexpr int Size = 900001;
    static const LatitudeTable& instance();
    float at(int32_t vertical) const;   // vertical value clamped to 0..90,000,000
    float operator[](int index) const { return m_values[static_cast<std::size_t>(index)]; }

private:
    LatitudeTable();
    std::vector<float> m_values;
};

constexpr int32_t VerticalMax = 90'000'000;

// The map point under control pixel (x, y) of `screen` (its own rectangle gives left and top).
// `followingMouse` selects the clamp of the latitude-corrected vertical value: 0..90,000,000 while
// following the pointer, 1..89,999,999 for a screen centre.
MapPoint screenToMap(const Screen& screen, const MapFrame& frame, int32_t x, int32_t y, bool followingMouse = true);

// Where a map point lands on the screen's surface (pixels relative to the screen's top-left).
struct SurfacePoint
{
    int32_t x = 0;
    int32_t y = 0;
};
SurfacePoint mapToSurface(const Screen& screen, const MapFrame& frame, int32_t mapX, int32_t mapY);

// Recomputes the screen's stored map centre from its origin and zoom (ScreenCenterToMap).
void screenCenterToMap(Screen& screen, const MapFrame& frame);

// Sets the origin so that the stored centre sits in the middle of the screen (after a zoom).
void originFromCentre(Screen& screen, const MapFrame& frame);

// Centres the screen on map point (x, y) (a calibration row, a Ctrl double press).
void centreOn(Screen& screen, const MapFrame& frame, int32_t mapX, int32_t mapY);

// Fits the whole map into the screen (F2). Does nothing for frames without a size.
void fitToScreen(Screen& screen, const MapFrame& frame);

// Zoom steps of the numeric keypad; return whether the zoom changed.
bool zoomRasterIn(Screen& screen);
bool zoomRasterOut(Screen& screen);
bool zoomVectorIn(Screen& screen);
bool zoomVectorOut(Screen& screen, const MapFrame& frame);

// Whether the frame's extent already fits the screen at the screen's vector zoom.
bool vectorExtentFits(const Screen& screen, const MapFrame& frame);

} // namespace drawmap
