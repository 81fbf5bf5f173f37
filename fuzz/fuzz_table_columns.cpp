// Fuzz harness: a Cmd_TableColumns body applied to a table in both range modes, then the view
// rebuilt, sorted and every value read as text.

#include "records/table_load.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void exercise(records::RangeChecks checks, std::string_view body)
{
    records::TGFBaseC table(checks);
    records::applyTableColumns(table, body);
    table.Refresh();
    if (table.FieldCount() > 2) {
        table.SetSort(table.Field(2).Name());
        table.SetSorted(true);
    }
    for (int row = 1; row <= table.Count() && row <= 64; ++row) {
        for (std::size_t f = 0; f < table.FieldCount(); ++f) {
            records::FieldGFB* field = table.FieldAt(static_cast<int>(f) + 1, row);
            (void)field->AsString();
            (void)field->GetBlock();
            try {
                (void)field->AsInteger();
                (void)field->AsFloat();
            } catch (const std::exception&) {
                // range and conversion errors are the administration tool's expected answers
            }
        }
    }
    // A second load of the same body reuses the fields.
    records::applyTableColumns(table, body);
    table.Refresh();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    exercise(records::RangeChecks::Raise, body);
    exercise(records::RangeChecks::KeepLowOrderBytes, body);
    return 0;
}
