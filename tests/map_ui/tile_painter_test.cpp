// Drawing tile screens: decoded tiles are kept between renderings, and a tile that has not come
// yet is drawn from the tile one level up, enlarged, until it does.

#include "map/core/map_view.h"
#include "map/core/tile_placement.h"
#include "map/render/tile_painter.h"

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

using namespace drawmap;

namespace {

// A 256 x 256 tile in four coloured quarters.
std::string quarteredPng()
{
    QImage image(256, 256, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 128, 128, QColor(255, 0, 0));
    painter.fillRect(128, 0, 128, 128, QColor(0, 255, 0));
    painter.fillRect(0, 128, 128, 128, QColor(0, 0, 255));
    painter.fillRect(128, 128, 128, 128, QColor(255, 255, 0));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

Screen screenOver(int x, int y, int level)
{
    Screen s;
    s.active = true;
    s.rect = {0, 0, 256, 256};
    // The centre of tile (x, y): the screen shows that tile in its middle.
    s.tiles.level = level;
    const double n = std::ldexp(1.0, level);
    s.tiles.centreLongitude = (x + 0.5) / n * 360.0 - 180.0;
    const double pi = 3.14159265358979;
    s.tiles.centreLatitude = std::atan(std::sinh(pi * (1 - 2 * (y + 0.5) / n))) * 180 / pi;
    return s;
}

} // namespace

TEST(TilePainterTest, DecodedTilesAreKeptBetweenRenderings)
{
    MapFrame frame;
    frame.kind = FrameKind::Tiles;
    Screen screen = screenOver(5, 5, 4);
    placeTiles(screen, frame, {});
    for (const VisibleTile& tile : screen.tiles.visible)
        frame.tiles.at(tile.slot).data = quarteredPng();
    QImage surface(256, 256, QImage::Format_RGB32);
    TilePainter painter;
    painter.render(surface, screen, frame, 1, false);
    const std::size_t first = painter.cache().decodes();
    EXPECT_EQ(first, screen.tiles.visible.size());
    painter.render(surface, screen, frame, 1, false);
    EXPECT_EQ(painter.cache().decodes(), first) << "nothing decoded again";
    // A new picture in a slot is decoded again.
    TileSlot& slot = frame.tiles.at(screen.tiles.visible.front().slot);
    ++slot.generation;
    painter.render(surface, screen, frame, 1, false);
    EXPECT_EQ(painter.cache().decodes(), first + 1);
}

TEST(TilePainterTest, AMissingTileIsDrawnFromTheLevelAbove)
{
    MapFrame frame;
    frame.kind = FrameKind::Tiles;
    // Level 3 tile (2, 2) holds the four quarters; level 4 tile (5, 4) is its top-right quarter.
    const int upper = frame.tiles.allocate();
    frame.tiles.at(upper) = TileSlot{true, 2, 2, 3, quarteredPng(), true, 1.0, false, 1};
    Screen screen = screenOver(5, 4, 4);
    placeTiles(screen, frame, {});
    QImage surface(256, 256, QImage::Format_RGB32);
    TilePainter painter;
    painter.render(surface, screen, frame, 1, false);
    EXPECT_GE(painter.fallbacksDrawn(), 1);
    EXPECT_EQ(surface.pixelColor(128, 128), QColor(0, 255, 0)) << "the green quarter, enlarged";
    EXPECT_EQ(surface.pixelColor(30, 30), QColor(0, 255, 0));

    // Once the tile itself arrives it is drawn instead.
    const VisibleTile centre = *std::find_if(screen.tiles.visible.begin(), screen.tiles.visible.end(),
                                             [](const VisibleTile& t) { return t.x == 5 && t.y == 4; });
    QImage own(256, 256, QImage::Format_RGB32);
    own.fill(QColor(10, 20, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    own.save(&buffer, "PNG");
    frame.tiles.at(centre.slot).data = bytes.toStdString();
    painter.render(surface, screen, frame, 1, false);
    EXPECT_EQ(surface.pixelColor(128, 128), QColor(10, 20, 30));
}
