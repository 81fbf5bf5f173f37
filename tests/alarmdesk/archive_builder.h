#pragma once
// Builds day archives and archive chunks the way the server lays them out, for the archive and
// alarm tests. Texts are given in UTF-8 and stored as Windows-1251.

#include "alarmdesk/core/archive_format.h"
#include "records/byteio.h"
#include "records/cp1251.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace archive_test {

struct TestEvent
{
    int hour = 0, minute = 0, second = 0;
    uint8_t eventClass = 1;
    int64_t object = 0;
    std::string name = "Объект";
    std::string agency = "ОА";
    std::string description = "Событие";
    std::string city = "Город";
    uint16_t marker = alarmdesk::EventMarker;
    uint8_t sourceHours = 0, localHours = 0;
};

struct DayParts
{
    std::string pool, records, index;
    const std::string& part(int p) const { return p == 0 ? pool : p == 1 ? records : index; }
};

inline void writeHeader(std::string& index, int kind, int year, int month, int day, int hour, int minute)
{
    records::ByteWriter w(index);
    w.u8(static_cast<uint8_t>(kind));
    w.u16(static_cast<uint16_t>(year));
    const int fields[4] = {month, day, hour, minute};
    for (int i = 0; i < kind - 1 && i < 4; ++i)
        w.u8(static_cast<uint8_t>(fields[i]));
}

inline int32_t addText(std::string& pool, const std::string& utf8)
{
    const auto at = static_cast<int32_t>(pool.size());
    records::ByteWriter(pool).countedText(records::cp1251::fromUtf8(utf8));
    return at;
}

inline void addEvent(DayParts& day, int kind, int month, int dayOfMonth, const TestEvent& e)
{
    const int32_t name = addText(day.pool, e.name);
    const int32_t agency = addText(day.pool, e.agency);
    const int32_t description = addText(day.pool, e.description);
    const int32_t city = addText(day.pool, e.city);

    const auto recordAt = static_cast<int32_t>(day.records.size());
    records::ByteWriter r(day.records);
    const int timeFields[5] = {month, dayOfMonth, e.hour, e.minute, e.second};
    for (int i = kind - 1; i < 5; ++i)
        r.u8(static_cast<uint8_t>(timeFields[i]));
    r.zeros(8);
    r.u8(e.sourceHours);
    r.u8(e.localHours);
    r.u8(e.eventClass);
    r.i64(e.object);
    r.i32(name);
    r.i32(agency);
    r.i32(description);
    r.i32(city);

    records::ByteWriter x(day.index);
    x.u8(alarmdesk::EntryStartMark);
    x.u16(e.marker);
    x.i32(recordAt);
}

// A day of kind 3 (year, month, day in the header; hour, minute, second in each record).
inline DayParts buildDay(int year, int month, int dayOfMonth, const std::vector<TestEvent>& events, int kind = 3)
{
    DayParts day;
    writeHeader(day.index, kind, year, month, dayOfMonth, 0, 0);
    for (const TestEvent& e : events)
        addEvent(day, kind, month, dayOfMonth, e);
    return day;
}

struct Span
{
    int32_t offset = 0;
    int32_t length = -1; // -1: part not sent
    std::string data = {};
};

// A chunk head and the data of each part whose length is above 0.
inline std::string buildChunk(const std::string& dayName, const std::array<Span, 3>& spans)
{
    std::string out;
    records::ByteWriter w(out);
    w.fixedText(dayName, records::Name31);
    for (const Span& s : spans) {
        w.i32(s.offset);
        w.i32(s.length);
    }
    for (const Span& s : spans)
        if (s.length > 0)
            w.bytes(s.data);
    return out;
}

// The bytes [from, to) of each part as one chunk (what a server sends a client that has `from`).
inline std::string chunkOfRange(const std::string& dayName, const DayParts& day, std::array<std::size_t, 3> from,
                                std::array<std::size_t, 3> to)
{
    std::array<Span, 3> spans;
    for (int p = 0; p < 3; ++p)
        spans[p] = {static_cast<int32_t>(from[p]), static_cast<int32_t>(to[p] - from[p]),
                    day.part(p).substr(from[p], to[p] - from[p])};
    return buildChunk(dayName, spans);
}

inline std::string chunkOfWhole(const std::string& dayName, const DayParts& day)
{
    return chunkOfRange(dayName, day, {0, 0, 0}, {day.pool.size(), day.records.size(), day.index.size()});
}

// A fresh folder below the system's temporary folder, removed with the object.
class TempFolder
{
public:
    TempFolder()
    {
        std::random_device rd;
        m_path = std::filesystem::temp_directory_path() / ("alarmdesk_test_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder()
    {
        std::error_code e;
        std::filesystem::remove_all(m_path, e);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline std::string readFile(const std::filesystem::path& p)
{
    std::string out;
    if (FILE* f = std::fopen(p.c_str(), "rb")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes)
{
    if (FILE* f = std::fopen(p.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

} // namespace archive_test
