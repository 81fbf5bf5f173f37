#pragma once
// TDrawMap: the map view as a widget. The state machine lives in drawmap::MapView, the pictures in
// drawmap::MapSurfaces; this class only turns Qt input and time into calls on them and shows the
// back buffer in its paint event.

#include "map/core/map_view.h"
#include "map/render/map_loader.h"
#include "map/render/map_surfaces.h"

#include <QTimer>
#include <QWidget>

#include <memory>

namespace drawmap {
class CalibrationWindow;
}

class TDrawMap : public QWidget
{
    Q_OBJECT
public:
    explicit TDrawMap(QWidget* parent = nullptr);
    ~TDrawMap() override;

    drawmap::MapView& view() { return m_view; }
    drawmap::MapSurfaces& surfaces() { return m_surfaces; }

    // The operations hosts use, under the names the rest of the system knows them by.
    void SetLayout(const std::string& layout) { m_view.SetLayout(layout); }
    void ApplyLayout() { m_view.ApplyLayout(); }
    void ResetView() { m_view.ResetView(); }
    void RenderScreen(int frame, int screen) { m_view.RenderScreen(frame, screen); }
    void RedrawScreen(int screen) { m_view.RedrawScreen(screen); }
    void Present() { m_view.Present(); }
    void ClearMapFrame(int frame);
    drawmap::LoadOutcome LoadMapFile(int frame, const std::string& fileName, bool microDegrees = false,
                                     double scale = 1.0);
    void InitializeSurface();
    void FinalizeSurface();
    void RestoreSurface();
    void HandleKeyDown(QKeyEvent* event);
    void HandleKeyUp(QKeyEvent* event);

    // Opens the calibration window for a raster or vector frame: Shift + left click in the active
    // screen then picks the map point of the selected row. `mapFile` is the map's own path (the
    // calibration file goes beside it).
    void openCalibration(int frame, const std::string& mapFile = {});
    drawmap::CalibrationWindow* calibrationWindow() const { return m_calibration; }

    // Local time as days since 1899-12-30; tests replace it.
    void setClock(std::function<double()> now) { m_now = std::move(now); }

signals:
    void layoutSaved(const QString& layout);   // OnSaveScreen
    void refreshTime(int msec);                 // OnRefreshTime
    void pointPicked(int x, int y);             // OnGetPoint: a calibration click

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void tick();
    void updateCursor();
    void connectCalibration();
    bool pickCalibrationPoint(drawmap::MouseButton button, drawmap::KeyModifiers modifiers, int x, int y);

    drawmap::MapView m_view;
    drawmap::MapSurfaces m_surfaces;
    QTimer m_timer;
    std::function<double()> m_now;
    drawmap::CalibrationWindow* m_calibration = nullptr;
};
