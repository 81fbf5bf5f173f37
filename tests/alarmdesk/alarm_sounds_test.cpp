#include "alarm_fixtures.h"
#include "archive_builder.h"

#include "alarmdesk/core/alarm_sounds.h"

#include <gtest/gtest.h>

using namespace alarmdesk;
using namespace alarm_test;
using archive_test::TempFolder;
using archive_test::writeFile;

namespace {

const double T0 = *encodeDate(2012, 3, 5) + 0.5;
double at(double seconds) { return T0 + seconds * OneSecond; }

enum Action { Tick, Fires, CreatePr, NoTables };

struct Step
{
    double second;
    Action action;
    int fires = 0;
    const char* expect = ""; // the sound played by this step, "" for none
};

struct Case
{
    const char* what;
    bool att, pr;
    std::vector<TestObject> objects;
    OperatorScope scope;
    std::vector<Step> steps;
};

TEST(AlarmSounds, RepeatingCycle)
{
    const TestObject fire{3}, warning{2}, normal{1}, secondFire{5};
    TestObject fireOfUnit5{3};
    fireOfUnit5.units = {5, 0, 0};
    TestObject warningOfUnit3{2};
    warningOfUnit3.units = {0, 0, 3};
    const std::vector<Case> cases = {
        {"att.wav at most once per 20 seconds, pr.wav not even with warnings", true, true, {fire, warning, normal}, {},
         {{0, Tick, 0, "att.wav"}, {1, Tick}, {19, Tick}, {19.9, Tick}, {20.5, Tick, 0, "att.wav"}, {30, Tick},
          {41, Tick, 0, "att.wav"}}},
        {"without att.wav the warnings sound instead", false, true, {fire, warning}, {},
         {{0, Tick, 0, "pr.wav"}, {10, Tick}, {21, Tick, 0, "pr.wav"}}},
        {"without att.wav and without warnings nothing sounds", false, true, {fire}, {}, {{0, Tick}, {21, Tick}}},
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
        TempFolder dir;
        if (c.att)
            writeFile(dir.path() / "att.wav", "RIFF");
        if (c.pr)
            writeFile(dir.path() / "pr.wav", "RIFF");
        RecordingPlayer player(dir.path());
        AlarmSounds sounds(dir.path(), player);
        EXPECT_EQ(sounds.warningSoundAvailable(), c.pr);
        const TestObjects objects(c.objects);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.second);
            const std::size_t before = player.played.size();
            switch (s.action) {
            case Tick: sounds.tick(at(s.second), &objects, c.scope); break;
            case NoTables: sounds.tick(at(s.second), nullptr, c.scope); break;
            case Fires: sounds.fireCountChanged(s.fires, at(s.second)); break;
            case CreatePr: writeFile(dir.path() / "pr.wav", "RIFF"); break;
            }
            if (*s.expect) {
                ASSERT_EQ(player.played.size(), before + 1);
                EXPECT_EQ(player.played.back(), (Played{s.expect, false}));
            } else {
                EXPECT_EQ(player.played.size(), before);
            }
        }
    }
}

TEST(AlarmSounds, ObjectSoundFileStaysInTheSoundFolder)
{
    using records::cp1251::fromUtf8;
    struct Case { const char* name; const char* file; };
    for (const Case c : {Case{"Склад", "sound/Склад.wav"}, Case{"ул. Ленина 5/2", "sound/ул. Ленина 5!2.wav"},
                         Case{"../../etc/passwd", "sound/..!..!etc!passwd.wav"}, Case{"..", "sound/...wav"}})
        EXPECT_EQ(AlarmSounds::objectSoundFile("/prog", fromUtf8(c.name)), std::filesystem::path("/prog") / c.file)
            << c.name;
}

} // namespace
