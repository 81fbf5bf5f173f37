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

    // The table is being destroyed (a lost session, a second table list): forget it; no further
    // notification comes from it.
    virtual void tableDestroyed(TGFBaseC& table) { (void)table; }
};

// An observer's registration with one table, undone by whichever of the two goes first: the
// binding unregisters when it is destroyed, and forgets the table when the table is.
class TableBinding final : private TableObserver
{
public:
    // `observer` hears every notification of the bound table through this binding.
    explicit TableBinding(TableObserver& observer) : m_observer(observer) {}
    ~TableBinding() override { bind(nullptr); }
    TableBinding(const TableBinding&) = delete;
    TableBinding& operator=(const TableBinding&) = delete;

    // Binds to `table` (nullptr: to none), leaving the table bound before.
    void bind(TGFBaseC* table);
    TGFBaseC* table() const { return m_table; }

private:
    void viewRebuilt(TGFBaseC& t, int previousRecord) override { m_observer.viewRebuilt(t, previousRecord); }
    void recordIndexChanged(TGFBaseC& t) override { m_observer.recordIndexChanged(t); }
    void appendStarted(TGFBaseC& t) override { m_observer.appendStarted(t); }
    void editStarted(TGFBaseC& t) override { m_observer.editStarted(t); }
    void editCancelled(TGFBaseC& t) override { m_observer.editCancelled(t); }
    void writeReleased(TGFBaseC& t) override { m_observer.writeReleased(t); }
    void lookupListLoaded(TGFBaseC& t, const FieldGFB& field) override { m_observer.lookupListLoaded(t, field); }
    void tableDestroyed(TGFBaseC& t) override;

    TableObserver& m_observer;
    TGFBaseC* m_table = nullptr;
};

} // namespace records
