#pragma once
// A session on a real thread with a real socket transport, its UI steps run on a separate "UI"
// thread, as in the programs.

#include "fake_server.h"
#include "session_fakes.h"

#include "link/posix_transport.h"
#include "link/session.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace linktest {

// Runs UI steps on its own thread and makes the caller wait, like a blocking queued call.
class UiThread final : public serverlink::UiStepRunner
{
public:
    UiThread() : m_thread([this] { loop(); }) {}
    ~UiThread()
    {
        {
            std::lock_guard guard(m_lock);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void run(const serverlink::UiStep& step) override
    {
        Pending pending{&step};
        std::unique_lock lock(m_lock);
        if (m_stopping)
            return;
        m_pending.push_back(&pending);
        m_wake.notify_all();
        m_done.wait(lock, [&] { return pending.done; });
    }

private:
    struct Pending
    {
        const serverlink::UiStep* step;
        bool done = false;
    };

    void loop()
    {
        std::unique_lock lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stopping || !m_pending.empty(); });
            if (m_pending.empty())
                return;
            Pending* next = m_pending.front();
            m_pending.pop_front();
            if (!m_stopping) {
                lock.unlock();
                (*next->step)();
                lock.lock();
            }
            next->done = true; // skipped once stopping
            m_done.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Pending*> m_pending;
    bool m_stopping = false;
    std::thread m_thread;
};

// The host of a live session; read by the test thread while the UI thread writes it.
class SafeHost final : public serverlink::SessionObserver
{
public:
    void linkActivity(int) override { ++activity; }
    bool connectFailed() override
    {
        ++noServer;
        return loginDialogVisible;
    }
    std::string passwordText() override { return "pw"; }
    void sessionLost() override { ++lost; }
    void stateChanged() override { ++repaints; }

    std::atomic<bool> loginDialogVisible{true};
    std::atomic<int> activity{0};
    std::atomic<int> noServer{0};
    std::atomic<int> lost{0};
    std::atomic<int> repaints{0};
};

// Short time-outs so that every fault costs milliseconds.
inline serverlink::SessionProfile fastProfile(serverlink::SessionProfile p)
{
    p.connectTimeoutMs = 500;
    p.readTimeoutMs = 300;
    p.frameTimeoutMs = 150;
    p.maxPieceTimeouts = 2;
    p.reconnectPauseMs = 100;
    p.pollIntervalMs = 50;
    p.watchdogIdleMs = 1000;
    return p;
}

inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The answers of a well-behaved server: a login is accepted, anything else is echoed back as
// Cmd_TableColumns with the request's payload.
inline FakeServer::Reply standardReply(const serverlink::PacketView& request)
{
    if (request.header.command == serverlink::Cmd_Login)
        return {FakeServer::Fault::None,
                serverlink::buildPacket(serverlink::Cmd_LoginAccepted, std::string(21, '\0'), 0)};
    return {FakeServer::Fault::None,
            serverlink::buildPacket(serverlink::Cmd_TableColumns, request.payload, 0)};
}

struct LiveRig
{
    LiveRig(serverlink::SessionProfile profile, int port)
        : settingsPath(folder.write("setup.ini", "[ServerHost]\nAddress=127.0.0.1\nPort=" +
                                                     std::to_string(port) + "\n")),
          session(std::move(profile),
                  serverlink::SessionWiring{clock, ui, host,
                                            [this] {
                                                ++transportsMade;
                                                return std::make_unique<serverlink::PosixTransport>();
                                            },
                                            {}, settingsPath})
    {
        session.setHandler(serverlink::Cmd_LoginAccepted, [this](const serverlink::ReceivedPacket&) {
            ++logins;
            if (pollAfterLogin)
                session.setPollingEnabled(true);
        });
        // A refused login ends the attempts, as in the programs.
        session.setHandler(serverlink::Cmd_UserNotFound, [this](const serverlink::ReceivedPacket&) {
            ++refusals;
            session.cancelConnect();
        });
        session.setHandler(serverlink::Cmd_TableColumns, [this](const serverlink::ReceivedPacket& p) {
            if (p.payload == "slow handler")
                std::this_thread::sleep_for(std::chrono::milliseconds(slowHandlerMs.load()));
            std::lock_guard guard(lock);
            answers.insert(std::string(p.payload));
            ++timesAnswered[std::string(p.payload)];
            ++answerCount;
        });
        session.start();
    }

    bool answered(const std::string& payload)
    {
        std::lock_guard guard(lock);
        return answers.count(payload) > 0;
    }
    std::size_t distinctAnswers()
    {
        std::lock_guard guard(lock);
        return answers.size();
    }

    TempFolder folder;
    std::string settingsPath;
    records::SystemClock clock;
    UiThread ui; // outlives the session, which waits for its steps
    SafeHost host;
    std::atomic<int> transportsMade{0};
    std::atomic<int> logins{0};
    std::atomic<int> refusals{0};
    std::atomic<int> slowHandlerMs{0}; // how long the handler of the answer "slow handler" takes
    std::atomic<bool> pollAfterLogin{false};
    std::mutex lock;
    std::set<std::string> answers;
    std::map<std::string, int> timesAnswered;
    int answerCount = 0;
    serverlink::cl session;
};

} // namespace linktest
