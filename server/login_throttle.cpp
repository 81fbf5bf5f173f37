#include "login_throttle.h"

#include <algorithm>

namespace msgserver {

LoginThrottle::Clock::time_point LoginThrottle::refused(const std::string& address, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    if (m_records.size() >= m_options.maxAddresses && m_records.find(address) == m_records.end())
        forgetQuietAddresses(now);
    Record& record = m_records[address];
    if (now - record.lastFailure > m_options.forgetAfter)
        record = Record{};
    ++record.failures;
    record.lastFailure = now;
    // Refusals of one address queue behind each other: each waits for the previous one's answer.
    record.nextAnswer = std::max(record.nextAnswer, now) + delayAfter(record.failures);
    return record.nextAnswer;
}

std::chrono::milliseconds LoginThrottle::delayAfter(int failures) const
{
    const int over = failures - m_options.freeFailures;
    if (over <= 0)
        return std::chrono::milliseconds(0);
    auto delay = m_options.firstDelay;
    for (int i = 1; i < over && delay < m_options.maxDelay; ++i)
        delay *= 2;
    return std::min(delay, m_options.maxDelay);
}

void LoginThrottle::forgetQuietAddresses(Clock::time_point now)
{
    std::erase_if(m_records, [&](const auto& entry) { return now - entry.second.lastFailure > m_options.forgetAfter; });
    // Still full (a scan from very many addresses): the table starts afresh rather than growing.
    if (m_records.size() >= m_options.maxAddresses)
        m_records.clear();
}

std::string addressOf(const std::string& peer)
{
    const auto colon = peer.rfind(':');
    return colon == std::string::npos ? peer : peer.substr(0, colon);
}

} // namespace msgserver
