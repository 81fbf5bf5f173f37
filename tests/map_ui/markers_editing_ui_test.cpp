// TDrawMap with the host's objects on a tile map (a hint box after a click) and a region being
// edited on a picture (the "Удалить" mark while a vertex lies on its neighbour), with screenshots.

#include "map/core/tile_placement.h"
#include "map/widget/draw_map.h"
#include "records/cp1251.h"
#include "screens.h"

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

using namespace drawmap;

namespace {

// A plain map tile: pale ground with a grid line on its left and top edges.
std::string tilePng(int x, int y)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(236, 232, 220));
    QPainter painter(&image);
    painter.setPen(QColor(180, 180, 200));
    painter.drawLine(0, 0, 255, 0);
    painter.drawLine(0, 0, 0, 255);
    painter.drawText(20, 30, QString("%1/%2").arg(x).arg(y));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

struct WidgetHost : ::testing::Test
{
    WidgetHost()
    {
        map.resize(640, 480);
        // The widget reads time through this clock, which captures the fixture. Raising now moves
        // the widget's time, and the tests do so before repeated clicks.
        map.setClock([this] { return now; });
        map.show();
        map.ResetView();
    }

    // The bounds are inclusive, as QRect's right and bottom are. The count reads the back buffer,
    // so Present must be called first.
    int countColour(const QRect& area, const QColor& colour)
    {
        const QImage& back = map.surfaces().backBuffer();
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += back.pixelColor(x, y) == colour;
        return n;
    }

    TDrawMap map;
    double now = 46000.5;
};

} // namespace

TEST_F(WidgetHost, AClickedObjectOnATileMapShowsItsHint)
{
    MapView& view = map.view();
    view.frame(1).kind = FrameKind::Tiles;
    view.RenderScreen(1, 1);
    view.ApplyLayout();
    // Once the screen is laid out and centred at level 14, its visible tiles are known, and each
    // one gets a labelled PNG so the map draws.
    view.setTileCentre(1, 37.62, 55.75, 14);
    for (const VisibleTile& tile : view.screen(1).tiles.visible)
        view.frame(1).tiles.at(tile.slot).data = tilePng(tile.x, tile.y);

    const Screen& sc = view.screen(1);
    // Converts a surface pixel to longitude and latitude, adding half a pixel of degrees in each
    // axis so the point lands in the pixel's middle, not on its edge.
    const auto at = [&](int px, int py) {
        const GeoPoint g = surfaceToGeo(sc, px, py);
        return std::pair{static_cast<float>(g.longitude + sc.tiles.degreesPerPixelX / 2),
                         static_cast<float>(g.latitude + sc.tiles.degreesPerPixelY / 2)};
    };
    std::vector<MapObject> objects;
    const int32_t colours[] = {StatusAlarm, StatusGuarded, StatusUnguarded, StatusFault, StatusUnserved};
    for (int i = 0; i < 5; ++i) {
        MapObject o;
        // Places objects 7 to 11 at (150, 200), (230, 225) and so on to (470, 300). Object 7 takes
        // the alarm colour.
        std::tie(o.longitude, o.latitude) = at(150 + 80 * i, 200 + 25 * i);
        o.number = 7 + i;
        o.colour = colours[i];
        o.name = records::cp1251::fromUtf8("Объект ") + std::to_string(o.number);
        o.address = records::cp1251::fromUtf8("ул. Тверская, ") + std::to_string(10 + i);
        objects.push_back(o);
    }
    view.setObjects(1, objects);
    ObjectLine line;
    // A blue line runs from object 7's pixel to (100, 380).
    std::tie(line.longitude1, line.latitude1) = at(150, 200);
    std::tie(line.longitude2, line.latitude2) = at(100, 380);
    line.colour = 0x0000FF;
    line.number = 7;
    view.setObjectLines(1, {line});
    GpsUnit unit;
    unit.identifier = 3;
    unit.name = records::cp1251::fromUtf8("АЦ-40 №3");
    unit.colour = 0xFF8000;
    std::tie(unit.longitude, unit.latitude) = at(500, 120);
    view.setGpsUnits(1, {unit});
    // Following unit 3 is what draws the indicator checked below.
    view.setFollowedUnit(1, 3);

    // Clicks exactly where the widget draws object 7's marker, so the click hits it.
    const MarkerPoint p = markerPosition(sc, objects[0].longitude, objects[0].latitude);
    QTest::mouseClick(&map, Qt::LeftButton, Qt::NoModifier, QPoint(p.x, p.y));
    ASSERT_TRUE(view.markers().selected(7));
    ASSERT_EQ(view.markers().hints(), std::vector<int32_t>{7});
    map.Present();
    // The yellow hint box starts 12 pixels right of the object and 12 above it.
    EXPECT_GT(countColour(QRect(p.x + 14, p.y - 10, 60, 40), QColor(255, 255, 0)), 200);
    EXPECT_EQ(map.surfaces().backBuffer().pixelColor(p.x, p.y), QColor(255, 0, 0)) << "the red alarm square";
    // The follow indicator: a black box in the top-right corner.
    EXPECT_EQ(map.surfaces().backBuffer().pixelColor(640 - 12, 6), QColor(0, 0, 0));
    EXPECT_TRUE(saveScreen(&map, "map_markers_hint"));

    // A second click takes the hint away.
    now += 1.0 / 86400;
    // Clicking the same object again removes its hint, so no yellow remains in the box.
    QTest::mouseClick(&map, Qt::LeftButton, Qt::NoModifier, QPoint(p.x, p.y));
    map.Present();
    EXPECT_EQ(countColour(QRect(p.x + 14, p.y - 10, 60, 40), QColor(255, 255, 0)), 0);
}

TEST_F(WidgetHost, ARegionBeingEditedShowsDeleteOnAVertexDraggedOntoItsNeighbour)
{
    MapView& view = map.view();
    QImage picture(1200, 900, QImage::Format_RGB32);
    picture.fill(QColor(210, 220, 200));
    {
        QPainter painter(&picture);
        painter.fillRect(300, 200, 200, 120, QColor(160, 160, 170));
    }
    // The picture is put straight into the surfaces, bypassing file loading, so the frame's kind
    // and size must be set by hand to match.
    map.surfaces().picture(1) = picture;
    MapFrame& f = view.frame(1);
    f.kind = FrameKind::Raster;
    f.imageWidth = picture.width();
    f.imageHeight = picture.height();
    view.RenderScreen(1, 1);
    view.ApplyLayout();
    Region region;
    // Vertex 1 at (300, 80) is the neighbour of vertex 2 at (420, 220), which the test drags.
    region.points = {{100, 100}, {300, 80}, {420, 220}, {300, 380}, {120, 300}};
    region.colour1 = 0x00C000;
    region.blended = true;
    f.regions.push_back(region);
    view.setRegionDisplay(1, true);

    // A click inside the region makes region 0 the one being edited. Hovering over (420, 220) then
    // grabs vertex 2.
    QTest::mouseClick(&map, Qt::LeftButton, Qt::NoModifier, QPoint(250, 200));
    ASSERT_EQ(view.editor().editRegion(), 0);
    QTest::mouseMove(&map, QPoint(420, 220));
    ASSERT_EQ(view.editor().grabbedVertex(), 2);
    now += 1.0 / 86400;
    view.MouseDown(MouseButton::Left, {}, 420, 220, now);
    view.MouseMove(360, 150, false, true);
    // The drag ends at (302, 83), 2 pixels right and 3 below vertex 1, close enough to mark the
    // vertex for deletion.
    view.MouseMove(302, 83, false, true);
    ASSERT_TRUE(view.editor().deleteOnRelease());
    map.Present();
    // A white box with the word at 2 pixels right of and below the dragged vertex.
    EXPECT_GT(countColour(QRect(306, 87, 30, 10), QColor(255, 255, 255)), 50);
    EXPECT_TRUE(saveScreen(&map, "map_region_delete"));

    view.MouseUp(MouseButton::Left, {}, 302, 83);
    // Releasing there drops the dragged vertex, leaving four of the five points, and the mark
    // disappears.
    EXPECT_EQ(view.frame(1).regions[0].points.size(), 4u);
    map.Present();
    EXPECT_EQ(countColour(QRect(306, 87, 30, 10), QColor(255, 255, 255)), 0);
    EXPECT_TRUE(saveScreen(&map, "map_region_after_delete"));
}
