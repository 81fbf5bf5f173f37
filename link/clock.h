#pragma once
// Time as the session and the programs' timers see it: a monotonic millisecond tick for intervals
// and the local date-time (days since 1899-12-30) for what is shown or sent.

#include <cstdint>

namespace serverlink {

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

} // namespace serverlink
