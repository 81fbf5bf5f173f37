/*
 * Builds a complete mono 16-bit PCM WAV file in memory. A first pass adds up each tone's sample
 * count so that the RIFF and data sizes can be written before any sample, and a second pass writes
 * the samples. A negative duration counts as zero samples.
 */
#include "wav.h"

#include "records/byteio.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace msgserver {

std::string wavOfTones(std::span<const Tone> tones, uint32_t sampleRate)
{
    std::size_t samples = 0;
    for (const Tone& tone : tones)
        samples += static_cast<std::size_t>(std::max(tone.milliseconds, 0)) * sampleRate / 1000;
    const auto dataBytes = static_cast<uint32_t>(samples * 2);

    std::string out;
    out.reserve(44 + dataBytes);
    records::ByteWriter w(out);
    w.bytes("RIFF");
    // This counts the bytes after this field: "WAVE" (4), the fmt header and block (8 + 16) and
    // the data header (8), which make 36, plus the samples.
    w.u32(36 + dataBytes);
    w.bytes("WAVE");
    w.bytes("fmt ");
    w.u32(16);             // size of the format block
    w.u16(1);              // PCM
    w.u16(1);              // one channel
    w.u32(sampleRate);
    w.u32(sampleRate * 2); // bytes per second
    w.u16(2);              // bytes per sample frame
    w.u16(16);             // bits per sample
    w.bytes("data");
    w.u32(dataBytes);

    // The fade length is in samples: 0.005 × 22050 = 110.25.
    const double fade = 0.005 * sampleRate;
    for (const Tone& tone : tones) {
        const std::size_t n = static_cast<std::size_t>(std::max(tone.milliseconds, 0)) * sampleRate / 1000;
        for (std::size_t i = 0; i < n; ++i) {
            // The envelope is the smallest of three ramps, so it rises from 0 over the first fade
            // samples and falls over the last ones. A tone shorter than two fades never reaches
            // full level.
            const double envelope = std::min({1.0, static_cast<double>(i) / fade, static_cast<double>(n - i) / fade});
            const double value = tone.frequency > 0
                ? 0.4 * envelope * std::sin(2 * std::numbers::pi * tone.frequency * static_cast<double>(i) / sampleRate)
                : 0.0;
            w.i16(static_cast<int16_t>(std::lround(value * 32767)));
        }
    }
    return out;
}

} // namespace msgserver
