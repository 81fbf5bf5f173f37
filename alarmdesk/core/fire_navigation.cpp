/*
 * Finds the next fire row with a single pass over all rows, starting just after the current row
 * and wrapping with the modulo.
 */
#include "fire_navigation.h"

namespace alarmdesk {

std::optional<int> nextFireRow(const ObjectList& list, const ObjectSource& objects, int currentRow)
{
    const int count = list.rowCount();
    if (count == 0)
        return std::nullopt;
    const int start = currentRow >= 0 && currentRow < count ? currentRow + 1 : 0;
    for (int i = 0; i < count; ++i) {
        // Four rows with current row 2 are tried as 3, 0, 1, 2.
        const int row = (start + i) % count;
        if (isFireStatus(objects.status(list.rows()[static_cast<std::size_t>(row)])))
            return row;
    }
    return std::nullopt;
}

} // namespace alarmdesk
