#pragma once
// What the session tells the program around it. Every call is made inside a UI step, so it runs
// on the user-interface thread while the session thread waits. Each has a default that does
// nothing, so a program (or a test) overrides only what it shows.

#include <cstdint>
#include <string>

namespace serverlink {

class SessionObserver
{
public:
    virtual ~SessionObserver() = default;
    // The link-activity counter advanced to `counter`.
    virtual void linkActivity(int /*counter*/) {}
    // A connection attempt failed. True when someone was shown it and now decides what to do:
    // the session then stops connecting until it is asked again.
    virtual bool connectFailed() { return false; }
    // The login was queued.
    virtual void loginQueued() {}
    // The password as typed (Windows-1251), asked for at every login.
    virtual std::string passwordText() { return {}; }
    // Reception of a frame before the session is established: bytes so far of `maximum`.
    virtual void frameProgress(int32_t /*maximum*/, int32_t /*position*/) {}
    // A link that had logged in went down: the program starts over from its login.
    virtual void sessionLost() {}
    // The session's state changed by the server's order (kick, disconnect request).
    virtual void stateChanged() {}
    // A valid packet arrived after awaitPacket() was called.
    virtual void awaitedPacketArrived() {}
};

} // namespace serverlink
