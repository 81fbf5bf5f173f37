/*
 * Connects one control to a table field and turns table notifications into the control's Reactions
 * callbacks; each callback is optional and is skipped when unset. bind stores the field name
 * before it binds, so the reactions already see the new name, and then offers the lookup list, a
 * reload and the writable state in that order.
 */
#include "bound_value.h"

#include "records/fieldgfb.h"

namespace controls {

void BoundValue::bind(records::TGFBaseC* table, std::string fieldName)
{
    m_fieldName = std::move(fieldName);
    m_binding.bind(table);
    // The lookup list is offered on bind as well as on lookupListLoaded, so a control bound after
    // the list arrived still fills it.
    if (m_reactions.lookupList)
        m_reactions.lookupList();
    reload();
    writable(table && table->Editing());
}

records::FieldGFB* BoundValue::field() const
{
    records::TGFBaseC* table = m_binding.table();
    // A Count() of zero means there is no current record, so field() yields nullptr even when the
    // field exists.
    if (!table || table->Count() == 0)
        return nullptr;
    return table->FieldByName(m_fieldName);
}

records::FieldGFB* BoundValue::editableField() const
{
    records::TGFBaseC* table = m_binding.table();
    // Unlike field(), this uses FindField and does not check Count(); only the editing state
    // decides.
    return table && table->Editing() ? table->FindField(m_fieldName) : nullptr;
}

void BoundValue::reload() const
{
    if (m_reactions.reload)
        m_reactions.reload();
}

void BoundValue::writable(bool on) const
{
    if (m_reactions.writable)
        m_reactions.writable(on);
}

void BoundValue::appendStarted(records::TGFBaseC&)
{
    if (m_reactions.blank)
        m_reactions.blank();
    writable(true);
}

void BoundValue::editCancelled(records::TGFBaseC&)
{
    // The control is made read-only before it reloads, so the stored value comes back in browse
    // mode.
    writable(false);
    reload();
}

void BoundValue::writeReleased(records::TGFBaseC&)
{
    writable(false);
    reload();
}

void BoundValue::lookupListLoaded(records::TGFBaseC&, const records::FieldGFB& field)
{
    if (field.Name() == m_fieldName && m_reactions.lookupList)
        m_reactions.lookupList();
}

} // namespace controls
