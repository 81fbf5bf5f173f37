/*
 * Builds the byte images the table loader reads. ColumnBlock collects one column's values record
 * by record into fixed-width data, with a separate text pool for gfVarText and a separate lookup
 * list for lookup columns; writeTo emits the descriptor, the data and then the pool or list.
 * encodeTableColumns puts the table head in front of the blocks, and RecordImage writes a single
 * record as name-slot and value pairs after its own head. Both rest on appendSlot and
 * appendFixedValue, which pad or cut every value to the width its descriptor gives.
 */
#include "records/table_encode.h"

#include "records/byteio.h"

#include <algorithm>
#include <cstring>

namespace records {

void appendSlot(std::string& out, std::string_view text, std::size_t width)
{
    if (width == 0)
        return;
    // One length byte limits the length to 255, and width - 1 keeps it inside the slot: "abc" in a
    // 9-byte slot is the byte 3, "abc" and five zeros; a 400-character text in a 300-byte slot
    // keeps 255 characters and 44 zero bytes.
    const std::size_t length = std::min({text.size(), width - 1, std::size_t(255)});
    out.push_back(static_cast<char>(length));
    out.append(text.substr(0, length));
    out.append(width - 1 - length, '\0');
}

void appendFixedValue(std::string& out, const FieldDescriptor& field, int64_t integer, double real,
                      std::size_t width)
{
    // The value is copied into an 8-byte buffer in its in-memory form and the first `width` bytes
    // are taken. Any width beyond 8 is filled with zeros. gfSingle is narrowed to a 4-byte float,
    // and every other type that is not a real goes through the int64 copy.
    char raw[8] = {};
    if (field.type == gfSingle) {
        const float single = static_cast<float>(real);
        std::memcpy(raw, &single, sizeof single);
    } else if (field.type == gfDouble || field.type == gfDateTime) {
        std::memcpy(raw, &real, sizeof real);
    } else {
        std::memcpy(raw, &integer, sizeof integer);
    }
    const std::size_t copied = std::min<std::size_t>(width, sizeof raw);
    out.append(raw, copied);
    out.append(width - copied, '\0');
}

ColumnBlock::ColumnBlock(FieldDescriptor descriptor) : m_descriptor(std::move(descriptor)) {}

ColumnBlock& ColumnBlock::integer(int64_t value)
{
    // The value is also passed as a double, so a real column fed with integer() still gets it.
    appendFixedValue(m_data, m_descriptor, value, static_cast<double>(value), naturalWidth(m_descriptor.type));
    ++m_count;
    return *this;
}

ColumnBlock& ColumnBlock::real(double value)
{
    // For integer columns the double is truncated toward zero: 2.9 becomes 2.
    appendFixedValue(m_data, m_descriptor, static_cast<int64_t>(value), value, naturalWidth(m_descriptor.type));
    ++m_count;
    return *this;
}

ColumnBlock& ColumnBlock::text(std::string_view value)
{
    // The data holds each text's offset in the pool, which is the pool's length before the text is
    // added: "ab" first gets offset 0, and the next text starts where the counted "ab" ends.
    if (m_descriptor.type == gfVarText) {
        ByteWriter(m_data).i32(static_cast<int32_t>(m_pool.size()));
        ByteWriter(m_pool).countedText(value);
    } else {
        appendSlot(m_data, value, m_descriptor.size);
    }
    ++m_count;
    return *this;
}

ColumnBlock& ColumnBlock::block(std::string_view bytes)
{
    // Bytes beyond the descriptor's size are cut off, and shorter values are zero-padded to it.
    const std::size_t copied = std::min<std::size_t>(bytes.size(), m_descriptor.size);
    m_data.append(bytes.substr(0, copied));
    m_data.append(m_descriptor.size - copied, '\0');
    ++m_count;
    return *this;
}

ColumnBlock& ColumnBlock::texts(const std::vector<std::string>& values)
{
    // Here the descriptor's size is the number of elements: exactly that many slots of elementSize
    // are written, missing values as empty slots, and surplus values are dropped.
    for (std::size_t k = 0; k < m_descriptor.size; ++k)
        appendSlot(m_data, k < values.size() ? std::string_view(values[k]) : std::string_view(),
                   m_descriptor.elementSize);
    ++m_count;
    return *this;
}

ColumnBlock& ColumnBlock::lookupEntry(uint32_t code, std::string_view name)
{
    ByteWriter out(m_lookupList);
    // In a column's lookup list a gfWordLookup code takes 4 bytes and a gfByteLookup code 2.
    if (m_descriptor.type == gfWordLookup)
        out.u32(code);
    else
        out.u16(static_cast<uint16_t>(code));
    appendSlot(m_lookupList, name, m_descriptor.elementSize);
    ++m_lookupEntries;
    return *this;
}

void ColumnBlock::writeTo(std::string& out, bool withData) const
{
    ByteWriter writer(out);
    writeTableDescriptor(writer, m_descriptor);
    if (!withData)
        return;
    writer.bytes(m_data);
    // Only gfVarText and the two lookup types carry anything after the data: a 32-bit length or
    // entry count and then the pool or the list.
    if (m_descriptor.type == gfVarText) {
        writer.u32(static_cast<uint32_t>(m_pool.size()));
        writer.bytes(m_pool);
    } else if (m_descriptor.type == gfWordLookup || m_descriptor.type == gfByteLookup) {
        writer.u32(m_lookupEntries);
        writer.bytes(m_lookupList);
    }
}

std::string encodeTableColumns(std::string_view tableName, int32_t recordCount,
                               const std::vector<ColumnBlock>& columns)
{
    std::string body;
    ByteWriter out(body);
    out.fixedText(tableName, TableNameSlot);
    out.i32(recordCount);
    out.i32(static_cast<int32_t>(columns.size()));
    for (const ColumnBlock& column : columns)
        column.writeTo(body, recordCount > 0);
    return body;
}

RecordImage::RecordImage(std::string_view tableName, int32_t index, int32_t totalCount)
{
    ByteWriter out(m_bytes);
    out.fixedText(tableName, TableNameSlot);
    out.i32(index);
    out.i32(totalCount);
}

void RecordImage::name(const FieldDescriptor& field)
{
    appendSlot(m_bytes, field.name, FieldNameSlot);
}

// Values in a record image take the field's own size, not the column width used by ColumnBlock,
// and follow a name slot of FieldNameSlot bytes.
RecordImage& RecordImage::integer(const FieldDescriptor& field, int64_t value)
{
    name(field);
    appendFixedValue(m_bytes, field, value, static_cast<double>(value), field.size);
    return *this;
}

RecordImage& RecordImage::real(const FieldDescriptor& field, double value)
{
    name(field);
    appendFixedValue(m_bytes, field, static_cast<int64_t>(value), value, field.size);
    return *this;
}

RecordImage& RecordImage::text(const FieldDescriptor& field, std::string_view value)
{
    name(field);
    appendSlot(m_bytes, value, field.size);
    return *this;
}

RecordImage& RecordImage::varText(const FieldDescriptor& field, uint32_t poolLength, int32_t offset,
                                  std::string_view value)
{
    name(field);
    ByteWriter out(m_bytes);
    // The pool length and offset are written as the caller gives them, ahead of the counted text.
    out.u32(poolLength);
    out.i32(offset);
    out.countedText(value);
    return *this;
}

RecordImage& RecordImage::block(const FieldDescriptor& field, std::string_view bytes)
{
    name(field);
    const std::size_t copied = std::min<std::size_t>(bytes.size(), field.size);
    m_bytes.append(bytes.substr(0, copied));
    m_bytes.append(field.size - copied, '\0');
    return *this;
}

RecordImage& RecordImage::texts(const FieldDescriptor& field, const std::vector<std::string>& values)
{
    name(field);
    for (std::size_t k = 0; k < field.size; ++k)
        appendSlot(m_bytes, k < values.size() ? std::string_view(values[k]) : std::string_view(), field.elementSize);
    return *this;
}

RecordImage& RecordImage::lookup(const FieldDescriptor& field, uint32_t code, std::string_view name)
{
    this->name(field);
    ByteWriter out(m_bytes);
    // In a record image a gfWordLookup code takes 2 bytes and a gfByteLookup code 1, followed by
    // the name slot of elementSize.
    if (field.type == gfWordLookup)
        out.u16(static_cast<uint16_t>(code));
    else
        out.u8(static_cast<uint8_t>(code));
    appendSlot(m_bytes, name, field.elementSize);
    return *this;
}

RecordImage& RecordImage::raw(std::string_view name, std::string_view bytes)
{
    appendSlot(m_bytes, name, FieldNameSlot);
    // No width is applied here, so the value may be of any length.
    m_bytes.append(bytes);
    return *this;
}

} // namespace records
