/*
 * Draws a frame's GPS units and objects as markers on a screen's surface with QPainter. Each unit
 * is placed either by longitude and latitude through markerPosition or by map X and Y through
 * mapToSurface. It is then culled against the screen, drawn as a circle and labelled with its name
 * converted from CP1251 text. Objects come after the lines of the selected ones, and selected
 * objects get a framed square and, when hinted, a hint box. Each drawing function saves and
 * restores the painter state, so callers can use them in any order.
 */
#include "map/render/marker_painter.h"

#include "map/core/coordinates.h"
#include "map/core/map_view.h"
#include "records/cp1251.h"

#include <QFontMetrics>

#include <algorithm>

namespace drawmap {

namespace {

// Converts CP1251 record text to a QString by way of UTF-8.
QString text(const std::string& cp1251)
{
    return QString::fromStdString(records::cp1251::toUtf8(cp1251));
}

constexpr int32_t OfflineGrey = 0x808080;
constexpr int UnitRadius = 10;
constexpr int UnitDotRadius = 5;
constexpr int PlainPointRadius = 6;
constexpr int UnitMargin = 5;

void drawCircle(QPainter& painter, int x, int y, int radius)
{
    painter.drawEllipse(QPoint(x, y), radius, radius);
}

// The label has a black one-pixel frame filled with the background colour. A followed unit's label
// goes to the top-right corner instead, with its right edge at width - 31, which stops 7 pixels
// short of the follow indicator's box at width - 24.
void drawUnitLabel(QPainter& painter, const Screen& screen, const GpsUnit& unit, int x, int y, bool followed)
{
    const QString name = text(unit.name);
    const QFontMetrics metrics(painter.font());
    const int tw = metrics.horizontalAdvance(name);
    const int th = metrics.height();
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(QColor::fromRgb(BackgroundColour));
    if (followed) {
        const int w = screen.width();
        painter.drawRect(QRect(QPoint(w - tw - 36, 4), QPoint(w - 31, th + 7)));
        painter.drawText(QRect(w - tw - 33, 6, tw + 2, th), Qt::AlignLeft | Qt::AlignTop, name);
        return;
    }
    painter.drawRect(QRect(QPoint(x + 11, y - 11), QPoint(x + tw + 14, y - 9 + th)));
    painter.save();
    // The clip sits one pixel inside the frame, so the name cannot paint over or past the border.
    painter.setClipRect(QRect(QPoint(x + 12, y - 10), QPoint(x + tw + 13, y - 10 + th)));
    painter.drawText(QRect(x + 13, y - 10, tw + 2, th), Qt::AlignLeft | Qt::AlignTop, name);
    painter.restore();
}

} // namespace

// Red comes from the lowest byte and blue from the third, so 0x0000FF gives (255, 0, 0); the top
// byte is ignored.
QColor recordColour(int32_t colour)
{
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

void drawGpsUnits(QPainter& painter, const Screen& screen, const MapFrame& frame, bool tileScreen)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const GpsUnit& unit : frame.gpsUnits) {
        if (!unit.visible)
            continue;
        int x = 0;
        int y = 0;
        if (tileScreen) {
            const MarkerPoint p = markerPosition(screen, unit.longitude, unit.latitude);
            x = p.x;
            y = p.y;
        } else {
            const SurfacePoint p = mapToSurface(screen, frame, unit.x, unit.y);
            x = p.x;
            y = p.y;
        }
        // Units more than UnitMargin pixels outside are skipped: x = -5 is still drawn, x = -6 is
        // not.
        if (x < -UnitMargin || y < -UnitMargin || x > screen.width() + UnitMargin || y > screen.height() + UnitMargin)
            continue;
        const QColor colour = recordColour(unit.colour);
        if (unit.type == GpsUnit::WithState) {
            // Stateful units are grey while the Online bit is clear and get a 4-pixel outline when
            // WideOutline is set.
            const QColor fill = (unit.state & GpsUnit::Online) ? colour : recordColour(OfflineGrey);
            painter.setPen(QPen(fill, (unit.state & GpsUnit::WideOutline) ? 4 : 1));
            painter.setBrush(fill);
            drawCircle(painter, x, y, UnitRadius);
            if (!unit.noCentreDot) {
                painter.setPen(QPen(Qt::white, 1));
                painter.setBrush(Qt::white);
                drawCircle(painter, x, y, UnitDotRadius);
            }
        } else {
            // Other units are drawn as an unfilled 10-pixel ring around a filled 6-pixel disc in
            // the unit's colour.
            painter.setPen(QPen(colour, 1));
            painter.setBrush(Qt::NoBrush);
            drawCircle(painter, x, y, UnitRadius);
            painter.setBrush(colour);
            drawCircle(painter, x, y, PlainPointRadius);
        }
        // A followedUnit of zero or less means no unit is followed, so an identifier of 0 never
        // matches.
        const bool followed = screen.tiles.followedUnit > 0 && unit.identifier == screen.tiles.followedUnit;
        // Labels are drawn without antialiasing, which is switched back on for the next unit's
        // circles.
        painter.setRenderHint(QPainter::Antialiasing, false);
        drawUnitLabel(painter, screen, unit, x, y, followed);
        painter.setRenderHint(QPainter::Antialiasing, true);
    }
    painter.restore();
}

void drawObjects(QPainter& painter, const Screen& screen, const MapFrame& frame, const MarkerSelection& selection)
{
    painter.save();
    // Selected lines come first, so they lie under the objects, and they are not culled against
    // the screen.
    for (const ObjectLine& line : frame.objectLines) {
        if (!selection.selected(line.number))
            continue;
        const MarkerPoint a = markerPosition(screen, line.longitude1, line.latitude1);
        const MarkerPoint b = markerPosition(screen, line.longitude2, line.latitude2);
        painter.setPen(QPen(recordColour(line.colour), 2));
        painter.drawLine(a.x, a.y, b.x, b.y);
    }
    for (const MapObject& object : frame.objects) {
        const MarkerPoint p = markerPosition(screen, object.longitude, object.latitude);
        // Objects more than 300 pixels outside the screen are skipped.
        if (p.x < -300 || p.y < -300 || p.x > screen.width() + 300 || p.y > screen.height() + 300)
            continue;
        const QColor colour = recordColour(object.colour);
        // A selected object gets a 15-pixel white-edged square with a black 13-pixel frame inside
        // it (a QRect built from two points includes both corners), then its hint box. The
        // ordinary 11-pixel square below is then drawn over its middle.
        if (selection.selected(object.number)) {
            painter.setPen(QPen(Qt::white, 1));
            painter.setBrush(colour);
            painter.drawRect(QRect(QPoint(p.x - 7, p.y - 7), QPoint(p.x + 7, p.y + 7)));
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRect(QPoint(p.x - 6, p.y - 6), QPoint(p.x + 6, p.y + 6)));
            if (selection.hinted(object.number))
                drawHintBox(painter, object, p.x, p.y);
        }
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(colour);
        painter.drawRect(QRect(QPoint(p.x - 5, p.y - 5), QPoint(p.x + 5, p.y + 5)));
    }
    painter.restore();
}

void drawHintBox(QPainter& painter, const MapObject& object, int x, int y)
{
    // The box height is 6 plus five rows of text height + 3, so a 13-pixel font gives 6 + 5 × 16 =
    // 86. The width is the widest line plus 6.
    const std::array<std::string, 5> lines = hintLines(object);
    std::array<QString, 5> texts;
    const QFontMetrics metrics(painter.font());
    int width = 0;
    int height = 6;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        texts[i] = text(lines[i]);
        width = std::max(width, metrics.horizontalAdvance(texts[i]));
        height += metrics.height() + 3;
    }
    width += 6;
    painter.save();
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(QColor(0xFF, 0xFF, 0x00));
    painter.drawRoundedRect(QRect(x + 12, y - 12, width, height), 10, 10);
    const int h = metrics.height();
    // Row tops step by h + 3 from y - 9, three pixels below the box top at y - 12. With h = 13
    // they are y - 9, y + 7, y + 23, y + 39 and y + 55.
    const int tops[5] = {y - 9, y - 6 + h, y - 3 + 2 * h, y + 3 * h, y + 4 * h + 3};
    for (std::size_t i = 0; i < texts.size(); ++i)
        painter.drawText(QRect(x + 15, tops[i], width, h), Qt::AlignLeft | Qt::AlignTop, texts[i]);
    painter.restore();
}

void drawFollowIndicator(QPainter& painter, const Screen& screen)
{
    // The indicator box spans x from width - 24 to width - 10 and y from 4 to 20.
    if (screen.tiles.followedUnit <= 0)
        return;
    const int w = screen.width();
    painter.save();
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    painter.drawRect(QRect(QPoint(w - 24, 4), QPoint(w - 10, 20)));
    // The bold font is set on a copy of the painter's font and is undone by restore.
    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(Qt::white);
    painter.drawText(QRect(w - 21, 5, 12, 15), Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8("Н"));
    painter.restore();
}

} // namespace drawmap
