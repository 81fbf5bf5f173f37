#pragma once
// The session `cl`: the worker thread that owns the connection to the server. It connects when
// asked, logs in, sends the queued packets one at a time and reads the answer to each (and any
// frame the server sends beyond them as it arrives), polls the server, hands every valid packet to
// the program's handler for its command (as a UI step), and reconnects while the link is down.
// The program's differences come from its SessionProfile.
//
// step() is one pass of the thread's loop; the thread calls it every millisecond, unit tests call
// it directly with a fake transport and clock. Flags that both threads touch are atomics; the
// send queue has its own lock; everything else belongs to the session thread.

#include "records/clock.h"
#include "link/dispatch.h"
#include "link/frame.h"
#include "link/send_queue.h"
#include "link/session_observer.h"
#include "link/session_profile.h"
#include "link/settings.h"
#include "link/transport.h"
#include "link/ui_steps.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace serverlink {

// Why the last link went down.
enum class LinkLoss : uint8_t {
    None,
    Closed,              // the server closed or reset the connection, or a write failed
    Silent,              // no answer in time: an unanswered poll, or nothing received for the watchdog time
    Kicked,              // Cmd_Kick: the program stays offline until the operator asks again
    DisconnectRequested, // Cmd_DisconnectRequest: back after the reconnect pause
    Relogin,             // the operator asked to log in again after a refusal
    Logout,              // the program closes
    Refused,             // the login was refused and the program closed the link to try again later
};

// What a session is connected to on the program's side.
struct SessionWiring
{
    records::Clock& clock;
    UiStepRunner& ui;
    SessionObserver& observer;
    TransportFactory makeTransport;
    // The payload of every status poll, asked for (as a UI step) when one is sent; empty: a poll
    // that carries no records.
    std::function<std::string()> pollPayload;
    std::string settingsPath = "setup.ini";
};

class cl
{
public:
    cl(SessionProfile profile, SessionWiring wiring);
    ~cl();
    cl(const cl&) = delete;
    cl& operator=(const cl&) = delete;

    // Handlers run as UI steps; only commands of the profile's dispatch order are accepted.
    bool setHandler(CommandCode command, PacketHandler handler);

    // Thread start: read the settings, then run the loop.
    void start();
    // The thread-start work without the thread (start() does it first).
    void initialize();
    // One pass of the loop.
    void step();
    // Stop request; the thread closes the connection and ends. join() waits for it.
    void requestStop();
    void join();

    // For any thread.
    bool queuePacket(CommandCode command, std::string_view payload);
    bool queueMessage(std::string_view container) { return queuePacket(Cmd_Message, container); }
    bool queueIsEmpty() const { return m_queue.empty(); }
    std::size_t queuedPackets() const { return m_queue.size(); }
    void requestAnswer() { m_answerExpected = true; }
    void setLastPollTime(int64_t monotonicMs) { m_lastPollMs = monotonicMs; }
    int64_t lastPollTime() const { return m_lastPollMs; }
    // Login dialog OK: connect at once. On a link that is open but not logged in (the last login
    // was refused) the link is closed first, so the new password goes out in a fresh login.
    void askToConnect();
    void cancelConnect();
    void setPollingEnabled(bool enabled) { m_pollingEnabled = enabled; }
    void setSessionEstablished(bool established) { m_established = established; }
    // The next valid packet is reported to the observer (awaitedPacketArrived).
    void awaitPacket(bool awaiting) { m_packetAwaited = awaiting; }
    // A refused login: the link is closed at the start of the next step and auto-connect stays as
    // it is, so the next attempt follows after the reconnect pause.
    void closeAfterRefusal() { m_refusalCloseRequested = true; }
    // The main window closes: write a raw Cmd_Logout, close the connection, stop reconnecting.
    void logout();
    // The main window's watchdog timer: true when the link was found silent and is being closed
    // (the window then repaints its status bar). A read in progress is cut short.
    bool watchdogTick();

    // State, read fresh each time.
    bool connected() const { return m_connected; }
    bool autoConnect() const { return m_autoConnect; }
    bool connectFailed() const { return m_connectFailed; }
    bool pollingEnabled() const { return m_pollingEnabled; }
    bool sessionEstablished() const { return m_established; }
    // Between Cmd_LoginAccepted and the loss of that link.
    bool loggedIn() const { return m_loggedIn; }
    LinkLoss lastLoss() const { return m_lastLoss; }
    bool sending() const { return m_sending; }
    bool receiving() const { return m_receiving; }
    int32_t linkErrors() const { return m_linkErrors; }
    int64_t packetCounter() const { return m_counter; }
    int64_t lastValidPacketTime() const { return m_lastValidMs; }
    // Set by initialize().
    const ServerSettings& settings() const { return m_settings; }
    const std::string& serverTag() const { return m_serverTag; }
    const SessionProfile& profile() const { return m_profile; }

private:
    void run();
    void finish();
    bool handleRequests(); // true when it closed the link: the step ends there
    void stepConnected();
    // Reads one frame and hands its packet to its handler. `pollDue` and `sentQueued` say what
    // this step sent, for what a missing answer means.
    void receiveAndDispatch(bool pollDue, bool sentQueued);
    // Frames already waiting that one step takes before it sends anything.
    static constexpr int MaxWaitingFramesPerStep = 8;
    void stepDisconnected();
    void connectNow(int64_t now);
    void login();
    bool sendFrame(std::string_view packet);
    std::string buildPoll();
    std::optional<std::string> receiveFrame(FrameStatus& status);
    void loseLink(LinkLoss reason);
    bool watchdogExpired() const;
    void dispatch(const ReceivedPacket& packet);
    void answerDisconnectRequest(const InnerHeader& request);
    void kick();
    void closeLink();
    void checkLinkErrors();
    void writeRawLogout();
    void runUi(const UiStep& step);
    void advanceActivity();

    const SessionProfile m_profile;
    SessionWiring m_wiring;
    DispatchTable m_handlers;
    SendQueue m_queue;
    std::unique_ptr<Transport> m_transport;
    std::thread m_thread;

    ServerSettings m_settings;
    std::string m_serverTag;
    std::string m_password;     // session thread
    std::string m_outgoing;     // session thread: the queued packet being sent
    std::string m_received;     // session thread: the last packet read
    int64_t m_lastAttemptMs = 0; // session thread
    bool m_hadLink = false;      // session thread: a connection stood before
    int m_activity = 0;          // UI thread (changed inside UI steps only)

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_autoConnect{false};
    std::atomic<bool> m_connectSoon{false};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_connectFailed{false};
    std::atomic<bool> m_pollingEnabled{false};
    std::atomic<bool> m_established{false};
    std::atomic<bool> m_loggedIn{false};
    std::atomic<bool> m_keepReconnecting{false};
    std::atomic<bool> m_reloginRequested{false};
    std::atomic<LinkLoss> m_lastLoss{LinkLoss::None};
    std::atomic<bool> m_answerExpected{false};
    std::atomic<bool> m_sending{false};
    std::atomic<bool> m_receiving{false};
    std::atomic<bool> m_packetAwaited{false};
    std::atomic<bool> m_disconnectRequested{false};
    std::atomic<bool> m_logoutRequested{false};
    std::atomic<bool> m_refusalCloseRequested{false};
    std::atomic<int32_t> m_linkErrors{0};
    std::atomic<int64_t> m_counter{0};
    std::atomic<int64_t> m_lastPollMs{0};
    std::atomic<int64_t> m_lastValidMs{0};
    std::atomic<int64_t> m_lastBytesMs{0}; // the last piece of a frame body that arrived
    std::atomic<int64_t> m_lastQueuedSentMs{0};
};

} // namespace serverlink
