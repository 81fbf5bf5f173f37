#pragma once
// Draws the vector layers of a frame onto a screen's surface. The point buffer is kept between
// renderings, so drawing a million points allocates nothing once it has grown.

#include "map/core/map_frame.h"
#include "map/core/screen.h"

#include <QImage>
#include <QPoint>

#include <vector>

namespace drawmap {

struct VectorRenderStats
{
    std::size_t shapesDrawn = 0;
    std::size_t pointsDrawn = 0;
};

class VectorPainter
{
public:
    // Fills the surface with the background and draws every visible shape of the frame.
    VectorRenderStats render(QImage& surface, const Screen& screen, const MapFrame& frame);

private:
    std::vector<QPoint> m_points;
};

} // namespace drawmap
