#pragma once
// Which objects concern this operator when alarms sound: every object at operator level 0;
// otherwise, when the table has fire units, the objects of any unit if the operator has no own
// fire unit, or those whose "mesto", "mesto_2" or "mesto_3" is the own fire unit. The same rule
// counts the totals of the object list.

#include "object_source.h"

#include <cstdint>

namespace alarmdesk {

struct OperatorScope
{
    int operatorLevel = 0;
    int32_t ownFireUnit = 0;
};

bool visibleToOperator(const ObjectSource& objects, int row, const OperatorScope& scope);
// Whether some object of `status` is visible to the operator.
bool anyVisibleWithStatus(const ObjectSource& objects, int32_t status, const OperatorScope& scope);

} // namespace alarmdesk
