/*
 * Sends the operator's confirmation of a fire at the selected object. confirmationFor picks the
 * command by whether an own fire unit is set, and takes the address of the object's enterprise.
 * buildConfirmationMessage serialises these as a "main" table with command, number and ip fields.
 * confirmSelectedFire queues the message and writes the journal line only after the queue accepts
 * it.
 */
#include "fire_confirmation.h"

#include "operator_journal.h"
#include "records/fieldtypes.h"

namespace alarmdesk {

std::optional<FireConfirmation> confirmationFor(const ObjectRegistry& registry)
{
    if (!registry.confirmEnabled() || !registry.hasSelection())
        return std::nullopt;
    const int64_t number = registry.selectedObject();
    // Uses the same even-index folding as EnterpriseList::store, so an odd enterprise number finds
    // its shared entry.
    const int32_t enterprise = enterpriseIndexOf(number) & ~int32_t{1};
    if (!registry.enterprises().contains(enterprise))
        return std::nullopt;
    return FireConfirmation{registry.ownFireUnit() != 0 ? "Mes_PodTrP" : "Mes_PodTr", number,
                            registry.enterprises().at(enterprise).address};
}

std::string buildConfirmationMessage(const FireConfirmation& confirmation, records::TGFDataS::Clock clock)
{
    records::TGFDataS message = clock ? records::TGFDataS(std::move(clock)) : records::TGFDataS();
    const int main = message.AddTable("main");
    const int command = message.AddField(main, "command", 0, records::gfVarText);
    // The first write appends the record, and the later fields are set in that record, index 0.
    message.SetText(main, command, confirmation.command, records::RecordAppend);
    const int number = message.AddField(main, "number", 0, records::gfInt64);
    message.SetInt64(main, number, confirmation.number, 0);
    const int ip = message.AddField(main, "ip", 0, records::gfVarText);
    message.SetText(main, ip, confirmation.ip, 0);
    return message.Serialize();
}

bool confirmSelectedFire(const ObjectRegistry& registry, MessageSender& sender, OperatorJournal* journal,
                         records::TGFDataS::Clock clock)
{
    const std::optional<FireConfirmation> confirmation = confirmationFor(registry);
    if (!confirmation)
        return false;
    // A refused message returns false and leaves no journal line.
    if (!sender.queueMessage(buildConfirmationMessage(*confirmation, std::move(clock))))
        return false;
    if (journal)
        journal->confirmationSent(confirmation->command, confirmation->number, confirmation->ip);
    return true;
}

} // namespace alarmdesk
