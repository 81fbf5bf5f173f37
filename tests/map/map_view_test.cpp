// The view's state machine: layouts, zoom, fit, presses and the draw cycle, over recording surfaces.

#include "map/core/map_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace drawmap;

namespace {

// Surfaces that record every call: the size given to each screen, the screens rendered in order,
// and a count of presents. Tests can switch off canDraw.
class RecordingSurfaces : public ViewSurfaces
{
public:
    bool canDraw() const override { return drawable; }
    void sizeScreen(int screen, int width, int height) override { sized.push_back({screen, width, height}); }
    void renderScreen(int screen) override { rendered.push_back(screen); }
    void present() override { ++presents; }

    struct Size
    {
        int screen, width, height;
    };
    // Set false in the draw-cycle test to check that nothing is presented while the surfaces
    // cannot draw.
    bool drawable = true;
    std::vector<Size> sized;
    std::vector<int> rendered;
    int presents = 0;
};

constexpr double Ms = 1.0 / 86'400'000.0;   // one millisecond in days
constexpr double T0 = 46000.5;              // some afternoon

struct ViewFixture : ::testing::Test
{
    // Reset onto an 800 x 600 control; the default layout applied here puts screen 1 over the
    // whole control.
    ViewFixture()
    {
        view.setSurfaces(&surfaces);
        view.setControlSize(800, 600);
        view.ResetView();
        view.ApplyLayout();
    }

    // Frame 1 as a raster picture of the given size, shown on screen 1.
    void loadRaster(int width, int height)
    {
        MapFrame& f = view.frame(1);
        f.kind = FrameKind::Raster;
        f.imageWidth = width;
        f.imageHeight = height;
        view.RenderScreen(1, 1);
    }

    // A vector frame is sized by its index extent rather than an image size.
    void loadVector(Extent extent)
    {
        MapFrame& f = view.frame(1);
        f.kind = FrameKind::Vector;
        f.vector.index.extent = extent;
        view.RenderScreen(1, 1);
    }

    RecordingSurfaces surfaces;
    MapView view;
};

// Builds the 128-character layout: 64 cells listed column by column, each as two decimal digits of
// a screen number. For example, layoutWith(1, 1, 4, 2) gives 32 pairs of 01 followed by 32 of 02.
std::string layoutWith(int screen, int firstColumn, int lastColumn, int otherScreen)
{
    std::string s;
    for (int column = 1; column <= 8; ++column) {
        for (int row = 1; row <= 8; ++row) {
            const int n = column >= firstColumn && column <= lastColumn ? screen : otherScreen;
            s += static_cast<char>('0' + n / 10);
            s += static_cast<char>('0' + n % 10);
        }
    }
    return s;
}

} // namespace

// By default there are 64 pairs of 01. Screen 1 is active over the whole control and touches the
// top. Every other screen up to MaxScreens is inactive.
TEST_F(ViewFixture, SingleScreenLayoutCoversTheControl)
{
    std::string expected;
    for (int i = 0; i < 64; ++i)
        expected += "01";
    EXPECT_EQ(view.layoutString(), expected);
    const Screen& s = view.screen(1);
    EXPECT_TRUE(s.active);
    EXPECT_EQ(s.rect, (PixelRect{0, 0, 800, 600}));
    EXPECT_TRUE(s.touchesTop);
    for (int i = 2; i <= MaxScreens; ++i)
        EXPECT_FALSE(view.screen(i).active) << i;
}

TEST_F(ViewFixture, LayoutsGiveTheScreensTheirCells)
{
    struct Case
    {
        const char* what;
        std::string layout;
        int screen;
        PixelRect rect;
    };
    std::string oneCell = singleScreenLayout(1);
    oneCell.replace(2 * (3 * 8 + 2), 2, "07");   // column 4, row 3 holds screen 7 alone
    // A cell is 100 x 75 pixels, so column 4, row 3 spans 300..400 by 150..225. Screen 1, around
    // it, still gets the whole control although one of its cells is gone.
    const std::vector<Case> cases = {
        {"left half", layoutWith(1, 1, 4, 2), 1, {0, 0, 400, 600}},
        {"right half", layoutWith(1, 1, 4, 2), 2, {400, 0, 800, 600}},
        {"one cell", oneCell, 7, {300, 150, 400, 225}},
        {"around the cell", oneCell, 1, {0, 0, 800, 600}},
    };
    for (const Case& c : cases) {
        view.SetLayout(c.layout);
        EXPECT_EQ(view.screen(c.screen).rect, c.rect) << c.what;
        EXPECT_TRUE(view.screen(c.screen).active) << c.what;
        // The layout string comes back unchanged.
        EXPECT_EQ(view.layoutString(), c.layout) << c.what;
    }
}

// Pairs are read as two digits. A number with no such screen, or a pair that is not digits, leaves
// its cell empty and is written back as 00.
TEST_F(ViewFixture, LayoutStringIsReadPairByPairAndBadPairsAreEmpty)
{
    std::string layout = singleScreenLayout(1);
    layout.replace(0, 2, "99");   // no such screen
    layout.replace(2, 2, "x5");   // not a number
    layout.replace(4, 2, "64");
    view.SetLayout(layout);
    EXPECT_EQ(view.grid().at(1, 1), 0);
    EXPECT_EQ(view.grid().at(1, 2), 0);
    EXPECT_EQ(view.grid().at(1, 3), 64);
    EXPECT_EQ(view.layoutString().substr(0, 6), "000064");
    // Column 1, row 3 is 0..100 by 150..225, so screen 64 gets exactly that cell.
    EXPECT_EQ(view.screen(64).rect, (PixelRect{0, 150, 100, 225}));
}

// SetLayout sizes the surface of each of the two active screens to its rectangle and renders them
// in screen order. Screen 2 is left dirty, with its source the whole 400 x 600 surface.
TEST_F(ViewFixture, ApplyingTheLayoutSizesAndRendersEveryActiveScreen)
{
    surfaces.sized.clear();
    surfaces.rendered.clear();
    view.SetLayout(layoutWith(1, 1, 4, 2));
    ASSERT_EQ(surfaces.sized.size(), 2u);
    EXPECT_EQ(surfaces.sized[0].width, 400);
    EXPECT_EQ(surfaces.rendered, (std::vector<int>{1, 2}));
    EXPECT_TRUE(view.screen(2).dirty);
    EXPECT_EQ(view.screen(2).source, (PixelRect{0, 0, 400, 600}));
}

TEST_F(ViewFixture, RasterZoomStopsAtItsLimits)
{
    loadRaster(1000, 1000);
    int steps = 0;
    // Stops when the key is refused, the factor reaches 0.3 or less, or after 100 presses.
    while (view.HandleKeyDown(MapKey::KeypadPlus, {}) && view.screen(1).zoomRaster > 0.3f && steps < 100)
        ++steps;
    // Twelve steps of 10 % bring the factor from 1 to 0.9^12 = 0.282, below 0.3: the last step taken.
    EXPECT_NEAR(view.screen(1).zoomRaster, std::pow(0.9, 12), 1e-4);
    const float stopped = view.screen(1).zoomRaster;
    // Below 0.3 a further press leaves the factor alone.
    view.HandleKeyDown(MapKey::KeypadPlus, {});
    EXPECT_EQ(view.screen(1).zoomRaster, stopped);

    // Two hundred presses out end at a factor of at least 100 and under 110.
    for (int i = 0; i < 200; ++i)
        view.HandleKeyDown(MapKey::KeypadMinus, {});
    EXPECT_GE(view.screen(1).zoomRaster, 100.0f);
    EXPECT_LT(view.screen(1).zoomRaster, 110.0f);
}

// screenCenterToMap stores the centre the origin implies. A zoom step then sets the origin to that
// centre minus half the screen times the new factor, so the same point stays in the middle.
TEST_F(ViewFixture, RasterZoomKeepsTheCentre)
{
    loadRaster(2000, 2000);
    Screen& s = view.screen(1);
    s.originX = 500;
    s.originY = 300;
    screenCenterToMap(s, view.frame(1));
    const int32_t cx = s.centreX;
    const int32_t cy = s.centreY;
    view.HandleKeyDown(MapKey::KeypadPlus, {});
    EXPECT_FLOAT_EQ(s.zoomRaster, 0.9f);
    // The factor is a float (0.8999999762): 800 x 0.9 / 2 truncates to 359, not 360.
    EXPECT_EQ(s.originX, cx - 359);
    // 600 x 0.8999999762 / 2 likewise truncates to 269.
    EXPECT_EQ(s.originY, cy - 269);
}

// The first zoom-in press leaves every zoom below 20 as it is, while 20 goes to 19.
TEST_F(ViewFixture, VectorZoomBelowTwentyDoesNotShrinkAndOutStopsWhenTheMapFits)
{
    loadVector({0, 100000, 0, 100000});
    Screen& s = view.screen(1);
    for (int zoom : {1, 2, 10, 19}) {
        s.zoomVector = zoom;
        view.HandleKeyDown(MapKey::KeypadPlus, {});
        EXPECT_EQ(s.zoomVector, zoom) << zoom;
    }
    s.zoomVector = 20;
    view.HandleKeyDown(MapKey::KeypadPlus, {});
    EXPECT_EQ(s.zoomVector, 19);

    // Zooming out doubles while 5 % adds nothing, then grows by 5 %, until the extent fits.
    s.zoomVector = 1;
    view.HandleKeyDown(MapKey::KeypadMinus, {});
    EXPECT_EQ(s.zoomVector, 2);
    std::vector<int32_t> zooms{s.zoomVector};
    // Stops at the first press that changes nothing; the cap of 200 keeps a wrong result from
    // looping for ever.
    for (int i = 0; i < 200; ++i) {
        view.HandleKeyDown(MapKey::KeypadMinus, {});
        if (s.zoomVector == zooms.back())
            break;
        zooms.push_back(s.zoomVector);
    }
    ASSERT_GE(zooms.size(), 2u);
    EXPECT_TRUE(vectorExtentFits(s, view.frame(1)));
    // Putting back the zoom from before the last step shows the extent did not fit yet, so zooming
    // out did not stop early.
    s.zoomVector = zooms[zooms.size() - 2];
    EXPECT_FALSE(vectorExtentFits(s, view.frame(1))) << "the last step was needed";
}

// For a 1600 x 600 raster the width needs factor 2. The screen then spans 1200 image pixels in
// height, so the 600-pixel image is centred at originY = (600 - 1200) / 2 = -300.
TEST_F(ViewFixture, F2FitsTheWholeMap)
{
    loadRaster(1600, 600);
    view.HandleKeyDown(MapKey::F2, {});
    Screen& s = view.screen(1);
    EXPECT_FLOAT_EQ(s.zoomRaster, 2.0f);        // width decides: 1600 / 800
    EXPECT_EQ(s.originX, 0);
    EXPECT_EQ(s.originY, (600 - 1200) / 2);     // centred vertically

    // The width needs 1000 units per pixel and the height only 500, so 1000 is used. The centre is
    // the extent's midpoint: (1000 + 801000) / 2 and (5000 + 305000) / 2.
    loadVector({1000, 801000, 5000, 305000});   // 800000 x 300000 units
    view.HandleKeyDown(MapKey::F2, {});
    EXPECT_EQ(s.zoomVector, 1000);
    EXPECT_EQ(s.centreX, 401000);
    EXPECT_EQ(s.centreY, 155000);
}

// Two presses on a screen under a quarter second apart maximise it over the whole control and keep
// its centre. The last press time is then cleared, so a third press cannot pair with the second.
TEST_F(ViewFixture, DoublePressWithinAQuarterSecondTogglesMaximise)
{
    view.SetLayout(layoutWith(1, 1, 4, 2));
    view.MouseDown(MouseButton::Left, {}, 600, 100, T0);
    ASSERT_EQ(view.activeScreen(), 2);
    view.MouseDown(MouseButton::Left, {}, 600, 100, T0 + 300 * Ms);
    EXPECT_FALSE(view.maximised()) << "300 ms apart are two single presses";

    const int32_t centreX = view.screen(2).centreX;
    view.MouseDown(MouseButton::Left, {}, 600, 100, T0 + 500 * Ms);
    EXPECT_TRUE(view.maximised()) << "200 ms apart is a double press";
    EXPECT_EQ(view.screen(2).rect, (PixelRect{0, 0, 800, 600}));
    EXPECT_EQ(view.screen(2).centreX, centreX);
    EXPECT_LT(view.lastPressTime(), T0) << "a third press starts afresh";

    // The presses at 600 ms and 700 ms form a new pair. It restores the two-screen layout and
    // screen 2's own rectangle.
    view.MouseDown(MouseButton::Left, {}, 600, 100, T0 + 600 * Ms);
    EXPECT_TRUE(view.maximised());
    view.MouseDown(MouseButton::Left, {}, 600, 100, T0 + 700 * Ms);
    EXPECT_FALSE(view.maximised());
    EXPECT_EQ(view.layoutString(), layoutWith(1, 1, 4, 2));
    EXPECT_EQ(view.screen(2).rect, (PixelRect{400, 0, 800, 600}));
}

// With Alt on the second press, a double press centres the picture instead of maximising. For a
// 2000 x 1000 image the origin becomes (2000 - 800) / 2 by (1000 - 600) / 2.
TEST_F(ViewFixture, AltAndCtrlDoublePressesCentre)
{
    loadRaster(2000, 1000);
    Screen& s = view.screen(1);
    view.MouseDown(MouseButton::Left, {}, 10, 10, T0);
    view.MouseDown(MouseButton::Left, {false, true, false}, 10, 10, T0 + 100 * Ms);
    EXPECT_EQ(s.originX, (2000 - 800) / 2);
    EXPECT_EQ(s.originY, (1000 - 600) / 2);
    EXPECT_FALSE(view.maximised());

    // Ctrl: the point under the pointer moves to the middle.
    const MapPoint under = screenToMap(s, view.frame(1), 100, 50);
    // 900 ms after the last press, this starts a new pair. With Ctrl on its second press, the
    // point under the pointer becomes the centre, so control pixel (400, 300) then maps to it.
    view.MouseDown(MouseButton::Left, {}, 100, 50, T0 + 1000 * Ms);
    view.MouseDown(MouseButton::Left, {false, false, true}, 100, 50, T0 + 1100 * Ms);
    EXPECT_EQ(s.centreX, under.x);
    EXPECT_EQ(s.centreY, under.y);
    EXPECT_EQ(screenToMap(s, view.frame(1), 400, 300), under);
}

// A press on a screen that is not active makes it active and selected, calls onScreensChanged once
// and presents. Pressing that screen again two seconds later does not call onScreensChanged.
TEST_F(ViewFixture, APressSelectsTheScreenUnderIt)
{
    view.SetLayout(layoutWith(1, 1, 4, 2));
    int changes = 0;
    view.onScreensChanged = [&](int) { ++changes; };
    const int before = surfaces.presents;
    view.MouseDown(MouseButton::Left, {}, 700, 500, T0);
    EXPECT_EQ(view.activeScreen(), 2);
    EXPECT_TRUE(view.screen(2).selected);
    EXPECT_FALSE(view.screen(1).selected);
    EXPECT_EQ(changes, 1);
    EXPECT_GT(surfaces.presents, before);
    view.MouseDown(MouseButton::Left, {}, 750, 500, T0 + 2000 * Ms);
    EXPECT_EQ(changes, 1) << "the same screen again changes nothing";
}

// F11 alone does nothing and returns false. Alt+F11 toggles layout editing, where Shift shows the
// hand cursor. Leaving the mode passes the layout string to onSaveScreen once.
TEST_F(ViewFixture, AltF11TogglesLayoutEditingAndReportsTheLayout)
{
    std::vector<std::string> saved;
    view.onSaveScreen = [&](const std::string& layout) { saved.push_back(layout); };
    EXPECT_FALSE(view.HandleKeyDown(MapKey::F11, {}));
    EXPECT_FALSE(view.layoutEditMode());
    view.HandleKeyDown(MapKey::F11, {false, true, false});
    EXPECT_TRUE(view.layoutEditMode());
    view.HandleKeyDown(MapKey::Shift, {true, false, false});
    EXPECT_EQ(view.cursor(), ViewCursor::Hand);
    view.HandleKeyUp(MapKey::Shift, {});
    EXPECT_EQ(view.cursor(), ViewCursor::Default);
    EXPECT_TRUE(saved.empty());
    view.HandleKeyDown(MapKey::F11, {false, true, false});
    EXPECT_FALSE(view.layoutEditMode());
    ASSERT_EQ(saved.size(), 1u);
    // The layout was never changed, so the string passed on is the single-screen one.
    EXPECT_EQ(saved[0], singleScreenLayout());
    view.HandleKeyDown(MapKey::Shift, {true, false, false});
    EXPECT_EQ(view.cursor(), ViewCursor::Default) << "the hand belongs to layout editing";
}

// The first tick presents. After that, with nothing changed, presents come at most once a second.
// A pending screen is rendered only once its dueTime is reached, which also presents. Nothing is
// presented while canDraw is false.
TEST_F(ViewFixture, DrawCyclePresentsOnceASecondAndRendersDueScreens)
{
    view.TimerTick(T0);
    const int first = surfaces.presents;
    EXPECT_GE(first, 1);
    view.TimerTick(T0 + 5 * Ms);
    view.TimerTick(T0 + 500 * Ms);
    EXPECT_EQ(surfaces.presents, first) << "nothing changed within the second";
    // 1001 ms is past the one-second mark, so one more present follows.
    view.TimerTick(T0 + 1001 * Ms);
    EXPECT_EQ(surfaces.presents, first + 1);

    Screen& s = view.screen(1);
    s.pending = true;
    s.dueTime = T0 + 2000 * Ms;
    surfaces.rendered.clear();
    view.TimerTick(T0 + 1500 * Ms);
    EXPECT_TRUE(surfaces.rendered.empty());
    view.TimerTick(T0 + 2000 * Ms);
    EXPECT_EQ(surfaces.rendered, std::vector<int>{1});
    EXPECT_FALSE(s.pending);
    EXPECT_EQ(surfaces.presents, first + 2);

    surfaces.drawable = false;
    view.TimerTick(T0 + 9000 * Ms);
    EXPECT_EQ(surfaces.presents, first + 2) << "nothing is drawn while the surfaces are gone";
}

// With the key panel switch on and the first button of the top key list visible, screen 1 lists
// that button at slot 0 around (20, 20). A press there marks it pressed and turns drawing mode on.
// A second press a second later turns drawing mode off.
TEST_F(ViewFixture, TheFirstKeyButtonTogglesDrawingMode)
{
    MapFrame& f = view.frame(1);
    f.kind = FrameKind::Raster;
    f.keyPanelSwitch = true;
    f.keys.resetForLoad();
    f.keys.top().shown = true;
    f.keys.top().buttons[0].visible = true;
    view.RenderScreen(1, 1);
    view.ApplyLayout();
    ASSERT_EQ(view.screen(1).keyLists[0], std::vector<int32_t>{0});
    EXPECT_EQ(view.keySlotAt(1, 20, 20), 0);
    EXPECT_EQ(view.keySlotAt(1, 60, 20), -1);
    view.MouseDown(MouseButton::Left, {}, 20, 20, T0);
    EXPECT_TRUE(f.keys.top().buttons[0].pressed);
    EXPECT_TRUE(f.drawingMode);
    view.MouseDown(MouseButton::Left, {}, 20, 20, T0 + 1000 * Ms);
    EXPECT_FALSE(f.drawingMode);
}
