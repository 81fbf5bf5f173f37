/*
 * Drives random alarm activity on the objects table, on a schedule the caller steps with local
 * time. advance() only schedules on its first call; after that it calls act() once for each due
 * moment. act() chooses between restore(), a fire or warning through alarm(), and another trouble
 * event. alarm() and restore() share m_alarmed, so a restore only ever picks a row this simulator
 * alarmed. Each action returns a UTF-8 log line built with describeObject().
 */
#include "alarm_simulator.h"

#include "event_classes.h"
#include "object_events.h"

#include "records/cp1251.h"

namespace msgserver {
namespace {

constexpr double SecondsPerDay = 86400.0;
// Beyond this many intervals behind, the schedule restarts from now.
constexpr double CatchUpLimit = 10.0;

// Builds "object <key> (<name>)", with the name column converted from Windows-1251 to UTF-8. The
// objects table and its name column are dereferenced directly, so callers only pass rows that
// randomObject() or m_alarmed supplied.
std::string describeObject(const World& world, std::size_t row)
{
    const ServerTable& mes = *world.table(Table_Objects);
    return "object " + std::to_string(mes.key(row)) + " (" + records::cp1251::toUtf8(mes.find("name")->text(row)) + ")";
}

} // namespace

// The mean is stored in days, the unit of `now`, and clamped to at least a millisecond so it stays
// positive. For example, 60 seconds becomes 60 / 86400 ≈ 0.000694 days.
AlarmSimulator::AlarmSimulator(uint64_t seed, double meanSeconds)
    : m_random(seed ^ 0x51A1'2A7E'0000'0000ull), m_meanDays(std::max(meanSeconds, 0.001) / SecondsPerDay)
{
}

double AlarmSimulator::interval()
{
    // Uniform between half and one and a half of the mean, in milliseconds.
    const auto spread = static_cast<uint32_t>(m_meanDays * SecondsPerDay * 1000.0);
    // Worked example for a 60 s mean: spread is 60000 ms. The result is 30 s plus a drawn number
    // of milliseconds, converted back to days by dividing by 1000 and then by 86400.
    return m_meanDays / 2 + static_cast<double>(m_random.below(spread + 1)) / 1000.0 / SecondsPerDay;
}

std::vector<std::string> AlarmSimulator::advance(World& world, double now)
{
    std::vector<std::string> lines;
    // The first call only schedules, so nothing happens until about one interval after the first
    // time the simulator sees.
    if (!m_next) {
        m_next = now + interval();
        return lines;
    }
    // With a 60 s mean, a due time more than 600 s in the past is moved to now. The loop then
    // performs one event instead of dozens.
    if (now - *m_next > CatchUpLimit * m_meanDays)
        m_next = now;
    // Each pass adds a fresh interval to the due time, not to now. A short gap is therefore made
    // up with several events in one call.
    while (*m_next <= now) {
        // Every caught-up event is given the current time, not the moment it fell due.
        lines.push_back(act(world, now));
        *m_next += interval();
    }
    return lines;
}

std::string AlarmSimulator::act(World& world, double now)
{
    // When something is alarmed: r below 30 restores, 30 to 61 raises a fire, 62 to 89 a warning,
    // and 90 and above another trouble. With nothing alarmed the restore branch is skipped, so 0
    // to 61 all raise fires.
    const uint32_t r = m_random.below(100);
    if (!m_alarmed.empty() && r < 30)
        return restore(world, now);
    if (r < 62)
        return alarm(world, now, true);
    if (r < 90)
        return alarm(world, now, false);
    return trouble(world, now);
}

std::optional<std::size_t> AlarmSimulator::randomObject(const World& world, bool normalOnly)
{
    const ServerTable* mes = world.table(Table_Objects);
    if (!mes || mes->rowCount() == 0)
        return std::nullopt;
    // A few random draws instead of a scan: a million objects cost nothing.
    for (int attempt = 0; attempt < 32; ++attempt) {
        // The search makes at most 32 draws. It returns nullopt when the table is missing or
        // empty, or when every draw hits a deleted or non-normal row, so it can fail even though a
        // suitable row exists.
        const std::size_t row = m_random.below(static_cast<uint32_t>(mes->rowCount()));
        if (!mes->isDeleted(row) && (!normalOnly || objectStatus(world, row) == Status_Normal))
            return row;
    }
    return std::nullopt;
}

std::string AlarmSimulator::alarm(World& world, double now, bool fire)
{
    const auto row = randomObject(world, true);
    if (!row)
        return "simulator: no normal object found for an alarm";
    const uint32_t variant = m_random.below(16);
    if (fire)
        raiseFire(world, *row, now, variant);
    else
        raiseWarning(world, *row, now, variant);
    // Remembered so that restore() can later pick this row and return it to normal.
    m_alarmed.push_back(*row);
    return std::string("simulator: ") + (fire ? "fire at " : "warning at ") + describeObject(world, *row);
}

std::string AlarmSimulator::restore(World& world, double now)
{
    // act() calls this only when m_alarmed is non-empty. Removal copies the last entry into the
    // picked slot, because the order of m_alarmed does not matter.
    const std::size_t pick = m_random.below(static_cast<uint32_t>(m_alarmed.size()));
    const std::size_t row = m_alarmed[pick];
    m_alarmed[pick] = m_alarmed.back();
    m_alarmed.pop_back();
    const ServerTable& mes = *world.table(Table_Objects);
    const int32_t status = objectStatus(world, row);
    // An operator may have confirmed the fire meanwhile, or the object is gone.
    if (mes.isDeleted(row) || (status != Status_Fire && status != Status_Warning))
        return "simulator: " + describeObject(world, row) + " was already back to normal";
    restoreObject(world, row, now);
    return "simulator: " + describeObject(world, row) + " back to normal";
}

std::string AlarmSimulator::trouble(World& world, double now)
{
    static constexpr uint8_t classes[] = {Event_Armed, Event_Fault, Event_FaultCleared, Event_Tamper,
                                          Event_TamperCleared, Event_PowerLost, Event_PowerRestored,
                                          Event_LinkLost, Event_Restored};
    const auto row = randomObject(world, false);
    if (!row)
        return "simulator: no object found";
    const uint8_t eventClass = classes[m_random.below(std::size(classes))];
    // Restored always uses description 1, the same text the history generator uses to end a lost
    // link. Every other class draws one of 16 variants.
    const std::string& description = eventClass == Event_Restored ? eventDescription(Event_Restored, 1)
                                                                  : eventDescription(eventClass, m_random.below(16));
    recordObjectEvent(world, *row, eventClass, description, now);
    return "simulator: event of class " + std::to_string(eventClass) + " at " + describeObject(world, *row);
}

} // namespace msgserver
