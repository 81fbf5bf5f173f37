/*
 * MapView ties the screens of the control to their frames. The layout grid decides which screens
 * are active and what their pixel rectangles are, and each change of layout resizes, renders and
 * recentres the active screens on the surfaces. Keyboard, mouse and timer events from the host
 * enter through HandleKeyDown, MouseDown, MouseMove, MouseUp and TimerTick, and mouse presses pass
 * the marker, key-panel and editor handlers before the view's own zoom, pan and maximise actions.
 * Rendering marks screens dirty and sets m_redrawNeeded; Present shows the result. TimerTick also
 * runs deferred renders, stores one received tile per tick, requests missing tiles and steps the
 * editor's timed changes.
 */
#include "map/core/map_view.h"

#include "map/core/tile_math.h"
#include "map/core/tile_messages.h"

#include <algorithm>

namespace drawmap {

namespace {

// One second in the day units of nowDays; TimerTick forces a present at least this often.
constexpr double OneSecondDays = 1.0 / 86400.0;

} // namespace

// Starts with screen 1 selected and a single-screen layout in the grid; nothing is sized or
// rendered until a layout is applied.
MapView::MapView()
{
    m_screens[1].selected = true;
    m_layout = singleScreenLayout();
    m_grid.parse(m_layout);
}

// Indices outside 1..MaxScreens map to 0, a slot that every screen loop here skips by starting at
// 1.
int MapView::checkedScreen(int index)
{
    return (index >= 1 && index <= MaxScreens) ? index : 0;
}

// Frame indices outside 0..MaxFrames map to 0; unlike screens, 0 itself is accepted as given.
int MapView::checkedFrame(int index)
{
    return (index >= 0 && index <= MaxFrames) ? index : 0;
}

void MapView::setControlSize(int width, int height)
{
    // Negative sizes are clamped to 0 before the layout is reapplied with rendering.
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    ApplyLayout();
}

void MapView::SetLayout(std::string_view layout)
{
    m_grid.parse(layout);
    ApplyLayout();
}

void MapView::ApplyLayout()
{
    applyLayoutTo(true);
}

// Each screen's rectangle becomes the bounding box of the grid cells holding its number.
// Rectangles start inverted (left/top 100000, right/bottom 0) so the first cell sets them, and
// screens with no cell stay inactive. Only with render true and surfaces ready are active screens
// resized, given a full source rectangle, rendered and marked ready and dirty.
void MapView::applyLayoutTo(bool render)
{
    for (int s = 1; s <= MaxScreens; ++s) {
        Screen& sc = m_screens[static_cast<std::size_t>(s)];
        sc.rect = PixelRect{100000, 100000, 0, 0};
        sc.active = false;
    }
    for (int column = 1; column <= GridSize; ++column) {
        for (int row = 1; row <= GridSize; ++row) {
            const int s = m_grid.at(column, row);
            if (s == 0)
                continue;
            Screen& sc = m_screens[static_cast<std::size_t>(s)];
            const PixelRect cell = LayoutGrid::cellRect(column, row, m_width, m_height);
            sc.active = true;
            sc.rect.left = std::min(sc.rect.left, cell.left);
            sc.rect.top = std::min(sc.rect.top, cell.top);
            sc.rect.right = std::max(sc.rect.right, cell.right);
            sc.rect.bottom = std::max(sc.rect.bottom, cell.bottom);
        }
    }
    // The layout string is read back from the grid so it matches what the grid holds after
    // parsing.
    m_layout = m_grid.toString();
    for (int s = 1; s <= MaxScreens; ++s) {
        Screen& sc = m_screens[static_cast<std::size_t>(s)];
        if (!sc.active)
            continue;
        // A screen whose top edge lies within 9 pixels of the control's top counts as touching the
        // top.
        sc.touchesTop = sc.rect.top <= 9;
        rebuildKeyLists(s);
        if (!render || !surfacesReady())
            continue;
        m_surfaces->sizeScreen(s, sc.width(), sc.height());
        sc.source = PixelRect{0, 0, sc.width(), sc.height()};
        m_surfaces->renderScreen(s);
        screenCenterToMap(sc, frame(sc.frame));
        sc.ready = true;
        sc.dirty = true;
        m_redrawNeeded = true;
    }
}

// Lists, per side, the indices of visible buttons of shown panels that fit. A horizontal side
// stops once (count - 1) + left + 100 is no longer below right, a vertical side the same with top
// + 80 against bottom. E.g. left 0, right 100: the first button gives -1 + 0 + 100 = 99 < 100 and
// is listed, the second gives 100, so the list stops at one button.
void MapView::rebuildKeyLists(int s)
{
    Screen& sc = screen(s);
    const MapFrame& fr = frame(sc.frame);
    for (std::size_t side = 0; side < sc.keyLists.size(); ++side) {
        auto& list = sc.keyLists[side];
        list.clear();
        const KeyPanel& panel = fr.keys.sides[side];
        if (!panel.shown)
            continue;
        const bool horizontal = side == static_cast<std::size_t>(KeySide::Top)
            || side == static_cast<std::size_t>(KeySide::Bottom);
        for (std::size_t i = 0; i < panel.buttons.size(); ++i) {
            if (!panel.buttons[i].visible)
                continue;
            const auto listed = static_cast<int32_t>(list.size());
            const bool room = horizontal ? (listed - 1) + sc.rect.left + 100 < sc.rect.right
                                         : (listed - 1) + sc.rect.top + 80 < sc.rect.bottom;
            if (!room)
                break;
            list.push_back(static_cast<int32_t>(i));
        }
    }
}

// LatitudeTable::instance() is called only so that the table exists; then every vector zoom goes
// back to 1 and a single-screen layout is applied without rendering.
void MapView::ResetView()
{
    (void)LatitudeTable::instance();
    for (int s = 1; s <= MaxScreens; ++s)
        m_screens[static_cast<std::size_t>(s)].zoomVector = 1;
    m_grid.parse(singleScreenLayout());
    applyLayoutTo(false);
}

// A screen with no frame yet takes the checked frameIndex; a screen already bound keeps its own
// frame whatever frameIndex says. The dirty mark is set even when no surface could render.
void MapView::RenderScreen(int frameIndex, int s)
{
    Screen& sc = screen(s);
    if (sc.frame == 0)
        sc.frame = checkedFrame(frameIndex);
    if (surfacesReady())
        m_surfaces->renderScreen(s);
    sc.dirty = true;
}

void MapView::RedrawScreen(int s)
{
    RenderScreen(screen(s).frame, s);
    screen(s).dirty = true;
    m_redrawNeeded = true;
}

void MapView::Present()
{
    if (surfacesReady())
        m_surfaces->present();
}

void MapView::ClearMapFrame(int frameIndex)
{
    clearMapFrame(frame(frameIndex));
}

// Screens are marked not ready first; applying the layout sets ready again for each active screen
// it renders, then tiles are placed and the change reported with 0.
void MapView::InitializeSurface()
{
    for (int s = 1; s <= MaxScreens; ++s)
        m_screens[static_cast<std::size_t>(s)].ready = false;
    ApplyLayout();
    placeAllTiles();
    if (onScreensChanged)
        onScreensChanged(0);
    m_redrawNeeded = true;
}

void MapView::RestoreSurface()
{
    ApplyLayout();
    m_fullRedraw = true;
    m_redrawNeeded = true;
}

void MapView::FinalizeSurface()
{
    for (int s = 1; s <= MaxScreens; ++s)
        m_screens[static_cast<std::size_t>(s)].ready = false;
}

// The lowest-numbered active screen whose rectangle contains the point wins; 0 when none does.
int MapView::screenAt(int x, int y) const
{
    for (int s = 1; s <= MaxScreens; ++s) {
        const Screen& sc = m_screens[static_cast<std::size_t>(s)];
        if (sc.active && sc.rect.contains(x, y))
            return s;
    }
    return 0;
}

// Goes by the grid cell rather than screen rectangles; 0 when the point is outside the grid or the
// cell's screen is inactive.
int MapView::activeScreenOfCell(int x, int y) const
{
    const auto [column, row] = LayoutGrid::cellAt(x, y, m_width, m_height);
    if (column == 0)
        return 0;
    const int s = m_grid.at(column, row);
    return (s != 0 && screen(s).active) ? s : 0;
}

// ---------------------------------------------------------------- keyboard

bool MapView::HandleKeyDown(MapKey key, KeyModifiers modifiers)
{
    // Returns true when the view used the key; Shift and Other always return false so the host
    // still sees them.
    switch (key) {
    case MapKey::KeypadPlus:
        zoomActive(true);
        return true;
    case MapKey::KeypadMinus:
        zoomActive(false);
        return true;
    case MapKey::F2:
        fitActive();
        return true;
    case MapKey::F11:
        if (!modifiers.alt)
            return false;
        // Alt+F11 toggles layout-edit mode; leaving it hands the layout string to onSaveScreen and
        // places tiles again for the new screen sizes.
        m_layoutEdit = !m_layoutEdit;
        if (!m_layoutEdit) {
            if (onSaveScreen)
                onSaveScreen(m_layout);
            placeAllTiles();
            if (onScreensChanged)
                onScreensChanged(0);
        }
        m_fullRedraw = true;
        Present();
        return true;
    case MapKey::Shift:
        // Shift only shows the hand cursor in layout-edit mode; HandleKeyUp restores the default
        // cursor.
        if (m_layoutEdit)
            m_cursor = ViewCursor::Hand;
        return false;
    case MapKey::Other:
        return false;
    }
    return false;
}

void MapView::HandleKeyUp(MapKey key, KeyModifiers)
{
    if (key == MapKey::Shift)
        m_cursor = ViewCursor::Default;
}

// Raster and vector screens recompute the origin from the centre and re-render only when the zoom
// really changed. Tile screens step the level inside MinViewLevel..MaxViewLevel through setLevel,
// which renders and presents on its own; at a limit nothing happens.
void MapView::zoomActive(bool in)
{
    Screen& sc = screen(m_activeScreen);
    const MapFrame& fr = frame(sc.frame);
    bool changed = false;
    if (fr.kind == FrameKind::Raster)
        changed = in ? zoomRasterIn(sc) : zoomRasterOut(sc);
    else if (fr.kind == FrameKind::Vector)
        changed = in ? zoomVectorIn(sc) : zoomVectorOut(sc, fr);
    else if (fr.kind == FrameKind::Tiles) {
        const int level = sc.tiles.level;
        if (in && level < MaxViewLevel)
            setLevel(m_activeScreen, level + 1);
        else if (!in && level > MinViewLevel)
            setLevel(m_activeScreen, level - 1);
        return;
    }
    if (!changed)
        return;
    originFromCentre(sc, fr);
    RenderScreen(sc.frame, m_activeScreen);
    m_redrawNeeded = true;
    Present();
}

void MapView::fitActive()
{
    Screen& sc = screen(m_activeScreen);
    fitToScreen(sc, frame(sc.frame));
    RenderScreen(sc.frame, m_activeScreen);
    m_redrawNeeded = true;
    Present();
}

// ---------------------------------------------------------------- mouse

// A press is offered to each handler in turn; the first that uses it ends the press.
//   1. marker clicks and the path toggles (they never end the press);
//   2. the top key panel;
//   3. the calibration pick, double presses (with the vertex insertion of the edited region),
//      screen selection, the start of a right-button drag, the left button's tools (region
//      selection, the layout or zoom rectangle), region drawing, and the zoom scale of a tile screen.
void MapView::MouseDown(MouseButton button, KeyModifiers modifiers, int x, int y, double nowDays)
{
    // Time and pointer are stored first so every handler called below sees this press.
    m_nowDays = nowDays;
    m_pointerX = x;
    m_pointerY = y;
    const int under = screenAt(x, y);
    pressMarkers(button, modifiers, x, y);
    if (button == MouseButton::Left)
        m_editor.pressPathToggles(*this, x, y);
    if (button == MouseButton::Left && under != 0) {
        const int slot = keySlotAt(under, x, y);
        if (slot >= 0) {
            pressKeyPanel(under, slot);
            m_lastPress = nowDays;
            return;
        }
    }
    // Reached by every press not taken by the key panel, before the hook, so the editor knows
    // whether the press fell inside the edited region.
    m_editor.notePress(*this, under, x, y);
    if (onPressHook && onPressHook(button, modifiers, x, y)) {
        m_lastPress = nowDays;
        return;
    }
    // A double press needs the last press within DoublePressDays; a clock that went backwards
    // (nowDays below m_lastPress) never makes one.
    const bool isDouble = nowDays - m_lastPress < DoublePressDays && nowDays >= m_lastPress;
    if (isDouble && button == MouseButton::Left && !modifiers.alt && !modifiers.ctrl && m_editor.doublePress(*this)) {
        m_lastPress = nowDays - 1.0;   // a third press starts afresh
        return;
    }
    // The view's doublePress takes every left double press the editor did not use, and returns
    // there before m_lastPress is overwritten.
    if (isDouble && doublePress(button, modifiers, x, y, nowDays))
        return;
    // A single press becomes the reference for the next double press.
    m_lastPress = nowDays;
    selectScreenAt(x, y);
    // The editor gets the screen number only when the press is on the active screen, otherwise 0.
    const bool onActive = under == m_activeScreen;
    const bool onActiveTiles = frame(screen(m_activeScreen).frame).kind == FrameKind::Tiles && onActive;
    // The view pans a tile screen itself only when the editor started no right-button drag.
    if (button == MouseButton::Right && !m_editor.pressRight(*this, modifiers, onActive ? under : 0, x, y)
        && onActiveTiles) {
        m_panning = true;
        m_panX = x;
        m_panY = y;
    }
    if (button == MouseButton::Left) {
        m_editor.pressLeft(*this, onActive ? under : 0, x, y);
        // On the active tile screen a left press is also offered to the zoom scale strip.
        if (onActiveTiles)
            pressZoomScale(x, y);
    }
}

// Middle presses are ignored, and only an active tile screen with objects reacts. pressObjects
// decides how much to redraw, and any redraw is followed by one Present.
void MapView::pressMarkers(MouseButton button, KeyModifiers modifiers, int x, int y)
{
    if (button == MouseButton::Middle)
        return;
    const Screen& sc = screen(m_activeScreen);
    const MapFrame& fr = frame(sc.frame);
    if (!sc.active || fr.kind != FrameKind::Tiles || fr.objects.empty())
        return;
    const MarkerEvents events{onSetObj, onFillObjNarvin};
    switch (pressObjects(m_markers, fr.objects, sc, button == MouseButton::Right, modifiers.ctrl, modifiers.shift, x,
                         y, events)) {
    case MarkerRedraw::None:
        return;
    case MarkerRedraw::ActiveScreen:
        RedrawScreen(m_activeScreen);
        break;
    case MarkerRedraw::AllScreens:
        redrawActiveScreens();
        break;
    }
    Present();
}

void MapView::redrawActiveScreens()
{
    for (int s = 1; s <= MaxScreens; ++s) {
        if (m_screens[static_cast<std::size_t>(s)].active)
            RedrawScreen(s);
    }
}

// Without coordinates the release uses the last pointer position and no modifiers.
void MapView::MouseUp(MouseButton button)
{
    MouseUp(button, {}, m_pointerX, m_pointerY);
}

void MapView::MouseUp(MouseButton button, KeyModifiers modifiers, int x, int y)
{
    m_pointerX = x;
    m_pointerY = y;
    // Releasing the right button ends a tile pan whether or not one was running.
    if (button == MouseButton::Right)
        m_panning = false;
    m_editor.release(*this, button, modifiers, x, y);
}

void MapView::MouseMove(int x, int y, bool rightHeld, bool leftHeld)
{
    m_pointerX = x;
    m_pointerY = y;
    // The pan also ends once the right button is no longer held, covering a release the view never
    // got.
    if (m_panning && !rightHeld)
        m_panning = false;
    if (m_panning)
        panTiles(x, y);
    m_editor.move(*this, x, y, leftHeld, rightHeld);
    updateZoomScaleHover(x, y);
    const int s = screenAt(x, y);
    if (s == 0)
        return;
    Screen& sc = screen(s);
    const MapPoint p = screenToMap(sc, frame(sc.frame), x, y, true);
    sc.cursorX = p.x;
    sc.cursorY = p.y;
    // Hover marks of the top key panel follow the pointer.
    MapFrame& fr = frame(sc.frame);
    const int slot = keySlotAt(s, x, y);
    bool changed = false;
    // Only listed buttons of the top panel carry hover marks; a slot of -1 clears them all, and
    // the screen is marked dirty only when some mark changed.
    const auto& list = sc.keyLists[static_cast<std::size_t>(KeySide::Top)];
    for (std::size_t i = 0; i < list.size(); ++i) {
        KeyButton& button = fr.keys.top().buttons[static_cast<std::size_t>(list[i])];
        const bool hover = static_cast<int>(i) == slot;
        changed |= button.hover != hover;
        button.hover = hover;
    }
    if (changed) {
        sc.dirty = true;
        m_redrawNeeded = true;
    }
}

void MapView::selectScreenAt(int x, int y)
{
    // Selection goes by grid cell; the active screen, tile placement and the change report change
    // only when that cell's screen differs from the current one.
    const int s = activeScreenOfCell(x, y);
    if (s == 0)
        return;
    for (int i = 1; i <= MaxScreens; ++i)
        m_screens[static_cast<std::size_t>(i)].selected = i == s;
    if (s == m_activeScreen)
        return;
    m_activeScreen = s;
    placeAllTiles();
    if (onScreensChanged)
        onScreensChanged(0);
    m_redrawNeeded = true;
    Present();
}

// The panel spans KeyButtonPitch pixels per listed button from the screen's left and
// KeyPanelHeight pixels down from its top, both bounds inclusive. The far edge passes the bounds
// test and is rejected by the slot check: pitch 20, 3 buttons, x - left = 60 gives slot 3,
// returned as -1.
int MapView::keySlotAt(int s, int x, int y) const
{
    const Screen& sc = screen(s);
    const MapFrame& fr = frame(sc.frame);
    const KeyPanel& top = fr.keys.top();
    const auto& list = sc.keyLists[static_cast<std::size_t>(KeySide::Top)];
    if (!fr.keyPanelSwitch || !top.shown || list.empty())
        return -1;
    const int32_t left = sc.rect.left;
    const int32_t topEdge = sc.rect.top;
    if (x < left || x > left + KeyButtonPitch * static_cast<int32_t>(list.size()) || y < topEdge
        || y > topEdge + KeyPanelHeight)
        return -1;
    const int slot = (x - left) / KeyButtonPitch;
    return slot < static_cast<int>(list.size()) ? slot : -1;
}

// The slot must come from keySlotAt. Toggles the listed button; button 0 also sets the frame's
// drawing mode to its new pressed state.
void MapView::pressKeyPanel(int s, int slot)
{
    Screen& sc = screen(s);
    MapFrame& fr = frame(sc.frame);
    const auto& list = sc.keyLists[static_cast<std::size_t>(KeySide::Top)];
    const auto buttonIndex = static_cast<std::size_t>(list[static_cast<std::size_t>(slot)]);
    KeyButton& button = fr.keys.top().buttons[buttonIndex];
    button.pressed = !button.pressed;
    if (buttonIndex == 0)
        fr.drawingMode = button.pressed;
    RedrawScreen(s);
}

// Alt centres the map, Ctrl centres on the pressed map point, and a plain double press toggles
// maximise. After maximise m_lastPress is set a day back so the next press counts as single.
bool MapView::doublePress(MouseButton button, KeyModifiers modifiers, int x, int y, double nowDays)
{
    if (button != MouseButton::Left)
        return false;
    Screen& sc = screen(m_activeScreen);
    const MapFrame& fr = frame(sc.frame);
    if (modifiers.alt) {
        if (fr.kind == FrameKind::Raster) {
            const double zoom = sc.rasterZoom();
            // Puts the image middle at the screen middle: image width 1000, screen width 400, zoom
            // 2 gives origin (1000 - 800) / 2 = 100.
            sc.originX = static_cast<int32_t>((fr.imageWidth - sc.width() * zoom) / 2);
            sc.originY = static_cast<int32_t>((fr.imageHeight - sc.height() * zoom) / 2);
            screenCenterToMap(sc, fr);
        } else if (fr.kind == FrameKind::Vector && fr.extent().valid()) {
            const Extent& e = fr.extent();
            // Sums in 64 bits so two large int32 extents cannot overflow before halving.
            sc.centreX = static_cast<int32_t>((static_cast<int64_t>(e.minX) + e.maxX) / 2);
            sc.centreY = static_cast<int32_t>((static_cast<int64_t>(e.minY) + e.maxY) / 2);
            originFromCentre(sc, fr);
        }
        m_lastPress = nowDays;
    } else if (modifiers.ctrl) {
        const MapPoint p = screenToMap(sc, fr, x, y, false);
        centreOn(sc, fr, p.x, p.y);
        m_lastPress = nowDays;
    } else {
        toggleMaximise();
        m_lastPress = nowDays - 1.0;
    }
    RenderScreen(sc.frame, m_activeScreen);
    m_redrawNeeded = true;
    Present();
    return true;
}

void MapView::toggleMaximise()
{
    Screen& sc = screen(m_activeScreen);
    const int32_t centreX = sc.centreX;
    const int32_t centreY = sc.centreY;
    // Maximising keeps the layout string and fills every cell with the active screen; the next
    // call parses the kept string back.
    if (!m_maximised) {
        m_savedLayout = m_layout;
        m_grid.fill(static_cast<uint8_t>(m_activeScreen));
        m_maximised = true;
    } else {
        m_grid.parse(m_savedLayout);
        m_maximised = false;
    }
    ApplyLayout();
    // The map point in the middle of the screen stays there across the change of size.
    sc.centreX = centreX;
    sc.centreY = centreY;
    originFromCentre(sc, frame(sc.frame));
    placeAllTiles();
    if (onScreensChanged)
        onScreensChanged(0);
    m_fullRedraw = true;
}

// ---------------------------------------------------------------- draw cycle

void MapView::TimerTick(double nowDays)
{
    m_nowDays = nowDays;
    // Without surfaces nothing else runs, so deferred renders and tiles wait.
    if (!surfacesReady())
        return;
    // Forces a present at least once a second; a clock set back also resets the mark.
    if (nowDays - m_lastTickMark > OneSecondDays || nowDays < m_lastTickMark) {
        m_lastTickMark = nowDays;
        m_redrawNeeded = true;
    }
    for (int s = 1; s <= MaxScreens; ++s) {
        Screen& sc = m_screens[static_cast<std::size_t>(s)];
        // A deferred render runs once its dueTime has passed; pending is cleared first so it runs
        // only once.
        if (!sc.active || !sc.pending || sc.dueTime > nowDays)
            continue;
        sc.pending = false;
        RenderScreen(sc.frame, s);
        m_redrawNeeded = true;
    }
    // At most one received tile is stored per tick.
    takeOneTile();
    requestMissingTiles();
    // Blinking regions and fading highlight figures wait while a drag moves the pictures.
    if (!m_editor.dragInProgress() && !m_panning && m_editor.due(*this, nowDays)) {
        m_editor.advance(*this, nowDays);
        m_redrawNeeded = true;
    }
    if (m_redrawNeeded) {
        m_redrawNeeded = false;
        Present();
    }
}

// ---------------------------------------------------------------- markers and editing layers

void MapView::redrawFrame(int frameIndex)
{
    // Frame 0 and frames out of range redraw nothing; otherwise each active screen showing the
    // frame re-renders, followed by one Present.
    const int f = checkedFrame(frameIndex);
    if (f == 0)
        return;
    for (int s = 1; s <= MaxScreens; ++s) {
        const Screen& sc = m_screens[static_cast<std::size_t>(s)];
        if (sc.active && sc.frame == f)
            RedrawScreen(s);
    }
    Present();
}

void MapView::setObjects(int f, std::vector<MapObject> objects)
{
    frame(f).objects = std::move(objects);
    redrawFrame(f);
}

void MapView::setObjectLines(int f, std::vector<ObjectLine> lines)
{
    frame(f).objectLines = std::move(lines);
    redrawFrame(f);
}

void MapView::setGpsUnits(int f, std::vector<GpsUnit> units)
{
    frame(f).gpsUnits = std::move(units);
    redrawFrame(f);
}

void MapView::setFollowedUnit(int s, int32_t identifier)
{
    if (checkedScreen(s) == 0)
        return;
    screen(s).tiles.followedUnit = identifier;
    RedrawScreen(s);
    Present();
}

void MapView::setRegionDisplay(int f, bool on)
{
    frame(f).regionDisplay = on;
    redrawFrame(f);
}

void MapView::setPath(int f, int index, Path path)
{
    // Indices outside the path array are ignored and nothing is redrawn.
    if (index < 0 || index >= PathsPerFrame)
        return;
    frame(f).paths[static_cast<std::size_t>(index)] = std::move(path);
    redrawFrame(f);
}

void MapView::setPathButtons(int f, bool on)
{
    frame(f).pathButtons = on;
    redrawFrame(f);
}

void MapView::addHighlight(int f, HighlightFigure figure)
{
    // The figure starts active with HighlightSteps steps to fade, the first due HighlightStepDays
    // after the time of the last mouse press or timer tick.
    figure.active = true;
    figure.counter = HighlightSteps;
    figure.nextStep = m_nowDays + HighlightStepDays;
    frame(f).figures.push_back(std::move(figure));
    redrawFrame(f);
}

// ---------------------------------------------------------------- tiles

TileContext MapView::tileContext() const
{
    return {m_tileDisk, m_nowDays, m_wallClock(), m_online};
}

void MapView::PlaceTiles(int s)
{
    Screen& sc = screen(s);
    placeTiles(sc, frame(sc.frame), tileContext());
    RenderScreen(sc.frame, s);
    m_redrawNeeded = true;
    Present();
}

void MapView::placeAllTiles()
{
    // One TileContext is built for all screens, so each sees the same clock reading and online
    // state.
    const TileContext context = tileContext();
    for (int s = 1; s <= MaxScreens; ++s) {
        Screen& sc = m_screens[static_cast<std::size_t>(s)];
        if (!sc.active || frame(sc.frame).kind != FrameKind::Tiles)
            continue;
        placeTiles(sc, frame(sc.frame), context);
        RenderScreen(sc.frame, s);
        m_redrawNeeded = true;
    }
}

void MapView::setLevel(int s, int level, bool report)
{
    // The level is clamped to MinTileLevel..MaxTileLevel; with report set it goes to onSavePoint
    // with zero coordinates.
    screen(s).tiles.level = std::clamp(level, MinTileLevel, MaxTileLevel);
    PlaceTiles(s);
    if (report && onSavePoint)
        onSavePoint(s, 0, 0, screen(s).tiles.level);
}

void MapView::setTileCentre(int s, double longitude, double latitude, int level)
{
    TileGeometry& g = screen(s).tiles;
    g.centreLongitude = clampLongitude(longitude);
    g.centreLatitude = clampLatitude(latitude);
    g.level = std::clamp(level, MinTileLevel, MaxTileLevel);
    PlaceTiles(s);
}

void MapView::takeOneTile()
{
    const std::optional<std::string> bytes = m_tileQueue.take();
    if (!bytes)
        return;
    const std::optional<TileEntry> entry = parseTileEntry(*bytes);
    // Bytes that fail to parse, name a frame outside 1..MaxFrames, or are not stored are dropped
    // without a redraw.
    if (!entry || entry->frame < 1 || entry->frame > MaxFrames)
        return;
    if (!storeReceivedTile(frame(entry->frame), *entry, m_tileDisk))
        return;
    for (int s = 1; s <= MaxScreens; ++s) {
        Screen& sc = m_screens[static_cast<std::size_t>(s)];
        if (sc.active && sc.frame == entry->frame) {
            RenderScreen(sc.frame, s);
            m_redrawNeeded = true;
        }
    }
}

void MapView::requestMissingTiles()
{
    // Nothing is marked as asked for while the link is down: the tiles are asked for once it is back.
    if (!m_online || !onTileRequest)
        return;
    for (int f = 1; f <= MaxFrames; ++f) {
        MapFrame& fr = m_frames[static_cast<std::size_t>(f)];
        // Only tile frames marked as a tile source and holding slots send requests, one request
        // per frame.
        if (!fr.tileSource || fr.kind != FrameKind::Tiles || fr.tiles.empty())
            continue;
        const std::vector<int> missing = slotsToRequest(fr.tiles, m_online);
        if (missing.empty())
            continue;
        std::vector<TileKey> keys;
        keys.reserve(missing.size());
        for (int index : missing) {
            TileSlot& slot = fr.tiles.at(index);
            keys.push_back({slot.x, slot.y, slot.z});
            slot.requested = true;
        }
        onTileRequest(buildTileRequest(f, keys));
    }
}

// Maps a point relative to the screen's top-left to a level: box k spans y from 8k+2 to 8k+8 and
// means level 19 - k, so y = 20 lies in box 2 (18..24), level 17. x must exceed 1 and be at most
// ZoomScaleStripWidth; gaps between boxes give 0.
int zoomScaleLevelAt(int x, int y)
{
    if (x <= 1 || x > ZoomScaleStripWidth)
        return 0;
    for (int k = 1; k <= ZoomScaleBoxes; ++k) {
        if (y >= 8 * k + 2 && y <= 8 * k + 8)
            return 19 - k;
    }
    return 0;
}

bool MapView::pressZoomScale(int x, int y)
{
    const Screen& sc = screen(m_activeScreen);
    // The strip reacts only while hover shows it; the level is set without a report to
    // onSavePoint.
    if (!m_zoomScaleShown)
        return false;
    const int level = zoomScaleLevelAt(x - sc.rect.left, y - sc.rect.top);
    if (level == 0)
        return false;
    setLevel(m_activeScreen, level, false);
    return true;
}

void MapView::updateZoomScaleHover(int x, int y)
{
    const Screen& sc = screen(m_activeScreen);
    // The strip shows while the pointer is over its area on the active tile screen; the screen
    // re-renders only when that state flips.
    const bool over = frame(sc.frame).kind == FrameKind::Tiles && x >= sc.rect.left
        && x <= sc.rect.left + ZoomScaleStripWidth && y >= sc.rect.top && y <= sc.rect.top + ZoomScaleStripHeight;
    if (over == m_zoomScaleShown)
        return;
    m_zoomScaleShown = over;
    RenderScreen(sc.frame, m_activeScreen);
    m_redrawNeeded = true;
}

void MapView::panTiles(int x, int y)
{
    Screen& sc = screen(m_activeScreen);
    // A pan left running when the screen no longer shows tiles just ends.
    if (frame(sc.frame).kind != FrameKind::Tiles) {
        m_panning = false;
        return;
    }
    TileGeometry& g = sc.tiles;
    // The centre shifts by the pointer's travel since the last move times degrees per pixel, so a
    // drag to the right moves it west: x from 100 to 110 at 0.01 degrees per pixel lowers the
    // longitude by 0.1.
    g.centreLongitude = clampLongitude(g.centreLongitude + (m_panX - x) * g.degreesPerPixelX);
    g.centreLatitude = clampLatitude(g.centreLatitude + (m_panY - y) * g.degreesPerPixelY);
    m_panX = x;
    m_panY = y;
    PlaceTiles(m_activeScreen);
    // The new centre goes to onSavePoint with level 0 after every step of the drag.
    if (onSavePoint)
        onSavePoint(m_activeScreen, g.centreLongitude, g.centreLatitude, 0);
}

} // namespace drawmap
