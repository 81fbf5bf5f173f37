/*
 * Paints a screen's part of a raster frame, the frame's calibration crosses and the top key
 * panel's buttons, each with its own QPainter on the image it is given. renderRaster turns the
 * screen's origin and zoom into a source rectangle of the picture and stretches that rectangle
 * over the whole surface. drawKeyButtons draws into the control's back buffer rather than a screen
 * surface, so it places boxes with the screen's rectangle in control coordinates.
 */
#include "map/render/raster_painter.h"

#include "map/core/coordinates.h"
#include "map/core/map_view.h"

#include <QPainter>

#include <cmath>

namespace drawmap {

void renderRaster(QImage& surface, const QImage& picture, const Screen& screen)
{
    // The source spans width × zoom picture pixels from the origin, with its far edge truncated to
    // a whole pixel. Width 400, zoom 1.5 and origin X 10 give trunc(610) - 10 = 600.
    const double zoom = screen.rasterZoom();
    const QRectF source(screen.originX, screen.originY, std::trunc(screen.width() * zoom + screen.originX) - screen.originX,
                        std::trunc(screen.height() * zoom + screen.originY) - screen.originY);
    // The background shows only where the picture does not reach; a screen inside the picture is
    // covered whole and needs no fill first.
    if (picture.isNull() || !QRectF(picture.rect()).contains(source))
        surface.fill(QColor::fromRgb(BackgroundColour));
    // A null picture leaves the surface filled with the background only.
    if (picture.isNull())
        return;
    QPainter painter(&surface);
    painter.drawImage(QRectF(0, 0, screen.width(), screen.height()), picture, source);
}

void drawCalibrationCrosses(QImage& surface, const Screen& screen, const MapFrame& frame)
{
    if (!frame.calibration.display || frame.calibration.points.empty())
        return;
    QPainter painter(&surface);
    painter.setPen(QPen(QColor(255, 0, 0), 2));
    for (const CalibrationRecord& point : frame.calibration.points) {
        // A point at exactly (0, 0) is skipped.
        if (point.x == 0 && point.y == 0)
            continue;
        const SurfacePoint at = mapToSurface(screen, frame, point.x, point.y);
        // Each cross has arms of 10 pixels on either side of the point, drawn with a 2-pixel red
        // pen.
        painter.drawLine(at.x, at.y + 10, at.x, at.y - 10);
        painter.drawLine(at.x - 10, at.y, at.x + 10, at.y);
    }
}

namespace {

// The key button's picture, drawn here instead of shipped: a raised (or sunk) square with a plus.
void drawKeyButton(QPainter& painter, const QRect& box, const KeyButton& button)
{
    // Pressed, hover and idle each have their own face colour. Light top and left edges with dark
    // bottom and right edges make the button look raised, and pressing swaps them.
    const QColor face = button.pressed ? QColor(0xC8, 0xD4, 0xE8) : (button.hover ? QColor(0xFF, 0xFF, 0xF0)
                                                                                   : QColor(0xF4, 0xF4, 0xF4));
    painter.fillRect(box, face);
    const QColor light(0xFF, 0xFF, 0xFF);
    const QColor dark(0x70, 0x70, 0x70);
    painter.setPen(button.pressed ? dark : light);
    painter.drawLine(box.topLeft(), box.topRight());
    painter.drawLine(box.topLeft(), box.bottomLeft());
    painter.setPen(button.pressed ? light : dark);
    painter.drawLine(box.bottomLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomRight());
    painter.setPen(QPen(QColor(0x20, 0x60, 0x20), 4));
    const QPoint c = box.center();
    painter.drawLine(c.x() - 9, c.y(), c.x() + 9, c.y());
    painter.drawLine(c.x(), c.y() - 9, c.x(), c.y() + 9);
}

} // namespace

void drawKeyButtons(QImage& target, const Screen& screen, const MapFrame& frame)
{
    // Only the top key list is drawn, and each entry is an index into the frame's top key buttons.
    const auto& list = screen.keyLists[static_cast<std::size_t>(KeySide::Top)];
    if (list.empty())
        return;
    QPainter painter(&target);
    for (std::size_t slot = 0; slot < list.size(); ++slot) {
        const KeyButton& button = frame.keys.top().buttons[static_cast<std::size_t>(list[slot])];
        // Slot 2 starts at left + KeyPanelInset + 2 × KeyButtonPitch, so neighbouring buttons are
        // 2 × KeyPanelInset apart.
        const QRect box(screen.rect.left + KeyPanelInset + static_cast<int>(slot) * KeyButtonPitch,
                        screen.rect.top + KeyPanelInset, KeyButtonPitch - 2 * KeyPanelInset,
                        KeyPanelHeight - KeyPanelInset);
        drawKeyButton(painter, box, button);
    }
}

} // namespace drawmap
