/*
 * Turns Qt widget events and wall-clock time into calls on drawmap::MapView and shows MapSurfaces'
 * back buffer in the paint event. A 5 ms timer feeds the view the local time in days, and keys,
 * mouse buttons and modifiers are translated to drawmap types first. Surfaces are created on first
 * show and rebuilt on each later resize. The calibration window is a child whose signals redraw
 * and present the active screen, and the view's press hook sends Shift + left presses to it.
 */
#include "map/widget/draw_map.h"

#include "map/widget/calibration_window.h"

#include <QDateTime>
#include <QTimeZone>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

using drawmap::KeyModifiers;
using drawmap::MapKey;

// Milliseconds from midnight of 1899-12-30 in the current zone to now, over 86,400,000 ms a day:
// 36 hours after the epoch gives 1.5, so the fraction is the time of day.
double localDays()
{
    const QDateTime now = QDateTime::currentDateTime();
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), now.timeZone());
    return static_cast<double>(epoch.msecsTo(now)) / 86'400'000.0;
}

// Brace-initialised by position: the fields of KeyModifiers must be shift, alt, control in this
// order.
KeyModifiers modifiersOf(Qt::KeyboardModifiers modifiers)
{
    return {modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::AltModifier),
            modifiers.testFlag(Qt::ControlModifier)};
}

// Plus and minus count only from the keypad; the main keyboard's ones become Other.
MapKey keyOf(const QKeyEvent* event)
{
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    switch (event->key()) {
    case Qt::Key_Plus: return keypad ? MapKey::KeypadPlus : MapKey::Other;
    case Qt::Key_Minus: return keypad ? MapKey::KeypadMinus : MapKey::Other;
    case Qt::Key_F2: return MapKey::F2;
    case Qt::Key_F11: return MapKey::F11;
    case Qt::Key_Shift: return MapKey::Shift;
    default: return MapKey::Other;
    }
}

} // namespace

// m_surfaces is built from m_view, which works because m_view is declared first;
// WA_OpaquePaintEvent lets Qt skip erasing, since paintEvent covers every pixel it is asked for.
TDrawMap::TDrawMap(QWidget* parent)
    : QWidget(parent)
    , m_surfaces(m_view)
    , m_now(localDays)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgb(drawmap::BackgroundColour));
    setPalette(p);
    m_view.setSurfaces(&m_surfaces);
    // Each present schedules a repaint of just the changed rectangle.
    m_surfaces.onPresented = [this](const QRect& changed) { update(changed); };
    m_view.onSaveScreen = [this](const std::string& layout) { emit layoutSaved(QString::fromStdString(layout)); };
    m_view.onRefreshTime = [this](int msec) { emit refreshTime(msec); };
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &TDrawMap::tick);
    m_timer.start();
    connectCalibration();
}

void TDrawMap::connectCalibration()
{
    m_calibration = new drawmap::CalibrationWindow(this);
    // Compares the frame on the active screen with the frame being calibrated.
    m_calibration->setActiveScreenCheck([this] {
        return m_view.screen(m_view.activeScreen()).frame == m_calibration->editor().frameNumber();
    });
    connect(m_calibration, &drawmap::CalibrationWindow::centreRequested, this, [this](drawmap::MapPoint point) {
        const int active = m_view.activeScreen();
        drawmap::Screen& screen = m_view.screen(active);
        drawmap::centreOn(screen, m_view.frame(screen.frame), point.x, point.y);
        m_view.RedrawScreen(active);
        m_view.Present();
    });
    connect(m_calibration, &drawmap::CalibrationWindow::redrawRequested, this, [this](int) {
        m_view.RedrawScreen(m_view.activeScreen());
        m_view.Present();
    });
    // Everything is redrawn once calibration ends, beginning with the active screen.
    connect(m_calibration, &drawmap::CalibrationWindow::calibrationClosed, this, [this](int) {
        m_view.requestFullRedraw();
        m_view.RedrawScreen(m_view.activeScreen());
        m_view.Present();
    });
    // Returns pickCalibrationPoint's answer, true only for a press used as a calibration pick.
    m_view.onPressHook = [this](drawmap::MouseButton button, drawmap::KeyModifiers modifiers, int x, int y) {
        return pickCalibrationPoint(button, modifiers, x, y);
    };
}

void TDrawMap::openCalibration(int frame, const std::string& mapFile)
{
    m_calibration->openFor(frame, m_view.frame(frame), mapFile);
    m_view.RedrawScreen(m_view.activeScreen());
    m_view.Present();
}

// Shift + left press inside the active screen while calibrating: the map point under the pointer
// goes to the selected row.
bool TDrawMap::pickCalibrationPoint(drawmap::MouseButton button, drawmap::KeyModifiers modifiers, int x, int y)
{
    // Only a Shift + left press while the editor is calibrating qualifies, and only inside the
    // active screen's rectangle.
    if (button != drawmap::MouseButton::Left || !modifiers.shift || !m_calibration->editor().calibrating())
        return false;
    const int active = m_view.activeScreen();
    const drawmap::Screen& screen = m_view.screen(active);
    if (!screen.rect.contains(x, y))
        return false;
    // The press is converted with the frame shown on the active screen; whether that is the
    // calibrated frame goes along as a flag, and pointPicked is emitted either way.
    const drawmap::MapPoint point = drawmap::screenToMap(screen, m_view.frame(screen.frame), x, y);
    m_calibration->pickPoint(point, screen.frame == m_calibration->editor().frameNumber());
    emit pointPicked(point.x, point.y);
    return true;
}

// The timer stops first so no tick runs during teardown; the view's pointer to m_surfaces is
// cleared because m_surfaces is destroyed before m_view.
TDrawMap::~TDrawMap()
{
    m_timer.stop();
    m_view.setSurfaces(nullptr);
}

// Besides the view's state, the frame's stored picture is dropped.
void TDrawMap::ClearMapFrame(int frame)
{
    m_view.ClearMapFrame(frame);
    m_surfaces.picture(frame) = QImage();
}

drawmap::LoadOutcome TDrawMap::LoadMapFile(int frame, const std::string& fileName, bool microDegrees, double scale)
{
    return drawmap::loadMapFile(m_view, m_surfaces, frame, fileName, microDegrees, scale);
}

// The surfaces get the widget's size before the view learns that size and initialises.
void TDrawMap::InitializeSurface()
{
    m_surfaces.create(width(), height());
    m_view.setControlSize(width(), height());
    m_view.InitializeSurface();
}

void TDrawMap::FinalizeSurface()
{
    m_view.FinalizeSurface();
    m_surfaces.destroy();
}

void TDrawMap::RestoreSurface()
{
    m_surfaces.create(width(), height());
    m_view.setControlSize(width(), height());
    m_view.RestoreSurface();
}

void TDrawMap::tick()
{
    m_view.TimerTick(m_now());
}

// Surfaces are created on the first show only; later shows find them drawable.
void TDrawMap::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_surfaces.canDraw())
        InitializeSurface();
}

// Before the first show nothing can be drawn, so a resize then does nothing.
void TDrawMap::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_surfaces.canDraw())
        return;
    // A new size is a display change for the surfaces: size them again and redraw everything.
    RestoreSurface();
    m_view.Present();
}

// Copies only the exposed rectangle at the same coordinates; until a back buffer exists the area
// is filled with the background colour.
void TDrawMap::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QImage& back = m_surfaces.backBuffer();
    if (back.isNull()) {
        painter.fillRect(event->rect(), QColor::fromRgb(drawmap::BackgroundColour));
        return;
    }
    painter.drawImage(event->rect(), back, event->rect());
}

// The cursor is refreshed after every key, since the view's cursor can depend on keys such as
// Shift.
void TDrawMap::HandleKeyDown(QKeyEvent* event)
{
    if (m_view.HandleKeyDown(keyOf(event), modifiersOf(event->modifiers())))
        event->accept();
    else
        event->ignore();
    updateCursor();
}

void TDrawMap::HandleKeyUp(QKeyEvent* event)
{
    m_view.HandleKeyUp(keyOf(event), modifiersOf(event->modifiers()));
    updateCursor();
}

// Keys the view did not take go on to QWidget, which passes them to the parent.
void TDrawMap::keyPressEvent(QKeyEvent* event)
{
    HandleKeyDown(event);
    if (!event->isAccepted())
        QWidget::keyPressEvent(event);
}

void TDrawMap::keyReleaseEvent(QKeyEvent* event)
{
    HandleKeyUp(event);
    QWidget::keyReleaseEvent(event);
}

// A click takes focus so later keys reach this widget; any button other than right or middle is
// reported as left.
void TDrawMap::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    drawmap::MouseButton button = drawmap::MouseButton::Left;
    if (event->button() == Qt::RightButton)
        button = drawmap::MouseButton::Right;
    else if (event->button() == Qt::MiddleButton)
        button = drawmap::MouseButton::Middle;
    m_view.MouseDown(button, modifiersOf(event->modifiers()), at.x(), at.y(), m_now());
    updateCursor();
}

void TDrawMap::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    m_view.MouseMove(at.x(), at.y(), event->buttons().testFlag(Qt::RightButton),
                     event->buttons().testFlag(Qt::LeftButton));
    updateCursor();
}

// Only right and left releases reach the view; a middle release is dropped.
void TDrawMap::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const KeyModifiers modifiers = modifiersOf(event->modifiers());
    if (event->button() == Qt::RightButton)
        m_view.MouseUp(drawmap::MouseButton::Right, modifiers, at.x(), at.y());
    else if (event->button() == Qt::LeftButton)
        m_view.MouseUp(drawmap::MouseButton::Left, modifiers, at.x(), at.y());
    updateCursor();
}

void TDrawMap::updateCursor()
{
    switch (m_view.cursor()) {
    case drawmap::ViewCursor::Hand: setCursor(Qt::PointingHandCursor); break;
    case drawmap::ViewCursor::SizeAll: setCursor(Qt::SizeAllCursor); break;
    case drawmap::ViewCursor::Drag: setCursor(Qt::DragMoveCursor); break;
    case drawmap::ViewCursor::Default: setCursor(Qt::ArrowCursor); break;
    }
}
