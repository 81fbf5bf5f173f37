#pragma once
// The stand-in message server: a TCP listener with one thread per client connection, the world
// behind one mutex, and optionally the line-based control channel on a second port.
//
// Each connection reads one frame at a time (plain or compressed), answers it with exactly one
// packet, and keeps its own position in the world's change log, so every change reaches every
// client in its later answers. With the simulator on, one more thread steps it a few times a
// second under the world's lock. Map tiles are drawn outside that lock.

#include "alarm_simulator.h"
#include "control.h"
#include "login_throttle.h"
#include "responder.h"
#include "socket.h"
#include "tile_service.h"
#include "world.h"

#include "link/frame_budget.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace msgserver {

struct ServerOptions
{
    std::string listenAddress = "127.0.0.1";
    uint16_t port = 12543;           // 0: any free port
    std::optional<uint16_t> controlPort; // none: no control channel; 0: any free port
    // Answers of at least this many bytes go out compressed.
    std::size_t compressFrom = 64 * 1024;
    // One line per event (connections, logins, control commands); empty: silent.
    std::function<void(std::string_view)> log;
    // The server's local date-time (days since 1899-12-30); empty: the system clock.
    std::function<double()> clock;
    // Above 0: the alarm simulator raises an alarm about this often (seconds, on average).
    double simulateSeconds = 0;
    uint64_t simulateSeed = 1;

    // Limits that keep hostile or broken clients from hurting the others.
    std::size_t maxClients = 2000;                 // served at once; further connections are closed
    int32_t maxFrameBeforeLogin = 2 * 1024 * 1024; // body and inflated packet of one request
    int32_t maxFrameAfterLogin = 16 * 1024 * 1024;
    std::size_t frameMemory = 256 * 1024 * 1024;   // large requests being read, all clients together
    std::chrono::milliseconds partialFrameTimeout{10000}; // a begun header that is not finished
    std::chrono::milliseconds idleTimeout{60000};  // no complete request at all
    LoginThrottleOptions loginThrottle;
    TileServiceOptions tiles;
};

class MsgServer final : public ServerControl
{
public:
    MsgServer(World world, ServerOptions options);
    ~MsgServer() override;
    MsgServer(const MsgServer&) = delete;
    MsgServer& operator=(const MsgServer&) = delete;

    // Binds the ports and starts the threads; throws std::runtime_error when a port is taken.
    void start();
    // Closes every connection and joins every thread.
    void stop();

    uint16_t port() const { return m_port; }
    uint16_t controlPort() const { return m_controlPort; }

    // ServerControl
    void withWorld(const std::function<void(World&)>& f) override;
    std::size_t kickAll() override;
    std::size_t disconnectAll() override;
    std::size_t pushProgramUpdate(const std::string& program) override;
    void pauseFor(std::chrono::milliseconds duration) override;
    std::size_t dropAll() override;
    std::size_t clientCount() const override;
    double localNow() const override;

    const TileService& tiles() const { return m_tiles; }

private:
    struct Connection
    {
        Socket socket;
        std::string peer;
        ClientState state; // guarded by m_mutex
        std::thread thread;
        std::atomic<bool> finished{false};
    };
    struct ControlConnection
    {
        Socket socket;
        std::thread thread;
        std::atomic<bool> finished{false};
    };

    void acceptLoop();
    // Accepts one waiting connection and closes it at once: used when no descriptor is left.
    void shedOneConnection();
    bool startServing(Socket socket, const std::string& peer);
    // Sleeps until the moment (false when the server stops first).
    bool sleepUntil(std::chrono::steady_clock::time_point moment);
    void controlAcceptLoop();
    void serve(Connection& connection);
    void serveControl(ControlConnection& connection);
    void waitWhilePaused();
    void simulateLoop();
    void forgetSeenChanges();
    void reap();
    void log(const std::string& line) const;

    ServerOptions m_options;
    mutable std::mutex m_mutex; // the world, the responder and every ClientState
    World m_world;
    Responder m_responder;
    ControlCommands m_control;
    AlarmSimulator m_simulator; // guarded by m_mutex
    TileService m_tiles;        // its own lock; the tiles show the world as it was at the start

    serverlink::FrameMemoryBudget m_frameBudget;
    LoginThrottle m_loginThrottle;
    // Kept open so that, out of descriptors, one can be freed to accept and close a connection.
    Socket m_spareDescriptor;

    Socket m_listener;
    Socket m_controlListener;
    uint16_t m_port = 0;
    uint16_t m_controlPort = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptThread;
    std::thread m_controlThread;
    std::thread m_simulatorThread;
    std::mutex m_simulatorWakeMutex;
    std::condition_variable m_simulatorWake;
    mutable std::mutex m_connectionsMutex;
    std::list<std::unique_ptr<Connection>> m_connections;
    std::list<std::unique_ptr<ControlConnection>> m_controlConnections;

    std::mutex m_pauseMutex;
    std::condition_variable m_pauseChanged;
    std::chrono::steady_clock::time_point m_pausedUntil{};
};

} // namespace msgserver
