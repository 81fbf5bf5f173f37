#pragma once
// TGFDataS: the message container of the workstation's structured requests and replies.
//
// A small in-memory database of named tables with typed fields; each record is one contiguous byte
// block holding the values of the table's fields in field order (fixed widths, a length byte plus
// characters for gfVarText, the field's size for gfBlock). The container turns into one byte string
// for the wire (Serialize) and back (Parse).
//
// No operation raises: accessors report failure as -1, false, an empty text or 0, and Parse stops
// at the first fault, keeping the tables, fields and records read before it.
//
// Record arguments: -1 appends a new record (defaults, "dn_abs" numbered) and uses it, -2 uses the
// table's current record, a value >= 0 names a record. A successful access makes the record current.

#include "records/clock.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace records {

// One field of a container table.
struct stru_gfdata_par
{
    uint32_t Id = 0;
    std::string Name; // at most 15 characters
    uint8_t Type = 0;
    uint32_t Size = 0;
    uint32_t Reserved = 0; // always 0

    bool operator==(const stru_gfdata_par&) const = default;
};

// One container table.
struct stru_gfdata_group
{
    uint32_t Id = 0;
    std::string Name;
    uint32_t FieldCount = 0; // kept equal to Fields.size()
    uint32_t NextNumber = 1; // "dn_abs" of the next appended record
    int Current = -1;        // current record, -1 when there is none
    std::vector<stru_gfdata_par> Fields;
    std::vector<std::string> Records; // one byte block per record
};

inline constexpr int RecordAppend = -1;
inline constexpr int RecordCurrent = -2;

class TGFDataS
{
public:
    // Local date-time now as an OLE date (days since 1899-12-30); replaceable so tests can pin it.
    using Clock = LocalTime; // the local date-time of the timestamps

    TGFDataS();
    explicit TGFDataS(Clock clock);

    uint32_t HeadA() const { return m_headA; }
    uint32_t HeadB() const { return m_headB; }
    uint32_t HeadC() const { return m_headC; }
    void SetHeads(uint32_t headA, uint32_t headB, uint32_t headC);
    double Stamp() const { return m_stamp; }
    uint32_t TableCount() const { return static_cast<uint32_t>(m_tables.size()); }
    const std::vector<stru_gfdata_group>& Tables() const { return m_tables; }

    int AddTable(std::string_view name);
    int AddField(int table, std::string_view name, int size, uint8_t type);
    // Appends a table built elsewhere (a tool reading a text form) after checking it the way Parse
    // checks a table read from the wire; false leaves the container unchanged.
    bool AdoptTable(stru_gfdata_group table);

    int TableIndex(std::string_view name) const;
    int FieldIndex(int table, std::string_view name) const;
    int RecordCount(int table) const;

    bool SetText(int table, int field, std::string_view text, int record);
    bool SetInteger(int table, int field, int32_t value, int record);
    bool SetInt64(int table, int field, int64_t value, int record);
    // gfBlock only: a shorter value is padded with zero bytes, a longer one is refused.
    bool SetBlock(int table, int field, std::string_view bytes, int record);

    std::string GetText(int table, int field, int record);
    int32_t GetInteger(int table, int field, int record);
    int64_t GetInt64(int table, int field, int record);
    bool GetBlock(int table, int field, int record, std::string& out);

    // Sets Stamp to the clock's now, then writes the wire layout.
    std::string Serialize();
    // Replaces header, stamp and tables by those read. Returns whether the whole layout was read
    // without a fault; on a fault what was read before it stays (callers may ignore the result).
    bool Parse(std::string_view data);
    // Empties every table's fields and records; the tables and the header stay.
    void Clear();

private:
    stru_gfdata_group* table(int index);
    const stru_gfdata_group* table(int index) const;
    // Byte offset of the field's value in the resolved record (which becomes current), or -1.
    // `record` is updated to the resolved record index.
    long long locate(int tableIndex, int field, int& record);
    // The resolved record and its field, or null when locating fails or the type differs.
    struct Slot
    {
        std::string* block = nullptr;
        const stru_gfdata_par* field = nullptr;
        std::size_t offset = 0;
    };
    Slot slot(int tableIndex, int field, int record, uint8_t type);

    uint32_t m_headA = 0;
    uint32_t m_headB = 0;
    uint32_t m_headC = 0;
    double m_stamp = 0.0;
    std::vector<stru_gfdata_group> m_tables;
    Clock m_clock;
};

// Splits a record block into one view per field; false when the block does not hold exactly one
// value per field (short, long, or a field of a code containers do not use).
bool splitRecordBlock(const std::vector<stru_gfdata_par>& fields, std::string_view block,
                      std::vector<std::string_view>& values);

// Whether a field descriptor can stand in a container: a container code and, for the fixed-width
// codes, the size equal to the width.
bool isValidContainerField(const stru_gfdata_par& field);

} // namespace records
