/*
 * Tests `EventList`, which lists the entries of a day archive's index part as rows. It covers the
 * filters, how the index is walked, colours by event class, cell texts and offsets that fall
 * outside their parts. `Day` builds one day from `TestEvent`s with `buildDay`, applies it as a
 * whole chunk in a temp folder, and opens it for `Today`. `shown` maps each row's index position
 * back to its record's object, so the cases can compare rows by object.
 */
#include "alarm_fixtures.h"
#include "archive_builder.h"

#include "alarmdesk/core/event_list.h"

#include <gtest/gtest.h>

using namespace alarmdesk;
using namespace alarm_test;
using namespace archive_test;
using records::cp1251::fromUtf8;

namespace {

const double Today = *encodeDate(2012, 3, 5);
const std::string Name = "mes_20120305";
// A and B share 4 in the high 32 bits and differ in the low bits. C has 6 in the high bits.
const int64_t A = (int64_t{4} << 32) | 1, B = (int64_t{4} << 32) | 2, C = (int64_t{6} << 32) | 9;

// Defaults to 10:05:07, class 1 and `EventMarker`. Any other marker makes an entry that is not an
// event.
TestEvent event(int64_t object, uint8_t eventClass = 1, uint16_t marker = EventMarker)
{
    TestEvent e;
    e.hour = 10, e.minute = 5, e.second = 7;
    e.object = object, e.eventClass = eventClass, e.marker = marker;
    return e;
}

struct Day
{
    TempFolder tmp;
    DayArchive archive{tmp.path()};
    // `kind` is passed to `buildDay`, and the day is applied as a single whole chunk.
    explicit Day(const std::vector<TestEvent>& events, int kind = 3)
    {
        archive.open(Today);
        EXPECT_TRUE(archive.applyChunk(chunkOfWhole(Name, buildDay(2012, 3, 5, events, kind))));
    }
    // Row r as (object number or -1 for a blank row).
    std::vector<int64_t> shown(const EventList& list) const
    {
        std::vector<int64_t> out;
        for (uint32_t position : list.rows()) {
            const auto e = entryAt(archive.part(Part_Index), position);
            // Only entries carrying `EventMarker` are resolved to a record. Other entries, and
            // records that cannot be read, show as -1.
            const auto r = e && e->marker == EventMarker ? recordAt(archive.part(Part_Records), archive.header(), e->recordOffset)
                                                         : std::nullopt;
            out.push_back(r ? r->object : -1);
        }
        return out;
    }
};

TEST(EventList, FiltersAndTheOwnObjectRule)
{
    // The third entry, C with marker 0x1234, is the only one that is not an event.
    const Day day({event(A), event(B), event(C, 1, 0x1234), event(A, 2), event(C)});
    const std::vector<int64_t> ownA = {C, A};
    struct Case
    {
        const char* what;
        EventListScope scope;
        std::vector<int64_t> rows; // -1: an entry whose marker is not an event's
    };
    // The non-event entry passes every filter. Own fire unit 3 with own objects {C, A} drops B.
    // Unit 0 ignores the own-object list. A nonzero unit with no list leaves only the non-event
    // entry. `OnObject` keeps the rows of the selected object, and with none selected (-1) it
    // keeps only the non-event entry.
    const Case cases[] = {
        {"all", {EventFilter::All, 0, nullptr, -1}, {A, B, -1, A, C}},
        {"on object A", {EventFilter::OnObject, 0, nullptr, A}, {A, -1, A}},
        {"on object, nothing selected: only non-event entries", {EventFilter::OnObject, 0, nullptr, -1}, {-1}},
        {"own fire unit: own objects only", {EventFilter::All, 3, &ownA, -1}, {A, -1, A, C}},
        {"own fire unit and on object", {EventFilter::OnObject, 3, &ownA, C}, {-1, C}},
        {"own fire unit 0 ignores the own-object list", {EventFilter::All, 0, &ownA, -1}, {A, B, -1, A, C}},
        {"own fire unit with no own objects", {EventFilter::All, 2, nullptr, -1}, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventList list;
        // Requesting a rebuild sets a flag, and `rebuild` clears it.
        list.requestRebuild();
        list.rebuild(day.archive, c.scope);
        EXPECT_FALSE(list.rebuildRequested());
        EXPECT_EQ(day.shown(list), c.rows);
        // The grid has one more row than the list, and at least 2. The current grid row is the
        // last list row, and at least 1. For example, 5 rows give 6 grid rows with current row 5,
        // and 1 row gives 2 and 1.
        EXPECT_EQ(list.gridRowCount(), std::max<int>(2, static_cast<int>(c.rows.size()) + 1));
        EXPECT_EQ(list.currentGridRow(), std::max<int>(1, static_cast<int>(c.rows.size())));
    }
}

TEST(EventList, WalkSkipsBytesBetweenEntriesAndStopsAtAPartialEntry)
{
    Day day({event(A), event(B)});
    std::string index(day.archive.part(Part_Index));
    // Entries start at byte 5 of the index part. Each entry is 7 bytes: a one-byte mark, a
    // two-byte marker and a four-byte record offset, as written in the last test. So the two
    // inserted bytes go right before the second entry and move it from 12 to 14.
    const std::size_t H = 5;
    // Garbage before the second entry, and the first 4 bytes of a third entry at the end.
    index.insert(H + 7, "\x01\x02");
    // Four bytes of a third entry at the end must not produce a row.
    index += std::string("\xff\x00\x99\x00", 4);
    DayParts parts{std::string(day.archive.part(Part_Pool)), std::string(day.archive.part(Part_Records)), index};
    TempFolder tmp;
    DayArchive other(tmp.path());
    other.open(Today);
    ASSERT_TRUE(other.applyChunk(chunkOfWhole(Name, parts)));
    EventList list;
    list.rebuild(other, {});
    EXPECT_EQ(list.rows(), (std::vector<uint32_t>{static_cast<uint32_t>(H), static_cast<uint32_t>(H + 9)}));
    // The second entry is read even though it sits after the garbage bytes.
    EXPECT_EQ(list.cellText(other, 1, EventList::Col_Number), "2");
}

TEST(EventList, ColoursByClass)
{
    // Class 2 is red only when its description does not start with "О" and has no "п" as its 15th
    // character. Classes 1, 4/6/8, 5/7/9, 10/12 and 14 have their own colours. Class 11, class 13
    // and unknown classes such as 0 or 200 fall back to black on white.
    const Rgb white{255, 255, 255}, black{0, 0, 0}, blue{0, 0, 255}, red{255, 0, 0}, maroon{128, 0, 0},
        grey{128, 128, 128}, green{0, 255, 0};
    struct Case { uint8_t eventClass; const char* description; Rgb background, text; };
    const Case cases[] = {
        {1, "x", blue, white},    {2, "Пожар", red, white},  {2, "Отмена", white, black},
        {2, "Неисправность пожарного", white, black},        {3, "x", white, black},
        {4, "x", maroon, white},  {6, "x", maroon, white},   {8, "x", maroon, white},
        {5, "x", grey, black},    {7, "x", grey, black},     {9, "x", grey, black},
        {10, "x", red, white},    {12, "x", red, white},     {11, "x", white, black},
        {13, "x", white, black},  {14, "x", green, blue},    {0, "x", white, black},  {200, "x", white, black},
    };
    std::vector<TestEvent> events;
    for (const Case& c : cases) {
        TestEvent e = event(A, c.eventClass);
        e.description = c.description;
        events.push_back(e);
    }
    const Day day(events);
    EventList list;
    list.rebuild(day.archive, {});
    // Rows follow archive order, so row i is `cases[i]`.
    ASSERT_EQ(list.rowCount(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < list.rowCount(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::to_string(c.eventClass) + " " + c.description);
        const EventRowLook look = list.rowLook(day.archive, i);
        EXPECT_FALSE(look.blank);
        EXPECT_EQ(look.background, c.background);
        EXPECT_EQ(look.text, c.text);
    }
}

TEST(EventList, CellTexts)
{
    TestEvent e = event(A, 2);
    e.hour = 22, e.minute = 30, e.second = 1;
    e.sourceHours = 1, e.localHours = 3;
    e.name = "Склад №3", e.agency = "ОА Щит", e.description = "Пожар в зоне 2", e.city = "Тверь";
    // The first entry has marker 0x0001, so it is not an event.
    const Day day({event(B, 1, 0x0001), e});
    EventList list;
    list.rebuild(day.archive, {});
    ASSERT_EQ(list.rowCount(), 2);
    for (int column = 0; column < EventList::NUM_COLUMNS; ++column)
        EXPECT_EQ(list.cellText(day.archive, 0, column), "") << "a non-event entry stays blank";
    EXPECT_TRUE(list.rowLook(day.archive, 0).blank);
    // The columns are number, source time, local time, city, name, description and agency. Times
    // add the event's hour offsets to 22:30:01. Adding 1 gives 23:30:01 on the 5th. Adding 3 gives
    // 1:30:01 on the 6th, and that hour is not zero-padded. Texts come back converted with
    // `fromUtf8`.
    const std::string expected[] = {"2", "05.03.2012 23:30:01", "06.03.2012 1:30:01", "Тверь", "Склад №3",
                                    "Пожар в зоне 2", "ОА Щит"};
    for (int column = 0; column < EventList::NUM_COLUMNS; ++column)
        EXPECT_EQ(list.cellText(day.archive, 1, column), fromUtf8(expected[column])) << column;
    // Rows past the end, or negative, give empty text.
    EXPECT_EQ(list.cellText(day.archive, 2, 0), "");
    EXPECT_EQ(list.cellText(day.archive, -1, 0), "");
}

TEST(EventList, DatesOfKindOneAndTwoComeFromTheArchiveDay)
{
    // For kinds 1 and 2 the source time is the event's 10:05:07 on the archive's own day.
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        const Day day({event(A)}, kind);
        EventList list;
        list.rebuild(day.archive, {});
        EXPECT_EQ(list.cellText(day.archive, 0, EventList::Col_SourceTime), "05.03.2012 10:05:07");
    }
}

TEST(EventList, RecordsAndTextsOutsideTheirPartsGiveEmptyCells)
{
    Day day({event(A)});
    // Point the entry past the record part, and a second one at a record whose texts lie outside
    // the pool.
    DayParts parts{std::string(day.archive.part(Part_Pool)), std::string(day.archive.part(Part_Records)),
                   std::string(day.archive.part(Part_Index))};
    // Byte 3 of the entry at offset 5 is the first byte of its record offset, after the one-byte
    // mark and the two-byte marker.
    parts.index[5 + 3] = '\x7f';
    records::ByteWriter w(parts.records);
    const auto second = static_cast<int32_t>(parts.records.size());
    // This is a hand-built second record for object A. Its four text offsets are -5, 1 << 30, one
    // past the pool's end, and 0.
    w.bytes(std::string("\x0a\x00\x00", 3));
    w.zeros(8);
    w.bytes(std::string("\x00\x00\x02", 3));
    w.i64(A);
    for (int32_t offset : {-5, 1 << 30, static_cast<int32_t>(parts.pool.size()), 0})
        w.i32(offset);
    // These three writes append a whole 7-byte entry: mark 0xFF, the event marker, and the offset
    // of the hand-built record.
    records::ByteWriter(parts.index).u8(0xFF);
    records::ByteWriter(parts.index).u16(EventMarker);
    records::ByteWriter(parts.index).i32(second);
    TempFolder tmp;
    DayArchive archive(tmp.path());
    archive.open(Today);
    ASSERT_TRUE(archive.applyChunk(chunkOfWhole(Name, parts)));
    EventList list;
    list.rebuild(archive, {});
    ASSERT_EQ(list.rowCount(), 2);
    // The first entry's record lies outside the record part, so the row is blank and its cells are
    // empty.
    EXPECT_TRUE(list.rowLook(archive, 0).blank);
    EXPECT_EQ(list.cellText(archive, 0, EventList::Col_Name), "");
    EXPECT_FALSE(list.rowLook(archive, 1).blank);
    // Texts whose offsets fall outside the pool come out empty. Only offset 0 yields a text
    // ("Объект"), which shows up as the city.
    EXPECT_EQ(list.cellText(archive, 1, EventList::Col_Name), "");
    EXPECT_EQ(list.cellText(archive, 1, EventList::Col_Agency), "");
    EXPECT_EQ(list.cellText(archive, 1, EventList::Col_Description), "");
    EXPECT_EQ(list.cellText(archive, 1, EventList::Col_City), fromUtf8("Объект"));
    EXPECT_EQ(list.cellText(archive, 1, EventList::Col_SourceTime), "05.03.2012 10:00:00");
}

} // namespace
