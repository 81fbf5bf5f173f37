/*
 * Generates past archive events deterministically from a seed. generateArchiveHistory() collects
 * the live object rows, then calls fillDay() for each past day and for today up to the current
 * second, giving each its own fork of the Random. A DayPlanner turns random incidents into planned
 * events with their follow-ups and drops any that fall past the day's limit. fillDay() then sorts
 * the events by second and records them through recordObjectEvent() in time order.
 */
#include "archive_history.h"

#include "event_classes.h"
#include "object_events.h"
#include "random.h"

#include <algorithm>
#include <vector>

namespace msgserver {
namespace {

struct PlannedEvent
{
    // Seconds since the day's start; events are sorted by this field before they are recorded.
    int second = 0; // of the day
    std::size_t row = 0;
    uint8_t eventClass = 0;
    const std::string* description = nullptr;
};

// Troubles and their ends: a class that starts something, the class that ends it.
struct Pair { uint8_t start; uint8_t end; };
// incident() adds one of these starts together with its matching end.
constexpr Pair TroublePairs[] = {
    {Event_Fault, Event_FaultCleared}, {Event_Tamper, Event_TamperCleared},
    {Event_PowerLost, Event_PowerRestored}, {Event_LinkLost, Event_Restored},
};

// Holds references to the caller's Random and row list, so it is only used inside fillDay(), where
// both outlive it.
class DayPlanner
{
public:
    DayPlanner(Random& random, const std::vector<std::size_t>& rows, int secondsInDay)
        : m_random(random), m_rows(rows), m_limit(secondsInDay)
    {
    }

    // One incident starting at `second`: an event and the events that follow from it.
    void incident(int second)
    {
        // Picks a uniformly random row; fillDay() returns early on an empty list, so m_rows is
        // never empty here.
        const std::size_t row = m_rows[m_random.below(static_cast<uint32_t>(m_rows.size()))];
        const uint32_t kind = m_random.below(100);
        // The kind splits incidents as follows: 0 to 14 is a fire, 15 to 39 a warning, 40 to 74 a
        // paired trouble, and 75 to 99 an arming.
        if (kind < 15) {
            // A fire now and then marked as a non-alarm by its text; otherwise confirmed and restored.
            if (m_random.chance(100)) {
                const auto quiet = quietFireDescriptions();
                add(second, row, Event_Fire, &quiet[m_random.below(static_cast<uint32_t>(quiet.size()))]);
                return;
            }
            add(second, row, Event_Fire, &describe(Event_Fire));
            // For example, a fire at second 1000, confirmed 100 s later and restored 900 s after
            // that, gives events at 1000, 1100 and 2000.
            const int confirmed = second + m_random.between(20, 300);
            add(confirmed, row, Event_Confirmation, &confirmationDescription(m_random.chance(300)));
            add(confirmed + m_random.between(600, 3600), row, Event_Restored, &eventDescription(Event_Restored, 0));
        } else if (kind < 40) {
            add(second, row, Event_Warning, &describe(Event_Warning));
            add(second + m_random.between(60, 1800), row, Event_WarningCleared, &describe(Event_WarningCleared));
        } else if (kind < 75) {
            const Pair& pair = TroublePairs[m_random.below(std::size(TroublePairs))];
            add(second, row, pair.start, &describe(pair.start));
            const uint8_t end = pair.end;
            // A lost link ends with Restored using description 1; every other end draws a random
            // variant.
            add(second + m_random.between(120, 7200), row, end,
                end == Event_Restored ? &eventDescription(Event_Restored, 1) : &describe(end));
        } else {
            add(second, row, Event_Armed, &describe(Event_Armed));
        }
    }

    std::vector<PlannedEvent>& events() { return m_events; }

private:
    const std::string& describe(uint8_t eventClass)
    {
        return eventDescription(eventClass, m_random.below(16));
    }

    void add(int second, std::size_t row, uint8_t eventClass, const std::string* description)
    {
        // Events at or past the limit are dropped. For today the limit is the current second, so
        // no future events appear, and a follow-up may be cut while its start is kept.
        if (second < m_limit)
            m_events.push_back({second, row, eventClass, description});
    }

    Random& m_random;
    const std::vector<std::size_t>& m_rows;
    int m_limit;
    std::vector<PlannedEvent> m_events;
};

// The Random is taken by value, so the fork handed in is this day's own stream.
void fillDay(World& world, Random random, const std::vector<std::size_t>& rows, const CivilDate& date,
             int untilSecond, uint32_t eventsPerDay)
{
    // Called before the early return, so this runs even for a day that gets no events.
    world.archive().day(date);
    if (rows.empty() || untilSecond <= 0)
        return;
    DayPlanner planner(random, rows, untilSecond);
    // An incident brings two events on average; incidents start evenly over the day, so a part
    // of a day (today) gets its share, though never fewer than a handful.
    const uint32_t wholeDay = std::max<uint32_t>(eventsPerDay / 2, 1);
    // For example, 300 events a day gives 150 incidents per whole day. At noon today (43200 s)
    // that becomes 150 × 43200 / 86400 = 75; at 300 s it computes 0 and is raised to 5. The 64-bit
    // product avoids overflow when eventsPerDay is large.
    const uint32_t incidents =
        std::max<uint32_t>(5, static_cast<uint32_t>(uint64_t{wholeDay} * static_cast<uint32_t>(untilSecond) / 86400));
    for (uint32_t i = 0; i < incidents; ++i)
        planner.incident(static_cast<int>(random.below(static_cast<uint32_t>(untilSecond))));
    std::vector<PlannedEvent>& events = planner.events();
    // A stable sort keeps events of the same second in the order they were planned.
    std::stable_sort(events.begin(), events.end(),
                     [](const PlannedEvent& a, const PlannedEvent& b) { return a.second < b.second; });
    // Each event's time is the day's start plus its second divided by 86400.
    const double start = oleDateOf(date);
    for (const PlannedEvent& e : events)
        recordObjectEvent(world, e.row, e.eventClass, *e.description, start + e.second / 86400.0);
}

} // namespace

void generateArchiveHistory(World& world, const HistoryOptions& options, double now)
{
    const ServerTable* mes = world.table(Table_Objects);
    std::vector<std::size_t> rows;
    if (mes) {
        for (std::size_t row = 0; row < mes->rowCount(); ++row) {
            if (!mes->isDeleted(row))
                rows.push_back(row);
        }
    }
    const LocalTime today = localTimeOf(now);
    Random random(options.seed ^ 0xA5C4'1E57'0000'0000ull);
    // Past days run oldest first, each forked with its distance from today; today is forked with
    // 0.
    for (int back = options.pastDays; back >= 1; --back)
        fillDay(world, random.fork(static_cast<uint64_t>(back)), rows, addDays(today.date, -back), 86400,
                options.eventsPerDay);
    // Seconds elapsed today; for example, 14:30:15 gives 52215.
    const int elapsed = today.hour * 3600 + today.minute * 60 + today.second;
    fillDay(world, random.fork(0), rows, today.date, elapsed, options.eventsPerDay);
}

} // namespace msgserver
