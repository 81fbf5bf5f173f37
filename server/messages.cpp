/*
 * Builds the serialized TGFDataS containers sent to workstations, and reads the command name back
 * out of a received one. Each message starts with table "main" holding "command"; the larger
 * messages first build an inner container, serialize it, and store those bytes in a block field of
 * table "data". Every container gets oleNow as its clock through newContainer. Records are written
 * by opening one with RecordAppend and filling the remaining fields with RecordCurrent, so the
 * field that appends must always come first.
 */
#include "messages.h"

#include "clock.h"
#include "geography.h"
#include "names.h"
#include "random.h"

#include "records/cp1251.h"

#include "records/fieldtypes.h"
#include "records/tgfdatas.h"

#include <vector>

namespace msgserver {
namespace {

using records::TGFDataS;
using records::gfBlock;
using records::gfInteger;
using records::gfVarText;

// Every container built here is constructed with a callable that returns oleNow().
TGFDataS newContainer()
{
    return TGFDataS([] { return oleNow(); });
}

// Table "main" with the message's command name: every structured message starts with it.
void addCommand(TGFDataS& message, std::string_view command)
{
    // Variable-text fields are declared with width 0 and integers with width 4, here and below.
    const int main = message.AddTable("main");
    const int field = message.AddField(main, "command", 0, gfVarText);
    message.SetText(main, field, command, records::RecordAppend);
}

// Table "data" with one record whose block field holds a whole nested container.
void addNested(TGFDataS& message, std::string_view field, const std::string& nested)
{
    const int data = message.AddTable("data");
    // The block field is declared with exactly the nested container's byte length.
    const int block = message.AddField(data, field, static_cast<int>(nested.size()), gfBlock);
    message.SetBlock(data, block, nested, records::RecordAppend);
}

// A copy of a geography table with the fields the region tree reads: numbers and the name.
void copyGeography(TGFDataS& out, const ServerTable& table, std::initializer_list<const char*> numbers)
{
    // One record per row that is not deleted. The name is set first with RecordAppend to open the
    // record, then each listed integer is written into that same record.
    const int t = out.AddTable(table.name());
    std::vector<std::pair<int, const Column*>> fields;
    for (const char* name : numbers)
        fields.emplace_back(out.AddField(t, name, 4, gfInteger), table.find(name));
    const int nameField = out.AddField(t, "name", 0, gfVarText);
    const Column* names = table.find("name");
    for (std::size_t row = 0; row < table.rowCount(); ++row) {
        if (table.isDeleted(row))
            continue;
        out.SetText(t, nameField, names->text(row), records::RecordAppend);
        for (const auto& [field, column] : fields)
            out.SetInteger(t, field, static_cast<int32_t>(column->integer(row)), records::RecordCurrent);
    }
}

} // namespace

// If no city matches enterprise.cityNumber, region and city stay empty and the telephone code
// stays "000". Geography names are converted from UTF-8 to CP1251.
std::string enterpriseCardMessage(const Enterprise& enterprise)
{
    // The city of the station gives the region, the city's name and its telephone code.
    std::string region, city, code = "000";
    for (const geography::City& c : geography::cities()) {
        if (c.number != enterprise.cityNumber)
            continue;
        city = records::cp1251::fromUtf8(c.name);
        code = c.phoneCode;
        // Every region with the city's region number is scanned, so when several match, the last
        // one's name is kept.
        for (const geography::Region& r : geography::regions()) {
            if (r.number == c.region)
                region = records::cp1251::fromUtf8(r.name);
        }
    }
    // The rest is made up, the same for the same enterprise every time.
    static const NameBook names;
    // Seeded only from the enterprise number, so the same enterprise gets the same made-up texts
    // on every call.
    Random random(0xCA4Dull ^ static_cast<uint64_t>(enterprise.number));
    auto address = [&] { std::string s; names.streetAddress(random, s); return s; };
    auto phone = [&] { std::string s; names.phone(random, code, s); return s; };
    // A braced list runs its initializers in order, so the random draws always happen in this
    // field order; reordering fields or adding draws changes every generated text after that
    // point.
    const std::pair<const char*, std::string> fields[] = {
        {"region", region},
        {"descorg", enterprise.title},
        {"city", city},
        {"address", address()},
        {"tel", phone() + ", " + phone()},
        {"r_fio", names.personName(random)},
        {"r_tel", phone()},
        {"o_fio", names.personName(random)},
        {"o_tel", phone()},
        {"addr_d", address()},
        {"tel_d", phone()},
        {"ip", enterprise.address},
    };
    TGFDataS card = newContainer();
    const int main = card.AddTable("main");
    std::vector<int> columns;
    for (const auto& field : fields)
        columns.push_back(card.AddField(main, field.first, 0, gfVarText));
    // Only the first text passes RecordAppend, so all twelve texts are written into the card's
    // single record.
    for (std::size_t i = 0; i < columns.size(); ++i)
        card.SetText(main, columns[i], fields[i].second, i == 0 ? records::RecordAppend : 0);
    TGFDataS message = newContainer();
    addCommand(message, Message_Card);
    addNested(message, "pred", card.Serialize());
    return message.Serialize();
}

// One record per enterprise, in the world's order; a world without enterprises gives the table
// with no records.
std::string globalClientsMessage(const World& world)
{
    TGFDataS clients = newContainer();
    const int t = clients.AddTable("clients");
    // Field 1 the enterprise number, fields 2 to 5 its texts: the workstation reads them by position.
    const int number = clients.AddField(t, "number", 4, gfInteger);
    const int address = clients.AddField(t, "address", 0, gfVarText);
    const int title = clients.AddField(t, "name", 0, gfVarText);
    const int agency = clients.AddField(t, "nameoa", 0, gfVarText);
    const int city = clients.AddField(t, "city", 0, gfVarText);
    for (const Enterprise& e : world.enterprises()) {
        // The number opens each record, and the four texts are then written into it.
        clients.SetInteger(t, number, e.number, records::RecordAppend);
        clients.SetText(t, address, e.address, records::RecordCurrent);
        clients.SetText(t, title, e.title, records::RecordCurrent);
        clients.SetText(t, agency, e.agency, records::RecordCurrent);
        clients.SetText(t, city, e.cityText, records::RecordCurrent);
    }
    TGFDataS message = newContainer();
    addCommand(message, Message_GlobalClients);
    addNested(message, "pred", clients.Serialize());
    return message.Serialize();
}

// Any of the three geography tables missing from the world is left out of the nested container.
// The outer message has both a "data" block field named "city" and a separate table "city" holding
// the workplace's own city text.
std::string cityMessage(const World& world, std::string_view ownCityText)
{
    TGFDataS geography = newContainer();
    if (const ServerTable* fo = world.table(Table_Districts))
        copyGeography(geography, *fo, {"number"});
    if (const ServerTable* region = world.table(Table_Regions))
        copyGeography(geography, *region, {"number", "numberfo"});
    if (const ServerTable* city = world.table(Table_Cities))
        copyGeography(geography, *city, {"number", "numberr"});

    TGFDataS message = newContainer();
    addCommand(message, Message_City);
    addNested(message, "city", geography.Serialize());
    const int own = message.AddTable("city");
    const int name = message.AddField(own, "name", 0, gfVarText);
    message.SetText(own, name, ownCityText, records::RecordAppend);
    return message.Serialize();
}

std::string mapListMessage(const std::vector<MapListing>& maps)
{
    TGFDataS message = newContainer();
    addCommand(message, Message_MapList);
    const int t = message.AddTable("maps");
    const int file = message.AddField(t, "file", 0, gfVarText);
    const int desc = message.AddField(t, "desc", 0, gfVarText);
    // A map's file and description share one record: file opens it, desc fills it.
    for (const MapListing& map : maps) {
        message.SetText(t, file, map.file, records::RecordAppend);
        message.SetText(t, desc, map.desc, records::RecordCurrent);
    }
    return message.Serialize();
}

std::string mapMessage(std::string_view file, std::string_view picture)
{
    TGFDataS message = newContainer();
    addCommand(message, Message_Map);
    const int t = message.AddTable("map");
    // The block is declared with the picture's size and written before the file name, because it
    // opens the record.
    const int map = message.AddField(t, "map", static_cast<int>(picture.size()), gfBlock);
    const int name = message.AddField(t, "file", 0, gfVarText);
    message.SetBlock(t, map, picture, records::RecordAppend);
    message.SetText(t, name, file, records::RecordCurrent);
    return message.Serialize();
}

std::string mapNotFoundMessage()
{
    TGFDataS message = newContainer();
    addCommand(message, Message_MapNotFound);
    return message.Serialize();
}

// Parses into an empty container and reads the text at table 0, field 1, record 0. This is where
// addCommand puts "command", since every builder above adds table "main" first and "command" as
// its first field.
std::string messageCommand(std::string_view payload)
{
    TGFDataS message;
    message.Parse(payload);
    return message.GetText(0, 1, 0);
}

} // namespace msgserver
