/*
 * Paints the editing layers with QPainter. Region vertices in map coordinates are turned into
 * surface pixels through mapToSurface, while tile paths are placed by longitude and latitude
 * through markerPosition. Stored text is CP1251 and is converted to UTF-8 before Qt draws it.
 * drawRegions and drawZoomRectangle open their own painter on the image they get; the other
 * functions draw with the caller's painter and save and restore its state around their work. The
 * state of region editing (which screen draws, which region is edited, the hovered edge, the
 * grabbed vertex, the pointer) is read from MapEditor.
 */
#include "map/render/edit_painter.h"

#include "map/core/coordinates.h"
#include "map/core/map_view.h"
#include "map/core/markers.h"
#include "map/render/marker_painter.h"
#include "records/cp1251.h"

#include <QFontMetrics>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace drawmap {

namespace {

QString text(const std::string& cp1251)
{
    return QString::fromStdString(records::cp1251::toUtf8(cp1251));
}

// Style numbers 1 to 7 choose a Qt pattern, with 1 leaving the region unfilled; 0 and anything
// above 7 give a solid fill.
Qt::BrushStyle brushStyle(uint8_t style)
{
    switch (style) {
    case 1: return Qt::NoBrush;
    case 2: return Qt::HorPattern;
    case 3: return Qt::VerPattern;
    case 4: return Qt::FDiagPattern;
    case 5: return Qt::BDiagPattern;
    case 6: return Qt::CrossPattern;
    case 7: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
    }
}

// Half side of the square vertex handle: each handle spans 4 pixels on either side of its vertex.
constexpr int HandleSize = 4;
constexpr int32_t YellowPoint = 0x00FFFF;
// Arrow length in pixels; it is also the length a segment must exceed before it gets an arrow or
// label, and the offset of the label from the segment start.
constexpr int ArrowLength = 14;
constexpr int ArrowHalfBase = 6;

QPolygon pixelsOf(const Screen& screen, const MapFrame& frame, const std::vector<RegionVertex>& points)
{
    QPolygon polygon;
    polygon.reserve(static_cast<int>(points.size()));
    for (const RegionVertex& v : points) {
        const SurfacePoint p = mapToSurface(screen, frame, v.x, v.y);
        polygon << QPoint(p.x, p.y);
    }
    return polygon;
}

// Which points of a tile path get arrows and labels: the last n, the recent ones, or all.
std::vector<bool> decorated(const Path& path)
{
    // With lastPointsOnly, only the last `keep` points stay marked: n = 10 and a count of 3 clear
    // indices 0 to 6. A negative count acts as 0, and a count of n or more leaves every point
    // marked.
    const std::size_t n = path.points.size();
    std::vector<bool> marks(n, true);
    if (path.lastPointsOnly) {
        const std::size_t keep = static_cast<std::size_t>(std::max(path.lastPointsCount, 0));
        for (std::size_t i = 0; i + keep < n; ++i)
            marks[i] = false;
    } else if (path.recentPointsOnly) {
        // front() needs a non-empty path; the only caller passes paths of at least two points. A
        // point is recent when its time is strictly later than the newest time minus
        // RecentPathDays.
        double newest = path.points.front().time;
        for (const PathPoint& p : path.points)
            newest = std::max(newest, p.time);
        for (std::size_t i = 0; i < n; ++i)
            marks[i] = path.points[i].time > newest - RecentPathDays;
    }
    return marks;
}

} // namespace

void drawRegions(QImage& surface, const Screen& screen, int screenIndex, const MapFrame& frame, const MapEditor& editor)
{
    if (!frame.regionDisplay || frame.regions.empty())
        return;
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const bool drawingHere = editor.drawing(screenIndex);
    const bool editHere = editor.editScreen() == screenIndex && editor.editFrame() == screen.frame;
    for (std::size_t i = 0; i < frame.regions.size(); ++i) {
        const Region& region = frame.regions[i];
        const QPolygon polygon = pixelsOf(screen, frame, region.points);
        if (polygon.isEmpty())
            continue;
        // When a region is being drawn on this screen, the last region in the list is the one in
        // progress, so it is drawn open. The pointer is turned from window pixels into surface
        // pixels by subtracting the screen's top-left corner.
        if (drawingHere && i + 1 == frame.regions.size()) {
            // The region being drawn: open, a ring at its start, a line to the pointer.
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(polygon);
            painter.drawEllipse(polygon.front(), 4, 4);
            painter.drawLine(polygon.back(),
                             QPoint(editor.pointerX() - screen.rect.left, editor.pointerY() - screen.rect.top));
            continue;
        }
        // Blinking regions are filled with their current colour instead of colour1. Opacity is
        // reset after the fill so the handles and highlighted edge below are drawn opaque.
        const int32_t fill = region.blinking ? region.currentColour : region.colour1;
        painter.setOpacity(region.blended ? 0.5 : 1.0);
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(QBrush(recordColour(fill), brushStyle(region.brushStyle)));
        painter.drawPolygon(polygon, Qt::OddEvenFill);
        painter.setOpacity(1.0);
        // Handles appear only on the edited region, and only on the screen and frame the editor is
        // editing.
        if (!editHere || static_cast<int>(i) != editor.editRegion())
            continue;
        const int edge = editor.hoveredEdge();
        // Edge k is the segment from vertex k-1 to vertex k, and edge 0 is the closing segment.
        // With 4 vertices, edge 0 joins vertex 3 to vertex 0.
        if (edge >= 0 && edge < polygon.size()) {
            const QPoint a = edge == 0 ? polygon.back() : polygon[edge - 1];
            painter.setPen(QPen(Qt::black, 2));
            painter.drawLine(a, polygon[edge]);
        }
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(QColor::fromRgb(BackgroundColour));
        for (const QPoint& p : polygon)
            painter.drawRect(QRect(QPoint(p.x() - HandleSize, p.y() - HandleSize), QPoint(p.x() + HandleSize, p.y() + HandleSize)));
        const int grabbed = editor.grabbedVertex();
        // The delete label is boxed 2 pixels below and right of the grabbed vertex, sized from the
        // font's metrics plus 6 pixels of width and 2 of height.
        if (editor.deleteOnRelease() && grabbed >= 0 && grabbed < polygon.size()) {
            const QString label = QString::fromUtf8("Удалить");
            const QFontMetrics metrics(painter.font());
            const QPoint at = polygon[grabbed] + QPoint(2, 2);
            const QRect box(at, QSize(metrics.horizontalAdvance(label) + 6, metrics.height() + 2));
            painter.setBrush(Qt::white);
            painter.drawRect(box);
            painter.drawText(box, Qt::AlignCenter, label);
        }
    }
}

void drawPlainPaths(QPainter& painter, const Screen& screen, const MapFrame& frame)
{
    painter.save();
    // Opaque background mode paints the label text over a background-coloured box.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(QColor::fromRgb(BackgroundColour));
    for (const Path& path : frame.paths) {
        if (!path.visible || path.points.size() < 2)
            continue;
        QPoint previous;
        for (std::size_t i = 0; i < path.points.size(); ++i) {
            const SurfacePoint s = mapToSurface(screen, frame, path.points[i].x, path.points[i].y);
            const QPoint p(s.x, s.y);
            // The first point only seeds `previous`. Each later point gets the segment from the
            // point before it, a circle of radius 5, and its label in a 400×40 box offset 5
            // pixels.
            if (i > 0) {
                painter.setPen(QPen(QColor(255, 0, 0), 1));
                painter.setBrush(Qt::NoBrush);
                painter.drawLine(previous, p);
                painter.drawEllipse(p, 5, 5);
                painter.setPen(Qt::black);
                painter.drawText(QRect(p.x() + 5, p.y() + 5, 400, 40), Qt::AlignLeft | Qt::AlignTop,
                                 text(path.points[i].label));
            }
            previous = p;
        }
    }
    painter.restore();
}

void drawTilePaths(QPainter& painter, const Screen& screen, const MapFrame& frame, bool arrows, bool titles)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QFont bold = painter.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (const Path& path : frame.paths) {
        if (!path.visible || path.points.size() < 2)
            continue;
        const std::vector<bool> marks = decorated(path);
        const QString label = text(path.label);
        const int labelWidth = metrics.horizontalAdvance(label);
        for (std::size_t i = 1; i < path.points.size(); ++i) {
            const PathPoint& from = path.points[i - 1];
            const PathPoint& to = path.points[i];
            // Unlike plain paths, tile paths are placed from longitude and latitude, and each
            // segment takes the colour of its end point.
            const MarkerPoint a = markerPosition(screen, from.longitude, from.latitude);
            const MarkerPoint b = markerPosition(screen, to.longitude, to.latitude);
            const QColor colour = recordColour(to.colour);
            painter.setPen(QPen(colour, 2));
            painter.drawLine(a.x, a.y, b.x, b.y);
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            // marks[i] belongs to the end point of the segment. Unmarked segments, and segments no
            // longer than ArrowLength, get only the line; this also keeps the division below away
            // from zero.
            if (!marks[i] || length <= ArrowLength)
                continue;
            // For a = (0,0) and b = (100,0): ux = 1 and uy = 0, `across` is (0,6), and the arrow
            // triangle is (0,6), (14,0), (0,-6), sitting at the segment's start.
            const double ux = (b.x - a.x) / length;
            const double uy = (b.y - a.y) / length;
            if (arrows) {
                const QPointF base(a.x, a.y);
                const QPointF across(-uy * ArrowHalfBase, ux * ArrowHalfBase);
                const QPointF tip = base + QPointF(ux * ArrowLength, uy * ArrowLength);
                painter.setBrush(colour);
                painter.drawPolygon(QPolygonF{base + across, tip, base - across});
            }
            // The label is drawn only when the segment is longer than the label plus the arrow. It
            // is rotated to the segment's angle (atan2 converted to degrees) and drawn starting
            // ArrowLength along the segment, 3 pixels above the line.
            if (titles && !label.isEmpty() && length > labelWidth + ArrowLength) {
                painter.save();
                painter.translate(a.x, a.y);
                painter.rotate(std::atan2(uy, ux) * 180.0 / 3.14159265358979);
                painter.setFont(bold);
                // End points whose colour equals YellowPoint get black text; all other colours get
                // white.
                painter.setPen(to.colour == YellowPoint ? Qt::black : Qt::white);
                painter.drawText(QPointF(ArrowLength, -3), label);
                painter.restore();
            }
        }
    }
    painter.restore();
}

void drawPathToggles(QPainter& painter, const Screen& screen, bool arrows, bool titles)
{
    painter.save();
    // Each toggle is a white box with a black outline; its caption is black when the toggle is on
    // and grey when it is off.
    const auto box = [&](const PixelRect& r, const QString& caption, bool on) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::white);
        painter.drawRect(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)));
        painter.setPen(on ? QColor(Qt::black) : recordColour(0x808080));
        painter.drawText(QRect(r.left + 4, r.top + 2, r.width(), r.height()), Qt::AlignLeft | Qt::AlignTop, caption);
    };
    box(MapEditor::naprBox(screen), QString::fromUtf8("Направление"), arrows);
    box(MapEditor::titleBox(screen), QString::fromUtf8("Надписи"), titles);
    painter.restore();
}

void drawHighlights(QPainter& painter, const MapFrame& frame)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    for (const HighlightFigure& figure : frame.figures) {
        if (!figure.active || figure.points.empty())
            continue;
        // The outline colour is faded according to the figure's counter through fadedColour.
        painter.setPen(QPen(recordColour(fadedColour(figure.colour, figure.counter)), 2));
        // A rectangle figure needs two points and uses the first two as corners, normalised so any
        // corner order works. Every other figure, and a rectangle with fewer than two points, is
        // drawn as a polyline through its points.
        if (figure.type == HighlightFigure::Rectangle && figure.points.size() >= 2) {
            const HighlightPoint& a = figure.points[0];
            const HighlightPoint& b = figure.points[1];
            painter.drawRect(QRect(QPoint(a.x, a.y), QPoint(b.x, b.y)).normalized());
        } else {
            QPolygon line;
            for (const HighlightPoint& p : figure.points)
                line << QPoint(p.x, p.y);
            painter.drawPolyline(line);
        }
    }
    painter.restore();
}

void drawZoomRectangle(QImage& back, const PixelRect& r)
{
    QPainter painter(&back);
    // With the XOR raster operation the white dotted pen inverts the pixels under it, so the
    // rectangle shows over any map colour.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)));
}

} // namespace drawmap
