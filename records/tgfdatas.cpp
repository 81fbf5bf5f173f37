/*
 * Implements the container declared in records/tgfdatas.h: it builds tables, fields and records in
 * memory, finds each value inside a record's byte block, and converts the whole container to and
 * from the wire layout. Every typed setter and getter goes through slot, which calls locate.
 * locate resolves the record argument (append, current or index), walks the preceding field widths
 * to the value's offset, and makes that record the table's Current. Serialize stamps the header
 * with the clock and writes header, tables, descriptors and record blocks in that order. Parse
 * reads the same order back, and each record must pass splitRecordBlock before it is kept.
 */
#include "records/tgfdatas.h"

#include "records/byteio.h"
#include "records/fieldtypes.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>

namespace records {

namespace {

constexpr std::size_t FieldNameSlot = 16;   // a length byte and up to 15 characters
constexpr std::size_t MaxFieldName = FieldNameSlot - 1;
constexpr std::size_t MaxText = 255;        // a length byte cannot count more
// Wire size of one field descriptor: id 4 + name slot 16 + type 1 + size 4 + reserved 4 = 29.
constexpr std::size_t FieldDescriptorBytes = 29;
// Smallest possible table on the wire: id, next number, empty name, field count, record count.
constexpr std::size_t MinTableBytes = 4 + 4 + 1 + 4 + 4;
// Smallest possible record on the wire: its length and a block of at least one byte.
constexpr std::size_t MinRecordBytes = 4 + 1;

// Local date-time now as an OLE date. localtime_r because the session thread may format times
// at the same moment as the user-interface thread serialises.
double localNowOleDate()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    // If the local time cannot be obtained, the stamp becomes 0.0.
    if (localtime_r(&seconds, &local) == nullptr)
        return 0.0;
    const auto date = year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                      day{static_cast<unsigned>(local.tm_mday)};
    // Whole days between the local calendar date and the OLE day zero named here; the day after
    // day zero counts as 1.
    const auto days = (sys_days{date} - sys_days{year{1899} / December / 30}).count();
    // The sub-second part comes from the same time point as the seconds. `%` keeps the sign of a
    // time before the epoch, so a negative remainder is moved back into 0..999.
    auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    if (millis < 0)
        millis += 1000;
    const double secondsOfDay =
        local.tm_hour * 3600.0 + local.tm_min * 60.0 + std::min(local.tm_sec, 59) + millis / 1000.0;
    // The fraction is the part of the day already gone, so noon adds 0.5 to the day count.
    return static_cast<double>(days) + secondsOfDay / static_cast<double>(SecondsPerDay);
}

std::string_view cut(std::string_view text, std::size_t max)
{
    // Longer text is silently shortened, never refused; text within the limit is returned whole.
    return text.substr(0, std::min(text.size(), max));
}

template <typename T>
void writeAt(std::string& block, std::size_t offset, T value)
{
    // memcpy writes the value in host byte order at any alignment; the caller must ensure offset +
    // sizeof(T) lies inside the block.
    std::memcpy(block.data() + offset, &value, sizeof value);
}

template <typename T>
T readAt(const std::string& block, std::size_t offset)
{
    T value;
    std::memcpy(&value, block.data() + offset, sizeof value);
    return value;
}

// The default value of one field appended to `block`. "dn_abs" numbering is the caller's business.
void appendDefault(std::string& block, const stru_gfdata_par& field)
{
    // A gfVarText default is one byte (length 0). Other types get Size zero bytes, so a gfBlock of
    // size 0 adds nothing.
    if (field.Type == gfVarText)
        block.push_back('\0'); // empty text: a zero length byte
    else
        block.append(field.Size, '\0');
}

bool isRecordNumberField(const stru_gfdata_par& field)
{
    // Numbering applies only when the name matches exactly and the type is gfInteger; a "dn_abs"
    // of any other type gets a plain default.
    return field.Type == gfInteger && field.Name == FieldName_RecordNumber;
}

// Reads one table from the wire into `tables`; the table is kept from the moment its header is
// read, so a fault later keeps its fields and records read so far.
bool parseTable(ByteReader& reader, std::vector<stru_gfdata_group>& tables)
{
    // The header is read into a local, so a header cut short adds no table at all.
    stru_gfdata_group header;
    header.Id = reader.u32();
    header.NextNumber = reader.u32();
    header.Name = reader.countedText();
    if (!reader.ok())
        return false;
    header.Current = 0; // readers of a parsed container pass explicit record indexes
    stru_gfdata_group& table = tables.emplace_back(std::move(header));

    const uint32_t fieldCount = reader.u32();
    // Each descriptor takes 29 bytes, so a count larger than remaining/29 cannot be real.
    // Rejecting it first stops reserve from sizing a huge vector from bad input.
    if (!reader.ok() || fieldCount > reader.remaining() / FieldDescriptorBytes)
        return false;
    table.Fields.reserve(fieldCount);
    for (uint32_t i = 0; i < fieldCount; ++i) {
        stru_gfdata_par field;
        field.Id = reader.u32();
        field.Name = reader.fixedText(FieldNameSlot);
        field.Type = reader.u8();
        field.Size = reader.u32();
        reader.u32(); // reserved
        if (!reader.ok() || !isValidContainerField(field))
            return false;
        table.Fields.push_back(std::move(field));
        // FieldCount is updated after every field, so a table left by a later fault still has
        // FieldCount equal to Fields.size().
        table.FieldCount = static_cast<uint32_t>(table.Fields.size());
    }

    const uint32_t recordCount = reader.u32();
    // Each record needs at least 5 bytes (length and one byte), which bounds the count the same
    // way as the field count.
    if (!reader.ok() || recordCount > reader.remaining() / MinRecordBytes)
        return false;
    table.Records.reserve(recordCount);
    std::vector<std::string_view> values;
    for (uint32_t i = 0; i < recordCount; ++i) {
        const uint32_t length = reader.u32();
        // A zero length is refused because locate treats an empty block as unusable.
        if (!reader.ok() || length == 0 || length > reader.remaining())
            return false;
        const std::string_view block = reader.bytes(length);
        // The split views are used only as a check; the record is stored as the whole block.
        if (!splitRecordBlock(table.Fields, block, values))
            return false;
        table.Records.emplace_back(block);
    }
    return true;
}

std::size_t serializedSize(const std::vector<stru_gfdata_group>& tables)
{
    // 24 header bytes: headA 4, headB 4, stamp 8, headC 4, table count 4.
    std::size_t size = 24;
    for (const auto& table : tables) {
        // Name bytes are capped at 255 here; the total only sizes the reserve in Serialize.
        size += MinTableBytes + std::min(table.Name.size(), MaxText);
        size += table.Fields.size() * FieldDescriptorBytes;
        for (const auto& record : table.Records)
            size += 4 + record.size();
    }
    return size;
}

} // namespace

bool isValidContainerField(const stru_gfdata_par& field)
{
    if (!isContainerType(field.Type))
        return false;
    const int fixed = containerFixedWidth(field.Type);
    // A type whose fixed width is 0 accepts any declared size; a fixed-width type must declare
    // exactly its width.
    return fixed == 0 || field.Size == static_cast<uint32_t>(fixed);
}

bool splitRecordBlock(const std::vector<stru_gfdata_par>& fields, std::string_view block,
                      std::vector<std::string_view>& values)
{
    values.clear();
    std::size_t offset = 0;
    for (const auto& field : fields) {
        std::size_t width;
        if (field.Type == gfVarText) {
            if (offset >= block.size())
                return false;
            // A gfVarText value spans its length byte plus that many characters; a length byte of
            // 3 gives width 4.
            width = 1 + static_cast<uint8_t>(block[offset]);
        } else {
            if (!isValidContainerField(field))
                return false;
            width = field.Size;
        }
        // The check is written as a subtraction because offset never exceeds block.size() here, so
        // it cannot overflow.
        if (width > block.size() - offset)
            return false;
        values.push_back(block.substr(offset, width));
        offset += width;
    }
    // Bytes left over after the last field make the block invalid, as does a block that runs
    // short.
    return offset == block.size();
}

TGFDataS::TGFDataS() : m_clock(localNowOleDate) {}

// A null clock falls back to the local-time clock, so m_clock is always callable.
TGFDataS::TGFDataS(Clock clock) : m_clock(clock ? std::move(clock) : Clock(localNowOleDate)) {}

void TGFDataS::SetHeads(uint32_t headA, uint32_t headB, uint32_t headC)
{
    m_headA = headA;
    m_headB = headB;
    m_headC = headC;
}

stru_gfdata_group* TGFDataS::table(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_tables.size())
        return nullptr;
    return &m_tables[static_cast<std::size_t>(index)];
}

const stru_gfdata_group* TGFDataS::table(int index) const
{
    // Reuses the non-const lookup; the lookup itself changes nothing.
    return const_cast<TGFDataS*>(this)->table(index);
}

int TGFDataS::AddTable(std::string_view name)
{
    try {
        uint32_t maxId = 0;
        for (const auto& t : m_tables)
            maxId = std::max(maxId, t.Id);
        // The new Id is one past the largest existing one (1 for an empty container). It is
        // refused when that would wrap or the index would not fit an int.
        if (maxId == UINT32_MAX || m_tables.size() >= static_cast<std::size_t>(INT_MAX))
            return -1;
        stru_gfdata_group t;
        t.Id = maxId + 1;
        // The wire carries at most 255 characters; cutting here keeps a round trip exact.
        t.Name = std::string(cut(name, MaxText));
        t.FieldCount = 1;
        t.NextNumber = 1;
        t.Current = -1;
        // Each new table starts with the record-number field: id 1, gfInteger, width 4.
        t.Fields.push_back({1, std::string(FieldName_RecordNumber), gfInteger, 4, 0});
        m_tables.push_back(std::move(t));
        return static_cast<int>(m_tables.size() - 1);
    } catch (...) {
        return -1;
    }
}

int TGFDataS::AddField(int tableIndex, std::string_view name, int size, uint8_t type)
{
    stru_gfdata_group* t = table(tableIndex);
    if (t == nullptr || !isContainerType(type) || t->Fields.size() >= static_cast<std::size_t>(INT_MAX))
        return -1;
    stru_gfdata_par field;
    uint32_t maxId = 0;
    for (const auto& f : t->Fields)
        maxId = std::max(maxId, f.Id);
    if (maxId == UINT32_MAX)
        return -1;
    field.Id = maxId + 1;
    field.Type = type;
    // Fixed-width types ignore the size argument and take their width.
    if (const int fixed = containerFixedWidth(type); fixed > 0) {
        field.Size = static_cast<uint32_t>(fixed);
    } else if (type == gfBlock) {
        if (size < 0)
            return -1;
        field.Size = static_cast<uint32_t>(size);
    } else {
        field.Size = static_cast<uint32_t>(size); // gfVarText: kept, never governs storage
    }

    // `extended` counts how many records already grew, so the rollback trims only those, by growth
    // bytes each (1 for gfVarText, Size otherwise).
    std::size_t extended = 0;
    const std::size_t growth = field.Type == gfVarText ? 1 : field.Size;
    try {
        field.Name = std::string(cut(name, MaxFieldName));
        // Capacity is reserved before any record grows, so the push_back below cannot throw after
        // the records have changed.
        t->Fields.reserve(t->Fields.size() + 1);
        // Every record gets the new field's default at its end; a gfInteger gets 0 even when it is
        // named "dn_abs", since numbering happens only when a record is appended.
        for (auto& record : t->Records) {
            appendDefault(record, field);
            ++extended;
        }
    } catch (...) {
        // Trimming restores every grown record to its old length, so all records keep one layout
        // that matches Fields.
        for (std::size_t i = 0; i < extended; ++i)
            t->Records[i].resize(t->Records[i].size() - growth);
        return -1;
    }
    t->Fields.push_back(std::move(field));
    t->FieldCount = static_cast<uint32_t>(t->Fields.size());
    return static_cast<int>(t->Fields.size() - 1);
}

bool TGFDataS::AdoptTable(stru_gfdata_group t)
{
    try {
        // Names over the wire limits are refused rather than cut, so an adopted table serialises
        // unchanged.
        if (m_tables.size() >= static_cast<std::size_t>(INT_MAX) || t.Name.size() > MaxText)
            return false;
        std::vector<std::string_view> values;
        for (const auto& field : t.Fields) {
            if (!isValidContainerField(field) || field.Name.size() > MaxFieldName)
                return false;
        }
        for (const auto& record : t.Records) {
            // Empty records are refused just as Parse refuses a zero length.
            if (record.empty() || !splitRecordBlock(t.Fields, record, values))
                return false;
        }
        t.FieldCount = static_cast<uint32_t>(t.Fields.size());
        for (auto& field : t.Fields)
            field.Reserved = 0;
        // A Current outside -1..size-1 is reset to "no current record".
        if (t.Current < -1 || t.Current >= static_cast<long long>(t.Records.size()))
            t.Current = -1;
        m_tables.push_back(std::move(t));
        return true;
    } catch (...) {
        return false;
    }
}

int TGFDataS::TableIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < m_tables.size(); ++i) {
        // Matching is exact and case-sensitive; the first table with that name wins.
        if (m_tables[i].Name == name)
            return static_cast<int>(i);
    }
    return -1;
}

int TGFDataS::FieldIndex(int tableIndex, std::string_view name) const
{
    const stru_gfdata_group* t = table(tableIndex);
    if (t == nullptr)
        return -1;
    for (std::size_t i = 0; i < t->Fields.size(); ++i) {
        if (t->Fields[i].Name == name)
            return static_cast<int>(i);
    }
    return -1;
}

int TGFDataS::RecordCount(int tableIndex) const
{
    const stru_gfdata_group* t = table(tableIndex);
    return t == nullptr ? -1 : static_cast<int>(t->Records.size());
}

long long TGFDataS::locate(int tableIndex, int field, int& record)
{
    stru_gfdata_group* t = table(tableIndex);
    if (t == nullptr || field < 0 || static_cast<std::size_t>(field) >= t->Fields.size())
        return -1;

    if (record == RecordCurrent) {
        // RecordCurrent fails when the table has no current record.
        if (t->Current < 0)
            return -1;
        record = t->Current;
    } else if (record == RecordAppend) {
        if (t->Records.size() >= static_cast<std::size_t>(INT_MAX))
            return -1;
        std::string block;
        // The appended block holds each field's default, and the record-number field takes
        // NextNumber. The record stays appended even if a later step of this call fails.
        for (const auto& f : t->Fields) {
            if (isRecordNumberField(f)) {
                block.append(4, '\0');
                writeAt<uint32_t>(block, block.size() - 4, t->NextNumber++);
            } else {
                appendDefault(block, f);
            }
        }
        t->Records.push_back(std::move(block));
        record = static_cast<int>(t->Records.size() - 1);
    } else if (record < 0) {
        return -1;
    }

    if (static_cast<std::size_t>(record) >= t->Records.size())
        return -1;
    const std::string& block = t->Records[static_cast<std::size_t>(record)];
    // An empty block also clears Current, so RecordCurrent will not pick it again.
    if (block.empty()) {
        t->Current = -1;
        return -1;
    }

    std::size_t offset = 0;
    // Offsets of the fields before the target are summed, and the target's own width is checked
    // too, so callers can read or write the value without further bounds checks. With fields of
    // width 4, then a text whose length byte is 3, then a target field, the target's offset is 4 +
    // 4 = 8.
    for (int i = 0; i <= field; ++i) {
        const stru_gfdata_par& f = t->Fields[static_cast<std::size_t>(i)];
        std::size_t width = f.Size;
        if (f.Type == gfVarText) {
            if (offset >= block.size())
                return -1;
            width = 1 + static_cast<uint8_t>(block[offset]);
        }
        if (width > block.size() - offset)
            return -1; // a malformed block: the value does not fit
        if (i < field)
            offset += width;
    }
    // Current moves only when the whole walk succeeded.
    t->Current = record;
    return static_cast<long long>(offset);
}

TGFDataS::Slot TGFDataS::slot(int tableIndex, int field, int record, uint8_t type)
{
    try {
        // locate runs before the type check, so an appended record or a new Current remains even
        // when the type then differs.
        const long long offset = locate(tableIndex, field, record);
        if (offset < 0)
            return {};
        stru_gfdata_group& t = m_tables[static_cast<std::size_t>(tableIndex)];
        const stru_gfdata_par& f = t.Fields[static_cast<std::size_t>(field)];
        // The type must match exactly; GetInteger on a gfInt64 field yields the failure value.
        if (f.Type != type)
            return {};
        return {&t.Records[static_cast<std::size_t>(record)], &f, static_cast<std::size_t>(offset)};
    } catch (...) {
        return {};
    }
}

bool TGFDataS::SetText(int tableIndex, int field, std::string_view text, int record)
{
    const Slot s = slot(tableIndex, field, record, gfVarText);
    if (s.block == nullptr)
        return false;
    // Text is cut to 255 characters because a single length byte counts it.
    const std::string_view value = cut(text, MaxText);
    const std::size_t oldWidth = 1 + static_cast<uint8_t>((*s.block)[s.offset]);
    try {
        // The bytes before the value, the new length byte and characters, the bytes after it.
        s.block->replace(s.offset, oldWidth, 1, static_cast<char>(value.size()));
        s.block->insert(s.offset + 1, value);
        return true;
    } catch (...) {
        return false;
    }
}

bool TGFDataS::SetInteger(int tableIndex, int field, int32_t value, int record)
{
    const Slot s = slot(tableIndex, field, record, gfInteger);
    if (s.block == nullptr)
        return false;
    // locate already checked that 4 bytes fit at the offset.
    writeAt(*s.block, s.offset, value);
    return true;
}

bool TGFDataS::SetInt64(int tableIndex, int field, int64_t value, int record)
{
    const Slot s = slot(tableIndex, field, record, gfInt64);
    if (s.block == nullptr)
        return false;
    writeAt(*s.block, s.offset, value);
    return true;
}

bool TGFDataS::SetBlock(int tableIndex, int field, std::string_view bytes, int record)
{
    const Slot s = slot(tableIndex, field, record, gfBlock);
    if (s.block == nullptr || bytes.size() > s.field->Size)
        return false;
    std::memcpy(s.block->data() + s.offset, bytes.data(), bytes.size());
    // The rest of the field is zeroed: a 3-byte value in a size-8 field is followed by 5 zero
    // bytes.
    std::memset(s.block->data() + s.offset + bytes.size(), 0, s.field->Size - bytes.size());
    return true;
}

std::string TGFDataS::GetText(int tableIndex, int field, int record)
{
    const Slot s = slot(tableIndex, field, record, gfVarText);
    if (s.block == nullptr)
        return {};
    try {
        // The result is the characters counted by the length byte, without the byte itself.
        return s.block->substr(s.offset + 1, static_cast<uint8_t>((*s.block)[s.offset]));
    } catch (...) {
        return {};
    }
}

int32_t TGFDataS::GetInteger(int tableIndex, int field, int record)
{
    const Slot s = slot(tableIndex, field, record, gfInteger);
    // A failure reads as 0, the same as a stored 0.
    return s.block == nullptr ? 0 : readAt<int32_t>(*s.block, s.offset);
}

int64_t TGFDataS::GetInt64(int tableIndex, int field, int record)
{
    const Slot s = slot(tableIndex, field, record, gfInt64);
    return s.block == nullptr ? 0 : readAt<int64_t>(*s.block, s.offset);
}

bool TGFDataS::GetBlock(int tableIndex, int field, int record, std::string& out)
{
    const Slot s = slot(tableIndex, field, record, gfBlock);
    if (s.block == nullptr)
        return false;
    try {
        // out receives the full declared Size, padding zeros included.
        out.assign(*s.block, s.offset, s.field->Size);
        return true;
    } catch (...) {
        return false;
    }
}

std::string TGFDataS::Serialize()
{
    try {
        // A throwing clock stamps 0.0. The stamp is replaced even when writing fails below.
        m_stamp = m_clock();
    } catch (...) {
        m_stamp = 0.0;
    }
    std::string out;
    try {
        out.reserve(serializedSize(m_tables));
        ByteWriter w(out);
        w.u32(m_headA);
        w.u32(m_headB);
        w.f64(m_stamp);
        w.u32(m_headC);
        w.u32(static_cast<uint32_t>(m_tables.size()));
        for (const auto& t : m_tables) {
            w.u32(t.Id);
            w.u32(t.NextNumber);
            w.countedText(t.Name);
            w.u32(static_cast<uint32_t>(t.Fields.size()));
            for (const auto& f : t.Fields) {
                w.u32(f.Id);
                w.fixedText(f.Name, FieldNameSlot);
                w.u8(f.Type);
                w.u32(f.Size);
                // The reserved word is written as 0 whatever the descriptor holds.
                w.u32(0);
            }
            w.u32(static_cast<uint32_t>(t.Records.size()));
            for (const auto& record : t.Records) {
                w.u32(static_cast<uint32_t>(record.size()));
                w.bytes(record);
            }
        }
        return out;
    } catch (...) {
        // Any failure while writing yields an empty string, never a partial layout.
        return {};
    }
}

bool TGFDataS::Parse(std::string_view data)
{
    // Earlier tables are dropped first, so even a failed Parse never mixes old tables with new
    // ones.
    m_tables.clear();
    try {
        ByteReader reader(data);
        // A header cut short leaves everything zero and no tables.
        m_headA = m_headB = m_headC = 0;
        m_stamp = 0.0;
        if (!reader.has(24))
            return false;
        m_headA = reader.u32();
        m_headB = reader.u32();
        m_stamp = reader.f64();
        m_headC = reader.u32();
        const uint32_t tableCount = reader.u32();
        // Each table needs at least 17 bytes, so a larger count is refused before reserve.
        if (tableCount > reader.remaining() / MinTableBytes)
            return false;
        m_tables.reserve(tableCount);
        for (uint32_t i = 0; i < tableCount; ++i) {
            if (!parseTable(reader, m_tables))
                return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

void TGFDataS::Clear()
{
    // Each table keeps its Id, Name and NextNumber, so record numbering continues after Fields are
    // added again.
    for (auto& t : m_tables) {
        t.Fields.clear();
        t.Records.clear();
        t.FieldCount = 0;
        t.Current = -1;
    }
}

} // namespace records
