#pragma once
// Writing table data the way the server sends it: column blocks, Cmd_TableColumns bodies and
// record images. The stand-in server produces its tables with these; tests build fixtures.
//
// Values are given per record in the form that suits the type: integers for the integer,
// truth, character and lookup-code types, reals for gfSingle, gfDouble and gfDateTime, texts
// for gfText and gfVarText, byte strings for gfBlock and gfBooleanArray, text lists for
// gfTextArray. Texts are Windows-1251 bytes.

#include "records/fielddescriptor.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace records {

// One column block: the descriptor and the values of every record.
class ColumnBlock
{
public:
    explicit ColumnBlock(FieldDescriptor descriptor);

    const FieldDescriptor& descriptor() const { return m_descriptor; }
    std::size_t count() const { return m_count; }

    ColumnBlock& integer(int64_t value);
    ColumnBlock& real(double value);
    ColumnBlock& text(std::string_view value);
    ColumnBlock& block(std::string_view bytes);
    ColumnBlock& texts(const std::vector<std::string>& values);
    // An entry of the lookup list of a gfWordLookup or gfByteLookup column.
    ColumnBlock& lookupEntry(uint32_t code, std::string_view name);

    // The descriptor, then (when withData) the column data as a load of count() records reads it.
    void writeTo(std::string& out, bool withData) const;

private:
    FieldDescriptor m_descriptor;
    std::size_t m_count = 0;
    std::string m_data;
    std::string m_pool;
    std::string m_lookupList;
    uint32_t m_lookupEntries = 0;
};

// A Cmd_TableColumns body: name slot, record count, column count and the blocks. Every block
// must hold recordCount values (with recordCount 0 the blocks are bare descriptors).
std::string encodeTableColumns(std::string_view tableName, int32_t recordCount,
                               const std::vector<ColumnBlock>& columns);

// A record image (the body of Cmd_RecordPut): name slot, index, total count, name/value pairs.
class RecordImage
{
public:
    RecordImage(std::string_view tableName, int32_t index, int32_t totalCount);

    RecordImage& integer(const FieldDescriptor& field, int64_t value);
    RecordImage& real(const FieldDescriptor& field, double value);
    RecordImage& text(const FieldDescriptor& field, std::string_view value); // gfText slot
    RecordImage& varText(const FieldDescriptor& field, uint32_t poolLength, int32_t offset, std::string_view value);
    RecordImage& block(const FieldDescriptor& field, std::string_view bytes);
    RecordImage& texts(const FieldDescriptor& field, const std::vector<std::string>& values);
    RecordImage& lookup(const FieldDescriptor& field, uint32_t code, std::string_view name);
    // A name slot and raw bytes after it, for names the table does not know and broken values.
    RecordImage& raw(std::string_view name, std::string_view bytes);

    const std::string& bytes() const { return m_bytes; }

private:
    void name(const FieldDescriptor& field);
    std::string m_bytes;
};

// Helpers shared by the writers: a short text slot of `width` bytes (nothing for width 0) and the
// low-order `width` bytes of an integer or a value of the field's fixed width.
void appendSlot(std::string& out, std::string_view text, std::size_t width);
void appendFixedValue(std::string& out, const FieldDescriptor& field, int64_t integer, double real,
                      std::size_t width);

} // namespace records
