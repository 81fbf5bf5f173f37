/*
 * Maps command names to handlers in a vector scanned in order. dispatch parses a message, reads
 * its name with commandOf and calls the first handler with that name.
 */
#include "client/message_handlers.h"

namespace client {

void MessageHandlers::on(std::string name, Handler handler)
{
    // A name already present has its handler replaced, so each name keeps one entry.
    for (Entry& entry : m_entries) {
        if (entry.name == name) {
            entry.handler = std::move(handler);
            return;
        }
    }
    m_entries.push_back({std::move(name), std::move(handler)});
}

std::string MessageHandlers::commandOf(records::TGFDataS& message)
{
    // A message with no tables has no command and gives an empty name.
    if (message.TableCount() == 0)
        return {};
    return message.GetText(0, message.FieldIndex(0, "command"), 0);
}

bool MessageHandlers::dispatch(std::string_view body) const
{
    records::TGFDataS message;
    message.Parse(body);
    const std::string name = commandOf(message);
    for (const Entry& entry : m_entries) {
        if (entry.name == name) {
            entry.handler(message, body);
            return true;
        }
    }
    return false;
}

} // namespace client
