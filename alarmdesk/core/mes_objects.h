#pragma once
// The monitored objects of server table "mes" seen through ObjectSource: row i is the i-th
// record of the table's view (deleted records are not in it). The field positions are looked up
// by name whenever a column update for "mes" arrives.
//
// The view changes as soon as a handler applies a deletion or a table image, while the object
// list's rows are rebuilt on the next display tick: in between, a row beyond the view reads as
// an empty object instead of past the end of the view.

#include "object_source.h"

#include "records/tgfbasec.h"

namespace alarmdesk {

class MesObjects : public ObjectSource
{
public:
    explicit MesObjects(records::TGFBaseC* table = nullptr) { attach(table); }

    // Looks the fields up again (the server may have changed their order).
    void attach(records::TGFBaseC* table);
    records::TGFBaseC* table() const { return m_table; }

    int count() const override;
    int32_t status(int row) const override;
    std::string_view name(int row) const override;
    std::string_view city(int row) const override;
    std::string_view nameoa(int row) const override;
    std::string_view tel(int row) const override;
    std::string_view address(int row) const override;
    int32_t fireUnit(int row, int which) const override;
    bool hasFireUnits() const override { return m_mesto[0] != nullptr; }
    int64_t objectNumber(int row) const override;

    // The storage record of a row (for edits and lookups); NoRecord outside the view.
    int recordOf(int row) const;
    static constexpr int NoRecord = -1;

private:
    std::string_view text(const records::FieldGFB* field, int row) const;
    int64_t integer(const records::FieldGFB* field, int row) const;

    records::TGFBaseC* m_table = nullptr;
    const records::FieldGFB* m_status = nullptr;
    const records::FieldGFB* m_city = nullptr;
    const records::FieldGFB* m_name = nullptr;
    const records::FieldGFB* m_nameoa = nullptr;
    const records::FieldGFB* m_tel = nullptr;
    const records::FieldGFB* m_address = nullptr;
    const records::FieldGFB* m_mesto[3] = {};
    const records::FieldGFB* m_number = nullptr;
};

} // namespace alarmdesk
