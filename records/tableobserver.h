#pragma once
// What a bound control hears from its table.
//
// Controls register with the table they show (TGFBaseC::AddObserver) instead of the table
// searching the windows for them. Every notification has an empty default, so a control
// overrides only what it reacts to.

namespace records {

class FieldGFB;
class TGFBaseC;

class TableObserver
{
public:
    virtual ~TableObserver() = default;

    // The view was rebuilt while browsing (grids take Count + 1 rows, at least 2, and select the
    // row of previousRecord when it is still visible; read-only controls reload; button groups
    // enable New, and Edit and Delete by Count and EditingExisting). previousRecord is the
    // storage number that was current before the rebuild.
    virtual void viewRebuilt(TGFBaseC& table, int previousRecord) { (void)table, (void)previousRecord; }

    // RecordIndex moved (grids follow only while the table's GridSyncEnabled is set).
    virtual void recordIndexChanged(TGFBaseC& table) { (void)table; }

    // Append: prepare a blank record (grids disabled, edits writable and empty, combo boxes with
    // no selection, check boxes unchecked, pickers at 0).
    virtual void appendStarted(TGFBaseC& table) { (void)table; }

    // Edit: become editable keeping the shown values (grids disabled).
    virtual void editStarted(TGFBaseC& table) { (void)table; }

    // Cancel: back to browsing, reloaded from the current record.
    virtual void editCancelled(TGFBaseC& table) { (void)table; }

    // The server acknowledged a write: normal captions, browsing look.
    virtual void writeReleased(TGFBaseC& table) { (void)table; }

    // A lookup field's column arrived: lookup editors of this field refill their list (kind 2
    // for gfWordLookup, 1 for gfByteLookup; input of a gfByteLookup limited to ElementSize - 1).
    virtual void lookupListLoaded(TGFBaseC& table, const FieldGFB& field) { (void)table, (void)field; }
};

} // namespace records
