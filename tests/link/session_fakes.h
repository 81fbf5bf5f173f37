/*
 * Fakes that let a single-threaded test drive the session by hand and observe everything it
 * touches. SessionRig builds the session over a FakeClock, a CountingUiRunner that runs each UI
 * step at once, a RecordingHost, a FixedArchive for the poll payload and a FakeNetwork. Every
 * FakeTransport the session creates shares that one FakeNetwork. Tests queue server answers into
 * the network before stepping, then inspect its writes and connects and the host's counters.
 */
#pragma once
// Fakes for driving the session step by step: a settable clock, a scripted network behind the
// transports the session creates, and a host that records every UI step.

#include "link/frame.h"
#include "link/packet.h"
#include "link/session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace linktest {

class FakeClock final : public records::Clock
{
public:
    int64_t monotonicMs() const override { return m_ms; }
    double localDateTime() const override { return m_date; }
    // Only the monotonic time moves; localDateTime stays at 45000.5 however far advance or set
    // move the clock.
    void advance(int64_t ms) { m_ms += ms; }
    void set(int64_t ms) { m_ms = ms; }

private:
    int64_t m_ms = 100000;
    double m_date = 45000.5;
};

// What the server side of the fake connection does, shared by every transport the session makes.
struct FakeNetwork
{
    struct Incoming
    {
        // Bytes are appended to the reading transport's buffer, while each Timeout and each Close
        // is used up by a single read.
        enum Kind { Bytes, Timeout, Close } kind;
        std::string bytes;
    };

    bool acceptConnections = true;
    // Each write that fails this way decrements the count and is not recorded in writes. A write
    // on a closed transport fails without using up the count.
    int failNextWrites = 0;
    std::vector<serverlink::ConnectOptions> connects;
    std::vector<std::string> writes; // every write of every connection, as written
    std::deque<Incoming> incoming;
    // Mirrors whichever transport last connected or disconnected, because every transport shares
    // this one network.
    bool open = false;

    void answer(const std::string& packet, bool compress = false)
    {
        // Frames the packet with frameForSending, optionally compressed, so a test can queue a
        // whole answer as one item.
        incoming.push_back({Incoming::Bytes, serverlink::frameForSending(packet, compress)});
    }
    void answerBytes(std::string bytes) { incoming.push_back({Incoming::Bytes, std::move(bytes)}); }
    void stall() { incoming.push_back({Incoming::Timeout, {}}); }
    void closeLink() { incoming.push_back({Incoming::Close, {}}); }

    // The packets inside the framed writes (raw 18-byte writes are left out), from index `from`.
    std::vector<std::string> sentPackets(std::size_t from = 0) const
    {
        std::vector<std::string> packets;
        for (std::size_t i = from; i < writes.size(); ++i) {
            // Writes of exactly InnerHeaderSize bytes carry no frame and are skipped. Every other
            // write must decode as one framed packet, or the test fails.
            if (writes[i].size() == serverlink::InnerHeaderSize)
                continue;
            serverlink::MemoryByteSource source(writes[i]);
            auto frame = serverlink::readFrame(source, {});
            EXPECT_EQ(frame.status, serverlink::FrameStatus::Packet);
            packets.push_back(std::move(frame.packet));
        }
        return packets;
    }
    std::vector<serverlink::CommandCode> sentCommands(std::size_t from = 0) const
    {
        std::vector<serverlink::CommandCode> commands;
        for (const auto& packet : sentPackets(from))
            commands.push_back(serverlink::validatePacket(packet)->header.command);
        return commands;
    }
};

class FakeTransport final : public serverlink::Transport
{
public:
    explicit FakeTransport(FakeNetwork& network) : m_network(network) {}

    bool connect(const serverlink::ConnectOptions& options) override
    {
        m_network.connects.push_back(options);
        m_readTimeout = options.readTimeoutMs;
        // The options are logged even when acceptConnections refuses, so a test can count connect
        // attempts.
        m_open = m_network.acceptConnections;
        m_network.open = m_open;
        return m_open;
    }
    bool write(std::string_view bytes) override
    {
        if (!m_open)
            return false;
        if (m_network.failNextWrites > 0) {
            --m_network.failNextWrites;
            return false;
        }
        m_network.writes.emplace_back(bytes);
        return true;
    }
    void disconnect() override
    {
        m_open = false;
        m_network.open = false;
    }
    bool connected() const override { return m_open; }
    int readTimeoutMs() const override { return m_readTimeout; }

    serverlink::ReadStatus readExactly(char* dest, std::size_t n, int) override
    {
        if (!m_open)
            return serverlink::ReadStatus::Closed;
        // Items are taken from the shared queue until n bytes are buffered. Bytes already buffered
        // stay in this transport when a Timeout or an empty queue cuts the read short, and they go
        // with it once a new transport replaces it.
        while (m_buffer.size() < n) {
            // An empty queue reads as a time-out, so answers must be queued before the step that
            // reads them.
            if (m_network.incoming.empty())
                return serverlink::ReadStatus::Timeout;
            FakeNetwork::Incoming next = std::move(m_network.incoming.front());
            m_network.incoming.pop_front();
            if (next.kind == FakeNetwork::Incoming::Timeout)
                return serverlink::ReadStatus::Timeout;
            if (next.kind == FakeNetwork::Incoming::Close) {
                disconnect();
                return serverlink::ReadStatus::Closed;
            }
            m_buffer += next.bytes;
        }
        std::memcpy(dest, m_buffer.data(), n);
        // Bytes past n stay buffered for the next read, so one queued item can serve several
        // reads.
        m_buffer.erase(0, n);
        return serverlink::ReadStatus::Data;
    }

private:
    FakeNetwork& m_network;
    bool m_open = false;
    int m_readTimeout = 0;
    std::string m_buffer;
};

class RecordingHost final : public serverlink::SessionObserver
{
public:
    void linkActivity(int counter) override { activity.push_back(counter); }
    bool connectFailed() override
    {
        ++noServer;
        // The return value is whatever loginDialogVisible holds, which lets a test choose the
        // outcome of a failed connect.
        return loginDialogVisible;
    }
    void loginQueued() override { ++requestingAccessShown; }
    std::string passwordText() override { return password; }
    void frameProgress(int32_t maximum, int32_t position) override { progress.emplace_back(maximum, position); }
    void sessionLost() override { ++lost; }
    void stateChanged() override { ++repaints; }
    void awaitedPacketArrived() override { ++archiveButtons; }

    bool loginDialogVisible = true;
    std::string password;
    std::vector<int> activity;
    int noServer = 0;
    int requestingAccessShown = 0;
    std::vector<std::pair<int32_t, int32_t>> progress;
    int lost = 0;
    int repaints = 0;
    int archiveButtons = 0;
};

// The status poll's payload: one fixed record when set; counts the polls that carried it.
class FixedArchive
{
public:
    // Without a record the payload is built from an empty span, and sent is not counted.
    std::string pollPayload()
    {
        if (!record)
            return serverlink::buildStatusPollPayload({});
        ++sent;
        return serverlink::buildStatusPollPayload(std::span<const serverlink::ArchiveRecord>(&*record, 1));
    }
    std::optional<serverlink::ArchiveRecord> record;
    int sent = 0;
};

// Counts the UI steps that ran.
class CountingUiRunner final : public serverlink::UiStepRunner
{
public:
    void run(const serverlink::UiStep& step) override
    {
        ++steps;
        // Runs the step at once on the caller's thread, so its effects are visible as soon as run
        // returns.
        step();
    }
    int steps = 0;
};

// A temporary folder with a setup.ini, removed again at the end.
class TempFolder
{
public:
    TempFolder()
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // The name comes from the suite and the test, with the slashes of parameterised names
        // turned into underscores. The process id is added so that concurrent test processes get
        // separate folders, and a leftover folder of the same name is removed first.
        std::string name = std::string("session_") + info->test_suite_name() + "_" + info->name();
        for (char& c : name) {
            if (c == '/')
                c = '_';
        }
        m_path = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    const std::filesystem::path& path() const { return m_path; }
    std::string write(const std::string& name, const std::string& text) const
    {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(m_path / name, std::ios::binary) << text;
        return (m_path / name).string();
    }

private:
    std::filesystem::path m_path;
};

// A session wired to the fakes above.
struct SessionRig
{
    // settingsPath is initialised from folder, and the session from settingsPath. This works only
    // because the members are declared in that order. An empty ini still writes an empty
    // setup.ini.
    explicit SessionRig(serverlink::SessionProfile profile, std::string ini = "")
        : settingsPath(folder.write("setup.ini", ini)),
          session(std::move(profile),
                  serverlink::SessionWiring{clock, ui, host,
                                            [this] { return std::make_unique<FakeTransport>(network); },
                                            [this] { return archive.pollPayload(); }, settingsPath})
    {
        session.initialize();
    }

    // Asks to connect and runs the step that connects and logs in, then the steps that send the
    // login packets; each gets the given answer.
    void connectAndLogIn(const std::string& loginAnswer)
    {
        session.askToConnect();
        session.step();
        network.answer(loginAnswer);
        session.step(); // Cmd_Login, answered
        // Whether an operators answer is needed depends on the profile, so the number of steps
        // follows queueOperatorsAfterLogin.
        if (session.profile().queueOperatorsAfterLogin) {
            network.answer(serverlink::buildPacket(serverlink::Cmd_Operators, {}, 0));
            session.step(); // Cmd_GetOperators, answered
        }
        // Clearing writes makes sentPackets and sentCommands start from the first write made after
        // login.
        network.writes.clear();
    }

    TempFolder folder;
    std::string settingsPath;
    FakeClock clock;
    CountingUiRunner ui;
    RecordingHost host;
    FixedArchive archive;
    FakeNetwork network;
    // Declared last, so it is constructed after every member its wiring refers to and destroyed
    // before them.
    serverlink::cl session;
};

} // namespace linktest
