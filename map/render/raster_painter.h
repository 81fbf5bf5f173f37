#pragma once
// Draws a raster frame onto a screen's surface: the image rectangle under the screen, stretched.

#include "map/core/map_frame.h"
#include "map/core/screen.h"

#include <QImage>

namespace drawmap {

void renderRaster(QImage& surface, const QImage& picture, const Screen& screen);

// The red crosses of a frame's calibration points, drawn while the frame's display flag is set.
void drawCalibrationCrosses(QImage& surface, const Screen& screen, const MapFrame& frame);

// The top key panel's buttons of a screen at its top-left corner of the control's back buffer.
void drawKeyButtons(QImage& target, const Screen& screen, const MapFrame& frame);

} // namespace drawmap
