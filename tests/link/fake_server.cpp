/*
 * Runs a loopback TCP server on a background thread for link tests. The constructor binds the
 * listener and starts run, which polls for connections and serves them one after another. serve
 * reads one framed packet at a time, records it, asks the script for a reply and writes either
 * that packet or the fault it names; frameBytes turns the reply into bytes. Recorded packets are
 * shared with the test thread under m_lock. stop, also called by the destructor, joins the thread
 * before closing the listener.
 */
#include "fake_server.h"

#include "link/frame.h"
#include "link/posix_transport.h"
#include "records/byteio.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace linktest {

using namespace serverlink;

namespace {

// Poll and header-read slice; it bounds how long the thread takes to notice m_stop.
constexpr int PollSliceMs = 10;

// Port 0 lets the kernel choose; getsockname then reports the bound port through boundPort. Bind
// or listen failure throws.
int listenOn(int port, int& boundPort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        throw std::runtime_error("fake server cannot listen");
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    boundPort = ntohs(address.sin_port);
    return fd;
}

// Silence and Close never reach here because serve handles them first, so the default yields no
// bytes.
std::string frameBytes(const FakeServer::Reply& reply)
{
    switch (reply.fault) {
    case FakeServer::Fault::None:
        return frameForSending(reply.packet, reply.compress);
    case FakeServer::Fault::Twice: {
        const std::string frame = frameForSending(reply.packet, reply.compress);
        return frame + frame;
    }
    case FakeServer::Fault::Garbage: {
        // A transport header's worth of 0x55 bytes and no body.
        std::string junk(TransportHeaderSize, '\x55');
        return junk;
    }
    case FakeServer::Fault::BadMarks: {
        std::string packet = reply.packet;
        // Only the last inner-header byte is zeroed; the frame around it stays well formed.
        packet[InnerHeaderSize - 1] = 0;
        return frameForSending(packet, reply.compress);
    }
    case FakeServer::Fault::NotInflating: {
        std::string frame;
        records::ByteWriter out(frame);
        // Announces a compressed body of 12 bytes, the length of the text written next, so the
        // body cannot inflate to the packet's size.
        writeTransportHeader(out, {FrameKindCompressed, 12, static_cast<int32_t>(reply.packet.size())});
        out.bytes("not a stream");
        return frame;
    }
    case FakeServer::Fault::ResetMidFrame: {
        const std::string frame = frameForSending(reply.packet, reply.compress);
        // Only the first half is sent; serve aborts the connection right after writing it.
        return frame.substr(0, frame.size() / 2);
    }
    default:
        return {};
    }
}

} // namespace

FakeServer::FakeServer(Script script, int port) : m_script(std::move(script))
{
    // The listener is bound before the thread starts, so port() is valid once the constructor
    // returns.
    m_listener = listenOn(port, m_port);
    m_thread = std::thread([this] { run(); });
}

FakeServer::~FakeServer() { stop(); }

// A second call does nothing more: the thread is no longer joinable and the listener is -1.
// Closing after the join keeps the thread from polling a closed descriptor.
void FakeServer::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0) {
        ::close(m_listener);
        m_listener = -1;
    }
}

// Binds a kernel-chosen port and closes it at once, so nothing listens there when the number is
// returned.
int FakeServer::unusedPort()
{
    int port = 0;
    ::close(listenOn(0, port));
    return port;
}

// Returns a copy taken under the lock, since the server thread keeps appending.
std::vector<FakeServer::Received> FakeServer::received() const
{
    std::lock_guard guard(m_lock);
    return m_received;
}

void FakeServer::record(int connection, std::string packet, bool raw)
{
    std::lock_guard guard(m_lock);
    m_received.push_back({connection, std::move(packet), raw});
}

void FakeServer::run()
{
    // serve runs on this thread, so a second client waits in the backlog until the first
    // connection ends.
    while (!m_stop) {
        pollfd entry{m_listener, POLLIN, 0};
        if (::poll(&entry, 1, PollSliceMs) <= 0)
            continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Pre-increment numbers connections from 1.
        serve(fd, ++m_connections);
    }
}

void FakeServer::serve(int fd, int connection)
{
    PosixTransport link(fd, 1000);
    char head[TransportHeaderSize];
    while (!m_stop) {
        // Reads of the inner header time out every slice so m_stop is rechecked while the client
        // is idle.
        const ReadStatus first = link.readExactly(head, InnerHeaderSize, PollSliceMs);
        if (first == ReadStatus::Timeout)
            continue;
        if (first == ReadStatus::Closed)
            return;
        // A raw inner header is the last thing a client writes before it closes.
        if (link.readExactly(head + InnerHeaderSize, TransportHeaderSize - InnerHeaderSize, 200) !=
            ReadStatus::Data) {
            record(connection, std::string(head, InnerHeaderSize), true);
            return;
        }
        records::ByteReader in(std::string_view(head, sizeof head));
        const TransportHeader header = *readTransportHeader(in);
        // A length outside 0 to 16 MiB ends the connection without a reply.
        if (header.dataLength < 0 || header.dataLength > (1 << 24))
            return;
        std::string data(static_cast<std::size_t>(header.dataLength), '\0');
        if (link.readExactly(data.data(), data.size(), 1000) != ReadStatus::Data)
            return;
        std::string packet = std::move(data);
        if (header.kind == FrameKindCompressed) {
            // A body that does not inflate, or a packet that fails validation, is dropped without
            // a reply while the connection stays open.
            auto inflated = inflateExactly(packet, header.originalLength);
            if (!inflated)
                continue;
            packet = std::move(*inflated);
        }
        const auto view = validatePacket(packet);
        if (!view)
            continue;
        // Each valid packet is recorded before the script runs, even when the reply is Close or
        // Silence.
        record(connection, packet, false);
        const Reply reply = m_script(*view, connection);
        if (reply.fault == Fault::Close)
            return;
        if (reply.fault == Fault::Silence)
            continue;
        if (!link.write(frameBytes(reply)))
            return;
        if (reply.fault == Fault::ResetMidFrame) {
            link.abort();
            return;
        }
    }
}

} // namespace linktest
