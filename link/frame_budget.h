#pragma once
// A shared allowance of memory for frames being read. A server reads many connections at once;
// each large frame body (and its inflated packet) must take its bytes from this allowance first,
// so that many clients declaring large frames together wait their turn, or are refused, instead
// of driving the process out of memory.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>

namespace serverlink {

class FrameMemoryBudget
{
public:
    // Frames that need at most `freeBelow` bytes take nothing from the allowance: small requests
    // are never held up by large ones.
    explicit FrameMemoryBudget(std::size_t capacity, std::size_t freeBelow = 64 * 1024);
    FrameMemoryBudget(const FrameMemoryBudget&) = delete;
    FrameMemoryBudget& operator=(const FrameMemoryBudget&) = delete;

    // Bytes taken from the allowance; given back when destroyed.
    class Lease
    {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept : m_budget(other.m_budget), m_bytes(other.m_bytes) { other.m_budget = nullptr; }
        Lease& operator=(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { release(); }

    private:
        friend class FrameMemoryBudget;
        Lease(FrameMemoryBudget* budget, std::size_t bytes) : m_budget(budget), m_bytes(bytes) {}
        void release();

        FrameMemoryBudget* m_budget = nullptr;
        std::size_t m_bytes = 0;
    };

    // Takes `bytes`, waiting up to waitMs for others to give theirs back. nullopt when they did
    // not come in time, when `bytes` exceeds the whole allowance, or when `cancelled` says so.
    std::optional<Lease> acquire(std::size_t bytes, int waitMs, const std::function<bool()>& cancelled = {});

    std::size_t capacity() const { return m_capacity; }
    std::size_t inUse() const;
    // The most that was ever in use at once.
    std::size_t peak() const;

private:
    void giveBack(std::size_t bytes);

    const std::size_t m_capacity;
    const std::size_t m_freeBelow;
    mutable std::mutex m_mutex;
    std::condition_variable m_returned;
    std::size_t m_inUse = 0;
    std::size_t m_peak = 0;
};

} // namespace serverlink
