#pragma once
// Playback of WAV files by path. The programs play through the platform's sound output; the tests
// record what was asked for.

#include <filesystem>

namespace alarmdesk {

class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    // Starts the sound and returns at once; a sound already playing is not cut off.
    virtual void playAsync(const std::filesystem::path& file) = 0;
    // Plays the sound to its end before returning.
    virtual void playToEnd(const std::filesystem::path& file) = 0;
};

} // namespace alarmdesk
