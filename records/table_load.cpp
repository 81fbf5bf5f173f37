/*
 * Reads a Cmd_TableColumns body into a table. The head is read first and checked against the bytes
 * left. For each column block, the descriptor creates a field through AddFieldFromDescriptor and
 * LoadColumn reads that field's data from the same reader. On failure the functions return false,
 * and the reader's position shows how far the read got.
 */
#include "records/table_load.h"

namespace records {

bool plausibleTableHead(const TableColumnsHead& head, std::size_t remaining)
{
    // The counts are checked to be non-negative before they are widened, so the column product
    // cannot overflow in 64 bits. Ten records with nine bytes left are refused, and so are records
    // with no columns.
    return head.recordCount >= 0 && head.columnCount >= 0 && uint64_t(head.recordCount) <= remaining &&
           uint64_t(head.columnCount) * TableDescriptorSize <= remaining &&
           (head.recordCount == 0 || head.columnCount > 0);
}

std::optional<TableColumnsHead> readTableColumnsHead(ByteReader& in)
{
    TableColumnsHead head;
    head.name = in.fixedText(TableNameSlot);
    head.recordCount = in.i32();
    head.columnCount = in.i32();
    if (!in.ok())
        return std::nullopt;
    if (!plausibleTableHead(head, in.remaining())) {
        // Failing the reader as well lets callers that look only at the reader see the refusal.
        in.fail();
        return std::nullopt;
    }
    return head;
}

bool loadTableColumns(TGFBaseC& table, const TableColumnsHead& head, ByteReader& in)
{
    // The count is set before any column is read and stays when a later column fails.
    table.SetCount(head.recordCount);
    for (int32_t column = 0; column < head.columnCount; ++column) {
        const FieldDescriptor descriptor = readTableDescriptor(in);
        if (!in.ok())
            return false;
        FieldGFB* field = table.AddFieldFromDescriptor(descriptor);
        if (!field) {
            in.fail(); // a code without a column layout: the rest cannot be found
            return false;
        }
        if (!table.LoadColumn(*field, in))
            return false;
    }
    return true;
}

bool skipTableColumns(const TableColumnsHead& head, ByteReader& in)
{
    // A scratch table reads exactly what a real one would; its storage is backed by the body.
    TGFBaseC scratch(RangeChecks::KeepLowOrderBytes);
    return loadTableColumns(scratch, head, in);
}

bool applyTableColumns(TGFBaseC& table, std::string_view body, std::size_t* consumed)
{
    ByteReader in(body);
    const auto head = readTableColumnsHead(in);
    const bool complete = head && loadTableColumns(table, *head, in);
    // The position is reported on failure too, up to where reading stopped.
    if (consumed)
        *consumed = in.pos();
    return complete;
}

} // namespace records
