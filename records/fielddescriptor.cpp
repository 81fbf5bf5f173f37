#include "records/fielddescriptor.h"

namespace records {

FieldDescriptor readTableDescriptor(ByteReader& in)
{
    FieldDescriptor d;
    d.id = in.u32();
    d.name = in.fixedText(FieldNameSlot);
    d.type = in.u8();
    d.size = in.u32();
    d.elementSize = in.u32();
    in.skip(4); // not used by the client
    return d;
}

void writeTableDescriptor(ByteWriter& out, const FieldDescriptor& d)
{
    out.u32(d.id);
    out.fixedText(d.name, FieldNameSlot);
    out.u8(d.type);
    out.u32(d.size);
    out.u32(d.elementSize);
    out.u32(0);
}

uint32_t naturalWidth(uint8_t type)
{
    switch (type) {
    case gfInteger: case gfInteger_10: case gfInteger_12: case gfInteger_14: case gfInteger_19:
    case gfHexInteger: case gfSingle: case gfCardinal: case gfTimeStamp: case gfReserved26:
        return 4;
    case gfByte: case gfBoolean: case gfChar: case gfByteLookup:
        return 1;
    case gfWord: case gfWordLookup:
        return 2;
    case gfDouble: case gfDateTime: case gfInt64: case gfInt64_20:
        return 8;
    default:
        return 0;
    }
}

bool isFixedWidthValue(uint8_t type)
{
    return naturalWidth(type) > 0 && type != gfWordLookup && type != gfByteLookup && type != gfReserved26;
}

bool isTableColumnType(uint8_t type)
{
    return type >= gfInteger && type <= gfTimeStamp && type != 17;
}

std::optional<uint64_t> columnStride(const FieldDescriptor& d)
{
    if (!isTableColumnType(d.type))
        return std::nullopt;
    uint64_t stride = 0;
    switch (d.type) {
    case gfText: case gfBlock: case gfBooleanArray:
        stride = d.size;
        break;
    case gfTextArray:
        stride = uint64_t(d.size) * d.elementSize;
        break;
    case gfVarText:
        stride = 4;
        break;
    default:
        stride = naturalWidth(d.type);
        break;
    }
    if (stride > MaxRecordValueBytes)
        return std::nullopt;
    // Texts of a text array are walked one by one: their count is bounded even with empty slots.
    if (d.type == gfTextArray && d.size > MaxRecordValueBytes)
        return std::nullopt;
    // Lookup names are read per entry in slots of element size bytes; keep them bounded as well.
    if ((d.type == gfWordLookup || d.type == gfByteLookup) && d.elementSize > MaxRecordValueBytes)
        return std::nullopt;
    return stride;
}

} // namespace records
