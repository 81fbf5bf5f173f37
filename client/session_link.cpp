/*
 * Forwards each SessionPort call to the session object, turning a poll delay into a backdated
 * last-poll time and calling the watchdog callback only when a tick reports that the link was
 * closed.
 */
#include "client/session_link.h"

namespace client {

namespace {
// "At once" is a last poll long enough ago for any poll interval.
constexpr int64_t PollDueAtOnceMs = 100000;
} // namespace

SessionLink::SessionLink(serverlink::cl& session, const records::Clock& clock, std::function<void()> linkClosedByWatchdog)
    : m_session(session), m_clock(clock), m_linkClosedByWatchdog(std::move(linkClosedByWatchdog))
{
}

void SessionLink::queuePacket(serverlink::CommandCode command, std::string_view payload)
{
    m_session.queuePacket(command, payload);
}

void SessionLink::requestAnswer()
{
    m_session.requestAnswer();
}

bool SessionLink::queueEmpty() const
{
    return m_session.queueIsEmpty();
}

void SessionLink::pollAfter(int delayMs)
{
    const int64_t now = m_clock.monotonicMs();
    // The last-poll time is backdated so that it becomes one interval old after delayMs: with a
    // 1000 ms interval and a 200 ms delay it is set to now minus 800. A delay of 0 or less
    // backdates it by 100000 ms instead.
    if (delayMs <= 0)
        m_session.setLastPollTime(now - PollDueAtOnceMs);
    else
        m_session.setLastPollTime(now - m_session.profile().pollIntervalMs + delayMs);
}

bool SessionLink::autoConnect() const
{
    return m_session.autoConnect();
}

void SessionLink::clearAutoConnect()
{
    m_session.cancelConnect();
}

bool SessionLink::connected() const
{
    return m_session.connected();
}

void SessionLink::closeAfterRefusal()
{
    m_session.closeAfterRefusal();
}

void SessionLink::establish()
{
    m_session.setPollingEnabled(true);
    m_session.setSessionEstablished(true);
    pollAfter(0);
}

void SessionLink::watchdog()
{
    if (m_session.watchdogTick() && m_linkClosedByWatchdog)
        m_linkClosedByWatchdog();
}

} // namespace client
