#pragma once
// Draws the editing layers over a screen's surface: regions (with the edited region's handles, its
// hovered edge and the "Удалить" mark), the host's paths on raster, vector and tile screens, the path
// toggles, highlight figures, and the zoom rectangle over the back buffer.

#include "map/core/map_editor.h"
#include "map/core/map_frame.h"
#include "map/core/screen.h"

#include <QImage>
#include <QPainter>

namespace drawmap {

// `screenIndex` tells whether the screen is the edit screen and whether a region is drawn on it.
void drawRegions(QImage& surface, const Screen& screen, int screenIndex, const MapFrame& frame,
                 const MapEditor& editor);

// Paths of raster and vector screens: red segments, a circle and the label at every later point.
void drawPlainPaths(QPainter& painter, const Screen& screen, const MapFrame& frame);

// Paths of tile screens: segments, with direction arrows and labels along them when switched on.
void drawTilePaths(QPainter& painter, const Screen& screen, const MapFrame& frame, bool arrows, bool titles);

// The "Направление" and "Надписи" boxes at the bottom right of a tile screen.
void drawPathToggles(QPainter& painter, const Screen& screen, bool arrows, bool titles);

// Active highlight figures, faded by their step counter.
void drawHighlights(QPainter& painter, const MapFrame& frame);

// The dotted zoom rectangle in inverting pen over the back buffer (control pixels).
void drawZoomRectangle(QImage& back, const PixelRect& rectangle);

} // namespace drawmap
