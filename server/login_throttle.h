#pragma once
// Slows down password guessing. Every refused login of a client address is answered later than
// the one before it: the first few at once, then after a delay that doubles up to a cap. The
// refusals of one address are answered one after another, so opening many connections does not
// guess faster. An accepted login is never delayed.

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace msgserver {

struct LoginThrottleOptions
{
    int freeFailures = 5;                                  // refusals answered at once
    std::chrono::milliseconds firstDelay{200};             // the delay after them, doubling
    std::chrono::milliseconds maxDelay{3000};              // the cap of one delay
    std::chrono::seconds forgetAfter{300};                 // an address quiet this long starts afresh
    std::size_t maxAddresses = 10000;                      // addresses remembered at most
};

class LoginThrottle
{
public:
    using Clock = std::chrono::steady_clock;

    explicit LoginThrottle(LoginThrottleOptions options = {}) : m_options(options) {}

    // Counts a refused login of the address and returns the moment its refusal may be answered.
    Clock::time_point refused(const std::string& address, Clock::time_point now);

private:
    struct Record
    {
        int failures = 0;
        Clock::time_point lastFailure{};
        Clock::time_point nextAnswer{};
    };
    std::chrono::milliseconds delayAfter(int failures) const;
    void forgetQuietAddresses(Clock::time_point now);

    LoginThrottleOptions m_options;
    std::mutex m_mutex;
    std::map<std::string, Record> m_records;
};

// The address part of "address:port".
std::string addressOf(const std::string& peer);

} // namespace msgserver
