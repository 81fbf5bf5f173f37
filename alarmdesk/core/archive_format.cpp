/*
 * Decodes the three archive parts from raw bytes without trusting any length the server sent. Each
 * reader checks bounds first and returns nullopt or an empty view instead of reading past a part.
 * The index header supplies the leading date fields that records leave out, so recordAt and
 * shownEventTime need the header that readIndexHeader produced for the same index.
 */
#include "archive_format.h"

#include "records/byteio.h"

namespace alarmdesk {
namespace {

constexpr std::size_t MaxTimeBytes = 5; // kind 1: month, day, hour, minute, second
constexpr char CyrillicCapitalO = '\xCE';
constexpr char CyrillicSmallPe = '\xEF';

} // namespace

IndexHeader readIndexHeader(std::string_view index, const IndexHeader& previous, double archiveDay)
{
    IndexHeader h = previous;
    if (index.empty())
        return h;
    h.kind = static_cast<uint8_t>(index[0]);
    // Entries begin after kind + 2 bytes; for example, kind 3 (kind byte, two year bytes, month,
    // day) gives a length of 5.
    h.length = h.kind + 2;
    if (!h.datesDefined())
        return h;

    // Bytes beyond a short index read as 0: a header received in part is read again with the rest.
    auto byteAt = [index](std::size_t i) { return i < index.size() ? static_cast<uint8_t>(index[i]) : 0; };
    const CalendarDate day = calendarDate(archiveDay);
    // The year is little-endian in bytes 1 and 2. Fields the kind does not carry take the month or
    // day from the archive day, or zero for the hour and minute.
    h.year = byteAt(1) | (byteAt(2) << 8);
    h.month = h.kind >= 2 ? byteAt(3) : day.month;
    h.day = h.kind >= 3 ? byteAt(4) : day.day;
    h.hour = h.kind >= 4 ? byteAt(5) : 0;
    h.minute = h.kind >= 5 ? byteAt(6) : 0;
    return h;
}

std::optional<IndexEntry> entryAt(std::string_view index, std::size_t position)
{
    // Written as a subtraction so that position + EntrySize cannot overflow. The fields are read
    // from position + 1, just after the start mark.
    if (position > index.size() || index.size() - position < EntrySize)
        return std::nullopt;
    records::ByteReader in(index, position + 1);
    IndexEntry e;
    e.position = position;
    e.marker = in.u16();
    e.recordOffset = in.i32();
    return e;
}

std::optional<EventRecord> recordAt(std::string_view records, const IndexHeader& header, int32_t offset)
{
    if (offset < 0 || !header.datesDefined())
        return std::nullopt;
    // Kind 1 leaves five time bytes (month through second) and kind 5 leaves one (the second).
    // Kind 3 leaves three, which the loop below stores as hour, minute and second.
    const std::size_t timeBytes = 6 - static_cast<std::size_t>(header.kind);
    const std::size_t start = static_cast<std::size_t>(offset);
    if (start > records.size() || records.size() - start < timeBytes + RecordSize)
        return std::nullopt;

    records::ByteReader in(records, start);
    // The five time fields after the year; the header gives the first kind - 1 of them.
    int fields[MaxTimeBytes] = {header.month, header.day, header.hour, header.minute, 0};
    for (std::size_t i = MaxTimeBytes - timeBytes; i < MaxTimeBytes; ++i)
        fields[i] = in.u8();

    EventRecord r;
    r.time = {{header.year, fields[0], fields[1]}, fields[2], fields[3], fields[4]};
    // An impossible date, such as month 13, still yields a record, only with timeValid false.
    r.timeValid = encodeDateTime(r.time).has_value();
    in.skip(8); // not used by the workstation
    r.sourceHours = in.u8();
    r.localHours = in.u8();
    r.eventClass = in.u8();
    r.object = in.i64();
    r.nameOffset = in.i32();
    r.agencyOffset = in.i32();
    r.descriptionOffset = in.i32();
    r.cityOffset = in.i32();
    return r;
}

std::string_view poolText(std::string_view pool, int32_t offset)
{
    if (offset < 0 || static_cast<std::size_t>(offset) >= pool.size())
        return {};
    const std::size_t start = static_cast<std::size_t>(offset);
    const std::size_t length = static_cast<uint8_t>(pool[start]);
    // The check above guarantees start < size, so size - start - 1 cannot underflow.
    if (pool.size() - start - 1 < length)
        return {};
    return pool.substr(start + 1, length);
}

std::optional<double> shownEventTime(const IndexHeader& header, const EventRecord& record, int extraHours)
{
    // The date comes from the header, not from record.time. For kinds 1 and 2 that date is the
    // archive day, as filled in by readIndexHeader.
    const CalendarTime t{{header.year, header.month, header.day}, record.time.hour, record.time.minute,
                         record.time.second};
    const std::optional<double> base = encodeDateTime(t);
    if (!base)
        return std::nullopt;
    return *base + extraHours * OneHour;
}

bool isQuietFireDescription(std::string_view description)
{
    // The description is tested byte by byte in its single-byte encoding; index 14 is the 15th
    // character.
    return (!description.empty() && description[0] == CyrillicCapitalO) ||
           (description.size() >= 15 && description[14] == CyrillicSmallPe);
}

} // namespace alarmdesk
