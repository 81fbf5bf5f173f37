/*
 * Holds a server-side table as parallel columns. Each column stores its records in fixed-width
 * slots, and variable texts go into an append-only pool that slots point to by offset. Column
 * converts between its stored type and integer, real or text views, and parses text into the
 * stored type on writes. ServerTable keeps column 0 as the record key and column 1 as the flags
 * word, hands out keys from a running maximum, and maps keys to rows through a vector that stores
 * row + 1. Columns must all be added before the first record.
 */
#include "servertable.h"

#include "records/cp1251.h"
#include "records/fielddescriptor.h"
#include "records/fieldtypes.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace msgserver {
namespace {

using namespace records;

// Bytes per record in the column data of a table load: the clients' own rule, so both sides agree.
std::size_t slotWidthOf(const FieldLayout& layout)
{
    // Slot width is the column stride of a descriptor built from the layout. Field types without a
    // stride are rejected when the column is constructed.
    const auto stride = columnStride(FieldDescriptor{0, layout.name, layout.type, layout.size, layout.elementSize});
    if (!stride)
        throw std::invalid_argument("server table: field type without a table layout");
    return static_cast<std::size_t>(*stride);
}

bool isSigned(uint8_t type)
{
    // Every type not listed here, such as gfSmallInt, is sign-extended when it is read narrower
    // than 8 bytes.
    return type != gfByte && type != gfBoolean && type != gfChar && type != gfWord && type != gfCardinal
        && type != gfTimeStamp && type != gfByteLookup && type != gfWordLookup;
}

} // namespace

Column::Column(uint32_t id, FieldLayout layout) : m_id(id), m_layout(std::move(layout)), m_slot(slotWidthOf(m_layout))
{
    // Fixed-width codes have their width as descriptor size; clients read the values by it.
    switch (m_layout.type) {
    case gfText: case gfBlock: case gfBooleanArray: case gfTextArray: case gfVarText:
        break;
    case gfWordLookup:
        m_layout.size = 2;
        break;
    case gfByteLookup:
        m_layout.size = 1;
        break;
    default:
        m_layout.size = static_cast<uint32_t>(m_slot);
    }
    // Column names are cut to 15 bytes.
    if (m_layout.name.size() > 15)
        m_layout.name.resize(15);
    // Offset 0 holds the empty text that every record starts with; no other text is ever put there.
    if (m_layout.type == gfVarText)
        m_pool.assign(1, '\0');
}

int64_t Column::integer(std::size_t row) const
{
    const char* p = m_fixed.data() + row * m_slot;
    // At most 8 bytes are read, so wider slots give only their first 8 bytes as an integer.
    const std::size_t width = std::min<std::size_t>(m_slot, 8);
    uint64_t raw = 0;
    std::memcpy(&raw, p, width);
    if (width < 8 && isSigned(type())) {
        const unsigned shift = static_cast<unsigned>(64 - 8 * width);
        // Sign extension by shifting: a 2-byte slot holding FFFF shifts left by 48, and the
        // arithmetic shift right returns −1. An unsigned gfWord reads 65535.
        return static_cast<int64_t>(raw << shift) >> shift;
    }
    return static_cast<int64_t>(raw);
}

void Column::setInteger(std::size_t row, int64_t value)
{
    // Text columns store the number as its decimal text.
    if (type() == gfVarText || type() == gfText) {
        setText(row, std::to_string(value));
        return;
    }
    // Values keep their low-order bytes, as a column of that width stores them.
    std::memcpy(slotData(row), &value, std::min<std::size_t>(m_slot, 8));
}

double Column::real(std::size_t row) const
{
    if (type() == gfSingle) {
        float f;
        std::memcpy(&f, m_fixed.data() + row * m_slot, sizeof f);
        return f;
    }
    if (type() == gfDouble || type() == gfDateTime) {
        double d;
        std::memcpy(&d, m_fixed.data() + row * m_slot, sizeof d);
        return d;
    }
    return static_cast<double>(integer(row));
}

void Column::setReal(std::size_t row, double value)
{
    if (type() == gfSingle) {
        const float f = static_cast<float>(value);
        std::memcpy(slotData(row), &f, sizeof f);
    } else if (type() == gfDouble || type() == gfDateTime) {
        std::memcpy(slotData(row), &value, sizeof value);
    } else {
        // Non-floating types store the value cut toward zero: 3.9 becomes 3.
        setInteger(row, static_cast<int64_t>(value));
    }
}

std::string Column::text(std::size_t row) const
{
    switch (type()) {
    case gfVarText: {
        const int32_t offset = poolOffset(row);
        // An offset outside the pool reads as empty text, and a length byte that runs past the
        // pool end is clipped to what is there.
        if (offset < 0 || static_cast<std::size_t>(offset) >= m_pool.size())
            return {};
        const std::size_t len = static_cast<uint8_t>(m_pool[offset]);
        return m_pool.substr(offset + 1, std::min(len, m_pool.size() - offset - 1));
    }
    case gfText: {
        const std::string_view s = slot(row);
        if (s.empty())
            return {};
        // A fixed text slot holds a length byte, then the characters. The length is clipped to the
        // slot, so a damaged length cannot read past it.
        const std::size_t len = std::min<std::size_t>(static_cast<uint8_t>(s[0]), s.size() - 1);
        return std::string(s.substr(1, len));
    }
    case gfByteLookup: case gfWordLookup: {
        // Lookups show their entry's name, and an unknown code shows as empty text.
        const LookupEntry* entry = lookupByCode(static_cast<uint32_t>(integer(row)));
        return entry ? entry->name : std::string();
    }
    default:
        return std::to_string(integer(row));
    }
}

void Column::setText(std::size_t row, std::string_view text)
{
    // Cut to 255 bytes, because a single length byte stores the size.
    text = text.substr(0, 255);
    switch (type()) {
    case gfVarText: {
        // Appended: changing a text never moves another record's text. The older text of the
        // record stays as unused bytes.
        int32_t offset = 0;
        // Empty text points at offset 0 and adds nothing to the pool. Every other write appends a
        // length byte and the bytes, even when the text is unchanged.
        if (!text.empty()) {
            offset = static_cast<int32_t>(m_pool.size());
            m_pool.push_back(static_cast<char>(text.size()));
            m_pool.append(text);
        }
        std::memcpy(slotData(row), &offset, sizeof offset);
        return;
    }
    case gfText: {
        char* p = slotData(row);
        // Fixed text keeps at most slot width − 1 characters: a 21-byte slot holds 20. The rest of
        // the slot is zeroed.
        const std::size_t len = std::min(text.size(), m_slot - 1);
        std::memset(p, 0, m_slot);
        p[0] = static_cast<char>(len);
        std::memcpy(p + 1, text.data(), len);
        return;
    }
    case gfByteLookup: case gfWordLookup: {
        const LookupEntry* entry = lookupByName(text);
        // An unknown name, compared without case, stores code 0.
        setInteger(row, entry ? entry->code : 0);
        return;
    }
    case gfSingle: case gfDouble: case gfDateTime:
        try {
            // Text that does not parse as a number stores 0.
            setReal(row, std::stod(std::string(text)));
        } catch (const std::exception&) {
            setReal(row, 0);
        }
        return;
    case gfBoolean:
        // Only "T", "1" or "true" give 1. Anything else gives 0.
        setInteger(row, text == "T" || text == "1" || text == "true" ? 1 : 0);
        return;
    case gfBlock: case gfBooleanArray: case gfTextArray: case gfChar:
        setBlock(row, text);
        return;
    default:
        try {
            setInteger(row, std::stoll(std::string(text)));
        } catch (const std::exception&) {
            setInteger(row, 0);
        }
    }
}

void Column::setBlock(std::size_t row, std::string_view bytes)
{
    char* p = slotData(row);
    const std::size_t n = std::min(bytes.size(), m_slot);
    std::memcpy(p, bytes.data(), n);
    // Shorter data is padded with zeros, and longer data is cut to the slot.
    std::memset(p + n, 0, m_slot - n);
}

int32_t Column::poolOffset(std::size_t row) const
{
    int32_t offset;
    std::memcpy(&offset, m_fixed.data() + row * m_slot, sizeof offset);
    return offset;
}

const LookupEntry* Column::lookupByCode(uint32_t code) const
{
    for (const LookupEntry& entry : m_lookup) {
        if (entry.code == code)
            return &entry;
    }
    return nullptr;
}

const LookupEntry* Column::lookupByName(std::string_view name) const
{
    for (const LookupEntry& entry : m_lookup) {
        if (cp1251::equalNoCase(entry.name, name))
            return &entry;
    }
    return nullptr;
}

ServerTable::ServerTable(std::string name) : m_name(std::move(name)) {}

Column& ServerTable::addColumn(FieldLayout layout)
{
    // Columns cannot be added once records exist, because their data would not cover the existing
    // rows.
    if (m_rows != 0)
        throw std::logic_error("server table: columns are added before the records");
    // Column ids count from 1 in the order of addition.
    m_columns.emplace_back(static_cast<uint32_t>(m_columns.size() + 1), std::move(layout));
    return m_columns.back();
}

std::optional<std::size_t> ServerTable::columnIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].name() == name)
            return i;
    }
    return std::nullopt;
}

Column* ServerTable::find(std::string_view name)
{
    const auto i = columnIndex(name);
    return i ? &m_columns[*i] : nullptr;
}

const Column* ServerTable::find(std::string_view name) const
{
    const auto i = columnIndex(name);
    return i ? &m_columns[*i] : nullptr;
}

void ServerTable::reserve(std::size_t rows)
{
    for (Column& column : m_columns)
        column.reserve(rows);
    // One extra entry, because the key-to-row vector is indexed by the key itself and keys start
    // above 0.
    m_rowOfKey.reserve(rows + 1);
}

std::size_t ServerTable::appendRecord()
{
    const std::size_t row = m_rows++;
    for (Column& column : m_columns)
        column.resize(m_rows); // zero values; texts at pool offset 0, the empty text
    // Keys come from the running maximum, so a key is never reused, even after a deletion. Column
    // 0 is always the key column.
    const int32_t key = ++m_maxKey;
    m_columns.at(0).setInteger(row, key);
    indexKey(key, row);
    touch();
    return row;
}

void ServerTable::indexKey(int32_t key, std::size_t row)
{
    if (m_rowOfKey.size() <= static_cast<std::size_t>(key))
        m_rowOfKey.resize(static_cast<std::size_t>(key) + 1, 0);
    // row + 1 is stored, so 0 means no record: key 5 at row 0 stores 1. Gaps left by resizing read
    // as absent.
    m_rowOfKey[key] = static_cast<uint32_t>(row + 1);
}

std::optional<std::size_t> ServerTable::rowOfKey(int32_t key) const
{
    // Keys of 0 or below, keys past the vector and keys never given out all give no row.
    if (key <= 0 || static_cast<std::size_t>(key) >= m_rowOfKey.size() || m_rowOfKey[key] == 0)
        return std::nullopt;
    return m_rowOfKey[key] - 1;
}

int32_t ServerTable::key(std::size_t row) const
{
    return static_cast<int32_t>(m_columns.at(0).integer(row));
}

bool ServerTable::isDeleted(std::size_t row) const
{
    // Column 1 is the flags word. Deletion only sets a bit, so the row stays in place with its key
    // and data.
    return (m_columns.at(1).integer(row) & RecordFlag_Deleted) != 0;
}

void ServerTable::markDeleted(std::size_t row)
{
    Column& flags = m_columns.at(1);
    flags.setInteger(row, flags.integer(row) | RecordFlag_Deleted);
    touch();
}

std::size_t ServerTable::liveCount() const
{
    // Counts the rows without the deleted bit by scanning every row.
    std::size_t n = 0;
    for (std::size_t row = 0; row < m_rows; ++row)
        n += isDeleted(row) ? 0 : 1;
    return n;
}

} // namespace msgserver
