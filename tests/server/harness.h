#pragma once
// An in-process msgserver on free loopback ports, and plain clients that talk to it packet by
// packet: the client side of the wire without the session thread, so each test sees every answer.

#include "server/demoworld.h"
#include "server/msgserver.h"
#include "server/socket.h"

#include "link/commands.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace msgserver::testing {

class TestServer
{
public:
    // `adjust` may change the server's options (its limits) before it starts.
    explicit TestServer(WorldOptions world = {}, bool control = true,
                        const std::function<void(ServerOptions&)>& adjust = {});
    ~TestServer() { m_server->stop(); }

    MsgServer& server() { return *m_server; }
    uint16_t port() const { return m_server->port(); }
    uint16_t controlPort() const { return m_server->controlPort(); }
    // The server's log lines so far that contain the text.
    std::vector<std::string> logLinesWith(std::string_view text) const;

private:
    struct Log
    {
        mutable std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<Log> m_log = std::make_shared<Log>();
    std::unique_ptr<MsgServer> m_server;
};

struct Reply
{
    serverlink::CommandCode command = 0;
    int64_t counter = 0;
    std::string payload;
};

// Connects on construction; every exchange sends one framed packet and reads one answer.
class TestClient
{
public:
    explicit TestClient(uint16_t port);

    bool connected() const { return m_socket.valid(); }
    std::optional<Reply> exchange(serverlink::CommandCode command, std::string_view payload = {},
                                  bool compress = false, int64_t counter = 1);
    Socket& socket() { return m_socket; }
    // Writes bytes as they are (raw packets, garbage).
    bool sendRaw(std::string_view bytes);
    // Reads one answer frame without sending anything.
    std::optional<Reply> readAnswer(int timeoutMs = 5000);
    // True when the server closed the connection within the time (0: has closed it already).
    bool closedByServer(int timeoutMs = 5000);

    // Cmd_Login with the enciphered password; returns the answer's command (0 when none came).
    serverlink::CommandCode login(int16_t module, std::string_view password);

private:
    Socket m_socket;
    std::unique_ptr<SocketByteSource> m_source;
};

// The control channel: one line out, one line back.
class ControlClient
{
public:
    explicit ControlClient(uint16_t port);
    std::string command(std::string_view line);

private:
    Socket m_socket;
    std::unique_ptr<SocketByteSource> m_source;
};

// Windows-1251 of a UTF-8 literal.
std::string win(std::string_view utf8);

} // namespace msgserver::testing
