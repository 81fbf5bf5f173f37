/*
 * Keeps at most one handler per command code: set replaces a command's existing handler in place
 * or appends a new entry, and find scans the entries linearly.
 */
#include "link/dispatch.h"

namespace serverlink {

void DispatchTable::set(CommandCode command, PacketHandler handler)
{
    for (Entry& entry : m_entries) {
        if (entry.command == command) {
            entry.handler = std::move(handler);
            return;
        }
    }
    m_entries.push_back({command, std::move(handler)});
}

const PacketHandler* DispatchTable::find(CommandCode command) const
{
    for (const Entry& entry : m_entries) {
        // A registered but empty handler reads as absent, the same as a command that was never
        // set.
        if (entry.command == command)
            return entry.handler ? &entry.handler : nullptr;
    }
    return nullptr;
}

} // namespace serverlink
