#include "messages.h"

#include "clock.h"

#include "records/fieldtypes.h"
#include "records/tgfdatas.h"

namespace msgserver {
namespace {

using records::TGFDataS;
using records::gfBlock;
using records::gfInteger;
using records::gfVarText;

TGFDataS newContainer()
{
    return TGFDataS([] { return oleNow(); });
}

// Table "main" with the message's command name: every structured message starts with it.
void addCommand(TGFDataS& message, std::string_view command)
{
    const int main = message.AddTable("main");
    const int field = message.AddField(main, "command", 0, gfVarText);
    message.SetText(main, field, command, records::RecordAppend);
}

// Table "data" with one record whose block field holds a whole nested container.
void addNested(TGFDataS& message, std::string_view field, const std::string& nested)
{
    const int data = message.AddTable("data");
    const int block = message.AddField(data, field, static_cast<int>(nested.size()), gfBlock);
    message.SetBlock(data, block, nested, records::RecordAppend);
}

// A copy of a geography table with the fields the region tree reads: numbers and the name.
void copyGeography(TGFDataS& out, const ServerTable& table, std::initializer_list<const char*> numbers)
{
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

std::string messageCommand(std::string_view payload)
{
    TGFDataS message;
    message.Parse(payload);
    return message.GetText(0, 1, 0);
}

} // namespace msgserver
