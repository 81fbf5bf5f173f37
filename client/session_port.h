#pragma once
// What the workstation's logic asks of the session thread. The program connects it to the real
// session; unit tests record the calls.

#include "link/commands.h"

#include <string_view>

namespace client {

class SessionPort
{
public:
    virtual ~SessionPort() = default;

    // Builds the packet with the next counter and puts it in the send queue (dropped when full).
    virtual void queuePacket(serverlink::CommandCode command, std::string_view payload) = 0;
    // The next step reads an answer even if it sent nothing.
    virtual void requestAnswer() = 0;
    virtual bool queueEmpty() const = 0;
    // The next status poll falls due after `delayMs` (0 = at once).
    virtual void pollAfter(int delayMs) = 0;
    virtual bool autoConnect() const = 0;
    virtual void clearAutoConnect() = 0;
    virtual bool connected() const = 0;
    // A refused login: the link closes and auto-connect stays, so a new attempt follows later.
    virtual void closeAfterRefusal() {}
    // The start-up finished: polling on, session established, the first poll due at once.
    virtual void establish() = 0;
    // The one-second watchdog: drops a connection that has been silent for too long.
    virtual void watchdog() = 0;
};

} // namespace client
