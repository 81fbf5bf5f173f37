// New fire events: a fire event of today's archive that arrives fresh sounds its object's own
// sound (or "att.wav" to its end), through the whole path from the archive chunk on.

#include "alarm_fixtures.h"
#include "archive_builder.h"

#include "alarmdesk/core/alarm_center.h"

#include <gtest/gtest.h>

using namespace alarmdesk;
using namespace alarm_test;
using namespace archive_test;

namespace {

const double Today = *encodeDate(2012, 3, 5);
const std::string Name = "mes_20120305";
const int64_t OwnObject = (int64_t{4} << 32) | 1;
const int64_t OtherObject = (int64_t{4} << 32) | 2;

struct Desk
{
    TempFolder program, tmp;
    TextTable texts;
    ObjectRegistry registry;
    TestObjects objects{{TestObject{1, "Склад", 4, 1, {3, 0, 0}}, TestObject{1, "Гараж", 4, 2, {7, 0, 0}}}};
    RecordingPlayer player{program.path()};
    RecordingSender sender;
    std::unique_ptr<AlarmCenter> center;

    explicit Desk(bool withAtt = true)
    {
        if (withAtt)
            writeFile(program.path() / "att.wav", "RIFF");
        std::filesystem::create_directories(program.path() / "sound");
        center = std::make_unique<AlarmCenter>(AlarmCenterSetup{program.path(), tmp.path()}, registry, texts, player,
                                               sender);
        registry.rebuild(objects);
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
const WorkstationTime Now{ServerNow + 0.25, 0.25}; // the local clock runs six hours ahead

TestEvent fireEvent(int secondsBeforeNow, int64_t object = OwnObject, const char* name = "Склад")
{
    TestEvent e;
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
    const std::vector<Case> cases = {
        {"5 s old: att.wav to its end", {fireEvent(5)}, 0, false, false, true, {{"att.wav", true}}},
        {"40 s old: nothing", {fireEvent(40)}, 0, false, false, true, {}},
        {"29 s old sounds, 30 s does not", {fireEvent(29), fireEvent(30)}, 0, false, false, true, {{"att.wav", true}}},
        {"the object's own sound, played without waiting", {fireEvent(5)}, 0, true, false, true,
         {{"sound/Склад.wav", false}}},
        {"a slash in the name becomes !", {fireEvent(5, OwnObject, "Цех 2/3")}, 0, false, true, true,
         {{"sound/Цех 2!3.wav", false}}},
        {"no own sound and no att.wav: silence", {fireEvent(5)}, 0, false, false, false, {}},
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
    const DayParts day = buildDay(2012, 3, 5, {fireEvent(1), fireEvent(2)});
    ASSERT_TRUE(d.center->applyArchiveChunk(chunkOfWhole(Name, day), Now));
    EXPECT_TRUE(d.player.played.empty());
    // Nor when only the record part starts at 0 (a record part emptied and sent again).
    const DayParts more = buildDay(2012, 3, 5, {fireEvent(1), fireEvent(2), fireEvent(1)});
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
    day.index[second] = '\x00'; // the server's byte for an entry it does not mark
    ASSERT_TRUE(d.center->applyArchiveChunk(
        chunkOfRange(Name, day, {first.pool.size(), first.records.size(), first.index.size()},
                     {day.pool.size(), day.records.size(), day.index.size()}),
        Now));
    EXPECT_EQ(d.player.played, (std::vector<Played>{{"att.wav", true}})) << "only the marked entry is checked";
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
    ASSERT_TRUE(d.center->applyArchiveChunk(
        buildChunk(Name, {Span{static_cast<int32_t>(day.pool.size()), -1}, Span{records, -1},
                          Span{static_cast<int32_t>(cut), static_cast<int32_t>(day.index.size() - cut), day.index.substr(cut)}}),
        Now));
    EXPECT_EQ(d.player.played.size(), 2u) << "both completed entries were checked";
    EXPECT_EQ(d.center->archive().part(Part_Index), day.index) << "no byte of an entry was taken for a mark";
}

} // namespace
