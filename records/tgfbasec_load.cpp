// TGFBaseC: what the host's message handlers feed in (column loads, record images, deletions).

#include "records/byteio.h"
#include "records/tgfbasec.h"

#include <algorithm>

namespace records {

namespace {

// Bytes of new storage a record image may cause per byte of its own (see growForImage).
constexpr uint64_t ImageGrowthFactor = 16;
constexpr uint64_t ViewEntryBytes = sizeof(int32_t);

} // namespace

void TGFBaseC::ClearData()
{
    m_totalCount = 0;
    m_view.clear();
    m_recordIndex = 1;
    m_currentRecord = -1;
    m_cursorRecord = -1;
    m_fields.clear();
}

FieldGFB* TGFBaseC::AddFieldFromDescriptor(const FieldDescriptor& descriptor)
{
    if (!columnStride(descriptor))
        return nullptr;
    const std::string name = descriptor.name.substr(0, FieldNameSlot - 1);
    if (FieldGFB* field = FindField(name)) {
        // The same field again. When the server changed its layout, the old values cannot be read
        // with the new one, so the field is described anew (and stays the same object for the
        // controls that hold it).
        if (field->Type() != descriptor.type || field->Size() != descriptor.size ||
            field->ElementSize() != descriptor.elementSize)
            field->describe(descriptor);
        return field;
    }
    m_fields.push_back(std::make_unique<FieldGFB>(*this, descriptor));
    return m_fields.back().get();
}

bool TGFBaseC::LoadColumn(FieldGFB& field, ByteReader& in)
{
    const bool complete = field.loadColumn(in, static_cast<std::size_t>(m_totalCount));
    if (field.Type() == gfWordLookup || field.Type() == gfByteLookup) {
        field.recountUsage(static_cast<std::size_t>(m_totalCount));
        notifyObservers([&](TableObserver& o) { o.lookupListLoaded(*this, field); });
    }
    return complete;
}

// Whether an image may hold its record at `index`, growing the columns that are too short to
// index + 1 elements. Only the image's own record is paid for, not the total it announces: when
// the server appended many records at once, their images arrive one by one and each adds its
// own. The rule: the new storage this costs (the elements of every column that grows plus a view
// entry per added record) may not exceed 16 bytes per byte of the image, so an image always adds
// the record it carries while a few hostile bytes cannot make the table allocate for millions.
bool TGFBaseC::growForImage(std::size_t index, std::size_t imageLength)
{
    const std::size_t needed = index + 1;
    uint64_t cost = 0;
    if (needed > static_cast<std::size_t>(m_totalCount))
        cost += uint64_t(needed - static_cast<std::size_t>(m_totalCount)) * ViewEntryBytes;
    for (const auto& field : m_fields) {
        if (field->m_values.count() < needed)
            cost += uint64_t(needed - field->m_values.count()) * field->m_values.stride();
    }
    if (cost > ImageGrowthFactor * imageLength)
        return false;
    for (auto& field : m_fields) {
        if (field->m_values.count() < needed)
            field->growTo(needed);
    }
    return true;
}

// Record image: table name slot, int32 index, int32 total count, then name/value pairs to the
// end. An unknown name is skipped by its 16 bytes alone (its value is read as the next name, as
// the server's format leaves no other way). The image stops at the first value that does not fit
// and keeps what it stored; it is refused before any change when its index lies outside its own
// count or the storage for its index is not plausible (growForImage). The record count follows
// a smaller announced total at once, a larger one as far as the images' records reach.
bool TGFBaseC::ApplyRecordImage(int index, std::string_view bytes)
{
    ByteReader in(bytes);
    in.skip(TableNameSlot);
    in.i32(); // the index again: the host passes it
    const int32_t total = in.i32();
    if (!in.ok() || index < 0 || total <= index)
        return false;
    if (!growForImage(static_cast<std::size_t>(index), bytes.size()))
        return false;
    m_totalCount = total <= m_totalCount ? total : std::max(m_totalCount, index + 1);

    std::size_t poolGrowthBudget = bytes.size();
    bool complete = true;
    std::vector<FieldGFB*> lookups;
    while (!in.atEnd()) {
        const std::string name = in.fixedText(FieldNameSlot);
        if (!in.ok()) {
            complete = false;
            break;
        }
        FieldGFB* field = FindField(name);
        if (!field)
            continue;
        if (!field->applyImageValue(in, static_cast<std::size_t>(index), poolGrowthBudget)) {
            complete = false;
            break;
        }
        if (field->Type() == gfWordLookup || field->Type() == gfByteLookup)
            lookups.push_back(field);
    }
    for (auto& field : m_fields) {
        if (std::find(lookups.begin(), lookups.end(), field.get()) != lookups.end())
            field->recountUsage(static_cast<std::size_t>(m_totalCount));
    }
    return complete;
}

bool TGFBaseC::MarkDeleted(int32_t key)
{
    const FieldGFB* keyField = FindField(FieldName_Key);
    FieldGFB* flags = FindField(FieldName_Flags);
    if (!keyField)
        return false;
    for (int record = 1; record <= m_totalCount; ++record) {
        if (static_cast<int32_t>(keyField->IntegerAt(record)) != key)
            continue;
        if (flags && flags->m_values.stride() == 1) {
            flags->growTo(static_cast<std::size_t>(record));
            const std::size_t i = static_cast<std::size_t>(record - 1);
            flags->m_values.set<uint8_t>(i, flags->m_values.get<uint8_t>(i) | RecordFlag_Deleted);
            flags->m_changed = true;
        }
        return true;
    }
    return false;
}

} // namespace records
