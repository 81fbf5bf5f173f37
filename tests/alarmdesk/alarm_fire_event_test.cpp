// New fire events: a fire event of today's archive that arrives fresh sounds its object's own
// sound (or "att.wav" to its end), through the whole path from the archive chunk on.

#include "alarm_fixtures.h"
#include "archive_builder.h"

#include "alarmdesk/core/alarm_center.h"
#include "alarmdesk/core/operator_journal.h"

#include <gtest/gtest.h>

using namespace alarmdesk;
using namespace alarm_test;
using namespace archive_test;

namespace {

// `Today` is 5 March 2012. `Name` is that day's archive name, used for every chunk in these tests.
const double Today = *encodeDate(2012, 3, 5);
const std::string Name = "mes_20120305";
// Both objects have 4 in the high 32 bits. The low bits match the numbers 1 and 2 of the desk's
// two test objects.
const int64_t OwnObject = (int64_t{4} << 32) | 1;
const int64_t OtherObject = (int64_t{4} << 32) | 2;

// Wires an `AlarmCenter` to the registry, text table, recording player, recording sender and
// journal inside a temp program folder. The journal's clock is fixed at 18:00 of `Today`.
struct Desk
{
    TempFolder program, tmp;
    client::TextTable texts;
    ObjectRegistry registry;
    // "Склад" belongs to fire unit 3 and "Гараж" to unit 7 (the first member of each triple). The
    // own-fire-unit cases rely on this.
    TestObjects objects{{TestObject{1, "Склад", 4, 1, {3, 0, 0}}, TestObject{1, "Гараж", 4, 2, {7, 0, 0}}}};
    RecordingPlayer player{program.path()};
    RecordingSender sender;
    OperatorJournal journal{program.path(), [] { return Today + 0.75; }, false};
    std::unique_ptr<AlarmCenter> center;

    explicit Desk(bool withAtt = true)
    {
        // Without att.wav, the fire sound has to fall back to the built-in tone.
        if (withAtt)
            writeFile(program.path() / "att.wav", "RIFF");
        std::filesystem::create_directories(program.path() / "sound");
        center = std::make_unique<AlarmCenter>(AlarmCenterSetup{program.path(), tmp.path()}, registry, texts, player,
                                               sender, &journal);
        registry.rebuild(objects);
        // Starts the centre at 12:00 of `Today`, the same moment as `ServerNow`.
        center->start(Today + 0.5);
    }
    void setOwnFireUnit(int32_t unit)
    {
        registry.setOperatorLevel(1);
        registry.applyOwnFireUnit(true, unit);
        registry.rebuild(objects);
    }
};

// Server now 12:00:00; a day whose first part (two old events) the desk already has.
const double ServerNow = Today + 0.5;
// 0.25 of a day is six hours.
const WorkstationTime Now{ServerNow + 0.25, 0.25}; // the local clock runs six hours ahead

TestEvent fireEvent(int secondsBeforeNow, int64_t object = OwnObject, const char* name = "Склад")
{
    TestEvent e;
    // For example, 5 seconds before noon is second 43195, which is 11:59:55.
    const int second = 12 * 3600 - secondsBeforeNow;
    e.hour = second / 3600, e.minute = second / 60 % 60, e.second = second % 60;
    e.eventClass = FireEventClass;
    e.object = object;
    e.name = name;
    e.description = "Пожар";
    return e;
}

// Applies the day's first part, then the new events as a second chunk; returns what was played.
std::vector<Played> arrive(Desk& d, const std::vector<TestEvent>& newEvents)
{
    // The first part holds two fire events, one hour and fifty minutes old, applied as a whole
    // chunk. The second chunk covers only the bytes from the first part's sizes to the new sizes.
    // The player is cleared in between, so the result holds only what the new events caused.
    std::vector<TestEvent> all = {fireEvent(3600), fireEvent(3000)};
    const DayParts first = buildDay(2012, 3, 5, all);
    EXPECT_TRUE(d.center->applyArchiveChunk(chunkOfWhole(Name, first), Now));
    all.insert(all.end(), newEvents.begin(), newEvents.end());
    const DayParts day = buildDay(2012, 3, 5, all);
    d.player.played.clear();
    EXPECT_TRUE(d.center->applyArchiveChunk(
        chunkOfRange(Name, day, {first.pool.size(), first.records.size(), first.index.size()},
                     {day.pool.size(), day.records.size(), day.index.size()}),
        Now));
    return d.player.played;
}

TEST(NewFireEvent, WhichEventsSoundAndWhat)
{
    auto quiet = [](TestEvent e, const char* description) {
        e.description = description;
        return e;
    };
    auto withClass = [](TestEvent e, uint8_t c) {
        e.eventClass = c;
        return e;
    };
    auto withMarker = [](TestEvent e, uint16_t m) {
        e.marker = m;
        return e;
    };
    TestEvent yesterday = fireEvent(5);
    struct Case
    {
        const char* what;
        std::vector<TestEvent> events;
        int32_t ownFireUnit;
        bool ownSoundFile, slashSoundFile, att;
        std::vector<Played> expected;
    };
    // Freshness is checked in whole seconds: 29 s sounds and 30 s does not, so that case plays
    // once. Att.wav and the built-in tone wait for their end (true). An object's own sound is
    // started without waiting (false).
    const std::vector<Case> cases = {
        {"5 s old: att.wav to its end", {fireEvent(5)}, 0, false, false, true, {{"att.wav", true}}},
        {"40 s old: nothing", {fireEvent(40)}, 0, false, false, true, {}},
        {"29 s old sounds, 30 s does not", {fireEvent(29), fireEvent(30)}, 0, false, false, true, {{"att.wav", true}}},
        {"the object's own sound, played without waiting", {fireEvent(5)}, 0, true, false, true,
         {{"sound/Склад.wav", false}}},
        {"a slash in the name becomes !", {fireEvent(5, OwnObject, "Цех 2/3")}, 0, false, true, true,
         {{"sound/Цех 2!3.wav", false}}},
        {"no own sound and no att.wav: the built-in tone to its end", {fireEvent(5)}, 0, false, false, false,
         {{"built-in alarm tone", true}}},
        {"not class 2", {withClass(fireEvent(5), 10)}, 0, false, false, true, {}},
        {"not an event marker", {withMarker(fireEvent(5), 0x1234)}, 0, false, false, true, {}},
        {"description starting with О", {quiet(fireEvent(5), "Отмена пожара")}, 0, false, false, true, {}},
        {"description with п as 15th character", {quiet(fireEvent(5), "Неисправность пожарного")}, 0, false, false,
         true, {}},
        {"own fire unit: an own object sounds", {fireEvent(5)}, 3, false, false, true, {{"att.wav", true}}},
        {"own fire unit: another unit's object does not", {fireEvent(5, OtherObject)}, 3, false, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Desk d(c.att);
        if (c.ownSoundFile)
            writeFile(d.program.path() / "sound" / "Склад.wav", "RIFF");
        if (c.slashSoundFile)
            writeFile(d.program.path() / "sound" / "Цех 2!3.wav", "RIFF");
        if (c.ownFireUnit)
            d.setOwnFireUnit(c.ownFireUnit);
        // Taken before the arrival, to check whether a fresh fire restarts the repeat cycle or
        // leaves it as it was.
        const double before = d.center->sounds().nextAlarmTime();
        EXPECT_EQ(arrive(d, c.events), c.expected);
        if (!c.expected.empty() || !c.att) // a fresh fire event restarts the 20-second cycle
            EXPECT_NEAR(d.center->sounds().nextAlarmTime(), Now.local + AlarmSounds::RepeatInterval,
                        0.01 * OneSecond);
        else
            EXPECT_EQ(d.center->sounds().nextAlarmTime(), before);
    }
}

TEST(NewFireEvent, FirstPartOfADayNeverSounds)
{
    Desk d;
    // Both events are one or two seconds old, yet a chunk covering the whole day plays nothing.
    const DayParts day = buildDay(2012, 3, 5, {fireEvent(1), fireEvent(2)});
    ASSERT_TRUE(d.center->applyArchiveChunk(chunkOfWhole(Name, day), Now));
    EXPECT_TRUE(d.player.played.empty());
    // Nor when only the record part starts at 0 (a record part emptied and sent again).
    const DayParts more = buildDay(2012, 3, 5, {fireEvent(1), fireEvent(2), fireEvent(1)});
    // Pool and index continue from their old sizes, but the record part starts again at 0.
    ASSERT_TRUE(d.center->applyArchiveChunk(
        chunkOfRange(Name, more, {day.pool.size(), 0, day.index.size()}, {more.pool.size(), more.records.size(), more.index.size()}),
        Now));
    EXPECT_TRUE(d.player.played.empty());
}

TEST(NewFireEvent, OtherDayOrOtherDateOfTheServerDoesNotSound)
{
    Desk d;
    // The server's date is already the next day: an event of 11:59:55 on the 5th is not fresh.
    const WorkstationTime nextDay{Now.local + 1, Now.clockOffset};
    const DayParts first = buildDay(2012, 3, 5, {fireEvent(100)});
    ASSERT_TRUE(d.center->applyArchiveChunk(chunkOfWhole(Name, first), nextDay));
    const DayParts day = buildDay(2012, 3, 5, {fireEvent(100), fireEvent(5)});
    ASSERT_TRUE(d.center->applyArchiveChunk(
        chunkOfRange(Name, day, {first.pool.size(), first.records.size(), first.index.size()},
                     {day.pool.size(), day.records.size(), day.index.size()}),
        nextDay));
    EXPECT_TRUE(d.player.played.empty());
}

TEST(NewFireEvent, EntriesWithoutStartMarkGetOneInMemoryOnly)
{
    Desk d;
    const DayParts first = buildDay(2012, 3, 5, {fireEvent(100)});
    ASSERT_TRUE(d.center->applyArchiveChunk(chunkOfWhole(Name, first), Now));
    DayParts day = buildDay(2012, 3, 5, {fireEvent(100), fireEvent(5), fireEvent(4)});
    const std::size_t second = first.index.size();
    // The first new entry loses its start mark. The other new entry keeps its mark and sounds.
    day.index[second] = '\x00'; // the server's byte for an entry it does not mark
    ASSERT_TRUE(d.center->applyArchiveChunk(
        chunkOfRange(Name, day, {first.pool.size(), first.records.size(), first.index.size()},
                     {day.pool.size(), day.records.size(), day.index.size()}),
        Now));
    EXPECT_EQ(d.player.played, (std::vector<Played>{{"att.wav", true}})) << "only the marked entry is checked";
    // The mark is restored only in memory. The index file on disk keeps the zero byte.
    EXPECT_EQ(static_cast<uint8_t>(d.center->archive().part(Part_Index)[second]), EntryStartMark);
    EXPECT_EQ(readFile(d.center->archive().files().pathOf(Name, Part_Index)), day.index);
}

TEST(NewFireEvent, APartStartingInsideAnEntryIsReadAtEntryBoundaries)
{
    Desk d;
    const DayParts day = buildDay(2012, 3, 5, {fireEvent(100), fireEvent(5), fireEvent(4)});
    const DayParts first = buildDay(2012, 3, 5, {fireEvent(100)});
    // The desk has the first entry and three bytes of the second (a file cut inside an entry).
    const std::size_t cut = first.index.size() + 3;
    ASSERT_TRUE(d.center->applyArchiveChunk(
        chunkOfRange(Name, day, {0, 0, 0}, {day.pool.size(), day.records.size(), cut}), Now));
    // Only index bytes are new; pool and records are not sent (a negative length), their offsets
    // are where the desk stands.
    const auto records = static_cast<int32_t>(day.records.size());
    // A length of -1 sends no bytes for pool and records. Only the rest of the index arrives,
    // starting at the cut.
    ASSERT_TRUE(d.center->applyArchiveChunk(
        buildChunk(Name, {Span{static_cast<int32_t>(day.pool.size()), -1}, Span{records, -1},
                          Span{static_cast<int32_t>(cut), static_cast<int32_t>(day.index.size() - cut), day.index.substr(cut)}}),
        Now));
    EXPECT_EQ(d.player.played.size(), 2u) << "both completed entries were checked";
    EXPECT_EQ(d.center->archive().part(Part_Index), day.index) << "no byte of an entry was taken for a mark";
}

// Today's archive growing event by event: each arrival is one chunk with the new entries.
struct GrowingDay
{
    // Keeps the whole event list and the parts the desk already has. Each `arrive` rebuilds the
    // day and sends only the bytes past those parts, then makes the new parts the baseline. Every
    // arrival must go through `arrive` so the offsets match the desk.
    Desk& desk;
    std::vector<TestEvent> events = {fireEvent(3600)};
    DayParts parts = buildDay(2012, 3, 5, events);

    explicit GrowingDay(Desk& d) : desk(d)
    {
        EXPECT_TRUE(desk.center->applyArchiveChunk(chunkOfWhole(Name, parts), Now));
    }
    void arrive(const std::vector<TestEvent>& more)
    {
        events.insert(events.end(), more.begin(), more.end());
        const DayParts next = buildDay(2012, 3, 5, events);
        EXPECT_TRUE(desk.center->applyArchiveChunk(
            chunkOfRange(Name, next, {parts.pool.size(), parts.records.size(), parts.index.size()},
                         {next.pool.size(), next.records.size(), next.index.size()}),
            Now));
        parts = next;
    }
};

TEST(NewFireEvent, OwnSoundsWaitTheirTurnAndEachPlaysToItsEnd)
{
    Desk d;
    writeFile(d.program.path() / "sound" / "Склад.wav", "RIFF");
    writeFile(d.program.path() / "sound" / "Гараж.wav", "RIFF");
    // Sounds started without waiting keep playing until `player.finish()` ends them.
    d.player.holdAsync = true;
    GrowingDay day(d);
    const Played store{"sound/Склад.wav", false}, garage{"sound/Гараж.wav", false};

    day.arrive({fireEvent(5)});
    EXPECT_EQ(d.player.played, (std::vector<Played>{store}));
    // While the store's sound plays, the garage's waits, and so does the fire sound of an object
    // without a sound of its own (not played over it, not cut off).
    day.arrive({fireEvent(4, OtherObject, "Гараж"), fireEvent(4, OwnObject, "Цех")});
    EXPECT_EQ(d.player.played, (std::vector<Played>{store}));
    EXPECT_EQ(d.center->sounds().waiting().size(), 2u);
    // The repeating sound neither cuts in nor queues up.
    d.objects.setStatus(0, 3);
    d.center->tick({Now.local + 21 * OneSecond, Now.clockOffset}, &d.objects);
    EXPECT_EQ(d.player.played.size(), 1u);
    EXPECT_EQ(d.center->sounds().waiting().size(), 2u);

    // Each `finish` ends the current sound and starts the next waiting one in arrival order. "Цех"
    // has no own sound, so it gets att.wav, started without waiting because it came from the
    // queue.
    ASSERT_TRUE(d.player.finish());
    EXPECT_EQ(d.player.played, (std::vector<Played>{store, garage}));
    ASSERT_TRUE(d.player.finish());
    EXPECT_EQ(d.player.played, (std::vector<Played>{store, garage, {"att.wav", false}}));
    ASSERT_TRUE(d.player.finish());
    // After the third `finish` the queue is empty, so a fourth `finish` has nothing to end.
    EXPECT_FALSE(d.player.finish()) << "nothing left";
    EXPECT_FALSE(d.center->sounds().channel());
    EXPECT_EQ(journalLines(d.program.path()),
              (std::vector<std::string>{"day opened mes_20120305", "sound sound/Склад.wav", "sound sound/Гараж.wav",
                                        "sound att.wav"}))
        << "each sound journalled when it started";
}

TEST(NewFireEvent, TheQueueIsShortAndWhatItDropsIsJournalled)
{
    Desk d;
    writeFile(d.program.path() / "sound" / "Склад.wav", "RIFF");
    d.player.holdAsync = true;
    GrowingDay day(d);
    // One playing, four waiting, the sixth dropped.
    day.arrive(std::vector<TestEvent>(AlarmSounds::QueueLength + 2, fireEvent(5)));
    EXPECT_EQ(d.player.played.size(), 1u);
    EXPECT_EQ(d.center->sounds().waiting().size(), AlarmSounds::QueueLength);
    const std::vector<std::string> lines = journalLines(d.program.path());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "sound dropped sound/Склад.wav: queue full");
    while (d.player.finish()) {
    }
    // Draining plays the first sound and every queued one, but not the dropped one.
    EXPECT_EQ(d.player.played.size(), AlarmSounds::QueueLength + 1);
}

TEST(NewFireEvent, AnOwnSoundThatFailsGivesWayToTheFireSound)
{
    struct Case
    {
        const char* what;
        // Maps a sound's path to the failure the recording player reports for it.
        std::map<std::string, SoundFailure> failures;
        bool att;
        std::vector<Played> played;
        std::vector<std::string> journal;
    };
    const Played own{"sound/Склад.wav", false};
    const std::vector<Case> cases = {
        {"unreadable own sound: att.wav instead", {{"sound/Склад.wav", SoundFailure::FileUnreadable}}, true,
         {own, {"att.wav", false}}, {"sound failed sound/Склад.wav: file unreadable", "sound att.wav"}},
        {"att.wav missing too: the built-in tone", {{"sound/Склад.wav", SoundFailure::NotPlayable}}, false,
         {own, {"built-in alarm tone", false}},
         {"sound failed sound/Склад.wav: not a playable WAV file", "sound failed att.wav: file not found",
          "sound built-in alarm tone"}},
        {"no audio output: nothing else is tried", {}, true, {own},
         {"no audio output", "sound failed sound/Склад.wav: no audio output"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Desk d(c.att);
        writeFile(d.program.path() / "sound" / "Склад.wav", "RIFF");
        d.player.failures = c.failures;
        // An empty map means the case disables audio output instead.
        if (c.failures.empty())
            d.player.setOutput(false);
        GrowingDay day(d);
        day.arrive({fireEvent(5)});
        EXPECT_EQ(d.player.played, c.played);
        std::vector<std::string> lines = journalLines(d.program.path());
        // The first journal line records the day being opened, so it is skipped.
        lines.erase(lines.begin()); // day opened
        EXPECT_EQ(lines, c.journal);
        EXPECT_FALSE(d.center->sounds().channel()) << "the channel is free again";
    }
}

TEST(NewFireEvent, ASoundWhoseEndIsNeverReportedReleasesTheChannelAfterAMinute)
{
    Desk d;
    writeFile(d.program.path() / "sound" / "Склад.wav", "RIFF");
    writeFile(d.program.path() / "sound" / "Гараж.wav", "RIFF");
    d.player.holdAsync = true;
    GrowingDay day(d);
    day.arrive({fireEvent(5), fireEvent(5, OtherObject, "Гараж")});
    ASSERT_EQ(d.player.played.size(), 1u);
    // At 59 seconds the first sound still holds the channel, and "Гараж" waits.
    d.center->tick({Now.local + 59 * OneSecond, Now.clockOffset}, &d.objects);
    EXPECT_EQ(d.player.played.size(), 1u);
    // At 61 seconds the channel is released without a reported end, and the queued "Гараж" sound
    // starts.
    d.center->tick({Now.local + 61 * OneSecond, Now.clockOffset}, &d.objects);
    EXPECT_EQ(d.player.played, (std::vector<Played>{{"sound/Склад.wav", false}, {"sound/Гараж.wav", false}}));
}

} // namespace
