#pragma once
// The server's day archive: for every day "mes_yyyymmdd" three byte parts that the workstations
// mirror piece by piece.
//
//   text pool  counted texts (a length byte, then up to 255 Windows-1251 characters); records
//              refer to a text by the offset of its length byte. A text already in the day's pool
//              is referred to again rather than written twice, so the pool grows with new texts
//              only, not with every event.
//   records    per event 3 time bytes (hour, minute, second) and a 35-byte record: the event's
//              date-time (8 bytes, for the server's own use), source hour offset, local hour
//              offset, class, object number (int64), and the pool offsets (int32) of the object
//              name, the agency name, the description and the city.
//   index      a header of kind 3 (byte 3, uint16 year, byte month, byte day: 5 bytes) and then one
//              7-byte entry per event: 0xFF, uint16 marker 0x9900, int32 offset of its record.
//
// Parts only ever grow at their end, so a client's sizes say exactly which bytes it lacks.
// Plain data: the world's lock guards it.

#include "clock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace msgserver {

enum ArchivePartIndex : int { ArchivePool = 0, ArchiveRecords = 1, ArchiveIndex = 2, ArchivePartCount = 3 };

inline constexpr uint8_t ArchiveIndexKind = 3;
inline constexpr std::size_t ArchiveIndexHeaderSize = ArchiveIndexKind + 2;
inline constexpr std::size_t ArchiveEntrySize = 7;
inline constexpr uint8_t ArchiveEntryMark = 0xFF;
inline constexpr uint16_t ArchiveEventMarker = 0x9900;
inline constexpr std::size_t ArchiveTimeBytes = 6 - ArchiveIndexKind;
inline constexpr std::size_t ArchiveRecordSize = 35;
// No part grows beyond this: its offsets must fit the int32 fields, and clients keep no more.
inline constexpr std::size_t ArchivePartLimit = std::size_t{256} << 20;

// One event as it goes into the archive. The texts are Windows-1251; longer than 255 bytes they
// are cut.
struct ArchiveEvent
{
    uint8_t eventClass = 0;
    uint8_t sourceHours = 0; // hours the workstation adds for the column of the source's time
    uint8_t localHours = 0;  // hours it adds for the column of the local time
    int64_t object = 0;      // the object's "abs_abs"
    std::string_view objectName;
    std::string_view agency;
    std::string_view description;
    std::string_view city;
};

class ArchiveDay
{
public:
    explicit ArchiveDay(const CivilDate& date);

    const CivilDate& date() const { return m_date; }
    const std::string& name() const { return m_name; }
    std::string_view part(int p) const { return m_parts[static_cast<std::size_t>(p)]; }
    std::size_t eventCount() const { return (m_parts[ArchiveIndex].size() - ArchiveIndexHeaderSize) / ArchiveEntrySize; }

    // Appends an event at the given time of this day; false (nothing changed) when a part would
    // outgrow ArchivePartLimit.
    bool append(int hour, int minute, int second, double stamp, const ArchiveEvent& event);

private:
    // Offset of the text in the pool, adding it when new.
    int32_t poolOffset(std::string_view text);

    struct TextHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    CivilDate m_date;
    std::string m_name;
    std::array<std::string, ArchivePartCount> m_parts;
    std::unordered_map<std::string, int32_t, TextHash, std::equal_to<>> m_pooled;
};

class DayArchiveStore
{
public:
    // The day, created empty (index header only) when the store does not have it yet.
    ArchiveDay& day(const CivilDate& date);
    // The day of this name; nullptr when the store does not have it.
    const ArchiveDay* find(std::string_view name) const;
    std::size_t dayCount() const { return m_days.size(); }

    // Appends an event to the day of its local date-time; false when the day is full.
    bool append(double oleLocalTime, const ArchiveEvent& event);

private:
    std::map<std::string, ArchiveDay, std::less<>> m_days;
};

} // namespace msgserver
