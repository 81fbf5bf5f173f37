#pragma once
// Handlers of structured messages (Cmd_Message), keyed by the message's command name: each
// feature registers the names it answers ("Mes_PutCity", "Mes_PutMap", ...) in one place.

#include "records/tgfdatas.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace client {

class MessageHandlers
{
public:
    // The parsed message and its bytes as they came.
    using Handler = std::function<void(records::TGFDataS& message, std::string_view body)>;

    void on(std::string name, Handler handler);
    // Parses the message and runs the handler of its name; false when no handler has it.
    bool dispatch(std::string_view body) const;

    // The command name of a message: "command" of the first record of its first table.
    static std::string commandOf(records::TGFDataS& message);

private:
    struct Entry
    {
        std::string name;
        Handler handler;
    };
    std::vector<Entry> m_entries;
};

} // namespace client
