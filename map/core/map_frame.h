#pragma once
// A map frame (TMAPFR): one loaded map that screens of the view can show.

#include "map/core/calibration.h"
#include "map/core/edit_records.h"
#include "map/core/key_panel.h"
#include "map/core/markers.h"
#include "map/core/tile_slots.h"
#include "map/core/vector_map.h"

#include <cstdint>
#include <string>

namespace drawmap {

enum class FrameKind : uint8_t { None = 0, Raster = 1, Vector = 2, Tiles = 4 };

struct MapFrame
{
    FrameKind kind = FrameKind::None;
    bool tileSource = false;

    // Host settings of vector frames.
    bool latitudeScaling = false;
    float horizontalFactor = 1.0f;
    bool flipY = false;

    // Raster frames: the picture itself lives with the renderer; the core knows its size.
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;

    std::string fileName;   // lower case
    VectorMap vector;       // kind 2
    FrameCalibration calibration;
    KeyPanels keys;
    TileSlots tiles;        // kind 4

    bool keyPanelSwitch = false;  // host setting: the key panel may be drawn
    bool drawingMode = false;     // toggled by the first key button

    // Point data of the host (drawn on tile screens; GPS units also on vector screens).
    std::vector<MapObject> objects;
    std::vector<ObjectLine> objectLines;
    std::vector<GpsUnit> gpsUnits;

    // Editing and display layers.
    std::vector<Region> regions;
    bool regionDisplay = false;   // host setting: regions are drawn on raster and vector screens
    std::array<Path, PathsPerFrame> paths;
    bool pathButtons = false;     // host setting: the path toggles may be shown on tile screens
    std::vector<HighlightFigure> figures;

    const Extent& extent() const { return vector.index.extent; }
};

// Empties a frame before another file is loaded (the host settings stay).
void clearMapFrame(MapFrame& frame);

} // namespace drawmap
