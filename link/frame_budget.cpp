/*
 * Implements the shared frame allowance. acquire waits under a mutex until the bytes fit, then
 * records usage and peak and hands back a Lease. When the Lease is destroyed or reassigned, its
 * bytes return through giveBack, which wakes every waiter.
 */
#include "link/frame_budget.h"

#include <algorithm>
#include <chrono>

namespace serverlink {

namespace {
// Waiting is done in slices so that a cancelled reader does not sit out the whole wait.
constexpr auto WaitSlice = std::chrono::milliseconds(100);
} // namespace

FrameMemoryBudget::Lease& FrameMemoryBudget::Lease::operator=(Lease&& other) noexcept
{
    if (this != &other) {
        // The bytes this lease already held are given back before it takes over the other lease's
        // bytes.
        release();
        m_budget = other.m_budget;
        m_bytes = other.m_bytes;
        other.m_budget = nullptr;
    }
    return *this;
}

void FrameMemoryBudget::Lease::release()
{
    if (m_budget)
        m_budget->giveBack(m_bytes);
    m_budget = nullptr;
}

FrameMemoryBudget::FrameMemoryBudget(std::size_t capacity, std::size_t freeBelow)
    : m_capacity(capacity), m_freeBelow(freeBelow)
{
}

std::optional<FrameMemoryBudget::Lease> FrameMemoryBudget::acquire(std::size_t bytes, int waitMs,
                                                                   const std::function<bool()>& cancelled)
{
    // A small request gets an empty lease that gives nothing back on release, and the lock is
    // never taken.
    if (bytes <= m_freeBelow)
        return Lease();
    if (bytes > m_capacity)
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    std::unique_lock lock(m_mutex);
    while (m_inUse + bytes > m_capacity) {
        if (cancelled && cancelled())
            return std::nullopt;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return std::nullopt;
        // Each wait lasts at most one slice, so cancelled is asked roughly every 100 ms even when
        // no bytes come back.
        m_returned.wait_until(lock, std::min(deadline, now + WaitSlice));
    }
    m_inUse += bytes;
    m_peak = std::max(m_peak, m_inUse);
    return Lease(this, bytes);
}

std::size_t FrameMemoryBudget::inUse() const
{
    std::lock_guard lock(m_mutex);
    return m_inUse;
}

std::size_t FrameMemoryBudget::peak() const
{
    std::lock_guard lock(m_mutex);
    return m_peak;
}

void FrameMemoryBudget::giveBack(std::size_t bytes)
{
    {
        std::lock_guard lock(m_mutex);
        // Every waiter is notified, since any one of them may now fit.
        m_inUse -= bytes;
    }
    m_returned.notify_all();
}

} // namespace serverlink
