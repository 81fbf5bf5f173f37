#pragma once
// The writes clients send: a saved record (new or changed), a delete request, a change of a
// field's lookup list and a changed directory file. Each is decoded completely before anything is
// applied, so a malformed block changes nothing.

#include "world.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace msgserver {

struct WriteResult
{
    bool applied = false;
    std::string table;    // the table (or directory) name the block named, for the acknowledgement
    int32_t key = 0;      // the record's "n_abs" (new records: the key given to it); lookup: the code
    std::optional<std::size_t> tableIndex;
    std::optional<std::size_t> row; // the record written
    std::string error;    // why nothing was applied
    bool forbidden = false; // nothing was applied because a field may not be written
};

// A saved record: name9, (for an existing record) int32 key, then name/value pairs to the end.
// Appends or changes the record and logs the change. With `onlyFields` not empty, a pair of any
// other field must repeat the record's current value, or nothing is applied.
WriteResult applyRecordSave(World& world, std::string_view body, bool existing,
                            const std::vector<std::string_view>& onlyFields = {});

// name9 and int32 key: sets the deleted bit of the record and logs the change.
WriteResult applyRecordDelete(World& world, std::string_view body);

// name9 table, name16 field, type, element size, operation (1 add, 2 rename, 3 delete), int16 code,
// then for 1 and 2 the name in a slot. Logs a reload of the whole table.
WriteResult applyLookupChange(World& world, std::string_view body);

// name41 directory, code width byte, text size byte, then the entries (code, name slot).
WriteResult applyDirectoryChange(World& world, std::string_view body);

} // namespace msgserver
