/*
 * Records an arrived byte range in one of two ways: it extends the gap-free prefix and absorbs
 * every ahead-range that now reaches it, or it merges into the sorted list of ranges beyond the
 * prefix.
 */
#include "received_ranges.h"

#include <algorithm>

namespace alarmdesk {

void ReceivedRanges::add(std::size_t from, std::size_t to)
{
    if (to <= from)
        return;
    // Example: prefix 10 and add(20,30) stores {20,30} ahead; a later add(10,20) raises the prefix
    // to 20, then absorbs {20,30}, leaving prefix 30 and nothing ahead.
    if (from > m_prefix) {
        // Insert and merge with the ranges it touches.
        auto first = std::lower_bound(m_ahead.begin(), m_ahead.end(), from,
                                      [](const auto& r, std::size_t v) { return r.second < v; });
        // The lower_bound test r.second < from also keeps a range that ends exactly at `from`, so
        // {20,30} and add(30,40) merge into {20,40}.
        auto last = first;
        while (last != m_ahead.end() && last->first <= to) {
            from = std::min(from, last->first);
            to = std::max(to, last->second);
            ++last;
        }
        first = m_ahead.erase(first, last);
        m_ahead.insert(first, {from, to});
        // The list is sorted, so pop_back drops the farthest range, which may be the one just
        // inserted.
        if (m_ahead.size() > MaxRangesAhead)
            m_ahead.pop_back();
        return;
    }
    m_prefix = std::max(m_prefix, to);
    std::size_t joined = 0;
    while (joined < m_ahead.size() && m_ahead[joined].first <= m_prefix) {
        m_prefix = std::max(m_prefix, m_ahead[joined].second);
        ++joined;
    }
    m_ahead.erase(m_ahead.begin(), m_ahead.begin() + static_cast<std::ptrdiff_t>(joined));
}

} // namespace alarmdesk
