#pragma once
// Server tables on the wire: the body of a column update (`Cmd_TableColumns`) and the record image
// of one record (`Cmd_RecordPut`), laid out as the clients' table engine reads them.
//
// A client keeps one text pool per gfVarText field and a record image places a text at an offset
// of that pool, resizing the pool to the length the image gives. So the server keeps, for each
// client and each text field of a table it loaded, the length of the client's pool: a column
// update sets it to the packed pool it carries, and every image appends its texts at the end.
// The client's pool then only ever grows, by no more than the image's own bytes, and no text the
// client holds is overwritten.

#include "servertable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace msgserver {

struct EncodedTable
{
    // name9, int32 record count, int32 column count, then per column the 33-byte descriptor and
    // the data of every record (deleted records included, with their "p_d" bit).
    std::string body;
    // Per column, the length of the packed text pool it carries (0 for other types).
    std::vector<uint32_t> poolLengths;
};

EncodedTable encodeTable(const ServerTable& table);

// name9, int32 row, int32 record count, then every field as a name slot and its value. Texts are
// appended to the client's pools, whose lengths `clientPools` holds (one per column) and are
// advanced here.
std::string recordImageBody(const ServerTable& table, std::size_t row, std::vector<uint32_t>& clientPools);

} // namespace msgserver
