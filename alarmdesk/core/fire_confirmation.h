#pragma once
// Confirming a fire: the structured message "Mes_PodTr" ("Mes_PodTrP" for an operator with an own
// fire unit) with the selected object's number and its enterprise's address, queued as a
// Cmd_Message. Sent only while the confirmation button is enabled (the selected object is a fire
// of status 3) and the object's enterprise is in the enterprise list.

#include "object_registry.h"
#include "client/session_port.h"
#include "records/tgfdatas.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace alarmdesk {

class OperatorJournal;

// Queues a message container for the server (the session's queueMessage in the program).
class MessageSender
{
public:
    virtual ~MessageSender() = default;
    virtual bool queueMessage(std::string_view container) = 0;
};

// The program's sender: the container goes into the session's queue as a Cmd_Message.
class SessionMessageSender final : public MessageSender
{
public:
    explicit SessionMessageSender(client::SessionPort& session) : m_session(session) {}
    bool queueMessage(std::string_view container) override
    {
        m_session.queuePacket(serverlink::Cmd_Message, container);
        return true;
    }

private:
    client::SessionPort& m_session;
};

struct FireConfirmation
{
    std::string command; // "Mes_PodTr" or "Mes_PodTrP"
    int64_t number = 0;  // the selected object number
    std::string ip;      // the address of its enterprise (Windows-1251)
};

// What confirming the selected object would send; nullopt when the confirmation button is not
// enabled or the object's enterprise (high half, lowest bit cleared) is not in the list.
std::optional<FireConfirmation> confirmationFor(const ObjectRegistry& registry);

// The container: table "main" with "command" (text), "number" (int64) and "ip" (text).
std::string buildConfirmationMessage(const FireConfirmation& confirmation, records::TGFDataS::Clock clock = {});

// The confirmation button (and Ctrl+Enter): builds and queues the message; false when nothing was
// sent.
bool confirmSelectedFire(const ObjectRegistry& registry, MessageSender& sender, OperatorJournal* journal = nullptr,
                         records::TGFDataS::Clock clock = {});

} // namespace alarmdesk
