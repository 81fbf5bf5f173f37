// The alarm and archive side wired as the main window drives it: chunks, rebuild requests, the
// display timer, the one-second timer and the operator's controls.

#include "alarm_fixtures.h"
#include "archive_builder.h"

#include "alarmdesk/core/alarm_center.h"
#include "alarmdesk/core/operator_journal.h"

#include <gtest/gtest.h>

using namespace alarmdesk;
using namespace alarm_test;
using namespace archive_test;

namespace {

// encodeDate returns an optional, which is dereferenced here; 5 March 2012 is a valid date.
const double Today = *encodeDate(2012, 3, 5);
const std::string Name = "mes_20120305";
// Noon is half a day after the date's start.
const WorkstationTime Noon{Today + 0.5, 0};

TestEvent eventOf(uint32_t object)
{
    TestEvent e;
    e.hour = 9;
    // The high 32 bits carry 4 and the low bits the object number. Object 1 gives 4 × 2^32 + 1 =
    // 17179869185, the number the confirmation test expects in the journal.
    e.object = (int64_t{4} << 32) | object;
    return e;
}

// Members are built in declaration order, so the folders and the clock exist before the journal
// and the center that take them. The journal reads the clock through the lambda, so a test moves
// its time by assigning clock.
struct Desk
{
    TempFolder program, tmp;
    client::TextTable texts;
    ObjectRegistry registry;
    TestObjects objects{{TestObject{3, "a", 4, 1}, TestObject{1, "b", 4, 2}}};
    RecordingPlayer player{program.path()};
    RecordingSender sender;
    double clock = Noon.local;
    OperatorJournal journal{program.path(), [this] { return clock; }, false};
    AlarmCenter center{{program.path(), tmp.path()}, registry, texts, player, sender, &journal};
    int dayChanges = 0;

    Desk()
    {
        // Counts each day change for the midnight and dayBack checks.
        center.setOnDayChanged([this] { ++dayChanges; });
        registry.rebuild(objects);
    }
    // Runs a display tick first, because a requested rebuild of the event list happens only on the
    // display timer.
    int rows()
    {
        center.displayTick();
        return center.events().rowCount();
    }
};

TEST(AlarmCenter, DayOpenAndChunksDriveTheEventList)
{
    Desk d;
    d.center.start(Noon.local);
    EXPECT_TRUE(d.center.events().rebuildRequested()) << "opening a day asks for a rebuild";
    EXPECT_EQ(d.rows(), 0);
    EXPECT_FALSE(d.center.displayTick()) << "nothing more to do";

    const DayParts day = buildDay(2012, 3, 5, {eventOf(1), eventOf(2), eventOf(1)});
    // For a chunk that holds a whole day, the return value is the bytes consumed: the chunk head
    // plus all three parts.
    ASSERT_EQ(d.center.applyArchiveChunk(chunkOfWhole(Name, day), Noon),
              ChunkHeadSize + day.pool.size() + day.records.size() + day.index.size());
    EXPECT_EQ(d.rows(), 3);
    // With three rows the current row is 3, the last one, which holds the newest event.
    EXPECT_EQ(d.center.events().currentGridRow(), 3) << "the newest event is current";

    // Index unchanged (-2) while the list has rows: redrawn.
    ASSERT_TRUE(d.center.applyArchiveChunk(buildChunk(Name, {Span{}, Span{}, Span{0, IndexUnchanged}}), Noon));
    EXPECT_TRUE(d.center.events().rebuildRequested());
    EXPECT_EQ(d.rows(), 3);

    // Filter "На объекте": rebuilt now, and again when the selection changes.
    d.center.setEventFilter(EventFilter::OnObject);
    d.registry.selectRow(0, d.objects); // object 1 ("a", a fire, sorts first)
    // Only the selected object's two events remain. The filter change alone rebuilds the list,
    // with no call to selectionChanged.
    EXPECT_EQ(d.rows(), 2);
    d.registry.selectRow(1, d.objects);
    // Changing the registry selection does nothing until selectionChanged tells the center.
    d.center.selectionChanged();
    EXPECT_EQ(d.rows(), 1);
    d.center.setEventFilter(EventFilter::All);
    EXPECT_EQ(d.rows(), 3);

    // A pool length of 0 empties the pool in memory (texts become empty), not the file.
    ASSERT_TRUE(d.center.applyArchiveChunk(buildChunk(Name, {Span{0, 0}, Span{}, Span{}}), Noon));
    EXPECT_EQ(d.rows(), 3);
    EXPECT_EQ(d.center.events().cellText(d.center.archive(), 0, EventList::Col_Name), "");
    // The pool file on disk still holds the original bytes.
    EXPECT_EQ(readFile(d.center.archive().files().pathOf(Name, Part_Pool)), day.pool);
    EXPECT_EQ(d.center.archiveRecord()->sizes[0], 0);

    // A chunk the desk cannot trust: the answer's decoding stops, nothing changed.
    EXPECT_FALSE(d.center.applyArchiveChunk(buildChunk(Name, {Span{-4, 1, "x"}, Span{}, Span{}}), Noon));
    EXPECT_FALSE(d.center.events().rebuildRequested());
}

TEST(AlarmCenter, RestartReopensTheDayFromItsFilesAndReportsTheirSizes)
{
    TempFolder tmp;
    const DayParts day = buildDay(2012, 3, 5, {eventOf(1), eventOf(2)});
    {
        Desk d;
        d.center.start(Noon.local);
        ASSERT_TRUE(d.center.applyArchiveChunk(chunkOfWhole(Name, day), Noon));
        // The day files are copied out before the Desk and its temporary folders are destroyed, so
        // the second center starts with them on disk.
        std::filesystem::copy(d.tmp.path(), tmp.path(), std::filesystem::copy_options::recursive);
    }
    TempFolder program;
    client::TextTable texts;
    ObjectRegistry registry;
    RecordingPlayer player(program.path());
    RecordingSender sender;
    // This center is built without a journal.
    AlarmCenter center({program.path(), tmp.path()}, registry, texts, player, sender);
    EXPECT_FALSE(center.archiveRecord()) << "no day before start";
    // 0.1 day (2.4 hours) later is still the same day, so start reopens it from the files instead
    // of from chunks.
    center.start(Noon.local + 0.1);
    const auto record = center.archiveRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, Name);
    EXPECT_EQ(record->sizes[0], static_cast<int32_t>(day.pool.size()));
    EXPECT_EQ(record->sizes[1], static_cast<int32_t>(day.records.size()));
    EXPECT_EQ(record->sizes[2], static_cast<int32_t>(day.index.size()));
    center.displayTick();
    EXPECT_EQ(center.events().rowCount(), 2);
    // The status poll carries exactly this record.
    const serverlink::ArchiveRecord records[] = {*record};
    // The payload is 4 bytes followed by the one archive record.
    EXPECT_EQ(serverlink::buildStatusPollPayload(records).size(), 4 + serverlink::ArchiveRecordSize);
}

TEST(AlarmCenter, OneSecondTimerSoundsAndChangesTheDayAtMidnight)
{
    Desk d;
    writeFile(d.program.path() / "att.wav", "RIFF");
    // 23/24 + 59/1440 of a day plus 58 seconds is 23:59:58, three seconds before midnight.
    const double evening = Today + 23.0 / 24 + 59.0 / 1440 + 58 * OneSecond; // 23:59:58
    d.center.start(evening);
    d.center.displayTick();
    d.center.tick({evening, 0}, &d.objects);
    EXPECT_EQ(d.player.played, (std::vector<Played>{{"att.wav", false}}));
    // Going back a day counts as a day change, and the day buttons stay off until the next packet
    // arrives.
    d.center.dayBack();
    EXPECT_EQ(d.dayChanges, 1);
    EXPECT_FALSE(d.center.day().dayButtonsEnabled());
    d.center.packetReceived();
    EXPECT_TRUE(d.center.day().dayButtonsEnabled());

    // 23:59:58 plus 3 seconds crosses midnight, so the archive moves to 6 March.
    d.center.tick({evening + 3 * OneSecond, 0}, &d.objects); // 00:00:01
    EXPECT_EQ(d.center.archive().dayName(), "mes_20120306");
    EXPECT_EQ(d.center.day().dateLabel(), "06.03.2012");
    EXPECT_EQ(d.center.day().weekdayText(), records::cp1251::fromUtf8("Вторник"));
    EXPECT_EQ(d.center.day().pickerMaxDate(), Today + 1);
    EXPECT_EQ(d.dayChanges, 2);
    EXPECT_TRUE(d.center.events().rebuildRequested());
    EXPECT_EQ(d.rows(), 0) << "the new day is empty";
    EXPECT_EQ(d.player.played.size(), 1u) << "within the 20-second cycle";

    // Without server tables the sound waits; the day change does not.
    d.center.tick({evening + 30 * OneSecond, 0}, nullptr);
    EXPECT_EQ(d.player.played.size(), 1u);
}

TEST(AlarmCenter, RisingFireCountSoundsAtTheNextTick)
{
    Desk d;
    writeFile(d.program.path() / "att.wav", "RIFF");
    d.center.start(Noon.local);
    // Marks the object list as rebuilt, so the first tick counts the fires and sounds.
    d.center.objectListRebuilt(Noon.local);
    d.center.tick(Noon, &d.objects);
    ASSERT_EQ(d.player.played.size(), 1u);
    // The second object catches fire: the list is rebuilt and counts 2.
    d.objects.setStatus(1, 3);
    d.registry.rebuild(d.objects);
    d.center.objectListRebuilt(Noon.local + 3 * OneSecond);
    d.center.tick({Noon.local + 4 * OneSecond, 0}, &d.objects);
    EXPECT_EQ(d.player.played.size(), 2u);
    // Rebuilt again with the same count: no new sound until the cycle comes round.
    d.registry.rebuild(d.objects);
    d.center.objectListRebuilt(Noon.local + 5 * OneSecond);
    d.center.tick({Noon.local + 6 * OneSecond, 0}, &d.objects);
    // The last sound was at +4 s, so +23 s is 19 seconds on, inside the 20-second cycle, and +25 s
    // is 21 seconds on, past it.
    d.center.tick({Noon.local + 23 * OneSecond, 0}, &d.objects);
    EXPECT_EQ(d.player.played.size(), 2u);
    d.center.tick({Noon.local + 25 * OneSecond, 0}, &d.objects);
    EXPECT_EQ(d.player.played.size(), 3u);
}

TEST(AlarmCenter, ConfirmationGoesOutAndIntoTheJournal)
{
    Desk d;
    // Enterprise 4 gets the address that the journal line reports for object 1.
    d.registry.storeEnterprise(4, {"10.1.1.4", "", "ОА", "1#Город"});
    d.center.start(Noon.local);
    d.registry.selectRow(0, d.objects);
    ASSERT_TRUE(d.center.confirmEnabled());
    EXPECT_TRUE(d.center.confirm());
    EXPECT_EQ(d.sender.sent.size(), 1u);
    d.registry.selectRow(1, d.objects); // a normal object: the button is off
    EXPECT_FALSE(d.center.confirm());
    EXPECT_EQ(d.sender.sent.size(), 1u);
    const std::string log = readFile(d.program.path() / OperatorJournal::FileName);
    EXPECT_NE(log.find("day opened mes_20120305"), std::string::npos) << log;
    EXPECT_NE(log.find("confirmation sent: Mes_PodTr number 17179869185 ip 10.1.1.4"), std::string::npos) << log;
}

} // namespace

namespace {

TEST(AlarmCenter, ChunksInsideAStatusAnswerAreWalkedOneAfterTheOther)
{
    Desk d;
    d.center.start(Noon.local);
    const DayParts day = buildDay(2012, 3, 5, {eventOf(1), eventOf(2)});
    // The first chunk covers the whole pool and records and the first 12 index bytes; the second
    // chunk carries the rest of the index.
    const std::string first = chunkOfRange(Name, day, {0, 0, 0}, {day.pool.size(), day.records.size(), 12});
    const std::string second =
        chunkOfRange(Name, day, {day.pool.size(), day.records.size(), 12}, {day.pool.size(), day.records.size(), day.index.size()});
    const std::string body = "headbyte" + first + second + "tail";
    // Offset 8 skips the eight characters of "headbyte". Each call returns the offset where the
    // next chunk starts.
    std::size_t at = d.center.applyEmbeddedArchiveChunk(body, 8, Noon);
    EXPECT_EQ(at, 8 + first.size());
    at = d.center.applyEmbeddedArchiveChunk(body, at, Noon);
    EXPECT_EQ(at, 8 + first.size() + second.size());
    EXPECT_EQ(d.center.archive().part(Part_Index), day.index);
    // The trailing "tail" is too short for a chunk, so the returned offset lies past the body,
    // which ends the caller's walk. A start beyond the body does the same.
    EXPECT_GT(d.center.applyEmbeddedArchiveChunk(body, at, Noon), body.size()) << "a short chunk ends the walk";
    EXPECT_GT(d.center.applyEmbeddedArchiveChunk(body, body.size() + 5, Noon), body.size());
}

// Records every queued packet. The other overrides report a connected port that needs nothing
// more.
class RecordingPort : public client::SessionPort
{
public:
    void queuePacket(serverlink::CommandCode command, std::string_view payload) override
    {
        queued.emplace_back(command, std::string(payload));
    }
    void requestAnswer() override {}
    bool queueEmpty() const override { return queued.empty(); }
    void pollAfter(int) override {}
    bool autoConnect() const override { return true; }
    void clearAutoConnect() override {}
    bool connected() const override { return true; }
    void establish() override {}
    void watchdog() override {}
    std::vector<std::pair<serverlink::CommandCode, std::string>> queued;
};

TEST(AlarmCenter, TheSessionSenderQueuesACmdMessage)
{
    RecordingPort port;
    SessionMessageSender sender(port);
    // The sender queues the container unchanged as one Cmd_Message packet.
    EXPECT_TRUE(sender.queueMessage("container"));
    ASSERT_EQ(port.queued.size(), 1u);
    EXPECT_EQ(port.queued[0].first, serverlink::Cmd_Message);
    EXPECT_EQ(port.queued[0].second, "container");
}

} // namespace
