#include "link/session.h"

#include "link/frame.h"
#include "link/packet.h"
#include "link/payloads.h"
#include "records/byteio.h"
#include "records/tcryptlib.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <system_error>

namespace serverlink {

namespace {

constexpr std::size_t MaxPasswordLength = 255;

// Whether a queued packet whose answer did not come is sent again. A login is not: its link is
// either answering (and the answer is on its way) or dead, and a new link logs in afresh. A write
// answered with something unreadable may have been carried out, and sent twice could be done
// twice, so it is dropped; the table's pending state then shows that nothing came back.
bool resendable(std::string_view packet, bool brokenAnswer)
{
    const auto view = validatePacket(packet, StartMarks::PacketOrCompressedKind);
    if (!view || view->header.command == Cmd_Login)
        return false;
    return !(brokenAnswer && isWriteRequest(view->header.command));
}

// Blanks and control characters around the typed password do not count.
std::string trimmed(std::string_view text)
{
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

} // namespace

cl::cl(SessionProfile profile, SessionWiring wiring)
    : m_profile(std::move(profile)), m_wiring(std::move(wiring)), m_queue(m_profile.queueSlots)
{
}

cl::~cl()
{
    requestStop();
    join();
}

bool cl::setHandler(CommandCode command, PacketHandler handler)
{
    const auto& order = m_profile.dispatchOrder;
    if (std::find(order.begin(), order.end(), command) == order.end())
        return false;
    m_handlers.set(command, std::move(handler));
    return true;
}

void cl::initialize()
{
    m_settings = readServerSettings(m_wiring.settingsPath, m_profile.startAddressDefault);
    m_serverTag = m_settings.address + "-" + std::to_string(m_settings.port);
    m_stop = false;
    m_connected = false;
}

void cl::start()
{
    initialize();
    m_thread = std::thread([this] { run(); });
}

void cl::run()
{
    while (!m_stop) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    finish();
}

void cl::finish()
{
    try {
        if (m_logoutRequested.exchange(false))
            writeRawLogout();
        if (m_transport)
            m_transport->disconnect();
    } catch (...) {
    }
    m_connected = false;
    m_transport.reset();
}

void cl::requestStop() { m_stop = true; }

void cl::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool cl::queuePacket(CommandCode command, std::string_view payload)
{
    const int64_t counter = m_counter.fetch_add(1);
    return m_queue.put(buildPacket(command, payload, counter));
}

void cl::askToConnect()
{
    m_connectSoon = true;
    m_autoConnect = true;
    if (m_connected && !m_loggedIn)
        m_reloginRequested = true;
}

void cl::cancelConnect()
{
    m_autoConnect = false;
    m_keepReconnecting = false;
}

void cl::logout()
{
    m_autoConnect = false;
    m_keepReconnecting = false;
    m_logoutRequested = true;
}

bool cl::watchdogTick()
{
    if (!m_autoConnect || !m_connected)
        return false;
    if (m_profile.watchdogWaitsForIdleSession && (m_sending || m_receiving))
        return false;
    if (!watchdogExpired())
        return false;
    if (m_profile.watchdogCountsSentPackets)
        m_connected = false;
    // The socket belongs to the session thread: it closes it at the start of its next step, or
    // between two pieces of the frame it is reading.
    m_disconnectRequested = true;
    return true;
}

// Nothing has arrived for the watchdog time: no valid packet, and no piece of a long frame.
bool cl::watchdogExpired() const
{
    int64_t last = std::max<int64_t>(m_lastValidMs, m_lastBytesMs);
    if (m_profile.watchdogCountsSentPackets)
        last = std::max<int64_t>(last, m_lastQueuedSentMs);
    return m_wiring.clock.monotonicMs() - last > m_profile.watchdogIdleMs;
}

void cl::step()
{
    try {
        if (handleRequests())
            return;
        if (m_connected)
            stepConnected();
        else
            stepDisconnected();
    } catch (...) {
        // Nothing that one step meets may end the session thread.
    }
}

bool cl::handleRequests()
{
    bool handled = false;
    if (m_logoutRequested.exchange(false)) {
        writeRawLogout();
        handled = true;
    }
    if (m_reloginRequested.exchange(false)) {
        if (m_connected && !m_loggedIn)
            loseLink(LinkLoss::Relogin);
        handled = true;
    }
    if (m_refusalCloseRequested.exchange(false)) {
        if (m_connected && !m_loggedIn)
            loseLink(LinkLoss::Refused);
        handled = true;
    }
    if (m_disconnectRequested.exchange(false)) {
        loseLink(LinkLoss::Silent); // the watchdog may have cleared `connected` already
        handled = true;
    }
    if (!handled && m_connected && m_profile.watchdogInSession && watchdogExpired()) {
        loseLink(LinkLoss::Silent);
        handled = true;
    }
    return handled;
}

void cl::stepConnected()
{
    // Frames the server sent beyond the answers asked for (a server that repeats an answer) are
    // taken as they arrive, before the next request goes out, so that none of them is read as
    // that request's answer and the program never falls behind the server.
    for (int i = 0; i < MaxWaitingFramesPerStep && m_connected && m_transport && m_transport->bytesWaiting(); ++i)
        receiveAndDispatch(false, false);
    if (!m_connected)
        return;

    const int64_t now = m_wiring.clock.monotonicMs();
    const bool sentQueued = m_queue.take(m_outgoing);
    if (sentQueued) {
        m_lastQueuedSentMs = now;
        if (m_profile.pollRestartsOnSend)
            m_lastPollMs = now;
        sendFrame(m_outgoing);
    }

    bool pollDue = false;
    if (!sentQueued && m_pollingEnabled && now - m_lastPollMs > m_profile.pollIntervalMs) {
        pollDue = true;
        m_lastPollMs = now;
    }
    if (pollDue)
        sendFrame(buildPoll());

    const bool answerExpected = m_answerExpected.exchange(false);
    if (!pollDue && !answerExpected && !sentQueued)
        return;
    receiveAndDispatch(pollDue, sentQueued);
}

void cl::receiveAndDispatch(bool pollDue, bool sentQueued)
{
    FrameStatus status = FrameStatus::NoHeader;
    std::optional<std::string> received = receiveFrame(status);
    std::optional<PacketView> view;
    if (received) {
        m_received = std::move(*received);
        view = validatePacket(m_received, m_profile.startMarks);
    }
    if (!view) {
        if (pollDue && status == FrameStatus::NoHeader && m_profile.unansweredPollLosesLink && m_connected) {
            loseLink(LinkLoss::Silent);
            return;
        }
        // A request without an answer goes out again rather than being lost (see resendable).
        const bool brokenAnswer = received.has_value() || status == FrameStatus::UnknownKind ||
                                  status == FrameStatus::BadLength || status == FrameStatus::InflateError;
        if (sentQueued && m_profile.requeueUnanswered && resendable(m_outgoing, brokenAnswer))
            m_queue.putBack(m_outgoing);
        return;
    }

    m_lastValidMs = m_wiring.clock.monotonicMs();
    if (view->header.command == Cmd_LoginAccepted)
        m_loggedIn = true;
    if (m_profile.validPacketResetsErrors)
        m_linkErrors = 0;
    runUi([this] { advanceActivity(); });
    if (m_packetAwaited.exchange(false))
        runUi([this] { m_wiring.observer.awaitedPacketArrived(); });

    ReceivedPacket packet{view->header, view->payload};
    if (m_profile.emptyPayloadWhenLengthZero && packet.header.length == 0)
        packet.payload = {};
    dispatch(packet);
    // The time the handler took on the user-interface thread is no silence of the server's.
    m_lastValidMs = m_wiring.clock.monotonicMs();
}

void cl::stepDisconnected()
{
    // A link that had logged in is gone, whether the start-up was still loading or the session
    // was established: the program starts over from the login dialog.
    const bool wasEstablished = m_established.exchange(false);
    if (m_loggedIn.exchange(false) || wasEstablished) {
        if (m_profile.reconnectAfterLoss && m_autoConnect)
            m_keepReconnecting = true;
        runUi([this] { m_wiring.observer.sessionLost(); });
    }
    if (!m_autoConnect)
        return;
    const int64_t now = m_wiring.clock.monotonicMs();
    if (now < m_lastAttemptMs)
        m_lastAttemptMs = 0; // the tick counter wrapped
    const bool soon = m_connectSoon.exchange(false);
    if (!soon && now - m_lastAttemptMs <= m_profile.reconnectPauseMs)
        return;
    connectNow(now);
}

void cl::connectNow(int64_t now)
{
    m_lastAttemptMs = now;
    m_lastValidMs = now;
    m_lastBytesMs = now;
    m_connectFailed = false;
    if (m_transport)
        m_transport->disconnect();
    m_transport = m_wiring.makeTransport();
    m_pollingEnabled = false;

    const ServerSettings fresh = readServerSettings(m_wiring.settingsPath, m_profile.reconnectAddressDefault);
    ConnectOptions options;
    options.host = fresh.address;
    options.port = fresh.port;
    options.connectTimeoutMs = m_profile.connectTimeoutMs;
    options.readTimeoutMs = m_profile.readTimeoutMs;

    bool ok = false;
    try {
        ok = m_transport && m_transport->connect(options);
    } catch (...) {
        ok = false;
    }
    m_connectFailed = !ok;
    if (ok) {
        if (m_profile.freshQueuePerLink && m_hadLink)
            m_queue.clear();
        m_hadLink = true;
        m_answerExpected = false;
        m_loggedIn = false;
        m_lastLoss = LinkLoss::None;
        m_connected = true;
        login();
        runUi([this] { advanceActivity(); });
        return;
    }
    m_connected = false;
    if (m_profile.showNoServer) {
        runUi([this] {
            // After a loss the attempts go on by themselves; only an attempt the operator asked
            // for from the dialog stops at the first failure.
            if (m_wiring.observer.connectFailed() && !m_keepReconnecting)
                m_autoConnect = false;
        });
    }
}

void cl::login()
{
    std::string typed;
    runUi([&] { typed = m_wiring.observer.passwordText(); });
    m_password = trimmed(typed).substr(0, MaxPasswordLength);

    std::string cipherText;
    if (!m_password.empty())
        cipherText = records::TCryptLib().EncryptToHex(m_password);
    const std::string payload = buildLoginPayload(m_profile.moduleCode, m_profile.version, cipherText);

    runUi([this] { m_wiring.observer.loginQueued(); });
    queuePacket(Cmd_Login, payload);
    m_answerExpected = true;
    if (m_profile.queueOperatorsAfterLogin)
        queuePacket(Cmd_GetOperators, {});
}

bool cl::sendFrame(std::string_view packet)
{
    if (!m_transport || !m_connected)
        return false;
    m_sending = true;
    const bool written = m_transport->write(frameForSending(packet, m_settings.compression));
    m_sending = false;
    if (written)
        return true;
    ++m_linkErrors;
    if (m_profile.closeOnWriteError)
        loseLink(LinkLoss::Closed);
    else
        checkLinkErrors();
    return false;
}

std::string cl::buildPoll()
{
    if (m_profile.pollKind == PollKind::Updates)
        return buildPacket(Cmd_Updates, {}, 0);
    std::string payload;
    if (m_wiring.pollPayload)
        runUi([&] { payload = m_wiring.pollPayload(); });
    else
        payload = buildStatusPollPayload({});
    return buildPacket(Cmd_StatusPoll, payload, 0);
}

std::optional<std::string> cl::receiveFrame(FrameStatus& status)
{
    status = FrameStatus::NoHeader;
    if (!m_transport || !m_connected)
        return std::nullopt;
    FrameReadOptions options;
    options.headerTimeoutMs = m_profile.frameTimeoutMs;
    // The wait for a header cannot be cancelled, so it ends no later than the watchdog would
    // find the link silent: the loss is then shown within the watchdog's time, not up to a
    // frame time-out after it.
    if (m_profile.watchdogInSession) {
        const int64_t last = std::max<int64_t>(m_lastValidMs, m_lastBytesMs);
        const int64_t untilSilent = last + m_profile.watchdogIdleMs + 1 - m_wiring.clock.monotonicMs();
        options.headerTimeoutMs = static_cast<int>(std::clamp<int64_t>(untilSilent, 1, options.headerTimeoutMs));
    }
    options.pieceTimeoutMs = m_transport->readTimeoutMs();
    options.maxPieceTimeouts = m_profile.maxPieceTimeouts;
    // A stop, or the watchdog finding the link silent, ends a frame that trickles in.
    options.cancelled = [this] {
        return m_stop.load() || m_disconnectRequested.load() || (m_profile.watchdogInSession && watchdogExpired());
    };
    const bool reportProgress = !m_established;
    options.progress = [this, reportProgress](int32_t maximum, int32_t position) {
        m_lastBytesMs = m_wiring.clock.monotonicMs();
        if (reportProgress)
            runUi([&] { m_wiring.observer.frameProgress(maximum, position); });
    };
    m_receiving = true;
    FrameResult frame = readFrame(*m_transport, options);
    m_receiving = false;
    status = frame.status;
    if (frame.status == FrameStatus::Closed) {
        if (m_profile.countReadErrors)
            ++m_linkErrors;
        loseLink(m_stop || m_disconnectRequested || watchdogExpired() ? LinkLoss::Silent : LinkLoss::Closed);
        return std::nullopt;
    }
    if (frame.status != FrameStatus::Packet)
        return std::nullopt;
    return std::move(frame.packet);
}

void cl::dispatch(const ReceivedPacket& packet)
{
    const CommandCode command = packet.header.command;
    const auto& order = m_profile.dispatchOrder;
    if (std::find(order.begin(), order.end(), command) == order.end())
        return; // a code the program does not know is ignored
    if (command == Cmd_Kick) {
        kick();
        return;
    }
    if (command == Cmd_DisconnectRequest) {
        answerDisconnectRequest(packet.header);
        return;
    }
    const PacketHandler* handler = m_handlers.find(command);
    if (!handler)
        return;
    runUi([&] {
        try {
            (*handler)(packet);
        } catch (...) {
            // A handler that fails on a bad packet leaves the session running.
        }
    });
}

void cl::answerDisconnectRequest(const InnerHeader& request)
{
    if (m_profile.disconnectReply == DisconnectRequestReply::AckThenDisconnect) {
        InnerHeader ack = request;
        ack.command = Cmd_DisconnectAck;
        std::string raw;
        records::ByteWriter out(raw);
        writeInnerHeader(out, ack);
        m_sending = true;
        m_transport->write(raw); // a failed write changes nothing: the link is closed anyway
        m_sending = false;
        loseLink(LinkLoss::DisconnectRequested);
    } else {
        // No answer: the client is dropped and the next attempt waits the full pause.
        m_linkErrors = 0;
        loseLink(LinkLoss::DisconnectRequested);
        m_transport.reset();
    }
    runUi([this] { m_wiring.observer.stateChanged(); });
}

void cl::kick()
{
    m_autoConnect = false;
    m_keepReconnecting = false;
    loseLink(LinkLoss::Kicked);
    runUi([this] { m_wiring.observer.stateChanged(); });
}

void cl::closeLink()
{
    const bool wasOpen = m_transport && m_transport->connected();
    if (m_transport)
        m_transport->disconnect();
    m_connected = false;
    if (wasOpen)
        runUi([this] { advanceActivity(); });
}

// The link is closed for `reason`; the next attempt waits the whole reconnect pause from now, so
// a server that sends its clients away does not see them all back in the same instant.
void cl::loseLink(LinkLoss reason)
{
    m_lastLoss = reason;
    m_lastAttemptMs = m_wiring.clock.monotonicMs();
    closeLink();
}

void cl::checkLinkErrors()
{
    if (m_profile.maxLinkErrors > 0 && m_linkErrors > m_profile.maxLinkErrors)
        closeLink();
}

void cl::writeRawLogout()
{
    if (!m_transport || !m_transport->connected())
        return;
    std::string raw;
    records::ByteWriter out(raw);
    InnerHeader header;
    header.command = Cmd_Logout;
    writeInnerHeader(out, header);
    m_sending = true;
    m_transport->write(raw);
    m_sending = false;
    loseLink(LinkLoss::Logout);
}

void cl::runUi(const UiStep& step) { m_wiring.ui.run(step); }

void cl::advanceActivity()
{
    m_activity = m_activity >= m_profile.activityMax ? m_profile.activityMin : m_activity + 1;
    if (m_activity < m_profile.activityMin)
        m_activity = m_profile.activityMin;
    m_wiring.observer.linkActivity(m_activity);
}

} // namespace serverlink
