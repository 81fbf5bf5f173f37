#pragma once
// Applying a Cmd_TableColumns body to a table, shared by the programs' handlers, linktool, the
// fuzzers and the benchmarks.
//
// Body: the table name (9-byte slot), int32 record count N, int32 column count K, then K column
// blocks (a 33-byte descriptor and, when N > 0, the column's data). The head is refused when the
// body cannot hold what it announces: every record needs at least one byte and every column its
// descriptor. A column that is shorter than announced stops the load; what was read stays.

#include "records/byteio.h"
#include "records/tgfbasec.h"

#include <optional>
#include <string>
#include <string_view>

namespace records {

struct TableColumnsHead
{
    std::string name;
    int32_t recordCount = 0;
    int32_t columnCount = 0;
};

// Whether `remaining` bytes after a head can hold what it announces: every record needs at least
// one byte and every column its descriptor. Checked before anything is sized by the counts.
bool plausibleTableHead(const TableColumnsHead& head, std::size_t remaining);

// Reads the head; nullopt (and the reader failed) when it is short or implausible.
std::optional<TableColumnsHead> readTableColumnsHead(ByteReader& in);

// Sets the table's Count to the head's record count, then reads the column blocks that follow,
// each through AddFieldFromDescriptor and LoadColumn. Leaves `in` after the last block read;
// false when the data stopped early or a descriptor has no column layout. Does not Refresh.
bool loadTableColumns(TGFBaseC& table, const TableColumnsHead& head, ByteReader& in);

// Steps over the column blocks without a table (a name that matches none); false when they are
// malformed.
bool skipTableColumns(const TableColumnsHead& head, ByteReader& in);

// The whole body applied to one table, whatever its name. `consumed` receives the bytes read.
bool applyTableColumns(TGFBaseC& table, std::string_view body, std::size_t* consumed = nullptr);

} // namespace records
