/*
 * Builds each day's archive in memory. An ArchiveDay holds its three parts as growing byte
 * strings, and DayArchiveStore holds one ArchiveDay per day name, making it on first use. An event
 * goes in by its local OLE time, which picks the day and the hour, minute and second. The event's
 * texts are pooled first, then its time bytes and record are written, and the index entry that
 * points at them is added last.
 */
#include "day_archive_store.h"

#include "records/byteio.h"

#include <algorithm>

namespace msgserver {

ArchiveDay::ArchiveDay(const CivilDate& date) : m_date(date), m_name(dayNameOf(date))
{
    records::ByteWriter index(m_parts[ArchiveIndex]);
    index.u8(ArchiveIndexKind);
    index.u16(static_cast<uint16_t>(date.year));
    index.u8(static_cast<uint8_t>(date.month));
    index.u8(static_cast<uint8_t>(date.day));
}

int32_t ArchiveDay::poolOffset(std::string_view text)
{
    // Texts are cut to 255 bytes before the lookup, so two texts that agree in their first 255
    // bytes share one pool entry.
    text = text.substr(0, std::min<std::size_t>(text.size(), 255));
    if (const auto it = m_pooled.find(text); it != m_pooled.end())
        return it->second;
    std::string& pool = m_parts[ArchivePool];
    // The offset is that of the length byte: a first text "abc" sits at 0 and takes four bytes, so
    // the next new text lands at 4.
    const auto offset = static_cast<int32_t>(pool.size());
    pool.push_back(static_cast<char>(text.size()));
    pool.append(text);
    m_pooled.emplace(std::string(text), offset);
    return offset;
}

bool ArchiveDay::append(int hour, int minute, int second, double stamp, const ArchiveEvent& event)
{
    // Worst case: four new texts of 256 bytes each.
    const bool fits = m_parts[ArchivePool].size() + 4 * 256 <= ArchivePartLimit
                   && m_parts[ArchiveRecords].size() + ArchiveTimeBytes + ArchiveRecordSize <= ArchivePartLimit
                   && m_parts[ArchiveIndex].size() + ArchiveEntrySize <= ArchivePartLimit;
    // The check runs before any write, so a false return leaves all three parts as they were.
    if (!fits)
        return false;
    const int32_t name = poolOffset(event.objectName);
    const int32_t agency = poolOffset(event.agency);
    const int32_t description = poolOffset(event.description);
    const int32_t city = poolOffset(event.city);

    std::string& records = m_parts[ArchiveRecords];
    // Taken before the time bytes, so the index entry points at the hour byte and the 35-byte
    // record starts three bytes after it.
    const auto recordOffset = static_cast<int32_t>(records.size());
    records::ByteWriter r(records);
    r.u8(static_cast<uint8_t>(hour));
    r.u8(static_cast<uint8_t>(minute));
    r.u8(static_cast<uint8_t>(second));
    r.f64(stamp);
    r.u8(event.sourceHours);
    r.u8(event.localHours);
    r.u8(event.eventClass);
    r.i64(event.object);
    r.i32(name);
    r.i32(agency);
    r.i32(description);
    r.i32(city);

    records::ByteWriter index(m_parts[ArchiveIndex]);
    index.u8(ArchiveEntryMark);
    index.u16(ArchiveEventMarker);
    index.i32(recordOffset);
    return true;
}

ArchiveDay& DayArchiveStore::day(const CivilDate& date)
{
    const std::string name = dayNameOf(date);
    if (const auto it = m_days.find(name); it != m_days.end())
        return it->second;
    return m_days.emplace(name, ArchiveDay(date)).first->second;
}

const ArchiveDay* DayArchiveStore::find(std::string_view name) const
{
    const auto it = m_days.find(name);
    return it == m_days.end() ? nullptr : &it->second;
}

bool DayArchiveStore::append(double oleLocalTime, const ArchiveEvent& event)
{
    const LocalTime t = localTimeOf(oleLocalTime);
    return day(t.date).append(t.hour, t.minute, t.second, oleLocalTime, event);
}

} // namespace msgserver
