/*
 * Finds rows of the world's objects table and changes their status, pairing each change with an
 * event appended to the world's archive. raiseFire, raiseWarning, restoreObject and confirmFire
 * each call setObjectStatus first and then recordObjectEvent. Lookups never return deleted rows.
 */
#include "object_events.h"

#include "event_classes.h"
#include "geography.h"

namespace msgserver {
namespace {

// The optional index is dereferenced unchecked, so the objects table must exist.
std::size_t objectsIndex(const World& world)
{
    return *world.tableIndex(Table_Objects);
}

// Offsets from Moscow time by region number; regions not listed keep Moscow time.
uint8_t regionHours(int region)
{
    struct Zone { int region; uint8_t hours; };
    static constexpr Zone zones[] = {
        {63, 1}, {30, 1}, {59, 2}, {2, 2}, {66, 2}, {74, 2}, {72, 2}, {86, 2}, {55, 3}, {54, 4},
        {24, 4}, {42, 4}, {38, 5}, {14, 6}, {28, 6}, {25, 7}, {27, 7},
    };
    for (const Zone& z : zones) {
        if (z.region == region)
            return z.hours;
    }
    return 0;
}

} // namespace

std::optional<std::size_t> objectRowByKey(const World& world, int64_t key)
{
    const ServerTable* mes = world.table(Table_Objects);
    // The key is checked to be positive and within int32_t before it is narrowed, so a large
    // 64-bit key cannot wrap onto another row's key.
    if (!mes || key <= 0 || key > INT32_MAX)
        return std::nullopt;
    const auto row = mes->rowOfKey(static_cast<int32_t>(key));
    if (!row || mes->isDeleted(*row))
        return std::nullopt;
    return row;
}

std::optional<std::size_t> objectRowByNumber(const World& world, int64_t number)
{
    const ServerTable* mes = world.table(Table_Objects);
    const Column* numbers = mes ? mes->find("abs_abs") : nullptr;
    if (!numbers)
        return std::nullopt;
    // A scan of one fixed-width column: fast enough for the operator's confirmations.
    for (std::size_t row = 0; row < mes->rowCount(); ++row) {
        // Returns the first live row with the number and skips deleted rows that carry it.
        if (numbers->integer(row) == number && !mes->isDeleted(row))
            return row;
    }
    return std::nullopt;
}

int32_t objectStatus(const World& world, std::size_t row)
{
    return static_cast<int32_t>(world.table(Table_Objects)->find("status")->integer(row));
}

void setObjectStatus(World& world, std::size_t row, int32_t status)
{
    const std::size_t index = objectsIndex(world);
    ServerTable& mes = world.tables()[index];
    Column& column = *mes.find("status");
    // When the status is unchanged, the function returns before touch and recordChanged, so
    // nothing is recorded as changed.
    if (column.integer(row) == status)
        return;
    column.setInteger(row, status);
    mes.touch();
    world.recordChanged(index, row);
}

uint8_t sourceHoursOf(const World& world, std::size_t row)
{
    const ServerTable& mes = *world.table(Table_Objects);
    // The enterprise number is the upper 32 bits of "abs_abs": for 5 × 2^32 + 17 it is 5. The
    // function returns 0 when the enterprise or its city is not found.
    const int64_t enterpriseNumber = mes.find("abs_abs")->integer(row) >> 32;
    for (const Enterprise& e : world.enterprises()) {
        if (e.number != enterpriseNumber)
            continue;
        for (const geography::City& city : geography::cities()) {
            if (city.number == e.cityNumber)
                return regionHours(city.region);
        }
    }
    return 0;
}

bool recordObjectEvent(World& world, std::size_t row, uint8_t eventClass, std::string_view description, double now)
{
    const ServerTable& mes = *world.table(Table_Objects);
    // The texts are copied out of the columns first: the archive keeps its own pool.
    const std::string name = mes.find("name")->text(row);
    const std::string agency = mes.find("nameoa")->text(row);
    const std::string city = mes.find("city")->text(row);
    ArchiveEvent event;
    event.eventClass = eventClass;
    event.sourceHours = sourceHoursOf(world, row);
    event.localHours = 0;
    event.object = mes.find("abs_abs")->integer(row);
    event.objectName = name;
    event.agency = agency;
    event.description = description;
    event.city = city;
    // The status functions below ignore this result, so their status change stands even when the
    // entry is not stored.
    return world.archive().append(now, event);
}

void raiseFire(World& world, std::size_t row, double now, uint32_t variant)
{
    setObjectStatus(world, row, Status_Fire);
    recordObjectEvent(world, row, Event_Fire, eventDescription(Event_Fire, variant), now);
}

void raiseWarning(World& world, std::size_t row, double now, uint32_t variant)
{
    setObjectStatus(world, row, Status_Warning);
    recordObjectEvent(world, row, Event_Warning, eventDescription(Event_Warning, variant), now);
}

void restoreObject(World& world, std::size_t row, double now)
{
    // The status must be read before it is overwritten. A warning ends with Event_WarningCleared;
    // any other status, including one that is already normal, ends with Event_Restored.
    const bool wasWarning = objectStatus(world, row) == Status_Warning;
    setObjectStatus(world, row, Status_Normal);
    const uint8_t eventClass = wasWarning ? Event_WarningCleared : Event_Restored;
    recordObjectEvent(world, row, eventClass, eventDescription(eventClass, 0), now);
}

bool confirmFire(World& world, int64_t number, bool byFireUnit, double now)
{
    const auto row = objectRowByNumber(world, number);
    if (!row)
        return false;
    // The status is set to 1 whatever the object's status was before.
    setObjectStatus(world, *row, Status_Normal);
    recordObjectEvent(world, *row, Event_Confirmation, confirmationDescription(byFireUnit), now);
    return true;
}

} // namespace msgserver
