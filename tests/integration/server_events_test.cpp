// Object events: the class table, confirmations from the workstation, the control channel's fire
// and event commands, the alarm simulator, the generated history and the demo sounds.

#include "harness.h"

#include "server/alarm_simulator.h"
#include "server/archive_history.h"
#include "server/clock.h"
#include "server/control.h"
#include "server/demo_sounds.h"
#include "server/event_classes.h"
#include "server/object_events.h"
#include "server/responder.h"
#include "server/wav.h"

#include "alarmdesk/core/archive_format.h"
#include "alarmdesk/core/fire_confirmation.h"
#include "records/byteio.h"
#include "records/cp1251.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <map>
#include <set>
#include <unistd.h>

namespace {

using namespace msgserver;
using msgserver::testing::win;

// Afternoon is Day's OLE date plus 14.5/24 of a day, so every clock fixed at it reads 14:30 local
// time. This is why archived events in these tests carry hour 14 and minute 30.
constexpr CivilDate Day{2024, 3, 5};
const double Afternoon = oleDateOf(Day) + 14.5 / 24;

// One archived record as the workstation's readers decode it. The name and description are copied
// out of the pool, so they stay valid after the ArchiveDay is gone.
struct ArchivedEvent
{
    int hour = 0, minute = 0, second = 0;
    uint8_t eventClass = 0;
    int64_t object = 0;
    std::string name, description;
};

// Every event of a day, read with the workstation's readers.
std::vector<ArchivedEvent> eventsOf(const ArchiveDay& day)
{
    std::vector<ArchivedEvent> out;
    // The index part holds a header of header.length bytes followed by fixed 7-byte entries. Each
    // entry points at a record in the records part.
    const std::string_view index = day.part(ArchiveIndex);
    const alarmdesk::IndexHeader header = alarmdesk::readIndexHeader(index, {}, oleDateOf(day.date()));
    // The bound stops the loop as soon as fewer than 7 bytes remain, so a trailing partial entry
    // is never read. For example, with a 16-byte header and a 30-byte index, entries are read at
    // 16 and 23 only.
    for (std::size_t at = header.length; at + 7 <= index.size(); at += 7) {
        const auto entry = alarmdesk::entryAt(index, at);
        // A record that cannot be read fails the test and ends the loop, so a bad offset is never
        // dereferenced.
        const auto record = alarmdesk::recordAt(day.part(ArchiveRecords), header, entry->recordOffset);
        EXPECT_TRUE(record);
        if (!record)
            break;
        // Names and descriptions are stored as offsets into the pool part, and poolText turns each
        // offset back into text.
        const std::string_view pool = day.part(ArchivePool);
        out.push_back({record->time.hour, record->time.minute, record->time.second, record->eventClass, record->object,
                       std::string(alarmdesk::poolText(pool, record->nameOffset)),
                       std::string(alarmdesk::poolText(pool, record->descriptionOffset))});
    }
    return out;
}

// Returns an empty list while the archive has no day for Day. Tests can therefore count events
// before anything was ever archived.
std::vector<ArchivedEvent> todaysEvents(const World& world)
{
    const ArchiveDay* day = world.archive().find(dayNameOf(Day));
    return day ? eventsOf(*day) : std::vector<ArchivedEvent>{};
}

// This is the object's abs_abs number, which is the value archived events and confirmation
// messages carry. Rows are found by key through objectRowByKey, and this number is then read from
// the found row.
int64_t numberOf(const World& world, std::size_t row)
{
    return world.table("mes")->find("abs_abs")->integer(row);
}

TEST(ServerEvents, EveryColouredClassHasDescriptionsAndFiresSound)
{
    // Thirteen codes, 1 to 14 without 3. Class 3 has no entry, which is checked below through
    // eventClass(3) and eventDescription(3).
    const std::set<int> coloured = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    std::set<int> seen;
    for (const EventClassInfo& info : eventClasses()) {
        // Brace initialisation into int forbids narrowing, so the code is traced as a number
        // whatever its declared type.
        SCOPED_TRACE(int{info.code});
        seen.insert(info.code);
        ASSERT_FALSE(info.descriptions.empty());
        for (const std::string& text : info.descriptions) {
            EXPECT_FALSE(text.empty());
            // Every description must be non-empty and at most 255 bytes long.
            EXPECT_LE(text.size(), 255u);
            // Texts are Windows-1251: they convert to UTF-8 and back unchanged.
            EXPECT_EQ(records::cp1251::fromUtf8(records::cp1251::toUtf8(text)), text);
            // No ordinary fire description may count as quiet, while every text in
            // quietFireDescriptions must. This lets the workstation's check tell the two sets
            // apart.
            if (info.code == Event_Fire) {
                EXPECT_FALSE(alarmdesk::isQuietFireDescription(text)) << records::cp1251::toUtf8(text);
            }
        }
    }
    EXPECT_EQ(seen, coloured);
    for (const std::string& text : quietFireDescriptions())
        EXPECT_TRUE(alarmdesk::isQuietFireDescription(text)) << records::cp1251::toUtf8(text);
    EXPECT_EQ(eventClass(3), nullptr);
    EXPECT_TRUE(eventDescription(3).empty());
    EXPECT_EQ(confirmationDescription(false), win("Подтверждение пожара оператором"));
    // The fire-unit variant (true) must differ from the operator's text, matching the two archived
    // descriptions in the next test.
    EXPECT_NE(confirmationDescription(true), confirmationDescription(false));
}

TEST(ServerEvents, ConfirmationSetsTheObjectNormalAndArchivesIt)
{
    // Each confirmation command is paired with the description its archived event must carry.
    struct Case { const char* command; const char* description; };
    const Case cases[] = {{"Mes_PodTr", "Подтверждение пожара оператором"},
                          {"Mes_PodTrP", "Подтверждение пожара пожарной частью"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        World world = generateWorld({2, 100});
        const std::size_t row = *objectRowByKey(world, 12);
        // The fire is raised one minute (60/86400 of a day) before Afternoon. It is therefore
        // archived first, ahead of the confirmation at 14:30.
        raiseFire(world, row, Afternoon - 60.0 / 86400);
        ASSERT_EQ(objectStatus(world, row), Status_Fire);
        // Only changes with a sequence above this one belong to the confirmation.
        const uint64_t before = world.lastSequence();

        // The responder's clock is fixed at Afternoon, which is the time the confirmation event is
        // archived with.
        Responder responder(world, [] { return Afternoon; });
        ClientState client;
        client.loggedIn = true;
        client.userName = win("Иванов И. И.");
        // The workstation's own message builder.
        const std::string message = alarmdesk::buildConfirmationMessage({c.command, numberOf(world, row), "10.37.0.1"});
        const Answer answer = responder.answer(client, serverlink::Cmd_Message, message);
        // A confirmation gets the neutral answer; its effect shows only in the world and the
        // archive.
        EXPECT_EQ(answer.command, Responder::neutral().command);

        EXPECT_EQ(objectStatus(world, row), Status_Normal);
        const auto changes = world.changesAfter(before, 10);
        // Exactly one change is expected: the status row of the confirmed object.
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].row, row);
        const auto events = todaysEvents(world);
        // Two events are expected: the fire from raiseFire, then the confirmation.
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].eventClass, Event_Fire);
        EXPECT_EQ(events[1].eventClass, Event_Confirmation);
        EXPECT_EQ(events[1].object, numberOf(world, row));
        EXPECT_EQ(events[1].description, win(c.description));
        EXPECT_EQ(events[1].name, world.table("mes")->find("name")->text(row));
        EXPECT_EQ(events[1].hour, 14);
        EXPECT_EQ(events[1].minute, 30);
        // The responder reports each outcome in client.note, and the negative test below checks it
        // for "unknown object".
        EXPECT_NE(client.note.find("back to normal"), std::string::npos) << client.note;
    }
}

TEST(ServerEvents, ConfirmationOfAnUnknownObjectChangesNothing)
{
    World world = generateWorld({2, 100});
    raiseFire(world, 3, Afternoon);
    const uint64_t before = world.lastSequence();
    const std::size_t archived = todaysEvents(world).size();
    Responder responder(world, [] { return Afternoon; });
    ClientState client;
    client.loggedIn = true;
    // None of these numbers is the abs_abs of an object here. Zero, a value with 999 in the upper
    // 32 bits and 1 in the lower (4290672328705), and -1 each miss.
    for (const int64_t number : {int64_t{0}, (int64_t{999} << 32) | 1, int64_t{-1}}) {
        SCOPED_TRACE(number);
        responder.answer(client, serverlink::Cmd_Message, alarmdesk::buildConfirmationMessage({"Mes_PodTr", number, "x"}));
        EXPECT_NE(client.note.find("unknown object"), std::string::npos) << client.note;
    }
    // A refused confirmation adds no change, archives no event and leaves the fire in place.
    EXPECT_EQ(world.lastSequence(), before);
    EXPECT_EQ(todaysEvents(world).size(), archived);
    EXPECT_EQ(objectStatus(world, 3), Status_Fire);
}

// The control commands against a world of this test, without sockets.
class FakeServer final : public ServerControl
{
public:
    explicit FakeServer(World world) : m_world(std::move(world)) {}
    void withWorld(const std::function<void(World&)>& f) override { f(m_world); }
    std::size_t kickAll() override { return 0; }
    std::size_t disconnectAll() override { return 0; }
    std::size_t pushProgramUpdate(const std::string&) override { return 0; }
    void pauseFor(std::chrono::milliseconds) override {}
    std::size_t dropAll() override { return 0; }
    std::size_t clientCount() const override { return 0; }
    // The fixed m_now makes every event archived through these commands land at 14:30.
    double localNow() const override { return m_now; }

    // The fields are public so the test can inspect the world after the commands have run.
    World m_world;
    double m_now = Afternoon;
};

TEST(ServerEvents, ControlFireAndEventCommands)
{
    FakeServer server(generateWorld({2, 100}));
    ControlCommands control(server);
    struct Case { const char* line; const char* answer; };
    // Only the first four lines succeed, which is why exactly four events are archived. Without a
    // text, "event 9 13" archives the class's own description; class 77 has no table entry but is
    // accepted with an explicit, unquoted text. Class 3 has no descriptions, so it demands a text.
    const Case cases[] = {
        {"fire 7", "ok"},
        {"event 8 4 Обрыв шлейфа №2", "ok"},
        {"event 9 13", "ok"},
        {"event 9 77 \"Особое событие\"", "ok"},
        {"fire 0", "error no object 0"},
        {"fire 100000", "error no object 100000"},
        {"fire x", "error fire needs an object number"},
        {"event 8 0 текст", "error the class must be 1 to 255"},
        {"event 8 256 текст", "error the class must be 1 to 255"},
        {"event 8 3", "error class 3 needs a text"},
        {"event 100000 2 Пожар", "error no object 100000"},
        {"event 8", "error unknown command or wrong arguments: event 8 (try help)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(control.execute(c.line), c.answer);
    }
    const World& world = server.m_world;
    // fire sets the Fire status on the object with key 7.
    EXPECT_EQ(objectStatus(world, *objectRowByKey(world, 7)), Status_Fire);
    // An event changes no status.
    const World original = generateWorld({2, 100});
    for (const int key : {8, 9})
        EXPECT_EQ(objectStatus(world, *objectRowByKey(world, key)), objectStatus(original, *objectRowByKey(original, key)));
    const auto events = todaysEvents(world);
    ASSERT_EQ(events.size(), 4u);
    struct Expected { int key; uint8_t eventClass; const char* description; };
    const Expected expected[] = {{7, 2, "Пожар"}, {8, 4, "Обрыв шлейфа №2"},
                                 {9, 13, "Восстановление пожарных шлейфов"}, {9, 77, "Особое событие"}};
    // Events are archived in command order, so expected[i] matches events[i].
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].object, numberOf(world, *objectRowByKey(world, expected[i].key)));
        EXPECT_EQ(events[i].eventClass, expected[i].eventClass);
        EXPECT_EQ(events[i].description, win(expected[i].description));
        EXPECT_EQ(events[i].hour, 14);
    }
    EXPECT_NE(control.execute("help").find("fire N"), std::string::npos);
}

// The object number in a simulator log line ("... object 17 (name) ...").
std::optional<int64_t> objectInLine(const std::string& line)
{
    // at + 7 skips the seven characters of "object ". std::stoll then reads the digits and stops
    // at the first non-digit; it throws if no digit follows.
    const std::size_t at = line.find("object ");
    if (at == std::string::npos)
        return std::nullopt;
    return std::stoll(line.substr(at + 7));
}

TEST(ServerEvents, SimulatorSteppedByTheClockRaisesAndRestoresAlarms)
{
    World world = generateWorld({6, 400});
    // The first argument is the seed, as the determinism test below shows.
    AlarmSimulator simulator(6, 20);
    const double start = Afternoon;
    EXPECT_TRUE(simulator.advance(world, start).empty()) << "the first call only starts the schedule";
    std::map<std::string, int> kinds;
    std::size_t lines = 0;
    std::size_t archived = 0;
    for (int second = 1; second <= 2000; ++second) {
        // One step per simulated second, written as a fraction of a day on top of the OLE date.
        const double now = start + second / 86400.0;
        const auto done = simulator.advance(world, now);
        // Intervals are 10 to 30 s: never two events within one second.
        ASSERT_LE(done.size(), 1u);
        for (const std::string& line : done) {
            SCOPED_TRACE(line);
            ++lines;
            const auto key = objectInLine(line);
            ASSERT_TRUE(key);
            const std::size_t row = *objectRowByKey(world, *key);
            // The archive is re-read after each line, and `archived` holds the count seen before.
            // Each kind of line can thus be checked for exactly one new event.
            const auto events = todaysEvents(world);
            if (line.find("fire at") != std::string::npos) {
                ++kinds["fire"];
                EXPECT_EQ(objectStatus(world, row), Status_Fire);
                ASSERT_EQ(events.size(), archived + 1);
                EXPECT_EQ(events.back().eventClass, Event_Fire);
            } else if (line.find("warning at") != std::string::npos) {
                ++kinds["warning"];
                EXPECT_EQ(objectStatus(world, row), Status_Warning);
                ASSERT_EQ(events.size(), archived + 1);
                EXPECT_EQ(events.back().eventClass, Event_Warning);
            } else if (line.find("back to normal") != std::string::npos && line.find("already") == std::string::npos) {
                ++kinds["restore"];
                EXPECT_EQ(objectStatus(world, row), Status_Normal);
                ASSERT_EQ(events.size(), archived + 1);
                EXPECT_TRUE(events.back().eventClass == Event_WarningCleared || events.back().eventClass == Event_Restored);
            } else if (line.find("event of class") != std::string::npos) {
                ++kinds["other"];
                ASSERT_EQ(events.size(), archived + 1);
            }
            if (events.size() > archived) {
                EXPECT_EQ(events.back().object, numberOf(world, row));
                const LocalTime t = localTimeOf(now);
                // The archived time must equal the local time of the step, compared as seconds of
                // the day.
                EXPECT_EQ(events.back().hour * 3600 + events.back().minute * 60 + events.back().second,
                          t.hour * 3600 + t.minute * 60 + t.second);
            }
            archived = events.size();
        }
    }
    // 2000 s at 10 to 30 s per event.
    EXPECT_GE(lines, 66u);
    EXPECT_LE(lines, 200u);
    EXPECT_GT(kinds["fire"], 0);
    EXPECT_GT(kinds["warning"], 0);
    EXPECT_GT(kinds["restore"], 0);

    // A long gap (the machine slept) is not made up event by event.
    const auto afterSleep = simulator.advance(world, start + 1.0 / 24 + 2000 / 86400.0);
    EXPECT_LE(afterSleep.size(), 1u);
}

TEST(ServerEvents, SimulatorIsDeterministicForItsSeed)
{
    // Each run starts from a freshly generated world and steps every 3 s for 600 s. It returns the
    // log lines together with the raw records part of the day.
    const auto run = [](uint64_t seed) {
        World world = generateWorld({6, 400});
        AlarmSimulator simulator(seed, 5);
        std::vector<std::string> lines;
        for (int second = 0; second <= 600; second += 3) {
            for (std::string& line : simulator.advance(world, Afternoon + second / 86400.0))
                lines.push_back(std::move(line));
        }
        return std::make_pair(lines, std::string(world.archive().find(dayNameOf(Day))->part(ArchiveRecords)));
    };
    const auto a = run(1);
    // The same seed must give identical lines and identical archive bytes; another seed must give
    // different lines.
    EXPECT_EQ(a, run(1));
    EXPECT_NE(a.first, run(2).first);
    EXPECT_FALSE(a.first.empty());
}

TEST(ServerEvents, HistoryFillsPastDaysAndTodayUpToNow)
{
    World world = generateWorld({3, 300});
    // The history covers three past days plus today up to Afternoon, hence four days in the
    // archive.
    generateArchiveHistory(world, {3, 3, 300}, Afternoon);
    EXPECT_EQ(world.archive().dayCount(), 4u);
    for (int back = 3; back >= 0; --back) {
        const CivilDate date = addDays(Day, -back);
        SCOPED_TRACE(dayNameOf(date));
        const ArchiveDay* day = world.archive().find(dayNameOf(date));
        ASSERT_TRUE(day);
        const auto events = eventsOf(*day);
        // The decoded count must agree with the count the day itself keeps.
        EXPECT_EQ(events.size(), day->eventCount());
        if (back > 0) {
            EXPECT_GE(events.size(), 200u);
            EXPECT_LE(events.size(), 600u);
        } else {
            // Today up to 14:30: its share of the day, all before now.
            EXPECT_GE(events.size(), 80u);
            // Today's history stops before Afternoon, so even its last event is earlier than
            // 14:30.
            EXPECT_LT(events.back().hour * 60 + events.back().minute, 14 * 60 + 30);
        }
        std::set<int> classes;
        int last = -1;
        for (const ArchivedEvent& e : events) {
            const int second = e.hour * 3600 + e.minute * 60 + e.second;
            // Events are archived in time order, so their seconds never decrease.
            EXPECT_GE(second, last) << "events are in time order";
            last = second;
            classes.insert(e.eventClass);
            EXPECT_FALSE(e.name.empty());
            EXPECT_FALSE(e.description.empty());
            // Every archived object number must resolve to a row of this world.
            EXPECT_TRUE(objectRowByNumber(world, e.object));
        }
        if (back > 0) {
            EXPECT_GE(classes.size(), 8u);
        }
    }
    // History changes no status, and the same seed gives the same bytes.
    World again = generateWorld({3, 300});
    // Two generations with the same arguments must end at the same sequence number. One past day
    // must also be byte-identical in every part.
    generateArchiveHistory(again, {3, 3, 300}, Afternoon);
    EXPECT_EQ(again.lastSequence(), world.lastSequence());
    for (int p = 0; p < ArchivePartCount; ++p)
        EXPECT_EQ(again.archive().find("mes_20240303")->part(p), world.archive().find("mes_20240303")->part(p));
}

TEST(ServerEvents, RunningServerStepsTheSimulatorOnItsOwnThread)
{
    // A clock that runs 30 s ahead at every reading: every step of the server's thread is due.
    std::atomic<int> readings{0};
    ServerOptions options;
    options.port = 0;
    options.simulateSeconds = 20;
    // Each clock reading advances 30 s through fetch_add, so each step of the server's thread sees
    // new simulated time. The counter is atomic because the clock is read on the server's thread
    // while the test thread owns the counter.
    options.clock = [&] { return Afternoon + 30.0 * readings.fetch_add(1) / 86400; };
    MsgServer server(generateWorld({2, 100}), options);
    server.start();
    std::size_t events = 0;
    // Polls for up to 10 s (200 × 50 ms), reading the archive through withWorld. It stops as soon
    // as two events exist.
    for (int wait = 0; wait < 200 && events < 2; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        server.withWorld([&](World& world) { events = todaysEvents(world).size(); });
    }
    server.stop();
    EXPECT_GE(events, 2u);
}

uint32_t u32At(const std::string& bytes, std::size_t at)
{
    // The four bytes are read starting at the offset given by `at`.
    records::ByteReader in(std::string_view(bytes).substr(at));
    return in.u32();
}

TEST(ServerEvents, WavFilesArePcmOfTheTonesLength)
{
    // Tones are given as frequency and milliseconds, with 0 meaning silence. Together they last
    // 300 ms, which at 8000 samples per second is 2400 samples of 2 bytes behind the 44-byte
    // header (4844 bytes in total).
    const Tone tones[] = {{440, 100}, {0, 50}, {880, 150}};
    const std::string wav = wavOfTones(tones, 8000);
    const std::size_t samples = 8000 * 300 / 1000;
    ASSERT_EQ(wav.size(), 44 + 2 * samples);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The RIFF size counts everything after its first 8 bytes.
    EXPECT_EQ(u32At(wav, 4), wav.size() - 8);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32At(wav, 24), 8000u);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(u32At(wav, 40), 2 * samples);
    // The silent middle is all zero; the tones are not.
    const auto sample = [&](std::size_t i) { return records::ByteReader(std::string_view(wav).substr(44 + 2 * i)).i16(); };
    int peak = 0;
    // The first 800 samples (100 ms at 8000/s) are the 440 tone. Samples 800 to 1199 are the 50 ms
    // of silence.
    for (std::size_t i = 0; i < 800; ++i)
        peak = std::max(peak, std::abs(int{sample(i)}));
    EXPECT_GT(peak, 10000);
    for (std::size_t i = 800; i < 1200; ++i)
        ASSERT_EQ(sample(i), 0) << i;
    EXPECT_NE(alarmSound(), warningSound());
    EXPECT_NE(objectSound(0), objectSound(1));
}

TEST(ServerEvents, DemoSoundsAreWrittenUnderTheNamesTheWorkstationLooksFor)
{
    // An empty options object generates the default world.
    const World world = generateWorld({});
    // The folder is named after the process id and cleared first, so files left by an earlier run
    // cannot satisfy the checks.
    const auto folder = std::filesystem::temp_directory_path() / ("msgserver_sounds_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    const auto written = writeDemoSounds(world, folder);
    // Seven files are written: att.wav, pr.wav, then one file per sound object in the order
    // soundObjectRows returns them.
    ASSERT_EQ(written.size(), 7u);
    EXPECT_EQ(written[0], folder / "att.wav");
    EXPECT_EQ(written[1], folder / "pr.wav");
    const ServerTable& mes = *world.table("mes");
    std::size_t slashes = 0;
    const auto rows = soundObjectRows(world);
    ASSERT_EQ(rows.size(), 5u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string name = mes.find("name")->text(rows[i]);
        // A file name is the object's name converted to UTF-8, with each '/' replaced by '!'.
        std::string expected = records::cp1251::toUtf8(name);
        std::replace(expected.begin(), expected.end(), '/', '!');
        slashes += name.find('/') != std::string::npos;
        EXPECT_EQ(written[2 + i], folder / "sound" / (expected + ".wav"));
    }
    EXPECT_EQ(slashes, 1u) << "one demo object shows the \"/\" case";
    EXPECT_TRUE(std::filesystem::exists(folder / "sound" / "Трансформаторная подстанция ТП-10!0,4 кВ.wav"));
    for (const auto& path : written) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.substr(0, 4), "RIFF") << path;
        // The file must hold more than a header plus WavSampleRate/5 two-byte samples, that is,
        // more than a fifth of a second.
        EXPECT_GT(bytes.size(), 44u + 2 * WavSampleRate / 5) << path; // a few hundred ms
    }
    // soundFileName takes a Windows-1251 name and replaces every '/', not only the first.
    EXPECT_EQ(soundFileName(win("Склад 3/2 и 4/1")), "Склад 3!2 и 4!1.wav");
    std::filesystem::remove_all(folder);
}

} // namespace
