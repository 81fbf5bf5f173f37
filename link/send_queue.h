#pragma once
// The session's send queue: a ring of complete packets under one lock. Any thread may put; the
// session thread takes one packet per step and puts an unanswered one back at the tail.
//
// Besides its `capacity` slots the ring keeps one spare slot that only putBack() may use: the
// packet that the session took and has to put back always finds room, even when other threads
// filled the queue while its answer was awaited, so a requeued packet is never lost.

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace serverlink {

class SendQueue
{
public:
    explicit SendQueue(std::size_t capacity);

    // Stores a copy at the tail; false (packet dropped) when `capacity` packets wait already.
    bool put(std::string_view packet);
    // Puts a taken packet back at the tail, using the spare slot when the queue is full.
    bool putBack(std::string_view packet);
    // Moves the oldest packet into `packet`; false when the queue is empty.
    bool take(std::string& packet);
    // Drops every waiting packet (they were meant for a connection that is gone).
    void clear();

    bool empty() const;
    std::size_t size() const;
    std::size_t capacity() const { return m_capacity; }

private:
    bool putLocked(std::string_view packet, std::size_t limit);

    mutable std::mutex m_lock;
    const std::size_t m_capacity;
    std::vector<std::string> m_slots; // capacity + 1
    std::size_t m_read = 0;
    std::size_t m_count = 0;
};

} // namespace serverlink
