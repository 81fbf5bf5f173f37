#pragma once
// The program's handlers of received packets, keyed by command code.

#include "link/packet.h"

#include <functional>
#include <string_view>
#include <vector>

namespace serverlink {

struct ReceivedPacket
{
    InnerHeader header;
    std::string_view payload; // valid during the handler call only
};

using PacketHandler = std::function<void(const ReceivedPacket&)>;

class DispatchTable
{
public:
    // Replaces any handler of the same command.
    void set(CommandCode command, PacketHandler handler);
    // The handler of the command, or nullptr.
    const PacketHandler* find(CommandCode command) const;

private:
    struct Entry
    {
        CommandCode command;
        PacketHandler handler;
    };
    std::vector<Entry> m_entries; // a program has about twenty; a scan beats hashing here
};

} // namespace serverlink
