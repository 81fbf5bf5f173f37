/*
 * Implements what the marker declarations promise: status and hint texts, hit tests that place
 * objects with the same surface formula the renderer uses, and the selection table,
 * related-objects buffer and hint list. pressObjects joins these: it hit-tests the press, calls
 * the host where the case needs it, changes the selection and hints, and reports which screens
 * must be redrawn. One MarkerSelection is shared by every frame, so a press on one frame also
 * changes what every other frame shows as selected.
 */
#include "map/core/markers.h"

#include "map/core/screen.h"
#include "map/core/tile_placement.h"
#include "records/cp1251.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace drawmap {

namespace {

// The string literals here are UTF-8, but every text in these records is Windows-1251, so each
// label is converted before use.
std::string cp(const char* utf8)
{
    return records::cp1251::fromUtf8(utf8);
}

bool validNumber(int32_t number)
{
    return number >= 0 && number <= MaxObjectNumber;
}

// Called only after validNumber has passed, so the cast never sees a negative number.
std::size_t slot(int32_t number)
{
    return static_cast<std::size_t>(number);
}

} // namespace

std::string statusText(int32_t colour)
{
    switch (colour) {
    case StatusAlarm: return cp("Тревога");
    case StatusUnserved: return cp("Необслуживаемый");
    case StatusFault: return cp("Неисправность");
    case StatusGuarded: return cp("Под охраной");
    case StatusUnguarded: return cp("Неохраняется");
    default: return {};
    }
}

std::array<std::string, 5> hintLines(const MapObject& object)
{
    char number[32];
    // Zero-padded to six digits: number 42 prints as "000042".
    std::snprintf(number, sizeof number, "%06d", object.number);
    char position[96];
    std::snprintf(position, sizeof position, "%2.6f", static_cast<double>(object.latitude));
    char longitude[64];
    std::snprintf(longitude, sizeof longitude, "%3.6f", static_cast<double>(object.longitude));
    return {cp("Номер: ") + number, cp("Наименование: ") + object.name, cp("Статус: ") + statusText(object.colour),
            cp("Адрес: ") + object.address, cp("Широта: ") + position + cp(" Долгота: ") + longitude};
}

MarkerPoint markerPosition(const Screen& screen, double longitude, double latitude)
{
    const SurfacePoint p = geoToSurface(screen, longitude, latitude);
    return {p.x, p.y};
}

int objectAt(const Screen& screen, const std::vector<MapObject>& objects, int x, int y)
{
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const MarkerPoint p = markerPosition(screen, objects[i].longitude, objects[i].latitude);
        // Surface coordinates plus the screen's rectangle origin give control pixels, computed in
        // 64 bits so the sum cannot overflow. Example: an object at surface (100, 50) on a screen
        // at left 200, top 10 sits at (300, 60); a press at (305, 64) hits it (5 < 6, 4 < 6), and
        // one at (306, 60) does not.
        const int64_t dx = static_cast<int64_t>(x) - (static_cast<int64_t>(p.x) + screen.rect.left);
        const int64_t dy = static_cast<int64_t>(y) - (static_cast<int64_t>(p.y) + screen.rect.top);
        // Where objects overlap, the earliest in the list wins.
        if (std::llabs(dx) < ObjectHitDistance && std::llabs(dy) < ObjectHitDistance)
            return static_cast<int>(i);
    }
    return -1;
}

// ---------------------------------------------------------------- selection

MarkerSelection::MarkerSelection()
    : m_selected(SelectionTableSize, 0)
    , m_related(SelectionTableSize, 255)
{
}

bool MarkerSelection::selected(int32_t number) const
{
    return validNumber(number) && m_selected[slot(number)] == 1;
}

void MarkerSelection::setSelected(int32_t number, bool on)
{
    if (validNumber(number))
        m_selected[slot(number)] = on ? 1 : 0;
}

void MarkerSelection::clearSelection()
{
    std::fill(m_selected.begin(), m_selected.end(), 0);
}

bool MarkerSelection::hinted(int32_t number) const
{
    return std::find(m_hints.begin(), m_hints.end(), number) != m_hints.end();
}

void MarkerSelection::addHint(int32_t number)
{
    // Removing the number first keeps it unique, so re-adding a listed number moves it to the
    // newest end.
    removeHint(number);
    m_hints.push_back(number);
    // With eleven entries this erases only the oldest one and keeps the last ten.
    if (m_hints.size() > MaxHints)
        m_hints.erase(m_hints.begin(), m_hints.end() - static_cast<std::ptrdiff_t>(MaxHints));
}

void MarkerSelection::removeHint(int32_t number)
{
    m_hints.erase(std::remove(m_hints.begin(), m_hints.end(), number), m_hints.end());
}

std::span<uint8_t> MarkerSelection::prepareRelated(int32_t number)
{
    // The whole buffer is reset on each call, so 1s the host wrote on an earlier Shift press
    // cannot carry over.
    std::fill(m_related.begin(), m_related.end(), 255);
    if (validNumber(number))
        m_related[slot(number)] = 0;
    return m_related;
}

uint8_t MarkerSelection::related(int32_t number) const
{
    // An out-of-range number reads as 255, which never equals 1, so it is never treated as
    // related.
    return validNumber(number) ? m_related[slot(number)] : 255;
}

// ---------------------------------------------------------------- presses

MarkerRedraw pressObjects(MarkerSelection& selection, const std::vector<MapObject>& objects, const Screen& screen,
                          bool rightButton, bool ctrl, bool shift, int x, int y, const MarkerEvents& events)
{
    const int hit = objectAt(screen, objects, x, y);
    if (hit < 0)
        return MarkerRedraw::None;
    const int32_t number = objects[static_cast<std::size_t>(hit)].number;
    // The right press is handled before the range check, so the host also hears about objects with
    // numbers outside 0..999,999.
    if (rightButton) {
        if (events.setObj)
            events.setObj(number);
        return MarkerRedraw::None;
    }
    // The selection table has no entry for a number outside its range: such an object is not selectable.
    if (!validNumber(number))
        return MarkerRedraw::None;
    // The new state is the opposite of the clicked object's, and the Ctrl and Shift cases apply
    // that same state to every object they touch.
    const bool on = !selection.selected(number);
    if (ctrl) {
        if (on)
            selection.addHint(number);
        else
            selection.clearHints();
        for (const MapObject& object : objects)
            selection.setSelected(object.number, on);
        return MarkerRedraw::AllScreens;
    }
    if (shift) {
        if (on)
            selection.addHint(number);
        else
            selection.removeHint(number);
        // The buffer is read back only after fillRelated returns; without a handler only the
        // entries set to 0 and 255 remain, so no object is changed.
        const std::span<uint8_t> related = selection.prepareRelated(number);
        if (events.fillRelated)
            events.fillRelated(related);
        for (const MapObject& object : objects) {
            if (selection.related(object.number) == 1)
                selection.setSelected(object.number, on);
        }
        return MarkerRedraw::AllScreens;
    }
    selection.setSelected(number, on);
    if (on)
        selection.addHint(number);
    else
        selection.removeHint(number);
    return MarkerRedraw::ActiveScreen;
}

} // namespace drawmap
