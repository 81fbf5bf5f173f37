#pragma once
// The event list under the object list: the archive day's index entries in arrival order, narrowed
// to the operator's own objects (with an own fire unit) or to the selected object (filter "На
// объекте"), with cell texts and colours by event class.
//
// A row is the offset of its entry in the index; cells are decoded from the archive only when
// drawn, so a rebuild over a day of 200 000 events only walks the index.

#include "day_archive.h"
#include "object_list.h"

#include <cstdint>
#include <string>
#include <vector>

namespace alarmdesk {

enum class EventFilter : int { All = 1, OnObject = 2 };

struct EventListScope
{
    EventFilter filter = EventFilter::All;
    int32_t ownFireUnit = 0;
    const std::vector<int64_t>* ownObjects = nullptr; // the object list's own-object numbers
    int64_t selectedObject = -1;                       // -1: nothing selected
};

struct EventRowLook
{
    bool blank = true; // not an event entry, or its record cannot be read: drawn empty
    Rgb background{255, 255, 255};
    Rgb text{0, 0, 0};
};

class EventList
{
public:
    enum Columns { Col_Number, Col_SourceTime, Col_LocalTime, Col_City, Col_Name, Col_Description, Col_Agency,
                   NUM_COLUMNS };

    void requestRebuild() { m_rebuildRequested = true; }
    bool rebuildRequested() const { return m_rebuildRequested; }
    // Walks the index from its header on; clears the request. The newest row becomes current.
    void rebuild(const DayArchive& archive, const EventListScope& scope);

    // Index offset of each row's entry (its start mark), oldest first.
    const std::vector<uint32_t>& rows() const { return m_rows; }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    // The grid: a header and one row per entry, at least 2 rows; the current row is the newest.
    int gridRowCount() const { return rowCount() + 1 < 2 ? 2 : rowCount() + 1; }
    int currentGridRow() const { return rowCount() == 0 ? 1 : rowCount(); }

    // Colours and texts of data row `row` (0-based, without the header). Texts are Windows-1251.
    EventRowLook rowLook(const DayArchive& archive, int row) const;
    std::string cellText(const DayArchive& archive, int row, int column) const;

    static const char* const HeaderTexts[NUM_COLUMNS]; // UTF-8
    static const int ColumnWidths[NUM_COLUMNS];

private:
    std::vector<uint32_t> m_rows;
    std::vector<int64_t> m_ownSorted; // scratch for the own-object test, kept to reuse its storage
    bool m_rebuildRequested = false;
};

// Colours of an event class; `quietFire` is a class-2 event whose description marks a non-alarm.
EventRowLook eventClassLook(uint8_t eventClass, bool quietFire);

} // namespace alarmdesk
