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

// A tile of a tile screen: its slot in the frame (-1 none), its numbers, and how far the screen's
// centre lies from its top-left corner.
struct VisibleTile
{
    int32_t slot = -1;
    int32_t x = 0;
    int32_t y = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};

// Where a tile screen looks: its centre and level, and the tile geometry computed from them.
struct TileGeometry
{
    double centreLongitude = 0;
    double centreLatitude = 0;
    int32_t level = 3;
    int32_t tileX = 0;
    int32_t tileY = 0;
    double west = 0;
    double north = 0;
    double degreesPerPixelX = 0;
    double degreesPerPixelY = 0;   // negative: latitude falls downwards
    int32_t pixelX = 0;            // the centre inside its tile, 0..255
    int32_t pixelY = 0;
    std::vector<VisibleTile> visible;
    int32_t followedUnit = 0;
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
    TileGeometry tiles;

    int32_t width() const { return rect.width(); }
    int32_t height() const { return rect.height(); }
    // A raster zoom of 0 is read as 1.
    float rasterZoom() const { return zoomRaster == 0.0f ? 1.0f : zoomRaster; }
};

} // namespace drawmap
