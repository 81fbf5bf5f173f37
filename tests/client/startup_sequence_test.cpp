/*
 * Drives a StartupSequence against a recording host on a simulated clock, and checks the order of
 * its server requests, their retry timing, and when start-up completes or is stopped. The sequence
 * first asks for the text table, then for the table list, and then walks the LoadPlan one entry at
 * a time. On each tick it asks for the next item, repeats a request whose wait has run out, or
 * finishes. The LoadPlan tests check how an arrival is matched to an entry and how activity passes
 * to the next entry. All times are date-times counted in days.
 */
#include "client/startup_sequence.h"
#include "link/commands.h"
#include "records/cp1251.h"

#include <gtest/gtest.h>

#include <vector>

using namespace client;

namespace {

// Date-times count days, so one second is 1/86400 of a day and a 10 ms tick is a hundredth of
// that. The timing tests turn elapsed days back into seconds by dividing by Second.
constexpr double Second = 1.0 / 86400.0;
constexpr double Tick = 0.010 * Second;
constexpr double Start = 46000.5; // some afternoon

// One captured server request: the command, its raw payload and the host clock when it was asked.
// The retry tests use the clock value to measure the gaps between requests.
struct Request
{
    int32_t command;
    std::string payload;
    double at;
};

class RecordingHost : public StartupHost
{
public:
    // Each request is stamped with this clock. Only runUntil advances it, so tests that call tick
    // directly stamp every request with the same moment.
    double now = Start;
    std::vector<Request> requests;
    std::vector<std::string> splashTexts;
    std::string stopMessage;
    int completions = 0;

    void setSplashText(const std::string& text) override { splashTexts.push_back(text); }
    void requestFromServer(int32_t command, std::string payload) override
    {
        requests.push_back({command, std::move(payload), now});
    }
    void stopProgram(const std::string& message) override { stopMessage = message; }
    void completeStartup() override { ++completions; }
};

struct Fixture
{
    LoadPlan plan;
    RecordingHost host;
    // Declared after plan and host because members are built in declaration order and the sequence
    // is constructed from both.
    StartupSequence sequence{plan, host};

    // Runs ticks every 10 ms until `until` (a date-time), or until the timer goes off.
    void runUntil(double until)
    {
        // The loop stops once the sequence turns its timer off, so after a completion or a stop
        // host.now holds that moment. Each tick sees the clock before the 10 ms step.
        while (host.now < until && sequence.timerOn()) {
            sequence.tick(host.now);
            host.now += Tick;
        }
    }

    // Texts and table list answered at once, as the handlers would.
    void passTextsAndTableList()
    {
        // After start, one tick asks for the texts and the next asks for the table list once the
        // texts have arrived. The first plan entry is left for the caller's next tick.
        sequence.start();
        sequence.tick(host.now);
        sequence.setTextsArrived(true);
        sequence.tick(host.now);
        sequence.setTableListArrived(true);
    }
};

// Splash and stop texts are Windows-1251 bytes, so they are converted before being compared with
// UTF-8 literals.
std::string utf8(const std::string& cp1251) { return records::cp1251::toUtf8(cp1251); }

} // namespace

TEST(StartupSequence, AsksForTextsThenTableListThenThePlan)
{
    Fixture f;
    f.plan.addServerTable("mes", f.host.now);
    f.sequence.start();
    f.sequence.tick(f.host.now);
    ASSERT_EQ(f.host.requests.size(), 1u);
    EXPECT_EQ(f.host.requests[0].command, serverlink::Cmd_GetTextTable);
    EXPECT_TRUE(f.host.requests[0].payload.empty());
    EXPECT_EQ(utf8(f.host.splashTexts.back()), "Загрузка строк ресурсов");

    f.sequence.tick(f.host.now); // nothing arrived yet: nothing new asked
    EXPECT_EQ(f.host.requests.size(), 1u);

    f.sequence.setTextsArrived(true);
    f.sequence.tick(f.host.now);
    ASSERT_EQ(f.host.requests.size(), 2u);
    EXPECT_EQ(f.host.requests[1].command, serverlink::Cmd_GetTableList);

    f.sequence.setTableListArrived(true);
    f.sequence.tick(f.host.now);
    ASSERT_EQ(f.host.requests.size(), 3u);
    EXPECT_EQ(f.host.requests[2].command, serverlink::Cmd_GetTable);
    // The table name goes in behind a one-byte length, 3 for mes. The remaining bytes are only
    // compared as given.
    EXPECT_EQ(f.host.requests[2].payload, std::string("\x03mes\0\0\0\0\0\x01", 10));
    EXPECT_EQ(utf8(f.host.splashTexts.back()), "Загрузка базы - mes");
    // Sending the request counts as the entry's first try.
    EXPECT_EQ(f.plan.entries()[0].tries, 1);
}

TEST(StartupSequence, DirectoryFileIsRequestedByName41)
{
    Fixture f;
    f.plan.addDirectoryFile("mespch.sp8", f.host.now);
    f.passTextsAndTableList();
    f.sequence.tick(f.host.now);
    ASSERT_EQ(f.host.requests.back().command, serverlink::Cmd_GetDirectoryFile);
    const std::string& payload = f.host.requests.back().payload;
    ASSERT_EQ(payload.size(), 41u);
    // Same length-then-name layout as a table, with length 10 for the ten-character file name, in
    // a 41-byte payload.
    EXPECT_EQ(payload.substr(0, 11), "\x0Amespch.sp8");
    EXPECT_EQ(utf8(f.host.splashTexts.back()), "Загрузка файла - mespch.sp8");
}

TEST(StartupSequence, EmptyPlanCompletesAtOnce)
{
    Fixture f;
    f.passTextsAndTableList();
    f.sequence.tick(f.host.now);
    // With nothing to load, the first plan tick completes and switches the timer off.
    EXPECT_EQ(f.host.completions, 1);
    EXPECT_FALSE(f.sequence.timerOn());
}

TEST(StartupSequence, OneEntryPlanCompletesAtTheFirstTickAfterItArrives)
{
    Fixture f;
    f.plan.addServerTable("mes", f.host.now);
    f.passTextsAndTableList();
    f.sequence.tick(f.host.now);
    EXPECT_EQ(f.host.completions, 0);
    f.plan.markArrived(PlanKind::ServerTable, "mes", f.host.now, true);
    // Completion happens on a tick after the arrival, not inside markArrived.
    f.sequence.tick(f.host.now + Tick);
    EXPECT_EQ(f.host.completions, 1);
    EXPECT_FALSE(f.sequence.timerOn());
    f.sequence.tickNow(f.host.now + 2 * Tick); // a late table-complete notice
    // Completions stays at 1: once the sequence has finished, a later tick does not report
    // completion again.
    EXPECT_EQ(f.host.completions, 1);
}

TEST(StartupSequence, AnswerAfter25SecondsFindsThreeRequests)
{
    Fixture f;
    f.plan.addServerTable("mes", f.host.now);
    f.passTextsAndTableList();
    const std::size_t before = f.host.requests.size();
    const double first = f.host.now;
    // Requests go out at about 0, 10 and 20 seconds. The next retry would come near 30 seconds,
    // past the 25-second run, so three are seen.
    f.runUntil(first + 25 * Second);
    ASSERT_EQ(f.host.requests.size() - before, 3u);
    // The 0.05 s tolerance covers each retry landing one tick late.
    EXPECT_NEAR((f.host.requests[before + 1].at - first) / Second, 10.0, 0.05);
    EXPECT_NEAR((f.host.requests[before + 2].at - first) / Second, 20.0, 0.05);
    EXPECT_EQ(f.plan.entries()[0].tries, 3);
    f.plan.markArrived(PlanKind::ServerTable, "mes", f.host.now, true);
    // One more simulated second gives the sequence ticks to see the arrival and complete.
    f.runUntil(f.host.now + Second);
    EXPECT_EQ(f.host.completions, 1);
}

TEST(StartupSequence, FiftiethTryStopsTheProgramAbout490SecondsAfterTheFirst)
{
    Fixture f;
    f.plan.addServerTable("mes", f.host.now);
    f.passTextsAndTableList();
    const double first = f.host.now;
    // 600 seconds is past the stop, so runUntil ends on the tick that stops the program. 49 gaps
    // of about 10.01 s come to about 490.5 s, inside the 1-second tolerance.
    f.runUntil(first + 600 * Second);
    EXPECT_EQ(utf8(f.host.stopMessage), "Не удалось запросить данные с сервера. Программа остановлена");
    // Each retry falls on the first 10 ms tick after ten seconds: 49 retries, each a tick late.
    EXPECT_NEAR((f.host.now - first) / Second, 490.0, 1.0);
    // Tries ends at 50, and no completion is reported for a stopped program.
    EXPECT_EQ(f.plan.entries()[0].tries, 50);
    EXPECT_EQ(f.host.completions, 0);
}

TEST(StartupSequence, ArrivalActivatesTheNextEntryWhichIsRequestedAtTheNextTick)
{
    Fixture f;
    f.plan.addDirectoryFile("mespch.sp8", f.host.now);
    f.plan.addServerTable("mes", f.host.now);
    f.plan.addServerTable("ud", f.host.now);
    f.passTextsAndTableList();
    // This tick sends the first plan entry, the directory file.
    f.sequence.tick(f.host.now);
    EXPECT_EQ(f.host.requests.back().command, serverlink::Cmd_GetDirectoryFile);

    // Passing true activates the next entry but leaves its tries at 0; only the following tick
    // sends it.
    f.plan.markArrived(PlanKind::DirectoryFile, "mespch.sp8", f.host.now, true);
    EXPECT_TRUE(f.plan.entries()[1].active);
    EXPECT_EQ(f.plan.entries()[1].tries, 0);
    f.sequence.tick(f.host.now + Tick);
    EXPECT_EQ(f.host.requests.back().command, serverlink::Cmd_GetTable);
    EXPECT_EQ(f.host.requests.back().payload.substr(0, 4), "\x03mes");
    EXPECT_EQ(f.plan.entries()[1].tries, 1);

    // An entry that arrives without activating the next leaves the walk waiting on nothing:
    // the remaining inactive entry is not requested and the start-up does not complete.
    f.plan.markArrived(PlanKind::ServerTable, "mes", f.host.now, false);
    const std::size_t asked = f.host.requests.size();
    // Thirty seconds spans three retry periods, so a waiting request would have been repeated;
    // none is.
    f.runUntil(f.host.now + 30 * Second);
    EXPECT_EQ(f.host.requests.size(), asked);
    EXPECT_EQ(f.host.completions, 0);
}

TEST(LoadPlan, MarkArrivedMatchesKindAndExactName)
{
    LoadPlan plan;
    plan.addServerTable("mes", Start);
    plan.addDirectoryFile("mes", Start);
    // Matching needs the same kind and the exact, case-sensitive name. MES finds nothing, and of
    // the two entries named mes only the directory one is marked.
    EXPECT_FALSE(plan.markArrived(PlanKind::ServerTable, "MES", Start, true));
    EXPECT_TRUE(plan.markArrived(PlanKind::DirectoryFile, "mes", Start, true));
    EXPECT_FALSE(plan.entries()[0].done);
    EXPECT_TRUE(plan.entries()[1].done);
}

TEST(LoadPlan, ATableNamedTwiceCompletesBothEntriesInTurn)
{
    LoadPlan plan;
    plan.addServerTable("mes", Start);
    plan.addServerTable("mes", Start);
    plan.addServerTable("ud", Start);
    // The first call marks only the first mes entry and activates the second. The repeat marks the
    // second entry and activates ud.
    EXPECT_TRUE(plan.markArrived(PlanKind::ServerTable, "mes", Start, true));
    EXPECT_TRUE(plan.entries()[0].done);
    EXPECT_TRUE(plan.entries()[1].active);
    EXPECT_TRUE(plan.markArrived(PlanKind::ServerTable, "mes", Start, true));
    EXPECT_TRUE(plan.entries()[1].done);
    EXPECT_TRUE(plan.entries()[2].active);
}
