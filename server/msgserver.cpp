/*
 * Runs the TCP server: one accept thread, one thread per client connection, one per control
 * connection, and an optional alarm simulator thread. A client thread reads frames, answers each
 * through the Responder while holding m_mutex (which guards the world and every ClientState), and
 * sends the packet back. The list of connections is guarded by m_connectionsMutex; code that needs
 * both locks always takes m_connectionsMutex first. start must run before the loops exist; stop
 * sets m_stopping, wakes every waiting thread, shuts sockets down and joins all threads, and the
 * destructor calls it again.
 */
#include "msgserver.h"

#include "demoworld.h"

#include "clock.h"

#include "link/frame.h"
#include "link/packet.h"
#include "records/byteio.h"
#include "records/cp1251.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>

namespace msgserver {
namespace {

using namespace serverlink;

// How long a blocked read or accept waits before it looks at the stop flag again.
constexpr int PollSliceMs = 200;
// How often the alarm simulator is stepped.
constexpr auto SimulatorStep = std::chrono::milliseconds(250);
// A frame body that stalls this long in total is given up.
constexpr int BodyPieceTimeoutMs = 5000;
// A longer control line keeps its first 4096 bytes, and the rest are dropped up to the newline.
constexpr std::size_t MaxControlLine = 4096;
// How long the accept loop rests after a failed accept, so that a lasting failure (no descriptors
// left) does not spin.
constexpr auto AcceptBackOff = std::chrono::milliseconds(100);
// A refused login whose answer would wait longer than this (a scan through many connections at
// once) is not answered: the connection is closed.
constexpr auto LongestRefusalWait = std::chrono::seconds(60);

// Whole seconds, rounded down: 61999 ms gives "61 s".
std::string seconds(std::chrono::milliseconds duration)
{
    return std::to_string(duration.count() / 1000) + " s";
}

// A program that closes for good writes a bare packet header of Cmd_Logout, without a frame,
// just before it closes the connection.
bool endsWithRawLogout(std::string_view bytes)
{
    // The last InnerHeaderSize bytes are read as a header, and must carry the start mark and the
    // Cmd_Logout command.
    if (bytes.size() < InnerHeaderSize)
        return false;
    records::ByteReader in(bytes.substr(bytes.size() - InnerHeaderSize));
    const auto header = readInnerHeader(in);
    return header && header->startMark == PacketStartMark && header->command == Cmd_Logout;
}

} // namespace

// The responder is built from m_options before the body runs, so it gets the oleNow fallback
// directly; the body then fills m_options.clock for simulateLoop and localNow.
MsgServer::MsgServer(World world, ServerOptions options)
    : m_options(std::move(options)), m_world(std::move(world)),
      m_responder(m_world, m_options.clock ? m_options.clock : std::function<double()>(oleNow)), m_control(*this),
      m_simulator(m_options.simulateSeed, m_options.simulateSeconds),
      m_tiles(collectFeatures(m_world), m_options.tiles), m_frameBudget(m_options.frameMemory),
      m_loginThrottle(m_options.loginThrottle)
{
    if (!m_options.clock)
        m_options.clock = oleNow;
}

MsgServer::~MsgServer()
{
    stop();
}

// maxClients is first cut down to what the descriptor limit allows. The spare descriptor is
// reserved before any socket is opened. m_stopping is cleared before the threads start, so their
// loops run.
void MsgServer::start()
{
    const std::size_t fitting = connectionsWithinDescriptorLimit(m_options.maxClients);
    if (fitting < m_options.maxClients) {
        log("at most " + std::to_string(fitting) + " clients at once: the open-file limit holds no more");
        m_options.maxClients = fitting;
    }
    m_spareDescriptor = spareDescriptor();
    m_listener = listenOn(m_options.listenAddress, m_options.port);
    // localPort gives the real port when the option asked for port 0.
    m_port = localPort(m_listener);
    if (m_options.controlPort) {
        m_controlListener = listenOn(m_options.listenAddress, *m_options.controlPort);
        m_controlPort = localPort(m_controlListener);
    }
    m_stopping = false;
    m_acceptThread = std::thread([this] { acceptLoop(); });
    if (m_controlListener.valid())
        m_controlThread = std::thread([this] { controlAcceptLoop(); });
    if (m_options.simulateSeconds > 0)
        m_simulatorThread = std::thread([this] { simulateLoop(); });
}

// The order matters. The simulator is woken and joined first. The listeners are shut down and
// their accept threads joined next, so no connection can be added later. The client and control
// threads are joined last, outside m_connectionsMutex, because serve takes that lock in
// forgetSeenChanges.
void MsgServer::stop()
{
    {
        // Under the wake lock: the simulator either sees the flag or is already waiting.
        std::lock_guard lock(m_simulatorWakeMutex);
        m_stopping = true;
    }
    m_simulatorWake.notify_all();
    {
        // Taken once so that a thread between its check of the flag and its wait gets the wake.
        std::lock_guard lock(m_pauseMutex);
    }
    m_pauseChanged.notify_all();
    if (m_simulatorThread.joinable())
        m_simulatorThread.join();
    // Shutting a listening socket down wakes the thread that waits for a connection on it.
    m_listener.shutdown();
    m_controlListener.shutdown();
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    if (m_controlThread.joinable())
        m_controlThread.join();
    // The lists are moved out under the lock and joined outside it; joining under it could leave
    // the lock held while a serving thread waits for it.
    std::list<std::unique_ptr<Connection>> connections;
    std::list<std::unique_ptr<ControlConnection>> controls;
    {
        std::lock_guard lock(m_connectionsMutex);
        for (auto& c : m_connections)
            c->socket.shutdown();
        for (auto& c : m_controlConnections)
            c->socket.shutdown();
        connections.swap(m_connections);
        controls.swap(m_controlConnections);
    }
    for (auto& c : connections) {
        if (c->thread.joinable())
            c->thread.join();
    }
    for (auto& c : controls) {
        if (c->thread.joinable())
            c->thread.join();
    }
    // Listeners are closed only after every thread that accepts on them has been joined.
    m_listener.close();
    m_controlListener.close();
}

void MsgServer::log(const std::string& line) const
{
    if (m_options.log)
        m_options.log(line);
}

// Finished connections are spliced out under the lock, so the other nodes and the references the
// threads hold stay valid, and their threads are joined outside it. finished is the last thing
// serve and serveControl set, so these joins return at once.
void MsgServer::reap()
{
    std::list<std::unique_ptr<Connection>> done;
    std::list<std::unique_ptr<ControlConnection>> doneControls;
    {
        std::lock_guard lock(m_connectionsMutex);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            auto next = std::next(it);
            if ((*it)->finished)
                done.splice(done.end(), m_connections, it);
            it = next;
        }
        for (auto it = m_controlConnections.begin(); it != m_controlConnections.end();) {
            auto next = std::next(it);
            if ((*it)->finished)
                doneControls.splice(doneControls.end(), m_controlConnections, it);
            it = next;
        }
    }
    for (auto& c : done)
        c->thread.join();
    for (auto& c : doneControls)
        c->thread.join();
}

// Each accept waits at most PollSliceMs, so a stop is noticed within about that time. reap runs on
// every pass, timeouts included, and also joins finished control connections.
void MsgServer::acceptLoop()
{
    while (!m_stopping) {
        std::string peer;
        int error = 0;
        Socket socket = acceptWithin(m_listener, PollSliceMs, peer, &error);
        reap();
        if (!socket.valid()) {
            if (error == EMFILE || error == ENFILE)
                shedOneConnection();
            // Errors other than the listed transient ones make the loop rest for AcceptBackOff
            // before the next try.
            if (error != 0 && error != EINTR && error != EAGAIN && error != ECONNABORTED)
                std::this_thread::sleep_for(AcceptBackOff);
            continue;
        }
        // Only connections that have not finished are counted, so ones waiting to be reaped do not
        // block a new client.
        if (clientCount() >= m_options.maxClients) {
            log("client " + peer + " refused: " + std::to_string(m_options.maxClients) + " clients are connected");
            continue; // the socket closes here
        }
        startServing(std::move(socket), peer);
    }
}

void MsgServer::shedOneConnection()
{
    // Without a free descriptor the waiting connection can be neither accepted nor refused, and
    // the listener stays readable: free the spare one, take the connection and close it.
    m_spareDescriptor.close();
    std::string peer;
    Socket shed = acceptWithin(m_listener, 0, peer);
    if (shed.valid())
        log("client " + peer + " refused: the server has no file descriptors left");
    shed.close();
    m_spareDescriptor = spareDescriptor();
}

// The thread captures a reference to the Connection, which stays valid because the list node is
// removed only by reap or stop, after the join. If the thread cannot be created, pop_back destroys
// the connection and its socket.
bool MsgServer::startServing(Socket socket, const std::string& peer)
{
    auto connection = std::make_unique<Connection>();
    connection->socket = std::move(socket);
    connection->peer = peer;
    log("client " + peer + " connected");
    // Listed and started under one lock: the control channel reaches every connection that
    // can have been answered, and the reaper never sees one without its thread.
    std::lock_guard lock(m_connectionsMutex);
    Connection& c = *connection;
    m_connections.push_back(std::move(connection));
    try {
        c.thread = std::thread([this, &c] { serve(c); });
    } catch (const std::system_error& e) {
        m_connections.pop_back();
        log("client " + peer + " refused: no thread to serve it (" + e.what() + ")");
        return false;
    }
    return true;
}

// Waits on the pause condition, which stop notifies. Returns false when the wait ended because the
// server is stopping.
bool MsgServer::sleepUntil(std::chrono::steady_clock::time_point moment)
{
    std::unique_lock lock(m_pauseMutex);
    m_pauseChanged.wait_until(lock, moment, [this] { return m_stopping.load(); });
    return !m_stopping;
}

// Each readFrame waits at most PollSliceMs for a header, so the loop keeps checking the stop flag
// and the timers. Both timers count from the last answer sent, or from the start of the
// connection. With the default 60 s idle timeout, a client that stays silent for 61 s is closed.
void MsgServer::serve(Connection& connection)
{
    using SteadyClock = std::chrono::steady_clock;
    SocketByteSource source(connection.socket);
    FrameReadOptions options;
    options.headerTimeoutMs = PollSliceMs;
    options.pieceTimeoutMs = BodyPieceTimeoutMs;
    options.cancelled = [this] { return m_stopping.load(); };
    options.budget = &m_frameBudget;
    bool loggedIn = false;
    TileAllowance tileAllowance = m_tiles.newAllowance();
    auto lastAnswer = SteadyClock::now();
    std::string reason = "closed the connection";
    try {
        while (!m_stopping) {
            // A client that has not logged in has nothing large to send.
            const int32_t limit = loggedIn ? m_options.maxFrameAfterLogin : m_options.maxFrameBeforeLogin;
            options.maxDataLength = limit;
            options.maxOriginalLength = limit;
            FrameResult frame = readFrame(source, options);
            if (frame.status == FrameStatus::NoHeader) {
                const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - lastAnswer);
                // Bytes buffered without a whole frame mean a partial frame, which gets the
                // shorter partialFrameTimeout.
                if (!source.pending().empty() && quiet > m_options.partialFrameTimeout) {
                    reason = "sent part of a frame and no more for " + seconds(quiet) + "; connection closed";
                    break;
                }
                if (quiet > m_options.idleTimeout) {
                    reason = "sent nothing for " + seconds(quiet) + "; connection closed";
                    break;
                }
                continue;
            }
            if (frame.status == FrameStatus::TooLarge) {
                reason = "sent a frame above its limit of " + std::to_string(limit) + " bytes; connection closed";
                break;
            }
            if (frame.status == FrameStatus::Busy) {
                reason = "sent a large frame while the server's frame memory was taken; connection closed";
                break;
            }
            // An InflateError frame is still answered: with no valid packet it gets the neutral
            // answer with counter 0, and state.packets is counted.
            if (frame.status != FrameStatus::Packet && frame.status != FrameStatus::InflateError) {
                // A bad kind or length leaves no way to find the next frame: the connection ends.
                if (frame.status != FrameStatus::Closed)
                    reason = "sent a frame that cannot be read; connection closed";
                break;
            }
            waitWhilePaused();
            if (m_stopping)
                break;

            Answer answer = Responder::neutral();
            int64_t counter = 0;
            std::string event;
            const auto packet = frame.status == FrameStatus::Packet ? validatePacket(frame.packet) : std::nullopt;
            // Whatever needs only the request's bytes is decoded before the world's lock is taken.
            const DecodedRequest decoded = packet ? Responder::decode(packet->header.command, packet->payload)
                                                  : DecodedRequest{};
            bool refusedLogin = false;
            {
                // The responder and connection.state are used only under m_mutex. The note it
                // leaves is swapped out, so the log call happens after the lock is released.
                std::lock_guard lock(m_mutex);
                if (packet) {
                    counter = packet->header.counter;
                    const bool wasLoggedIn = connection.state.loggedIn;
                    answer = m_responder.answer(connection.state, packet->header.command, packet->payload, decoded);
                    event.swap(connection.state.note);
                    if (packet->header.command == Cmd_Login) {
                        refusedLogin = answer.command == Cmd_UserNotFound || answer.command == Cmd_AccessDenied;
                        event = answer.command == Cmd_LoginAccepted
                            ? "login of " + records::cp1251::toUtf8(connection.state.userName) + " (module "
                                  + std::to_string(connection.state.module) + ") accepted"
                            : "login refused (" + std::string(commandName(answer.command)) + ")";
                    } else if (wasLoggedIn && (answer.command == Cmd_Kick || answer.command == Cmd_DisconnectRequest)) {
                        event = "sent " + std::string(commandName(answer.command));
                    }
                } else {
                    ++connection.state.packets;
                }
                loggedIn = connection.state.loggedIn;
            }
            // Emptying the frame frees the request's memory before the answer is built.
            frame.packet = std::string(); // the request's memory goes before the answer's comes
            // Tile answers are built outside the world lock, against this connection's own
            // allowance.
            if (answer.tiles && decoded.tiles)
                answer = m_tiles.answer(*decoded.tiles, tileAllowance, SteadyClock::now());
            if (!event.empty())
                log("client " + connection.peer + ": " + event);
            if (refusedLogin) {
                // Guessing is slowed down per address; an accepted login never waits.
                const auto answerAt = m_loginThrottle.refused(addressOf(connection.peer), SteadyClock::now());
                // If the throttle would delay the answer by more than 60 s, for example 90 s, the
                // connection is closed instead of made to wait.
                if (answerAt - SteadyClock::now() > LongestRefusalWait) {
                    reason = "refused too often; connection closed";
                    break;
                }
                if (!sleepUntil(answerAt))
                    break;
            }
            // The answer repeats the request's counter, or 0 when the frame held no valid packet.
            const std::string packetBytes = buildPacket(answer.command, answer.payload, counter);
            const bool compress = packetBytes.size() >= m_options.compressFrom;
            if (!sendAll(connection.socket, frameForSending(packetBytes, compress))) {
                reason = "went away while being answered";
                break;
            }
            lastAnswer = SteadyClock::now();
            // Run after every answer, because this client's seen sequence may have moved forward.
            forgetSeenChanges();
        }
    } catch (const std::exception& e) {
        // Nothing a client sends may take the server down; this connection ends, the others go on.
        reason = std::string("dropped after an internal error: ") + e.what();
    }
    // A plain close is reported as a logout when the buffered bytes end with the bare logout
    // header.
    if (reason == "closed the connection" && endsWithRawLogout(source.pending()))
        reason = "logged out";
    {
        std::lock_guard lock(m_mutex);
        m_responder.clientGone(connection.state);
    }
    connection.socket.shutdown();
    log("client " + connection.peer + " " + reason);
    // Set last, so reap joins this thread only once it has nothing left to do.
    connection.finished = true;
}

// Keeps only the changes some live logged-in client has not yet seen. For example, with
// lastSequence 50 and clients that have seen 42 and 47, changes up to 42 are dropped. With no such
// client, everything up to lastSequence is dropped.
void MsgServer::forgetSeenChanges()
{
    std::lock_guard connectionsLock(m_connectionsMutex);
    std::lock_guard lock(m_mutex);
    uint64_t seenByAll = m_world.lastSequence();
    for (const auto& c : m_connections) {
        if (c->state.loggedIn && !c->finished)
            seenByAll = std::min(seenByAll, c->state.seen);
    }
    m_world.forgetChangesUpTo(seenByAll);
}

void MsgServer::waitWhilePaused()
{
    // Returns at once when no pause is set or the pause has passed; stop ends the wait early.
    std::unique_lock lock(m_pauseMutex);
    // A pause ordered while waiting moves the end: wait for the latest one.
    while (!m_stopping && std::chrono::steady_clock::now() < m_pausedUntil)
        m_pauseChanged.wait_until(lock, m_pausedUntil);
}

void MsgServer::simulateLoop()
{
    // The wake mutex is held except while waiting, so stop's flag change, made under it, cannot
    // fall between the check and the wait.
    std::unique_lock wake(m_simulatorWakeMutex);
    while (!m_stopping) {
        m_simulatorWake.wait_for(wake, SimulatorStep, [this] { return m_stopping.load(); });
        if (m_stopping)
            break;
        std::vector<std::string> lines;
        {
            std::lock_guard lock(m_mutex);
            // Each step advances the simulator under the world lock; its lines are logged after
            // the lock is released.
            lines = m_simulator.advance(m_world, m_options.clock());
        }
        for (const std::string& line : lines)
            log(line);
    }
}

double MsgServer::localNow() const
{
    return m_options.clock();
}

// f runs with m_mutex held, so it must not call members that take m_mutex or m_connectionsMutex.
void MsgServer::withWorld(const std::function<void(World&)>& f)
{
    std::lock_guard lock(m_mutex);
    f(m_world);
}

// Only marks each unfinished connection's pending state; the count includes connections that are
// not logged in.
std::size_t MsgServer::kickAll()
{
    std::lock_guard connectionsLock(m_connectionsMutex);
    std::lock_guard lock(m_mutex);
    std::size_t n = 0;
    for (auto& c : m_connections) {
        if (!c->finished) {
            c->state.pending = ClientState::Pending::Kick;
            ++n;
        }
    }
    return n;
}

std::size_t MsgServer::disconnectAll()
{
    std::lock_guard connectionsLock(m_connectionsMutex);
    std::lock_guard lock(m_mutex);
    std::size_t n = 0;
    for (auto& c : m_connections) {
        if (!c->finished) {
            c->state.pending = ClientState::Pending::Disconnect;
            ++n;
        }
    }
    return n;
}

// Only unfinished, logged-in Module_Users connections get the program; each keeps its own copy in
// pendingProgram.
std::size_t MsgServer::pushProgramUpdate(const std::string& program)
{
    std::lock_guard connectionsLock(m_connectionsMutex);
    std::lock_guard lock(m_mutex);
    std::size_t n = 0;
    for (auto& c : m_connections) {
        if (!c->finished && c->state.loggedIn && c->state.module == Module_Users) {
            c->state.pending = ClientState::Pending::ProgramUpdate;
            c->state.pendingProgram = program;
            ++n;
        }
    }
    log("program update of " + std::to_string(program.size()) + " bytes pushed to " + std::to_string(n) + " clients");
    return n;
}

// A later call replaces the end instead of adding to it, so pauseFor(0) ends a pause. Waiting
// client threads are woken to recheck.
void MsgServer::pauseFor(std::chrono::milliseconds duration)
{
    {
        std::lock_guard lock(m_pauseMutex);
        m_pausedUntil = std::chrono::steady_clock::now() + duration;
    }
    m_pauseChanged.notify_all();
    log("answers paused for " + std::to_string(duration.count()) + " ms");
}

// Only shuts sockets down; each serving thread then sees the closed socket, finishes by itself and
// is joined by reap.
std::size_t MsgServer::dropAll()
{
    std::lock_guard lock(m_connectionsMutex);
    std::size_t n = 0;
    for (auto& c : m_connections) {
        if (!c->finished) {
            c->socket.shutdown();
            ++n;
        }
    }
    return n;
}

// Counts every unfinished connection, including those that have not logged in.
std::size_t MsgServer::clientCount() const
{
    std::lock_guard lock(m_connectionsMutex);
    return static_cast<std::size_t>(std::count_if(m_connections.begin(), m_connections.end(),
                                                  [](const auto& c) { return !c->finished; }));
}

// Unlike the client loop, this loop sets no limit on connections and does not reap; finished
// control connections are joined by reap in acceptLoop.
void MsgServer::controlAcceptLoop()
{
    while (!m_stopping) {
        std::string peer;
        Socket socket = acceptWithin(m_controlListener, PollSliceMs, peer);
        if (!socket.valid())
            continue;
        auto connection = std::make_unique<ControlConnection>();
        connection->socket = std::move(socket);
        std::lock_guard lock(m_connectionsMutex);
        ControlConnection& c = *connection;
        m_controlConnections.push_back(std::move(connection));
        c.thread = std::thread([this, &c] { serveControl(c); });
    }
}

// Reads one byte at a time, so a timeout only rechecks the stop flag. Each newline runs the line
// collected so far; a carriage return before it stays in the line.
void MsgServer::serveControl(ControlConnection& connection)
{
    SocketByteSource source(connection.socket);
    std::string line;
    char c = 0;
    while (!m_stopping) {
        const ReadStatus status = source.readExactly(&c, 1, PollSliceMs);
        if (status == ReadStatus::Timeout)
            continue;
        if (status == ReadStatus::Closed)
            break;
        if (c != '\n') {
            if (line.size() < MaxControlLine)
                line.push_back(c);
            continue;
        }
        // The command runs on this connection's thread, and its answer is sent back as one line.
        const std::string answer = m_control.execute(line);
        log("control: " + line + " -> " + answer);
        line.clear();
        if (!sendAll(connection.socket, answer + "\n"))
            break;
    }
    connection.socket.shutdown();
    connection.finished = true;
}

} // namespace msgserver
