#pragma once
// Point data a host puts on a map frame: monitored objects (status-coloured squares with a hint),
// lines that belong to objects, and mobile GPS units; the selection shared by every frame, the hint
// list, and what a mouse press on an object does.
//
// Colours in these records are as the host's tables keep them: red in the lowest byte, then green,
// then blue (0x0000FF is red). Texts are Windows-1251 bytes.
//
// The host fills a frame's lists through MapView (setObjects, setObjectLines, setGpsUnits,
// setFollowedUnit); the view never fills them itself.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace drawmap {

struct Screen;

// A monitored object (stru_objnarvin).
struct MapObject
{
    float longitude = 0;   // degrees, east positive
    float latitude = 0;    // degrees, north positive
    std::string name;
    int32_t colour = 0;    // status colour
    int32_t number = 0;    // 0..999,999; an object outside that range is drawn but never selected
    std::string address;
};

// A line that belongs to an object; drawn only while that object is selected.
struct ObjectLine
{
    float longitude1 = 0;
    float latitude1 = 0;
    float longitude2 = 0;
    float latitude2 = 0;
    int32_t colour = 0;
    int32_t number = 0;
};

// A mobile GPS unit (stru_gpsobject).
struct GpsUnit
{
    enum Type : uint8_t { WithState = 1, PlainPoint = 2 };
    enum StateBits : uint8_t { WideOutline = 1, Online = 2 };

    int32_t identifier = 0;   // compared with a screen's followed unit
    std::string name;         // the label
    uint8_t type = WithState;
    int32_t x = 0;            // position on raster and vector frames, in map units
    int32_t y = 0;
    int32_t colour = 0;
    double longitude = 0;     // position on tile frames, degrees
    double latitude = 0;
    bool visible = true;
    bool noCentreDot = false; // a WithState unit without its white centre dot
    uint8_t state = Online;
};

// The five status colours and their texts.
constexpr int32_t StatusAlarm = 0x0000FF;
constexpr int32_t StatusUnserved = 0x808080;
constexpr int32_t StatusFault = 0x000080;
constexpr int32_t StatusGuarded = 0xFF0000;
constexpr int32_t StatusUnguarded = 0x008000;

constexpr int32_t MaxObjectNumber = 999'999;
constexpr std::size_t SelectionTableSize = 1'000'000;
constexpr std::size_t MaxHints = 10;
// An object is hit when the pointer lies less than this many pixels from it on both axes.
constexpr int ObjectHitDistance = 6;

// The status text of a colour (Windows-1251), empty for any colour that is not a status.
std::string statusText(int32_t colour);

// The five lines of an object's hint box (Windows-1251).
std::array<std::string, 5> hintLines(const MapObject& object);

// Where a point of a tile screen lands on its surface; the same formula places the markers and
// tests the mouse against them.
struct MarkerPoint
{
    int32_t x = 0;
    int32_t y = 0;
};
MarkerPoint markerPosition(const Screen& screen, double longitude, double latitude);

// Index (in list order) of the first object under control pixel (x, y) of a tile screen, -1 none.
int objectAt(const Screen& screen, const std::vector<MapObject>& objects, int x, int y);

// The selection table and related-objects buffer (one entry per object number), and the hint list.
// Shared by every frame and screen of a view.
class MarkerSelection
{
public:
    MarkerSelection();

    bool selected(int32_t number) const;
    void setSelected(int32_t number, bool on);   // numbers outside 0..999,999 are ignored
    void clearSelection();

    // Oldest first; at most ten.
    const std::vector<int32_t>& hints() const { return m_hints; }
    bool hinted(int32_t number) const;
    // Appends a number (moving it to the end when it is listed already), dropping the oldest beyond ten.
    void addHint(int32_t number);
    void removeHint(int32_t number);
    void clearHints() { m_hints.clear(); }

    // The buffer handed to the host: every entry 255 but `number`'s, which is 0.
    std::span<uint8_t> prepareRelated(int32_t number);
    uint8_t related(int32_t number) const;

private:
    std::vector<uint8_t> m_selected;
    std::vector<uint8_t> m_related;
    std::vector<int32_t> m_hints;
};

// What a press on the objects of a tile screen changed.
enum class MarkerRedraw { None, ActiveScreen, AllScreens };

struct MarkerEvents
{
    std::function<void(int number)> setObj;                     // right press on an object
    std::function<void(std::span<uint8_t> related)> fillRelated; // Shift press: the host marks 1
};

// The four cases of a press on an object: right (the host's card), Ctrl (everything of the frame),
// Shift (the objects the host names as related), plain (the object alone).
MarkerRedraw pressObjects(MarkerSelection& selection, const std::vector<MapObject>& objects, const Screen& screen,
                          bool rightButton, bool ctrl, bool shift, int x, int y, const MarkerEvents& events);

} // namespace drawmap
