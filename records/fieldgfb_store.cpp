// Storage of FieldGFB: column loads, record image values, lookup lists and save-block values.

#include "records/byteio.h"
#include "records/fieldgfb.h"
#include "records/tgfbasec.h"

#include <algorithm>
#include <cstring>

namespace records {

namespace {

// A short text slot of `width` bytes: length byte, characters, then `fill` bytes. A zero-width
// slot writes nothing.
void writeSlot(ByteWriter& out, std::string_view text, std::size_t width, char fill = '\0')
{
    if (width == 0)
        return;
    const std::size_t length = std::min({text.size(), width - 1, std::size_t(255)});
    out.u8(static_cast<uint8_t>(length));
    out.bytes(text.substr(0, length));
    out.buffer().append(width - 1 - length, fill);
}

// The first `width` bytes of a little-endian value, padded with zeros.
void writeValueBytes(ByteWriter& out, const void* value, std::size_t valueSize, std::size_t width)
{
    const std::size_t copied = std::min(valueSize, width);
    out.bytes(std::string_view(static_cast<const char*>(value), copied));
    out.zeros(width - copied);
}

} // namespace

FieldGFB::FieldGFB(TGFBaseC& table, const FieldDescriptor& descriptor) : m_table(&table)
{
    describe(descriptor);
}

void FieldGFB::describe(const FieldDescriptor& d)
{
    m_id = d.id;
    m_name = d.name.substr(0, FieldNameSlot - 1);
    m_type = d.type;
    m_size = d.size;
    m_elementSize = d.elementSize;
    m_values.reset(static_cast<std::size_t>(columnStride(d).value_or(0)));
    m_pool.assign(1, '\0');
    m_lookupNames.clear();
    m_lookupCodes.clear();
    m_usageCounts.clear();
    m_pending = false;
    m_edit = EditValue{};
}

bool FieldGFB::hasValue(int record) const
{
    return record >= 1 && static_cast<std::size_t>(record) <= m_values.count();
}

void FieldGFB::growTo(std::size_t count)
{
    const std::size_t before = m_values.count();
    if (before >= count)
        return;
    m_values.resize(count);
    if (m_type == gfVarText) {
        // A record that has no text yet must not show the text at pool offset 0.
        for (std::size_t i = before; i < count; ++i)
            m_values.set<int32_t>(i, -1);
    }
}

std::string FieldGFB::slotText(std::string_view slot) const
{
    if (slot.empty())
        return {};
    const std::size_t length = std::min<std::size_t>(static_cast<uint8_t>(slot[0]), slot.size() - 1);
    return std::string(slot.substr(1, length));
}

std::string_view FieldGFB::TextViewAt(int record) const
{
    if (!hasValue(record))
        return {};
    const std::size_t index = static_cast<std::size_t>(record - 1);
    if (m_type == gfText) {
        const std::string_view slot = m_values.element(index);
        if (slot.empty())
            return {};
        return slot.substr(1, std::min<std::size_t>(static_cast<uint8_t>(slot[0]), slot.size() - 1));
    }
    if (m_type == gfVarText && index < m_values.count()) {
        const int32_t offset = m_values.get<int32_t>(index);
        if (offset < 0 || static_cast<std::size_t>(offset) >= m_pool.size())
            return {};
        const std::size_t available = m_pool.size() - static_cast<std::size_t>(offset) - 1;
        const std::size_t length = std::min<std::size_t>(static_cast<uint8_t>(m_pool[offset]), available);
        return std::string_view(m_pool).substr(static_cast<std::size_t>(offset) + 1, length);
    }
    return {};
}

std::string FieldGFB::varTextAt(std::size_t index) const
{
    if (index >= m_values.count())
        return {};
    const int32_t offset = m_values.get<int32_t>(index);
    if (offset < 0 || static_cast<std::size_t>(offset) >= m_pool.size())
        return {};
    const std::size_t available = m_pool.size() - static_cast<std::size_t>(offset) - 1;
    const std::size_t length = std::min<std::size_t>(static_cast<uint8_t>(m_pool[offset]), available);
    return m_pool.substr(static_cast<std::size_t>(offset) + 1, length);
}

std::string FieldGFB::lookupNameOf(uint32_t code) const
{
    if (code == 0)
        return {};
    for (std::size_t k = 0; k < m_lookupCodes.size(); ++k) {
        if (m_lookupCodes[k] == code)
            return m_lookupNames[k];
    }
    return {};
}

// Reads the column of `count` records. Storage grows only by what the data hold: a short column
// keeps the values it had beyond the whole elements that arrived.
bool FieldGFB::loadColumn(ByteReader& in, std::size_t count)
{
    if (count == 0) {
        m_values.resize(0); // a bare descriptor: no values, not even a lookup list
        return true;
    }
    const std::size_t stride = m_values.stride();
    const uint64_t needed = uint64_t(count) * stride;
    if (needed > in.remaining()) {
        const std::size_t whole = in.remaining() / stride; // stride > 0 here: needed > 0
        const std::size_t kept = std::max(std::min(m_values.count(), count), whole);
        m_values.assignPrefix(in.bytes(whole * stride), kept);
        in.fail();
        return false;
    }
    m_values.assignPrefix(in.bytes(static_cast<std::size_t>(needed)), count);
    if (m_type == gfVarText)
        return loadPool(in);
    if (m_type == gfWordLookup || m_type == gfByteLookup)
        return loadLookupList(in);
    return true;
}

bool FieldGFB::loadPool(ByteReader& in)
{
    const uint32_t length = in.u32();
    if (!in.ok())
        return false;
    if (length == 0) {
        m_pool.assign(1, '\0');
        return true;
    }
    if (!in.has(length)) {
        in.fail(); // a pool the packet cannot hold: nothing is allocated for it
        return false;
    }
    m_pool.assign(in.bytes(length));
    return true;
}

bool FieldGFB::loadLookupList(ByteReader& in)
{
    const uint32_t entries = in.u32();
    const uint64_t codeWidth = m_type == gfWordLookup ? 4 : 2;
    if (!in.ok() || uint64_t(entries) * (codeWidth + m_elementSize) > in.remaining()) {
        in.fail();
        return false;
    }
    m_lookupNames.clear();
    m_lookupCodes.clear();
    m_lookupNames.reserve(entries);
    m_lookupCodes.reserve(entries);
    for (uint32_t k = 0; k < entries; ++k) {
        m_lookupCodes.push_back(codeWidth == 4 ? in.u32() : in.u16());
        m_lookupNames.push_back(slotText(in.bytes(m_elementSize)));
    }
    return in.ok();
}

// Usage per list entry: how many of the first totalCount records carry the entry's code.
void FieldGFB::recountUsage(std::size_t totalCount)
{
    if (m_type != gfWordLookup && m_type != gfByteLookup)
        return;
    std::vector<int32_t> perCode(m_type == gfWordLookup ? 65536 : 256, 0);
    const std::size_t stored = std::min(totalCount, m_values.count());
    for (std::size_t i = 0; i < stored; ++i)
        ++perCode[m_type == gfWordLookup ? m_values.get<uint16_t>(i) : m_values.get<uint8_t>(i)];
    perCode[0] += static_cast<int32_t>(totalCount - stored); // records not received yet: code 0
    m_usageCounts.resize(m_lookupCodes.size());
    for (std::size_t k = 0; k < m_lookupCodes.size(); ++k)
        m_usageCounts[k] = m_lookupCodes[k] < perCode.size() ? perCode[m_lookupCodes[k]] : 0;
}

int32_t FieldGFB::UsageOfCode(uint32_t code) const
{
    for (std::size_t k = 0; k < m_lookupCodes.size() && k < m_usageCounts.size(); ++k) {
        if (m_lookupCodes[k] == code)
            return m_usageCounts[k];
    }
    return 0;
}

// One value of a record image, stored at `index` (the caller has grown the column to hold it).
bool FieldGFB::applyImageValue(ByteReader& in, std::size_t index, std::size_t& poolGrowthBudget)
{
    char* element = m_values.at(index);
    const std::size_t stride = m_values.stride();
    switch (m_type) {
    case gfText: case gfBlock: case gfBooleanArray: case gfTextArray: {
        const std::string_view bytes = in.bytes(stride);
        if (!in.ok())
            return false;
        std::memcpy(element, bytes.data(), stride);
        return true;
    }
    case gfVarText: {
        const uint32_t poolLength = in.u32();
        const int32_t offset = in.i32();
        const std::string text = in.countedText();
        if (!in.ok())
            return false;
        // The pools of one image may grow in all by no more than the image's own length; the
        // text must lie inside the pool.
        const uint64_t growth = poolLength > m_pool.size() ? poolLength - m_pool.size() : 0;
        const bool plausible = growth <= poolGrowthBudget && offset >= 0 &&
                               uint64_t(offset) + 1 + text.size() <= poolLength;
        if (!plausible) {
            in.fail();
            return false;
        }
        poolGrowthBudget -= static_cast<std::size_t>(growth);
        // The pool only grows: an image announcing a shorter pool must not cut off the texts of
        // the other records that live behind its end.
        if (poolLength > m_pool.size())
            m_pool.resize(poolLength, '\0');
        m_pool[static_cast<std::size_t>(offset)] = static_cast<char>(text.size());
        std::memcpy(m_pool.data() + offset + 1, text.data(), text.size());
        m_values.set<int32_t>(index, offset);
        return true;
    }
    case gfWordLookup: case gfByteLookup: {
        const uint32_t code = m_type == gfWordLookup ? in.u16() : in.u8();
        const std::string name = slotText(in.bytes(m_elementSize));
        if (!in.ok())
            return false;
        if (m_type == gfWordLookup)
            m_values.set<uint16_t>(index, static_cast<uint16_t>(code));
        else
            m_values.set<uint8_t>(index, static_cast<uint8_t>(code));
        if (code != 0 && std::find(m_lookupCodes.begin(), m_lookupCodes.end(), code) == m_lookupCodes.end()) {
            m_lookupCodes.push_back(code);
            m_lookupNames.push_back(name);
        }
        return true;
    }
    default: {
        // Fixed-width codes: the descriptor's size bytes; a value wider than the stored one keeps
        // its low-order bytes, a narrower one is zero-extended.
        const std::string_view bytes = in.bytes(m_size);
        if (!in.ok())
            return false;
        const std::size_t copied = std::min<std::size_t>(m_size, stride);
        std::memcpy(element, bytes.data(), copied);
        std::memset(element + copied, 0, stride - copied);
        return true;
    }
    }
}

// The edit value as a save block sends it.
void FieldGFB::writeEditValue(ByteWriter& out) const
{
    switch (m_type) {
    case gfText:
        writeSlot(out, m_edit.text, m_size);
        break;
    case gfVarText:
        out.countedText(m_edit.text);
        break;
    case gfBlock: case gfBooleanArray:
        writeValueBytes(out, m_edit.block.data(), m_edit.block.size(), m_size);
        break;
    case gfTextArray:
        for (std::size_t k = 0; k < m_size; ++k)
            writeSlot(out, k < m_edit.texts.size() ? std::string_view(m_edit.texts[k]) : std::string_view(),
                      m_elementSize);
        break;
    case gfWordLookup: case gfByteLookup:
        writeSlot(out, m_edit.lookupName, m_elementSize);
        break;
    case gfSingle:
        writeValueBytes(out, &m_edit.single, sizeof m_edit.single, m_size);
        break;
    case gfDouble:
        writeValueBytes(out, &m_edit.real, sizeof m_edit.real, m_size);
        break;
    case gfDateTime:
        writeValueBytes(out, &m_edit.dateTime, sizeof m_edit.dateTime, m_size);
        break;
    default: // the integer codes: the low-order bytes of the edit value
        writeValueBytes(out, &m_edit.integer, sizeof m_edit.integer, m_size);
        break;
    }
}

} // namespace records
