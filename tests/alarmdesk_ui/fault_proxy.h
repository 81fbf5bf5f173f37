#pragma once
// A loopback TCP proxy that puts faults between a workstation and its server, for the soak.
//
// It listens on a free loopback port and connects each accepted client to the target port. Each
// new connection takes the fault the planner gives it (by the connection's number, from 0):
// latency with jitter, the server's bytes in slices of 1 to 7 bytes, a cut after so many of the
// server's bytes, a reset after so many, or duplicated answers (a whole frame from the server sent
// twice). Other faults fall on the connections that are open when the test asks for them: half
// open (the server's bytes stop reaching the client, the sockets stay open), slow close (silence,
// then a FIN the client has to notice) and reset. `down()` closes the listening socket, so new
// connections are refused, until `up()`.
//
// One thread runs everything with poll(); std and POSIX sockets only, so the proxy cannot
// disturb the event loop of the program under test.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace soak {

enum class Fault : uint8_t {
    None,
    Latency,    // every piece of either direction waits latencyMs plus up to jitterMs
    Slices,     // the server's bytes go out in writes of 1 to 7 bytes
    CutAt,      // after `offset` bytes from the server both sides are closed (FIN)
    ResetAt,    // after `offset` bytes from the server both sides are reset (RST)
    Duplicate,  // after `offset` frames, every `everyNth` complete frame from the server is sent twice
};

const char* faultName(Fault fault);

struct FaultPlan
{
    Fault fault = Fault::None;
    int latencyMs = 0;
    int jitterMs = 0;
    uint64_t offset = 0;
    int everyNth = 1;
};

struct ProxyCounters
{
    uint64_t connections = 0;
    uint64_t cuts = 0;             // CutAt and ResetAt that fired
    uint64_t framesParsed = 0;     // whole frames seen on Duplicate connections
    uint64_t duplicatedFrames = 0;
    uint64_t bytesToClient = 0;
    uint64_t bytesToServer = 0;
};

class FaultProxy
{
public:
    FaultProxy(uint16_t targetPort, uint64_t seed);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    uint16_t port() const { return m_port; }

    // The fault of each new connection, by its number; the default forwards untouched.
    void setPlanner(std::function<FaultPlan(uint64_t connection)> planner);

    // Open connections: the server's bytes are thrown away from now on (half open).
    void halfOpenAll();
    // Open connections: silence for `silenceMs`, then a FIN to the client (slow close).
    void slowCloseAll(int silenceMs);
    // Open connections: reset both sides at once.
    void resetAll();
    // Refuses new connections (the listening socket is closed) until up().
    void down();
    // False when the port could not be bound again.
    bool up();

    std::size_t openConnections() const;
    ProxyCounters counters() const;
    // Server bytes that reached the client on the connection opened last: how many, and the
    // bytes themselves (the first 4 MB).
    uint64_t lastConnectionBytesToClient() const;
    std::string lastConnectionServerBytes() const;

private:
    struct Connection;
    void run();
    void acceptOne();
    bool openListener();
    void closeConnection(Connection& c, bool reset);

    uint16_t m_targetPort;
    uint16_t m_port = 0;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::mt19937_64 m_random;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex; // everything below
    std::function<FaultPlan(uint64_t)> m_planner;
    std::vector<std::unique_ptr<Connection>> m_connections;
    ProxyCounters m_counters;
    uint64_t m_lastBytesToClient = 0;
    std::string m_lastServerBytes;
    bool m_wantDown = false;
    std::thread m_thread;
};

} // namespace soak
