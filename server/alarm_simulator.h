#pragma once
// The alarm simulator: every so many seconds on average (seeded random intervals) an object
// raises a fire or a warning, and now and then an object it alarmed returns to normal. Other
// troubles (faults, power, tamper, lost links) are archived now and then too, without a status.
//
// The simulator owns no thread and reads no clock: whoever drives it calls advance() with the
// server's local time, so the server's thread and the tests step it the same way. The caller
// holds the world's lock.

#include "random.h"
#include "world.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace msgserver {

class AlarmSimulator
{
public:
    AlarmSimulator(uint64_t seed, double meanSeconds);

    // Performs every simulated event due by `now` (the first falls due about meanSeconds after
    // the first call) and returns one log line (UTF-8) per event. After a long gap (the machine
    // slept) the missed events are not made up; the schedule starts again from now.
    std::vector<std::string> advance(World& world, double now);

    // When the next event is due; nullopt before the first call.
    std::optional<double> nextDue() const { return m_next; }

private:
    double interval();
    std::string act(World& world, double now);
    std::string alarm(World& world, double now, bool fire);
    std::string restore(World& world, double now);
    std::string trouble(World& world, double now);
    std::optional<std::size_t> randomObject(const World& world, bool normalOnly);

    Random m_random;
    double m_meanDays;
    std::optional<double> m_next;
    std::vector<std::size_t> m_alarmed; // rows this simulator set to a fire or a warning
};

} // namespace msgserver
