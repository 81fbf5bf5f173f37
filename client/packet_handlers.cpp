/*
 * Keeps one handler per command code in a scanned vector. dispatch looks a command up and runs its
 * handler. installInto gives the session a call to dispatch for each command in the profile's
 * order that has a handler here.
 */
#include "client/packet_handlers.h"

#include "link/session.h"

namespace client {

void PacketHandlers::on(serverlink::CommandCode command, Handler handler)
{
    for (Entry& entry : m_entries) {
        if (entry.command == command) {
            entry.handler = std::move(handler);
            return;
        }
    }
    m_entries.push_back({command, std::move(handler)});
}

const PacketHandlers::Handler* PacketHandlers::find(serverlink::CommandCode command) const
{
    for (const Entry& entry : m_entries) {
        if (entry.command == command)
            return &entry.handler;
    }
    return nullptr;
}

bool PacketHandlers::dispatch(serverlink::CommandCode command, std::string_view payload) const
{
    const Handler* handler = find(command);
    if (!handler)
        return false;
    // Only std::exception is caught; the packet still counts as handled, and true is returned.
    try {
        (*handler)(payload);
    } catch (const std::exception&) {
        // A damaged packet costs its own content only.
    }
    return true;
}

void PacketHandlers::installInto(serverlink::cl& session) const
{
    for (serverlink::CommandCode command : session.profile().dispatchOrder) {
        if (!handles(command))
            continue;
        // The lambda holds this, so these handlers must not outlive the PacketHandlers object.
        // Commands registered here but absent from the profile's order are never installed.
        session.setHandler(command, [this, command](const serverlink::ReceivedPacket& packet) {
            dispatch(command, packet.payload);
        });
    }
}

} // namespace client
