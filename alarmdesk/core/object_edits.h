#pragma once
// Edits of the selected object through the table engine: assigning one of its three fire units,
// and deleting it. Both name the object the operator sees selected, found again by its number,
// never a row that has moved since.

#include "object_registry.h"
#include "object_source.h"

#include "records/tgfbasec.h"

#include <array>
#include <cstdint>

namespace alarmdesk {

// The fire-unit fields of an object: "ПЧ1", "ПЧ2", "ПЧ3".
inline constexpr std::array<const char*, 3> FireUnitFields = {"mesto", "mesto_2", "mesto_3"};

// The row of the objects' source that holds the selected object; -1 when it is not there.
int selectedSourceRow(const ObjectRegistry& registry, const ObjectSource& objects);

// Sets fire unit `slot` (0 to 2) of the selected object to `code` (0 removes it) and posts the
// record: the table sends the change to the server. A slot outside 0 to 2 posts it unchanged.
// False when nothing is selected or the record cannot be edited.
bool assignFireUnit(records::TGFBaseC& mes, const ObjectRegistry& registry, const ObjectSource& objects, int slot,
                    int32_t code);

// Deletes the selected object's record; the table informs the server.
bool deleteSelectedObject(records::TGFBaseC& mes, const ObjectRegistry& registry, const ObjectSource& objects);

} // namespace alarmdesk
