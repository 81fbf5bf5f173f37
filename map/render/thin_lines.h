#pragma once
// One-pixel solid lines written straight into an RGB32 picture.
//
// Street maps are polylines of many short segments; QPainter spends most of its time per segment
// in set-up, not in pixels. Drawing them here (clipped to the picture, Bresenham steps) costs a few
// nanoseconds per segment, so a zoomed view of a million-point map draws in a few milliseconds.

#include <QImage>
#include <QPoint>

namespace drawmap {

// Draws the polyline through `points` in `colour` (0xRRGGBB). Segments wholly outside the picture
// cost one test; coordinates may lie anywhere in the int range.
void drawThinPolyline(QImage& picture, const QPoint* points, int count, uint32_t colour);

} // namespace drawmap
