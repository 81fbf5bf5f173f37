#pragma once
// FieldGFB: one field of a server table (TGFBaseC) with its values for all records.
//
// The getters read the record the table's cursor points at (CursorRecord, set by the table's
// field look-ups) and never raise for a missing record: they give "Запись не найдена", 0, 0.0 or
// false. The setters work only while the table is editing; they store an edit value that the
// next Post sends to the server and mark the field Pending. The stored values change only when
// the server sends them back (column loads and record images).
//
// Values of records beyond what the field has received read as the type's default.

#include "records/columnstore.h"
#include "records/fielddescriptor.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace records {

class ByteReader;
class ByteWriter;
class TGFBaseC;

struct LookupEntry
{
    std::string name;
    uint32_t code = 0;
};

// Text of a getter without a current record (Windows-1251 "Запись не найдена").
inline constexpr std::string_view RecordNotFoundText =
    "\xC7\xE0\xEF\xE8\xF1\xFC \xED\xE5 \xED\xE0\xE9\xE4\xE5\xED\xE0";

class FieldGFB
{
public:
    FieldGFB(TGFBaseC& table, const FieldDescriptor& descriptor);
    FieldGFB(const FieldGFB&) = delete;
    FieldGFB& operator=(const FieldGFB&) = delete;

    TGFBaseC& Table() const { return *m_table; }
    uint32_t Id() const { return m_id; }
    const std::string& Name() const { return m_name; }
    uint8_t Type() const { return m_type; }
    uint32_t Size() const { return m_size; }
    uint32_t ElementSize() const { return m_elementSize; }
    bool Pending() const { return m_pending; }
    bool Changed() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }

    // Value at the cursor record.
    std::string AsString() const;
    int32_t AsInteger() const;
    float AsFloat() const;
    bool AsBoolean() const;
    double AsDateTime() const;
    std::string GetBlock() const;

    // Edit value (only while the table is editing).
    void SetAsString(std::string_view text);
    void SetAsInteger(int32_t value);
    void SetAsInt64(int64_t value);
    void SetAsBoolean(bool value);
    void SetAsDateTime(double value);
    void SetAsDate(double value);
    void SetAsTime(double value);
    void SetBlock(std::string_view bytes);

    // The lookup name typed for a lookup field (the list's own spelling once a name matched).
    const std::string& PendingLookupName() const { return m_edit.lookupName; }

    // Lookup list of gfWordLookup and gfByteLookup fields (parallel names and codes), and how
    // many records use each entry's code (parallel to the list, recounted after every load). The
    // counts are kept per entry rather than per possible code, so a field costs memory in
    // proportion to what the server sent, not 65 536 counters.
    const std::vector<std::string>& LookupNames() const { return m_lookupNames; }
    const std::vector<uint32_t>& LookupCodes() const { return m_lookupCodes; }
    const std::vector<int32_t>& UsageCounts() const { return m_usageCounts; }
    // Records using a code (0 for a code that no list entry has).
    int32_t UsageOfCode(uint32_t code) const;

    // Filter condition of the view rebuild: active while the text is not empty.
    const std::string& FilterText() const { return m_filterText; }
    void SetFilterText(std::string_view text);
    uint8_t FilterOp() const { return m_filterOp; }     // 0 =, 1 <>, 2 <, 3 >, 4 <=, 5 >=
    void SetFilterOp(uint8_t op) { m_filterOp = op; }
    uint8_t FilterMode() const { return m_filterMode; } // texts: 0 contains, 1 ends, 2 starts, 3 equals
    void SetFilterMode(uint8_t mode) { m_filterMode = mode; }

    // Reads of an explicit storage record (1-based), for the view rebuild and the hosts.
    std::string TextAt(int record) const;
    // The text of a gfText or gfVarText value without copying it (empty for other codes); valid
    // until the table's data change. For hot loops such as rebuilding a list of 100 000 rows.
    std::string_view TextViewAt(int record) const;
    int64_t IntegerAt(int record) const; // integer-like codes as stored, 0 for the others

private:
    friend class TGFBaseC;

    struct EditValue
    {
        int64_t integer = 0;       // codes 1, 3, 4, 5, 8, 10-14, 18-21, 25 (the width's bytes are sent)
        float single = 0;          // code 6
        double real = 0;           // code 7
        double dateTime = 0;       // code 9: full value, date part and time part
        double datePart = 0;
        double timePart = 0;
        std::string text;          // codes 2 and 24
        std::string block;         // codes 11 and 22
        std::vector<std::string> texts; // code 23
        std::string lookupName;    // codes 15 and 16
        uint32_t lookupCode = 0;
    };

    // Storage
    bool hasValue(int record) const;
    void describe(const FieldDescriptor& descriptor);
    bool loadColumn(ByteReader& in, std::size_t count);
    bool loadPool(ByteReader& in);
    bool loadLookupList(ByteReader& in);
    bool applyImageValue(ByteReader& in, std::size_t index, std::size_t& poolGrowthBudget);
    void growTo(std::size_t count);
    void recountUsage(std::size_t totalCount);
    void writeEditValue(ByteWriter& out) const;
    std::string slotText(std::string_view slot) const;
    std::string varTextAt(std::size_t index) const;
    std::string lookupNameOf(uint32_t code) const;

    // Conversions
    int cursor() const; // storage record the getters read, or 0 when there is none
    bool pendingForRead() const;
    bool editing() const;
    void markPending() { m_pending = true; }
    template <typename T>
    T narrow(int64_t value, int64_t low, int64_t high) const; // fitOrTruncate by the table's mode
    void setLookupFromText(std::string_view text);
    std::string dateTimeText(double value) const;

    TGFBaseC* m_table;
    uint32_t m_id = 0;
    std::string m_name;
    uint8_t m_type = 0;
    uint32_t m_size = 0;
    uint32_t m_elementSize = 0;

    ColumnStore m_values;            // gfVarText: the pool offsets
    std::string m_pool;              // gfVarText: length-prefixed texts
    std::vector<std::string> m_lookupNames;
    std::vector<uint32_t> m_lookupCodes;
    std::vector<int32_t> m_usageCounts;

    mutable bool m_pending = false;  // a getter clears it once the table no longer edits
    EditValue m_edit;

    std::string m_filterText;
    std::string m_filterLower;
    int64_t m_filterValue = 0;
    uint8_t m_filterOp = 0;
    uint8_t m_filterMode = 0;
    bool m_changed = false;
};

} // namespace records
