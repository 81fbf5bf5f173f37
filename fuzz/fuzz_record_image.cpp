// Fuzz harness: a record image applied to a loaded table holding every column code, then the
// view rebuilt and every value of the imaged record read.

#include "records/byteio.h"
#include "records/table_load.h"
#include "fuzz/table_seeds.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string tableBody = fuzzseeds::everyCodeTable();
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    records::TGFBaseC table(records::RangeChecks::KeepLowOrderBytes);
    records::applyTableColumns(table, tableBody);
    records::ByteReader in(image);
    in.skip(records::TableNameSlot);
    const int32_t index = in.i32();
    table.ApplyRecordImage(index, image);
    table.MarkDeleted(11);
    table.Refresh();
    const int record = index < table.TotalCount() ? index + 1 : 1;
    for (std::size_t f = 0; f < table.FieldCount(); ++f) {
        records::FieldGFB* field = table.FieldAtRecord(static_cast<int>(f) + 1, record);
        (void)field->AsString();
        (void)field->AsInteger();
        (void)field->AsDateTime();
    }
    return 0;
}
