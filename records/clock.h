#pragma once
// Time as the session, the tables and the programs' timers see it: a monotonic millisecond tick
// for intervals and the local date-time (days since 1899-12-30) for what is shown or sent.
// Code that needs only the local date-time takes a LocalTime; tests pass their own.

#include <cstdint>
#include <functional>

namespace records {

using LocalTime = std::function<double()>;

class Clock
{
public:
    virtual ~Clock() = default;
    virtual int64_t monotonicMs() const = 0;
    virtual double localDateTime() const = 0;
};

class SystemClock final : public Clock
{
public:
    int64_t monotonicMs() const override;
    double localDateTime() const override;
};

} // namespace records
