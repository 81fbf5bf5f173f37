// TGFBaseC: the editing cycle and the blocks it sends.

#include "records/byteio.h"
#include "records/datetime.h"
#include "records/tgfbasec.h"

#include <algorithm>

namespace records {

namespace {

void writeSlot(ByteWriter& out, std::string_view text, std::size_t width, char fill)
{
    if (width == 0)
        return;
    const std::size_t length = std::min({text.size(), width - 1, std::size_t(255)});
    out.u8(static_cast<uint8_t>(length));
    out.bytes(text.substr(0, length));
    out.buffer().append(width - 1 - length, fill);
}

} // namespace

std::string TGFBaseC::nameSlot() const
{
    std::string block;
    ByteWriter out(block);
    out.fixedText(m_nameTable, TableNameSlot);
    return block;
}

void TGFBaseC::SendBlock(uint32_t command, std::string_view bytes)
{
    if (OnNetDataSend)
        OnNetDataSend(*this, command, bytes);
}

void TGFBaseC::clearPendingMarks()
{
    for (auto& field : m_fields)
        field->m_pending = false;
}

bool TGFBaseC::Append()
{
    if (m_editing)
        return false;
    m_editing = true;
    m_editingExisting = false;
    m_refreshEnabled = false;
    // A new record starts blank: no edit value of an earlier edit may leak into it.
    for (auto& field : m_fields) {
        field->m_pending = false;
        field->m_edit = FieldGFB::EditValue{};
    }
    notifyObservers([this](TableObserver& o) { o.appendStarted(*this); });
    return true;
}

bool TGFBaseC::Edit()
{
    if (m_editing || m_view.empty() || m_currentRecord < 1)
        return false;
    m_editing = true;
    m_refreshEnabled = false;
    m_editingExisting = true;
    const FieldGFB* key = FindField(FieldName_Key);
    m_editKey = key ? static_cast<int32_t>(key->IntegerAt(m_currentRecord)) : 0;
    for (auto& field : m_fields) {
        field->m_pending = false;
        if (field->Type() == gfDateTime) {
            // Preloaded so that setting only the date or only the time keeps the other half.
            const double value = field->hasValue(m_currentRecord)
                                     ? field->m_values.get<double>(static_cast<std::size_t>(m_currentRecord - 1))
                                     : 0.0;
            field->m_edit.dateTime = value;
            field->m_edit.datePart = oleDatePart(value);
            field->m_edit.timePart = oleTimePart(value);
        }
    }
    notifyObservers([this](TableObserver& o) { o.editStarted(*this); });
    return true;
}

void TGFBaseC::Cancel()
{
    if (!m_editing)
        return;
    m_refreshEnabled = true;
    m_editing = false;
    clearPendingMarks();
    notifyObservers([this](TableObserver& o) { o.editCancelled(*this); });
}

// Sends the pending fields as one block: the table name, the key of an existing record, then a
// 16-byte name slot and the edit value of every pending field in field order.
void TGFBaseC::Post()
{
    if (!m_editing)
        return;
    m_editing = false;
    std::string block = nameSlot();
    ByteWriter out(block);
    if (m_editingExisting)
        out.i32(m_editKey);

    FieldGFB* slave = FindField(m_slaveField);
    if (slave && slave->Type() == gfInteger && m_master) {
        if (FieldGFB* masterField = m_master->FieldByName(m_masterField)) {
            try {
                slave->m_edit.integer = masterField->AsInteger();
            } catch (const RangeError&) {
                slave->m_edit.integer = static_cast<int32_t>(masterField->IntegerAt(m_master->CursorRecord()));
            }
            slave->m_pending = true;
        }
    }
    for (auto& field : m_fields) {
        if (!field->m_pending)
            continue;
        out.fixedText(field->Name(), FieldNameSlot);
        field->writeEditValue(out);
        field->m_pending = false;
    }
    SendBlock(m_editingExisting ? TableOp_SaveExisting : TableOp_SaveNew, block);
    m_refreshEnabled = true;
}

void TGFBaseC::DeleteCurrent()
{
    const FieldGFB* key = FindField(FieldName_Key);
    if (!key || m_view.empty() || m_currentRecord < 1)
        return; // nothing is current: there is no key to name
    std::string block = nameSlot();
    ByteWriter out(block);
    out.i32(static_cast<int32_t>(key->IntegerAt(m_currentRecord)));
    SendBlock(TableOp_Delete, block);
}

void TGFBaseC::SendLookupChange(std::string_view fieldName, LookupOperation operation, uint32_t code,
                                std::string_view newName)
{
    const FieldGFB* field = FindField(fieldName);
    if (!field || (field->Type() != gfWordLookup && field->Type() != gfByteLookup))
        return;
    const bool wordCodes = field->Type() == gfWordLookup;
    const uint8_t elementSize = fitOrTruncate<uint8_t>(field->ElementSize(), 0, 255, m_checks, "element size");
    const uint16_t wireCode = operation == LookupOperation::Add ? 0
                              : wordCodes ? fitOrTruncate<uint16_t>(code, 0, 65535, m_checks, "lookup code")
                                          : fitOrTruncate<uint8_t>(code, 0, 255, m_checks, "lookup code");
    std::string block = nameSlot();
    ByteWriter out(block);
    out.fixedText(field->Name(), FieldNameSlot);
    out.u8(field->Type());
    out.u8(elementSize);
    out.u8(static_cast<uint8_t>(operation));
    out.u16(wireCode);
    if (operation != LookupOperation::Delete)
        writeSlot(out, newName, field->ElementSize(), ' ');
    SendBlock(TableOp_LookupList, block);
}

void TGFBaseC::SendLookupDelete(std::string_view fieldName, uint32_t code)
{
    SendLookupChange(fieldName, LookupOperation::Delete, code, {});
}

// The server acknowledged a write: the edit is over, whatever state the controls were in.
void TGFBaseC::ReleaseAfterWrite()
{
    rebuildSlaves(false);
    notifyObservers([this](TableObserver& o) { o.writeReleased(*this); });
    m_editing = false;
    m_editingExisting = false;
    m_refreshEnabled = true; // an edit begun before the acknowledgement must not block rebuilds
    clearPendingMarks();
}

} // namespace records
