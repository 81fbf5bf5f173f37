/*
 * Runs a message server inside the test process and gives tests plain loopback clients that send
 * one packet and read one answer each, plus a line-based control client. TestServer asks for free
 * ports, collects every server log line in a mutex-guarded list shared with the server's log
 * callback, lets a caller adjust the options, and only then starts the server. TestClient and
 * ControlClient each read through a SocketByteSource over the socket they opened, so frames and
 * lines are read with time-outs rather than blocking for good.
 */
#include "harness.h"

#include "link/frame.h"
#include "link/packet.h"
#include "link/payloads.h"
#include "records/cp1251.h"
#include "records/tcryptlib.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <poll.h>
#include <cerrno>

namespace msgserver::testing {
namespace {

// Connects to the loopback address on the given port; when the connect fails a default-constructed
// Socket is returned instead of the open one.
Socket connectTo(uint16_t port)
{
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        return {};
    // Turns off Nagle's algorithm so each small test packet goes out at once rather than being
    // held back to join a later one.
    const int on = 1;
    ::setsockopt(s.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return s;
}

} // namespace

std::string win(std::string_view utf8)
{
    return records::cp1251::fromUtf8(utf8);
}

TestServer::TestServer(WorldOptions world, bool control, const std::function<void(ServerOptions&)>& adjust)
{
    ServerOptions options;
    // Port 0 lets the system pick a free port; tests learn the chosen one through port() and
    // controlPort().
    options.port = 0;
    if (control)
        options.controlPort = 0;
    // The lambda holds its own copy of the shared pointer, and server threads append under the
    // lock while logLinesWith reads under the same lock.
    options.log = [log = m_log](std::string_view line) {
        std::lock_guard lock(log->mutex);
        log->lines.emplace_back(line);
    };
    // Runs after the defaults are set, so a test can override the ports or the log callback as
    // well as the limits.
    if (adjust)
        adjust(options);
    m_server = std::make_unique<MsgServer>(generateWorld(world), options);
    m_server->start();
}

std::vector<std::string> TestServer::logLinesWith(std::string_view text) const
{
    std::lock_guard lock(m_log->mutex);
    std::vector<std::string> found;
    for (const std::string& line : m_log->lines) {
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    }
    return found;
}

TestClient::TestClient(uint16_t port) : m_socket(connectTo(port))
{
    m_source = std::make_unique<SocketByteSource>(m_socket);
}

std::optional<Reply> TestClient::exchange(serverlink::CommandCode command, std::string_view payload, bool compress,
                                          int64_t counter)
{
    const std::string packet = serverlink::buildPacket(command, payload, counter);
    if (!sendRaw(serverlink::frameForSending(packet, compress)))
        return std::nullopt;
    return readAnswer();
}

bool TestClient::sendRaw(std::string_view bytes)
{
    return sendAll(m_socket, bytes);
}

std::optional<Reply> TestClient::readAnswer(int timeoutMs)
{
    serverlink::FrameReadOptions options;
    options.headerTimeoutMs = timeoutMs;
    options.pieceTimeoutMs = timeoutMs;
    serverlink::FrameResult frame = serverlink::readFrame(*m_source, options);
    if (frame.status != serverlink::FrameStatus::Packet)
        return std::nullopt;
    const auto packet = serverlink::validatePacket(frame.packet);
    // A packet whose header length disagrees with the payload it carries counts as no answer, the
    // same as a time-out or a broken frame.
    if (!packet || packet->header.length != static_cast<int32_t>(packet->payload.size()))
        return std::nullopt;
    return Reply{packet->header.command, packet->header.counter, std::string(packet->payload)};
}

bool TestClient::closedByServer(int timeoutMs)
{
    // With a positive time-out, one byte is read and the socket counts as closed only if the read
    // reports Closed; a data byte that arrives instead is consumed, so this suits connections that
    // expect no answer.
    if (timeoutMs <= 0) {
        // A look without waiting: readable with nothing to read (or an error) is a closed socket.
        pollfd p{m_socket.fd(), POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            return false;
        char peek = 0;
        const ssize_t n = ::recv(m_socket.fd(), &peek, 1, MSG_PEEK | MSG_DONTWAIT);
        // A zero-byte peek is an orderly close; any error other than "would block", such as a
        // reset, also counts as closed.
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }
    char byte = 0;
    return m_source->readExactly(&byte, 1, timeoutMs) == serverlink::ReadStatus::Closed;
}

serverlink::CommandCode TestClient::login(int16_t module, std::string_view password)
{
    // An empty password is sent as an empty cipher text rather than being enciphered.
    const std::string cipher = password.empty() ? std::string() : records::TCryptLib().EncryptToHex(password);
    const auto reply = exchange(serverlink::Cmd_Login,
                                serverlink::buildLoginPayload(module, serverlink::ProgramVersion{8, 0, 1, 1}, cipher));
    return reply ? reply->command : 0;
}

ControlClient::ControlClient(uint16_t port) : m_socket(connectTo(port))
{
    m_source = std::make_unique<SocketByteSource>(m_socket);
}

std::string ControlClient::command(std::string_view line)
{
    if (!sendAll(m_socket, std::string(line) + "\n"))
        return "(send failed)";
    std::string answer;
    char c = 0;
    // Reads one byte at a time until a newline, a close or a 5 s time-out; the newline is not
    // kept, and on a time-out whatever arrived so far is returned.
    while (m_source->readExactly(&c, 1, 5000) == serverlink::ReadStatus::Data && c != '\n')
        answer.push_back(c);
    return answer;
}

} // namespace msgserver::testing
