// TDrawMap on the offscreen platform: pictures and vector maps loaded from files, drawn, zoomed and
// fitted from the keyboard, with screenshots for a reviewer.

#include "map/core/layer_file.h"
#include "map/core/vector_index.h"
#include "map/render/vector_painter.h"
#include "map/widget/calibration_window.h"
#include "map/widget/draw_map.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

using namespace drawmap;

namespace {

// Grabs the widget as it is now drawn and writes it as a PNG under the build-supplied SCREENS_DIR,
// creating that directory first so the save does not fail on a fresh build tree.
void saveScreen(QWidget* widget, const QString& name)
{
    QDir().mkpath(SCREENS_DIR);
    widget->grab().save(QString(SCREENS_DIR) + "/" + name + ".png");
}

// Binary mode writes the bytes exactly as given, with no newline translation, which matters for
// the hand-built picture headers below.
void writeFile(const QString& path, const std::string& bytes)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A site plan: a grey ground with two coloured buildings, to tell the picture's corners apart.
QImage samplePicture(int width, int height)
{
    // For an 800 by 600 picture, the red block covers x 0..199 and y 0..149, and the blue block
    // covers x 600..799 and y 450..599.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 200, 200));
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 4, height / 4, QColor(200, 0, 0));
    painter.fillRect(width * 3 / 4, height * 3 / 4, width / 4, height / 4, QColor(0, 0, 200));
    return image;
}

// Builds a 400 by 300 map widget with one screen and renders it once before each test, so pixel
// reads and screenshots use that size.
struct ViewHost : ::testing::Test
{
    ViewHost()
    {
        map.resize(400, 300);
        map.SetLayout(singleScreenLayout());
        map.ResetView();
        map.show();
        map.RenderScreen(1, 1);
    }

    // Present is called before each read so the back buffer holds the latest redraw rather than an
    // earlier frame.
    QColor pixel(int x, int y)
    {
        map.Present();
        return map.surfaces().backBuffer().pixelColor(x, y);
    }

    // The modifiers let a test tell keypad keys from main-keyboard keys; Qt::KeypadModifier
    // selects the zoom keys.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&map, static_cast<Qt::Key>(key), modifiers);
    }

    // Declared before map, so the temporary directory is destroyed after the widget and outlives
    // anything the widget still refers to.
    QTemporaryDir dir;
    TDrawMap map;
};

} // namespace

TEST_F(ViewHost, APictureIsShownFromItsTopLeftAndF2FitsIt)
{
    const QString path = dir.filePath("Plan.BMP");
    ASSERT_TRUE(samplePicture(800, 600).save(path, "BMP"));
    const LoadOutcome outcome = map.LoadMapFile(1, path.toStdString());
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(map.view().frame(1).kind, FrameKind::Raster);
    // The stored name is the whole path lower-cased, directory included, even though the file was
    // saved as Plan.BMP.
    EXPECT_EQ(map.view().frame(1).fileName, dir.filePath("plan.bmp").toLower().toStdString());
    map.RedrawScreen(1);
    // At zoom 1 the screen shows picture pixels 0..399 by 0..299, so (20, 20) falls inside the red
    // block and the blue block at 600.. lies off screen.
    EXPECT_EQ(pixel(20, 20), QColor(200, 0, 0)) << "zoom 1 from the top-left corner";
    EXPECT_EQ(pixel(390, 290), QColor(200, 200, 200)) << "the blue corner is outside the screen";

    press(Qt::Key_F2);
    // Raster zoom is picture pixels per screen pixel. An 800-pixel width on a 400-pixel screen
    // fits at 2.0, which puts the blue block at screen x 300..399 and y 225..299.
    EXPECT_FLOAT_EQ(map.view().screen(1).zoomRaster, 2.0f);
    EXPECT_EQ(pixel(390, 285), QColor(0, 0, 200)) << "fitted: the far corner shows";
    saveScreen(&map, "map_view_raster_fitted");

    // Keypad plus multiplies the raster zoom by 0.9, so 2.0 becomes 1.8. Keypad minus multiplies
    // by 1.1, so 1.8 becomes 1.98.
    press(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_FLOAT_EQ(map.view().screen(1).zoomRaster, 1.8f);
    press(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_NEAR(map.view().screen(1).zoomRaster, 1.98f, 1e-5);
    press(Qt::Key_Plus);   // the main keyboard's plus is not the zoom key
    EXPECT_NEAR(map.view().screen(1).zoomRaster, 1.98f, 1e-5);
}

TEST_F(ViewHost, BrokenOrMissingPicturesGiveAnEmptyRasterFrame)
{
    const QString truncated = dir.filePath("cut.gif");
    writeFile(truncated, std::string("GIF89a\x10\x27\x10\x27\xf7\x00\x00", 13));   // 10000 x 10000, no data
    const QString hostile = dir.filePath("huge.bmp");
    std::string bmp = "BM" + std::string(52, '\0');
    bmp[10] = 54;
    bmp[14] = 40;
    bmp[18] = bmp[19] = bmp[20] = '\x7f';   // width about 2^31 - 1
    bmp[22] = bmp[23] = bmp[24] = '\x7f';
    bmp[26] = 1;
    bmp[28] = 24;
    writeFile(hostile, bmp);
    // A truncated header, a header with an oversized size and a file that does not exist must each
    // leave an empty raster frame with width 0 and the background drawn.
    for (const QString& path : {truncated, hostile, dir.filePath("absent.jpg")}) {
        const LoadOutcome outcome = map.LoadMapFile(1, path.toStdString());
        EXPECT_FALSE(outcome.ok) << path.toStdString();
        EXPECT_FALSE(outcome.error.empty());
        EXPECT_EQ(map.view().frame(1).kind, FrameKind::Raster);
        EXPECT_EQ(map.view().frame(1).imageWidth, 0);
        map.RedrawScreen(1);
        EXPECT_EQ(pixel(200, 150), QColor::fromRgb(BackgroundColour));
    }
    // notes.txt does not exist either, yet the frame kind becomes None instead of Raster, so the
    // kind follows the file's extension.
    EXPECT_FALSE(map.LoadMapFile(1, dir.filePath("notes.txt").toStdString()).ok);
    EXPECT_EQ(map.view().frame(1).kind, FrameKind::None);
}

TEST_F(ViewHost, LayerFileStylesDrawARedOutlineOverAGreenFill)
{
    LayerRecordHeader header;
    header.type = 1;
    header.penStyle = 4;
    header.brushStyle = 5;
    const std::vector<int32_t> xs{100, 900, 900, 100};
    const std::vector<int32_t> ys{100, 100, 700, 700};
    std::string bytes;
    ASSERT_TRUE(appendLayerRecord(bytes, header, xs, ys));
    const QString path = dir.filePath("house.vsn");
    writeFile(path, bytes);
    const LoadOutcome outcome = map.LoadMapFile(1, path.toStdString());
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(map.view().frame(1).kind, FrameKind::Vector);
    press(Qt::Key_F2);
    map.RedrawScreen(1);
    const Screen& screen = map.view().screen(1);
    // After F2 fits the rectangle, map units are converted to surface pixels. (100, 100) is a
    // corner on the outline, and (500, 400) is the centre of the 100..900 by 100..700 rectangle,
    // inside the fill.
    const SurfacePoint corner = mapToSurface(screen, map.view().frame(1), 100, 100);
    const SurfacePoint middle = mapToSurface(screen, map.view().frame(1), 500, 400);
    // Reads the screen's own surface instead of the back buffer, so no Present is needed here.
    EXPECT_EQ(map.surfaces().surfaceA(1).pixelColor(corner.x, corner.y), QColor(255, 0, 0));
    EXPECT_EQ(map.surfaces().surfaceA(1).pixelColor(middle.x, middle.y), QColor(0, 128, 0));
    saveScreen(&map, "map_view_layer_file");
}

TEST_F(ViewHost, MifMapIsFittedAndZoomedInSteps)
{
    std::string mif = "Version 300\nCoordSys Earth\nData\n";
    // A city block grid of regions and a road polyline, in degrees.
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Squares are 0.015 degrees wide on a 0.02 grid, so neighbouring regions leave gaps
            // between them.
            const double x = 37.50 + i * 0.02;
            const double y = 55.70 + j * 0.02;
            mif += "Region 1\n  4\n";
            for (auto [dx, dy] : {std::pair{0.0, 0.0}, {0.015, 0.0}, {0.015, 0.015}, {0.0, 0.015}})
                mif += std::to_string(x + dx) + " " + std::to_string(y + dy) + "\n";
            mif += "    Pen (1,2,0)\n    Brush (2,16777215,16777215)\n    Center " + std::to_string(x) + " " + std::to_string(y) + "\n";
        }
    }
    mif += "Pline 3\n37.49 55.69\n37.60 55.75\n37,61 55,79\n    Pen (2,2,255)\n";
    mif += "Pline Multiple 2\n  2\n37.4 55.6\n37.7 55.9\n";
    const QString path = dir.filePath("city.mif");
    writeFile(path, mif);
    const LoadOutcome outcome = map.LoadMapFile(1, path.toStdString(), true);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    const MapFrame& frame = map.view().frame(1);
    EXPECT_EQ(frame.vector.shapes.shapeCount(), 21u) << "twenty regions and one road; the Mult section is skipped";
    // The expected value is the road's 37.49 in millionths of a degree, west of the grid's first
    // column at 37.50.
    EXPECT_EQ(frame.extent().minX, 37490000);
    press(Qt::Key_F2);
    const int32_t fitted = map.view().screen(1).zoomVector;
    EXPECT_GT(fitted, 1);
    map.RedrawScreen(1);
    saveScreen(&map, "map_view_mif");
    press(Qt::Key_Plus, Qt::KeypadModifier);
    // Keypad plus lowers the vector zoom by a twentieth in integer steps: a fitted 400 becomes
    // 380.
    EXPECT_EQ(map.view().screen(1).zoomVector, fitted - fitted / 20);
    press(Qt::Key_Minus, Qt::KeypadModifier);
    // Keypad minus zooms back out. The check rules out the zoom jumping past twice the fitted
    // value while the whole extent still fits.
    EXPECT_FALSE(vectorExtentFits(map.view().screen(1), frame) && map.view().screen(1).zoomVector > fitted * 2);
}

TEST(VectorPainterTest, ConsecutiveDuplicatePointsAreDrawnOnce)
{
    MapFrame frame;
    frame.kind = FrameKind::Vector;
    LayerRecordHeader header;
    header.type = 2;
    std::string bytes;
    // Five points of which the second and third land on the first pixel at zoom 10.
    ASSERT_TRUE(appendLayerRecord(bytes, header, std::vector<int32_t>{0, 3, 5, 500, 500},
                                  std::vector<int32_t>{0, 2, 9, 500, 900}));
    appendLayerFile(frame.vector, bytes);
    computeVectorIndex(frame.vector);
    // Set up by hand without a widget: the painter needs an active screen with a rectangle and a
    // vector zoom.
    Screen screen;
    screen.active = true;
    screen.rect = {0, 0, 200, 200};
    screen.zoomVector = 10;
    QImage surface(200, 200, QImage::Format_RGB32);
    VectorPainter painter;
    const VectorRenderStats stats = painter.render(surface, screen, frame);
    EXPECT_EQ(stats.shapesDrawn, 1u);
    EXPECT_EQ(stats.pointsDrawn, 3u);
}

TEST_F(ViewHost, ShiftClickPicksTheCalibrationPointOfTheSelectedRow)
{
    const QString path = dir.filePath("plan.bmp");
    ASSERT_TRUE(samplePicture(800, 600).save(path, "BMP"));
    ASSERT_TRUE(map.LoadMapFile(1, path.toStdString()).ok);
    map.RedrawScreen(1);
    map.openCalibration(1, path.toStdString());
    auto* window = map.calibrationWindow();
    ASSERT_TRUE(window->isVisible());
    // Pressing B1 selects the calibration row that the next Shift-click fills.
    QTest::mouseClick(window->findChild<QPushButton*>("B1"), Qt::LeftButton);
    std::vector<std::pair<int, int>> picked;
    QObject::connect(&map, &TDrawMap::pointPicked, [&](int x, int y) { picked.emplace_back(x, y); });

    QTest::mouseClick(&map, Qt::LeftButton, Qt::NoModifier, QPoint(120, 70));
    EXPECT_TRUE(picked.empty()) << "without Shift a press is not a pick";
    QTest::mouseClick(&map, Qt::LeftButton, Qt::ShiftModifier, QPoint(120, 70));
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], std::make_pair(120, 70));
    const MapFrame& frame = map.view().frame(1);
    ASSERT_EQ(frame.calibration.points.size(), 1u);
    EXPECT_EQ(frame.calibration.points[0].x, 120);
    EXPECT_EQ(frame.calibration.points[0].y, 70);
    map.RedrawScreen(1);
    // (120, 62) is 8 pixels above the picked point, on the cross drawn there.
    EXPECT_EQ(map.surfaces().surfaceA(1).pixelColor(120, 62), QColor(255, 0, 0)) << "its red cross is drawn";
}
