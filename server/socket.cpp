/*
 * Thin POSIX wrappers for the server's connections: Socket owns one descriptor and closes it on
 * destruction or reassignment, listenOn and acceptWithin create listening and client sockets, and
 * sendAll writes whole answers. SocketByteSource reads frames through a buffer whose prefix up to
 * m_start is already consumed, so bytes move to the caller only once a whole request is present.
 * connectionsWithinDescriptorLimit sizes the connection count against the open-file limit, and
 * spareDescriptor holds one extra descriptor in reserve.
 */
#include "socket.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace msgserver {

// The self-check matters: without it, close() would shut the descriptor that release() then hands
// back.
Socket& Socket::operator=(Socket&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = other.release();
    }
    return *this;
}

// Gives up ownership without closing, leaving this object invalid (-1).
int Socket::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void Socket::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void Socket::shutdown()
{
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
}

Socket listenOn(const std::string& address, uint16_t port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // Only the literal "localhost" is mapped. Host names are not resolved, so any other
    // non-numeric text throws.
    const std::string host = address == "localhost" ? "127.0.0.1" : address;
    if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1)
        throw std::runtime_error("not an IPv4 address: " + address);
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!s.valid())
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    const int on = 1;
    ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port) + ": "
                                 + std::strerror(errno));
    if (::listen(s.fd(), SOMAXCONN) != 0)
        throw std::runtime_error(std::string("listen: ") + std::strerror(errno));
    return s;
}

uint16_t localPort(const Socket& socket)
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    // A failed query returns 0, which is also the port value that asks listenOn for a free port.
    if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return 0;
    return ntohs(addr.sin_port);
}

Socket acceptWithin(const Socket& listener, int timeoutMs, std::string& peer, int* error)
{
    if (error)
        *error = 0;
    pollfd p{listener.fd(), POLLIN, 0};
    // A timeout and a failed poll both give an invalid socket with *error left at 0; only a failed
    // accept reports errno.
    if (::poll(&p, 1, timeoutMs) <= 0)
        return {};
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    Socket client(::accept4(listener.fd(), reinterpret_cast<sockaddr*>(&addr), &len, SOCK_CLOEXEC));
    if (!client.valid()) {
        if (error)
            *error = errno;
        return {};
    }
    const int on = 1;
    // Request and answer alternate: small answers must not wait for Nagle's timer.
    ::setsockopt(client.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
    peer = std::string(text) + ":" + std::to_string(ntohs(addr.sin_port));
    return client;
}

std::size_t connectionsWithinDescriptorLimit(std::size_t wanted)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return wanted;
    // Raising the soft limit to the hard one is best effort. If setrlimit fails, the old limit is
    // used.
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY)
        return wanted;
    // Listeners, the control channel, the log, the spare descriptor and the libraries' own.
    const rlim_t reserve = std::min<rlim_t>(64, limit.rlim_cur / 4);
    // Example: a limit of 1024 reserves min(64, 256) = 64 and leaves 960; a limit of 100 reserves
    // 25 and leaves 75. The result is never below 1.
    const rlim_t room = limit.rlim_cur > reserve ? limit.rlim_cur - reserve : 1;
    return std::min(wanted, static_cast<std::size_t>(room));
}

Socket spareDescriptor()
{
    // The descriptor itself is the point; nothing is read from it.
    return Socket(::open("/dev/null", O_RDONLY | O_CLOEXEC));
}

bool sendAll(const Socket& socket, std::string_view bytes)
{
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising
        // SIGPIPE.
        const ssize_t n = ::send(socket.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte send is also treated as a failed connection, which keeps the loop from
        // spinning.
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

serverlink::ReadStatus SocketByteSource::readExactly(char* dest, std::size_t n, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole read, so partial arrivals cannot stretch it: each poll waits
    // only for the time still left.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_buffer.size() - m_start < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return serverlink::ReadStatus::Timeout;
        pollfd p{m_socket.fd(), POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return serverlink::ReadStatus::Closed;
        if (ready == 0)
            return serverlink::ReadStatus::Timeout;
        // Drop what was taken before growing the buffer, so it holds little more than one piece.
        if (m_start > 0) {
            m_buffer.erase(0, m_start);
            m_start = 0;
        }
        char chunk[64 * 1024];
        const ssize_t got = ::recv(m_socket.fd(), chunk, sizeof chunk, 0);
        // EAGAIN is retried through the loop, which polls again with the remaining time.
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return serverlink::ReadStatus::Closed;
        m_buffer.append(chunk, static_cast<std::size_t>(got));
    }
    // The copy happens only once all n bytes are buffered, so a timeout or close earlier leaves
    // the buffer untouched for pending() or a later call.
    std::memcpy(dest, m_buffer.data() + m_start, n);
    m_start += n;
    // Emptying the buffer when fully taken avoids an erase on the next read.
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    return serverlink::ReadStatus::Data;
}

} // namespace msgserver
