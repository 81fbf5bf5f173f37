#pragma once
// A screen of the view (stru_ya): a rectangle of the control made of layout cells, showing one frame.

#include <array>
#include <cstdint>
#include <vector>

namespace drawmap {

constexpr int MaxScreens = 64;
constexpr int MaxFrames = 64;

struct PixelRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const PixelRect&) const = default;
};

struct Screen
{
    bool active = false;
    bool touchesTop = false;
    PixelRect rect{100000, 100000, 0, 0};

    int32_t originX = 0;
    int32_t originY = 0;
    int32_t zoomVector = 1;
    float zoomRaster = 1.0f;

    bool selected = false;
    bool ready = false;
    bool dirty = false;
    double dueTime = 0;
    bool pending = false;
    PixelRect source;   // part of surface A that is copied to the back buffer

    int32_t frame = 0;
    int32_t centreX = 0;
    int32_t centreY = 0;
    int32_t cursorX = 0;
    int32_t cursorY = 0;

    std::array<std::vector<int32_t>, 4> keyLists;  // visible key buttons per side

    int32_t width() const { return rect.width(); }
    int32_t height() const { return rect.height(); }
    // A raster zoom of 0 is read as 1.
    float rasterZoom() const { return zoomRaster == 0.0f ? 1.0f : zoomRaster; }
};

} // namespace drawmap
