#pragma once
// Which bytes of an archive part hold what the server sent: a gap-free prefix, and the ranges
// that arrived beyond a gap. A chunk that fills a gap joins the ranges behind it to the prefix, so
// the day file can catch up with everything received, and never with a byte the server did not
// send in its place.

#include <cstddef>
#include <utility>
#include <vector>

namespace alarmdesk {

class ReceivedRanges
{
public:
    // The bytes [from, to) arrived.
    void add(std::size_t from, std::size_t to);
    void clear()
    {
        m_prefix = 0;
        m_ahead.clear();
    }
    void reset(std::size_t prefix)
    {
        m_prefix = prefix;
        m_ahead.clear();
    }

    // Bytes [0, prefix()) all arrived.
    std::size_t prefix() const { return m_prefix; }
    std::size_t rangesAhead() const { return m_ahead.size(); }

    // More ranges than a well-behaved server ever leaves; beyond it the farthest are forgotten
    // (their bytes are asked for again after the next start).
    static constexpr std::size_t MaxRangesAhead = 64;

private:
    std::size_t m_prefix = 0;
    std::vector<std::pair<std::size_t, std::size_t>> m_ahead; // sorted, disjoint, beyond m_prefix
};

} // namespace alarmdesk
