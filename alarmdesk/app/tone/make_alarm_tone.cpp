// Writes the workstation's built-in alarm tone, a WAV file compiled into the program as a resource.
// It sounds for a fire when "att.wav" is missing or cannot be played: two tones alternating, four
// times (two seconds), 16-bit PCM, one channel. Runs at build time: make_alarm_tone <output.wav>.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr uint32_t SampleRate = 16000;
constexpr double HighHz = 880;
constexpr double LowHz = 660;
constexpr int ToneMs = 250;
constexpr int Repeats = 4;
constexpr double Amplitude = 0.5 * 32767;
constexpr int FadeMs = 5; // in and out at every change, so the joins do not click

void put16(std::string& out, uint16_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void put32(std::string& out, uint32_t v)
{
    put16(out, static_cast<uint16_t>(v & 0xFFFF));
    put16(out, static_cast<uint16_t>(v >> 16));
}

void appendTone(std::vector<int16_t>& samples, double frequency)
{
    const int count = static_cast<int>(SampleRate) * ToneMs / 1000;
    const int fade = static_cast<int>(SampleRate) * FadeMs / 1000;
    for (int i = 0; i < count; ++i) {
        const double envelope = std::min({1.0, double(i) / fade, double(count - 1 - i) / fade});
        const double value = Amplitude * envelope * std::sin(2 * std::numbers::pi * frequency * i / SampleRate);
        samples.push_back(static_cast<int16_t>(std::lround(value)));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_alarm_tone <output.wav>\n");
        return 2;
    }
    std::vector<int16_t> samples;
    for (int r = 0; r < Repeats; ++r) {
        appendTone(samples, HighHz);
        appendTone(samples, LowHz);
    }
    const auto dataBytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
    std::string wav = "RIFF";
    put32(wav, 36 + dataBytes);
    wav += "WAVEfmt ";
    put32(wav, 16);             // format chunk size
    put16(wav, 1);              // PCM
    put16(wav, 1);              // one channel
    put32(wav, SampleRate);
    put32(wav, SampleRate * 2); // byte rate
    put16(wav, 2);              // block align
    put16(wav, 16);             // bits per sample
    wav += "data";
    put32(wav, dataBytes);
    for (int16_t s : samples)
        put16(wav, static_cast<uint16_t>(s));

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(wav.data(), static_cast<std::streamsize>(wav.size()));
    if (!out) {
        std::fprintf(stderr, "make_alarm_tone: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
