// Login cipher throughput over 1 MiB. The peer, HexEncodePeer, writes the same bytes as
// upper-case hex without enciphering them: the cost of the output format alone.

#include "records/tcryptlib.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Times TCryptLib's hex encryption and decryption of the same 1 MiB of pseudo-random bytes, with a
// plain upper-case hex encoding as the floor set by the output format alone. sampleBytes uses a
// fixed seed, so every run and every benchmark sees identical input. All three report throughput
// in plain bytes.
constexpr std::size_t MiB = 1 << 20;

std::string sampleBytes()
{
    std::string bytes(MiB, '\0');
    std::uint32_t seed = 12345;
    for (char& c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        // Only the top byte of each linear congruential step is kept, since its low bits repeat
        // with short periods.
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

void CipherEncrypt(benchmark::State& state)
{
    const std::string plain = sampleBytes();
    const records::TCryptLib crypt;
    for (auto _ : state)
        benchmark::DoNotOptimize(crypt.EncryptToHex(plain));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(CipherEncrypt)->Unit(benchmark::kMillisecond);

void CipherDecrypt(benchmark::State& state)
{
    const records::TCryptLib crypt;
    // The ciphertext is made once outside the loop, so only decryption is timed.
    const std::string hex = crypt.EncryptToHex(sampleBytes());
    for (auto _ : state)
        benchmark::DoNotOptimize(crypt.DecryptFromHex(hex));
    // Counted in plain bytes, like CipherEncrypt.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (hex.size() / 2)));
}
BENCHMARK(CipherDecrypt)->Unit(benchmark::kMillisecond);

void HexEncodePeer(benchmark::State& state)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    const std::string plain = sampleBytes();
    for (auto _ : state) {
        // Two hex digits per byte, e.g. byte 0x3C: b >> 4 is 3 and b & 0x0F is 12, giving "3C".
        std::string hex(plain.size() * 2, '\0');
        for (std::size_t i = 0; i < plain.size(); ++i) {
            const auto b = static_cast<unsigned char>(plain[i]);
            hex[2 * i] = Digits[b >> 4];
            hex[2 * i + 1] = Digits[b & 0x0F];
        }
        benchmark::DoNotOptimize(hex);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(HexEncodePeer)->Unit(benchmark::kMillisecond);

} // namespace
