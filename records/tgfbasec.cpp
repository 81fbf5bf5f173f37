// TGFBaseC: properties, field access, cursor and bound controls.

#include "records/tgfbasec.h"

#include <algorithm>
#include <numeric>

namespace records {

TGFBaseC::TGFBaseC(RangeChecks checks) : m_checks(checks) {}

// Unlinks this table from its master's slave list and clears each slave's master pointer, so
// neither side keeps a dangling pointer to this table, then tells every still-registered observer
// that the table is going away.
TGFBaseC::~TGFBaseC()
{
    if (m_master)
        std::erase(m_master->m_slaves, this);
    for (TGFBaseC* slave : m_slaves)
        slave->m_master = nullptr;
    // Observers may unregister while they hear it: walk a copy.
    const std::vector<TableObserver*> observers = m_observers;
    for (TableObserver* observer : observers) {
        // An earlier observer may have unregistered this one while handling tableDestroyed, so
        // only observers still in the live list are told.
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            observer->tableDestroyed(*this);
    }
    m_observers.clear();
}

// Moves this binding's observer registration from the old table to the new one; binding the same
// table again does nothing, and null just detaches.
void TableBinding::bind(TGFBaseC* table)
{
    if (m_table == table)
        return;
    if (m_table)
        m_table->RemoveObserver(this);
    m_table = table;
    if (m_table)
        m_table->AddObserver(this);
}

void TableBinding::tableDestroyed(TGFBaseC& t)
{
    // Cleared before forwarding, so a later bind does not call RemoveObserver on a table that is
    // being destroyed.
    m_table = nullptr;
    m_observer.tableDestroyed(t);
}

// Walks a copy of the list and skips observers removed meanwhile; observers added during a
// notification are not called until the next one.
void TGFBaseC::notifyObservers(const std::function<void(TableObserver&)>& notify)
{
    const std::vector<TableObserver*> observers = m_observers; // an observer may unregister itself
    for (TableObserver* observer : observers) {
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            notify(*observer);
    }
}

void TGFBaseC::AddObserver(TableObserver* observer)
{
    // A null pointer or an observer that is already registered is ignored, so each observer hears
    // each notification once.
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void TGFBaseC::RemoveObserver(TableObserver* observer)
{
    std::erase(m_observers, observer);
}

// ---- Properties that rebuild the view ----

void TGFBaseC::SetSorted(bool sorted)
{
    m_sorted = sorted;
    Refresh();
}

void TGFBaseC::SetFiltered(bool filtered)
{
    m_filtered = filtered;
    Refresh();
}

bool TGFBaseC::SetMasterTable(TGFBaseC* master)
{
    // Walks up the proposed master's chain: if B already has A as master, making B the master of A
    // reaches A itself and is refused.
    for (TGFBaseC* t = master; t; t = t->m_master) {
        if (t == this)
            return false; // a cycle would rebuild the tables forever
    }
    if (m_master)
        std::erase(m_master->m_slaves, this);
    m_master = master;
    if (m_master)
        m_master->m_slaves.push_back(this);
    Refresh();
    return true;
}

void TGFBaseC::SetMasterField(std::string name)
{
    m_masterField = std::move(name);
    Refresh();
}

void TGFBaseC::SetSlaveField(std::string name)
{
    m_slaveField = std::move(name);
    Refresh();
}

void TGFBaseC::rebuildSlaves(bool moveToFirst)
{
    const std::vector<TGFBaseC*> slaves = m_slaves;
    for (TGFBaseC* slave : slaves) {
        slave->Refresh();
        if (moveToFirst)
            slave->First();
    }
}

// ---- Counts and cursor ----

void TGFBaseC::SetCount(int count)
{
    // A negative count becomes 0; the view becomes the identity order, so a count of 3 gives {1,
    // 2, 3}. RecordIndex and CurrentRecord are left as they were.
    m_totalCount = std::max(count, 0);
    m_view.resize(static_cast<std::size_t>(m_totalCount));
    std::iota(m_view.begin(), m_view.end(), 1);
    if (m_view.empty())
        m_cursorRecord = -1;
}

void TGFBaseC::SetRecordIndex(int index)
{
    if (m_editing || m_view.empty())
        return;
    if (index < 1)
        index = 1;
    if (index > Count()) {
        if (m_checks == RangeChecks::Raise)
            throw RangeError("RecordIndex " + std::to_string(index) + " is beyond the " +
                             std::to_string(Count()) + " records of the view");
        return; // the workstation stays on its record
    }
    m_recordIndex = index;
    m_currentRecord = m_view[static_cast<std::size_t>(index - 1)];
    // While an edit has turned rebuilds off, the cursor moves but slaves and observers are not
    // told.
    if (!m_refreshEnabled)
        return;
    rebuildSlaves(true);
    notifyObservers([this](TableObserver& o) { o.recordIndexChanged(*this); });
}

void TGFBaseC::First()
{
    if (m_view.empty())
        return;
    m_recordIndex = 1;
    // Unlike SetRecordIndex, First also points the field getters at the first record.
    m_currentRecord = m_cursorRecord = m_view.front();
}

void TGFBaseC::Next()
{
    // Next stops at Count + 1, which makes Eof true; CurrentRecord keeps the last record.
    if (m_recordIndex > Count())
        return;
    ++m_recordIndex;
    if (m_recordIndex <= Count())
        m_currentRecord = m_view[static_cast<std::size_t>(m_recordIndex - 1)];
}

bool TGFBaseC::Eof() const
{
    return Count() < 1 || m_recordIndex > Count();
}

void TGFBaseC::SetFlagRefresh(bool flag)
{
    if (m_editing)
        return; // the redraw waits until the edit is over
    m_flagRefresh = flag;
}

// ---- Field access ----

FieldGFB* TGFBaseC::FindField(std::string_view name) const
{
    for (const auto& field : m_fields) {
        if (field->Name() == name)
            return field.get();
    }
    return nullptr;
}

FieldGFB* TGFBaseC::FieldByName(std::string_view name)
{
    FieldGFB* field = FindField(name);
    // Points the getters at the current record, so the returned field reads the record under the
    // cursor.
    if (field && !m_view.empty())
        m_cursorRecord = m_currentRecord;
    return field;
}

FieldGFB* TGFBaseC::FieldAtRow(std::string_view name, int row)
{
    FieldGFB* field = FindField(name);
    // A row outside 1..Count leaves the cursor where it was, but the field is still returned.
    if (field && row >= 1 && row <= Count())
        m_cursorRecord = m_view[static_cast<std::size_t>(row - 1)];
    return field;
}

FieldGFB* TGFBaseC::FieldAt(int position, int row)
{
    if (position < 1 || static_cast<std::size_t>(position) > m_fields.size())
        return nullptr;
    if (row >= 1 && row <= Count())
        m_cursorRecord = m_view[static_cast<std::size_t>(row - 1)];
    return m_fields[static_cast<std::size_t>(position - 1)].get();
}

FieldGFB* TGFBaseC::FieldAtRecord(int position, int record)
{
    // The record is stored before the position check and without a range check, so even a failed
    // lookup moves the cursor.
    m_cursorRecord = record;
    if (position < 1 || static_cast<std::size_t>(position) > m_fields.size())
        return nullptr;
    return m_fields[static_cast<std::size_t>(position - 1)].get();
}

bool TGFBaseC::FieldExists(std::string_view name) const
{
    return FindField(name) != nullptr;
}

uint8_t TGFBaseC::FieldType(std::string_view name) const
{
    const FieldGFB* field = FindField(name);
    // An unknown field reports type 0, as the size getters below report size 0.
    return field ? field->Type() : 0;
}

uint32_t TGFBaseC::FieldSize(std::string_view name) const
{
    const FieldGFB* field = FindField(name);
    return field ? field->Size() : 0;
}

uint32_t TGFBaseC::FieldElementSize(std::string_view name) const
{
    const FieldGFB* field = FindField(name);
    return field ? field->ElementSize() : 0;
}

void TGFBaseC::FillLookupList(std::string_view name, std::vector<LookupEntry>& list) const
{
    list.clear();
    const FieldGFB* field = FindField(name);
    if (!field)
        return;
    // The k-th lookup name is paired with the k-th lookup code.
    for (std::size_t k = 0; k < field->LookupNames().size(); ++k)
        list.push_back({field->LookupNames()[k], field->LookupCodes()[k]});
}

} // namespace records
