/*
 * Converts between control pixels, raster image pixels and vector map units, and keeps a screen's
 * origin, stored centre and zoom consistent with each other. Each kind of frame has its own
 * formulas: a raster frame scales by the raster zoom; a vector frame scales by the integer vector
 * zoom, optionally flips Y against the extent; a latitude-scaled vector frame measures the
 * vertical value down from VerticalMax and widens X by the cosine table. Setters that move the
 * origin end by recomputing the centre from the truncated origin, so the stored centre matches
 * what is shown. Frames of any other kind are left unchanged, or map to the point (0, 0).
 */
#include "map/core/coordinates.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace drawmap {

namespace {

constexpr double Pi = 3.14159265358979323846;

// Truncation towards zero into the int32 range: map arithmetic on hostile extents or extreme zooms
// must saturate instead of being undefined.
int32_t trunc32(double value)
{
    // NaN is the only value that is unequal to itself; it becomes 0 instead of reaching std::trunc
    // and the casts.
    if (!(value == value))
        return 0;
    const double t = std::trunc(value);
    if (t >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (t <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(t);
}

int32_t clampVertical(double vertical, bool followingMouse)
{
    // The pointer may reach both ends of the range, but a screen centre keeps one unit inside it.
    const int32_t low = followingMouse ? 0 : 1;
    const int32_t high = followingMouse ? VerticalMax : VerticalMax - 1;
    return std::clamp(trunc32(vertical), low, high);
}

// Map units per horizontal pixel at vertical value L with the latitude correction.
double correctedScale(const Screen& screen, const MapFrame& frame, int32_t vertical)
{
    const double cosine = LatitudeTable::instance().at(vertical);
    // This reads the raw zoomVector, not zoomV, so a zoom of 0 gives a scale of 0 here. The cosine
    // is never below 1e-7, so the division is finite.
    return screen.zoomVector * static_cast<double>(frame.horizontalFactor) / cosine;
}

bool latitudeScaled(const MapFrame& frame)
{
    return frame.kind == FrameKind::Vector && frame.latitudeScaling;
}

double zoomV(const Screen& screen)
{
    return std::max<int32_t>(screen.zoomVector, 1);
}

} // namespace

LatitudeTable::LatitudeTable()
    : m_values(Size)
{
    for (int k = 0; k < Size; ++k)
        m_values[static_cast<std::size_t>(k)] = static_cast<float>(std::cos(k * Pi / 3'600'000.0));
}

const LatitudeTable& LatitudeTable::instance()
{
    static const LatitudeTable table;
    return table;
}

float LatitudeTable::at(int32_t vertical) const
{
    // Clamping first keeps the index within 0..900,000, which always fits the 900,001 entries.
    const int32_t index = std::clamp(vertical, 0, VerticalMax) / 100;
    // cos(90°) is zero in exact arithmetic; keep the divisor away from it.
    return std::max(m_values[static_cast<std::size_t>(index)], 1e-7f);
}

MapPoint screenToMap(const Screen& screen, const MapFrame& frame, int32_t x, int32_t y, bool followingMouse)
{
    const double dx = x - screen.rect.left;
    const double dy = y - screen.rect.top;
    if (frame.kind == FrameKind::Raster) {
        const double zoom = screen.rasterZoom();
        // Raster origins are image pixels: with zoom 2, origin 100 and dx 50, the map X is 200.
        return {trunc32(dx * zoom + screen.originX), trunc32(dy * zoom + screen.originY)};
    }
    if (frame.kind != FrameKind::Vector)
        return {};
    const double zoom = zoomV(screen);
    if (frame.latitudeScaling) {
        // The vertical value falls as the screen Y grows: with zoom 10, originY 0 and dy 3, it is
        // 90,000,000 − 30.
        const int32_t vertical = clampVertical(VerticalMax - std::trunc((dy + screen.originY) * zoom), followingMouse);
        // X needs the vertical value already found, because the correction depends on the latitude
        // of that row.
        return {trunc32(correctedScale(screen, frame, vertical) * (dx + screen.originX)), vertical};
    }
    int32_t mapY = trunc32((dy + screen.originY) * zoom);
    // Flipping measures Y up from the extent's top, so screen row 0 shows maxY.
    if (frame.flipY)
        mapY = trunc32(static_cast<double>(frame.extent().maxY) - mapY);
    return {trunc32((dx + screen.originX) * zoom), mapY};
}

// Inverts screenToMap up to truncation; a point and its round trip can differ by a unit or a
// pixel.
SurfacePoint mapToSurface(const Screen& screen, const MapFrame& frame, int32_t mapX, int32_t mapY)
{
    if (frame.kind == FrameKind::Raster) {
        const double zoom = screen.rasterZoom();
        return {trunc32((mapX - static_cast<double>(screen.originX)) / zoom),
                trunc32((mapY - static_cast<double>(screen.originY)) / zoom)};
    }
    const double zoom = zoomV(screen);
    if (latitudeScaled(frame)) {
        const double scale = correctedScale(screen, frame, mapY);
        return {trunc32(std::trunc(mapX / scale) - screen.originX),
                trunc32(std::trunc((VerticalMax - static_cast<double>(mapY)) / zoom) - screen.originY)};
    }
    // Only vector frames reach this line with flipY meaningful; the flip is the same reflection
    // screenToMap applies.
    const double y = frame.flipY ? static_cast<double>(frame.extent().maxY) - mapY : mapY;
    return {trunc32(std::trunc(mapX / zoom) - screen.originX), trunc32(std::trunc(y / zoom) - screen.originY)};
}

void screenCenterToMap(Screen& screen, const MapFrame& frame)
{
    const double halfWidth = screen.width() / 2.0;
    const double halfHeight = screen.height() / 2.0;
    if (frame.kind == FrameKind::Raster) {
        const double zoom = screen.rasterZoom();
        screen.centreX = trunc32(std::trunc(screen.width() * zoom / 2) + screen.originX);
        screen.centreY = trunc32(std::trunc(screen.height() * zoom / 2) + screen.originY);
        return;
    }
    if (frame.kind != FrameKind::Vector)
        return;
    const double zoom = zoomV(screen);
    if (frame.latitudeScaling) {
        // centreY is computed first, because the X scale of the centre row depends on it.
        screen.centreY = clampVertical(VerticalMax - std::trunc((halfHeight + screen.originY) * zoom), false);
        screen.centreX = trunc32(correctedScale(screen, frame, screen.centreY) * (halfWidth + screen.originX));
        return;
    }
    screen.centreX = trunc32((halfWidth + screen.originX) * zoom);
    screen.centreY = trunc32((halfHeight + screen.originY) * zoom);
}

void originFromCentre(Screen& screen, const MapFrame& frame)
{
    const double halfWidth = screen.width() / 2.0;
    const double halfHeight = screen.height() / 2.0;
    if (frame.kind == FrameKind::Raster) {
        const double zoom = screen.rasterZoom();
        screen.originX = trunc32(screen.centreX - std::trunc(screen.width() * zoom / 2));
        screen.originY = trunc32(screen.centreY - std::trunc(screen.height() * zoom / 2));
        return;
    }
    if (frame.kind != FrameKind::Vector)
        return;
    const double zoom = zoomV(screen);
    if (frame.latitudeScaling) {
        // Undoes screenCenterToMap: X is divided by the corrected scale of the centre row, and the
        // vertical value is turned back into a distance from VerticalMax.
        screen.originX = trunc32(screen.centreX / correctedScale(screen, frame, screen.centreY) - halfWidth);
        screen.originY = trunc32((VerticalMax - static_cast<double>(screen.centreY)) / zoom - halfHeight);
        return;
    }
    screen.originX = trunc32(screen.centreX / zoom - halfWidth);
    screen.originY = trunc32(screen.centreY / zoom - halfHeight);
}

void centreOn(Screen& screen, const MapFrame& frame, int32_t mapX, int32_t mapY)
{
    if (frame.kind == FrameKind::Raster) {
        const double zoom = screen.rasterZoom();
        screen.originX = trunc32(mapX - screen.width() / 2.0 * zoom);
        screen.originY = trunc32(mapY - screen.height() / 2.0 * zoom);
    } else if (frame.kind == FrameKind::Vector) {
        const double zoom = zoomV(screen);
        const double scaleX = latitudeScaled(frame) ? correctedScale(screen, frame, mapY) : zoom;
        screen.originX = trunc32(mapX / scaleX - screen.width() / 2.0);
        screen.originY = trunc32(mapY / zoom - screen.height() / 2.0);
    }
    // The origin was truncated, so the centre is recomputed from it rather than set to (mapX,
    // mapY).
    screenCenterToMap(screen, frame);
}

void fitToScreen(Screen& screen, const MapFrame& frame)
{
    if (screen.width() <= 0 || screen.height() <= 0)
        return;
    if (frame.kind == FrameKind::Raster) {
        const double byHeight = static_cast<double>(frame.imageHeight) / screen.height();
        const double byWidth = static_cast<double>(frame.imageWidth) / screen.width();
        // The larger ratio makes the whole image fit: for a 2000×1000 image on a 1000×1000 screen,
        // byWidth 2 wins over byHeight 1.
        screen.zoomRaster = static_cast<float>(byHeight > byWidth ? byHeight : byWidth);
        const double zoom = screen.rasterZoom();
        // Half the leftover span on each side centres the image; the origin goes negative along
        // the axis the image does not fill.
        screen.originX = trunc32((frame.imageWidth - screen.width() * zoom) / 2);
        screen.originY = trunc32((frame.imageHeight - screen.height() * zoom) / 2);
        screenCenterToMap(screen, frame);
        return;
    }
    if (frame.kind != FrameKind::Vector || !frame.extent().valid())
        return;
    const Extent& e = frame.extent();
    const double height = static_cast<double>(e.maxY) - e.minY;
    double widthRatio = (static_cast<double>(e.maxX) - e.minX) / screen.width();
    const int32_t middleY = trunc32((static_cast<double>(e.minY) + e.maxY) / 2);
    if (frame.latitudeScaling)
        widthRatio = widthRatio / frame.horizontalFactor * LatitudeTable::instance().at(middleY);
    // Truncation can leave the zoom slightly below the exact ratio, and the zoom is never below 1.
    screen.zoomVector = std::max(1, trunc32(std::max(height / screen.height(), widthRatio)));
    screen.centreX = trunc32((static_cast<double>(e.minX) + e.maxX) / 2);
    screen.centreY = middleY;
    // The origin is derived from the centre and then the centre is rederived, so both agree after
    // truncation.
    originFromCentre(screen, frame);
    screenCenterToMap(screen, frame);
}

bool zoomRasterIn(Screen& screen)
{
    float zoom = screen.rasterZoom();
    // Written negated so that a NaN zoom is refused too. A smaller raster zoom means fewer image
    // pixels per screen pixel, that is, larger.
    if (!(zoom > 0.3f))
        return false;
    zoom = zoom - 0.1f * zoom;
    screen.zoomRaster = zoom;
    return true;
}

bool zoomRasterOut(Screen& screen)
{
    float zoom = screen.rasterZoom();
    if (!(zoom < 100.0f))
        return false;
    zoom = zoom + 0.1f * zoom;
    screen.zoomRaster = zoom;
    return true;
}

bool zoomVectorIn(Screen& screen)
{
    const int32_t zoom = screen.zoomVector;
    // This holds only for a zoom of 1 or more.
    if (!(zoom - 0.05 * zoom > 0.15))
        return false;
    const auto step = static_cast<int32_t>(0.05 * zoom);
    screen.zoomVector = zoom - step;
    // Below 20 the 5% step truncates to 0: zoom 19 stays 19 and reports no change, while zoom 100
    // becomes 95.
    return step != 0;
}

bool vectorExtentFits(const Screen& screen, const MapFrame& frame)
{
    const Extent& e = frame.extent();
    if (!e.valid())
        return true;
    const double zoom = zoomV(screen);
    double width = (static_cast<double>(e.maxX) - e.minX) / zoom;
    if (frame.latitudeScaling) {
        const int32_t middleY = trunc32((static_cast<double>(e.minY) + e.maxY) / 2);
        width = width / frame.horizontalFactor * LatitudeTable::instance().at(middleY);
    }
    const double height = (static_cast<double>(e.maxY) - e.minY) / zoom;
    return width <= screen.width() && height <= screen.height();
}

bool zoomVectorOut(Screen& screen, const MapFrame& frame)
{
    // Zooming out stops once the whole extent is visible.
    if (vectorExtentFits(screen, frame))
        return false;
    constexpr int32_t Largest = 1 << 30;   // doubling beyond this would overflow
    const int32_t zoom = std::max(screen.zoomVector, 1);
    if (zoom >= Largest)
        return false;
    const auto step = static_cast<int32_t>(0.05 * zoom);
    // Small zooms would not move with a 5% step, so they double instead: 19 becomes 38, while 100
    // becomes 105.
    screen.zoomVector = step != 0 ? zoom + step : zoom * 2;
    return true;
}

} // namespace drawmap
