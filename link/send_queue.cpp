/*
 * Keeps packets in a ring of capacity + 1 strings, where m_read marks the oldest slot and m_count
 * says how many wait. Every public method holds the single lock. put() and putBack() share
 * putLocked() and differ only in the limit they pass.
 */
#include "link/send_queue.h"

namespace serverlink {

SendQueue::SendQueue(std::size_t capacity) : m_capacity(capacity), m_slots(capacity + 1) {}

bool SendQueue::putLocked(std::string_view packet, std::size_t limit)
{
    if (m_count >= limit)
        return false;
    // assign() reuses the slot's buffer when it is large enough.
    m_slots[(m_read + m_count) % m_slots.size()].assign(packet);
    ++m_count;
    return true;
}

bool SendQueue::put(std::string_view packet)
{
    std::lock_guard guard(m_lock);
    return putLocked(packet, m_capacity);
}

bool SendQueue::putBack(std::string_view packet)
{
    std::lock_guard guard(m_lock);
    // The limit is the full slot count, so the spare slot is usable here but never by put().
    return putLocked(packet, m_slots.size());
}

bool SendQueue::take(std::string& packet)
{
    std::lock_guard guard(m_lock);
    if (m_count == 0)
        return false;
    std::string& slot = m_slots[m_read];
    packet.swap(slot); // the slot keeps the caller's old buffer for the next put
    slot.clear();
    m_read = (m_read + 1) % m_slots.size();
    --m_count;
    return true;
}

void SendQueue::clear()
{
    std::lock_guard guard(m_lock);
    for (std::size_t i = 0; i < m_count; ++i)
        m_slots[(m_read + i) % m_slots.size()].clear();
    // With nothing left waiting, the read position can restart at slot 0.
    m_read = 0;
    m_count = 0;
}

bool SendQueue::empty() const
{
    std::lock_guard guard(m_lock);
    return m_count == 0;
}

std::size_t SendQueue::size() const
{
    std::lock_guard guard(m_lock);
    return m_count;
}

} // namespace serverlink
