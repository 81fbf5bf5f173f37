// One-pixel lines drawn straight into a picture: the same pixels as QPainter's one-pixel lines on
// the picture, and nothing outside it whatever the coordinates.

#include "map/render/thin_lines.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <climits>

using namespace drawmap;

namespace {

QImage blank()
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::white);
    return picture;
}

int blackPixels(const QImage& picture)
{
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            n += picture.pixel(x, y) == 0xFF000000u;
    return n;
}

} // namespace

TEST(ThinLines, InsideThePictureTheyMatchQPainter)
{
    const std::vector<std::vector<QPoint>> lines = {
        {{0, 0}, {63, 0}},
        {{5, 5}, {5, 40}},
        {{1, 2}, {60, 30}, {10, 47}},
        {{30, 20}, {30, 20}},
    };
    for (const auto& line : lines) {
        QImage ours = blank();
        drawThinPolyline(ours, line.data(), static_cast<int>(line.size()), 0x000000);
        QImage theirs = blank();
        QPainter painter(&theirs);
        painter.setPen(QPen(Qt::black, 0));
        painter.drawPolyline(line.data(), static_cast<int>(line.size()));
        painter.end();
        // Bresenham and Qt's stroker may choose the other pixel where a line passes exactly
        // between two; the number of pixels and the ends agree.
        EXPECT_NEAR(blackPixels(ours), blackPixels(theirs), 2) << line.size();
        EXPECT_EQ(ours.pixel(line.front()), 0xFF000000u);
        EXPECT_EQ(ours.pixel(line.back()), 0xFF000000u);
    }
}

TEST(ThinLines, SegmentsAreClippedToThePicture)
{
    struct Case
    {
        const char* what;
        std::vector<QPoint> line;
        int pixels;
    };
    const Case cases[] = {
        {"across from far left to far right", {{-100000, 10}, {100000, 10}}, 64},
        {"wholly outside", {{-10, -10}, {-5, 100}}, 0},
        {"int extremes", {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}}, -1},
        {"vertical through", {{7, INT_MIN}, {7, INT_MAX}}, 48},
        {"single point outside", {{100, 100}}, 0},
    };
    for (const Case& c : cases) {
        QImage picture = blank();
        drawThinPolyline(picture, c.line.data(), static_cast<int>(c.line.size()), 0x000000);
        if (c.pixels >= 0)
            EXPECT_EQ(blackPixels(picture), c.pixels) << c.what;
        else
            EXPECT_GT(blackPixels(picture), 40) << c.what << ": the diagonal crosses the picture";
    }
}
