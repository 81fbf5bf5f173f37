#pragma once
// The administration logic against the stand-in server's own answering code, in one thread:
// every packet the logic queues is answered by msgserver's responder and the answer handled at
// once, as the session would hand it over. For the logic's cases; the session on its own thread
// over loopback is the window tests' business.

#include "users/core/administration.h"

#include "client/session_port.h"
#include "link/payloads.h"
#include "records/cp1251.h"
#include "records/tcryptlib.h"
#include "server/demoworld.h"
#include "server/responder.h"

#include <deque>
#include <string>
#include <utility>

namespace users::testing {

inline constexpr double Now = 46000.5;

// Records what the logic asked of its windows.
struct RecordingView : AdministrationView
{
    int splashes = 0;
    int userNames = 0;
    int tableLists = 0;
    int completions = 0;
    std::vector<std::string> refusals; // UTF-8
    std::vector<std::string> splashTexts; // UTF-8
    std::vector<ProgramUpdateResult> updates;
    std::string stopMessage;

    void showSplash() override { ++splashes; }
    void setSplashText(const std::string& text) override { splashTexts.push_back(records::cp1251::toUtf8(text)); }
    void loginRefused(const std::string& text) override { refusals.push_back(records::cp1251::toUtf8(text)); }
    void userNameChanged() override { ++userNames; }
    void tablesCreated() override { ++tableLists; }
    void startupComplete() override { ++completions; }
    void stopProgram(const std::string& message) override { stopMessage = message; }
    void programUpdated(const ProgramUpdateResult& result) override { updates.push_back(result); }
};

class Wire final : public client::SessionPort
{
public:
    explicit Wire(msgserver::World world) : m_world(std::move(world)), m_responder(m_world, [] { return Now; }) {}

    void attach(Administration& admin) { m_admin = &admin; }
    msgserver::World& world() { return m_world; }
    std::deque<std::pair<serverlink::CommandCode, std::string>>& queue() { return m_queue; }

    // Sends a login as the session would and hands the answer to the logic.
    void login(std::string_view password, int16_t module = msgserver::Module_Users)
    {
        const std::string cipher = password.empty() ? std::string() : records::TCryptLib().EncryptToHex(password);
        exchange(serverlink::Cmd_Login, serverlink::buildLoginPayload(module, {8, 0, 1, 1}, cipher));
    }
    // Every queued packet, answered in turn (answers may queue more).
    void pump()
    {
        while (!m_queue.empty()) {
            auto [command, payload] = std::move(m_queue.front());
            m_queue.pop_front();
            exchange(command, payload);
        }
    }
    void poll() { exchange(serverlink::Cmd_Updates, {}); }
    // Start-up ticks and answers until the main window would open.
    bool runStartup(int maxTicks = 500)
    {
        for (int i = 0; i < maxTicks && m_admin->startup().timerOn(); ++i) {
            m_admin->startupTick();
            pump();
        }
        return !m_admin->startup().timerOn() && established > 0;
    }

    // SessionPort
    void queuePacket(serverlink::CommandCode command, std::string_view payload) override
    {
        m_queue.emplace_back(command, std::string(payload));
    }
    void requestAnswer() override {}
    bool queueEmpty() const override { return m_queue.empty(); }
    void pollAfter(int delayMs) override
    {
        ++pollsSooner;
        lastPollDelay = delayMs;
    }
    bool autoConnect() const override { return autoConnectOn; }
    void clearAutoConnect() override { autoConnectOn = false; }
    bool connected() const override { return true; }
    void closeAfterRefusal() override { ++refusalCloses; }
    void establish() override { ++established; }
    void watchdog() override { ++watchdogs; }

    bool autoConnectOn = true;
    int pollsSooner = 0;
    int lastPollDelay = -1;
    int refusalCloses = 0;
    int established = 0;
    int watchdogs = 0;

private:
    void exchange(serverlink::CommandCode command, std::string_view payload)
    {
        const msgserver::Answer answer = m_responder.answer(m_state, command, payload);
        m_admin->handlers().dispatch(answer.command, answer.payload);
    }

    msgserver::World m_world;
    msgserver::Responder m_responder;
    msgserver::ClientState m_state;
    Administration* m_admin = nullptr;
    std::deque<std::pair<serverlink::CommandCode, std::string>> m_queue;
};

inline msgserver::World smallWorld()
{
    return msgserver::generateWorld({3, 20});
}

} // namespace users::testing
