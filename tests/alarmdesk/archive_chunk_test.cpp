/*
 * Tests how DayArchive applies server chunks for the open day mes_20120305, using days built by
 * archive_builder. Its three parts (pool, records, index) grow in memory and in files.
 * archiveRequest reports the sizes held so the server can send what follows. Each announced length
 * (above 0, 0, -1, IndexUnchanged) has its own effect. Further cases cover chunks of other days,
 * malformed heads and spans, parts placed beyond what arrived, files that must stay a prefix of
 * the server's bytes after failed writes and skipped ranges, and ReceivedRanges, which tracks the
 * received byte ranges of a part.
 */
#include "archive_builder.h"

#include "alarmdesk/core/day_archive.h"

#include <gtest/gtest.h>

using namespace alarmdesk;
using namespace archive_test;

namespace {

// open(Day) yields the name mes_20120305. Day + 0.5 yields the same name, and Day - 1 yields
// mes_20120304, as the second test shows.
const double Day = *encodeDate(2012, 3, 5);
const std::string Name = "mes_20120305";

// Events depend only on i. So the day built from the first n events is a byte prefix of the day
// built from more: the header is the same, and pool, records and index entries are appended in
// order. Tests rely on this when they send the rest of a larger day as a range.
std::vector<TestEvent> someEvents(int n)
{
    std::vector<TestEvent> events;
    for (int i = 0; i < n; ++i) {
        TestEvent e;
        e.hour = 8 + i % 10, e.minute = i % 60, e.eventClass = static_cast<uint8_t>(1 + i % 14);
        // Enterprise 2 in the high 32 bits, with the running number in the low bits.
        e.object = (int64_t{2} << 32) | i;
        e.name = "Объект " + std::to_string(i);
        events.push_back(e);
    }
    return events;
}

struct Fixture
{
    TempFolder tmp;
    DayArchive archive{tmp.path()};
    Fixture() { archive.open(Day); }
    // Reads the part's file from disk. A missing or unreadable file gives "", the same as an empty
    // file.
    std::string file(ArchivePart p) const { return readFile(archive.files().pathOf(Name, p)); }
    std::array<int32_t, 3> requestSizes() const
    {
        const auto r = archive.archiveRequest();
        // {-1, -1, -1} when there is no request, so comparisons still work.
        return r ? std::array<int32_t, 3>{r->sizes[0], r->sizes[1], r->sizes[2]} : std::array<int32_t, 3>{-1, -1, -1};
    }
};

TEST(ArchiveChunk, WholeDayThenIncrementsReachMemoryFilesAndTheNextRequest)
{
    Fixture f;
    ASSERT_TRUE(f.archive.archiveRequest());
    EXPECT_EQ(f.archive.archiveRequest()->name, Name);
    // A day with no files asks for every part from offset 0.
    EXPECT_EQ(f.requestSizes(), (std::array<int32_t, 3>{0, 0, 0}));

    const DayParts day = buildDay(2012, 3, 5, someEvents(30));
    const DayParts first = buildDay(2012, 3, 5, someEvents(10));
    auto outcome = f.archive.applyChunk(chunkOfWhole(Name, first));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->forOpenDay);
    EXPECT_TRUE(outcome->rebuildEventList);
    EXPECT_FALSE(outcome->newEntries); // the first part of a day
    // A whole-day chunk is consumed entirely: the head plus the data bytes of all three parts.
    EXPECT_EQ(outcome->consumed, ChunkHeadSize + first.pool.size() + first.records.size() + first.index.size());

    // Sends only what follows the first ten events. By the prefix property above, this completes
    // the thirty-event day byte for byte.
    outcome = f.archive.applyChunk(chunkOfRange(Name, day, {first.pool.size(), first.records.size(), first.index.size()},
                                                {day.pool.size(), day.records.size(), day.index.size()}));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->newEntries);
    // newFrom and newTo are offsets into the index that delimit the entries added by this chunk.
    EXPECT_EQ(outcome->newFrom, first.index.size());
    EXPECT_EQ(outcome->newTo, day.index.size());
    for (int p = 0; p < PartCount; ++p) {
        EXPECT_EQ(f.archive.part(static_cast<ArchivePart>(p)), day.part(p)) << p;
        EXPECT_EQ(f.file(static_cast<ArchivePart>(p)), day.part(p)) << p;
    }
    EXPECT_EQ(f.requestSizes(), (std::array<int32_t, 3>{static_cast<int32_t>(day.pool.size()),
                                                        static_cast<int32_t>(day.records.size()),
                                                        static_cast<int32_t>(day.index.size())}));
    // The header is read from the stored index: kind 3 with day 5 from writeHeader.
    EXPECT_EQ(f.archive.header().kind, 3);
    EXPECT_EQ(f.archive.header().day, 5);
}

TEST(ArchiveChunk, OpeningADayWithFilesOnDiskReportsTheirSizes)
{
    TempFolder tmp;
    const DayParts day = buildDay(2012, 3, 5, someEvents(5));
    {
        DayArchive writer(tmp.path());
        writer.open(Day);
        // The writer goes out of scope before the reader opens, so only the files carry the day
        // over.
        ASSERT_TRUE(writer.applyChunk(chunkOfWhole(Name, day)));
    }
    DayArchive reader(tmp.path());
    reader.open(Day + 0.5);
    const auto request = reader.archiveRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->name, Name);
    EXPECT_EQ(request->sizes[0], static_cast<int32_t>(day.pool.size()));
    EXPECT_EQ(request->sizes[1], static_cast<int32_t>(day.records.size()));
    EXPECT_EQ(request->sizes[2], static_cast<int32_t>(day.index.size()));
    EXPECT_EQ(reader.part(Part_Index), day.index);
    EXPECT_EQ(reader.header().year, 2012);

    // Another day has no files: it opens empty and asks for everything.
    reader.open(Day - 1);
    EXPECT_EQ(reader.archiveRequest()->name, "mes_20120304");
    EXPECT_EQ(reader.archiveRequest()->sizes[2], 0);
    EXPECT_TRUE(reader.part(Part_Pool).empty());
}

TEST(ArchiveChunk, TheThreeLengthCasesPerPart)
{
    const DayParts day = buildDay(2012, 3, 5, someEvents(3));
    struct Case
    {
        const char* what;
        int part;
        // Each case first stores a whole day, then sends a chunk in which only one part has a
        // length. No data is attached, so consumed is just the head. Length 0 empties that part in
        // memory, and its request size drops to 0. IndexUnchanged sets only rebuildIfRows.
        int32_t length; // for the tested part; the other parts are not sent (-1)
        bool emptied, rebuild, rebuildIfRows;
    };
    for (const Case& c : {Case{"pool 0 empties", Part_Pool, 0, true, true, false},
                          Case{"records 0 empties", Part_Records, 0, true, true, false},
                          Case{"index 0 empties", Part_Index, 0, true, true, false},
                          Case{"pool -1 leaves", Part_Pool, -1, false, false, false},
                          Case{"index -1 leaves", Part_Index, -1, false, false, false},
                          Case{"index -2 redraws", Part_Index, IndexUnchanged, false, false, true}}) {
        SCOPED_TRACE(c.what);
        Fixture f;
        ASSERT_TRUE(f.archive.applyChunk(chunkOfWhole(Name, day)));
        std::array<Span, 3> spans;
        spans[c.part] = {0, c.length, {}};
        const auto outcome = f.archive.applyChunk(buildChunk(Name, spans));
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->consumed, ChunkHeadSize);
        EXPECT_EQ(outcome->rebuildEventList, c.rebuild);
        EXPECT_EQ(outcome->rebuildIfRows, c.rebuildIfRows);
        for (int p = 0; p < PartCount; ++p) {
            const bool empty = c.emptied && p == c.part;
            EXPECT_EQ(f.archive.part(static_cast<ArchivePart>(p)), empty ? std::string() : day.part(p));
            // Files are never cut back.
            EXPECT_EQ(f.file(static_cast<ArchivePart>(p)), day.part(p));
        }
        // After emptying, the request asks for the part from 0 again, even though the file still
        // holds the old bytes.
        EXPECT_EQ(f.archive.archiveRequest()->sizes[c.part], c.emptied ? 0 : static_cast<int32_t>(day.part(c.part).size()));
    }
}

TEST(ArchiveChunk, AfterAnEmptiedPoolTheResentPartDoesNotRewriteTheFile)
{
    Fixture f;
    const DayParts day = buildDay(2012, 3, 5, someEvents(4));
    ASSERT_TRUE(f.archive.applyChunk(chunkOfWhole(Name, day)));
    // Only the pool is announced with length 0; records and index are not sent.
    ASSERT_TRUE(f.archive.applyChunk(buildChunk(Name, {Span{0, 0}, Span{}, Span{}})));
    EXPECT_TRUE(f.archive.part(Part_Pool).empty());
    // The server sends the pool again from 0, longer now.
    const DayParts longer = buildDay(2012, 3, 5, someEvents(6));
    // The old pool file is a prefix of the longer pool, so after this chunk the file holds exactly
    // the longer pool.
    ASSERT_TRUE(f.archive.applyChunk(chunkOfRange(Name, longer, {0, 0, 0}, {longer.pool.size(), 0, 0})));
    EXPECT_EQ(f.archive.part(Part_Pool), longer.pool);
    EXPECT_EQ(f.file(Part_Pool), longer.pool);
}

TEST(ArchiveChunk, AfterAnEmptiedDayDifferentBytesFromTheServerReplaceTheOldFiles)
{
    Fixture f;
    const DayParts old = buildDay(2012, 3, 5, someEvents(6));
    ASSERT_TRUE(f.archive.applyChunk(chunkOfWhole(Name, old)));
    // The server's day is another one now (say the server was reset): all three parts emptied.
    ASSERT_TRUE(f.archive.applyChunk(buildChunk(Name, {Span{0, 0}, Span{0, 0}, Span{0, 0}})));
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(f.file(static_cast<ArchivePart>(p)), old.part(p)) << "emptying leaves the files";

    TestEvent other;
    other.hour = 23;
    other.name = "Другой объект";
    other.description = "Совсем другое описание";
    const DayParts fresh = buildDay(2012, 3, 5, {other});
    // The fresh pool is shorter, so any old bytes left past its end would show in the file
    // comparison.
    ASSERT_LT(fresh.pool.size(), old.pool.size());
    ASSERT_TRUE(f.archive.applyChunk(chunkOfWhole(Name, fresh)));
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(f.file(static_cast<ArchivePart>(p)), fresh.part(p)) << "part " << p;

    // Opening the day again reads the server's day, not a mixture with the old one.
    DayArchive reopened(f.archive.files().folder());
    reopened.open(f.archive.day());
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(reopened.part(static_cast<ArchivePart>(p)), fresh.part(p)) << "part " << p;
}

TEST(ArchiveChunk, BytesRewrittenInsideAPartReachTheFilesAndTheNextStart)
{
    // The server rewrites records it already sent (a record changed in place), and sends them
    // again at their offsets together with a new tail.
    Fixture f;
    const DayParts day = buildDay(2012, 3, 5, someEvents(8));
    ASSERT_TRUE(f.archive.applyChunk(chunkOfWhole(Name, day)));
    DayParts changed = buildDay(2012, 3, 5, someEvents(10));
    // Records 2 and 3 are flipped by XOR with 0x5A so they differ from what was sent. The chunk's
    // records start inside bytes already received, while pool and index continue from their old
    // ends.
    const std::size_t from = RecordSize * 2, to = RecordSize * 4;
    for (std::size_t i = from; i < to; ++i)
        changed.records[i] = static_cast<char>(changed.records[i] ^ 0x5A);
    ASSERT_TRUE(f.archive.applyChunk(chunkOfRange(Name, changed, {day.pool.size(), from, day.index.size()},
                                                  {changed.pool.size(), changed.records.size(), changed.index.size()})));
    EXPECT_EQ(f.archive.part(Part_Records), changed.records);
    EXPECT_EQ(f.file(Part_Records), changed.records) << "memory and disk agree";

    DayArchive reopened(f.archive.files().folder());
    reopened.open(f.archive.day());
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(reopened.part(static_cast<ArchivePart>(p)), changed.part(p)) << "part " << p;
}

TEST(ArchiveChunk, ChunkOfAnotherDayIsSkippedWithItsData)
{
    Fixture f;
    const DayParts day = buildDay(2012, 3, 4, someEvents(2));
    const std::string other = chunkOfWhole("mes_20120304", day);
    const std::string mine = chunkOfWhole(Name, buildDay(2012, 3, 5, someEvents(1)));
    const std::string both = other + mine;
    // Two chunks back to back. Only the first, for another day, is read, and consumed covers its
    // head and data, so the caller can step past it.
    auto outcome = f.archive.applyChunk(both);
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->forOpenDay);
    EXPECT_EQ(outcome->consumed, other.size());
    EXPECT_TRUE(f.archive.part(Part_Index).empty());
    // Nothing of the other day is kept, neither in memory nor as a file.
    EXPECT_FALSE(std::filesystem::exists(f.archive.files().pathOf("mes_20120304", Part_Index)));
    outcome = f.archive.applyChunk(std::string_view(both).substr(outcome->consumed));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->forOpenDay);
    EXPECT_EQ(outcome->consumed, mine.size());
}

TEST(ArchiveChunk, HostileChunksChangeNothing)
{
    const DayParts day = buildDay(2012, 3, 5, someEvents(3));
    const std::string good = "abcdefgh";
    struct Case
    {
        const char* what;
        std::string chunk;
    };
    // 2^28 bytes, the 256 MiB bound that several cases cross by a few bytes. For example,
    // quarterGiB - 7 plus 8 ends one byte past it.
    const int32_t quarterGiB = int32_t{1} << 28;
    std::string shortData = buildChunk(Name, {Span{0, 8, good}, Span{}, Span{}});
    // Removing the last data byte leaves 7 of the 8 announced.
    shortData.pop_back();
    // One byte short of a complete head.
    std::string shortHead = buildChunk(Name, {Span{}, Span{}, Span{}}).substr(0, ChunkHeadSize - 1);
    for (const Case& c : {
             Case{"negative offset", buildChunk(Name, {Span{-1, 8, good}, Span{}, Span{}})},
             Case{"negative offset in a later part", buildChunk(Name, {Span{0, 8, good}, Span{}, Span{-100, 8, good}})},
             Case{"offset + length beyond 256 MiB", buildChunk(Name, {Span{quarterGiB - 7, 8, good}, Span{}, Span{}})},
             Case{"huge offset", buildChunk(Name, {Span{}, Span{2147483647 - 8, 8, good}, Span{}})},
             Case{"index reaching beyond 256 MiB", buildChunk(Name, {Span{0, 8, good}, Span{}, Span{quarterGiB, 1, "x"}})},
             Case{"data shorter than announced", shortData},
             Case{"length announces far more than sent", buildChunk(Name, {Span{0, 8, good}, Span{}, Span{}}).replace(35, 4, "\xff\xff\xff\x0f", 4)},
             Case{"head cut short", shortHead},
         }) {
        SCOPED_TRACE(c.what);
        Fixture f;
        ASSERT_TRUE(f.archive.applyChunk(chunkOfWhole(Name, day)));
        const auto before = f.requestSizes();
        // Every case must give an empty outcome and leave the request sizes, the parts in memory
        // and the files exactly as the whole day left them.
        EXPECT_FALSE(f.archive.applyChunk(c.chunk));
        EXPECT_EQ(f.requestSizes(), before);
        for (int p = 0; p < PartCount; ++p) {
            EXPECT_EQ(f.archive.part(static_cast<ArchivePart>(p)), day.part(p));
            EXPECT_EQ(f.file(static_cast<ArchivePart>(p)), day.part(p));
        }
    }
}

TEST(ArchiveChunk, APartPlacedFarBeyondWhatArrivedIsRefusedAndTheOthersApplied)
{
    const DayParts day = buildDay(2012, 3, 5, someEvents(3));
    const DayParts more = buildDay(2012, 3, 5, someEvents(6));
    const std::string tail = more.pool.substr(day.pool.size());
    struct Case
    {
        const char* what;
        // With a gap of exactly MaxArchiveGap the records are still kept; one more byte and only
        // the records are refused.
        std::size_t recordsGap; // how far beyond the received records the chunk's records start
        bool recordsKept;
    };
    for (const Case& c : {Case{"a small gap is held in memory", 1000, true},
                          Case{"a gap of exactly the bound", MaxArchiveGap, true},
                          Case{"one byte beyond the bound", MaxArchiveGap + 1, false},
                          Case{"near the end of a 256 MiB part", (std::size_t{1} << 28) - 4096, false}}) {
        SCOPED_TRACE(c.what);
        Fixture f;
        ASSERT_TRUE(f.archive.applyChunk(chunkOfWhole(Name, day)));
        // The records offset lies recordsGap bytes past the end of the received records.
        const std::size_t recordsAt = day.records.size() + c.recordsGap;
        const auto outcome = f.archive.applyChunk(buildChunk(
            Name, {Span{static_cast<int32_t>(day.pool.size()), static_cast<int32_t>(tail.size()), tail},
                   Span{static_cast<int32_t>(recordsAt), 8, "recordsX"}, Span{}}));
        ASSERT_TRUE(outcome);
        // The pool's bytes continue what arrived: applied and written whatever the records did.
        EXPECT_EQ(f.archive.part(Part_Pool), more.pool);
        EXPECT_EQ(f.file(Part_Pool), more.pool);
        // When kept, memory grows to cover the gap and the 8 new bytes. The file still stops at
        // the last contiguous byte, and the request follows the size in memory.
        EXPECT_EQ(f.archive.part(Part_Records).size(), c.recordsKept ? recordsAt + 8 : day.records.size());
        EXPECT_EQ(f.file(Part_Records), day.records) << "nothing beyond a gap reaches the file";
        EXPECT_EQ(f.requestSizes()[Part_Records], static_cast<int32_t>(f.archive.part(Part_Records).size()));
    }
}

TEST(DayFilesOnDisk, AreAlwaysAPrefixOfTheServersParts)
{
    Fixture f;
    const DayParts day = buildDay(2012, 3, 5, someEvents(12));
    const std::array<std::size_t, 3> size{day.pool.size(), day.records.size(), day.index.size()};
    // Quarter boundaries of each part. For a part of 100 bytes, cut(1) to cut(4) give 25, 50, 75,
    // 100; integer division rounds down for other sizes.
    auto cut = [&](int nth) {
        std::array<std::size_t, 3> at;
        for (int p = 0; p < 3; ++p)
            at[p] = size[p] * nth / 4;
        return at;
    };
    // 1: the first quarter arrives; the record file is blocked (a folder stands in its place) so
    // its write fails while the others succeed.
    const auto blocked = f.archive.files().pathOf(Name, Part_Records);
    // A folder at the record file's path makes writing that file fail while the pool and index
    // files can still be written.
    std::filesystem::create_directories(blocked);
    ASSERT_TRUE(f.archive.applyChunk(chunkOfRange(Name, day, {0, 0, 0}, cut(1))));
    EXPECT_EQ(f.archive.part(Part_Records), day.records.substr(0, cut(1)[1])) << "memory is not held back";
    EXPECT_EQ(f.file(Part_Pool), day.pool.substr(0, cut(1)[0]));
    // The index file stays empty because the records it points to are not on disk.
    EXPECT_EQ(f.file(Part_Index), "") << "no index on disk before its records";
    std::filesystem::remove(blocked);
    // 2: a chunk that skips a range (offsets beyond what was received) must not leave zeros in a file.
    ASSERT_TRUE(f.archive.applyChunk(chunkOfRange(Name, day, cut(2), cut(3))));
    for (int p = 0; p < 3; ++p) {
        const std::string onDisk = f.file(static_cast<ArchivePart>(p));
        EXPECT_EQ(onDisk, day.part(p).substr(0, onDisk.size())) << p;
    }
    // With the folder gone, the records held since step 1 reach the file, and the index follows to
    // the same quarter.
    EXPECT_EQ(f.file(Part_Records), day.records.substr(0, cut(1)[1])) << "the failed write was made good";
    EXPECT_EQ(f.file(Part_Index), day.index.substr(0, cut(1)[2]));
    // 3: the missing range arrives, and then the rest: the files are whole.
    ASSERT_TRUE(f.archive.applyChunk(chunkOfRange(Name, day, cut(1), cut(2))));
    // Filling the gap lets the held bytes from cut(2) to cut(3) join, and the last quarter then
    // completes every file.
    ASSERT_TRUE(f.archive.applyChunk(chunkOfRange(Name, day, cut(3), cut(4))));
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(f.file(static_cast<ArchivePart>(p)), day.part(p)) << p;
}

} // namespace

namespace {

TEST(ReceivedRangesOfAPart, GapsJoinThePrefixWhenFilled)
{
    struct Step { std::size_t from, to, prefix, ahead; };
    // Traced: 0..10 makes the prefix 10. 20..30 and 40..50 sit ahead, and 25..45 joins them into
    // 20..50. 60..61 adds a second range ahead. 5..20 overlaps the prefix and touches 20..50, so
    // the prefix becomes 50. 50..60 reaches 60..61, so the prefix becomes 61. The empty 61..61 and
    // the already covered 30..40 change nothing.
    const Step steps[] = {
        {0, 10, 10, 0},  {20, 30, 10, 1}, {40, 50, 10, 2}, {25, 45, 10, 1}, // merged into 20..50
        {60, 61, 10, 2}, {5, 20, 50, 1},  {50, 60, 61, 0}, {61, 61, 61, 0}, {30, 40, 61, 0},
    };
    ReceivedRanges r;
    for (const Step& s : steps) {
        r.add(s.from, s.to);
        EXPECT_EQ(r.prefix(), s.prefix) << s.from << ".." << s.to;
        EXPECT_EQ(r.rangesAhead(), s.ahead) << s.from << ".." << s.to;
    }
    // Twice MaxRangesAhead separate ranges beyond the prefix, of which at most MaxRangesAhead are
    // kept.
    for (std::size_t i = 0; i < 2 * ReceivedRanges::MaxRangesAhead; ++i)
        r.add(100 + 10 * i, 105 + 10 * i);
    EXPECT_EQ(r.rangesAhead(), ReceivedRanges::MaxRangesAhead);
}

} // namespace
