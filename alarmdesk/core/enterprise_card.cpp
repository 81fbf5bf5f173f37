/*
 * Builds the enterprise-card request for a row of the registry's agency list, and reads the
 * answer's texts back in the window's field order. The request resolves row to enterprise index to
 * address, then serialises a "main" table with command, number and ip fields. The reader looks up
 * each of CardFields by name in a copy of the answer.
 */
#include "enterprise_card.h"

#include "records/fieldtypes.h"

namespace alarmdesk {

std::optional<std::string> enterpriseCardRequest(const ObjectRegistry& registry, int agencyRow,
                                                 records::TGFDataS::Clock clock)
{
    const auto& agencies = registry.agencies();
    if (agencyRow < 0 || agencyRow >= static_cast<int>(agencies.size()))
        return std::nullopt;
    const int32_t enterprise = agencies[static_cast<std::size_t>(agencyRow)].enterprise;
    // An agency whose enterprise index is not in the enterprise list gives no request.
    if (!registry.enterprises().contains(enterprise))
        return std::nullopt;
    // Uses the caller's clock when one is set, otherwise the container's default construction.
    records::TGFDataS message = clock ? records::TGFDataS(std::move(clock)) : records::TGFDataS();
    const int main = message.AddTable("main");
    // The first write appends the record; the later fields are set in that record, index 0.
    message.SetText(main, message.AddField(main, "command", 0, records::gfVarText), "Mes_GetDataPred",
                    records::RecordAppend);
    message.AddField(main, "number", 0, records::gfInt64); // stays at its default
    message.SetText(main, message.AddField(main, "ip", 0, records::gfVarText),
                    registry.enterprises().at(enterprise).address, 0);
    return message.Serialize();
}

CardTexts enterpriseCardTexts(const records::TGFDataS& card)
{
    // The container's readers move its current record: read a copy.
    records::TGFDataS copy = card;
    CardTexts texts;
    const int main = copy.TableIndex("main");
    if (main < 0)
        return texts;
    for (std::size_t i = 0; i < CardFields.size(); ++i) {
        const int field = copy.FieldIndex(main, CardFields[i]);
        if (field >= 0)
            texts[i] = copy.GetText(main, field, 0);
    }
    return texts;
}

} // namespace alarmdesk
