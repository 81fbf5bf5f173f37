// Round trips of 1 KiB request/answer pairs between the client session `cl` and an in-process
// msgserver on loopback. The session sends a 1 KiB "Mes_Echo" message and the server answers with
// the same message. Peer: BareSocketPingPong, a plain TCP ping-pong of the same frame bytes between
// two sockets of the same process, with no session and no server logic.
//
// SessionRoundTrip runs the session on its own thread as the programs do (its loop sleeps 1 ms
// between steps, which bounds the rate); SessionStepRoundTrip calls the session's step from the
// benchmark thread, which shows what one exchange costs without that pause.

#include "server/demoworld.h"
#include "client/session_profiles.h"
#include "server/messages.h"
#include "server/msgserver.h"

#include "link/frame.h"
#include "link/packet.h"
#include "link/posix_transport.h"
#include "link/session.h"
#include "records/fieldtypes.h"
#include "records/tgfdatas.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

using namespace serverlink;

constexpr std::size_t MessageSize = 1024;

// A "Mes_Echo" container of exactly MessageSize bytes.
std::string echoMessage()
{
    std::size_t block = MessageSize;
    for (;;) {
        records::TGFDataS message([] { return 45000.0; });
        const int main = message.AddTable("main");
        message.SetText(main, message.AddField(main, "command", 0, records::gfVarText), msgserver::Message_Echo,
                        records::RecordAppend);
        const int data = message.AddTable("data");
        message.SetBlock(data, message.AddField(data, "data", static_cast<int>(block), records::gfBlock),
                         std::string(block, '\x5A'), records::RecordAppend);
        std::string bytes = message.Serialize();
        if (bytes.size() == MessageSize)
            return bytes;
        block -= bytes.size() - MessageSize; // the rest of the container is overhead
    }
}

class NoHost final : public SessionObserver
{
public:
    std::string passwordText() override { return "1111"; }
};

// An in-process server with its demo world, and a session set up to reach it.
struct Rig
{
    Rig()
        : server(msgserver::generateWorld({}), serverOptions()),
          folder(std::filesystem::temp_directory_path() / ("session_bench_" + std::to_string(::getpid())))
    {
        server.start();
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "setup.ini") << "[ServerHost]\nAddress=127.0.0.1\nPort=" << server.port() << "\n";
        session = std::make_unique<cl>(client::alarmdeskProfile({8, 0, 1, 1}),
                                       SessionWiring{clock, ui, host, [] { return std::make_unique<PosixTransport>(); },
                                                     {}, (folder / "setup.ini").string()});
        session->setHandler(Cmd_LoginAccepted, [this](const ReceivedPacket&) { loggedIn = true; });
        session->setHandler(Cmd_Message, [this](const ReceivedPacket& packet) {
            std::lock_guard lock(mutex);
            answered += packet.payload.size() == MessageSize ? 1 : 0;
            done.notify_all();
        });
    }

    ~Rig()
    {
        session.reset();
        server.stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static msgserver::ServerOptions serverOptions()
    {
        msgserver::ServerOptions options;
        options.port = 0;
        return options;
    }

    msgserver::MsgServer server;
    std::filesystem::path folder;
    records::SystemClock clock;
    InlineUiStepRunner ui;
    NoHost host;
    std::unique_ptr<cl> session;
    std::atomic<bool> loggedIn{false};
    std::mutex mutex;
    std::condition_variable done;
    int64_t answered = 0;
};

void SessionRoundTrip(benchmark::State& state)
{
    Rig rig;
    rig.session->start();
    rig.session->askToConnect();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!rig.loggedIn && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!rig.loggedIn) {
        state.SkipWithError("the session did not log in");
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the operator list after the login
    const std::string message = echoMessage();
    int64_t expected = 0;
    for (auto _ : state) {
        rig.session->queueMessage(message);
        ++expected;
        std::unique_lock lock(rig.mutex);
        if (!rig.done.wait_for(lock, std::chrono::seconds(10), [&] { return rig.answered >= expected; })) {
            state.SkipWithError("no answer within 10 s");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(2 * MessageSize));
    rig.session->requestStop();
    rig.session->join();
}
BENCHMARK(SessionRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void SessionStepRoundTrip(benchmark::State& state)
{
    Rig rig;
    rig.session->initialize();
    rig.session->askToConnect();
    for (int i = 0; i < 10000 && !rig.loggedIn; ++i)
        rig.session->step();
    if (!rig.loggedIn) {
        state.SkipWithError("the session did not log in");
        return;
    }
    while (!rig.session->queueIsEmpty())
        rig.session->step(); // the operator list after the login
    const std::string message = echoMessage();
    int64_t expected = 0;
    for (auto _ : state) {
        rig.session->queueMessage(message);
        ++expected;
        while (rig.answered < expected)
            rig.session->step();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(2 * MessageSize));
    rig.session->requestStop();
}
BENCHMARK(SessionStepRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

bool sendAllBytes(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool receiveAllBytes(int fd, std::string& bytes)
{
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::recv(fd, bytes.data() + got, bytes.size() - got, 0);
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

void BareSocketPingPong(benchmark::State& state)
{
    // The same bytes as the session's exchange: the framed 1 KiB message, both ways.
    const std::string frame = frameForSending(buildPacket(Cmd_Message, echoMessage(), 1), false);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length);
    std::thread echo([&] {
        const int peer = ::accept(listener, nullptr, nullptr);
        const int one = 1;
        ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::string buffer(frame.size(), '\0');
        while (receiveAllBytes(peer, buffer) && sendAllBytes(peer, buffer)) {
        }
        ::close(peer);
    });
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    std::string answer(frame.size(), '\0');
    for (auto _ : state) {
        if (!sendAllBytes(client, frame) || !receiveAllBytes(client, answer)) {
            state.SkipWithError("the echo failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(2 * MessageSize));
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
    echo.join();
    ::close(listener);
}
BENCHMARK(BareSocketPingPong)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
