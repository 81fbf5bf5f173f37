#pragma once
// What every single-value control shares: the table and field it shows, and the notifications
// that make it show the current record again. A control reloads on a view rebuild, a move of
// the current record, a cancelled edit and an acknowledged write; it empties itself for a new
// record; and it forgets a table that goes away.

#include "records/tableobserver.h"
#include "records/tgfbasec.h"

#include <functional>
#include <string>

namespace controls {

class BoundValue final : private records::TableObserver
{
public:
    struct Reactions
    {
        std::function<void()> reload;     // show the field's value at the current record
        std::function<void()> blank;      // a new record: empty, unchecked, nothing chosen
        std::function<void(bool)> writable; // the table edits (true) or browses (false)
        std::function<void()> lookupList; // the field's lookup list arrived
    };

    explicit BoundValue(Reactions reactions) : m_reactions(std::move(reactions)) {}

    void bind(records::TGFBaseC* table, std::string fieldName);
    records::TGFBaseC* table() const { return m_binding.table(); }
    const std::string& fieldName() const { return m_fieldName; }
    // The field at the table's current record (nullptr: no table, no such field or no record).
    records::FieldGFB* field() const;
    // The field for a write: only while the table edits.
    records::FieldGFB* editableField() const;

private:
    void viewRebuilt(records::TGFBaseC&, int) override { reload(); }
    void recordIndexChanged(records::TGFBaseC&) override { reload(); }
    void appendStarted(records::TGFBaseC&) override;
    void editStarted(records::TGFBaseC&) override { writable(true); }
    void editCancelled(records::TGFBaseC&) override;
    void writeReleased(records::TGFBaseC&) override;
    void lookupListLoaded(records::TGFBaseC&, const records::FieldGFB& field) override;
    void tableDestroyed(records::TGFBaseC&) override { reload(); }
    void reload() const;
    void writable(bool on) const;

    Reactions m_reactions;
    std::string m_fieldName;
    records::TableBinding m_binding{*this};
};

} // namespace controls
