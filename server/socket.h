#pragma once
// POSIX sockets of the server side: a listening socket, accepted connections and the byte source
// that frames are read from.

#include "link/byte_source.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace msgserver {

// Owns one file descriptor.
class Socket
{
public:
    Socket() = default;
    explicit Socket(int fd) : m_fd(fd) {}
    Socket(Socket&& other) noexcept : m_fd(other.release()) {}
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() { close(); }

    int fd() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();
    void close();
    // Ends both directions so that a thread blocked on the socket wakes up; the descriptor stays.
    void shutdown();

private:
    int m_fd = -1;
};

// A TCP socket listening on the address (an IPv4 address or "localhost") and port; port 0 takes
// a free one. Throws std::runtime_error with the reason when it cannot listen.
Socket listenOn(const std::string& address, uint16_t port);
uint16_t localPort(const Socket& socket);

// Waits up to timeoutMs for a connection; an invalid socket when none came. `peer` gets
// "address:port" of the client; `error`, when given, the errno of a failed accept (else 0).
Socket acceptWithin(const Socket& listener, int timeoutMs, std::string& peer, int* error = nullptr);

// How many connections fit in the process's open-file limit beside a reserve for everything
// else (at most `wanted`). Raises the soft limit to the hard one first.
std::size_t connectionsWithinDescriptorLimit(std::size_t wanted);

// A descriptor that holds nothing ("/dev/null"), kept in reserve.
Socket spareDescriptor();

// Writes every byte; false when the connection failed.
bool sendAll(const Socket& socket, std::string_view bytes);

// Reads through an internal buffer, so a read that times out consumes nothing and a later read
// gets the bytes that arrived in the meantime.
class SocketByteSource final : public serverlink::ByteSource
{
public:
    explicit SocketByteSource(const Socket& socket) : m_socket(socket) {}

    serverlink::ReadStatus readExactly(char* dest, std::size_t n, int timeoutMs) override;
    // Bytes received but not yet taken (a raw packet written just before a close stays here).
    std::string_view pending() const { return std::string_view(m_buffer).substr(m_start); }

private:
    const Socket& m_socket;
    std::string m_buffer;
    std::size_t m_start = 0;
};

} // namespace msgserver
