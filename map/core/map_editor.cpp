/*
 * Turns pointer input on the view into edits: panning a screen, swapping the maps of two screens,
 * drawing, selecting and reshaping regions, dragging a zoom rectangle on vector maps, and carving
 * the layout grid. It also handles the path toggle boxes on tile screens and the timed blinking
 * and fading. A press chooses a Drag kind, move updates it and release finishes it; move drops a
 * drag whose button is no longer held. The edited region is held as frame and region indices plus
 * the screen it is edited on. Per-screen flags record region drawing in progress and whether the
 * last press fell inside the edited region.
 */
#include "map/core/map_editor.h"

#include "map/core/map_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace drawmap {

namespace {

bool rasterOrVector(const MapFrame& frame)
{
    return frame.kind == FrameKind::Raster || frame.kind == FrameKind::Vector;
}

bool near(const RegionVertex& a, const RegionVertex& b)
{
    // Compares map coordinates in 64 bits, so the difference of two extreme int32 values cannot
    // overflow. The reach is applied in map units here, while vertexAt applies it in pixels.
    return std::llabs(static_cast<int64_t>(a.x) - b.x) <= VertexReach
        && std::llabs(static_cast<int64_t>(a.y) - b.y) <= VertexReach;
}

RegionVertex mapPointAt(const MapView& view, int s, int x, int y)
{
    const Screen& sc = view.screen(s);
    const MapPoint p = screenToMap(sc, view.frame(sc.frame), x, y, true);
    return {p.x, p.y};
}

bool inside(const PixelRect& r, int x, int y)
{
    // All four edges count as inside.
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// The first vertex within reach of (x, y) (pixels, both axes), -1 none.
int vertexAt(const std::vector<SurfacePoint>& vertices, int x, int y)
{
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        // This is a square test on both axes, not a distance; when vertices overlap, the lowest
        // index wins.
        if (std::abs(vertices[i].x - x) <= VertexReach && std::abs(vertices[i].y - y) <= VertexReach)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

// ---------------------------------------------------------------- geometry

bool regionContains(const std::vector<RegionVertex>& points, double x, double y)
{
    // An even-odd test: each edge that straddles the point's height and crosses to its right flips
    // the result. For the square (0,0),(10,0),(10,10),(0,10) and the point (5,5), only the edge at
    // x = 10 counts, so the point is inside. An empty list is never inside.
    bool in = false;
    const std::size_t n = points.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = points[i].x, yi = points[i].y;
        const double xj = points[j].x, yj = points[j].y;
        // The straddle test comes first, so yj - yi is never zero in the division.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            in = !in;
    }
    return in;
}

int edgeAt(const std::vector<SurfacePoint>& vertices, int x, int y)
{
    const std::size_t n = vertices.size();
    if (n < 2)
        return -1;
    for (std::size_t k = 0; k < n; ++k) {
        // Edge k joins vertex k-1 to vertex k, and edge 0 joins the last vertex to the first;
        // insertVertexOnEdge uses the same numbering.
        const SurfacePoint& a = k == 0 ? vertices[n - 1] : vertices[k - 1];
        const SurfacePoint& b = vertices[k];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        // Coincident vertices form no edge.
        if (length <= 0)
            continue;
        const double sum = std::hypot(x - a.x, y - a.y) + std::hypot(x - b.x, y - b.y);
        // The point is on the edge when its distances to the two ends exceed the edge length by
        // less than half a pixel. For a = (0,0) and b = (10,0), the point (5,1) sums to 10.198 and
        // hits; (5,2) sums to 10.770 and misses.
        if (sum - length < 0.5)
            return static_cast<int>(k);
    }
    return -1;
}

void insertVertexOnEdge(std::vector<RegionVertex>& points, int edge)
{
    const auto n = static_cast<int>(points.size());
    if (n < 2 || edge < 0 || edge >= n)
        return;
    const RegionVertex a = edge == 0 ? points[static_cast<std::size_t>(n - 1)] : points[static_cast<std::size_t>(edge - 1)];
    const RegionVertex b = edge == 0 ? points.front() : points[static_cast<std::size_t>(edge)];
    // The midpoint is truncated: a = (0,0) and b = (5,3) give (2,1).
    const RegionVertex middle{static_cast<int32_t>(std::trunc(a.x + (b.x - a.x) / 2.0)),
                              static_cast<int32_t>(std::trunc(a.y + (b.y - a.y) / 2.0))};
    // Edge 0 closes the ring, so its midpoint goes after the last vertex rather than before the
    // first.
    points.insert(edge == 0 ? points.end() : points.begin() + edge, middle);
}

PixelRect normalisedRect(int x1, int y1, int x2, int y2)
{
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Gives the cells under the rectangle to one screen. Every screen found in those cells loses all
// its cells; then the lowest screen number no longer in the grid takes the chosen cells. For
// example, a rectangle over cells of screens 2 and 3 clears both, and if screens 1 and 4 remain,
// the cells get 2. Returns false when no cell is touched or no number is free; the grid may
// already be partly cleared then, which is why release carves a local copy.
bool carveLayout(LayoutGrid& grid, PixelRect rectangle, int width, int height)
{
    std::vector<std::pair<int, int>> cells;
    for (int c = 1; c <= GridSize; ++c) {
        for (int r = 1; r <= GridSize; ++r) {
            const PixelRect cell = LayoutGrid::cellRect(c, r, width, height);
            const int cx = static_cast<int>((c - 1) * width / GridSize + width / 16);
            const int cy = static_cast<int>((r - 1) * height / GridSize + height / 16);
            // A cell is taken when one of its corners or its centre lies in the rectangle; since
            // edges are shared and inclusive, a rectangle containing a grid corner picks all four
            // cells meeting there.
            if (inside(rectangle, cell.left, cell.top) || inside(rectangle, cell.right, cell.top)
                || inside(rectangle, cell.left, cell.bottom) || inside(rectangle, cell.right, cell.bottom)
                || inside(rectangle, cx, cy))
                cells.emplace_back(c, r);
        }
    }
    if (cells.empty())
        return false;
    std::array<bool, MaxScreens + 1> covered{};
    for (const auto& [c, r] : cells)
        covered[grid.at(c, r)] = true;
    // Cells of no screen are left alone.
    covered[0] = false;
    std::array<bool, MaxScreens + 1> used{};
    for (int c = 1; c <= GridSize; ++c) {
        for (int r = 1; r <= GridSize; ++r) {
            if (covered[grid.at(c, r)])
                grid.set(c, r, 0);
            used[grid.at(c, r)] = true;
        }
    }
    int free = 0;
    for (int s = 1; s <= MaxScreens && free == 0; ++s) {
        if (!used[static_cast<std::size_t>(s)])
            free = s;
    }
    if (free == 0)
        return false;
    for (const auto& [c, r] : cells)
        grid.set(c, r, static_cast<uint8_t>(free));
    return true;
}

// ---------------------------------------------------------------- path toggles

bool MapEditor::pathTogglesShown(const MapView& view, int s)
{
    const Screen& sc = view.screen(s);
    const MapFrame& fr = view.frame(sc.frame);
    // The toggles exist only on the active screen of a tile frame with path buttons on, and only
    // while some visible path has at least one segment.
    if (s != view.activeScreen() || fr.kind != FrameKind::Tiles || !fr.pathButtons)
        return false;
    return std::any_of(fr.paths.begin(), fr.paths.end(),
                       [](const Path& p) { return p.visible && p.points.size() >= 2; });
}

PixelRect MapEditor::naprBox(const Screen& sc)
{
    // Both boxes sit in the screen's bottom-right corner, in screen-relative pixels. This one is
    // 10 px from the right edge; the title box lies just left of it, with a 4 px gap.
    return {sc.width() - 84, sc.height() - 25, sc.width() - 10, sc.height() - 8};
}

PixelRect MapEditor::titleBox(const Screen& sc)
{
    return {sc.width() - 137, sc.height() - 25, sc.width() - 88, sc.height() - 8};
}

void MapEditor::pressPathToggles(MapView& view, int x, int y)
{
    const int s = view.activeScreen();
    if (!pathTogglesShown(view, s))
        return;
    const Screen& sc = view.screen(s);
    // Pointer coordinates arrive in control pixels, but the boxes are screen-relative.
    const int sx = x - sc.rect.left;
    const int sy = y - sc.rect.top;
    if (inside(naprBox(sc), sx, sy)) {
        m_showNapr = !m_showNapr;
        if (view.onShowPathNapr)
            view.onShowPathNapr(m_showNapr);
    } else if (inside(titleBox(sc), sx, sy)) {
        m_showTitle = !m_showTitle;
        if (view.onShowPathTitle)
            view.onShowPathTitle(m_showTitle);
    } else {
        // A press outside both boxes changes nothing and redraws nothing.
        return;
    }
    view.RedrawScreen(s);
}

// ---------------------------------------------------------------- regions

Region* MapEditor::editedRegion(MapView& view) const
{
    // The stored indices can outlive the region, for example after closing a short region pops it
    // from the list; this check turns them into null. The returned pointer lasts only until the
    // frame's region list changes.
    if (m_editRegion < 0 || m_editFrame <= 0)
        return nullptr;
    auto& regions = view.frame(m_editFrame).regions;
    if (static_cast<std::size_t>(m_editRegion) >= regions.size())
        return nullptr;
    return &regions[static_cast<std::size_t>(m_editRegion)];
}

std::vector<SurfacePoint> MapEditor::editedPixels(const MapView& view) const
{
    std::vector<SurfacePoint> pixels;
    // The const_cast only reuses the lookup; nothing is written through it here.
    Region* region = editedRegion(const_cast<MapView&>(view));
    if (region == nullptr || m_editScreen == 0)
        return pixels;
    const Screen& sc = view.screen(m_editScreen);
    // When the edited screen no longer shows the edited frame, there is nothing to hit.
    if (sc.frame != m_editFrame)
        return pixels;
    const MapFrame& fr = view.frame(sc.frame);
    for (const RegionVertex& v : region->points) {
        const SurfacePoint p = mapToSurface(sc, fr, v.x, v.y);
        // Shifted by the screen's rectangle into control pixels, the space of the pointer
        // coordinates that vertexAt and edgeAt compare against.
        pixels.push_back({p.x + sc.rect.left, p.y + sc.rect.top});
    }
    return pixels;
}

void MapEditor::stopEditing()
{
    // The frame and screen of the last edit are kept; only the region and the grab state are
    // cleared.
    m_editRegion = -1;
    m_grabbed = -1;
    m_hoveredEdge = -1;
    m_deleteOnRelease = false;
}

void MapEditor::notePress(MapView& view, int s, int x, int y)
{
    // Cleared first, so a press off the edited region never inherits an earlier true. pressRight
    // reads this flag to start a region move, and pressLeft reads it to withhold the zoom
    // rectangle.
    m_pressInside[index(s)] = false;
    Region* region = editedRegion(view);
    if (region == nullptr || s != m_editScreen || view.screen(s).frame != m_editFrame)
        return;
    const RegionVertex p = mapPointAt(view, s, x, y);
    m_pressInside[index(s)] = regionContains(region->points, p.x, p.y);
}

bool MapEditor::doublePress(MapView& view)
{
    Region* region = editedRegion(view);
    if (region == nullptr || m_hoveredEdge < 0)
        return false;
    // The edge is the one hover last found under the pointer.
    insertVertexOnEdge(region->points, m_hoveredEdge);
    m_hoveredEdge = -1;
    view.RedrawScreen(m_editScreen);
    view.Present();
    return true;
}

void MapEditor::selectRegions(MapView& view, int s, int x, int y)
{
    MapFrame& fr = view.frame(view.screen(s).frame);
    if (!rasterOrVector(fr) || fr.regions.empty())
        return;
    // The edited region stays selected while one of its vertices or edges is under the pointer.
    int kept = -1;
    if (editedRegion(view) != nullptr && s == m_editScreen && view.screen(s).frame == m_editFrame) {
        const std::vector<SurfacePoint> pixels = editedPixels(view);
        if (vertexAt(pixels, x, y) >= 0 || edgeAt(pixels, x, y) >= 0)
            kept = m_editRegion;
    }
    const RegionVertex p = mapPointAt(view, s, x, y);
    // While this screen is drawing a region, the last region is the one in progress, and a click
    // never selects it.
    const int drawn = m_drawing[index(s)] ? static_cast<int>(fr.regions.size()) - 1 : -1;
    int chosen = kept;
    for (std::size_t i = 0; i < fr.regions.size(); ++i) {
        Region& region = fr.regions[i];
        const int n = static_cast<int>(i);
        // Every region's flag is rewritten. All regions under the point are marked, but only one
        // becomes the edited region: the kept one, or else the one with the highest index.
        region.editing = n == kept || (n != drawn && regionContains(region.points, p.x, p.y));
        if (region.editing && kept < 0)
            chosen = n;   // the last one drawn, the one on top
    }
    const int oldFrame = m_editFrame;
    const int oldRegion = m_editRegion;
    m_editFrame = view.screen(s).frame;
    // Set to -1 when nothing is kept or hit, which ends editing.
    m_editRegion = chosen;
    // The grab and hover indices refer to the old region's vertices, so they are dropped when the
    // edited region changes.
    if (m_editRegion != oldRegion || m_editFrame != oldFrame) {
        m_grabbed = -1;
        m_hoveredEdge = -1;
        m_deleteOnRelease = false;
    }
    const int oldScreen = m_editScreen;
    m_editScreen = s;
    // The screen that lost the edit is redrawn too, since it no longer shows it.
    if (oldScreen != 0 && oldScreen != s)
        view.RedrawScreen(oldScreen);
    view.RedrawScreen(s);
}

void MapEditor::drawRegionPoint(MapView& view, int s, int x, int y)
{
    MapFrame& fr = view.frame(view.screen(s).frame);
    if (!fr.drawingMode || !rasterOrVector(fr))
        return;
    // No point is added while any region is selected for editing.
    if (std::any_of(fr.regions.begin(), fr.regions.end(), [](const Region& r) { return r.editing; }))
        return;
    const RegionVertex p = mapPointAt(view, s, x, y);
    bool& drawing = m_drawing[index(s)];
    // The flag is reset when the region list has been emptied in the meantime, so the next click
    // starts a new region instead of touching back().
    if (drawing && fr.regions.empty())
        drawing = false;
    if (!drawing) {
        Region region;
        region.created = true;
        region.blended = true;
        region.points.push_back(p);
        fr.regions.push_back(std::move(region));
        drawing = true;
    } else if (near(p, fr.regions.back().points.front())) {
        drawing = false;
        if (fr.regions.back().points.size() <= 2)
            fr.regions.pop_back();
    } else {
        fr.regions.back().points.push_back(p);
    }
    view.RedrawScreen(s);
    view.Present();
}

void MapEditor::hover(MapView& view, int x, int y)
{
    // Hover tracks only the edited region on its own screen; elsewhere the grab and edge indices
    // keep their last values.
    if (editedRegion(view) == nullptr || view.screenAt(x, y) != m_editScreen)
        return;
    const std::vector<SurfacePoint> pixels = editedPixels(view);
    m_grabbed = vertexAt(pixels, x, y);
    // A vertex under the pointer takes precedence over an edge.
    const int edge = m_grabbed >= 0 ? -1 : edgeAt(pixels, x, y);
    view.setCursor(m_grabbed >= 0 ? ViewCursor::SizeAll : ViewCursor::Default);
    // Redraws only when the hovered edge changes, not on every move.
    if (edge != m_hoveredEdge) {
        m_hoveredEdge = edge;
        view.RedrawScreen(m_editScreen);
    }
}

void MapEditor::moveVertex(MapView& view, int x, int y)
{
    Region* region = editedRegion(view);
    if (region == nullptr || m_grabbed < 0 || static_cast<std::size_t>(m_grabbed) >= region->points.size())
        return;
    auto& points = region->points;
    const std::size_t n = points.size();
    const auto g = static_cast<std::size_t>(m_grabbed);
    points[g] = mapPointAt(view, m_editScreen, x, y);
    // Neighbours wrap around the ring: the previous vertex of vertex 0 is the last one.
    const RegionVertex& previous = points[g == 0 ? n - 1 : g - 1];
    const RegionVertex& next = points[g + 1 == n ? 0 : g + 1];
    // A region keeps at least three vertices: below that it would no longer enclose anything.
    m_deleteOnRelease = n > 3 && (near(points[g], previous) || near(points[g], next));
    view.RedrawScreen(m_editScreen);
}

// ---------------------------------------------------------------- presses, moves, releases

bool MapEditor::pressRight(MapView& view, const KeyModifiers& modifiers, int s, int x, int y)
{
    if (s == 0)
        return false;
    m_startX = m_pointerX = x;
    m_startY = m_pointerY = y;
    m_dragScreen = s;
    // Alt starts a swap on any screen, before the region and pan checks.
    if (modifiers.alt) {
        m_drag = Drag::Swap;
        view.setCursor(ViewCursor::Drag);
        return true;
    }
    const MapFrame& fr = view.frame(view.screen(s).frame);
    if (m_pressInside[index(s)] && editedRegion(view) != nullptr) {
        // The vertices are copied at the press, so each move offsets from the original shape and
        // rounding does not add up across moves.
        m_moveCopy = editedRegion(view)->points;
        m_drag = Drag::RegionMove;
        return true;
    }
    if (rasterOrVector(fr) && s == view.activeScreen()) {
        m_drag = Drag::Pan;
        return true;
    }
    // No right drag starts for a press outside the edited region on a tile screen or on a screen
    // that is not active.
    return false;
}

void MapEditor::pressLeft(MapView& view, int s, int x, int y)
{
    m_startX = m_pointerX = x;
    m_startY = m_pointerY = y;
    m_dragScreen = s;
    if (view.layoutEditMode())
        m_drag = Drag::Layout;   // the rectangle may start over cells of no screen
    if (s == 0)
        return;
    // hover runs first, so m_grabbed names the vertex under the pointer. selectRegions then resets
    // it if the edited region changes, so a vertex drag starts only on the region already being
    // edited.
    hover(view, x, y);
    selectRegions(view, s, x, y);
    const MapFrame& fr = view.frame(view.screen(s).frame);
    if (view.layoutEditMode()) {
    } else if (m_grabbed >= 0 && s == m_editScreen && editedRegion(view) != nullptr) {
        m_drag = Drag::Vertex;
    } else if (fr.kind == FrameKind::Vector && !fr.drawingMode && !m_pressInside[index(s)]) {
        m_drag = Drag::ZoomRectangle;
    }
    // Called on every left press; it adds nothing outside drawing mode or while a region is
    // selected.
    drawRegionPoint(view, s, x, y);
}

void MapEditor::move(MapView& view, int x, int y, bool leftHeld, bool rightHeld)
{
    m_pointerX = x;
    m_pointerY = y;
    const bool rightDrag = m_drag == Drag::Pan || m_drag == Drag::Swap || m_drag == Drag::RegionMove;
    if ((rightDrag && !rightHeld) || (!rightDrag && m_drag != Drag::None && !leftHeld))
        m_drag = Drag::None;   // the release happened outside the view
    switch (m_drag) {
    case Drag::Pan: {
        Screen& sc = view.screen(m_dragScreen);
        const int dx = m_startX - x;
        const int dy = m_startY - y;
        // While panning, only the source rectangle shifts: a pointer moved 30 px right gives dx =
        // -30 and a source starting at -30. The origin changes only once, in finishPan.
        sc.source = PixelRect{dx, dy, dx + sc.width(), dy + sc.height()};
        sc.dirty = true;
        view.requestRedraw();
        return;
    }
    case Drag::RegionMove: {
        Region* region = editedRegion(view);
        // A size mismatch means the region changed since the press, and the move is then ignored.
        if (region == nullptr || region->points.size() != m_moveCopy.size())
            return;
        const RegionVertex from = mapPointAt(view, m_dragScreen, m_startX, m_startY);
        const RegionVertex to = mapPointAt(view, m_dragScreen, x, y);
        for (std::size_t i = 0; i < m_moveCopy.size(); ++i)
            region->points[i] = {m_moveCopy[i].x - (from.x - to.x), m_moveCopy[i].y - (from.y - to.y)};
        view.RedrawScreen(m_dragScreen);
        return;
    }
    case Drag::Vertex:
        moveVertex(view, x, y);
        return;
    case Drag::ZoomRectangle:
        // Only a repaint of the drag screen; the zoom changes on release.
        view.screen(m_dragScreen).dirty = true;
        view.requestRedraw();
        return;
    case Drag::Swap:
    case Drag::Layout:
        return;
    case Drag::None:
        break;
    }
    // With no drag, hover updates the grabbed vertex and the edge under the pointer, unless the
    // left button is down.
    if (!leftHeld)
        hover(view, x, y);
    if (m_drawing[index(view.screenAt(x, y))])
        view.RedrawScreen(view.screenAt(x, y));   // the line from the last vertex follows the pointer
}

void MapEditor::release(MapView& view, MouseButton button, const KeyModifiers& modifiers, int x, int y)
{
    m_pointerX = x;
    m_pointerY = y;
    const Drag drag = m_drag;
    // A region move needs no finishing, because its points already moved during the drag.
    if (button == MouseButton::Right && (drag == Drag::Pan || drag == Drag::Swap || drag == Drag::RegionMove)) {
        m_drag = Drag::None;
        if (drag == Drag::Pan)
            finishPan(view, x, y);
        else if (drag == Drag::Swap)
            finishSwap(view, x, y);
        view.setCursor(ViewCursor::Default);
        return;
    }
    // Other buttons, and right releases that end no right drag, change nothing.
    if (button != MouseButton::Left)
        return;
    m_drag = Drag::None;
    if (drag == Drag::Vertex) {
        Region* region = editedRegion(view);
        if (m_deleteOnRelease && region != nullptr && m_grabbed >= 0
            && static_cast<std::size_t>(m_grabbed) < region->points.size()) {
            // Removes the vertex that moveVertex flagged.
            region->points.erase(region->points.begin() + m_grabbed);
            m_grabbed = -1;
            view.RedrawScreen(m_editScreen);
        }
        m_deleteOnRelease = false;
    } else if (drag == Drag::Layout && modifiers.shift && (x != m_startX || y != m_startY)) {
        // A layout carve needs Shift and a pointer that moved. The view is fully redrawn whether
        // or not the carve succeeds, but SetLayout runs only on success.
        LayoutGrid grid = view.grid();
        if (carveLayout(grid, normalisedRect(m_startX, m_startY, x, y), view.controlWidth(), view.controlHeight()))
            view.SetLayout(grid.toString());
        view.requestFullRedraw();
    } else if (drag == Drag::ZoomRectangle) {
        finishZoomRectangle(view);
    }
    view.Present();
}

void MapEditor::finishPan(MapView& view, int x, int y)
{
    Screen& sc = view.screen(m_dragScreen);
    const MapFrame& fr = view.frame(sc.frame);
    const int dx = m_startX - x;
    const int dy = m_startY - y;
    if (fr.kind == FrameKind::Raster) {
        const double zoom = sc.rasterZoom();
        // On raster frames the pixel shift is scaled by the raster zoom and truncated: dx = 10,
        // zoom 2.5 and origin 100 give 125. Vector frames add the pixels directly.
        sc.originX = static_cast<int32_t>(std::trunc(dx * zoom + sc.originX));
        sc.originY = static_cast<int32_t>(std::trunc(dy * zoom + sc.originY));
    } else {
        sc.originX += dx;
        sc.originY += dy;
    }
    // The source returns to the whole screen, because the origin now holds the shift.
    sc.source = PixelRect{0, 0, sc.width(), sc.height()};
    screenCenterToMap(sc, fr);
    view.RedrawScreen(m_dragScreen);
    view.Present();
}

void MapEditor::finishSwap(MapView& view, int x, int y)
{
    const int target = view.screenAt(x, y);
    // A release over no screen, or over the starting screen, swaps nothing.
    if (target == 0 || target == m_dragScreen)
        return;
    Screen& a = view.screen(m_dragScreen);
    Screen& b = view.screen(target);
    // Each map takes its own view along: zoom, origin, centre and tile position.
    std::swap(a.frame, b.frame);
    std::swap(a.zoomVector, b.zoomVector);
    std::swap(a.zoomRaster, b.zoomRaster);
    std::swap(a.originX, b.originX);
    std::swap(a.originY, b.originY);
    std::swap(a.centreX, b.centreX);
    std::swap(a.centreY, b.centreY);
    std::swap(a.tiles, b.tiles);
    // The edited screen follows the edited frame to its new screen.
    if (m_editScreen == m_dragScreen || m_editScreen == target)
        m_editScreen = m_editScreen == target ? m_dragScreen : target;
    // The screens keep their rectangles; only what they show changes places.
    view.ApplyLayout();
    view.placeAllTiles();
    view.requestFullRedraw();
    view.Present();
}

void MapEditor::finishZoomRectangle(MapView& view)
{
    Screen& sc = view.screen(m_dragScreen);
    const MapFrame& fr = view.frame(sc.frame);
    const PixelRect r = zoomRectangle();
    if (fr.kind == FrameKind::Vector && r.width() >= MinZoomRectangle && r.height() >= MinZoomRectangle
        && sc.width() > 0 && sc.height() > 0) {
        // The rectangle fills the screen: the zoom grows by the larger of the two ratios.
        const MapPoint centre = screenToMap(sc, fr, (r.left + r.right) / 2, (r.top + r.bottom) / 2, false);
        const double ratio = std::max(static_cast<double>(r.width()) / sc.width(),
                                      static_cast<double>(r.height()) / sc.height());
        // The zoom value is multiplied by the larger ratio and rounded up, with a minimum of 1 and
        // with 0 read as 1. A 200 x 100 rectangle on an 800 x 600 screen gives ratios 0.25 and
        // 0.167, so a zoom of 8 becomes 2.
        sc.zoomVector = std::max(1, static_cast<int32_t>(std::ceil(std::max(sc.zoomVector, 1) * ratio)));
        centreOn(sc, fr, centre.x, centre.y);
    }
    // Redrawn whether or not the zoom changed.
    view.RedrawScreen(m_dragScreen);
}

// ---------------------------------------------------------------- timed changes

bool MapEditor::due(const MapView& view, double nowDays) const
{
    // Checks the same conditions under which advance makes a change.
    for (int f = 1; f <= MaxFrames; ++f) {
        const MapFrame& fr = view.frame(f);
        for (const Region& region : fr.regions) {
            // Blinking counts only on frames whose region display is on, as in advance.
            if (fr.regionDisplay && region.blinking && region.nextBlink <= nowDays)
                return true;
        }
        for (const HighlightFigure& figure : fr.figures) {
            if (figure.active && figure.nextStep <= nowDays)
                return true;
        }
    }
    return false;
}

void MapEditor::advance(MapView& view, double nowDays)
{
    for (int f = 1; f <= MaxFrames; ++f) {
        MapFrame& fr = view.frame(f);
        bool changed = false;
        for (Region& region : fr.regions) {
            if (!fr.regionDisplay || !region.blinking || region.nextBlink > nowDays)
                continue;
            // A current colour that matches neither of the two goes to colour1.
            region.currentColour = region.currentColour == region.colour1 ? region.colour2 : region.colour1;
            // The next blink is scheduled from now, not from the missed time, so late calls do not
            // catch up.
            region.nextBlink = nowDays + BlinkDays;
            changed = true;
        }
        for (HighlightFigure& figure : fr.figures) {
            if (!figure.active || figure.nextStep > nowDays)
                continue;
            if (figure.counter > 0)
                --figure.counter;
            // Starting from 20, a figure lasts 20 steps; one already at 0 just turns inactive.
            figure.active = figure.counter > 0;
            figure.nextStep = nowDays + HighlightStepDays;
            changed = true;
        }
        // Inactive figures are removed in the same pass, including any made inactive elsewhere.
        std::erase_if(fr.figures, [](const HighlightFigure& figure) { return !figure.active; });
        if (!changed)
            continue;
        // Only active screens showing this frame are redrawn, and only when something changed.
        for (int s = 1; s <= MaxScreens; ++s) {
            if (view.screen(s).active && view.screen(s).frame == f)
                view.RedrawScreen(s);
        }
    }
}

int32_t fadedColour(int32_t colour, int counter)
{
    int32_t result = 0;
    // Only the three low bytes are faded; the top byte of the colour is not carried over.
    for (int shift = 0; shift <= 16; shift += 8) {
        const int c = (colour >> shift) & 0xFF;
        // For the red byte of 0x0000FF (255) nothing changes. A zero byte gives 0 at counter 20,
        // 128 at counter 10 (255 - trunc(127.5)) and 255 at counter 0, so the figure fades to
        // white.
        const int faded = 255 - static_cast<int>(std::trunc((255 - c) / 20.0 * counter));
        result |= (std::clamp(faded, 0, 255) << shift);
    }
    return result;
}

} // namespace drawmap
