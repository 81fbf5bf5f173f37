#pragma once
// Draws the host's point data over a screen's surface: GPS units (tile and vector screens), and on
// tile screens the lines of selected objects, the objects with their hint boxes, and the follow
// indicator.

#include "map/core/map_frame.h"
#include "map/core/markers.h"
#include "map/core/screen.h"

#include <QColor>
#include <QPainter>

namespace drawmap {

// A record colour (red in the lowest byte) as a QColor.
QColor recordColour(int32_t colour);

// Every visible unit within 5 pixels of the screen; `tileScreen` places them by longitude and
// latitude, otherwise by their map X and Y.
void drawGpsUnits(QPainter& painter, const Screen& screen, const MapFrame& frame, bool tileScreen);

// The lines of selected objects, then every object in list order (hint boxes for hinted ones).
void drawObjects(QPainter& painter, const Screen& screen, const MapFrame& frame, const MarkerSelection& selection);

// The yellow box with the five lines of an object's hint, its corner at (x + 12, y - 12).
void drawHintBox(QPainter& painter, const MapObject& object, int x, int y);

// The black box with a white "Н" in the top-right corner while the screen follows a unit.
void drawFollowIndicator(QPainter& painter, const Screen& screen);

} // namespace drawmap
