#pragma once
// The ring of received messages that the session thread hands to the display timer.
//
// Handlers push operator lists (kind 1) and map catalogues (kind 2) from the session thread; the
// main window's display timer pops them on the user-interface thread. 10 000 slots and one lock;
// a push into a full ring drops the new item, so a stalled window can never make the session wait.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace alarmdesk {

enum class RingKind : int32_t { Operators = 1, MapCatalogue = 2 };

// One slot: a running sequence number, the kind, and the bytes (the int32 kind, then the body).
struct Stru_BaseSoobQ
{
    int64_t sequence = 0;
    int32_t kind = 0;
    std::string bytes;
};

class MessageRing
{
public:
    static constexpr std::size_t Capacity = 10000;

    MessageRing();

    // Stores the int32 kind followed by the body; returns false when the ring was full (dropped).
    bool push(RingKind kind, std::string_view body);
    std::optional<Stru_BaseSoobQ> pop();
    void clear();

private:
    std::mutex m_lock;
    std::vector<Stru_BaseSoobQ> m_slots;
    std::size_t m_write = 0;
    std::size_t m_read = 0;
    bool m_full = false;
    int64_t m_nextSequence = 0;
};

} // namespace alarmdesk
