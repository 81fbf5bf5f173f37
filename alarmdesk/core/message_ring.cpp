/*
 * Fixed ring of Capacity slots under one mutex. push encodes the int32 kind and then the body, and
 * stores them with a running sequence number. pop moves out the oldest slot and resets it, and
 * clear empties every slot and both indexes.
 */
#include "message_ring.h"

#include "records/byteio.h"

namespace alarmdesk {

MessageRing::MessageRing() : m_slots(Capacity) {}

bool MessageRing::push(RingKind kind, std::string_view body)
{
    std::string bytes;
    bytes.reserve(sizeof(int32_t) + body.size());
    records::ByteWriter writer(bytes);
    writer.i32(static_cast<int32_t>(kind));
    writer.bytes(body);

    // The bytes are built before locking, so the lock covers only the slot update; a dropped push
    // uses no sequence number.
    std::lock_guard guard(m_lock);
    if (m_full)
        return false;
    Stru_BaseSoobQ& slot = m_slots[m_write];
    slot.sequence = m_nextSequence++;
    slot.kind = static_cast<int32_t>(kind);
    slot.bytes = std::move(bytes);
    m_write = (m_write + 1) % Capacity;
    // Equal indexes also mean an empty ring, so this flag tells a full ring from an empty one.
    m_full = m_write == m_read;
    return true;
}

std::optional<Stru_BaseSoobQ> MessageRing::pop()
{
    std::lock_guard guard(m_lock);
    if (m_read == m_write && !m_full)
        return std::nullopt;
    Stru_BaseSoobQ item = std::move(m_slots[m_read]);
    m_slots[m_read] = Stru_BaseSoobQ{};
    m_read = (m_read + 1) % Capacity;
    m_full = false;
    return item;
}

void MessageRing::clear()
{
    std::lock_guard guard(m_lock);
    for (auto& slot : m_slots)
        slot = Stru_BaseSoobQ{};
    m_write = m_read = 0;
    m_full = false;
}

} // namespace alarmdesk
