#pragma once
// TGFBaseC: the client's copy of one server table.
//
// The server sends the table column by column, later single record images, deletion notices and
// write acknowledgements; the host's message handlers pass them in (AddFieldFromDescriptor,
// LoadColumn, ApplyRecordImage, MarkDeleted, Refresh, ReleaseAfterWrite). The table keeps the
// values column-wise, builds the view the operator sees (deleted records hidden, optional filter,
// master/detail restriction and sort), moves a cursor and runs the editing cycle. Edits never
// change the data here: they leave as blocks through OnNetDataSend, and the server's answer
// brings the new values back.
//
// Records are numbered 1..TotalCount (storage numbers); the view lists the visible ones in
// display order and RecordIndex is the 1-based position of the current record in it.
//
// Not thread-safe: every call comes from the thread that owns the windows.

#include "records/field_errors.h"
#include "records/fielddescriptor.h"
#include "records/fieldgfb.h"
#include "records/locale.h"
#include "records/table_ops.h"
#include "records/tableobserver.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace records {

class ByteReader;

enum class LookupOperation : uint8_t { Add = 1, Rename = 2, Delete = 3 };

class TGFBaseC
{
public:
    using NotifyEvent = std::function<void(TGFBaseC& sender)>;
    using NetDataSendEvent = std::function<void(TGFBaseC& sender, uint32_t command, std::string_view data)>;

    explicit TGFBaseC(RangeChecks checks = RangeChecks::Raise);
    ~TGFBaseC();
    TGFBaseC(const TGFBaseC&) = delete;
    TGFBaseC& operator=(const TGFBaseC&) = delete;

    // Component identity, kept for the host.
    const std::string& Name() const { return m_componentName; }
    void SetName(std::string name) { m_componentName = std::move(name); }
    intptr_t Tag() const { return m_tag; }
    void SetTag(intptr_t tag) { m_tag = tag; }

    RangeChecks Checks() const { return m_checks; }
    const Locale& TableLocale() const { return m_locale; }
    void SetLocale(Locale locale) { m_locale = std::move(locale); }

    // Properties kept for the host; the table does not use them.
    int PortNet() const { return m_portNet; }
    void SetPortNet(int port) { m_portNet = port; }
    bool AutoSave() const { return m_autoSave; }
    void SetAutoSave(bool autoSave) { m_autoSave = autoSave; }
    const std::string& DefaultTable() const { return m_defaultTable; }
    void SetDefaultTable(std::string name) { m_defaultTable = std::move(name); }
    bool Complete() const { return m_complete; }
    void SetComplete(bool complete) { m_complete = complete; }

    // The server's name of the table; every block sent starts with it (cut to 8 characters).
    const std::string& NameTable() const { return m_nameTable; }
    void SetNameTable(std::string name) { m_nameTable = std::move(name); }

    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    const std::string& Sort() const { return m_sort; }
    void SetSort(std::string fieldName) { m_sort = std::move(fieldName); }
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool filtered);
    uint8_t FilterOper() const { return m_filterOper; } // 0: all conditions, 1: any condition
    void SetFilterOper(uint8_t oper) { m_filterOper = oper; }
    TGFBaseC* MasterTable() const { return m_master; }
    // Refuses (returns false) a master that is this table or has it among its own masters.
    bool SetMasterTable(TGFBaseC* master);
    const std::string& MasterField() const { return m_masterField; }
    void SetMasterField(std::string name);
    const std::string& SlaveField() const { return m_slaveField; }
    void SetSlaveField(std::string name);

    // Records in the view. The setter sets the stored count too and shows every stored record
    // until the next Refresh (a load calls it before the columns arrive).
    int Count() const { return static_cast<int>(m_view.size()); }
    void SetCount(int count);
    int TotalCount() const { return m_totalCount; }
    const std::vector<int32_t>& View() const { return m_view; }

    // 1-based position of the current record in the view. The setter is ignored while editing
    // or with an empty view, treats values below 1 as 1 and rejects values beyond Count.
    int RecordIndex() const { return m_recordIndex; }
    void SetRecordIndex(int index);
    int CurrentRecord() const { return m_currentRecord; } // storage number, -1 when none
    int CursorRecord() const { return m_cursorRecord; }   // storage number the getters read

    bool FlagRefresh() const { return m_flagRefresh; }
    void SetFlagRefresh(bool flag);

    bool Editing() const { return m_editing; }
    bool EditingExisting() const { return m_editingExisting; }
    int32_t EditKey() const { return m_editKey; }
    bool RefreshEnabled() const { return m_refreshEnabled; }
    bool GridSyncEnabled() const { return m_gridSyncEnabled; }
    void SetGridSyncEnabled(bool enabled) { m_gridSyncEnabled = enabled; }

    NotifyEvent OnRefresh;
    NetDataSendEvent OnNetDataSend;

    // Fields, in the order the server sent them.
    int MaxNumberFileds() const { return static_cast<int>(m_fields.size()) - 1; }
    std::size_t FieldCount() const { return m_fields.size(); }
    FieldGFB& Field(std::size_t index) const { return *m_fields[index]; }

    // Field access; nullptr for an unknown name or position. These also point the cursor.
    FieldGFB* FieldByName(std::string_view name);
    FieldGFB* FieldAtRow(std::string_view name, int row);
    FieldGFB* FieldAt(int position, int row);
    FieldGFB* FieldAtRecord(int position, int record);
    bool FieldExists(std::string_view name) const;
    uint8_t FieldType(std::string_view name) const;
    uint32_t FieldSize(std::string_view name) const;
    uint32_t FieldElementSize(std::string_view name) const;
    void FillLookupList(std::string_view name, std::vector<LookupEntry>& list) const;
    FieldGFB* FindField(std::string_view name) const; // no cursor change

    // Cursor.
    void First();
    void Next();
    bool Eof() const;

    // Editing cycle. Append and Edit return false when they cannot start (already editing; Edit
    // also without a current record).
    bool Append();
    bool Edit();
    void Cancel();
    void Post();
    void DeleteCurrent();
    void SendLookupChange(std::string_view fieldName, LookupOperation operation, uint32_t code,
                          std::string_view newName);
    void SendLookupDelete(std::string_view fieldName, uint32_t code);
    void SendBlock(uint32_t command, std::string_view bytes);
    void ReleaseAfterWrite();

    // Loading, called by the host's message handlers.
    void ClearData();
    // Reuses the field of the same name (re-described when the server changed its layout) or
    // appends one; nullptr when the descriptor has no column layout.
    FieldGFB* AddFieldFromDescriptor(const FieldDescriptor& descriptor);
    // Reads the field's column for TotalCount records; false (keeping what was read) when the
    // data are shorter than announced.
    bool LoadColumn(FieldGFB& field, ByteReader& in);
    // Applies a record image (name slot, index, total count, name/value pairs); false when it
    // stopped early or was refused (see ApplyRecordImage in tgfbasec_load.cpp for the rule).
    bool ApplyRecordImage(int index, std::string_view bytes);
    // Sets the deleted bit of the record whose "n_abs" is key; false when no record has it.
    bool MarkDeleted(int32_t key);
    void Refresh();

    // Bound controls.
    void AddObserver(TableObserver* observer);
    void RemoveObserver(TableObserver* observer);

private:
    friend class FieldGFB;

    void notifyObservers(const std::function<void(TableObserver&)>& notify);
    void rebuildSlaves(bool moveToFirst);
    bool recordVisible(int record, const FieldGFB* flags, const FieldGFB* slave, int64_t masterValue) const;
    bool filterPasses(int record) const;
    void sortView(const FieldGFB& sortField);
    void followCurrentRecord(int previousRecord);
    bool growForImage(std::size_t index, std::size_t imageLength);
    std::string nameSlot() const;
    void clearPendingMarks();

    RangeChecks m_checks;
    Locale m_locale;
    std::string m_componentName;
    intptr_t m_tag = 0;
    int m_portNet = 0;
    bool m_autoSave = false;
    std::string m_defaultTable;
    std::string m_nameTable;
    bool m_complete = false;

    bool m_sorted = false;
    std::string m_sort;
    bool m_filtered = false;
    uint8_t m_filterOper = 0;
    TGFBaseC* m_master = nullptr;
    std::vector<TGFBaseC*> m_slaves;
    std::string m_masterField;
    std::string m_slaveField;

    std::vector<std::unique_ptr<FieldGFB>> m_fields;
    int m_totalCount = 0;
    std::vector<int32_t> m_view;
    int m_recordIndex = 1;
    int m_currentRecord = -1;
    int m_cursorRecord = -1;
    bool m_flagRefresh = false;
    bool m_editing = false;
    bool m_editingExisting = false;
    int32_t m_editKey = 0;
    bool m_refreshEnabled = true;
    bool m_gridSyncEnabled = true;
    bool m_inRefresh = false;

    std::vector<TableObserver*> m_observers;
};

} // namespace records
