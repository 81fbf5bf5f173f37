/*
 * Checks the decoding helpers of the day archive format: calendar names and labels, index headers
 * of each kind, event records and pooled texts read at offsets, and two small rules for fire
 * descriptions and the archive folder. Archives are built in memory with the archive_builder
 * helpers writeHeader, addEvent, addText and buildDay, then read back with readIndexHeader,
 * entryAt, recordAt and poolText. The header is read first because its kind and length decide
 * where entries start and how records are laid out. Offsets outside a part give an empty optional
 * or an empty text.
 */
#include "archive_builder.h"

#include "alarmdesk/core/archive_format.h"
#include "alarmdesk/core/day_calendar.h"
#include "alarmdesk/core/day_files.h"

#include <gtest/gtest.h>

using namespace alarmdesk;
using namespace archive_test;

namespace {

double date(int y, int m, int d) { return *encodeDate(y, m, d); }

TEST(DayCalendar, NamesLabelsAndWeekdays)
{
    EXPECT_EQ(dayNameOf(date(2012, 3, 5) + 0.75), "mes_20120305");
    EXPECT_EQ(formatShortDate(date(2012, 3, 5)), "05.03.2012");
    EXPECT_EQ(formatLongTime(date(2012, 3, 5) + (9 * 3600 + 5 * 60 + 7) * OneSecond), "9:05:07");
    struct Case { int y, m, d, weekday; };
    // Weekdays count from 0 for Sunday. 2012-03-04 is a Sunday, and 1899-12-30, the day value 0,
    // is a Saturday.
    for (const Case c : {Case{1899, 12, 30, 6}, Case{2012, 3, 4, 0}, Case{2012, 3, 5, 1}, Case{2024, 2, 29, 4},
                         Case{2000, 1, 1, 6}})
        EXPECT_EQ(weekday(date(c.y, c.m, c.d)), c.weekday) << c.y << "-" << c.m << "-" << c.d;
    // A hair before midnight rounds to the next day's second 0, and belongs to that day.
    EXPECT_EQ(dayNameOf(date(2012, 3, 5) - 0.1 * OneSecond), "mes_20120305");
    // encodeDate gives an empty optional for a date that does not exist. 2023 has no February 29,
    // but the leap year 2024 has one.
    EXPECT_FALSE(encodeDate(2023, 2, 29));
    EXPECT_TRUE(encodeDate(2024, 2, 29));
}

TEST(IndexHeader, EveryKind)
{
    const double archiveDay = date(2012, 3, 5);
    IndexHeader previous;
    // The previous header holds odd values so the unknown-kind rows can show that those fields are
    // carried over untouched.
    previous.year = 1999, previous.month = 9, previous.day = 9, previous.hour = 9, previous.minute = 9;
    struct Case
    {
        int kind;
        int length, year, month, day, hour, minute;
    };
    // Index bytes: kind, year 2011, month 7, day 14, hour 10, minute 20 (as far as the kind goes).
    for (const Case c : {Case{1, 3, 2011, 3, 5, 0, 0}, Case{2, 4, 2011, 7, 5, 0, 0}, Case{3, 5, 2011, 7, 14, 0, 0},
                         Case{4, 6, 2011, 7, 14, 10, 0}, Case{5, 7, 2011, 7, 14, 10, 20},
                         // Unknown kinds record only the kind (and its length); the rest stays.
                         Case{0, 2, 1999, 9, 9, 9, 9}, Case{6, 8, 1999, 9, 9, 9, 9}, Case{200, 202, 1999, 9, 9, 9, 9}}) {
        std::string index;
        writeHeader(index, c.kind, 2011, 7, 14, 10, 20);
        const IndexHeader h = readIndexHeader(index, previous, archiveDay);
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(h.kind, c.kind);
        EXPECT_EQ(h.length, c.length);
        EXPECT_EQ(h.year, c.year);
        EXPECT_EQ(h.month, c.month);
        EXPECT_EQ(h.day, c.day);
        EXPECT_EQ(h.hour, c.hour);
        EXPECT_EQ(h.minute, c.minute);
    }
}

TEST(EventRecords, TimeOfEveryKindAndTheRecordFields)
{
    TestEvent e;
    // object packs 6 into the high 32 bits and 77 into the low 32 bits.
    e.hour = 13, e.minute = 45, e.second = 59, e.eventClass = 14, e.object = (int64_t{6} << 32) | 77;
    // 250 hours are 10 days and 10 hours, so 13:45:59 on March 5 is shown as 23:45:59 on March 15.
    // The 3 source hours only reach 16:45:59 on the same day.
    e.sourceHours = 3, e.localHours = 250;
    e.name = "Склад №3";
    for (int kind = 1; kind <= 5; ++kind) {
        SCOPED_TRACE(kind);
        // Kinds 4 and 5 keep hour (and minute) in the header: the builder writes the event's.
        std::string index;
        writeHeader(index, kind, 2012, 3, 5, e.hour, e.minute);
        DayParts day;
        day.index = index;
        addEvent(day, kind, 3, 5, e);
        const IndexHeader h = readIndexHeader(day.index, {}, date(2012, 3, 5));
        // The first index entry starts right after the header, at the header's length.
        const std::optional<IndexEntry> entry = entryAt(day.index, static_cast<std::size_t>(h.length));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->marker, EventMarker);
        // The record layout depends on the header kind, so recordAt takes the header.
        const std::optional<EventRecord> r = recordAt(day.records, h, entry->recordOffset);
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->timeValid);
        EXPECT_EQ(*encodeDateTime(r->time), date(2012, 3, 5) + (13 * 3600 + 45 * 60 + 59) * OneSecond);
        EXPECT_EQ(r->eventClass, 14);
        EXPECT_EQ(r->object, e.object);
        EXPECT_EQ(r->sourceHours, 3);
        EXPECT_EQ(r->localHours, 250);
        EXPECT_EQ(poolText(day.pool, r->nameOffset), records::cp1251::fromUtf8("Склад №3"));
        EXPECT_EQ(poolText(day.pool, r->cityOffset), records::cp1251::fromUtf8("Город"));
        // Hours are added past midnight into the next day.
        EXPECT_EQ(formatShortDate(*shownEventTime(h, *r, r->sourceHours)), "05.03.2012");
        EXPECT_EQ(formatShortDate(*shownEventTime(h, *r, r->localHours)), "15.03.2012");
        EXPECT_EQ(formatLongTime(*shownEventTime(h, *r, r->localHours)), "23:45:59");
    }
}

TEST(EventRecords, OffsetsOutsideThePartsGiveNothing)
{
    const DayParts day = buildDay(2012, 3, 5, {TestEvent{}});
    const IndexHeader h = readIndexHeader(day.index, {}, date(2012, 3, 5));
    const auto size = static_cast<int32_t>(day.records.size());
    // Negative offsets, INT32_MIN, offsets inside the single record, the end and INT32_MAX all
    // fail. Only offset 0 starts a whole record.
    for (int32_t offset : {-1, -2147483647 - 1, 1, size - 1, size, 2147483647})
        EXPECT_FALSE(recordAt(day.records, h, offset)) << offset;
    EXPECT_TRUE(recordAt(day.records, h, 0));
    // Dropping the last byte leaves the one record incomplete, so even offset 0 fails.
    EXPECT_FALSE(recordAt(day.records.substr(0, day.records.size() - 1), h, 0));
    IndexHeader unknown = h;
    // Kind 7 has no record layout, so nothing is read.
    unknown.kind = 7;
    EXPECT_FALSE(recordAt(day.records, unknown, 0));

    // Six bytes before the end are too few for an entry, and an offset past the index gives
    // nothing as well.
    EXPECT_FALSE(entryAt(day.index, day.index.size() - 6));
    EXPECT_FALSE(entryAt(day.index, day.index.size() + 10));
}

TEST(PoolTexts, OffsetsOutsideThePoolGiveEmptyTexts)
{
    std::string pool;
    // Each text is a length byte followed by its bytes. "abc" takes offsets 0 to 3, and the empty
    // text is the single byte at 4.
    addText(pool, "abc");
    addText(pool, "");
    pool += '\x09'; // a length byte announcing more than the pool holds
    pool += "xy";
    struct Case { int32_t offset; std::string text; };
    // Offset 1 reads 'a' as a length byte far larger than what remains, so like offset 5 it gives
    // an empty text.
    for (const Case& c : {Case{0, "abc"}, Case{4, ""}, Case{-1, ""}, Case{5, ""},
                          Case{static_cast<int32_t>(pool.size()), ""}, Case{1 << 30, ""}, Case{1, ""}})
        EXPECT_EQ(poolText(pool, c.offset), c.text) << c.offset;
}

TEST(QuietFireDescriptions, FirstCharacterOOrFifteenthPe)
{
    using records::cp1251::fromUtf8;
    struct Case { const char* utf8; bool quiet; };
    // A description is quiet when its first character is Cyrillic О or its fifteenth is п. A Latin
    // O does not count, and an empty text is not quiet.
    for (const Case c : {Case{"Отмена тревоги", true}, Case{"Пожар", false}, Case{"", false},
                         Case{"Неисправность пожарного", true}, // 15th character "п"
                         Case{"Сработка шлейфа", false}, Case{"Oтмена (latin O)", false}})
        EXPECT_EQ(isQuietFireDescription(fromUtf8(c.utf8)), c.quiet) << c.utf8;
}

TEST(ArchiveFolder, HostAndPortBelowTemp)
{
    // The folder is temp/<host>-<port> below the given base.
    EXPECT_EQ(archiveFolder("/tmp", "127.0.0.1", 12543), std::filesystem::path("/tmp/temp/127.0.0.1-12543"));
    // A host cannot lead the folder out of "temp".
    EXPECT_EQ(archiveFolder("/tmp", "../../etc", 1), std::filesystem::path("/tmp/temp/.._.._etc-1"));
}

} // namespace
