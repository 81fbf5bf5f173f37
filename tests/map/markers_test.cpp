// Objects on a tile screen: the hint texts, and the four kinds of press on an object with the
// selection table, the hint list and the host's two events.

#include "map/core/map_view.h"
#include "records/cp1251.h"

#include <gtest/gtest.h>

#include <vector>

using namespace drawmap;

namespace {

// Surfaces that always report they can draw and otherwise do nothing, except record the number of
// each screen asked to render.
class QuietSurfaces : public ViewSurfaces
{
public:
    bool canDraw() const override { return true; }
    void sizeScreen(int, int, int) override {}
    void renderScreen(int screen) override { rendered.push_back(screen); }
    void present() override {}
    std::vector<int> rendered;
};

// One second expressed in days, the unit of the press times passed to MouseDown. press() adds it
// to now before every press.
constexpr double Second = 1.0 / 86400.0;

// The view's texts are cp1251 bytes. Converting them to UTF-8 lets the expected texts be written
// as plain literals.
std::string utf8(const std::string& cp1251)
{
    return records::cp1251::toUtf8(cp1251);
}

struct MarkerFixture : ::testing::Test
{
    // Builds an 800 by 600 control with screen 1 as a rendered tile screen centred at longitude
    // 37.6, latitude 55.75. placed() and press() use screen 1's tile geometry to turn pixels into
    // degrees and back.
    MarkerFixture()
    {
        view.setSurfaces(&surfaces);
        view.setControlSize(800, 600);
        view.ResetView();
        view.frame(1).kind = FrameKind::Tiles;
        view.RenderScreen(1, 1);
        view.ApplyLayout();
        view.setTileCentre(1, 37.6, 55.75, 12);
    }

    // An object whose square lands on surface pixel (x, y) of screen 1.
    MapObject placed(int32_t number, int x, int y, int32_t colour = StatusGuarded)
    {
        const Screen& sc = view.screen(1);
        const GeoPoint geo = surfaceToGeo(sc, x, y);
        MapObject o;
        // Half a pixel, in degrees, is added to the pixel's corner, so the object sits inside
        // surface pixel (x, y) rather than on its edge with a neighbour.
        o.longitude = static_cast<float>(geo.longitude + sc.tiles.degreesPerPixelX / 2);
        o.latitude = static_cast<float>(geo.latitude + sc.tiles.degreesPerPixelY / 2);
        o.number = number;
        o.colour = colour;
        // Names are held as cp1251 bytes, the same encoding the hint test reads back.
        o.name = records::cp1251::fromUtf8("Склад");
        return o;
    }

    // A press on the object's square (a second apart from the previous one: never a double press).
    void press(const MapObject& o, MouseButton button = MouseButton::Left, KeyModifiers modifiers = {})
    {
        // markerPosition gives a point on the screen's surface, while MouseDown takes control
        // coordinates, so the screen's left and top offset is added.
        const MarkerPoint p = markerPosition(view.screen(1), o.longitude, o.latitude);
        now += Second;
        view.MouseDown(button, modifiers, p.x + view.screen(1).rect.left, p.y + view.screen(1).rect.top, now);
    }

    bool selected(int32_t number) const { return view.markers().selected(number); }
    std::vector<int32_t> hints() const { return view.markers().hints(); }

    QuietSurfaces surfaces;
    MapView view;
    double now = 46000.5;
};

} // namespace

// The hint box has five lines. They are the number padded with zeros to six digits (7 gives
// 000007), the name, the status text of the colour, the address, and latitude then longitude with
// six decimals each.
TEST(HintTextTest, LinesOfTheHintBox)
{
    MapObject o;
    o.number = 7;
    o.name = records::cp1251::fromUtf8("Аптека");
    o.address = records::cp1251::fromUtf8("ул. Ленина, 1");
    o.colour = StatusAlarm;
    o.latitude = 55.75f;
    o.longitude = 37.625f;
    const auto lines = hintLines(o);
    EXPECT_EQ(utf8(lines[0]), "Номер: 000007");
    EXPECT_EQ(utf8(lines[1]), "Наименование: Аптека");
    EXPECT_EQ(utf8(lines[2]), "Статус: Тревога");
    EXPECT_EQ(utf8(lines[3]), "Адрес: ул. Ленина, 1");
    EXPECT_EQ(utf8(lines[4]), "Широта: 55.750000 Долгота: 37.625000");
    // A six-digit number fills the field and gets no padding.
    o.number = 123456;
    EXPECT_EQ(utf8(hintLines(o)[0]), "Номер: 123456");
}

TEST(HintTextTest, StatusTextOfEachColour)
{
    const struct
    {
        int32_t colour;
        const char* text;
    } cases[] = {{0x0000FF, "Тревога"},      {0x808080, "Необслуживаемый"}, {0x000080, "Неисправность"},
                 {0xFF0000, "Под охраной"}, {0x008000, "Неохраняется"},   {0x00FFFF, ""},
                 {0, ""},                    {0xFF, "Тревога"}};
    // Colours with no status text (0x00FFFF and 0) give an empty string, and the hint line then
    // ends right after its label. 0xFF is the same value as 0x0000FF and gives the same text.
    for (const auto& c : cases) {
        EXPECT_EQ(utf8(statusText(c.colour)), c.text) << std::hex << c.colour;
        MapObject o;
        o.colour = c.colour;
        EXPECT_EQ(utf8(hintLines(o)[2]), std::string("Статус: ") + c.text);
    }
}

// Eleven objects 30 pixels apart along row 300 are each pressed once. Every plain press selects
// its object and appends its number to the hint list. The list keeps the last ten, so number 1
// drops off while object 1 stays selected.
TEST_F(MarkerFixture, ElevenPlainClicksLeaveTheLastTenHints)
{
    std::vector<MapObject> objects;
    for (int i = 1; i <= 11; ++i)
        objects.push_back(placed(i, 40 + 30 * i, 300));
    view.setObjects(1, objects);
    for (const MapObject& o : objects)
        press(o);
    EXPECT_EQ(hints(), (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    for (int i = 1; i <= 11; ++i)
        EXPECT_TRUE(selected(i)) << i;
    EXPECT_FALSE(view.markers().hinted(1)) << "the first stays selected but shows no hint";

    // A second plain click deselects and takes the number off the list.
    press(objects[4]);
    EXPECT_FALSE(selected(5));
    // The removal keeps the order of the remaining hints.
    EXPECT_EQ(hints(), (std::vector<int32_t>{2, 3, 4, 6, 7, 8, 9, 10, 11}));
}

// A press with the third modifier flag set, on an unselected object, selects every object on the
// screen and hints only the pressed one (20).
TEST_F(MarkerFixture, CtrlSelectsEveryObjectOrClearsEverything)
{
    const std::vector<MapObject> objects{placed(10, 100, 100), placed(20, 200, 100), placed(30, 300, 100)};
    view.setObjects(1, objects);
    press(objects[1], MouseButton::Left, {false, false, true});
    for (const MapObject& o : objects)
        EXPECT_TRUE(selected(o.number));
    EXPECT_EQ(hints(), std::vector<int32_t>{20});

    press(objects[0]);   // a plain click adds another hint
    press(objects[0]);
    // Object 30 is still selected, so this press clears every selection and every hint, 20's
    // included.
    press(objects[2], MouseButton::Left, {false, false, true});
    for (const MapObject& o : objects)
        EXPECT_FALSE(selected(o.number));
    EXPECT_TRUE(hints().empty());
}

// Shift is the first modifier flag. With no onFillObjNarvin handler set, the press only adds the
// pressed object's hint and selects nothing.
TEST_F(MarkerFixture, ShiftWithoutAHandlerChangesOnlyTheHints)
{
    const std::vector<MapObject> objects{placed(1, 100, 100), placed(2, 200, 100)};
    view.setObjects(1, objects);
    press(objects[0], MouseButton::Left, {true, false, false});
    EXPECT_FALSE(selected(1));
    EXPECT_FALSE(selected(2));
    EXPECT_EQ(hints(), std::vector<int32_t>{1});
}

TEST_F(MarkerFixture, ShiftSelectsTheObjectsTheHostRelates)
{
    const std::vector<MapObject> objects{placed(1, 100, 100), placed(2, 200, 100), placed(3, 300, 100),
                                         placed(4, 400, 100)};
    view.setObjects(1, objects);
    std::size_t size = 0;
    int zeros = 0;
    int others = 0;
    // The handler gets the whole selection table, one byte per object number: 1,000,000 entries,
    // each 255 except a 0 at the pressed object's number (2 here). Objects whose entries it sets
    // to 1 (1, 2 and 3) come back selected, while 4, left at 255, does not. Only the pressed
    // object gets a hint.
    view.onFillObjNarvin = [&](std::span<uint8_t> related) {
        size = related.size();
        zeros = static_cast<int>(std::count(related.begin(), related.end(), 0));
        others = static_cast<int>(std::count(related.begin(), related.end(), 255));
        EXPECT_EQ(related[2], 0) << "the clicked object's entry";
        related[1] = 1;
        related[2] = 1;
        related[3] = 1;
    };
    press(objects[1], MouseButton::Left, {true, false, false});
    EXPECT_EQ(size, 1'000'000u);
    EXPECT_EQ(zeros, 1);
    EXPECT_EQ(others, 999'999);
    EXPECT_TRUE(selected(1));
    EXPECT_TRUE(selected(2));
    EXPECT_TRUE(selected(3));
    EXPECT_FALSE(selected(4));
    EXPECT_EQ(hints(), std::vector<int32_t>{2});

    // Shift on the now selected object deselects the group and takes its hint away.
    press(objects[1], MouseButton::Left, {true, false, false});
    EXPECT_FALSE(selected(1));
    EXPECT_FALSE(selected(2));
    EXPECT_FALSE(selected(3));
    EXPECT_TRUE(hints().empty());
}

TEST_F(MarkerFixture, OfTwoObjectsCloserThanSixPixelsTheEarlierIsHit)
{
    // The two objects are within six pixels of each other, so a press on the second one's square
    // picks the first. objectAt returns an index into the list. Pixel (308, 300) is beyond the
    // first object's reach but on the second's, giving 1, and (320, 300) is on neither, giving -1.
    const std::vector<MapObject> objects{placed(1, 300, 300), placed(2, 304, 302)};
    view.setObjects(1, objects);
    press(objects[1]);   // on the second one's square, which the first one's reach covers too
    EXPECT_TRUE(selected(1));
    EXPECT_FALSE(selected(2));
    EXPECT_EQ(objectAt(view.screen(1), objects, 308, 300), 1) << "outside the first one's reach";
    EXPECT_EQ(objectAt(view.screen(1), objects, 320, 300), -1);
}

// A right press reports the object's number through onSetObj and leaves both selection and hints
// alone.
TEST_F(MarkerFixture, RightPressRaisesOnSetObjAndSelectsNothing)
{
    const std::vector<MapObject> objects{placed(42, 100, 100)};
    view.setObjects(1, objects);
    int raised = -1;
    view.onSetObj = [&](int number) { raised = number; };
    press(objects[0], MouseButton::Right);
    EXPECT_EQ(raised, 42);
    EXPECT_FALSE(selected(42));
    EXPECT_TRUE(hints().empty());
}

TEST_F(MarkerFixture, NumbersOutsideTheSelectionTableAreNeverSelected)
{
    // Negative numbers and numbers from 1,000,000 up fall outside the table. Objects numbered
    // 1,234,567 or -3 get neither a selection nor a hint from a plain or a Ctrl press, and
    // setSelected for 1,000,000 has no effect.
    const std::vector<MapObject> objects{placed(1'234'567, 100, 100), placed(-3, 200, 100)};
    view.setObjects(1, objects);
    press(objects[0]);
    press(objects[1], MouseButton::Left, {false, false, true});
    EXPECT_FALSE(selected(1'234'567));
    EXPECT_FALSE(selected(-3));
    EXPECT_TRUE(hints().empty());
    view.markers().setSelected(1'000'000, true);
    EXPECT_FALSE(selected(1'000'000));
}

TEST_F(MarkerFixture, AMarkerClickDoesNotEndThePress)
{
    const std::vector<MapObject> objects{placed(5, 100, 100)};
    view.setObjects(1, objects);
    int hooked = 0;
    // The hook returns false and is still called once after the marker press was handled, so
    // selecting an object does not use up the press.
    view.onPressHook = [&](MouseButton, KeyModifiers, int, int) {
        ++hooked;
        return false;
    };
    press(objects[0]);
    EXPECT_TRUE(selected(5));
    EXPECT_EQ(hooked, 1) << "the rest of the press still runs";
}

TEST_F(MarkerFixture, ObjectsAreOnlyPressedOnTileScreens)
{
    const MapObject o = placed(5, 100, 100);
    view.setObjects(1, {o});
    // Switching screen 1 to a raster frame after placing the object makes presses on it select
    // nothing.
    view.frame(1).kind = FrameKind::Raster;
    press(o);
    EXPECT_FALSE(selected(5));
}
