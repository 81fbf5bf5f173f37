/*
 * Turns a ServerTable into the two wire bodies declared in the header. encodeTable turns each
 * column into a ColumnBlock holding one value per record and passes the blocks to
 * encodeTableColumns. For lookup columns the block also holds the lookup entries. Alongside,
 * encodeTable records per column the length of the packed text pool the client then holds.
 * recordImageBody writes one record as a RecordImage and advances the caller's per-column pool
 * lengths for gfVarText fields. Both map field types to a ValueKind through kindOf, so a change
 * there changes both encoders alike.
 */
#include "tablewire.h"

#include "records/fieldtypes.h"
#include "records/table_encode.h"

#include <vector>

namespace msgserver {
namespace {

using namespace records;

// Copies the column's id and layout into the descriptor that both encoders write for a field.
FieldDescriptor descriptorOf(const Column& column)
{
    const FieldLayout& layout = column.layout();
    return FieldDescriptor{column.id(), layout.name, layout.type, layout.size, layout.elementSize};
}

// Selects which Column accessor reads a value and which writer call emits it, one case per
// accessor pair.
enum class ValueKind : uint8_t { Integer, Real, Text, Block, TextArray };

// Any type not listed falls to Integer, so a new field type read through another accessor must be
// added here or it is encoded as an integer.
ValueKind kindOf(uint8_t type)
{
    switch (type) {
    case gfSingle: case gfDouble: case gfDateTime:
        return ValueKind::Real;
    case gfText: case gfVarText:
        return ValueKind::Text;
    case gfBlock: case gfBooleanArray:
        return ValueKind::Block;
    case gfTextArray:
        return ValueKind::TextArray;
    default:
        return ValueKind::Integer; // the integer types, truth values, characters and lookup codes
    }
}

// The slot holds layout().size elements of elementSize bytes each; every element is a length byte
// followed by its characters.
std::vector<std::string> textArray(const Column& column, std::size_t row)
{
    std::vector<std::string> texts;
    const std::string_view slot = column.slot(row);
    const std::size_t width = column.layout().elementSize;
    // A zero element width yields an empty list instead of zero-width substrings.
    for (std::size_t k = 0; width > 0 && k < column.layout().size; ++k) {
        const std::string_view element = slot.substr(k * width, width);
        // The length byte is capped at width - 1 so it cannot reach past its element: width 16
        // with a length byte of 40 takes 15 characters.
        const std::size_t length = std::min<std::size_t>(static_cast<uint8_t>(element[0]), width - 1);
        texts.emplace_back(element.substr(1, length));
    }
    return texts;
}

ColumnBlock columnBlock(const Column& column, std::size_t rows)
{
    ColumnBlock block(descriptorOf(column));
    const ValueKind kind = kindOf(column.type());
    for (std::size_t row = 0; row < rows; ++row) {
        switch (kind) {
        case ValueKind::Integer: block.integer(column.integer(row)); break;
        case ValueKind::Real: block.real(column.real(row)); break;
        case ValueKind::Text: block.text(column.text(row)); break;
        case ValueKind::Block: block.block(column.block(row)); break;
        case ValueKind::TextArray: block.texts(textArray(column, row)); break;
        }
    }
    // Lookup columns carry their code-to-name entries after the values, in the column's lookup
    // order; other columns carry values only.
    if (column.type() == gfWordLookup || column.type() == gfByteLookup) {
        for (const LookupEntry& entry : column.lookup())
            block.lookupEntry(entry.code, entry.name);
    }
    return block;
}

} // namespace

EncodedTable encodeTable(const ServerTable& table)
{
    const std::size_t rows = table.rowCount();
    EncodedTable encoded;
    std::vector<ColumnBlock> blocks;
    blocks.reserve(table.columnCount());
    for (const Column& column : table.columns()) {
        blocks.push_back(columnBlock(column, rows));
        // Stays 0 for every type but gfVarText; three records "", "ab" and "xyz" give 1 + 3 + 4 =
        // 8.
        uint64_t pool = 0;
        if (column.type() == gfVarText) {
            // The block packs the texts in record order: a length byte and the characters each.
            for (std::size_t row = 0; row < rows; ++row)
                pool += 1 + column.text(row).size();
        }
        encoded.poolLengths.push_back(static_cast<uint32_t>(pool));
    }
    // The record count is narrowed to the int32 the body carries.
    encoded.body = encodeTableColumns(table.name(), static_cast<int32_t>(rows), blocks);
    return encoded;
}

std::string recordImageBody(const ServerTable& table, std::size_t row, std::vector<uint32_t>& clientPools)
{
    // Gives one entry per column: new entries start at 0, existing lengths are kept, and entries
    // past the column count are dropped.
    clientPools.resize(table.columnCount(), 0);
    RecordImage image(table.name(), static_cast<int32_t>(row), static_cast<int32_t>(table.rowCount()));
    for (std::size_t c = 0; c < table.columnCount(); ++c) {
        const Column& column = table.column(c);
        const FieldDescriptor field = descriptorOf(column);
        switch (column.type()) {
        case gfVarText: {
            // Appended to the client's pool: it grows by this text only.
            const std::string text = column.text(row);
            // With a pool of 10 bytes and the text "abc", the text goes at offset 10 and the image
            // tells the client its pool is now 14.
            const uint32_t offset = clientPools[c];
            clientPools[c] = offset + 1 + static_cast<uint32_t>(text.size());
            image.varText(field, clientPools[c], static_cast<int32_t>(offset), text);
            break;
        }
        case gfWordLookup: case gfByteLookup: {
            // A code with no entry in the column's lookup is written with an empty name.
            const uint32_t code = static_cast<uint32_t>(column.integer(row));
            const LookupEntry* entry = column.lookupByCode(code);
            image.lookup(field, code, entry ? std::string_view(entry->name) : std::string_view());
            break;
        }
        default:
            // Every other type goes through the same kind mapping as encodeTable, so a record
            // image and a column update write a field alike.
            switch (kindOf(column.type())) {
            case ValueKind::Integer: image.integer(field, column.integer(row)); break;
            case ValueKind::Real: image.real(field, column.real(row)); break;
            case ValueKind::Text: image.text(field, column.text(row)); break;
            case ValueKind::Block: image.block(field, column.block(row)); break;
            case ValueKind::TextArray: image.texts(field, textArray(column, row)); break;
            }
        }
    }
    return image.bytes();
}

} // namespace msgserver
