#pragma once
// The three parts of a day archive and how their bytes are read.
//
// Text pool: counted texts (length byte, characters), referred to by the offset of the length
// byte. Index: a header of kind k (1..5 says how much of the date-time it holds) and k + 2 bytes,
// then 7-byte entries: 0xFF, uint16 marker, int32 offset of the record. Record part: at an entry's
// offset first the 6 - k time bytes the header lacks, then a 35-byte record. Every reader here is
// bounds-checked: whatever the server sent, a read outside a part gives "nothing", never garbage.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "day_calendar.h"

namespace alarmdesk {

enum ArchivePart : int { Part_Pool = 0, Part_Records = 1, Part_Index = 2, PartCount = 3 };

inline constexpr uint8_t EntryStartMark = 0xFF;
inline constexpr uint16_t EventMarker = 0x9900;
inline constexpr std::size_t EntrySize = 7;
inline constexpr std::size_t RecordSize = 35;
inline constexpr uint8_t FireEventClass = 2;

struct IndexHeader
{
    int kind = 0;   // byte 0 of the index; 1..5 are the kinds with defined dates
    int length = 2; // kind + 2: where the entries start
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;

    bool datesDefined() const { return kind >= 1 && kind <= 5; }
};

// Reads the header at the start of a non-empty index. A kind outside 1..5 records only the kind
// (and its length) and keeps the other fields of `previous`. Kinds 1 and 2 carry no day (and
// kind 1 no month): those come from the archive day, so the event list never shows a date that
// the file does not define.
IndexHeader readIndexHeader(std::string_view index, const IndexHeader& previous, double archiveDay);

struct IndexEntry
{
    std::size_t position = 0; // offset of the 0xFF start mark in the index
    uint16_t marker = 0;
    int32_t recordOffset = 0;
};

// The entry whose start mark is at `position`: nullopt when the 7 bytes are not all in the index.
// The start mark itself is not checked.
std::optional<IndexEntry> entryAt(std::string_view index, std::size_t position);

struct EventRecord
{
    CalendarTime time;    // header date-time completed by the record's time bytes (may be invalid)
    bool timeValid = false;
    uint8_t sourceHours = 0;
    uint8_t localHours = 0;
    uint8_t eventClass = 0;
    int64_t object = 0;   // "abs_abs"
    int32_t nameOffset = -1, agencyOffset = -1, descriptionOffset = -1, cityOffset = -1;
};

// The record an entry points at; nullopt when the offset is negative, the header's kind has no
// defined dates, or the time bytes and the 35 record bytes do not all lie in the record part.
std::optional<EventRecord> recordAt(std::string_view records, const IndexHeader& header, int32_t offset);

// The counted text whose length byte is at `offset`; empty when the offset is negative, beyond the
// pool's last byte, or the text would run past the end of the pool.
std::string_view poolText(std::string_view pool, int32_t offset);

// The date-time the event list shows: the header's date with the entry's hour, minute and second,
// plus `extraHours` hours. nullopt when that date-time does not exist.
std::optional<double> shownEventTime(const IndexHeader& header, const EventRecord& record, int extraHours);

// A description that marks a fire event as a non-alarm (its first character is "О" or its 15th
// is "п"): such events are drawn white and never sound.
bool isQuietFireDescription(std::string_view description);

} // namespace alarmdesk
