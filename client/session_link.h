#pragma once
// The one adapter from the session thread to a program's logic: the SessionPort the logic talks
// to, carried out on the real session.

#include "client/session_port.h"

#include "records/clock.h"
#include "link/session.h"

#include <functional>

namespace client {

class SessionLink final : public SessionPort
{
public:
    // `linkClosedByWatchdog` runs when the watchdog found the link silent and closes it.
    SessionLink(serverlink::cl& session, const records::Clock& clock, std::function<void()> linkClosedByWatchdog = {});

    void queuePacket(serverlink::CommandCode command, std::string_view payload) override;
    void requestAnswer() override;
    bool queueEmpty() const override;
    void pollAfter(int delayMs) override;
    bool autoConnect() const override;
    void clearAutoConnect() override;
    bool connected() const override;
    void closeAfterRefusal() override;
    void establish() override;
    void watchdog() override;

private:
    serverlink::cl& m_session;
    const records::Clock& m_clock;
    std::function<void()> m_linkClosedByWatchdog;
};

} // namespace client
