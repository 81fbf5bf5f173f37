// The two numbered text tables on arbitrary bodies: the workstation's (Cmd_GetTextTable answer,
// "res<n>=<text>" lines) and the administration tool's (Cmd_AdminTextTable: an int32 count, then
// the lines). Every number reads, none outside the table has a text, the administration table
// never holds more than its bound of texts or a text longer than its line, and loading the same
// body twice gives the same table.

#include "client/texttable.h"
#include "users/core/admin_texts.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);

    client::TextTable texts;
    texts.reload(body);
    if (texts.arrived() != !body.empty())
        std::abort();
    client::TextTable twice;
    twice.reload(body);
    twice.reload(body);
    for (int n = 0; n < client::TextTable::Count; ++n) {
        if (texts.text(n) != twice.text(n))
            std::abort();
    }
    if (!texts.text(-1).empty() || !texts.text(client::TextTable::Count).empty())
        std::abort();

    users::AdminTexts admin;
    admin.load(body);
    if (admin.size() < 0 || admin.size() > users::AdminTexts::MaxCount)
        std::abort();
    users::AdminTexts adminTwice;
    adminTwice.load(body);
    adminTwice.load(body);
    if (adminTwice.size() != admin.size())
        std::abort();
    for (int n = -1; n <= admin.size(); ++n) {
        const std::string& text = admin.text(n);
        if (text != adminTwice.text(n))
            std::abort();
        if ((n < 0 || n >= admin.size()) && !text.empty())
            std::abort();
        if (text.size() > users::AdminTexts::LineCapacity && n > users::AdminTexts::DefaultCount)
            std::abort();
    }
    return 0;
}
