// linktool table: the view of a server table after column loads, record images and deletion
// notices, applied the way the administration tool's handlers apply them.
//
// stdin: packets back to back (18-byte inner header and body, no transport header) of the
// commands Cmd_TableColumns, Cmd_RecordPut and Cmd_RecordDeleted, all for one table (the first
// packet names it; packets for other tables are ignored, as a handler ignores unknown names).
// stdout: {"name":"..","count":N,"fields":[".."],"rows":[["text",...],...]}, the text form of
// every field of every record in view order, UTF-8. A packet whose body is malformed is applied
// as far as it goes, as the handlers do; the output still follows, and the exit status is 1.

#include "command.h"

#include "link/commands.h"
#include "link/packet.h"
#include "records/cp1251.h"
#include "records/table_load.h"
#include "records/tgfbasec.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace linktool {

namespace {

using Json = nlohmann::ordered_json;
using records::ByteReader;
using records::TGFBaseC;

// Applies one packet body; false when it was malformed.
bool applyPacket(TGFBaseC& table, serverlink::CommandCode command, std::string_view body, std::string& problem)
{
    ByteReader in(body);
    const std::string name = in.fixedText(records::TableNameSlot);
    if (!in.ok()) {
        problem = "body shorter than a table name";
        return false;
    }
    if (table.NameTable().empty())
        table.SetNameTable(name);
    if (name != table.NameTable()) {
        problem = "ignored: names another table";
        return true;
    }
    bool complete = true;
    if (command == serverlink::Cmd_TableColumns) {
        ByteReader columns(body);
        const auto head = records::readTableColumnsHead(columns);
        complete = head && records::loadTableColumns(table, *head, columns);
    } else if (command == serverlink::Cmd_RecordPut) {
        const int32_t index = in.i32();
        complete = in.ok() && table.ApplyRecordImage(index, body);
    } else if (command == serverlink::Cmd_RecordDeleted) {
        const int32_t key = in.i32();
        complete = in.ok();
        if (complete)
            table.MarkDeleted(key);
    } else {
        problem = "ignored: not a table command";
        return true;
    }
    table.Refresh();
    table.SetFlagRefresh(true);
    if (!complete)
        problem = "malformed body, applied as far as it goes";
    return complete;
}

Json viewAsJson(TGFBaseC& table)
{
    using records::cp1251::toUtf8;
    Json out;
    out["name"] = toUtf8(table.NameTable());
    out["count"] = table.Count();
    Json fields = Json::array();
    for (std::size_t f = 0; f < table.FieldCount(); ++f)
        fields.push_back(toUtf8(table.Field(f).Name()));
    out["fields"] = fields;
    Json rows = Json::array();
    for (int row = 1; row <= table.Count(); ++row) {
        Json cells = Json::array();
        for (std::size_t f = 0; f < table.FieldCount(); ++f)
            cells.push_back(toUtf8(table.FieldAt(static_cast<int>(f) + 1, row)->AsString()));
        rows.push_back(cells);
    }
    out["rows"] = rows;
    return out;
}

int runTable(const std::vector<std::string>& args)
{
    const Options options(args, {"--sort"});
    const std::string input = readAllStdin();
    TGFBaseC table(records::RangeChecks::Raise);
    table.SetName("table");
    bool allGood = true;
    ByteReader in(input);
    for (int packet = 1; !in.atEnd(); ++packet) {
        const auto header = serverlink::readInnerHeader(in);
        if (!header || header->startMark != serverlink::PacketStartMark ||
            header->endMark != serverlink::PacketEndMark || header->length < 0 ||
            !in.has(static_cast<std::size_t>(header->length))) {
            std::cerr << "linktool table: packet " << packet << ": bad inner header or length\n";
            allGood = false;
            break;
        }
        std::string problem;
        const std::string_view body = in.bytes(static_cast<std::size_t>(header->length));
        allGood = applyPacket(table, header->command, body, problem) && allGood;
        if (!problem.empty())
            std::cerr << "linktool table: packet " << packet << ": " << problem << "\n";
    }
    if (const auto sort = options.value("--sort")) {
        table.SetSort(records::cp1251::fromUtf8(*sort));
        table.SetSorted(true);
    }
    writeStdout(viewAsJson(table).dump() + "\n");
    return allGood ? ExitOk : ExitBadData;
}

CommandRegistration reg{{"table", "table [--sort FIELD]",
                         "apply table packets (columns, record images, deletions) from stdin; print the view as JSON",
                         runTable}};

} // namespace

} // namespace linktool
