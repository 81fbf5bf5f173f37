/*
 * Joins each accepted loopback client to the target port and shapes the server's bytes by that
 * connection's FaultPlan. The constructor opens a wake pipe and the listening socket, then starts
 * one thread in run(). Each round of run() drops dead connections, polls the wake pipe, the
 * listener and the open sockets, then reads what is ready into per-direction queues of timed
 * pieces and sends the pieces that are due. The public calls take the same mutex as run() to
 * change the connections or the listener, and a byte on the wake pipe ends a poll early.
 */
#include "fault_proxy.h"

#include "link/frame.h"
#include "records/byteio.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>

namespace soak {
namespace {

using Clock = std::chrono::steady_clock;

// The longest poll() wait: faults asked for from outside take effect within it.
constexpr int MaxWaitMs = 20;
// A slice of the server's bytes: 1 to this many.
constexpr int MaxSliceBytes = 7;
// Every so many slices the next one waits a millisecond, so the client really reads pieces.
constexpr int SlicesPerPause = 16;
// The server bytes of a connection kept for lastConnectionServerBytes(), at most.
constexpr std::size_t MaxRecordedBytes = 4u << 20;

// Non-blocking descriptors keep reads, accepts and sends from stalling the one thread; TCP_NODELAY
// stops the kernel from merging the 1 to 7 byte slices into larger segments.
void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A linger of zero seconds makes close() send RST instead of FIN and throw away unsent bytes; a
// negative descriptor is ignored.
void closeWithReset(int fd)
{
    if (fd < 0)
        return;
    const linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
}

} // namespace

// These names are the keys the soak counts its faults under.
const char* faultName(Fault fault)
{
    switch (fault) {
    case Fault::None: return "none";
    case Fault::Latency: return "latency";
    case Fault::Slices: return "slices";
    case Fault::CutAt: return "cut";
    case Fault::ResetAt: return "reset-at";
    case Fault::Duplicate: return "duplicate";
    }
    return "?";
}

// Bytes of one direction waiting for their moment.
struct Piece
{
    // The earliest moment these bytes may be sent.
    Clock::time_point due;
    std::string bytes;
};

// One direction of one connection, with its queue kept in order of due time.
struct Direction
{
    std::deque<Piece> queue;
    uint64_t read = 0;    // bytes read from the sending side
    uint64_t written = 0; // bytes written to the receiving side
    std::string recorded; // the first MaxRecordedBytes written (server to client only)
    bool eof = false;     // the sending side closed
    bool discard = false; // what arrives is thrown away (half open, slow close)

    // New pieces are queued no earlier than this, so a later read never overtakes an earlier one;
    // an empty queue gives the clock's epoch, so std::max then picks now.
    Clock::time_point lastDue() const { return queue.empty() ? Clock::time_point{} : queue.back().due; }
};

// Owned by m_connections; a closed one stays there, marked dead, until the next round of run()
// erases it.
struct FaultProxy::Connection
{
    uint64_t number = 0;
    int client = -1;
    int server = -1;
    FaultPlan plan;
    Direction up;   // client to server
    Direction down; // server to client
    std::string frameBytes; // server bytes not yet a whole frame (Duplicate)
    // Whole frames parsed so far on a Duplicate connection, compared with plan.offset and
    // everyNth.
    uint64_t frames = 0;
    // Counts slices over the whole connection, so the pause every 16 slices carries across reads.
    int slices = 0;
    bool closeWhenFlushed = false; // CutAt/ResetAt reached: close once the kept bytes are out
    bool resetWhenFlushed = false;
    std::optional<Clock::time_point> finAt; // slow close
    bool finSent = false;
    bool dead = false;
};

// The pipe and the listener must exist before the thread starts, because run() polls both; m_port
// is still 0 here, so the first bind takes a free port.
FaultProxy::FaultProxy(uint16_t targetPort, uint64_t seed) : m_targetPort(targetPort), m_random(seed)
{
    if (::pipe(m_wake) != 0)
        throw std::runtime_error("fault proxy: no pipe");
    setNonBlocking(m_wake[0]);
    if (!openListener())
        throw std::runtime_error("fault proxy: cannot listen");
    m_thread = std::thread([this] { run(); });
}

// The thread is joined before any descriptor is closed, so it never polls or reads a closed one.
FaultProxy::~FaultProxy()
{
    m_stop = true;
    (void)!::write(m_wake[1], "x", 1);
    m_thread.join();
    for (auto& c : m_connections)
        closeConnection(*c, false);
    if (m_listener >= 0)
        ::close(m_listener);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

// After down(), m_port holds the earlier port, so up() rebinds the same one the workstation knows;
// SO_REUSEADDR lets that bind succeed while old connections linger in TIME_WAIT.
bool FaultProxy::openListener()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address = loopback(m_port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return false;
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // Reads back the port the kernel chose when m_port was 0.
    m_port = ntohs(address.sin_port);
    setNonBlocking(fd);
    m_listener = fd;
    return true;
}

void FaultProxy::setPlanner(std::function<FaultPlan(uint64_t)> planner)
{
    std::lock_guard lock(m_mutex);
    m_planner = std::move(planner);
}

// The server's sockets are still read, so the server never blocks, but its bytes are dropped
// before they are counted or queued; the client's bytes still reach the server.
void FaultProxy::halfOpenAll()
{
    std::lock_guard lock(m_mutex);
    for (auto& c : m_connections) {
        c->down.discard = true;
        c->down.queue.clear();
    }
}

// Like halfOpenAll, plus a moment after which run() shuts down the write side of both sockets.
void FaultProxy::slowCloseAll(int silenceMs)
{
    std::lock_guard lock(m_mutex);
    for (auto& c : m_connections) {
        c->down.discard = true;
        c->down.queue.clear();
        c->finAt = Clock::now() + std::chrono::milliseconds(silenceMs);
    }
}

// Closes at once under the mutex; the Connection objects stay, marked dead, because run() may
// still hold pointers to them in its poll list.
void FaultProxy::resetAll()
{
    std::lock_guard lock(m_mutex);
    for (auto& c : m_connections)
        closeConnection(*c, true);
}

// Only new connections are affected: the open ones keep running.
void FaultProxy::down()
{
    std::lock_guard lock(m_mutex);
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
}

// Up to 100 attempts with 20 ms pauses, about two seconds, to rebind the port; the wake byte makes
// run() rebuild its poll list with the new listener at once.
bool FaultProxy::up()
{
    std::lock_guard lock(m_mutex);
    for (int attempt = 0; m_listener < 0 && attempt < 100; ++attempt) {
        if (!openListener())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    (void)!::write(m_wake[1], "x", 1);
    return m_listener >= 0;
}

std::size_t FaultProxy::openConnections() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(std::count_if(m_connections.begin(), m_connections.end(),
                                                  [](const auto& c) { return !c->dead; }));
}

ProxyCounters FaultProxy::counters() const
{
    std::lock_guard lock(m_mutex);
    return m_counters;
}

// Once the last connection has been erased, the figures run() saved from it just before the erase
// are returned.
uint64_t FaultProxy::lastConnectionBytesToClient() const
{
    std::lock_guard lock(m_mutex);
    return m_connections.empty() ? m_lastBytesToClient : m_connections.back()->down.written;
}

std::string FaultProxy::lastConnectionServerBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_connections.empty() ? m_lastServerBytes : m_connections.back()->down.recorded;
}

// Calling it twice is harmless: the dead flag stops the second close.
void FaultProxy::closeConnection(Connection& c, bool reset)
{
    if (c.dead)
        return;
    if (reset) {
        closeWithReset(c.client);
        closeWithReset(c.server);
    } else {
        ::close(c.client);
        ::close(c.server);
    }
    c.client = c.server = -1;
    c.dead = true;
}

// The connect to the target happens before the sockets turn non-blocking, so it completes or fails
// here; on failure the client gets a reset. run() holds m_mutex around this call, so the planner
// must not call back into the proxy.
void FaultProxy::acceptOne()
{
    const int client = ::accept(m_listener, nullptr, nullptr);
    if (client < 0)
        return;
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in target = loopback(m_targetPort);
    if (::connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
        ::close(server);
        closeWithReset(client);
        return;
    }
    setNonBlocking(client);
    setNonBlocking(server);
    auto c = std::make_unique<Connection>();
    // Numbers start at 0: the first connection is number 0.
    c->number = m_counters.connections++;
    c->client = client;
    c->server = server;
    if (m_planner)
        c->plan = m_planner(c->number);
    m_connections.push_back(std::move(c));
}

void FaultProxy::run()
{
    // One read takes at most 64 KiB.
    std::vector<char> buffer(64 * 1024);
    while (!m_stop) {
        std::vector<pollfd> fds;
        std::vector<Connection*> owners; // per entry of fds: the connection, or null
        {
            std::lock_guard lock(m_mutex);
            // Closed connections are forgotten here, where no pointer to them is held.
            if (!m_connections.empty() && m_connections.back()->dead) {
                m_lastBytesToClient = m_connections.back()->down.written;
                m_lastServerBytes = std::move(m_connections.back()->down.recorded);
            }
            m_connections.erase(std::remove_if(m_connections.begin(), m_connections.end(),
                                               [](const auto& c) { return c->dead; }),
                                m_connections.end());
            fds.push_back({m_wake[0], POLLIN, 0});
            owners.push_back(nullptr);
            if (m_listener >= 0) {
                fds.push_back({m_listener, POLLIN, 0});
                owners.push_back(nullptr);
            }
            for (auto& c : m_connections) {
                if (c->dead)
                    continue;
                if (!c->up.eof)
                    fds.push_back({c->client, POLLIN, 0}), owners.push_back(c.get());
                // Once a cut or reset offset is reached the server is no longer read, so no byte
                // past the offset is ever taken.
                if (!c->down.eof && !c->closeWhenFlushed)
                    fds.push_back({c->server, POLLIN, 0}), owners.push_back(c.get());
            }
        }
        ::poll(fds.data(), fds.size(), MaxWaitMs / 4);
        // The mutex is held through reading, queueing and sending, so the public calls see a whole
        // round or none of it.
        std::lock_guard lock(m_mutex);
        char drain[64];
        // Empties the wake pipe so the next poll does not return at once.
        while (::read(m_wake[0], drain, sizeof drain) > 0) {
        }
        const Clock::time_point now = Clock::now();
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // POLLHUP and POLLERR also lead to a read, which then returns 0 or an error and marks
            // the direction ended.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            // An entry without an owner is the wake pipe or the listener, and only the listener
            // needs work.
            if (!owners[i]) {
                if (fds[i].fd == m_listener)
                    acceptOne();
                continue;
            }
            Connection& c = *owners[i];
            if (c.dead)
                continue;
            const bool fromClient = fds[i].fd == c.client;
            Direction& d = fromClient ? c.up : c.down;
            const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
            // End of stream or a hard error ends this direction; EAGAIN and EINTR only skip this
            // round.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                d.eof = true;
                continue;
            }
            // Discarded bytes are not added to read, so a cut offset counts only bytes that were
            // kept.
            if (n < 0 || d.discard)
                continue;
            std::string bytes(buffer.data(), static_cast<std::size_t>(n));
            // The position of this chunk's first byte in the server's stream, which the cut check
            // needs.
            const uint64_t before = d.read;
            d.read += bytes.size();
            if (fromClient) {
                // Of all the faults only Latency touches the client's bytes.
                auto due = now;
                if (c.plan.fault == Fault::Latency)
                    due += std::chrono::milliseconds(c.plan.latencyMs + static_cast<int>(m_random() % (c.plan.jitterMs + 1)));
                d.queue.push_back({std::max(due, d.lastDue()), std::move(bytes)});
                continue;
            }
            switch (c.plan.fault) {
            case Fault::None:
                d.queue.push_back({now, std::move(bytes)});
                break;
            case Fault::Latency: {
                const auto due = now + std::chrono::milliseconds(c.plan.latencyMs +
                                                                 static_cast<int>(m_random() % (c.plan.jitterMs + 1)));
                d.queue.push_back({std::max(due, d.lastDue()), std::move(bytes)});
                break;
            }
            // Example: 10 bytes may go out as slices of 3, 6 and 1; the extra millisecond of every
            // 16th slice also delays every later slice, since due only grows.
            case Fault::Slices: {
                auto due = std::max(now, d.lastDue());
                for (std::size_t at = 0; at < bytes.size();) {
                    const std::size_t size = std::min<std::size_t>(1 + m_random() % MaxSliceBytes, bytes.size() - at);
                    if (++c.slices % SlicesPerPause == 0)
                        due += std::chrono::milliseconds(1);
                    d.queue.push_back({due, bytes.substr(at, size)});
                    at += size;
                }
                break;
            }
            case Fault::CutAt:
            case Fault::ResetAt:
                // Example: offset 100, before 90 and a 30-byte chunk gives 120 >= 100, so only 10
                // bytes are kept; with offset 0 on the first chunk an empty piece is queued and
                // the connection closes once the queue is empty.
                if (before + bytes.size() >= c.plan.offset) {
                    bytes.resize(static_cast<std::size_t>(c.plan.offset - before));
                    c.closeWhenFlushed = true;
                    c.resetWhenFlushed = c.plan.fault == Fault::ResetAt;
                    ++m_counters.cuts;
                }
                d.queue.push_back({now, std::move(bytes)});
                break;
            // Server bytes wait in frameBytes until a whole frame is there; without a complete
            // header the loop stops and waits for more.
            case Fault::Duplicate: {
                c.frameBytes += bytes;
                for (;;) {
                    records::ByteReader in(c.frameBytes);
                    const auto header = serverlink::readTransportHeader(in);
                    if (!header)
                        break;
                    // A negative length ends the frame parsing: all buffered bytes go on
                    // unchanged, and the fault becomes None for the rest of the connection.
                    if (header->dataLength < 0) { // not a frame: pass the rest on as it is
                        d.queue.push_back({now, std::move(c.frameBytes)});
                        c.frameBytes.clear();
                        c.plan.fault = Fault::None;
                        break;
                    }
                    const std::size_t size = serverlink::TransportHeaderSize + static_cast<std::size_t>(header->dataLength);
                    if (c.frameBytes.size() < size)
                        break;
                    std::string frame = c.frameBytes.substr(0, size);
                    c.frameBytes.erase(0, size);
                    ++m_counters.framesParsed;
                    // With offset 0 and everyNth 3, frames 3, 6, 9 and so on go out twice;
                    // std::max keeps an everyNth of 0 from dividing by zero.
                    if (++c.frames > c.plan.offset && c.frames % static_cast<uint64_t>(std::max(1, c.plan.everyNth)) == 0) {
                        d.queue.push_back({now, frame});
                        ++m_counters.duplicatedFrames;
                    }
                    d.queue.push_back({now, std::move(frame)});
                }
                break;
            }
            }
        }
        // What is due goes out; a connection whose both sides are done is closed.
        for (auto& c : m_connections) {
            if (c->dead)
                continue;
            for (Direction* d : {&c->up, &c->down}) {
                // The up direction goes to the server, the down direction to the client.
                const int to = d == &c->up ? c->server : c->client;
                // A partial send leaves the rest at the front of the queue and stops until the
                // next round, so the order of the bytes holds.
                while (!d->queue.empty() && d->queue.front().due <= now) {
                    std::string& bytes = d->queue.front().bytes;
                    const ssize_t n = ::send(to, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                    if (n < 0) {
                        // A hard error drops what is queued and ends the direction, so the check
                        // at the end of this round closes the connection.
                        if (errno != EAGAIN && errno != EINTR)
                            d->queue.clear(), d->eof = true;
                        break;
                    }
                    d->written += static_cast<uint64_t>(n);
                    // Only the first 4 MiB of the server's bytes are kept.
                    if (d == &c->down && d->recorded.size() < MaxRecordedBytes)
                        d->recorded.append(bytes.data(), std::min(static_cast<std::size_t>(n), MaxRecordedBytes - d->recorded.size()));
                    (d == &c->up ? m_counters.bytesToServer : m_counters.bytesToClient) += static_cast<uint64_t>(n);
                    bytes.erase(0, static_cast<std::size_t>(n));
                    if (!bytes.empty())
                        break;
                    d->queue.pop_front();
                }
            }
            // The cut fires only after the kept bytes have all gone out: FIN for CutAt, RST for
            // ResetAt.
            if (c->closeWhenFlushed && c->down.queue.empty()) {
                closeConnection(*c, c->resetWhenFlushed);
                continue;
            }
            // The sockets stay open after the FIN, so each peer reads end of stream and the eof
            // flags then close the connection.
            if (c->finAt && !c->finSent && now >= *c->finAt) {
                ::shutdown(c->client, SHUT_WR);
                ::shutdown(c->server, SHUT_WR);
                c->finSent = true;
            }
            // The client went away, or the server did and what it sent is out: nothing more to do.
            if ((c->up.eof && c->up.queue.empty()) || (c->down.eof && c->down.queue.empty()))
                closeConnection(*c, false);
        }
    }
}

} // namespace soak
