/*
 * Decodes the server's structured list messages. Each decoder parses the outer container, takes
 * the inner container out of a block field of table "data", and reads its tables by name into
 * plain structures. Both decoders work only on containers of their own, so they share no state.
 */
#include "server_lists.h"

#include "records/tgfdatas.h"

namespace alarmdesk {
namespace {

// The container held in block field `field` of the first record of table "data".
bool innerContainer(records::TGFDataS& outer, std::string_view field, records::TGFDataS& inner)
{
    const int data = outer.TableIndex("data");
    const int column = outer.FieldIndex(data, field);
    std::string bytes;
    // Short-circuit evaluation keeps GetBlock from ever being called with a negative table or
    // field index.
    if (data < 0 || column < 0 || !outer.GetBlock(data, column, 0, bytes))
        return false;
    // A true result means only that the block was read; callers still look up their tables in the
    // inner container.
    inner.Parse(bytes);
    return true;
}

int32_t integerField(records::TGFDataS& c, int table, std::string_view name, int record)
{
    return c.GetInteger(table, c.FieldIndex(table, name), record);
}

std::string textField(records::TGFDataS& c, int table, std::string_view name, int record)
{
    return c.GetText(table, c.FieldIndex(table, name), record);
}

} // namespace

std::optional<EnterpriseList> decodeEnterpriseList(std::string_view messageBody)
{
    records::TGFDataS outer;
    outer.Parse(messageBody);
    records::TGFDataS inner;
    // Without the block field "pred" there is nothing to decode, and the caller keeps its current
    // list.
    if (!innerContainer(outer, "pred", inner))
        return std::nullopt;
    const int clients = inner.TableIndex("clients");
    if (clients < 0)
        return std::nullopt;
    EnterpriseList list;
    // Clients are read by field position, not by name, so their columns must arrive in this order.
    const int records = inner.RecordCount(clients);
    for (int r = 0; r < records; ++r) {
        // Field 1 is the enterprise number, fields 2 to 5 its four texts.
        const int32_t number = inner.GetInteger(clients, 1, r);
        list.store(number, stru_pred{inner.GetText(clients, 2, r), inner.GetText(clients, 3, r),
                                     inner.GetText(clients, 4, r), inner.GetText(clients, 5, r)});
    }
    return list;
}

CityMessage decodeCityMessage(std::string_view messageBody)
{
    CityMessage message;
    records::TGFDataS outer;
    outer.Parse(messageBody);
    const int ownCity = outer.TableIndex("city");
    // The own city comes from the outer container, so it is filled in even when the inner
    // container is missing.
    if (ownCity >= 0 && outer.RecordCount(ownCity) > 0)
        message.ownCityText = textField(outer, ownCity, "name", 0);

    records::TGFDataS inner;
    // Without the inner container the message carries only the own city text and an empty
    // geography.
    if (!innerContainer(outer, "city", inner))
        return message;
    Geography& g = message.geography;
    // Each table is optional, and an absent one leaves its vector empty, so the tree gets no nodes
    // of that kind.
    if (const int fo = inner.TableIndex("fo"); fo >= 0) {
        for (int r = 0; r < inner.RecordCount(fo); ++r)
            g.fo.push_back({integerField(inner, fo, "number", r), textField(inner, fo, "name", r)});
    }
    if (const int region = inner.TableIndex("region"); region >= 0) {
        for (int r = 0; r < inner.RecordCount(region); ++r)
            g.regions.push_back({integerField(inner, region, "number", r), integerField(inner, region, "numberfo", r),
                                 textField(inner, region, "name", r)});
    }
    if (const int city = inner.TableIndex("city"); city >= 0) {
        for (int r = 0; r < inner.RecordCount(city); ++r)
            g.cities.push_back({integerField(inner, city, "number", r), integerField(inner, city, "numberr", r),
                                textField(inner, city, "name", r)});
    }
    return message;
}

} // namespace alarmdesk
