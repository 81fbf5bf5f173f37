#pragma once
// A small WAV writer for the demo sounds: 16-bit PCM, one channel, tones one after another.

#include <cstdint>
#include <span>
#include <string>

namespace msgserver {

struct Tone
{
    double frequency = 0; // Hz; 0 is silence
    int milliseconds = 0;
};

inline constexpr uint32_t WavSampleRate = 22050;

// A whole WAV file: the RIFF header, then the tones as sine waves at 40 % of full scale, each
// faded in and out over 5 ms so the joins do not click.
std::string wavOfTones(std::span<const Tone> tones, uint32_t sampleRate = WavSampleRate);

} // namespace msgserver
