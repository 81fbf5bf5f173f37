#pragma once
// The pictures behind the map view: surfaces A and B of every screen, the raster pictures of the
// frames, and the back buffer that the widget shows. Rendering a screen draws into its surface A;
// presenting copies the dirty screens into the back buffer and frames them.

#include "map/core/map_view.h"
#include "map/render/tile_painter.h"
#include "map/render/vector_painter.h"

#include <QImage>
#include <QRect>

#include <array>
#include <functional>

namespace drawmap {

class MapSurfaces : public ViewSurfaces
{
public:
    explicit MapSurfaces(MapView& view);

    // Creates the back buffer of the control's size; the screens' surfaces are sized by the view.
    void create(int width, int height);
    void destroy();

    bool canDraw() const override { return m_created; }
    void sizeScreen(int screen, int width, int height) override;
    void renderScreen(int screen) override;
    void present() override;

    const QImage& backBuffer() const { return m_back; }
    const QImage& surfaceA(int screen) const { return m_a[index(screen)]; }
    // Surface B: the last raster rendering without the editing overlays (copied when first asked).
    const QImage& surfaceB(int screen);
    QImage& picture(int frame) { return m_pictures[index(frame)]; }
    TilePainter& tilePainter() { return m_tilePainter; }

    // Called after a presentation with the part of the control that changed.
    std::function<void(const QRect&)> onPresented;

private:
    static std::size_t index(int i) { return static_cast<std::size_t>(i >= 0 && i <= MaxScreens ? i : 0); }
    void composeScreen(int screen, QRect& changed);
    void frameScreens();
    void drawLayoutGrid();
    void drawEditLayers(int screen);
    void drawTileLayers(int screen);

    MapView& m_view;
    bool m_created = false;
    std::array<QImage, MaxScreens + 1> m_a;
    std::array<QImage, MaxScreens + 1> m_b;
    std::array<bool, MaxScreens + 1> m_bStale{};
    std::array<QImage, MaxFrames + 1> m_pictures;
    QImage m_back;
    VectorPainter m_vectorPainter;
    TilePainter m_tilePainter;
};

} // namespace drawmap
