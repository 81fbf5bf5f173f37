/*
 * Decides row by row whether an object concerns the operator in the given scope, and whether any
 * row with a given status does; both functions read only the ObjectSource and keep no state.
 */
#include "operator_visibility.h"

namespace alarmdesk {

bool visibleToOperator(const ObjectSource& objects, int row, const OperatorScope& scope)
{
    if (scope.operatorLevel == 0)
        return true;
    if (!objects.hasFireUnits())
        return false;
    if (scope.ownFireUnit <= 0)
        return true;
    // Each row has three fire-unit slots, and a match in any one of them makes the row visible.
    for (int which = 0; which < 3; ++which)
        if (objects.fireUnit(row, which) == scope.ownFireUnit)
            return true;
    return false;
}

bool anyVisibleWithStatus(const ObjectSource& objects, int32_t status, const OperatorScope& scope)
{
    const int count = objects.count();
    for (int row = 0; row < count; ++row)
        if (objects.status(row) == status && visibleToOperator(objects, row, scope))
            return true;
    return false;
}

} // namespace alarmdesk
