#pragma once
// What a frame can carry for editing and display besides its map: polygonal regions the operator
// draws and edits, the host's paths (tracks with direction arrows and labels), and highlight
// figures that fade out. Colours are red in the lowest byte (0x0000FF is red), texts Windows-1251.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace drawmap {

struct RegionVertex
{
    int32_t x = 0;   // map units of the frame (image pixels on raster frames)
    int32_t y = 0;
    bool operator==(const RegionVertex&) const = default;
};

// A polygonal region (TRegionMap).
struct Region
{
    bool created = false;        // drawn by the operator
    bool blinking = false;       // the colour alternates every second
    double nextBlink = 0;        // days
    uint8_t brushStyle = 0;      // 0 solid, 1 none, 2 horizontal, 3 vertical, 4 and 5 diagonal, 6 cross, 7 diagonal cross
    int32_t colour1 = 0x00FF00;
    int32_t currentColour = 0x00FF00;
    int32_t colour2 = 0x0000FF;
    std::vector<RegionVertex> points;
    bool editing = false;        // selected for editing
    bool blended = false;        // drawn half-transparent over the map
};

// A point of a path (TGPSPoint).
struct PathPoint
{
    int32_t x = 0;               // raster and vector screens
    int32_t y = 0;
    double time = 0;             // days
    double latitude = 0;         // tile screens
    double longitude = 0;
    std::string label;
    int32_t colour = 0x0000FF;
};

// A host path (TPath); four per frame.
struct Path
{
    bool visible = false;
    std::string name;
    std::vector<PathPoint> points;
    std::vector<PathPoint> editPoints;
    bool lastPointsOnly = false;     // decorate only the last `lastPointsCount` points
    int32_t lastPointsCount = 0;
    bool recentPointsOnly = false;   // decorate only points newer than RecentPathDays before the newest
    std::string label;               // written along the segments on tile screens
};
constexpr int PathsPerFrame = 4;
// The window of the recent-points option: one hour before the path's newest point.
constexpr double RecentPathDays = 1.0 / 24.0;

// A highlight figure (VisualPri_p): fades to white over 20 steps of 1/30 s.
struct HighlightPoint
{
    int32_t x = 0;   // surface pixels
    int32_t y = 0;
};
struct HighlightFigure
{
    enum Type : uint8_t { Polyline = 1, Rectangle = 2 };
    bool active = true;
    uint8_t type = Polyline;
    int32_t colour = 0x0000FF;
    double nextStep = 0;     // days
    uint8_t counter = 20;    // 20..0
    std::vector<HighlightPoint> points;
};
constexpr int HighlightSteps = 20;
constexpr double HighlightStepDays = 1.0 / 86400.0 / 30.0;

// The faded colour of a figure: each byte c becomes 255 - trunc((255 - c) / 20 * counter).
int32_t fadedColour(int32_t colour, int counter);

} // namespace drawmap
