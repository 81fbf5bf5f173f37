/*
 * Tests that AlarmSounds plays att.wav, pr.wav or the built-in tone at the right ticks, turns an
 * object name into a sound file path, and journals and shows on the no-sound panel what could not
 * be heard. The choice depends on object statuses, the operator's scope, changes in the fire count
 * and which files existed at the start. Each case builds a fresh temporary program folder and a
 * RecordingPlayer that reports Started, Finished or Failed at once. The test drives the sounds
 * through tick and fireCountChanged at times given in seconds after T0. Played names are relative
 * to that folder, so they compare as plain "att.wav" or "pr.wav".
 */
#include "alarm_fixtures.h"
#include "archive_builder.h"

#include "alarmdesk/core/alarm_sounds.h"
#include "alarmdesk/core/operator_journal.h"

#include <gtest/gtest.h>

using namespace alarmdesk;
using namespace alarm_test;
using archive_test::readFile;
using archive_test::TempFolder;
using archive_test::writeFile;
using records::cp1251::fromUtf8;

namespace {

// T0 is half a day past the encoded date. at() adds seconds scaled by OneSecond, so a step written
// as 20.5 lands 20.5 seconds after T0 in the same day-based units that tick and fireCountChanged
// take.
const double T0 = *encodeDate(2012, 3, 5) + 0.5;
double at(double seconds) { return T0 + seconds * OneSecond; }

// NoTables ticks with a null object source, which stands for server tables that are not there.
// CreatePr writes pr.wav only after AlarmSounds was built, to show that the file's presence is
// judged when it is constructed.
enum Action { Tick, Fires, CreatePr, NoTables };

struct Step
{
    double second;
    Action action;
    // Used only by Fires steps; it is the new fire count passed to fireCountChanged.
    int fires = 0;
    const char* expect = ""; // the sound played by this step, "" for none
};

struct Case
{
    const char* what;
    // att and pr say whether att.wav and pr.wav exist before AlarmSounds is constructed. scope is
    // passed unchanged to every tick of the case.
    bool att, pr;
    std::vector<TestObject> objects;
    OperatorScope scope;
    std::vector<Step> steps;
};

TEST(AlarmSounds, RepeatingCycle)
{
    // Brace initialisation sets only the first member, status. The cases show that 3 counts as a
    // fire, 2 as a warning, 1 as normal, and that 5 alone sounds nothing.
    const TestObject fire{3}, warning{2}, normal{1}, secondFire{5};
    TestObject fireOfUnit5{3};
    // The fire belongs to unit 5 and the warning to unit 3. With scope {1, 3} only the warning is
    // heard, so pr.wav plays. With {1, 0} the unit-5 fire still sounds att.wav.
    fireOfUnit5.units = {5, 0, 0};
    TestObject warningOfUnit3{2};
    warningOfUnit3.units = {0, 0, 3};
    // First case traced: att.wav plays at 0. The ticks at 1, 19 and 19.9 are under 20 seconds
    // since then and stay silent. 20.5 plays, 30 is silent, and 41 plays, being 20.5 seconds after
    // the last sound. In the fire-count case a rise plays at the next tick even inside the cycle:
    // 1→2 at 5 plays at 6. An unchanged 2 at 7 and a drop to 1 at 10 add nothing. 1→2 at 13 plays
    // at 14, and the cycle then resumes from 14, so 35 plays.
    const std::vector<Case> cases = {
        {"att.wav at most once per 20 seconds, pr.wav not even with warnings", true, true, {fire, warning, normal}, {},
         {{0, Tick, 0, "att.wav"}, {1, Tick}, {19, Tick}, {19.9, Tick}, {20.5, Tick, 0, "att.wav"}, {30, Tick},
          {41, Tick, 0, "att.wav"}}},
        {"without att.wav a fire plays the built-in tone, not the warnings", false, true, {fire, warning}, {},
         {{0, Tick, 0, "built-in alarm tone"}, {10, Tick}, {21, Tick, 0, "built-in alarm tone"}}},
        {"without att.wav warnings alone still sound pr.wav", false, true, {warning}, {},
         {{0, Tick, 0, "pr.wav"}, {21, Tick, 0, "pr.wav"}}},
        {"pr.wav absent at start stays silent after it appears", true, false, {warning}, {},
         {{0, Tick}, {1, CreatePr}, {21, Tick}, {42, Tick}}},
        {"no server tables: nothing, and the cycle does not start", true, true, {fire}, {},
         {{0, NoTables}, {1, Tick, 0, "att.wav"}}},
        {"a rise of the fire count sounds at the next tick", true, true, {fire}, {},
         {{0, Fires, 1}, {0, Tick, 0, "att.wav"}, {5, Fires, 2}, {6, Tick, 0, "att.wav"}, {7, Fires, 2}, {8, Tick},
          {10, Fires, 1}, {12, Tick}, {13, Fires, 2}, {14, Tick, 0, "att.wav"}, {20, Tick}, {35, Tick, 0, "att.wav"}}},
        {"an unchanged count keeps the 20-second cycle", true, true, {fire}, {},
         {{0, Tick, 0, "att.wav"}, {1, Fires, 0}, {1.5, Fires, 1}, {2, Tick, 0, "att.wav"}, {3, Fires, 1},
          {4, Tick}, {21, Tick}, {22.5, Tick, 0, "att.wav"}}},
        {"status 5 alone does not sound att.wav", true, true, {secondFire}, {}, {{0, Tick}, {21, Tick}}},
        {"only objects of the own fire unit sound", true, true, {fireOfUnit5, warningOfUnit3}, {1, 3},
         {{0, Tick, 0, "pr.wav"}}},
        {"an operator with a level and no own unit hears every object", true, true, {fireOfUnit5}, {1, 0},
         {{0, Tick, 0, "att.wav"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder per case keeps att.wav and pr.wav from one case out of the next.
        TempFolder dir;
        if (c.att)
            writeFile(dir.path() / "att.wav", "RIFF");
        if (c.pr)
            writeFile(dir.path() / "pr.wav", "RIFF");
        RecordingPlayer player(dir.path());
        AlarmSounds sounds(dir.path(), player);
        // Checked once, before any step. In the CreatePr case it stays false, and the later ticks
        // at 21 and 42 remain silent.
        EXPECT_EQ(sounds.warningSoundAvailable(), c.pr);
        const TestObjects objects(c.objects);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.second);
            // Each step is judged by what it alone added to played. A step expecting "" must add
            // nothing, including Fires and CreatePr steps.
            const std::size_t before = player.played.size();
            switch (s.action) {
            case Tick: sounds.tick(at(s.second), &objects, c.scope); break;
            case NoTables: sounds.tick(at(s.second), nullptr, c.scope); break;
            case Fires: sounds.fireCountChanged(s.fires, at(s.second)); break;
            case CreatePr: writeFile(dir.path() / "pr.wav", "RIFF"); break;
            }
            if (*s.expect) {
                // ASSERT, so that back() is never read from a list that did not grow.
                ASSERT_EQ(player.played.size(), before + 1);
                // toEnd is false: every alarm sound here goes through playAsync, not playToEnd.
                EXPECT_EQ(player.played.back(), (Played{s.expect, false}));
            } else {
                EXPECT_EQ(player.played.size(), before);
            }
        }
    }
}

// Names are converted to Windows-1251 first, as the object table stores them. Each '/' becomes '!'
// and the result is placed as "<name>.wav" in the sound folder. So "../../etc/passwd" gives a
// single file inside that folder, and ".." gives "...wav" rather than a parent folder.
TEST(AlarmSounds, ObjectSoundFileStaysInTheSoundFolder)
{
    using records::cp1251::fromUtf8;
    struct Case { const char* name; const char* file; };
    for (const Case c : {Case{"Склад", "sound/Склад.wav"}, Case{"ул. Ленина 5/2", "sound/ул. Ленина 5!2.wav"},
                         Case{"../../etc/passwd", "sound/..!..!etc!passwd.wav"}, Case{"..", "sound/...wav"}})
        EXPECT_EQ(AlarmSounds::objectSoundFile("/prog", fromUtf8(c.name)), std::filesystem::path("/prog") / c.file)
            << c.name;
}

// A program folder with the alarm sounds asked for, a player that can fail, and the journal.
struct Bench
{
    TempFolder dir;
    // Declared after dir, so dir.path() exists when player and journal are built. Members
    // initialise in declaration order.
    RecordingPlayer player{dir.path()};
    // The journal's clock is fixed at T0, so every line carries a stamp that journalLines strips
    // before comparing.
    OperatorJournal journal{dir.path(), [] { return T0; }, false};
    // Held by pointer so that AlarmSounds is built in the constructor body, after the sound files
    // are written and the output state is set.
    std::unique_ptr<AlarmSounds> sounds;

    Bench(bool att, bool pr, bool output = true)
    {
        if (att)
            writeFile(dir.path() / "att.wav", "RIFF");
        if (pr)
            writeFile(dir.path() / "pr.wav", "RIFF");
        player.setOutput(output);
        sounds = std::make_unique<AlarmSounds>(dir.path(), player, &journal);
    }
    std::vector<std::string> journalled() const { return journalLines(dir.path()); }
};

// The player receives the tone under this relative name. It appears this way in played and can be
// made to fail by using it as a key in failures.
const char* const Tone = "built-in alarm tone";
const char* const NoOutputTip = "Нет устройства вывода звука";

// Each case runs a single tick at 0, then compares played sounds, journal lines and the panel.
// When att.wav is missing at the start, the failure is journalled without the player being asked
// for att.wav at all. When att.wav exists but fails, it is tried and then the tone. A missing
// pr.wav shows the panel for a warning; broken files with no alarm show nothing.
TEST(AlarmSounds, WhatCouldNotBeHeardIsJournalledAndShown)
{
    const TestObject fire{3}, warning{2}, normal{1};
    struct Case
    {
        const char* what;
        bool att, pr, output;
        std::map<std::string, SoundFailure> failures;
        std::vector<TestObject> objects;
        std::vector<Played> played;
        std::vector<std::string> journal;
        // When nullptr, the panel must also carry an empty tool tip.
        const char* toolTip; // UTF-8; nullptr: the panel is hidden
    };
    const std::vector<Case> cases = {
        {"a fire sound that plays: journalled, no panel", true, true, true, {}, {fire},
         {{"att.wav", false}}, {"sound att.wav"}, nullptr},
        {"no audio output: the fire sound fails and the panel says why", true, true, false, {}, {fire},
         {{"att.wav", false}}, {"no audio output", "sound failed att.wav: no audio output"}, NoOutputTip},
        {"no audio output shows the panel even without an alarm", true, true, false, {}, {normal}, {},
         {"no audio output"}, NoOutputTip},
        {"att.wav missing: the built-in tone plays and says so", false, true, true, {}, {fire, warning},
         {{Tone, false}}, {"sound failed att.wav: file not found", "sound built-in alarm tone"}, nullptr},
        {"att.wav unreadable: the built-in tone plays after it", true, true, true,
         {{"att.wav", SoundFailure::FileUnreadable}}, {fire},
         {{"att.wav", false}, {Tone, false}}, {"sound failed att.wav: file unreadable", "sound built-in alarm tone"},
         nullptr},
        {"att.wav and the built-in tone both fail: the panel names both", true, true, true,
         {{"att.wav", SoundFailure::NotPlayable}, {Tone, SoundFailure::NotPlayable}}, {fire},
         {{"att.wav", false}, {Tone, false}},
         {"sound failed att.wav: not a playable WAV file", "sound failed built-in alarm tone: not a playable WAV file"},
         "att.wav: файл не WAV или повреждён\nвстроенный сигнал: файл не WAV или повреждён"},
        {"pr.wav missing: warnings stay silent, the tool tip says so", true, false, true, {}, {warning}, {},
         {"sound failed pr.wav: file not found"},
         "Файл pr.wav не найден при запуске: предупреждения звучат без звука"},
        {"pr.wav that fails to load: the warning is silent, the panel names the file", true, true, true,
         {{"pr.wav", SoundFailure::NotPlayable}}, {warning}, {{"pr.wav", false}},
         {"sound failed pr.wav: not a playable WAV file"}, "pr.wav: файл не WAV или повреждён"},
        {"broken files without an alarm: no panel", false, false, true, {}, {normal}, {}, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b(c.att, c.pr, c.output);
        // Set after Bench is built, so the failures apply only to the tick below.
        b.player.failures = c.failures;
        const TestObjects objects(c.objects);
        b.sounds->tick(at(0), &objects, {});
        EXPECT_EQ(b.player.played, c.played);
        EXPECT_EQ(b.journalled(), c.journal);
        const NoSoundPanel panel = b.sounds->noSoundPanel();
        EXPECT_EQ(panel.shown, c.toolTip != nullptr);
        // The tool tip is held in Windows-1251, so the UTF-8 expectation is converted before
        // comparing.
        EXPECT_EQ(panel.toolTip, c.toolTip ? fromUtf8(c.toolTip) : "");
    }
}

TEST(AlarmSounds, AFailureIsJournalledOncePerReasonAndThePanelClearsWhenSoundWorks)
{
    // Starts with no audio output and one object on fire.
    Bench b(true, true, false);
    const TestObjects objects({TestObject{3}});
    const OperatorScope scope;
    auto tickAt = [&](double second) { b.sounds->tick(at(second), &objects, scope); };
    auto tip = [&] { return records::cp1251::toUtf8(b.sounds->noSoundPanel().toolTip); };
    const std::vector<std::string> atStart = {"no audio output", "sound failed att.wav: no audio output"};

    tickAt(0);
    tickAt(21);
    tickAt(42);
    // Each 21-second cycle asks the player again, but the journal below gains nothing after the
    // first tick because the reason did not change.
    EXPECT_EQ(b.player.played.size(), 3u) << "tried every cycle";
    EXPECT_EQ(b.journalled(), atStart) << "journalled once";
    EXPECT_EQ(tip(), NoOutputTip);

    // An output appears: the panel clears, and the next cycle is heard.
    b.player.setOutput(true);
    // setOutput notifies the observer, and the panel clears at once without waiting for a tick.
    EXPECT_FALSE(b.sounds->noSoundPanel().shown);
    tickAt(63);
    std::vector<std::string> expected = atStart;
    expected.insert(expected.end(), {"audio output available", "sound att.wav"});
    EXPECT_EQ(b.journalled(), expected);

    // att.wav turns unreadable: the tone takes over; the failure is journalled once, the tone each time.
    b.player.failures["att.wav"] = SoundFailure::FileUnreadable;
    tickAt(84);
    tickAt(105);
    // The unreadable att.wav is journalled at 84 only. The tone is journalled on both ticks
    // because it was heard each time.
    expected.insert(expected.end(), {"sound failed att.wav: file unreadable", "sound built-in alarm tone",
                                     "sound built-in alarm tone"});
    EXPECT_EQ(b.journalled(), expected);
    EXPECT_FALSE(b.sounds->noSoundPanel().shown) << "the fire is heard";

    // Another reason is news.
    b.player.failures["att.wav"] = SoundFailure::FileMissing;
    b.player.failures[Tone] = SoundFailure::NotPlayable;
    // A different reason for att.wav, plus the tone failing, counts as new: both lines are
    // journalled and the tip lists both, one per line.
    tickAt(126);
    expected.insert(expected.end(), {"sound failed att.wav: file not found",
                                     "sound failed built-in alarm tone: not a playable WAV file"});
    EXPECT_EQ(b.journalled(), expected);
    EXPECT_EQ(tip(), "att.wav: файл не найден\nвстроенный сигнал: файл не WAV или повреждён");

    // The fire is confirmed: no alarm, no panel, nothing played.
    const TestObjects calm({TestObject{1}});
    // Only status 1 is present, so nothing sounds, 4 seconds after the last cycle, and the panel
    // hides.
    b.sounds->tick(at(130), &calm, scope);
    EXPECT_FALSE(b.sounds->noSoundPanel().shown);

    // Fixed and on fire again: heard, journalled, and a later failure is journalled anew.
    b.player.failures.clear();
    // 21 seconds after 126, so the cycle allows a sound. att.wav is heard and journalled.
    tickAt(147);
    EXPECT_FALSE(b.sounds->noSoundPanel().shown);
    b.player.setOutput(false);
    EXPECT_EQ(tip(), NoOutputTip) << "shown as soon as the output goes";
    tickAt(168);
    // No audio output was journalled at the start. After sound worked again, the same reason is
    // journalled anew.
    expected.insert(expected.end(), {"sound att.wav", "no audio output", "sound failed att.wav: no audio output"});
    EXPECT_EQ(b.journalled(), expected);
}

} // namespace
