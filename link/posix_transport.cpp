/*
 * Implements a byte source and sender over a POSIX TCP socket. connect resolves the host and tries
 * each address in turn, using a non-blocking connect bounded by a time-out. write sends everything
 * or drops the connection. readExactly serves reads from an internal buffer, which fill tops up
 * with recv until enough bytes are waiting. Each path that finds the peer gone calls disconnect,
 * which closes the socket and empties the buffer. abort first sets a zero linger so that the close
 * resets the connection.
 */
#include "link/posix_transport.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstring>

namespace serverlink {

namespace {

constexpr std::size_t ReceiveChunk = 64 * 1024;

int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// poll() on one descriptor until `events` or the deadline; restarts after signals.
int waitFor(int fd, short events, int64_t deadline)
{
    for (;;) {
        // A deadline that has already passed gives a zero poll time-out: one check, no waiting.
        const int64_t left = deadline - nowMs();
        pollfd entry{fd, events, 0};
        const int rc = ::poll(&entry, 1, left > 0 ? static_cast<int>(left) : 0);
        if (rc < 0 && errno == EINTR)
            continue;
        // Returns 0 on a time-out and -1 on an error. Otherwise it returns the revents mask, which
        // may show POLLERR or POLLHUP rather than readiness.
        if (rc <= 0)
            return rc;
        return entry.revents;
    }
}

// A connected socket to one address within the time-out, or -1.
int connectTo(const addrinfo& address, int timeoutMs)
{
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                            address.ai_protocol);
    if (fd < 0)
        return -1;
    int rc = ::connect(fd, address.ai_addr, address.ai_addrlen);
    // A non-blocking connect normally returns EINPROGRESS. Reading SO_ERROR after POLLOUT tells
    // whether the connect succeeded.
    if (rc < 0 && errno == EINPROGRESS) {
        const int revents = waitFor(fd, POLLOUT, nowMs() + timeoutMs);
        int error = 0;
        socklen_t length = sizeof error;
        if (revents > 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
            rc = 0;
    }
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one); // one request, one answer
    return fd;
}

} // namespace

PosixTransport::PosixTransport(int fd, int readTimeoutMs) : m_fd(fd), m_readTimeoutMs(readTimeoutMs) {}

PosixTransport::~PosixTransport() { disconnect(); }

bool PosixTransport::connect(const ConnectOptions& options)
{
    disconnect();
    m_readTimeoutMs = options.readTimeoutMs;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(options.port);
    // Ports outside 1..65535 are refused before any lookup.
    if (options.port <= 0 || options.port > 65535 ||
        ::getaddrinfo(options.host.c_str(), port.c_str(), &hints, &found) != 0)
        return false;
    // Addresses are tried in the order getaddrinfo returns them until one connects.
    for (addrinfo* entry = found; entry && m_fd < 0; entry = entry->ai_next)
        m_fd = connectTo(*entry, options.connectTimeoutMs);
    ::freeaddrinfo(found);
    return m_fd >= 0;
}

bool PosixTransport::write(std::string_view bytes)
{
    if (m_fd < 0)
        return false;
    // One deadline covers the whole write, not each send.
    const int64_t deadline = nowMs() + m_readTimeoutMs;
    while (!bytes.empty()) {
        // With MSG_NOSIGNAL, a write to a closed peer returns an error instead of raising SIGPIPE.
        const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A peer that takes nothing for a whole read time-out counts as gone.
            if (waitFor(m_fd, POLLOUT, deadline) > 0)
                continue;
        }
        disconnect();
        return false;
    }
    return true;
}

ReadStatus PosixTransport::fill(std::size_t wanted, int timeoutMs)
{
    const int64_t deadline = nowMs() + timeoutMs;
    while (m_buffer.size() - m_bufferPos < wanted) {
        const int revents = waitFor(m_fd, POLLIN, deadline);
        if (revents == 0)
            return ReadStatus::Timeout;
        if (revents < 0)
            return ReadStatus::Closed;
        // When everything has been delivered, the buffer is emptied before reading more, so it
        // does not keep growing.
        if (m_bufferPos > 0 && m_bufferPos == m_buffer.size()) {
            m_buffer.clear();
            m_bufferPos = 0;
        }
        const std::size_t have = m_buffer.size();
        // Reads at least 64 KiB, or the whole shortfall when that is larger. Asking for 100000
        // bytes with 30000 buffered reads up to 70000 at once.
        const std::size_t chunk = std::max(ReceiveChunk, wanted - (have - m_bufferPos));
        m_buffer.resize(have + chunk);
        const ssize_t got = ::recv(m_fd, m_buffer.data() + have, chunk, 0);
        m_buffer.resize(have + (got > 0 ? static_cast<std::size_t>(got) : 0));
        if (got == 0)
            return ReadStatus::Closed;
        // An interrupted or would-block recv loops back to poll again within the same deadline.
        if (got < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return ReadStatus::Closed;
    }
    return ReadStatus::Data;
}

ReadStatus PosixTransport::readExactly(char* dest, std::size_t n, int timeoutMs)
{
    if (m_fd < 0)
        return ReadStatus::Closed;
    const ReadStatus status = fill(n, timeoutMs);
    // A timed-out read leaves the connection and the buffered bytes in place.
    if (status == ReadStatus::Closed) {
        disconnect();
        return status;
    }
    if (status != ReadStatus::Data)
        return status;
    if (n > 0)
        std::memcpy(dest, m_buffer.data() + m_bufferPos, n);
    m_bufferPos += n;
    if (m_bufferPos == m_buffer.size()) {
        m_buffer.clear();
        m_bufferPos = 0;
    } else if (m_bufferPos > ReceiveChunk && m_bufferPos * 2 > m_buffer.size()) {
        m_buffer.erase(0, m_bufferPos); // keep the undelivered tail small and at the front
        m_bufferPos = 0;
    }
    return ReadStatus::Data;
}

bool PosixTransport::bytesWaiting()
{
    if (m_fd < 0)
        return false;
    if (m_bufferPos < m_buffer.size())
        return true;
    pollfd waiting{m_fd, POLLIN, 0};
    // A hang-up or an error counts as waiting, so the next read finds the closed connection.
    return ::poll(&waiting, 1, 0) > 0 && (waiting.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

void PosixTransport::disconnect()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_buffer.clear();
    m_bufferPos = 0;
}

void PosixTransport::abort()
{
    if (m_fd >= 0) {
        const linger reset{1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    disconnect();
}

} // namespace serverlink
