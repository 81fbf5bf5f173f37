/*
 * Keeps the images behind each screen: surface A holds the rendered map plus its layers, surface B
 * is a copy of A taken before the edit layers, and a single back buffer is where all screens are
 * composed for display. create must run before renderScreen and present do anything, and destroy
 * drops every image and clears that state. renderScreen paints A according to the frame's kind and
 * then its layers. present re-renders screens when the view asks for a full redraw, copies dirty
 * screens into the back buffer, overlays the zoom rectangle, the screen frames and the layout
 * grid, and reports the changed rectangle through onPresented. B is copied lazily: m_bStale marks
 * when A has changed since the last copy.
 */
#include "map/render/map_surfaces.h"

#include "map/render/edit_painter.h"
#include "map/render/marker_painter.h"
#include "map/render/raster_painter.h"

#include <QElapsedTimer>
#include <QPainter>

namespace drawmap {

namespace {

constexpr QImage::Format SurfaceFormat = QImage::Format_RGB32;

QColor colour(uint32_t rgb)
{
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

// Whether any button of the screen's top key panel has the pointer over it.
bool pointerOverKeys(const Screen& screen, const MapFrame& frame)
{
    // The top key list holds indices into the top panel's buttons, used without a range check.
    for (int32_t index : screen.keyLists[static_cast<std::size_t>(KeySide::Top)]) {
        if (frame.keys.top().buttons[static_cast<std::size_t>(index)].hover)
            return true;
    }
    return false;
}

} // namespace

MapSurfaces::MapSurfaces(MapView& view)
    : m_view(view)
{
}

void MapSurfaces::create(int width, int height)
{
    // Sizes are clamped to at least 1 so a zero-sized window still gets a valid image.
    m_back = QImage(std::max(width, 1), std::max(height, 1), SurfaceFormat);
    m_back.fill(colour(GapColour));
    m_created = true;
}

void MapSurfaces::destroy()
{
    for (auto& image : m_a)
        image = QImage();
    for (auto& image : m_b)
        image = QImage();
    m_back = QImage();
    m_created = false;
}

void MapSurfaces::sizeScreen(int screen, int width, int height)
{
    QImage& a = m_a[index(screen)];
    // A is reallocated only when its size changes but is cleared every time, and B is marked stale
    // because A no longer matches it.
    if (a.width() != width || a.height() != height)
        a = QImage(std::max(width, 1), std::max(height, 1), SurfaceFormat);
    a.fill(colour(BackgroundColour));
    m_bStale[index(screen)] = true;
}

void MapSurfaces::renderScreen(int s)
{
    if (!m_created)
        return;
    const Screen& screen = m_view.screen(s);
    QImage& a = m_a[index(s)];
    // A screen's first render allocates its A at the screen's size.
    if (a.isNull())
        sizeScreen(s, screen.width(), screen.height());
    const MapFrame& frame = m_view.frame(screen.frame);
    switch (frame.kind) {
    case FrameKind::Raster:
        renderRaster(a, m_pictures[index(screen.frame)], screen);
        drawCalibrationCrosses(a, screen, frame);
        drawEditLayers(s);
        break;
    case FrameKind::Vector: {
        // Vector rendering time is measured in milliseconds and passed to onRefreshTime when one
        // is set.
        QElapsedTimer timer;
        timer.start();
        m_vectorPainter.render(a, screen, frame);
        drawCalibrationCrosses(a, screen, frame);
        if (m_view.onRefreshTime)
            m_view.onRefreshTime(static_cast<int>(timer.elapsed()));
        drawEditLayers(s);
        break;
    }
    case FrameKind::Tiles:
        m_tilePainter.render(a, screen, frame, screen.frame, false);
        drawTileLayers(s);
        // Tile screens draw their layers straight into A, so B is only marked stale; a later copy
        // will include those layers.
        m_bStale[index(s)] = true;
        break;
    default:
        a.fill(colour(BackgroundColour));
        m_bStale[index(s)] = true;
        break;
    }
}

void MapSurfaces::drawEditLayers(int s)
{
    const Screen& screen = m_view.screen(s);
    const MapFrame& frame = m_view.frame(screen.frame);
    QImage& a = m_a[index(s)];
    const bool active = s == m_view.activeScreen();
    // Paths are drawn only on the active screen, and only for visible paths with at least two
    // points; units are drawn only on vector frames that have some.
    const bool paths = active && std::any_of(frame.paths.begin(), frame.paths.end(), [](const Path& p) {
        return p.visible && p.points.size() >= 2;
    });
    const bool regions = frame.regionDisplay && !frame.regions.empty();
    const bool units = frame.kind == FrameKind::Vector && !frame.gpsUnits.empty();
    if (!regions && !paths && !units && frame.figures.empty()) {
        // Surface B is a copy of A taken only when something asks for it (a drag of the picture).
        m_bStale[index(s)] = true;
        return;
    }
    // Surface B keeps the map without the regions and the other layers drawn over it.
    m_b[index(s)] = a.copy();
    m_bStale[index(s)] = false;
    drawRegions(a, screen, s, frame, m_view.editor());
    QPainter painter(&a);
    if (paths)
        drawPlainPaths(painter, screen, frame);
    if (units)
        drawGpsUnits(painter, screen, frame, false);
    drawHighlights(painter, frame);
}

void MapSurfaces::drawTileLayers(int s)
{
    const Screen& screen = m_view.screen(s);
    const MapFrame& frame = m_view.frame(screen.frame);
    const bool active = s == m_view.activeScreen();
    QImage& a = m_a[index(s)];
    {
        QPainter painter(&a);
        drawGpsUnits(painter, screen, frame, true);
        const MapEditor& editor = m_view.editor();
        if (active)
            drawTilePaths(painter, screen, frame, editor.showPathNapr(), editor.showPathTitle());
        drawObjects(painter, screen, frame, m_view.markers());
        drawFollowIndicator(painter, screen);
        if (MapEditor::pathTogglesShown(m_view, s))
            drawPathToggles(painter, screen, editor.showPathNapr(), editor.showPathTitle());
        drawHighlights(painter, frame);
    }
    // The zoom scale stays on top of everything the host put on the map.
    if (active && m_view.zoomScaleShown())
        drawZoomScale(a, screen.tiles.level);
}

const QImage& MapSurfaces::surfaceB(int s)
{
    // Copies A only when it changed since B was last taken, so screens whose B is never asked for
    // cost no copy.
    if (m_bStale[index(s)]) {
        m_b[index(s)] = m_a[index(s)].copy();
        m_bStale[index(s)] = false;
    }
    return m_b[index(s)];
}

void MapSurfaces::present()
{
    if (!m_created)
        return;
    // A full redraw clears the back buffer to the gap colour and re-renders every active screen;
    // otherwise `changed` starts null and grows only by the screens composed.
    const bool full = m_view.fullRedraw();
    QRect changed;
    if (full) {
        m_back.fill(colour(GapColour));
        changed = m_back.rect();
    }
    // Screens are numbered from 1 to MaxScreens, and inactive screens are skipped.
    for (int s = 1; s <= MaxScreens; ++s) {
        Screen& screen = m_view.screen(s);
        if (!screen.active)
            continue;
        if (full) {
            renderScreen(s);
            screen.dirty = true;
        }
        // The inverted zoom rectangle is drawn afresh over clean screen images at every presentation.
        if (screen.dirty || m_view.editor().zoomRectangleShown())
            composeScreen(s, changed);
    }
    if (m_view.editor().zoomRectangleShown())
        drawZoomRectangle(m_back, m_view.editor().zoomRectangle());
    if (m_view.screensFramed())
        frameScreens();
    if (m_view.layoutEditMode()) {
        drawLayoutGrid();
        changed = m_back.rect();
    }
    // A full redraw request is answered once and then cleared; a null `changed` (nothing composed)
    // reports the whole back buffer.
    m_view.clearFullRedraw();
    if (onPresented)
        onPresented(changed.isNull() ? m_back.rect() : changed);
}

void MapSurfaces::composeScreen(int s, QRect& changed)
{
    Screen& screen = m_view.screen(s);
    const MapFrame& frame = m_view.frame(screen.frame);
    const PixelRect& r = screen.rect;
    // The image area is inset by one pixel on every side, leaving the border for frameScreens; the
    // width and height are clamped at 0 for tiny screens.
    const QRect area(r.left + 1, r.top + 1, std::max(r.width() - 2, 0), std::max(r.height() - 2, 0));
    QPainter painter(&m_back);
    painter.setClipRect(area);
    painter.fillRect(area, colour(BackgroundColour));
    const PixelRect& src = screen.source;
    // screen.source picks the part of A that is shown, so A can be larger than the visible area.
    painter.drawImage(QPoint(r.left + 1, r.top + 1), m_a[index(s)],
                      QRect(src.left, src.top, src.width(), src.height()));
    painter.end();
    // Key buttons are drawn only when the frame's key panel switch is on, its top panel is shown,
    // the screen touches the top, and the pointer is over one of its buttons.
    if (frame.keyPanelSwitch && frame.keys.top().shown && screen.touchesTop && pointerOverKeys(screen, frame))
        drawKeyButtons(m_back, screen, frame);
    screen.dirty = false;
    changed = changed.united(QRect(r.left, r.top, r.width(), r.height()));
}

void MapSurfaces::frameScreens()
{
    QPainter painter(&m_back);
    for (int s = 1; s <= MaxScreens; ++s) {
        const Screen& screen = m_view.screen(s);
        if (!screen.active)
            continue;
        const PixelRect& r = screen.rect;
        const QRect inset1(r.left + 1, r.top + 1, r.width() - 3, r.height() - 3);
        const QRect inset2(r.left + 2, r.top + 2, r.width() - 5, r.height() - 5);
        // The selected screen gets no frame while the view is maximised.
        if (screen.selected && m_view.maximised())
            continue;
        painter.setBrush(Qt::NoBrush);
        // A selected screen gets a magenta inner ring inside a black outline. An unselected screen
        // repaints the inner ring in the background colour, which covers a magenta ring left from
        // an earlier selection.
        if (screen.selected) {
            painter.setPen(QColor(0xFF, 0x00, 0xFF));
            painter.drawRect(inset2);
            painter.setPen(Qt::black);
            painter.drawRect(inset1);
        } else {
            painter.setPen(Qt::black);
            painter.drawRect(inset1);
            painter.setPen(colour(BackgroundColour));
            painter.drawRect(inset2);
        }
    }
}

void MapSurfaces::drawLayoutGrid()
{
    const int w = m_back.width();
    const int h = m_back.height();
    QPainter painter(&m_back);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    // Dotted lines split the buffer into GridSize × GridSize cells. Each cell is then probed at
    // its corner plus one sixteenth of the buffer's size, and the number of the screen found there
    // is written at that point; screenAt returns 0 where there is no screen, and nothing is
    // written.
    for (int i = 1; i < GridSize; ++i) {
        painter.drawLine(0, i * h / GridSize, w, i * h / GridSize);
        painter.drawLine(i * w / GridSize, 0, i * w / GridSize, h);
    }
    for (int c = 0; c < GridSize; ++c) {
        for (int r = 0; r < GridSize; ++r) {
            const int x = c * w / GridSize + w / 16;
            const int y = r * h / GridSize + h / 16;
            const int s = m_view.screenAt(x, y);
            if (s != 0)
                painter.drawText(QRect(x - 20, y - 10, 40, 20), Qt::AlignCenter, QString::number(s));
        }
    }
}

} // namespace drawmap
