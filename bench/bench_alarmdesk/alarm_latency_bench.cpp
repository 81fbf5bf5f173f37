// AlarmLatency: an in-process msgserver turns an object into a fire; the time is measured until the
// workstation's registry counts one fire more. The workstation runs as in the program: its session
// thread polls every 1000 ms, its handlers run as UI steps, and a stand-in for the user-interface
// thread runs the display tick every 10 ms. Peer: the poll interval itself (counter
// "poll_interval_ms"); "latency_per_poll" is the mean latency over that interval, so about 0.5
// means a fire shows with the first status answer after it happened.

#include "alarmdesk/core/workstation.h"
#include "client/session_profiles.h"
#include "server/control.h"
#include "server/demoworld.h"
#include "server/msgserver.h"

#include "records/clock.h"
#include "link/posix_transport.h"
#include "link/session.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs UI steps under the lock that the stand-in user-interface thread holds for its ticks.
class LockedUiSteps final : public serverlink::UiStepRunner
{
public:
    explicit LockedUiSteps(std::mutex& ui) : m_ui(ui) {}
    void run(const serverlink::UiStep& step) override
    {
        const std::lock_guard lock(m_ui);
        step();
    }

private:
    std::mutex& m_ui;
};

class QuietHost final : public serverlink::SessionObserver
{
public:
    std::string passwordText() override { return "1111"; }
};

// The workstation without windows, wired to its session like the program wires it.
struct HeadlessDesk final : client::SessionPort, alarmdesk::WorkstationView
{
    msgserver::MsgServer server;
    std::filesystem::path folder;
    records::SystemClock clock;
    std::mutex ui;
    LockedUiSteps steps{ui};
    QuietHost host;
    std::unique_ptr<alarmdesk::Workstation> desk;
    std::unique_ptr<serverlink::cl> session;
    bool started = false;

    HeadlessDesk()
        : server(world(), options()),
          folder(std::filesystem::temp_directory_path() / ("alarm_latency_" + std::to_string(::getpid())))
    {
        server.start();
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "setup.ini") << "[ServerHost]\nAddress=127.0.0.1\nPort=" << server.port() << "\n";
        desk = std::make_unique<alarmdesk::Workstation>(*this, *this, [this] { return clock.localDateTime(); }, folder);
        session = std::make_unique<serverlink::cl>(
            client::alarmdeskProfile({8, 0, 1, 1}),
            serverlink::SessionWiring{clock, steps, host, [] { return std::make_unique<serverlink::PosixTransport>(); },
                                      {}, (folder / "setup.ini").string()});
        desk->handlers().installInto(*session);
    }
    ~HeadlessDesk() override
    {
        session->requestStop();
        session->join();
        server.stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static msgserver::World world()
    {
        msgserver::WorldOptions o;
        o.seed = 11;
        o.objects = 1000;
        return msgserver::generateWorld(o);
    }
    static msgserver::ServerOptions options()
    {
        msgserver::ServerOptions o;
        o.port = 0;
        o.controlPort = 0;
        return o;
    }

    // One tick of the user-interface thread: start-up while it runs, then the display tick.
    void uiTick()
    {
        const std::lock_guard lock(ui);
        if (!started)
            desk->startupTick();
        else
            desk->displayTick();
    }
    int fires()
    {
        const std::lock_guard lock(ui);
        return desk->registry().list().fires();
    }
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
    {
        const auto deadline = Clock::now() + limit;
        while (!done()) {
            if (Clock::now() > deadline)
                return false;
            uiTick();
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    // SessionPort
    void queuePacket(serverlink::CommandCode c, std::string_view p) override { session->queuePacket(c, p); }
    void requestAnswer() override { session->requestAnswer(); }
    bool queueEmpty() const override { return session->queueIsEmpty(); }
    void pollAfter(int) override { session->setLastPollTime(clock.monotonicMs() - 100000); }
    bool autoConnect() const override { return session->autoConnect(); }
    void clearAutoConnect() override { session->cancelConnect(); }
    bool connected() const override { return session->connected(); }
    void establish() override
    {
        session->setPollingEnabled(true);
        session->setSessionEstablished(true);
    }
    void watchdog() override { session->watchdogTick(); }
    // WorkstationView
    void showSplash() override {}
    void setSplashText(const std::string&) override {}
    void loginRefused() override {}
    void startupComplete() override { started = true; }
    void stopProgram(const std::string&) override {}
};

// n_abs of a normal object of the world.
int normalObject(msgserver::MsgServer& server)
{
    int key = 0;
    server.withWorld([&](msgserver::World& w) {
        const auto* mes = w.table("mes");
        const auto* status = mes->find("status");
        for (std::size_t row = 0; row < mes->rowCount() && key == 0; ++row)
            if (!mes->isDeleted(row) && status->integer(row) == 1)
                key = mes->key(row);
    });
    return key;
}

void AlarmLatency(benchmark::State& state)
{
    HeadlessDesk rig;
    rig.session->start();
    rig.session->askToConnect();
    if (!rig.waitFor([&] { return rig.started; }, 30s)) {
        state.SkipWithError("the workstation did not start up");
        return;
    }
    rig.waitFor([] { return false; }, 200ms); // the object list is built
    const int key = normalObject(rig.server);
    msgserver::ControlCommands control(rig.server);
    double totalMs = 0;
    int round = 0;
    for (auto _ : state) {
        const int before = rig.fires();
        const auto raised = Clock::now();
        control.execute("status " + std::to_string(key) + " 3");
        if (!rig.waitFor([&] { return rig.fires() == before + 1; }, 10s)) {
            state.SkipWithError("the fire did not reach the registry within 10 s");
            break;
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - raised).count();
        totalMs += ms;
        state.SetIterationTime(ms / 1000);
        state.PauseTiming();
        control.execute("status " + std::to_string(key) + " 1");
        rig.waitFor([&] { return rig.fires() == before; }, 10s);
        // The next fire happens at an arbitrary moment of the poll cycle.
        std::this_thread::sleep_for(std::chrono::milliseconds(137 * ++round % 1000));
        state.ResumeTiming();
    }
    const double interval = rig.session->profile().pollIntervalMs;
    state.counters["poll_interval_ms"] = interval;
    if (state.iterations() > 0)
        state.counters["latency_per_poll"] = totalMs / static_cast<double>(state.iterations()) / interval;
}
BENCHMARK(AlarmLatency)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace
