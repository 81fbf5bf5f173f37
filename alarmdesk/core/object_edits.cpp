/*
 * Finds the source row that holds the selected object and edits the table record there.
 * selectedSourceRow tries the list's current row first and falls back to a scan by object number.
 * selectRecord moves the table to that row, and refuses while a record is being edited.
 * assignFireUnit then sets one field and posts, and deleteSelectedObject deletes the record.
 */
#include "object_edits.h"

#include "records/fieldgfb.h"

namespace alarmdesk {

namespace {

// Makes the selected object's record the table's current one; false when it is gone.
bool selectRecord(records::TGFBaseC& mes, const ObjectRegistry& registry, const ObjectSource& objects)
{
    const int row = selectedSourceRow(registry, objects);
    if (row < 0 || mes.Editing())
        return false;
    // Record indexes are 1-based, so source row 0 is record 1; the readback fails when the table
    // did not move there.
    mes.SetRecordIndex(row + 1);
    return mes.RecordIndex() == row + 1;
}

} // namespace

int selectedSourceRow(const ObjectRegistry& registry, const ObjectSource& objects)
{
    if (!registry.hasSelection())
        return -1;
    const int64_t number = registry.selectedObject();
    // The list row is the quick guess; the object's number decides.
    const int listRow = registry.currentRow();
    const auto& rows = registry.list().rows();
    if (listRow >= 0 && listRow < static_cast<int>(rows.size())) {
        const int row = rows[static_cast<std::size_t>(listRow)];
        // The guess counts only when that source row still holds the selected number.
        if (row < objects.count() && objects.objectNumber(row) == number)
            return row;
    }
    // When the guess missed, for example after a re-sort, every source row is scanned; the first
    // with the number wins.
    for (int row = 0; row < objects.count(); ++row) {
        if (objects.objectNumber(row) == number)
            return row;
    }
    return -1;
}

bool assignFireUnit(records::TGFBaseC& mes, const ObjectRegistry& registry, const ObjectSource& objects, int slot,
                    int32_t code)
{
    if (!selectRecord(mes, registry, objects) || !mes.Edit())
        return false;
    // An out-of-range slot or a missing field skips the set but still posts the record.
    if (slot >= 0 && slot < static_cast<int>(FireUnitFields.size())) {
        if (records::FieldGFB* field = mes.FieldByName(FireUnitFields[static_cast<std::size_t>(slot)]))
            field->SetAsInteger(code);
    }
    mes.Post();
    return true;
}

bool deleteSelectedObject(records::TGFBaseC& mes, const ObjectRegistry& registry, const ObjectSource& objects)
{
    if (!selectRecord(mes, registry, objects))
        return false;
    mes.DeleteCurrent();
    return true;
}

} // namespace alarmdesk
