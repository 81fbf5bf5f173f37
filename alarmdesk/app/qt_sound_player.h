#pragma once
// The programs' SoundPlayer: WAV files through QSoundEffect, on a thread of their own so a sound
// keeps playing while the user-interface thread is busy. Silent when the machine has no audio
// output (the effects then fail to play, and nothing waits for them).

#include "alarmdesk/core/sound_player.h"

#include <QThread>

#include <filesystem>

namespace alarmdesk::app {

class SoundWorker;

class QtSoundPlayer final : public SoundPlayer
{
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;

    // Nothing new starts while a sound is playing, so an alarm is never cut off.
    void playAsync(const std::filesystem::path& file) override;
    // Blocks the caller for as long as the sound lasts (read from its header), never longer; a
    // sound that cannot play returns at once.
    void playToEnd(const std::filesystem::path& file) override;

    // Length of a PCM WAV file in milliseconds; 0 when the header cannot be read.
    static int wavDurationMs(const std::filesystem::path& file);

private:
    QThread m_thread;
    SoundWorker* m_worker = nullptr;
};

} // namespace alarmdesk::app
