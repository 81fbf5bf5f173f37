#pragma once
// The production transport: a TCP client on POSIX sockets. Connect and reads wait with poll(), so
// every wait has its time-out. Bytes that arrive before a read times out are kept for the next
// read, so a timed-out read can simply be asked again.

#include "link/transport.h"

#include <string>

namespace serverlink {

class PosixTransport final : public Transport
{
public:
    PosixTransport() = default;
    // Adopts a connected socket (the stand-in server's side of a connection).
    PosixTransport(int fd, int readTimeoutMs);
    ~PosixTransport() override;
    PosixTransport(const PosixTransport&) = delete;
    PosixTransport& operator=(const PosixTransport&) = delete;

    bool connect(const ConnectOptions& options) override;
    bool write(std::string_view bytes) override;
    void disconnect() override;
    bool connected() const override { return m_fd >= 0; }
    int readTimeoutMs() const override { return m_readTimeoutMs; }
    ReadStatus readExactly(char* dest, std::size_t n, int timeoutMs) override;
    bool bytesWaiting() override;

    // Closes with a reset instead of an orderly shutdown (for fault injection).
    void abort();

private:
    // Waits for more bytes and appends them; Data, Timeout (none before the deadline) or Closed.
    ReadStatus fill(std::size_t wanted, int timeoutMs);

    int m_fd = -1;
    int m_readTimeoutMs = 5000;
    std::string m_buffer;     // received, not yet delivered bytes start at m_bufferPos
    std::size_t m_bufferPos = 0;
};

} // namespace serverlink
