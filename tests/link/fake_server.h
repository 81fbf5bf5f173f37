#pragma once
// A scriptable stand-in server on loopback for fault injection: for every packet it reads, the
// script decides the reply — a packet, or one of the faults a real link shows (silence, garbage,
// broken marks, a compressed frame that does not inflate, a reset in the middle of a frame, a
// closed connection). It serves one connection at a time on its own thread.

#include "link/packet.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace linktest {

class FakeServer
{
public:
    // Twice: the answer's frame is sent two times over.
    enum class Fault { None, Silence, Garbage, BadMarks, NotInflating, ResetMidFrame, Close, Twice };

    struct Reply
    {
        Fault fault = Fault::None;
        std::string packet; // the answer (Fault::None), or the packet that is broken or cut
        bool compress = false;
    };

    struct Received
    {
        int connection;   // 1 for the first connection accepted
        std::string packet;
        bool raw;         // written without a transport header
    };

    using Script = std::function<Reply(const serverlink::PacketView& request, int connection)>;

    // Listens on 127.0.0.1:`port` (0: any free port).
    explicit FakeServer(Script script, int port = 0);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    int port() const { return m_port; }
    // The server goes away: listener and connection closed.
    void stop();
    std::vector<Received> received() const;
    int connections() const { return m_connections; }

    // A port on which nobody listens.
    static int unusedPort();

private:
    void run();
    void serve(int fd, int connection);
    void record(int connection, std::string packet, bool raw);

    Script m_script;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_lock;
    std::vector<Received> m_received;
    std::thread m_thread;
};

} // namespace linktest
