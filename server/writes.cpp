/*
 * Decodes the write blocks that clients send and applies them to the World. Each apply function
 * reads its block with a ByteReader and resolves the table or directory by name. It reads and
 * checks everything it needs before the first change. Only then does it change the data and log
 * the change with World: a record change for saves and deletes, a table reload for lookup edits,
 * and a directory change for directory files. Every failure returns with error set and applied
 * false.
 */
#include "writes.h"

#include "records/byteio.h"
#include "records/fieldtypes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace msgserver {
namespace {

using namespace records;

// In a saved record, each field name fills a fixed 16-byte slot in front of its value.
constexpr std::size_t FieldNameSlot = 16;

// One decoded name/value pair of a saved record.
struct FieldValue
{
    // The column's index within the table, used later to find the column again for the check and
    // the write.
    std::size_t column = 0;
    std::string bytes;      // fixed-width types: exactly the slot; gfVarText: the text
    // This is set only for lookup columns. An unknown name leaves it at 0.
    uint32_t lookupCode = 0;
};

// The value of a pair as the table engine writes it when saving; false when it does not fit.
bool readValue(ByteReader& in, const Column& column, FieldValue& value)
{
    // There are three encodings: counted text for variable text, a name slot of the column's
    // element size for lookups, and the raw slot bytes for every other type. The reader's ok flag
    // reports a block that ran out.
    switch (column.type()) {
    case gfVarText:
        value.bytes = in.countedText();
        return in.ok();
    case gfWordLookup: case gfByteLookup: {
        // The pending lookup name travels, not the code: the server finds the code.
        const std::string name = in.fixedText(column.layout().elementSize);
        if (!in.ok())
            return false;
        const LookupEntry* entry = column.lookupByName(name);
        // A lookup name that is not in the list is saved as code 0, and the save still succeeds.
        value.lookupCode = entry ? entry->code : 0;
        return true;
    }
    default: {
        const std::string_view bytes = in.bytes(column.slotWidth());
        value.bytes.assign(bytes);
        return in.ok();
    }
    }
}

void applyValue(Column& column, std::size_t row, const FieldValue& value)
{
    switch (column.type()) {
    case gfVarText:
        column.setText(row, value.bytes);
        break;
    case gfWordLookup: case gfByteLookup:
        column.setInteger(row, value.lookupCode);
        break;
    default:
        // Exactly slotWidth bytes are copied; readValue took that many from the block for these
        // types.
        std::memcpy(column.slotData(row), value.bytes.data(), column.slotWidth());
    }
}

// Whether the value equals what the record holds now.
bool sameAsStored(const Column& column, std::size_t row, const FieldValue& value)
{
    switch (column.type()) {
    case gfVarText:
        return column.text(row) == value.bytes;
    case gfWordLookup: case gfByteLookup:
        return column.integer(row) == static_cast<int64_t>(value.lookupCode);
    default:
        return column.slot(row) == value.bytes;
    }
}

// The first value that changes a field outside `onlyFields`; nullptr when there is none.
const FieldValue* forbiddenChange(const ServerTable& table, std::optional<std::size_t> row,
                                  const std::vector<FieldValue>& values, const std::vector<std::string_view>& onlyFields)
{
    for (const FieldValue& value : values) {
        const Column& column = table.column(value.column);
        if (std::find(onlyFields.begin(), onlyFields.end(), column.name()) != onlyFields.end())
            continue;
        // A new record has no row to compare with, so any pair outside onlyFields counts as
        // forbidden. Under a field limit, a new record may carry only allowed fields.
        if (!row || !sameAsStored(column, *row, value))
            return &value;
    }
    return nullptr;
}

std::optional<std::size_t> findTable(World& world, const std::string& name, WriteResult& result)
{
    // The name and index are recorded even on failure, for the acknowledgement.
    result.table = name;
    const auto index = world.tableIndex(name);
    if (!index)
        result.error = "unknown table";
    result.tableIndex = index;
    return index;
}

} // namespace

WriteResult applyRecordSave(World& world, std::string_view body, bool existing,
                            const std::vector<std::string_view>& onlyFields)
{
    WriteResult result;
    ByteReader in(body);
    const std::string name = in.fixedText(Name9);
    // A new record's block has no key, so the pairs start right after the name.
    const int32_t key = existing ? in.i32() : 0;
    if (!in.ok()) {
        result.error = "short block";
        return result;
    }
    result.key = key;
    const auto tableIndex = findTable(world, name, result);
    if (!tableIndex)
        return result;
    ServerTable& table = world.tables()[*tableIndex];

    std::vector<FieldValue> values;
    // The pairs are applied in order, so if a field appears twice the later pair wins, and each
    // copy is checked on its own.
    while (!in.atEnd()) {
        const std::string fieldName = in.fixedText(FieldNameSlot);
        const auto column = table.columnIndex(fieldName);
        if (!in.ok() || !column) {
            // Without the field's type the rest of the block cannot be walked.
            result.error = "unknown field";
            return result;
        }
        FieldValue value;
        value.column = *column;
        if (!readValue(in, table.column(*column), value)) {
            result.error = "short value";
            return result;
        }
        // The key is the server's to give; the client may not move a record to another key.
        if (*column != 0)
            values.push_back(std::move(value));
    }

    // An existing record's row is found here. A new record gets its row only after the field
    // check, so a refused save appends nothing.
    std::size_t row = 0;
    if (existing) {
        const auto found = table.rowOfKey(key);
        if (!found || table.isDeleted(*found)) {
            result.error = "no such record";
            return result;
        }
        row = *found;
    }
    // An empty onlyFields means that every field may be written.
    if (!onlyFields.empty()) {
        if (const FieldValue* value = forbiddenChange(table, existing ? std::optional(row) : std::nullopt, values, onlyFields)) {
            result.error = "field " + table.column(value->column).name() + " may not be written";
            result.forbidden = true;
            return result;
        }
    }
    if (!existing) {
        row = table.appendRecord();
        // The key reported back is the one the table gave the new record.
        result.key = table.key(row);
    }
    for (const FieldValue& value : values)
        applyValue(table.column(value.column), row, value);
    table.touch();
    // The change is logged with its row, so that clients reading changesAfter pick up just this
    // record.
    world.recordChanged(*tableIndex, row);
    result.row = row;
    result.applied = true;
    return result;
}

WriteResult applyRecordDelete(World& world, std::string_view body)
{
    WriteResult result;
    ByteReader in(body);
    const std::string name = in.fixedText(Name9);
    // The key is read before the ok check, and a short block still ends before any lookup.
    result.key = in.i32();
    if (!in.ok()) {
        result.error = "short block";
        return result;
    }
    const auto tableIndex = findTable(world, name, result);
    if (!tableIndex)
        return result;
    ServerTable& table = world.tables()[*tableIndex];
    const auto row = table.rowOfKey(result.key);
    if (!row || table.isDeleted(*row)) {
        result.error = "no such record";
        return result;
    }
    // Only the deleted mark is set, and the row stays where it is. A second delete of the same key
    // finds the row through rowOfKey and is refused as "no such record".
    table.markDeleted(*row);
    world.recordChanged(*tableIndex, *row);
    result.row = row;
    result.applied = true;
    return result;
}

WriteResult applyLookupChange(World& world, std::string_view body)
{
    WriteResult result;
    ByteReader in(body);
    const std::string name = in.fixedText(Name9);
    const std::string fieldName = in.fixedText(FieldNameSlot);
    // The type and element size follow the field name, and the operation and 16-bit code come
    // after them.
    const uint8_t type = in.u8();
    const uint8_t elementSize = in.u8();
    const uint8_t operation = in.u8();
    const uint16_t code = in.u16();
    if (!in.ok()) {
        result.error = "short block";
        return result;
    }
    const auto tableIndex = findTable(world, name, result);
    if (!tableIndex)
        return result;
    ServerTable& table = world.tables()[*tableIndex];
    Column* column = table.find(fieldName);
    // The type the client sends must equal the column's own type and must be one of the two lookup
    // types.
    if (!column || column->type() != type || (type != gfByteLookup && type != gfWordLookup)) {
        result.error = "no lookup field of that name and type";
        return result;
    }
    std::string entryName;
    if (operation == 1 || operation == 2) {
        if (elementSize == 0) {
            result.error = "element size 0";
            return result;
        }
        // Only add (1) and rename (2) carry a name slot; delete reads nothing more. A slot of
        // blanks only trims to an empty name, because npos + 1 wraps to 0.
        entryName = in.fixedText(elementSize);
        if (!in.ok()) {
            result.error = "short name";
            return result;
        }
        // The editor pads the slot with blanks behind the name.
        entryName.erase(entryName.find_last_not_of(' ') + 1);
    }
    std::vector<LookupEntry>& entries = column->lookup();
    // Byte lookups keep only the low byte of the code, so code 0x0105 names entry 5.
    const uint32_t byCode = type == gfByteLookup ? (code & 0xFFu) : code;
    auto same = std::find_if(entries.begin(), entries.end(), [&](const LookupEntry& e) { return e.code == byCode; });
    switch (operation) {
    case 1: {
        // The smallest code not in use; a full list takes nothing more.
        const uint32_t limit = type == gfByteLookup ? 255 : 65535;
        // Codes are handed out from 1 upward, and 0 is never given. With codes 1, 2 and 4 in use,
        // the new entry gets 3.
        uint32_t next = 1;
        while (next <= limit && column->lookupByCode(next))
            ++next;
        if (next > limit) {
            result.error = "lookup list full";
            return result;
        }
        // The name is cut by the column's own element size, not the one in the block. Size 20
        // keeps at most 19 characters.
        entries.push_back({next, entryName.substr(0, column->layout().elementSize - 1)});
        result.key = static_cast<int32_t>(next);
        break;
    }
    case 2:
        if (same == entries.end()) {
            result.error = "no entry with that code";
            return result;
        }
        same->name = entryName.substr(0, column->layout().elementSize - 1);
        result.key = static_cast<int32_t>(byCode);
        break;
    case 3:
        if (same == entries.end()) {
            result.error = "no entry with that code";
            return result;
        }
        entries.erase(same);
        result.key = static_cast<int32_t>(byCode);
        break;
    default:
        result.error = "unknown operation";
        return result;
    }
    table.touch();
    // A lookup edit is logged as a reload of the whole table, not as per-record changes.
    world.tableReloaded(*tableIndex);
    result.applied = true;
    return result;
}

WriteResult applyDirectoryChange(World& world, std::string_view body)
{
    WriteResult result;
    ByteReader in(body);
    result.table = in.fixedText(Name41);
    const uint8_t codeWidth = in.u8();
    const uint8_t textSize = in.u8();
    if (!in.ok() || (codeWidth != 1 && codeWidth != 2)) {
        result.error = "short block or bad code width";
        return result;
    }
    const auto index = world.directoryIndex(result.table);
    if (!index) {
        result.error = "unknown directory";
        return result;
    }
    // Each entry is the code plus a text slot of textSize + 1 bytes. With code width 2 and text
    // size 40, each entry is 43 bytes, and any remainder refuses the block.
    const std::size_t entrySize = codeWidth + static_cast<std::size_t>(textSize) + 1;
    if (in.remaining() % entrySize != 0) {
        result.error = "entries do not fill the block";
        return result;
    }
    std::vector<DirectoryEntry> entries;
    entries.reserve(in.remaining() / entrySize);
    // A block that ends right after the two bytes of the header gives an empty list, which empties
    // the directory.
    while (!in.atEnd()) {
        DirectoryEntry entry;
        entry.code = codeWidth == 2 ? in.u16() : in.u8();
        entry.text = in.fixedText(textSize + 1u);
        entry.text.erase(entry.text.find_last_not_of(' ') + 1);
        entries.push_back(std::move(entry));
    }
    Directory& directory = world.directories()[*index];
    directory.codeWidth = codeWidth;
    directory.textSize = textSize;
    // The stored list is replaced as a whole, not merged with the old one.
    directory.entries = std::move(entries);
    world.directoryChanged(*index);
    result.applied = true;
    return result;
}

} // namespace msgserver
