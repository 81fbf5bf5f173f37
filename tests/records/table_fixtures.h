/*
 * Builds the shared pieces of the table engine tests: field descriptors with default widths,
 * tables loaded from encoded column blocks, a recorder of the blocks a table sends, and
 * byte-string helpers for writing expected wire data.
 */
#pragma once
// Helpers of the table engine tests: descriptors, loaded tables and captured blocks.

#include "records/fieldtypes.h"
#include "records/table_encode.h"
#include "records/table_load.h"
#include "records/tgfbasec.h"

#include <memory>
#include <string>
#include <vector>

namespace fixtures {

using namespace records;

inline FieldDescriptor field(uint32_t id, std::string name, uint8_t type, uint32_t size = 0, uint32_t elementSize = 0)
{
    // A zero size falls back to the type's natural width; a type whose natural width is zero keeps
    // size 0.
    if (size == 0 && naturalWidth(type) != 0)
        size = naturalWidth(type);
    return FieldDescriptor{id, std::move(name), type, size, elementSize};
}

// Loads the columns into the table (as a Cmd_TableColumns body) and rebuilds its view.
inline bool load(TGFBaseC& table, int32_t count, const std::vector<ColumnBlock>& columns, std::string name = "tab")
{
    table.SetNameTable(name);
    const bool complete = applyTableColumns(table, encodeTableColumns(name, count, columns));
    // Refresh runs even when the load was incomplete, so a test can inspect what a partial load
    // left.
    table.Refresh();
    return complete;
}

struct SentBlock
{
    uint32_t command = 0;
    std::string data;
};

// Records every block the table sends.
inline std::shared_ptr<std::vector<SentBlock>> capture(TGFBaseC& table)
{
    auto sent = std::make_shared<std::vector<SentBlock>>();
    // The lambda holds its own copy of the shared pointer, so the vector outlives this call; any
    // earlier OnNetDataSend handler is replaced.
    table.OnNetDataSend = [sent](TGFBaseC&, uint32_t command, std::string_view data) {
        sent->push_back({command, std::string(data)});
    };
    return sent;
}

inline std::string hex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        // High nibble first, lower-case digits: byte 0xA5 gives "a5".
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline std::string slot(std::string_view text, std::size_t width)
{
    std::string out;
    appendSlot(out, text, width);
    return out;
}

template <typename T>
std::string le(T value)
{
    // sizeof(T) bytes copied in host memory order, so a uint16_t gives two bytes.
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

} // namespace fixtures
