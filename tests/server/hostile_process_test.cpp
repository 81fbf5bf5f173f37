// The msgserver program in its own process under hostile clients: what only a process shows
// (peak memory, processor time, a descriptor limit), and a soak of every kind of attack at once
// while a well-behaved client logs in and polls.

#include "harness.h"
#include "server_process.h"

#include "link/frame.h"
#include "link/packet.h"
#include "records/byteio.h"
#include "records/fieldtypes.h"
#include "records/tgfdatas.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace serverlink;
using msgserver::testing::ServerProcess;
using msgserver::testing::TestClient;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t MiB = 1024 * 1024;

// A compressed frame whose stream really inflates to a packet of `packetSize` bytes (a packet
// header and zeros), built without holding the packet in memory.
std::string bombFrame(std::size_t packetSize)
{
    const std::string head = buildPacket(Cmd_Message, {}, 1).substr(0, 18);
    z_stream stream{};
    deflateInit(&stream, 9);
    std::string data;
    std::string out(64 * 1024, '\0');
    const std::string zeros(MiB, '\0');
    std::size_t left = packetSize;
    auto pump = [&](const char* bytes, std::size_t n, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
        stream.avail_in = static_cast<uInt>(n);
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            data.append(out.data(), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    // The packet header claims a payload of the rest (validation fails later; the size counts).
    pump(head.data(), head.size(), Z_NO_FLUSH);
    left -= head.size();
    while (left > 0) {
        const std::size_t n = std::min(left, zeros.size());
        left -= n;
        pump(zeros.data(), n, left == 0 ? Z_FINISH : Z_NO_FLUSH);
    }
    deflateEnd(&stream);
    std::string frame;
    records::ByteWriter w(frame);
    writeTransportHeader(w, {FrameKindCompressed, static_cast<int32_t>(data.size()), static_cast<int32_t>(packetSize)});
    frame += data;
    return frame;
}

// A message container of about `size` bytes: one block field full of letters.
std::string bigContainerPacket(std::size_t size)
{
    records::TGFDataS container;
    const int main = container.AddTable("main");
    const int command = container.AddField(main, "command", 0, records::gfVarText);
    const int filler = container.AddField(main, "filler", static_cast<int>(size - 64), records::gfBlock);
    container.SetText(main, command, "Mes_Flood", records::RecordAppend);
    container.SetBlock(main, filler, std::string(size - 64, 'x'), 0);
    return frameForSending(buildPacket(Cmd_Message, container.Serialize(), 1), false);
}

// Connect, log in and poll once; the slowest of the three steps.
std::chrono::milliseconds honestRound(uint16_t port, bool& ok)
{
    auto slowest = 0ms;
    auto step = [&](auto&& f) {
        const auto start = Clock::now();
        const bool done = f();
        slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start));
        return done;
    };
    std::unique_ptr<TestClient> client;
    ok = step([&] { client = std::make_unique<TestClient>(port); return client->connected(); })
        && step([&] { return client->login(msgserver::Module_Alarmdesk, "1111") == Cmd_LoginAccepted; })
        && step([&] { return client->exchange(Cmd_StatusPoll, std::string(4, '\0')).has_value(); });
    return slowest;
}

TEST(ServerProcess, OutOfDescriptorsTheServerNeitherSpinsNorLocksEveryoneOutForGood)
{
    ServerProcess server({}, 48);
    ASSERT_TRUE(server.started());
    std::vector<std::unique_ptr<TestClient>> crowd;
    for (int i = 0; i < 80; ++i)
        crowd.push_back(std::make_unique<TestClient>(server.port()));
    std::this_thread::sleep_for(500ms);
    const double before = server.cpuSeconds();
    std::this_thread::sleep_for(2s);
    const double used = server.cpuSeconds() - before;
    // A loop that polls the listener again at once would take one whole core: 2 s.
    EXPECT_LT(used, 0.6) << "processor seconds in 2 s";
    EXPECT_TRUE(server.alive());
    // The surplus was closed at once, not left waiting.
    const auto closed = std::count_if(crowd.begin(), crowd.end(), [](auto& c) { return c->closedByServer(0); });
    EXPECT_GE(closed, 80 - 48);

    crowd.clear();
    bool ok = false;
    for (int attempt = 0; attempt < 50 && !ok; ++attempt) {
        honestRound(server.port(), ok);
        if (!ok)
            std::this_thread::sleep_for(200ms);
    }
    EXPECT_TRUE(ok) << "no login after the crowd left\n" << server.log().substr(server.log().size() > 3000 ? server.log().size() - 3000 : 0);
}

TEST(ServerProcess, CompressedBombsFromManyClientsDoNotInflateTheServer)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer's shadow memory multiplies every byte the server touches";
#endif
    ServerProcess server({"--quiet"});
    ASSERT_TRUE(server.started());
    const std::size_t baseline = server.peakResidentBytes();
    // Before a login: a stream that would inflate to 256 MB. After a login: as large as allowed.
    const std::string hugeBomb = bombFrame(MaxFrameLength);
    const std::string allowedBomb = bombFrame(16 * MiB);
    std::vector<std::thread> attackers;
    for (int i = 0; i < 48; ++i) {
        attackers.emplace_back([&, i] {
            TestClient client(server.port());
            if (i % 2 == 0) {
                client.sendRaw(hugeBomb);
                client.closedByServer(10000);
                return;
            }
            if (client.login(msgserver::Module_Alarmdesk, "1111") != Cmd_LoginAccepted)
                return;
            for (int round = 0; round < 3; ++round) {
                if (!client.sendRaw(allowedBomb) || !client.readAnswer(10000))
                    return;
            }
        });
    }
    for (auto& t : attackers)
        t.join();
    EXPECT_TRUE(server.alive());
    bool ok = false;
    honestRound(server.port(), ok);
    EXPECT_TRUE(ok);
    const std::size_t peak = server.peakResidentBytes();
    // 24 bombs of 256 MB at once would need 6 GB; the allowed ones share 256 MB of frame memory.
    EXPECT_LT(peak, baseline + 700 * MiB) << "peak " << peak / MiB << " MiB, at start " << baseline / MiB << " MiB";
}

// Every kind of hostile client at once, for a while, with a well-behaved client beside them.
class HostileCrowd
{
public:
    HostileCrowd(uint16_t port, int connections) : m_port(port), m_slowConnections(std::max(connections - 24, 1)) {}
    ~HostileCrowd() { stop(); }

    void start()
    {
        m_threads.emplace_back([this] { slowloris(); });
        for (int i = 0; i < 2; ++i) {
            run([this] { preLoginBomb(); });
            run([this] { oversizedPlainFrame(); });
            run([this] { unauthorisedWriter(); });
            run([this] { containerFlood(); });
            run([this] { churn(); });
        }
        for (int i = 0; i < 4; ++i) {
            run([this] { passwordScan(); });
            run([this] { neverPolls(); });
        }
    }
    void stop()
    {
        m_stop = true;
        for (auto& t : m_threads)
            t.join();
        m_threads.clear();
    }
    int attacks() const { return m_attacks; }

private:
    void run(std::function<void()> attack)
    {
        m_threads.emplace_back([this, attack] {
            while (!m_stop) {
                attack();
                ++m_attacks;
            }
        });
    }
    void slowloris()
    {
        // Many connections, each with half a header, opened again whenever the server closes one.
        std::vector<std::unique_ptr<TestClient>> held(static_cast<std::size_t>(m_slowConnections));
        while (!m_stop) {
            for (auto& c : held) {
                if (m_stop)
                    break;
                if (!c || c->closedByServer(0)) {
                    c = std::make_unique<TestClient>(m_port);
                    c->sendRaw(std::string(5, '\xFF'));
                    ++m_attacks;
                }
            }
            std::this_thread::sleep_for(200ms);
        }
    }
    void preLoginBomb()
    {
        static const std::string bomb = bombFrame(MaxFrameLength);
        TestClient client(m_port);
        client.sendRaw(bomb);
        client.closedByServer(5000);
    }
    void oversizedPlainFrame()
    {
        std::string frame;
        records::ByteWriter w(frame);
        writeTransportHeader(w, {FrameKindPlain, 200 * 1024 * 1024, 200 * 1024 * 1024});
        frame += std::string(MiB, 'z');
        TestClient client(m_port);
        client.sendRaw(frame);
        client.closedByServer(5000);
    }
    void unauthorisedWriter()
    {
        TestClient client(m_port);
        if (client.login(msgserver::Module_Alarmdesk, "1111") != Cmd_LoginAccepted)
            return;
        for (int32_t key = 1; key <= 8 && !m_stop; ++key) {
            std::string block;
            records::ByteWriter w(block);
            w.fixedText("users", records::Name9);
            w.i32(key);
            client.exchange(Cmd_DeleteRecord, block);
        }
    }
    void containerFlood()
    {
        static const std::string flood = bigContainerPacket(15 * MiB);
        TestClient client(m_port);
        if (client.login(msgserver::Module_Alarmdesk, "1111") != Cmd_LoginAccepted)
            return;
        for (int i = 0; i < 5 && !m_stop; ++i) {
            if (!client.sendRaw(flood) || !client.readAnswer(10000))
                return;
        }
    }
    void churn()
    {
        TestClient client(m_port);
        std::this_thread::sleep_for(10ms);
    }
    void passwordScan()
    {
        TestClient client(m_port);
        for (int i = 0; i < 20 && !m_stop; ++i) {
            const std::string guess = std::to_string(1000 + (m_guess++ % 9000));
            if (guess == "1111" || guess == "2222" || guess == "5555" || guess == "7777" || guess == "9999")
                continue;
            if (client.login(msgserver::Module_Alarmdesk, guess) == 0)
                return;
        }
    }
    void neverPolls()
    {
        TestClient client(m_port);
        if (client.login(msgserver::Module_Alarmdesk, "1111") != Cmd_LoginAccepted)
            return;
        std::string name;
        records::ByteWriter(name).fixedText("mes", records::Name9);
        client.exchange(Cmd_GetTable, name);
        for (int i = 0; i < 50 && !m_stop; ++i)
            std::this_thread::sleep_for(100ms);
    }

    uint16_t m_port;
    int m_slowConnections;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_attacks{0};
    std::atomic<int> m_guess{0};
    std::vector<std::thread> m_threads;
};

// The column update of a table as an administrator loads it.
std::string tableBody(uint16_t port, std::string_view table)
{
    TestClient admin(port);
    if (admin.login(msgserver::Module_Users, "9999") != Cmd_LoginAccepted)
        return "(no login)";
    std::string name;
    records::ByteWriter(name).fixedText(table, records::Name9);
    const auto reply = admin.exchange(Cmd_GetTable, name);
    return reply ? reply->payload : "(no answer)";
}

int environmentNumber(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text ? std::atoi(text) : fallback;
}

// SERVER_SOAK_SECONDS and SERVER_SOAK_CONNECTIONS make it the long run (60 s, 1000).
TEST(ServerSoak, AHostileCrowdNeitherSlowsAnHonestClientNorChangesTheWorld)
{
    const int seconds = environmentNumber("SERVER_SOAK_SECONDS", 12);
    const int connections = environmentNumber("SERVER_SOAK_CONNECTIONS", 200);
    ASSERT_GT(bigContainerPacket(15 * MiB).size(), 14 * MiB) << "the flood's containers are as large as allowed";
    ServerProcess server({"--quiet"});
    ASSERT_TRUE(server.started());
    const std::string usersBefore = tableBody(server.port(), "users");
    const std::string levelsBefore = tableBody(server.port(), "ud");

    HostileCrowd crowd(server.port(), connections);
    crowd.start();
    auto slowest = 0ms;
    int rounds = 0;
    int failed = 0;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        const auto roundStart = Clock::now();
        bool ok = false;
        slowest = std::max(slowest, honestRound(server.port(), ok));
        ++rounds;
        failed += ok ? 0 : 1;
        std::this_thread::sleep_until(roundStart + 500ms);
    }
    crowd.stop();

    std::printf("soak: %d s, %d hostile connections, %d attacks; honest client: %d rounds, slowest step %lld ms; "
                "server peak %zu MiB\n",
                seconds, connections, crowd.attacks(), rounds, static_cast<long long>(slowest.count()),
                server.peakResidentBytes() / MiB);
    EXPECT_TRUE(server.alive());
    EXPECT_EQ(failed, 0);
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer slows every step of both sides several times over.
    EXPECT_LT(slowest, 3000ms);
#else
    EXPECT_LT(slowest, 1000ms);
#endif
    EXPECT_LT(server.peakResidentBytes(), 1024 * MiB);
    // The "users" table (with everything else about the users) is as it was; the levels too.
    // (The workstation's fresh logins change only the controlled users' on-line marks.)
    EXPECT_EQ(tableBody(server.port(), "users"), usersBefore);
    EXPECT_EQ(tableBody(server.port(), "ud"), levelsBefore);
}

} // namespace
