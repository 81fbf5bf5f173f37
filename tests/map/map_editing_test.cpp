// Editing with the mouse: regions drawn, selected, reshaped and moved; the path toggles; panning,
// swapping screens, the layout rectangle, the zoom rectangle; blinking and fading.

#include "map/core/map_view.h"

#include <gtest/gtest.h>

#include <vector>

using namespace drawmap;

namespace {

// Surfaces that always say they can draw and ignore every sizing, rendering and presenting call,
// so the view runs its whole draw path with no output.
class QuietSurfaces : public ViewSurfaces
{
public:
    bool canDraw() const override { return true; }
    void sizeScreen(int, int, int) override {}
    void renderScreen(int) override {}
    void present() override {}
};

// Times passed to the view are in days, so a second is 1/86400 of a day and Ms is a thousandth of
// that.
constexpr double Second = 1.0 / 86400.0;
constexpr double Ms = Second / 1000.0;

std::vector<RegionVertex> square()
{
    return {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
}

// Frame 1 is a raster picture on screen 1 (800 x 600) at zoom 1; map point (0, 0) is on control
// pixel (100, 100), so control pixel = map point + 100.
struct EditFixture : ::testing::Test
{
    // Surfaces and control size are set before the reset. Frame 1 is made a 2000 x 2000 raster
    // with regions shown and put on screen 1 before ApplyLayout. The origins are set last, so
    // every test starts from them.
    EditFixture()
    {
        view.setSurfaces(&surfaces);
        view.setControlSize(800, 600);
        view.ResetView();
        MapFrame& f = view.frame(1);
        f.kind = FrameKind::Raster;
        f.imageWidth = 2000;
        f.imageHeight = 2000;
        f.regionDisplay = true;
        view.RenderScreen(1, 1);
        view.ApplyLayout();
        view.screen(1).originX = -100;
        view.screen(1).originY = -100;
    }

    // Each press first moves now on by a whole second. Two presses made through this helper are
    // therefore never close enough to count as a double press. Tests that want one call MouseDown
    // themselves with a nearer time.
    void press(int mapX, int mapY, MouseButton button = MouseButton::Left, KeyModifiers modifiers = {})
    {
        now += Second;
        view.MouseDown(button, modifiers, mapX + 100, mapY + 100, now);
    }
    // MouseMove takes the right-button flag before the left one, the reverse of this helper's
    // parameters, so the two flags are swapped on the way through.
    void move(int mapX, int mapY, bool left = false, bool right = false)
    {
        view.MouseMove(mapX + 100, mapY + 100, right, left);
    }
    // A release carries no time; only presses are timestamped.
    void release(int mapX, int mapY, MouseButton button = MouseButton::Left, KeyModifiers modifiers = {})
    {
        view.MouseUp(button, modifiers, mapX + 100, mapY + 100);
    }
    // A press and release at one point: this selects a region, or adds a vertex while drawing.
    void click(int mapX, int mapY)
    {
        press(mapX, mapY);
        release(mapX, mapY);
    }
    // A reference into frame 1, so tests read and change the very regions the view edits.
    std::vector<Region>& regions() { return view.frame(1).regions; }
    // Only the vertices are set; every other field keeps the default Region gives it.
    void addRegion(std::vector<RegionVertex> points)
    {
        Region r;
        r.points = std::move(points);
        regions().push_back(r);
    }

    QuietSurfaces surfaces;
    MapView view;
    // A day number with a fraction; press() and the tests that call MouseDown directly add a
    // second before each press.
    double now = 46000.5;
};

} // namespace

// regionContains is checked on a concave outline. Points in either arm and in the bar joining them
// are inside. The notch point (15, 20) and points beyond each side are outside.
TEST(RegionGeometryTest, EvenOddTest)
{
    // A "U": the notch between the arms is outside.
    const std::vector<RegionVertex> u{{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
    const struct
    {
        double x, y;
        bool inside;
    } cases[] = {{5, 5, true}, {25, 25, true}, {15, 20, false}, {15, 5, true}, {-1, 5, false}, {31, 5, false}, {5, 31, false}};
    for (const auto& c : cases)
        EXPECT_EQ(regionContains(u, c.x, c.y), c.inside) << c.x << "," << c.y;
    // An empty outline and a two-vertex one contain nothing, not even (5, 5), which lies on the
    // segment between the two vertices.
    EXPECT_FALSE(regionContains({}, 0, 0));
    EXPECT_FALSE(regionContains({{0, 0}, {10, 10}}, 5, 5));
}

// edgeAt numbers edges so that edge i runs from vertex i-1 to vertex i, and edge 0 runs from the
// last vertex back to the first. A pixel on no edge gives -1.
TEST(RegionGeometryTest, EdgesAreNumberedFromTheClosingOne)
{
    const std::vector<SurfacePoint> px{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_EQ(edgeAt(px, 0, 5), 0) << "last to first";
    EXPECT_EQ(edgeAt(px, 5, 0), 1);
    EXPECT_EQ(edgeAt(px, 10, 5), 2);
    EXPECT_EQ(edgeAt(px, 5, 10), 3);
    EXPECT_EQ(edgeAt(px, 5, 5), -1);
    // One pixel off edge 1 still hits it, while (5, 3), three pixels off, misses; any change to
    // the tolerance has to stay between these two.
    EXPECT_EQ(edgeAt(px, 5, 1), 1) << "within half a pixel of the length";
    EXPECT_EQ(edgeAt(px, 5, 3), -1);

    // insertVertexOnEdge puts the midpoint of edge e in front of vertex e. The midpoint of the
    // closing edge 0, (0, 5), is appended at the end instead of placed at the front.
    std::vector<RegionVertex> closing = square();
    insertVertexOnEdge(closing, 0);
    EXPECT_EQ(closing, (std::vector<RegionVertex>{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}}));
    std::vector<RegionVertex> first = square();
    insertVertexOnEdge(first, 1);
    EXPECT_EQ(first, (std::vector<RegionVertex>{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}));
    // Halving -5 gives -2.5, which becomes -2 rather than -3.
    std::vector<RegionVertex> odd{{0, 0}, {-5, 0}, {0, 7}};
    insertVertexOnEdge(odd, 1);
    EXPECT_EQ(odd[1], (RegionVertex{-2, 0})) << "truncated towards zero";
}

// In drawing mode each click adds a vertex, and a click near the first vertex closes the outline.
// A closed outline of two vertices is then dropped. One of three is kept, marked created and
// blended.
TEST_F(EditFixture, ARegionOfTwoVerticesDisappearsOneOfThreeStays)
{
    view.frame(1).drawingMode = true;
    const struct
    {
        std::vector<RegionVertex> points;
        std::size_t regionsLeft;
    } cases[] = {{{{0, 0}, {100, 0}}, 0}, {{{0, 0}, {100, 0}, {100, 100}}, 1}};
    for (const auto& c : cases) {
        // Cleared on each pass, so the count afterwards belongs to this case alone.
        regions().clear();
        for (const RegionVertex& p : c.points)
            click(p.x, p.y);
        EXPECT_TRUE(view.editor().drawing(1));
        click(2, -3);   // within 4 map units of the first vertex: finished
        EXPECT_FALSE(view.editor().drawing(1));
        ASSERT_EQ(regions().size(), c.regionsLeft) << c.points.size() << " vertices";
        if (c.regionsLeft == 1) {
            EXPECT_EQ(regions()[0].points, c.points);
            EXPECT_TRUE(regions()[0].created);
            EXPECT_TRUE(regions()[0].blended);
        }
    }
}

// A press inside a region selects it even in drawing mode and starts no outline. A press outside
// every region clears the selection and, in drawing mode, starts a new region, which is already in
// the list.
TEST_F(EditFixture, APressInsideSelectsTheRegionAndBlocksDrawing)
{
    addRegion({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    addRegion({{200, 200}, {300, 200}, {300, 300}});
    view.frame(1).drawingMode = true;
    click(50, 50);
    EXPECT_TRUE(regions()[0].editing);
    EXPECT_FALSE(regions()[1].editing);
    EXPECT_EQ(view.editor().editRegion(), 0);
    EXPECT_EQ(regions().size(), 2u) << "no region drawn while one is selected";
    click(400, 400);   // outside both: deselects, and drawing starts
    EXPECT_FALSE(regions()[0].editing);
    EXPECT_EQ(view.editor().editRegion(), -1);
    EXPECT_EQ(regions().size(), 3u);
}

// Once a region is selected, hovering a vertex grabs it and shows SizeAll. A left drag then
// carries the vertex with the pointer. Bringing it to (102, -3), near vertex 1 at (100, 0), marks
// it to be deleted on release.
TEST_F(EditFixture, DraggingTheThirdVertexOntoTheSecondDeletesIt)
{
    addRegion({{0, 0}, {100, 0}, {200, 50}, {100, 200}, {0, 100}});
    click(50, 50);
    ASSERT_EQ(view.editor().editRegion(), 0);
    // No button is held, so this move only picks the grabbed vertex.
    move(200, 50);
    EXPECT_EQ(view.editor().grabbedVertex(), 2);
    EXPECT_EQ(view.cursor(), ViewCursor::SizeAll);
    press(200, 50);
    move(150, 30, true);
    EXPECT_FALSE(view.editor().deleteOnRelease());
    EXPECT_EQ(regions()[0].points[2], (RegionVertex{150, 30}));
    move(102, -3, true);
    EXPECT_TRUE(view.editor().deleteOnRelease()) << "\"Удалить\" shows";
    release(102, -3);
    // Vertex 2 is gone and the delete mark is cleared after the release.
    EXPECT_EQ(regions()[0].points, (std::vector<RegionVertex>{{0, 0}, {100, 0}, {100, 200}, {0, 100}}));
    EXPECT_FALSE(view.editor().deleteOnRelease());
}

// The delete mark is worked out again on every move. Going near vertex 1 sets it, moving away
// clears it, and the release keeps all five vertices.
TEST_F(EditFixture, MovingTheVertexAwayAgainKeepsIt)
{
    addRegion({{0, 0}, {100, 0}, {200, 50}, {100, 200}, {0, 100}});
    click(50, 50);
    move(200, 50);
    press(200, 50);
    move(101, 1, true);
    EXPECT_TRUE(view.editor().deleteOnRelease());
    move(160, 40, true);
    EXPECT_FALSE(view.editor().deleteOnRelease());
    release(160, 40);
    EXPECT_EQ(regions()[0].points.size(), 5u);
}

// Dragging vertex 1 of a triangle onto vertex 0 sets no delete mark, so the triangle keeps its
// three vertices.
TEST_F(EditFixture, ATriangleKeepsItsThreeVertices)
{
    addRegion({{0, 0}, {100, 0}, {50, 100}});
    click(50, 30);
    move(100, 0);
    press(100, 0);
    move(1, 1, true);
    EXPECT_FALSE(view.editor().deleteOnRelease());
    release(1, 1);
    EXPECT_EQ(regions()[0].points.size(), 3u);
}

// After selecting the square, hovering (0, 5) picks edge 0, the closing one. A second press 100 ms
// after the first inserts that edge's midpoint at the end and does not maximise the screen.
TEST_F(EditFixture, ADoublePressOnTheClosingEdgeAppendsItsMiddle)
{
    addRegion(square());
    click(5, 5);
    ASSERT_EQ(view.editor().editRegion(), 0);
    move(0, 5);
    EXPECT_EQ(view.editor().hoveredEdge(), 0);
    press(0, 5);
    release(0, 5);
    // Called directly because press() would add a whole second; control pixel (100, 105) is map
    // point (0, 5).
    view.MouseDown(MouseButton::Left, {}, 100, 105, now + 100 * Ms);
    EXPECT_EQ(regions()[0].points, (std::vector<RegionVertex>{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}}));
    EXPECT_FALSE(view.maximised()) << "the double press inserted a vertex instead";
}

// With a region selected, a right-button drag from inside it shifts every vertex by the drag, here
// 20 across and 10 down, and leaves the screen origin where it was.
TEST_F(EditFixture, TheRightButtonMovesTheEditedRegion)
{
    addRegion({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    click(50, 50);
    press(50, 50, MouseButton::Right);
    move(70, 60, false, true);
    release(70, 60, MouseButton::Right);
    EXPECT_EQ(regions()[0].points, (std::vector<RegionVertex>{{20, 10}, {120, 10}, {120, 110}, {20, 110}}));
    EXPECT_EQ(view.screen(1).originX, -100) << "no pan while the region moves";
}

// With no region selected, the right button pans. During the drag only the source rectangle
// slides, by the drag in pixels. On release the origin moves by the drag times the zoom, -100 - 20
// x 2 = -140 and -100 - 10 x 2 = -120, and the source returns to the full screen.
TEST_F(EditFixture, TheRightButtonPansARasterScreen)
{
    view.screen(1).zoomRaster = 2.0f;
    press(200, 200, MouseButton::Right);
    move(220, 210, false, true);
    EXPECT_EQ(view.screen(1).source, (PixelRect{-20, -10, 780, 590})) << "the old picture slides";
    EXPECT_EQ(view.screen(1).originX, -100);
    release(220, 210, MouseButton::Right);
    EXPECT_EQ(view.screen(1).originX, -140);
    EXPECT_EQ(view.screen(1).originY, -120);
    EXPECT_EQ(view.screen(1).source, (PixelRect{0, 0, 800, 600}));
}

// Alt with a right-button drag from one screen to another swaps the frames they show, and the zoom
// goes along with its frame.
TEST_F(EditFixture, AltAndTheRightButtonSwapTwoScreens)
{
    std::string layout;
    // Columns 1 to 4 go to screen 1 and 5 to 8 to screen 2, so control x = 100 is on screen 1 and
    // x = 600 on screen 2.
    for (int column = 1; column <= 8; ++column)
        for (int row = 1; row <= 8; ++row)
            layout += column <= 4 ? "01" : "02";
    view.SetLayout(layout);
    view.frame(2).kind = FrameKind::Raster;
    view.RenderScreen(2, 2);
    view.screen(1).zoomRaster = 3.0f;
    now += Second;
    // {false, true, false} is Alt, the same modifiers that toggle layout editing with F11; the
    // Drag cursor shows from the press.
    view.MouseDown(MouseButton::Right, {false, true, false}, 100, 300, now);
    EXPECT_EQ(view.cursor(), ViewCursor::Drag);
    view.MouseMove(600, 300, true, false);
    view.MouseUp(MouseButton::Right, {false, true, false}, 600, 300);
    EXPECT_EQ(view.screen(1).frame, 2);
    EXPECT_EQ(view.screen(2).frame, 1);
    EXPECT_FLOAT_EQ(view.screen(2).zoomRaster, 3.0f);
    EXPECT_EQ(view.cursor(), ViewCursor::Default);
}

// In layout editing, a Shift drag from (5, 5) to (195, 595) covers columns 1 and 2, 100 pixels
// each. Screen 1 touches it, so it loses every cell. The covered cells then take the first free
// number, which is 1 again, and all the other cells are left empty.
TEST_F(EditFixture, TheLayoutRectangleOverTheTwoLeftColumns)
{
    view.HandleKeyDown(MapKey::F11, {false, true, false});
    ASSERT_TRUE(view.layoutEditMode());
    now += Second;
    view.MouseDown(MouseButton::Left, {true, false, false}, 5, 5, now);
    view.MouseMove(195, 595, false, true);
    view.MouseUp(MouseButton::Left, {true, false, false}, 195, 595);
    for (int column = 1; column <= 8; ++column)
        for (int row = 1; row <= 8; ++row)
            EXPECT_EQ(view.grid().at(column, row), column <= 2 ? 1 : 0) << column << "," << row;
    // Screen 1 now covers the first 200 pixels across and the full height.
    EXPECT_EQ(view.screen(1).rect, (PixelRect{0, 0, 200, 600}));

    // Without Shift the release changes nothing.
    const std::string before = view.layoutString();
    now += Second;
    view.MouseDown(MouseButton::Left, {}, 5, 5, now);
    view.MouseUp(MouseButton::Left, {}, 700, 500);
    EXPECT_EQ(view.layoutString(), before);
}

// A rectangle touching one cell of screen 2 takes all of screen 2's cells from it. The touched
// cell gets the first free number, 2, and the rest of the right half is left empty.
TEST(LayoutCarveTest, AScreenTouchedByTheRectangleLosesAllItsCells)
{
    LayoutGrid grid;
    std::string layout;
    for (int column = 1; column <= 8; ++column)
        for (int row = 1; row <= 8; ++row)
            layout += column <= 4 ? "01" : "02";
    grid.parse(layout);
    // One cell of screen 2 (column 5, row 1: 400..500 x 0..75) through its centre.
    EXPECT_TRUE(carveLayout(grid, normalisedRect(460, 40, 440, 30), 800, 600));
    EXPECT_EQ(grid.at(5, 1), 2) << "screen 2 lost its cells, so 2 is the first free number";
    EXPECT_EQ(grid.at(5, 2), 0);
    EXPECT_EQ(grid.at(1, 1), 1);
    // A rectangle wholly off the control touches no screen, and carveLayout returns false.
    EXPECT_FALSE(carveLayout(grid, normalisedRect(-50, -50, -40, -40), 800, 600));
}

// A left drag in a vector frame shows a zoom rectangle. On release the rectangle's width is made
// to fill the screen, and its middle becomes the screen centre.
TEST_F(EditFixture, AReleasedZoomRectangleFillsTheScreen)
{
    MapFrame& f = view.frame(1);
    f.kind = FrameKind::Vector;
    f.vector.index.extent = Extent{0, 100000, 0, 100000};
    Screen& sc = view.screen(1);
    sc.zoomVector = 20;
    sc.originX = 0;
    sc.originY = 0;
    // Taken before the drag: the map point under (200, 175), the middle of the rectangle from
    // (100, 100) to (300, 250).
    const MapPoint centre = screenToMap(sc, f, 200, 175, false);
    now += Second;
    view.MouseDown(MouseButton::Left, {}, 100, 100, now);
    view.MouseMove(300, 250, false, true);
    EXPECT_TRUE(view.editor().zoomRectangleShown());
    view.MouseUp(MouseButton::Left, {}, 300, 250);
    EXPECT_FALSE(view.editor().zoomRectangleShown());
    EXPECT_EQ(sc.zoomVector, 5) << "200 of 800 pixels wide: a quarter of the units per pixel";
    EXPECT_NEAR(sc.centreX, centre.x, 5);
    EXPECT_NEAR(sc.centreY, centre.y, 5);

    // A rectangle of a few pixels is a click: no zoom.
    now += Second;
    view.MouseDown(MouseButton::Left, {}, 100, 100, now);
    view.MouseUp(MouseButton::Left, {}, 103, 102);
    EXPECT_EQ(sc.zoomVector, 5);
}

// On a tiles frame with path buttons on, each of the two bottom-right buttons flips a flag and
// passes the new value to its callback. A path 0 of two points is needed for the buttons to be
// hit.
TEST_F(EditFixture, TheNadpisiToggleRaisesTrueThenFalse)
{
    MapFrame& f = view.frame(1);
    f.kind = FrameKind::Tiles;
    f.pathButtons = true;
    Path path;
    path.visible = true;
    path.points.resize(2);
    f.paths[0] = path;
    std::vector<bool> titles;
    std::vector<bool> arrows;
    view.onShowPathTitle = [&](bool on) { titles.push_back(on); };
    view.onShowPathNapr = [&](bool on) { arrows.push_back(on); };
    // "Надписи": (width-137, height-25)-(width-88, height-8); "Направление": (width-84, ...)-(width-10, ...).
    for (int i = 0; i < 2; ++i) {
        now += Second;
        view.MouseDown(MouseButton::Left, {}, 800 - 100, 600 - 15, now);
    }
    EXPECT_EQ(titles, (std::vector<bool>{true, false}));
    EXPECT_TRUE(arrows.empty());
    now += Second;
    // (750, 585) lies in the second button's box, 716..790 across.
    view.MouseDown(MouseButton::Left, {}, 800 - 50, 600 - 15, now);
    EXPECT_EQ(arrows, std::vector<bool>{true});
    EXPECT_TRUE(view.editor().showPathNapr());

    // Without a path of two points the buttons are not there.
    f.paths[0].points.resize(1);
    now += Second;
    view.MouseDown(MouseButton::Left, {}, 800 - 100, 600 - 15, now);
    EXPECT_EQ(titles.size(), 2u);
}

// Once nextBlink is reached, a tick swaps currentColour between colour1 and colour2 and sets the
// next blink one second on. A tick half a second later changes nothing; one just over a second
// later swaps back.
TEST_F(EditFixture, ABlinkingRegionChangesColourEverySecond)
{
    addRegion(square());
    Region& r = regions()[0];
    r.blinking = true;
    r.colour1 = 0x0000FF;
    r.colour2 = 0x00FF00;
    r.currentColour = 0x0000FF;
    // Due at once, so the first tick swaps.
    r.nextBlink = now;
    view.TimerTick(now);
    EXPECT_EQ(regions()[0].currentColour, 0x00FF00);
    view.TimerTick(now + 0.5 * Second);
    EXPECT_EQ(regions()[0].currentColour, 0x00FF00);
    view.TimerTick(now + 1.01 * Second);
    EXPECT_EQ(regions()[0].currentColour, 0x0000FF);
    // Hidden regions do not blink.
    view.frame(1).regionDisplay = false;
    view.TimerTick(now + 3 * Second);
    EXPECT_EQ(regions()[0].currentColour, 0x0000FF);
}

// A highlight starts with counter 20. Each tick at least HighlightStepDays after the last lowers
// the counter by one. At the twentieth step the figure is removed.
TEST_F(EditFixture, AHighlightFadesOutInTwentySteps)
{
    // The clock is ticked to now before the figure is added, so the step times below count from
    // now.
    view.TimerTick(now);
    HighlightFigure figure;
    figure.type = HighlightFigure::Rectangle;
    figure.points = {{10, 10}, {50, 50}};
    view.addHighlight(1, figure);
    ASSERT_EQ(view.frame(1).figures.size(), 1u);
    double t = now;
    for (int step = 1; step <= 19; ++step) {
        // Each step is a little over HighlightStepDays, so rounding in the day arithmetic cannot
        // leave a tick just short of due.
        t += HighlightStepDays * 1.001;
        view.TimerTick(t);
        ASSERT_EQ(view.frame(1).figures.size(), 1u) << step;
        EXPECT_EQ(view.frame(1).figures[0].counter, 20 - step);
    }
    t += HighlightStepDays * 1.001;
    view.TimerTick(t);
    EXPECT_TRUE(view.frame(1).figures.empty()) << "gone after the twentieth step";
}

// The listed cases agree with 255 - (255 - c) x counter / 20 per channel, truncated. Counter 20
// keeps the colour and 0 gives white. Black at 10 gives 255 - 127 = 0x80, and black at 1 gives 255
// - 12 = 0xF3.
TEST(FadeTest, ColoursFadeTowardsWhite)
{
    const struct
    {
        int32_t colour;
        int counter;
        int32_t faded;
    } cases[] = {{0x0000FF, 20, 0x0000FF}, {0x0000FF, 0, 0xFFFFFF}, {0x000000, 10, 0x808080}, {0x102030, 20, 0x102030},
                 {0x000000, 1, 0xF3F3F3}};
    for (const auto& c : cases)
        EXPECT_EQ(fadedColour(c.colour, c.counter), c.faded) << std::hex << c.colour << " " << std::dec << c.counter;
}
