/*
 * Builds the event list's rows from the day archive's index and supplies their looks and texts on
 * demand. rebuild scans the index after its header for entry start marks and keeps each mark's
 * offset. When the scope narrows the list, it reads only the object number of each entry's record
 * in order to filter. rowLook and cellText later decode the entry and its record again from a
 * stored offset, so they expect the archive the rows were built from; rows that no longer decode
 * draw blank or empty.
 */
#include "event_list.h"

#include "records/byteio.h"

#include <algorithm>
#include <cstring>

namespace alarmdesk {
namespace {

constexpr Rgb White{255, 255, 255};
constexpr Rgb Black{0, 0, 0};
constexpr Rgb Blue{0, 0, 255};
constexpr Rgb Red{255, 0, 0};
constexpr Rgb Maroon{128, 0, 0};
constexpr Rgb Grey{128, 128, 128};
constexpr Rgb Green{0, 255, 0};

// The object number of the record an entry points at, read without decoding the rest.
std::optional<int64_t> recordObject(std::string_view records, const IndexHeader& header, int32_t offset)
{
    // A negative offset, or a header without defined dates, gives no object, and a filtering
    // rebuild then skips the entry.
    if (offset < 0 || !header.datesDefined())
        return std::nullopt;
    // The record starts at offset + (6 - kind) bytes; offset 100 with kind 2 gives 104.
    const std::size_t at = static_cast<std::size_t>(offset) + (6 - static_cast<std::size_t>(header.kind));
    // The size is compared by subtraction after the at > size test, so at + RecordSize cannot
    // overflow.
    if (at > records.size() || records.size() - at < RecordSize)
        return std::nullopt;
    int64_t object;
    // memcpy reads the 8 bytes at +11 without needing aligned data.
    std::memcpy(&object, records.data() + at + 11, sizeof object);
    return object;
}

struct DecodedRow
{
    IndexEntry entry;
    EventRecord record;
};

std::optional<DecodedRow> decodeRow(const DayArchive& archive, uint32_t position)
{
    const std::optional<IndexEntry> entry = entryAt(archive.part(Part_Index), position);
    // An entry whose marker is not EventMarker is not decoded and is drawn blank.
    if (!entry || entry->marker != EventMarker)
        return std::nullopt;
    const std::optional<EventRecord> record = recordAt(archive.part(Part_Records), archive.header(), entry->recordOffset);
    if (!record)
        return std::nullopt;
    return DecodedRow{*entry, *record};
}

std::string timeText(const IndexHeader& header, const EventRecord& record, int extraHours)
{
    const std::optional<double> t = shownEventTime(header, record, extraHours);
    // A record without a usable time gives an empty cell; otherwise it gives e.g. "05.03.2012
    // 9:05:07".
    return t ? formatShortDate(*t) + " " + formatLongTime(*t) : std::string();
}

} // namespace

const char* const EventList::HeaderTexts[NUM_COLUMNS] = {
    "№", "Время источника", "Время локальное", "Город", "Наименование объекта", "Описание", "Охранное агенство"};
const int EventList::ColumnWidths[NUM_COLUMNS] = {34, 122, 118, 149, 70, 462, 141};

void EventList::rebuild(const DayArchive& archive, const EventListScope& scope)
{
    m_rebuildRequested = false;
    m_rows.clear();
    const std::string_view index = archive.part(Part_Index);
    const std::string_view records = archive.part(Part_Records);
    const IndexHeader& header = archive.header();
    // Own-object filtering applies only with a positive fire unit. With a null ownObjects, every
    // event entry is then dropped.
    const bool ownOnly = scope.ownFireUnit > 0;
    const bool selectedOnly = scope.filter == EventFilter::OnObject;
    if (ownOnly) {
        m_ownSorted.clear();
        if (scope.ownObjects)
            m_ownSorted.assign(scope.ownObjects->begin(), scope.ownObjects->end());
        // Sorted once per rebuild, so each entry's test is a binary search.
        std::sort(m_ownSorted.begin(), m_ownSorted.end());
    }

    try {
        // Scanning starts after the header's length; a non-positive length starts at byte 0.
        std::size_t at = header.length > 0 ? static_cast<std::size_t>(header.length) : 0;
        while (at + 1 < index.size()) {
            // The next start mark; bytes before it belong to no entry.
            const void* mark = std::memchr(index.data() + at, EntryStartMark, index.size() - at);
            if (!mark)
                break;
            const std::size_t position = static_cast<std::size_t>(static_cast<const char*>(mark) - index.data());
            if (index.size() - position < EntrySize)
                break; // an entry not yet received whole
            uint16_t marker;
            std::memcpy(&marker, index.data() + position + 1, sizeof marker);
            // The next search starts after this whole entry, so a start-mark byte inside it is
            // never taken as a new entry.
            at = position + EntrySize;
            // Entries with another marker skip the filter and always become rows; rowLook draws
            // them blank.
            if (marker == EventMarker && (ownOnly || selectedOnly)) {
                int32_t recordOffset;
                std::memcpy(&recordOffset, index.data() + position + 3, sizeof recordOffset);
                const std::optional<int64_t> object = recordObject(records, header, recordOffset);
                // A filtered event whose record cannot be read is left out.
                if (!object)
                    continue;
                if (ownOnly && !std::binary_search(m_ownSorted.begin(), m_ownSorted.end(), *object))
                    continue;
                if (selectedOnly && *object != scope.selectedObject)
                    continue;
            }
            m_rows.push_back(static_cast<uint32_t>(position));
        }
    } catch (...) {
        // Out of memory: the rows found so far are shown.
    }
}

EventRowLook eventClassLook(uint8_t eventClass, bool quietFire)
{
    // Every listed class sets blank to false; any unlisted class gets white with black text.
    switch (eventClass) {
    case 1: return {false, Blue, White};
    case 2: return quietFire ? EventRowLook{false, White, Black} : EventRowLook{false, Red, White};
    case 4: case 6: case 8: return {false, Maroon, White};
    case 5: case 7: case 9: return {false, Grey, Black};
    case 10: case 12: return {false, Red, White};
    case 11: case 13: return {false, White, Black};
    case 14: return {false, Green, Blue};
    default: return {false, White, Black};
    }
}

EventRowLook EventList::rowLook(const DayArchive& archive, int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const std::optional<DecodedRow> d = decodeRow(archive, m_rows[static_cast<std::size_t>(row)]);
    if (!d)
        return {};
    // Only a fire-class event has its description read, to tell a quiet fire from an alarm.
    const bool quiet = d->record.eventClass == FireEventClass &&
                       isQuietFireDescription(poolText(archive.part(Part_Pool), d->record.descriptionOffset));
    return eventClassLook(d->record.eventClass, quiet);
}

std::string EventList::cellText(const DayArchive& archive, int row, int column) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const std::optional<DecodedRow> d = decodeRow(archive, m_rows[static_cast<std::size_t>(row)]);
    if (!d)
        return {};
    const std::string_view pool = archive.part(Part_Pool);
    const EventRecord& r = d->record;
    switch (column) {
    // The number is the row's 1-based position in the list, not a value from the record.
    case Col_Number: return std::to_string(row + 1);
    // Source and local time differ only in the hour shift taken from the record.
    case Col_SourceTime: return timeText(archive.header(), r, r.sourceHours);
    case Col_LocalTime: return timeText(archive.header(), r, r.localHours);
    case Col_City: return std::string(poolText(pool, r.cityOffset));
    case Col_Name: return std::string(poolText(pool, r.nameOffset));
    case Col_Description: return std::string(poolText(pool, r.descriptionOffset));
    case Col_Agency: return std::string(poolText(pool, r.agencyOffset));
    default: return {};
    }
}

} // namespace alarmdesk
