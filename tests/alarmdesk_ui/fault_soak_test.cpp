// The fault soak: the real workstation against the stand-in server with its alarm simulator on,
// through a proxy that cycles faults (resets, half-open links, slow closes, a server that is down,
// latency with jitter, 1-7 byte slices, cuts at offsets across a recorded session, duplicated
// answers), while a scripted operator confirms every fire with F8 and Ctrl+Enter. Then the
// workstation runs as a child process and is killed with SIGKILL at random moments; its day files
// must always be a prefix of the server's bytes.
//
// SOAK_SECONDS sets how long the faults cycle (default 60, and every kind of fault at least once);
// the kills take a fifth of that, at least 15 seconds. The figures are printed at the end of each part.

#include "alarmdesk/app/alarmdesk_app.h"
#include "alarmdesk/core/day_files.h"
#include "alarmdesk/core/object_source.h"
#include "alarmdesk/ui/main_window.h"
#include "fault_proxy.h"
#include "records/cp1251.h"
#include "screens.h"
#include "soak_server.h"
#include "workstation_rig.h"

#include <QElapsedTimer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

extern char** environ;

using namespace alarmdesk;

namespace {

constexpr int WatchdogMs = 10000;      // the workstation's watchdog: silence longer than this is a lost link
constexpr int ReconnectPauseMs = 5000; // between its connection attempts
constexpr int PollMs = 1000;
constexpr int ShowingMs = 500;         // from the session's finding the link lost to the window showing it
constexpr int GiveUpMs = 60000;        // a workstation not back after this is a fault of its own
constexpr int CutsPerPhase = 2;        // connections cut in a row, the first closed, the second reset
constexpr int PressesPerTurn = 61;     // F8 presses of one operator turn (a turn every 150 ms)

int soakSeconds()
{
    const char* text = std::getenv("SOAK_SECONDS");
    int seconds = 60;
    if (text)
        std::from_chars(text, text + std::strlen(text), seconds);
    return std::max(10, seconds);
}

// The number after `marker` in `line`, up to the next blank; nullopt when absent.
std::optional<int64_t> numberAfter(const std::string& line, const std::string& marker)
{
    const std::size_t at = line.find(marker);
    if (at == std::string::npos)
        return std::nullopt;
    int64_t value = 0;
    const char* begin = line.data() + at + marker.size();
    const auto [end, ec] = std::from_chars(begin, line.data() + line.size(), value);
    if (ec != std::errc() || end == begin)
        return std::nullopt;
    return value;
}

// One confirmation the operator sent, and what became of it.
struct Sent
{
    int64_t number = 0;
    int epoch = 0;          // the link's number when it was sent
    bool seenNormal = false; // the workstation showed the object back to normal on the same link
    bool droppedWithLink = false;
};

struct Figures
{
    int phases = 0;
    std::map<std::string, int> faults;
    std::vector<qint64> detectionMs; // silence begun to link shown lost
    std::vector<qint64> backMs;      // server back to main window shown again
    std::vector<qint64> connectMs;   // server back to the new connection
    std::vector<qint64> backAfterCutsMs; // the same after the cut connections in a row
    int linkLosses = 0;
    int cutsPlanned = 0;
    std::vector<uint64_t> cutOffsets; // server bytes each cut connection passed on
};

std::string spread(std::vector<qint64> values)
{
    if (values.empty())
        return "none";
    std::sort(values.begin(), values.end());
    return "n=" + std::to_string(values.size()) + " min=" + std::to_string(values.front()) +
           " median=" + std::to_string(values[values.size() / 2]) + " max=" + std::to_string(values.back()) + " ms";
}

class Soak
{
public:
    Soak(SoakServer& server, soak::FaultProxy& proxy, app::AlarmdeskApp& app)
        : m_server(server), m_proxy(proxy), m_app(app), m_main(app.mainWindow())
    {
    }

    // Runs the event loop for `ms`, the operator working whenever the main window shows.
    void pump(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            QTest::qWait(20);
            track();
            if (m_operating && m_operatorTimer.elapsed() > 150) {
                QElapsedTimer turn;
                turn.start();
                operate();
                m_longestTurnMs = std::max(m_longestTurnMs, turn.elapsed());
                m_operatorTimer.restart();
            }
        }
    }
    // Runs the event loop until `condition` holds; the elapsed ms, or -1 after `timeoutMs`.
    template <typename Condition>
    qint64 pumpUntil(Condition condition, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > timeoutMs)
                return -1;
            pump(20);
        }
        return timer.elapsed();
    }

    bool linkShown() const { return m_main->isVisible(); }
    // The operator stops confirming; what was sent is still followed.
    void stopOperating() { m_operating = false; }
    int epoch() const { return m_epoch; }
    // The longest operator turn: while it lasts the program's own events wait, as they would
    // not for a real operator's key presses, so it must stay short.
    qint64 longestTurnMs() const { return m_longestTurnMs; }
    const std::vector<Sent>& sent() const { return m_sent; }

private:
    // A lost link ends every confirmation still waiting for its object to turn normal.
    void track()
    {
        const bool shown = linkShown();
        if (m_wasShown && !shown) {
            ++m_epoch;
            for (Sent& s : m_sent) {
                if (!s.seenNormal && !s.droppedWithLink)
                    s.droppedWithLink = true;
            }
        }
        m_wasShown = shown;
        if (!shown)
            return;
        const ObjectSource& objects = m_app.workstation().objects();
        for (Sent& s : m_sent) {
            if (s.seenNormal || s.droppedWithLink)
                continue;
            const auto status = statusOf(objects, s.number);
            if (!status || !isFireStatus(*status))
                s.seenNormal = true;
        }
    }

    static std::optional<int32_t> statusOf(const ObjectSource& objects, int64_t number)
    {
        for (int row = 0; row < objects.count(); ++row) {
            if (objects.objectNumber(row) == number)
                return objects.status(row);
        }
        return std::nullopt;
    }

    bool waitingFor(int64_t number) const
    {
        return std::any_of(m_sent.begin(), m_sent.end(), [&](const Sent& s) {
            return s.number == number && !s.seenNormal && !s.droppedWithLink;
        });
    }

    // The operator: F8 to the next fire not yet confirmed (a few presses a turn, like a person,
    // so the program's queued events run between turns), then Ctrl+Enter.
    void operate()
    {
        if (!linkShown() || !m_main->confirmButton()->isVisible())
            return;
        const ObjectSource& objects = m_app.workstation().objects();
        int fires = 0;
        for (int row = 0; row < objects.count(); ++row)
            fires += objects.status(row) == Status_Fire && !waitingFor(objects.objectNumber(row));
        if (fires == 0)
            return;
        auto wanted = [&] {
            const int64_t n = m_app.workstation().registry().selectedObject();
            const auto status = statusOf(objects, n);
            return status == Status_Fire && !waitingFor(n);
        };
        for (int i = 0; i < PressesPerTurn && !wanted(); ++i) {
            QTest::keyClick(m_main, Qt::Key_F8);
            if (!linkShown())
                return;
        }
        if (!wanted() || !m_main->confirmButton()->isEnabled())
            return;
        const int64_t number = m_app.workstation().registry().selectedObject();
        QTest::keyClick(m_main, Qt::Key_Return, Qt::ControlModifier);
        m_sent.push_back({number, m_epoch, false, false});
    }

    SoakServer& m_server;
    soak::FaultProxy& m_proxy;
    app::AlarmdeskApp& m_app;
    ui::MainWindow* m_main;
    QElapsedTimer m_operatorTimer = [] { QElapsedTimer t; t.start(); return t; }();
    bool m_wasShown = false;
    bool m_operating = true;
    qint64 m_longestTurnMs = 0;
    int m_epoch = 0;
    std::vector<Sent> m_sent;
};

} // namespace

TEST(FaultSoak, TheWorkstationThroughCyclingFaultsLosesAndDuplicatesNoConfirmation)
{
    const int seconds = soakSeconds();
    SoakServer server(3.0);
    soak::FaultProxy proxy(server.server->port(), 1234);
    ProgramFolder folder(proxy.port());
    app::AlarmdeskApp app(folder.options());
    Figures figures;

    // Connections get their fault from this list, set before each phase forces a new connection.
    std::mutex planMutex;
    std::vector<soak::FaultPlan> planned; // one per coming connection; then none
    proxy.setPlanner([&](uint64_t) {
        std::lock_guard lock(planMutex);
        if (planned.empty())
            return soak::FaultPlan{};
        const soak::FaultPlan plan = planned.front();
        planned.erase(planned.begin());
        return plan;
    });
    auto plan = [&](std::vector<soak::FaultPlan> plans) {
        std::lock_guard lock(planMutex);
        planned = std::move(plans);
    };

    ASSERT_TRUE(logInAs(app, "1111", GiveUpMs));
    Soak soak(server, proxy, app);
    // The recorded session: what a clean log-in and start-up take from the server.
    const uint64_t sessionBytes = proxy.lastConnectionBytesToClient();
    ASSERT_GT(sessionBytes, 1000u);
    soak.pump(3000);

    std::mt19937 random(99);
    // Cut positions walk the recorded session, one cut per connection, taking turns: every offset
    // from 0 up, one by one (the first frames' headers and bodies), and a golden-ratio spread over
    // the whole session.
    uint64_t cutIndex = 0;
    auto nextCut = [&] {
        const uint64_t k = cutIndex++;
        if (k % 2 == 0)
            return k / 2;
        return static_cast<uint64_t>(std::fmod(static_cast<double>(k / 2 + 1) * 0.6180339887, 1.0) *
                                     static_cast<double>(sessionBytes));
    };

    enum Phase { Reset, HalfOpen, SlowClose, Down, Cuts, PhaseCount };
    QElapsedTimer total;
    total.start();
    for (int phase = 0; phase < PhaseCount || total.elapsed() < seconds * 1000; ++phase) {
        ++figures.phases;
        // The next clean connection carries one of the faults that only slow or mangle the bytes.
        const int mangling = phase % 3;
        soak::FaultPlan next;
        if (mangling == 0)
            next = {soak::Fault::Latency, 60, 250, 0, 1};
        else if (mangling == 1)
            next = {soak::Fault::Slices, 0, 0, 0, 1};
        else
            next = {soak::Fault::Duplicate, 0, 0, 0, 3}; // every third frame, from the log-in on
        ++figures.faults[soak::faultName(next.fault)];

        const auto kind = static_cast<Phase>(phase % PhaseCount);
        QElapsedTimer clock;
        clock.start();
        qint64 silenceAt = -1; // when the server's bytes stopped reaching the workstation
        qint64 backAt = -1;    // when the server could be reached again
        qint64 downDetection = -1;
        // Connections made from here on; while the proxy is down none can be.
        const uint64_t connectionsBefore = proxy.counters().connections;
        switch (kind) {
        case Reset:
            ++figures.faults["reset"];
            plan({next});
            silenceAt = clock.elapsed();
            proxy.resetAll();
            backAt = clock.elapsed();
            break;
        case HalfOpen:
            ++figures.faults["half-open"];
            plan({next});
            silenceAt = clock.elapsed();
            proxy.halfOpenAll();
            backAt = clock.elapsed();
            break;
        case SlowClose:
            ++figures.faults["slow-close"];
            plan({next});
            silenceAt = clock.elapsed();
            proxy.slowCloseAll(2000 + static_cast<int>(random() % 4000));
            backAt = clock.elapsed();
            break;
        case Down: {
            ++figures.faults["down"];
            plan({next});
            proxy.down();
            silenceAt = clock.elapsed();
            proxy.resetAll();
            downDetection = soak.pumpUntil([&] { return !soak.linkShown(); }, GiveUpMs);
            soak.pump(2000 + static_cast<int>(random() % 6000));
            ASSERT_TRUE(proxy.up());
            backAt = clock.elapsed();
            break;
        }
        case Cuts: {
            std::vector<soak::FaultPlan> cuts;
            for (int i = 0; i < CutsPerPhase; ++i) {
                const uint64_t offset = nextCut();
                figures.cutOffsets.push_back(offset);
                cuts.push_back({i % 2 == 1 ? soak::Fault::ResetAt : soak::Fault::CutAt, 0, 0, offset, 1});
                ++figures.faults[i % 2 == 1 ? "reset-at-offset" : "cut-at-offset"];
                ++figures.cutsPlanned;
            }
            cuts.push_back(next);
            plan(cuts);
            silenceAt = clock.elapsed();
            proxy.resetAll();
            backAt = clock.elapsed();
            break;
        }
        default: break;
        }

        // The link is shown lost within the watchdog's time of the silence.
        const qint64 lostAfter = soak.pumpUntil([&] { return !soak.linkShown(); }, GiveUpMs);
        ASSERT_GE(lostAfter, 0) << "phase " << phase << ": the link was never shown lost";
        const qint64 detection = kind == Down ? downDetection : clock.elapsed() - silenceAt;
        if (kind == HalfOpen || kind == SlowClose) {
            EXPECT_LE(detection, WatchdogMs + ShowingMs) << "phase " << phase << ": silence not shown lost in time";
        }
        figures.detectionMs.push_back(detection);
        ++figures.linkLosses;

        // Back: a new connection within the reconnection pause plus a poll, the main window after the start-up.
        const qint64 connected = soak.pumpUntil([&] { return proxy.counters().connections > connectionsBefore; }, GiveUpMs);
        ASSERT_GE(connected, 0) << "phase " << phase << ": no new connection";
        if (kind != Cuts) {
            const qint64 connectDelay = clock.elapsed() - std::max(backAt, silenceAt + detection);
            figures.connectMs.push_back(connectDelay);
            EXPECT_LE(connectDelay, ReconnectPauseMs + PollMs + 1000) << "phase " << phase;
        }
        const qint64 shown = soak.pumpUntil([&] { return soak.linkShown(); }, GiveUpMs * 2);
        ASSERT_GE(shown, 0) << "phase " << phase << ": the workstation did not come back";
        (kind == Cuts ? figures.backAfterCutsMs : figures.backMs).push_back(clock.elapsed() - std::max(backAt, silenceAt + detection));
        soak.pump(2000 + static_cast<int>(random() % 2000));
    }

    // A quiet end: no faults; every fire still burning gets confirmed, then the operator stops and
    // the last answers arrive.
    plan({});
    soak.pump(8000);
    soak.stopOperating();
    soak.pump(2 * PollMs + 1000);
    const std::vector<Sent>& sent = soak.sent();

    // The server's journal: confirmations per object number; alarms the simulator itself ended;
    // alarms it raised again at an object after the object's last confirmation.
    std::map<int64_t, int> confirmed;
    std::map<int64_t, std::size_t> lastConfirmedLine;
    std::map<int64_t, int> restoredKeys;
    std::map<int64_t, std::size_t> lastAlarmLineOfKey;
    int fires = 0;
    const std::vector<std::string> serverLines = server.lines();
    for (std::size_t i = 0; i < serverLines.size(); ++i) {
        const std::string& line = serverLines[i];
        if (const auto n = numberAfter(line, "Mes_PodTr of object "); n && line.find("back to normal") != std::string::npos) {
            ++confirmed[*n];
            lastConfirmedLine[*n] = i;
        }
        if (line.find("simulator: fire at ") != std::string::npos)
            ++fires;
        for (const char* alarm : {"simulator: fire at object ", "simulator: warning at object "})
            if (const auto key = numberAfter(line, alarm))
                lastAlarmLineOfKey[*key] = i;
        if (line.find("simulator: object ") != std::string::npos && line.find(" back to normal") != std::string::npos)
            if (const auto key = numberAfter(line, "simulator: object "))
                ++restoredKeys[*key];
    }
    std::map<int64_t, int> restored; // by object number
    std::map<int64_t, std::size_t> lastAlarmLine;
    server.server->withWorld([&](msgserver::World& world) {
        const msgserver::ServerTable* mes = world.table(msgserver::Table_Objects);
        auto numberOfKey = [&](int64_t key) -> std::optional<int64_t> {
            if (const auto row = mes->rowOfKey(static_cast<int32_t>(key)))
                return mes->find("abs_abs")->integer(*row);
            return std::nullopt;
        };
        for (const auto& [key, count] : restoredKeys)
            if (const auto number = numberOfKey(key))
                restored[*number] += count;
        for (const auto& [key, line] : lastAlarmLineOfKey)
            if (const auto number = numberOfKey(key))
                lastAlarmLine[*number] = std::max(lastAlarmLine[*number], line);
    });
    // An object the simulator set burning again after the server took its confirmation rightly
    // shows a fire: its confirmation is settled, though the workstation may never have shown the
    // moment in between (both can fall between two polls).
    auto alarmedAgain = [&](int64_t number) {
        const auto confirmedAt = lastConfirmedLine.find(number);
        const auto alarmAt = lastAlarmLine.find(number);
        return confirmedAt != lastConfirmedLine.end() && alarmAt != lastAlarmLine.end() &&
               alarmAt->second > confirmedAt->second;
    };
    std::map<int64_t, int> sentCount, sentKept, droppedCount;
    int droppedTotal = 0, pending = 0, settledByNewAlarm = 0;
    for (const Sent& s : sent) {
        ++sentCount[s.number];
        if (s.droppedWithLink)
            ++droppedCount[s.number], ++droppedTotal;
        else
            ++sentKept[s.number];
        if (s.seenNormal || s.droppedWithLink)
            continue;
        if (alarmedAgain(s.number)) {
            ++settledByNewAlarm;
            continue;
        }
        ++pending;
        std::printf("  pending: object %lld, sent on link %d, %d confirmation(s) of it seen by the server\n",
                    static_cast<long long>(s.number), s.epoch, confirmed[s.number]);
    }
    int duplicates = 0, lost = 0, serverTotal = 0;
    for (const auto& [number, count] : confirmed) {
        serverTotal += count;
        duplicates += std::max(0, count - sentCount[number]);
    }
    for (const auto& [number, kept] : sentKept)
        lost += std::max(0, kept - confirmed[number] - restored[number]);
    // A confirmation dropped with its link: the object was confirmed again later, or is no fire now.
    int reconfirmed = 0;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (!sent[i].droppedWithLink)
            continue;
        const bool again = std::any_of(sent.begin() + static_cast<std::ptrdiff_t>(i) + 1, sent.end(),
                                       [&](const Sent& s) { return s.number == sent[i].number; });
        reconfirmed += again;
    }
    // The dropped ones the server had all the same (sent, but the answer was lost with the link).
    int droppedButArrived = 0;
    for (const auto& [number, count] : droppedCount)
        droppedButArrived += std::min(count, std::max(0, confirmed[number] - sentKept[number]));
    const std::string journal = folder.journal();
    // Why the workstation says it lost its link, by reason.
    std::map<std::string, int> lossReasons;
    for (std::size_t at = journal.find("link lost"); at != std::string::npos; at = journal.find("link lost", at + 1)) {
        const std::size_t end = journal.find('\n', at);
        ++lossReasons[journal.substr(at, end == std::string::npos ? std::string::npos : end - at)];
    }
    std::string reasons;
    for (const auto& [reason, count] : lossReasons)
        reasons += "\n    " + std::to_string(count) + " x " + reason;
    int journalled = 0;
    for (std::size_t at = journal.find("Mes_PodTr"); at != std::string::npos; at = journal.find("Mes_PodTr", at + 1))
        ++journalled;

    std::string faults;
    for (const auto& [name, count] : figures.faults)
        faults += name + "=" + std::to_string(count) + " ";
    const soak::ProxyCounters counters = proxy.counters();
    std::printf("fault soak: %lld s, %d phases, faults: %s\n", static_cast<long long>(total.elapsed() / 1000),
                figures.phases, faults.c_str());
    std::printf("  proxy: %llu connections, %llu cuts fired (of %d planned; session %llu bytes), %llu frames duplicated\n",
                static_cast<unsigned long long>(counters.connections), static_cast<unsigned long long>(counters.cuts),
                figures.cutsPlanned, static_cast<unsigned long long>(sessionBytes),
                static_cast<unsigned long long>(counters.duplicatedFrames));
    std::string offsets;
    for (const uint64_t offset : figures.cutOffsets)
        offsets += " " + std::to_string(offset);
    std::printf("  cut offsets:%s\n", offsets.c_str());
    std::printf("  fires raised by the simulator %d; confirmations sent %zu, journalled by the workstation %d, "
                "seen by the server %d; dropped with their link %d (of which the server had %d, re-confirmed %d); lost %d; "
                "duplicated %d; settled by a new alarm %d; pending %d\n",
                fires, sent.size(), journalled, serverTotal, droppedTotal, droppedButArrived, reconfirmed, lost,
                duplicates, settledByNewAlarm, pending);
    std::printf("  link losses: %d shown, %d caused by a fault phase; the workstation's journal:%s\n", soak.epoch(),
                figures.linkLosses, reasons.c_str());
    std::printf("  link shown lost after the fault: %s\n", spread(figures.detectionMs).c_str());
    std::printf("  the operator's longest turn: %lld ms\n", static_cast<long long>(soak.longestTurnMs()));
    std::printf("  new connection after the server was back: %s\n", spread(figures.connectMs).c_str());
    std::printf("  main window back after the server was back: %s\n", spread(figures.backMs).c_str());
    std::printf("  main window back after the cut connections: %s\n", spread(figures.backAfterCutsMs).c_str());

    EXPECT_GT(sent.size(), 0u) << "the operator confirmed nothing";
    EXPECT_EQ(duplicates, 0);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(pending, 0) << "confirmations whose object never turned normal";
    server.server->stop();
}

TEST(FaultSoak, KilledAtRandomMomentsTheWorkstationLeavesDayFilesThatArePrefixesOfTheServers)
{
    const int seconds = std::max(15, soakSeconds() / 5);
    SoakServer server(1.0);
    ProgramFolder folder(server.server->port());
    const std::filesystem::path archive = folder.path / "tmp" / "temp" / ("127.0.0.1-" + std::to_string(server.server->port()));
    std::mt19937 random(4242);
    int kills = 0, checks = 0, nonEmpty = 0, notPrefix = 0;
    std::size_t largest = 0;
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < seconds * 1000) {
        char* const argv[] = {const_cast<char*>(SOAK_DESK_DRIVER), const_cast<char*>(folder.path.c_str()), nullptr};
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, SOAK_DESK_DRIVER, nullptr, nullptr, argv, environ), 0);
        // Events keep the day growing while the child loads and follows it.
        const int lifeMs = 300 + static_cast<int>(random() % 3000);
        QElapsedTimer life;
        life.start();
        while (life.elapsed() < lifeMs) {
            server.control("event " + std::to_string(server.someKey) + " 10 soak " + std::to_string(life.elapsed()));
            QTest::qWait(30);
        }
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the workstation ended by itself: " << status;
        ++kills;

        if (!std::filesystem::is_directory(archive))
            continue;
        DayFiles files(archive);
        for (const auto& entry : std::filesystem::directory_iterator(archive)) {
            if (entry.path().extension() != ".fz8")
                continue;
            const std::string day = entry.path().stem().string();
            for (int part = 0; part < PartCount; ++part) {
                const std::string bytes = files.read(day, ArchivePart(part));
                std::string theirs;
                server.server->withWorld([&](msgserver::World& world) {
                    if (const auto* d = world.archive().find(day))
                        theirs = std::string(d->part(part));
                });
                ++checks;
                nonEmpty += !bytes.empty();
                largest = std::max(largest, bytes.size());
                const bool prefix = bytes.size() <= theirs.size() && theirs.compare(0, bytes.size(), bytes) == 0;
                notPrefix += !prefix;
                EXPECT_TRUE(prefix) << day << " part " << part << ": " << bytes.size() << " bytes, the server has "
                                    << theirs.size();
            }
        }
    }
    std::printf("kill soak: %lld s, %d kills with SIGKILL, %d day files checked (%d not empty, largest %zu bytes), "
                "%d not a prefix of the server's bytes\n",
                static_cast<long long>(total.elapsed() / 1000), kills, checks, nonEmpty, largest, notPrefix);
    EXPECT_GT(nonEmpty, 0) << "no kill left a day file to check";
    server.server->stop();
}

// The session reads one answer after each request it sends, so a frame the server sends twice
// leaves every later answer one request behind. In the start-up that stalls the loading until
// the watchdog drops the link (shown as lost; the next clean connection comes back); once
// established it only delays the status answers by one poll. Neither may repeat a confirmation.
TEST(FaultSoak, DuplicatedAnswersNeitherHideALostLinkNorRepeatAConfirmation)
{
    SoakServer server(2.0);
    soak::FaultProxy proxy(server.server->port(), 77);
    // Every second frame from the server arrives twice, from the log-in on. The session takes a
    // frame that arrives beyond the answers it asked for before it sends its next request, so the
    // repeated one never stands in for that request's answer: the start-up completes on its
    // first connection and the link is never lost.
    proxy.setPlanner([](uint64_t) { return soak::FaultPlan{soak::Fault::Duplicate, 0, 0, 0, 2}; });
    ProgramFolder folder(proxy.port());
    app::AlarmdeskApp app(folder.options());
    ASSERT_TRUE(logInAs(app, "1111", GiveUpMs)) << folder.journal();
    EXPECT_EQ(proxy.counters().connections, 1u) << folder.journal();
    Soak soak(server, proxy, app);
    soak.pump(15000);
    const soak::ProxyCounters counters = proxy.counters();
    std::map<int64_t, int> confirmed;
    for (const std::string& line : server.lines()) {
        if (const auto n = numberAfter(line, "Mes_PodTr of object "))
            ++confirmed[*n];
    }
    std::map<int64_t, int> sentCount;
    for (const Sent& s : soak.sent())
        ++sentCount[s.number];
    std::printf("duplicated answers: %llu connections, %llu frames, %llu of them sent twice, %zu confirmations "
                "sent, link lost %d times after the start-up\n",
                static_cast<unsigned long long>(counters.connections),
                static_cast<unsigned long long>(counters.framesParsed),
                static_cast<unsigned long long>(counters.duplicatedFrames), soak.sent().size(), soak.epoch());
    EXPECT_EQ(soak.epoch(), 0) << folder.journal();
    EXPECT_EQ(folder.journal().find("link lost"), std::string::npos) << folder.journal();
    EXPECT_EQ(proxy.counters().connections, 1u);
    EXPECT_GT(counters.duplicatedFrames, 2u);
    EXPECT_GT(soak.sent().size(), 0u);
    for (const auto& [number, count] : confirmed)
        EXPECT_LE(count, sentCount[number]) << "object " << number << " confirmed more often than sent";
    server.server->stop();
}
