#pragma once
// One server table of the stand-in server, stored column by column.
//
// Each column keeps its values exactly in the byte layout of a table load: one fixed-width slot
// per record (4-byte pool offsets for gfVarText, codes for the lookup types), a text pool for
// gfVarText and the entry list for the lookup types. A million records cost a handful of
// allocations, not one per value.
//
// A gfVarText pool only grows: a changed text is appended and its old bytes stay unused. Offset 0
// holds the empty text. These offsets are the server's own: what goes on the wire is repacked.
//
// Records are numbered by storage row from 0; a deleted record keeps its row (bit 0 of "p_d" is
// set), so row numbers sent to clients stay valid. Every table has "n_abs" first and "p_d" second.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace msgserver {

struct FieldLayout
{
    std::string name;          // at most 15 characters
    uint8_t type = 0;          // records::FieldType code
    uint32_t size = 0;         // descriptor size: width, slot width, block length or element count
    uint32_t elementSize = 0;  // slot width of one lookup name or one text-array element
};

struct LookupEntry
{
    uint32_t code = 0;
    std::string name;
};

class Column
{
public:
    Column(uint32_t id, FieldLayout layout);

    uint32_t id() const { return m_id; }
    const FieldLayout& layout() const { return m_layout; }
    uint8_t type() const { return m_layout.type; }
    const std::string& name() const { return m_layout.name; }

    // Bytes per record in the fixed part (for gfVarText the 4-byte pool offset).
    std::size_t slotWidth() const { return m_slot; }
    std::string_view slot(std::size_t row) const { return {m_fixed.data() + row * m_slot, m_slot}; }
    char* slotData(std::size_t row) { return m_fixed.data() + row * m_slot; }
    const std::string& fixedBytes() const { return m_fixed; }
    const std::string& pool() const { return m_pool; }
    const std::vector<LookupEntry>& lookup() const { return m_lookup; }
    std::vector<LookupEntry>& lookup() { return m_lookup; }

    void resize(std::size_t rows) { m_fixed.resize(rows * m_slot, '\0'); }
    void reserve(std::size_t rows) { m_fixed.reserve(rows * m_slot); }

    // Typed access; the caller picks the accessor that fits the column's type.
    int64_t integer(std::size_t row) const;   // any fixed-width integer type, sign-extended
    void setInteger(std::size_t row, int64_t value);
    double real(std::size_t row) const;       // gfSingle, gfDouble, gfDateTime
    void setReal(std::size_t row, double value);
    std::string text(std::size_t row) const;  // gfVarText, gfText; lookup types give the name
    void setText(std::size_t row, std::string_view text);
    std::string_view block(std::size_t row) const { return slot(row); }
    void setBlock(std::size_t row, std::string_view bytes); // cut or zero-padded to the slot

    // gfVarText: the record's pool offset (the record image carries it).
    int32_t poolOffset(std::size_t row) const;

    // Lookup types: the entry with this code, or the first whose name equals (case-insensitively).
    const LookupEntry* lookupByCode(uint32_t code) const;
    const LookupEntry* lookupByName(std::string_view name) const;

    // Values appended during generation; the pool grows by one length byte plus the text.
    void reservePool(std::size_t bytes) { m_pool.reserve(bytes); }

private:
    uint32_t m_id;
    FieldLayout m_layout;
    std::size_t m_slot;
    std::string m_fixed;
    std::string m_pool;
    std::vector<LookupEntry> m_lookup;
};

class ServerTable
{
public:
    explicit ServerTable(std::string name);

    const std::string& name() const { return m_name; }
    std::size_t rowCount() const { return m_rows; }
    std::size_t columnCount() const { return m_columns.size(); }
    const Column& column(std::size_t i) const { return m_columns[i]; }
    Column& column(std::size_t i) { return m_columns[i]; }
    const std::vector<Column>& columns() const { return m_columns; }

    // Adds a column before any record exists; ids are 1, 2, ... in order.
    Column& addColumn(FieldLayout layout);
    // Index of the column with this exact name.
    std::optional<std::size_t> columnIndex(std::string_view name) const;
    Column* find(std::string_view name);
    const Column* find(std::string_view name) const;

    // A new record at the end with the next key ("n_abs" = largest key + 1) and zero values.
    std::size_t appendRecord();
    void reserve(std::size_t rows);

    // Row of the record whose "n_abs" equals the key, deleted records included.
    std::optional<std::size_t> rowOfKey(int32_t key) const;
    int32_t key(std::size_t row) const;
    bool isDeleted(std::size_t row) const;
    void markDeleted(std::size_t row);
    std::size_t liveCount() const;

    // Raised on every change; cached encodings of the table compare it.
    uint64_t version() const { return m_version; }
    void touch() { ++m_version; }

private:
    void indexKey(int32_t key, std::size_t row);

    std::string m_name;
    std::vector<Column> m_columns;
    std::size_t m_rows = 0;
    int32_t m_maxKey = 0;
    std::vector<uint32_t> m_rowOfKey; // keys are 1..m_maxKey; 0 means no record (rows stored + 1)
    uint64_t m_version = 0;
};

} // namespace msgserver
