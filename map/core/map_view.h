#pragma once
// The map view's state machine without widgets: screens laid out on an 8 x 8 grid, the map frames
// they show, zoom, keyboard, presses and the draw cycle. The render layer implements ViewSurfaces
// (per-screen pictures and the back buffer); a widget feeds input and time in and shows the result.

#include "map/core/coordinates.h"
#include "map/core/layout_grid.h"
#include "map/core/map_editor.h"
#include "map/core/map_frame.h"
#include "map/core/markers.h"
#include "map/core/screen.h"
#include "map/core/tile_placement.h"
#include "map/core/tile_queue.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace drawmap {

// What the core asks of the surfaces that hold the pictures.
class ViewSurfaces
{
public:
    virtual ~ViewSurfaces() = default;
    virtual bool canDraw() const = 0;
    // Sizes surfaces A and B of a screen and fills A with the background.
    virtual void sizeScreen(int screen, int width, int height) = 0;
    // Draws the screen's frame into its surface A (and B where the kind wants a copy).
    virtual void renderScreen(int screen) = 0;
    // Composes the dirty screens into the back buffer and shows it.
    virtual void present() = 0;
};

enum class MapKey { Other, KeypadPlus, KeypadMinus, F2, F11, Shift };

struct KeyModifiers
{
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

enum class MouseButton { Left, Right, Middle };

enum class ViewCursor { Default, Hand, SizeAll, Drag };

// The background colour of every screen, as 0xRRGGBB, and the colour between screens.
constexpr uint32_t BackgroundColour = 0xE9EFF2;
constexpr uint32_t GapColour = 0xC0C0C0;

// A quarter of a second as a fraction of a day: two presses closer than this are a double press.
constexpr double DoublePressDays = 0.25 / 86400.0;

class MapView
{
public:
    MapView();

    void setSurfaces(ViewSurfaces* surfaces) { m_surfaces = surfaces; }

    // Size of the control in pixels; applying the layout needs it.
    void setControlSize(int width, int height);
    int controlWidth() const { return m_width; }
    int controlHeight() const { return m_height; }

    // --- operations of the view
    void SetLayout(std::string_view layout);
    void ApplyLayout();
    void ResetView();
    void RenderScreen(int frame, int screen);
    void RedrawScreen(int screen);
    void Present();
    void ClearMapFrame(int frame);

    // Surface life cycle (the widget calls these when it is shown, hidden, or the display changes).
    void InitializeSurface();
    void RestoreSurface();
    void FinalizeSurface();

    // --- input
    // Returns true when the key was the view's.
    bool HandleKeyDown(MapKey key, KeyModifiers modifiers);
    void HandleKeyUp(MapKey key, KeyModifiers modifiers);
    void MouseDown(MouseButton button, KeyModifiers modifiers, int x, int y, double nowDays);
    // `rightHeld`, `leftHeld`: the buttons that are down (drags follow them).
    void MouseMove(int x, int y, bool rightHeld = false, bool leftHeld = false);
    // A release at (x, y); the form without a position takes the last pointer position.
    void MouseUp(MouseButton button, KeyModifiers modifiers, int x, int y);
    void MouseUp(MouseButton button);

    // One pass of the 5 ms draw cycle at local time `nowDays`.
    void TimerTick(double nowDays);

    // --- tile maps
    // Recomputes a screen's tiles (slots, cache, requests to come), renders and presents it.
    void PlaceTiles(int screen);
    void placeAllTiles();
    // Sets a screen's tile level and places its tiles; `report` raises OnSavePoint.
    void setLevel(int screen, int level, bool report = true);
    // Centres a tile screen on (longitude, latitude) at `level`.
    void setTileCentre(int screen, double longitude, double latitude, int level);
    // The disk cache of tiles (none when null), and whether the server can be asked for tiles now.
    void setTileCache(const TileDisk* disk) { m_tileDisk = disk; }
    void setOnline(bool online) { m_online = online; }
    bool online() const { return m_online; }
    void setWallClock(std::function<WallTime()> clock) { m_wallClock = std::move(clock); }
    // Received tiles go in here (from any thread).
    TileQueue& tileQueue() { return m_tileQueue; }
    // The zoom scale of the active tile screen shows while the pointer is over its strip.
    bool zoomScaleShown() const { return m_zoomScaleShown; }

    // --- markers: what the host puts on a frame (see markers.h). Each call replaces the frame's list
    // and redraws the screens that show the frame.
    void setObjects(int frame, std::vector<MapObject> objects);
    void setObjectLines(int frame, std::vector<ObjectLine> lines);
    void setGpsUnits(int frame, std::vector<GpsUnit> units);
    // The unit whose label a screen shows in its top-right corner (0: none, no follow indicator).
    void setFollowedUnit(int screen, int32_t identifier);
    // The selection table and hint list shared by every frame.
    MarkerSelection& markers() { return m_markers; }
    const MarkerSelection& markers() const { return m_markers; }

    // --- editing layers (see edit_records.h); each call redraws the screens of the frame.
    void setRegionDisplay(int frame, bool on);
    void setPath(int frame, int index, Path path);   // index 0..3
    void setPathButtons(int frame, bool on);
    // A highlight figure starts at full colour and fades out over twenty steps of 1/30 s.
    void addHighlight(int frame, HighlightFigure figure);
    // Renders every active screen that shows the frame.
    void redrawFrame(int frame);
    const MapEditor& editor() const { return m_editor; }

    // --- state for the renderer, the widget and tests
    Screen& screen(int index) { return m_screens[static_cast<std::size_t>(checkedScreen(index))]; }
    const Screen& screen(int index) const { return m_screens[static_cast<std::size_t>(checkedScreen(index))]; }
    MapFrame& frame(int index) { return m_frames[static_cast<std::size_t>(checkedFrame(index))]; }
    const MapFrame& frame(int index) const { return m_frames[static_cast<std::size_t>(checkedFrame(index))]; }
    const MapFrame& frameOf(int screenIndex) const { return frame(screen(screenIndex).frame); }

    const LayoutGrid& grid() const { return m_grid; }
    const std::string& layoutString() const { return m_layout; }
    int activeScreen() const { return m_activeScreen; }
    bool layoutEditMode() const { return m_layoutEdit; }
    bool screensFramed() const { return m_screensFramed; }
    void setScreensFramed(bool framed) { m_screensFramed = framed; }
    bool maximised() const { return m_maximised; }
    bool fullRedraw() const { return m_fullRedraw; }
    void clearFullRedraw() { m_fullRedraw = false; }
    bool redrawNeeded() const { return m_redrawNeeded; }
    void requestRedraw() { m_redrawNeeded = true; }
    ViewCursor cursor() const { return m_cursor; }
    void setCursor(ViewCursor cursor) { m_cursor = cursor; }
    void requestFullRedraw() { m_fullRedraw = true; m_redrawNeeded = true; }
    double now() const { return m_nowDays; }
    double lastPressTime() const { return m_lastPress; }
    // The screen whose rectangle holds control pixel (x, y), 0 when none.
    int screenAt(int x, int y) const;
    // The screen of the grid cell under (x, y) when it is active, 0 otherwise.
    int activeScreenOfCell(int x, int y) const;
    // Whether the pointer is over the top key panel of the screen, and which button slot.
    int keySlotAt(int screen, int x, int y) const;

    // --- events raised for a host (each only when set)
    std::function<void(const std::string& layout)> onSaveScreen;
    std::function<void(int msec)> onRefreshTime;
    std::function<void(int screen)> onScreensChanged;   // tiles of every screen must be re-placed
    // A tile request ("Get_OSM" container) to send to the server.
    std::function<void(const std::string& request)> onTileRequest;
    // A tile screen's level changed (longitude = latitude = 0, level = the new one) or its centre
    // moved (level 0).
    std::function<void(int screen, double longitude, double latitude, int level)> onSavePoint;
    // A press the view did not use itself (calibration, markers, editing hook in here).
    std::function<bool(MouseButton, KeyModifiers, int x, int y)> onPressHook;
    // OnSetObj: a right press on an object, with its number (the host typically opens its card).
    std::function<void(int number)> onSetObj;
    // OnFillObjNarvin: a Shift press on an object. The buffer has 1,000,000 entries, all 255 but the
    // clicked object's number, which is 0; the host writes 1 into the entries of the objects that
    // shall share the clicked object's new selection state.
    std::function<void(std::span<uint8_t> related)> onFillObjNarvin;
    // OnShowPathNapr, OnShowPathTitle: the path toggles "Направление" and "Надписи", with the new value.
    std::function<void(bool on)> onShowPathNapr;
    std::function<void(bool on)> onShowPathTitle;

private:
    static int checkedScreen(int index);
    static int checkedFrame(int index);
    void applyLayoutTo(bool render);
    void rebuildKeyLists(int screen);
    void selectScreenAt(int x, int y);
    void zoomActive(bool in);
    void fitActive();
    bool doublePress(MouseButton button, KeyModifiers modifiers, int x, int y, double nowDays);
    void toggleMaximise();
    void pressKeyPanel(int screen, int slot);
    bool surfacesReady() const { return m_surfaces && m_surfaces->canDraw(); }
    TileContext tileContext() const;
    void takeOneTile();
    void requestMissingTiles();
    bool pressZoomScale(int x, int y);
    void panTiles(int x, int y);
    void updateZoomScaleHover(int x, int y);
    void pressMarkers(MouseButton button, KeyModifiers modifiers, int x, int y);
    void redrawActiveScreens();

    ViewSurfaces* m_surfaces = nullptr;
    std::array<Screen, MaxScreens + 1> m_screens;   // 1..64; 0 unused
    std::array<MapFrame, MaxFrames + 1> m_frames;   // 0..64; frame 0 shows nothing
    LayoutGrid m_grid;
    std::string m_layout;
    std::string m_savedLayout;
    int m_width = 0;
    int m_height = 0;
    int m_activeScreen = 1;
    bool m_redrawNeeded = false;
    bool m_fullRedraw = false;
    bool m_layoutEdit = false;
    bool m_screensFramed = true;
    bool m_maximised = false;
    double m_lastPress = 0;
    double m_lastTickMark = 0;
    ViewCursor m_cursor = ViewCursor::Default;

    double m_nowDays = 0;
    const TileDisk* m_tileDisk = nullptr;
    bool m_online = true;
    std::function<WallTime()> m_wallClock = [] { return std::chrono::system_clock::now(); };
    TileQueue m_tileQueue;
    bool m_panning = false;
    int m_panX = 0;
    int m_panY = 0;
    bool m_zoomScaleShown = false;
    int m_pointerX = 0;
    int m_pointerY = 0;
    MarkerSelection m_markers;
    MapEditor m_editor;
};

// The zoom scale: 16 boxes down the left edge of a tile screen; box k (1..16) is level 19 - k.
constexpr int ZoomScaleBoxes = 16;
constexpr int ZoomScaleStripWidth = 20;
constexpr int ZoomScaleStripHeight = 136;
// The level of the box under screen pixel (x, y) (relative to the screen), 0 when none.
int zoomScaleLevelAt(int x, int y);

} // namespace drawmap
