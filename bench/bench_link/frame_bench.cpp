// Framing a 1 MiB packet with compression against its peer, zlib's compress2 at level 1 on the
// same bytes. FrameCompress also reports the time ratio to the peer measured in alternation, and
// the compression ratio reached.

#include "link/frame.h"
#include "link/packet.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace {

constexpr std::size_t PacketSize = 1 << 20;

// Table-like content: repeated field names, small counters and some noise, compressing roughly
// the way table images do.
const std::string& samplePacket()
{
    static const std::string packet = [] {
        std::string payload;
        payload.reserve(PacketSize);
        uint32_t noise = 12345;
        for (uint32_t row = 0; payload.size() < PacketSize - serverlink::InnerHeaderSize; ++row) {
            payload += "mes_obj";
            payload += std::to_string(row);
            payload.push_back('\0');
            for (int i = 0; i < 6; ++i) {
                noise = noise * 1103515245u + 12345u;
                payload.push_back(static_cast<char>(noise >> 24));
            }
            payload += "status=";
            payload.push_back(static_cast<char>('0' + row % 5));
        }
        payload.resize(PacketSize - serverlink::InnerHeaderSize);
        return serverlink::buildPacket(serverlink::Cmd_TableImage, payload, 1);
    }();
    return packet;
}

void zlibCompressInto(std::string& out, const std::string& packet)
{
    uLongf size = static_cast<uLongf>(out.size());
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(packet.data()),
              static_cast<uLong>(packet.size()), serverlink::FrameCompressionLevel);
    benchmark::DoNotOptimize(size);
}

template <typename F>
double secondsOf(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void FrameCompress(benchmark::State& state)
{
    const std::string& packet = samplePacket();
    std::size_t frameSize = 0;
    for (auto _ : state) {
        std::string frame = serverlink::frameForSending(packet, true);
        frameSize = frame.size();
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * packet.size()));
    state.counters["compression"] = static_cast<double>(packet.size()) / static_cast<double>(frameSize);

    // Best of alternating rounds of both, so that both see the same machine load.
    std::string out(compressBound(static_cast<uLong>(packet.size())), '\0');
    double bestFrame = 1e9, bestZlib = 1e9;
    for (int round = 0; round < 15; ++round) {
        bestFrame = std::min(bestFrame, secondsOf([&] {
            benchmark::DoNotOptimize(serverlink::frameForSending(packet, true).size());
        }));
        bestZlib = std::min(bestZlib, secondsOf([&] { zlibCompressInto(out, packet); }));
    }
    state.counters["time_vs_zlib"] = bestFrame / bestZlib;
}
BENCHMARK(FrameCompress)->Unit(benchmark::kMillisecond);

void ZlibCompress(benchmark::State& state)
{
    const std::string& packet = samplePacket();
    std::string out(compressBound(static_cast<uLong>(packet.size())), '\0');
    for (auto _ : state)
        zlibCompressInto(out, packet);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * packet.size()));
}
BENCHMARK(ZlibCompress)->Unit(benchmark::kMillisecond);

} // namespace
