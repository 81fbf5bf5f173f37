#pragma once
// The program's handlers of received packets, one per command code. The program registers each
// feature's handler here once; installInto() hands the session a handler for every command of
// its profile's order, which is the only list of the commands a program takes.

#include "link/commands.h"

#include <functional>
#include <string_view>
#include <vector>

namespace serverlink {
class cl;
}

namespace client {

class PacketHandlers
{
public:
    using Handler = std::function<void(std::string_view payload)>;

    // One handler per command: a second registration replaces the first.
    void on(serverlink::CommandCode command, Handler handler);
    // Runs the command's handler; false when it has none. A handler that throws loses the rest
    // of its packet, never the session.
    bool dispatch(serverlink::CommandCode command, std::string_view payload) const;
    bool handles(serverlink::CommandCode command) const { return find(command) != nullptr; }
    // Gives the session a handler for every command of its profile's order registered here.
    void installInto(serverlink::cl& session) const;

private:
    const Handler* find(serverlink::CommandCode command) const;

    struct Entry
    {
        serverlink::CommandCode command;
        Handler handler;
    };
    std::vector<Entry> m_entries; // a program has about twenty: a scan is quickest
};

} // namespace client
