/*
 * Adapts a TGFBaseC table to ObjectSource by keeping pointers to fields found by name. Each list
 * row is mapped to a storage record through the table's view. The field pointers are only looked
 * up in attach, so attach must run again whenever the table's fields change.
 */
#include "mes_objects.h"

namespace alarmdesk {

void MesObjects::attach(records::TGFBaseC* table)
{
    m_table = table;
    // With a null table every field pointer becomes null, so each accessor returns an empty text
    // or 0.
    auto find = [table](std::string_view name) -> const records::FieldGFB* {
        return table ? table->FindField(name) : nullptr;
    };
    m_status = find("status");
    m_city = find("city");
    m_name = find("name");
    m_nameoa = find("nameoa");
    m_tel = find("tel");
    m_address = find("address");
    m_mesto[0] = find("mesto");
    m_mesto[1] = find("mesto_2");
    m_mesto[2] = find("mesto_3");
    m_number = find("abs_abs");
}

int MesObjects::count() const
{
    return m_table ? m_table->Count() : 0;
}

int MesObjects::recordOf(int row) const
{
    // Rows are checked against the view's size rather than count(), so a row the view no longer
    // holds reads as NoRecord.
    if (!m_table || row < 0 || static_cast<std::size_t>(row) >= m_table->View().size())
        return NoRecord;
    return m_table->View()[static_cast<std::size_t>(row)];
}

std::string_view MesObjects::text(const records::FieldGFB* field, int row) const
{
    const int record = recordOf(row);
    return field && record != NoRecord ? field->TextViewAt(record) : std::string_view();
}

int64_t MesObjects::integer(const records::FieldGFB* field, int row) const
{
    const int record = recordOf(row);
    // A missing field or row gives 0, so such an object's status reads as 0.
    return field && record != NoRecord ? field->IntegerAt(record) : 0;
}

int32_t MesObjects::status(int row) const { return static_cast<int32_t>(integer(m_status, row)); }
std::string_view MesObjects::name(int row) const { return text(m_name, row); }
std::string_view MesObjects::city(int row) const { return text(m_city, row); }
std::string_view MesObjects::nameoa(int row) const { return text(m_nameoa, row); }
std::string_view MesObjects::tel(int row) const { return text(m_tel, row); }
std::string_view MesObjects::address(int row) const { return text(m_address, row); }
int32_t MesObjects::fireUnit(int row, int which) const { return static_cast<int32_t>(integer(m_mesto[which], row)); }
int64_t MesObjects::objectNumber(int row) const { return integer(m_number, row); }

} // namespace alarmdesk
