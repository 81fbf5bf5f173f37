#include "map/render/vector_painter.h"

#include "map/core/coordinates.h"
#include "map/core/map_view.h"
#include "map/core/style_colors.h"
#include "map/core/vector_index.h"
#include "map/render/thin_lines.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace drawmap {

namespace {

QColor rgb(uint32_t colour)
{
    return QColor::fromRgb(static_cast<QRgb>(colour));
}

int32_t saturate(double value)
{
    if (value >= std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value <= std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The window of map units a screen can see. Frames drawn with the latitude correction have no
// window (their horizontal scale varies with Y): everything is tested as visible.
struct MapWindow
{
    bool everything = false;
    int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;

    bool overlaps(const ShapeBounds& b) const
    {
        return everything || (b.minX <= x1 && b.maxX >= x0 && b.minY <= y1 && b.maxY >= y0);
    }
};

MapWindow windowOf(const Screen& screen, const MapFrame& frame, int64_t zoom)
{
    MapWindow w;
    if (frame.latitudeScaling) {
        w.everything = true;
        return w;
    }
    w.x0 = int64_t{screen.originX} * zoom;
    w.x1 = (int64_t{screen.width()} + screen.originX + 1) * zoom;
    w.y0 = int64_t{screen.originY} * zoom;
    w.y1 = (int64_t{screen.height()} + screen.originY + 1) * zoom;
    if (frame.flipY) {
        // Stored Y values are read as max Y - Y, so the window flips too.
        const int64_t maxY = frame.extent().maxY;
        std::tie(w.y0, w.y1) = std::pair{maxY - w.y1, maxY - w.y0};
    }
    return w;
}

// The cells of the index the window touches: a first, cheap test before a shape's own box.
CellMask visibleMask(const MapWindow& w, const MapFrame& frame)
{
    if (w.everything) {
        CellMask all;
        all.words.fill(~uint64_t{0});
        return all;
    }
    return visibleCells(frame.vector.index, w.x0, w.x1, w.y0, w.y1);
}

} // namespace

VectorRenderStats VectorPainter::render(QImage& surface, const Screen& screen, const MapFrame& frame)
{
    VectorRenderStats stats;
    surface.fill(rgb(BackgroundColour));
    const ShapeTable& shapes = frame.vector.shapes;
    if (shapes.shapeCount() == 0)
        return stats;

    const int64_t zoom = std::max(screen.zoomVector, 1);
    const MapWindow window = windowOf(screen, frame, zoom);
    const CellMask visible = visibleMask(window, frame);
    const bool corrected = frame.latitudeScaling;
    const bool flip = frame.flipY && !corrected;
    const int64_t maxY = frame.extent().maxY;
    const double zoomD = static_cast<double>(zoom);
    const LatitudeTable& table = LatitudeTable::instance();

    QPainter painter(&surface);
    // A cosmetic pen (width 0: one pixel at any scale) takes the raster engine's fast line path.
    QPen pen(Qt::black, 0, Qt::SolidLine);
    painter.setPen(pen);
    painter.setBrush(rgb(BackgroundColour));
    uint32_t penColour = 0x000000;
    uint32_t brushColour = BackgroundColour;

    for (std::size_t i = 0; i < shapes.shapeCount(); ++i) {
        const bool fromLayerFile = shapes.origin[i] == ShapeOrigin::LayerFile;
        const ShapeType type = shapes.type[i];
        if (type != ShapeType::Polygon && type != ShapeType::Polyline)
            continue;   // a record kind the layer format does not define
        if (fromLayerFile && shapes.largestZoom[i] < zoom)
            continue;
        if (!shapes.cells[i].intersects(visible) || !window.overlaps(shapes.bounds[i]))
            continue;

        m_points.clear();
        const uint32_t end = shapes.end(i);
        for (uint32_t p = shapes.begin(i); p < end; ++p) {
            const int64_t mapX = shapes.xs[p];
            const int64_t mapY = shapes.ys[p];
            QPoint point;
            if (corrected) {
                const double cosine = std::max(table.at(static_cast<int32_t>(mapY)), 1e-7f);
                const double scale = zoomD * frame.horizontalFactor / cosine;
                point.setX(saturate(std::trunc(mapX / scale) - screen.originX));
                point.setY(saturate(static_cast<double>((VerticalMax - mapY) / zoom - screen.originY)));
            } else {
                // Division in double is exact here (|X| < 2^53) and much cheaper than in int64.
                point.setX(saturate(std::trunc(static_cast<double>(mapX) / zoomD) - screen.originX));
                point.setY(saturate(std::trunc(static_cast<double>(flip ? maxY - mapY : mapY) / zoomD) - screen.originY));
            }
            // A point that lands where the previous one did adds nothing to the outline.
            if (!m_points.empty() && m_points.back() == point)
                continue;
            m_points.push_back(point);
        }
        if (m_points.empty())
            continue;

        const uint32_t wantPen = fromLayerFile ? styleColor(shapes.penStyle[i]) : 0x000000;
        const uint32_t wantBrush = fromLayerFile ? styleColor(shapes.brushStyle[i]) : BackgroundColour;
        if (wantPen != penColour) {
            penColour = wantPen;
            pen.setColor(rgb(penColour));
            painter.setPen(pen);
        }
        if (wantBrush != brushColour) {
            brushColour = wantBrush;
            painter.setBrush(rgb(brushColour));
        }
        const int count = static_cast<int>(m_points.size());
        if (type == ShapeType::Polyline)
            drawThinPolyline(surface, m_points.data(), count, penColour);
        else
            painter.drawPolygon(m_points.data(), count);
        ++stats.shapesDrawn;
        stats.pointsDrawn += m_points.size();
    }
    return stats;
}

} // namespace drawmap
