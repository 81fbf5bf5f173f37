#pragma once
// F8: the next object in fire status (3 or 5) after the current row, in list order, wrapping
// around to the top.

#include "object_list.h"
#include "object_source.h"

#include <optional>

namespace alarmdesk {

// The list row to select; nullopt when no shown object is a fire. The current row itself comes
// last, so a single fire stays selected. A current row outside the list starts at the top.
std::optional<int> nextFireRow(const ObjectList& list, const ObjectSource& objects, int currentRow);

} // namespace alarmdesk
