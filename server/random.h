#pragma once
// The demo world's random numbers: a small, fast generator whose sequence depends only on the seed,
// so that `--seed` gives the same world on every machine and with every standard library
// (std::uniform_int_distribution is not portable across library versions).

#include <cstddef>
#include <cstdint>
#include <span>

namespace msgserver {

class Random
{
public:
    explicit Random(uint64_t seed) : m_state(seed) {}

    // splitmix64: one add and a few mixes per draw.
    uint64_t next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // A number in 0..n-1 (0 when n is 0), by the multiply-shift reduction.
    uint32_t below(uint32_t n)
    {
        return static_cast<uint32_t>(((next() >> 32) * static_cast<uint64_t>(n)) >> 32);
    }

    // A number in lo..hi inclusive.
    int32_t between(int32_t lo, int32_t hi)
    {
        return lo + static_cast<int32_t>(below(static_cast<uint32_t>(hi - lo + 1)));
    }

    // True with the given chance in per mille.
    bool chance(uint32_t perMille) { return below(1000) < perMille; }

    template <typename T>
    const T& pick(std::span<const T> items)
    {
        return items[below(static_cast<uint32_t>(items.size()))];
    }

    // An independent generator for a sub-task, so that adding draws to one part of the world does
    // not shift every other part.
    Random fork(uint64_t salt) { return Random(next() ^ (salt * 0xD1B54A32D192ED03ull)); }

private:
    uint64_t m_state;
};

} // namespace msgserver
