#pragma once
// A headless map view for the commands that load and draw maps: the same view, surfaces and loader
// the widget uses, on Qt's offscreen platform.

#include "map/core/map_view.h"
#include "map/render/map_loader.h"
#include "map/render/map_surfaces.h"

#include <QGuiApplication>

#include <memory>
#include <string>

namespace maptool {

// Options shared by the commands that load a map file.
struct LoadOptions
{
    bool microDegrees = false;
    double scale = 1.0;
};

class HeadlessMap
{
public:
    HeadlessMap();
    // Loads `file` into frame 1; the outcome says whether it could be read.
    drawmap::LoadOutcome load(const std::string& file, const LoadOptions& options);
    // Sizes the view to width x height with screen 1 over all of it, showing frame 1.
    void resize(int width, int height);

    drawmap::MapView& view() { return m_view; }
    drawmap::MapSurfaces& surfaces() { return m_surfaces; }

private:
    std::unique_ptr<QGuiApplication> m_app;
    drawmap::MapView m_view;
    drawmap::MapSurfaces m_surfaces;
};

} // namespace maptool
