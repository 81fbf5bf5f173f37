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

// The cells a screen can see: the window of map units under it, tested against the index. Frames
// drawn with the latitude correction skip the test (their horizontal scale varies with Y).
CellMask visibleMask(const Screen& screen, const MapFrame& frame, int64_t zoom)
{
    if (frame.latitudeScaling) {
        CellMask all;
        all.words.fill(~uint64_t{0});
        return all;
    }
    const int64_t x0 = int64_t{screen.originX} * zoom;
    const int64_t x1 = (int64_t{screen.width()} + screen.originX + 1) * zoom;
    int64_t y0 = int64_t{screen.originY} * zoom;
    int64_t y1 = (int64_t{screen.height()} + screen.originY + 1) * zoom;
    if (frame.flipY) {
        // Stored Y values are read as max Y - Y, so the window flips too.
        const int64_t maxY = frame.extent().maxY;
        std::tie(y0, y1) = std::pair{maxY - y1, maxY - y0};
    }
    return visibleCells(frame.vector.index, saturate(static_cast<double>(x0)), saturate(static_cast<double>(x1)),
                        saturate(static_cast<double>(y0)), saturate(static_cast<double>(y1)));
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
    const CellMask visible = visibleMask(screen, frame, zoom);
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
        if (!shapes.cells[i].intersects(visible))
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
