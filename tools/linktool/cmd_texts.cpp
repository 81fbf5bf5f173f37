// linktool texts: what the workstation's text table holds after it reloads from a body of
// Cmd_TextTable, as a JSON array of the 801 texts in UTF-8.

#include "command.h"

#include "client/texttable.h"
#include "records/cp1251.h"

#include <nlohmann/json.hpp>

namespace linktool {
namespace {

int runTexts(const std::vector<std::string>& args)
{
    const Options options(args, {});
    client::TextTable table;
    table.reload(readAllStdin());
    nlohmann::json texts = nlohmann::json::array();
    for (int n = 0; n < client::TextTable::Count; ++n)
        texts.push_back(records::cp1251::toUtf8(table.text(n)));
    writeStdout(texts.dump() + "\n");
    return ExitOk;
}

const CommandRegistration textsCommand{{
    "texts",
    "texts",
    "reload the workstation's text table from a text-table body on stdin; prints the 801 texts as JSON",
    runTexts,
}};

} // namespace
} // namespace linktool
