#pragma once
// The table form of a field descriptor and the layout of a field's column.
//
// A table load sends, for every field, a 33-byte descriptor followed by the field's values for
// all records. The descriptor gives the type code, the size (slot width, block length or element
// count, by type) and the element size (slot width of one text of a text array or of one lookup
// name). This header knows how many bytes one record of a field takes in a column, so loaders
// can check a column against the bytes that remain before they allocate anything for it.

#include "records/byteio.h"
#include "records/fieldtypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace records {

inline constexpr std::size_t TableDescriptorSize = 33;
inline constexpr std::size_t FieldNameSlot = 16;  // short text slot: at most 15 characters
inline constexpr std::size_t TableNameSlot = Name9; // at most 8 characters on the wire

// The widest value one record of one field may take. A descriptor asking for more is refused:
// no server table needs it, and a hostile one could make every appended record allocate gigabytes.
inline constexpr uint64_t MaxRecordValueBytes = 65536;

struct FieldDescriptor
{
    uint32_t id = 0;
    std::string name;
    uint8_t type = 0;
    uint32_t size = 0;
    uint32_t elementSize = 0;
};

FieldDescriptor readTableDescriptor(ByteReader& in);
void writeTableDescriptor(ByteWriter& out, const FieldDescriptor& descriptor);

// Whether a table column of this code has a defined layout.
bool isTableColumnType(uint8_t type);

// Bytes one record takes in the field's column array (the element stride of its storage): the
// value width, the slot or block size, size × element size for text arrays, 4 for the pool
// offset of gfVarText. nullopt for codes without a column layout and for strides above
// MaxRecordValueBytes.
std::optional<uint64_t> columnStride(const FieldDescriptor& descriptor);

// Width of one value of this code in a record image and a save block for the fixed-width codes:
// the descriptor's size (the wire gives it per field).
bool isFixedWidthValue(uint8_t type);

// Width of the stored value of a fixed-width code (4 for gfInteger...).
uint32_t naturalWidth(uint8_t type);

} // namespace records
