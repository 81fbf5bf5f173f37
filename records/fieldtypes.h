#pragma once
// Type codes of typed fields, shared by the message container and the table engine.
// The codes travel on the wire inside field descriptors, so their values are fixed.

#include <cstdint>
#include <string_view>

namespace records {

enum FieldType : uint8_t {
    gfInteger = 1,
    gfText = 2,
    gfByte = 3,
    gfBoolean = 4,
    gfWord = 5,
    gfSingle = 6,
    gfDouble = 7,
    gfCardinal = 8,
    gfDateTime = 9,
    gfInteger_10 = 10,
    gfBlock = 11,
    gfInteger_12 = 12,
    gfInt64 = 13,
    gfInteger_14 = 14,
    gfWordLookup = 15,
    gfByteLookup = 16,
    gfChar = 18,
    gfInteger_19 = 19,
    gfInt64_20 = 20,
    gfHexInteger = 21,
    gfBooleanArray = 22,
    gfTextArray = 23,
    gfVarText = 24,
    gfTimeStamp = 25,
    gfReserved26 = 26,
};

// Field names that give a field its role.
inline constexpr std::string_view FieldName_RecordNumber = "dn_abs"; // container record number
inline constexpr std::string_view FieldName_Key = "n_abs";           // server table key
inline constexpr std::string_view FieldName_Flags = "p_d";           // record flag bits
inline constexpr std::string_view FieldName_StampAsCardinal = "r_dt"; // gfCardinal shown as date-time

// Bits of the "p_d" flag byte.
inline constexpr uint8_t RecordFlag_Deleted = 1;
inline constexpr uint8_t RecordFlag_Grey = 64;

// Width of a value inside a container record; 0 for codes that containers do not use.
// gfBlock has the field's size and gfVarText a length byte plus characters: both are reported 0 here.
constexpr int containerFixedWidth(uint8_t type)
{
    switch (type) {
    case gfInteger: case gfSingle: case gfCardinal: case gfTimeStamp: case gfReserved26:
        return 4;
    case gfByte: case gfBoolean:
        return 1;
    case gfWord:
        return 2;
    case gfDouble: case gfDateTime: case gfInt64:
        return 8;
    default:
        return 0;
    }
}

// Whether a container may hold a field of this code.
constexpr bool isContainerType(uint8_t type)
{
    return containerFixedWidth(type) > 0 || type == gfBlock || type == gfVarText;
}

// Dates: OLE date-times count days since 1899-12-30; time stamps count seconds since 2000-01-01.
inline constexpr double OleDate_2000_01_01 = 36526.0;
inline constexpr int64_t SecondsPerDay = 86400;

} // namespace records
