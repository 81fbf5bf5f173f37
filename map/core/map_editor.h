#pragma once
// Editing with the mouse: regions (drawing, selection, vertex grab, move, delete and insert, moving
// the whole region), the path toggles, panning raster and vector screens by the right button,
// swapping the maps of two screens (Alt + right drag), carving a screen out of the layout grid
// (Shift rectangle in layout-edit mode), the zoom rectangle of vector screens, and the timed
// changes: blinking regions and fading highlight figures.
//
// MapView owns one editor and calls it from MouseDown, MouseMove, MouseUp and TimerTick; the
// renderer reads its state to draw the overlays.

#include "map/core/coordinates.h"
#include "map/core/edit_records.h"
#include "map/core/layout_grid.h"
#include "map/core/screen.h"

#include <array>
#include <cstdint>
#include <vector>

namespace drawmap {

class MapView;
struct KeyModifiers;
enum class MouseButton;

// A vertex is grabbed, and a drawn region closed, within this many pixels / map units.
constexpr int VertexReach = 4;
// A zoom rectangle smaller than this (pixels, either side) is taken as a click and zooms nothing.
constexpr int MinZoomRectangle = 8;
constexpr double BlinkDays = 1.0 / 86400.0;

// --- geometry used by the editor (pure, tested on their own)

// Even-odd crossing test of a point against a polygon in map units.
bool regionContains(const std::vector<RegionVertex>& points, double x, double y);
// The hovered edge under (x, y) among pixel vertices: -1 none, 0 the closing edge (last to first),
// k the edge from vertex k-1 to vertex k. The pointer lies on an edge when its distances to the two
// ends add up to less than the edge's length + 0.5.
int edgeAt(const std::vector<SurfacePoint>& vertices, int x, int y);
// Inserts a vertex at the middle of edge `edge` (as edgeAt numbers them).
void insertVertexOnEdge(std::vector<RegionVertex>& points, int edge);
// The layout-edit rectangle (control pixels, any two corners): every screen that covers a cell with
// a corner or its centre inside loses all its cells, then the first screen number left without cells
// takes every such cell. Returns false when nothing changed.
bool carveLayout(LayoutGrid& grid, PixelRect rectangle, int width, int height);
// The rectangle of two corners, left <= right and top <= bottom.
PixelRect normalisedRect(int x1, int y1, int x2, int y2);

class MapEditor
{
public:
    // --- steps of a press, in the order MouseDown calls them
    // A left press on one of the path toggles of the active tile screen (does not end the press).
    void pressPathToggles(MapView& view, int x, int y);
    // Records whether the press lies inside the edited region (the right button moves it then).
    void notePress(MapView& view, int screen, int x, int y);
    // A double press while an edge of the edited region is hovered inserts a vertex; true if it did.
    bool doublePress(MapView& view);
    // Right button: a screen swap with Alt, a move of the edited region from inside it, otherwise a
    // pan of a raster or vector screen. Returns true when a drag started.
    bool pressRight(MapView& view, const KeyModifiers& modifiers, int screen, int x, int y);
    // Left button: region selection, the layout rectangle or the zoom rectangle, then region drawing.
    void pressLeft(MapView& view, int screen, int x, int y);

    void move(MapView& view, int x, int y, bool leftHeld, bool rightHeld);
    void release(MapView& view, MouseButton button, const KeyModifiers& modifiers, int x, int y);

    // Timed changes: whether a blink or a highlight step is due, and taking them (screens of the
    // frames concerned are rendered again).
    bool due(const MapView& view, double nowDays) const;
    void advance(MapView& view, double nowDays);

    // --- state for the renderer and tests
    int editScreen() const { return m_editScreen; }
    int editFrame() const { return m_editFrame; }
    int editRegion() const { return m_editRegion; }
    int grabbedVertex() const { return m_grabbed; }
    int hoveredEdge() const { return m_hoveredEdge; }
    bool deleteOnRelease() const { return m_deleteOnRelease; }
    bool drawing(int screen) const { return m_drawing[index(screen)]; }
    bool dragInProgress() const { return m_drag != Drag::None; }
    bool swapping() const { return m_drag == Drag::Swap; }
    int pointerX() const { return m_pointerX; }
    int pointerY() const { return m_pointerY; }
    bool showPathNapr() const { return m_showNapr; }
    bool showPathTitle() const { return m_showTitle; }
    // The zoom rectangle being dragged (control pixels), when there is one.
    bool zoomRectangleShown() const { return m_drag == Drag::ZoomRectangle; }
    PixelRect zoomRectangle() const { return normalisedRect(m_startX, m_startY, m_pointerX, m_pointerY); }
    // Whether the path toggles show on a screen, and their boxes (surface pixels).
    static bool pathTogglesShown(const MapView& view, int screen);
    static PixelRect naprBox(const Screen& screen);
    static PixelRect titleBox(const Screen& screen);

private:
    enum class Drag { None, Pan, Swap, RegionMove, Vertex, ZoomRectangle, Layout };
    static std::size_t index(int s) { return static_cast<std::size_t>(s >= 0 && s <= MaxScreens ? s : 0); }
    Region* editedRegion(MapView& view) const;
    std::vector<SurfacePoint> editedPixels(const MapView& view) const;
    void selectRegions(MapView& view, int screen, int x, int y);
    void drawRegionPoint(MapView& view, int screen, int x, int y);
    void hover(MapView& view, int x, int y);
    void moveVertex(MapView& view, int x, int y);
    void stopEditing();
    void finishPan(MapView& view, int x, int y);
    void finishSwap(MapView& view, int x, int y);
    void finishZoomRectangle(MapView& view);

    int m_editScreen = 0;
    int m_editFrame = 0;
    int m_editRegion = -1;
    int m_grabbed = -1;
    int m_hoveredEdge = -1;
    bool m_deleteOnRelease = false;
    std::array<bool, MaxScreens + 1> m_drawing{};
    std::array<bool, MaxScreens + 1> m_pressInside{};
    Drag m_drag = Drag::None;
    int m_dragScreen = 0;
    int m_startX = 0;
    int m_startY = 0;
    int m_pointerX = 0;
    int m_pointerY = 0;
    std::vector<RegionVertex> m_moveCopy;
    bool m_showNapr = false;
    bool m_showTitle = false;
};

} // namespace drawmap
