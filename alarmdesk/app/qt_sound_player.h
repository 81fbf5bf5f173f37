#pragma once
// The programs' SoundPlayer: WAV files through QSoundEffect, on a thread of their own so a sound
// keeps playing while the user-interface thread is busy.
//
// Every request is reported back on the thread that created the player (the user-interface
// thread): Failed when the machine has no audio output or the file did not load (missing,
// unreadable, not a WAV file), else Started and, when it has stopped, Finished. The player watches
// the system's audio outputs (QMediaDevices) and reports when the first appears or the last goes;
// new sounds then go to the new default output. The built-in alarm tone is a resource compiled into
// the program.

#include "alarmdesk/core/sound_player.h"

#include <QObject>
#include <QThread>
#include <QUrl>

#include <filesystem>
#include <string_view>

class QMediaDevices;

namespace alarmdesk::app {

class SoundWorker;

class QtSoundPlayer final : public SoundPlayer
{
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;

    // Plays at once, beside whatever else plays (the alarm logic decides what waits).
    void playAsync(const std::filesystem::path& file) override;
    // Blocks the caller for as long as the sound lasts (read from its header), never longer; a
    // sound that cannot play returns as soon as that is known.
    void playToEnd(const std::filesystem::path& file) override;
    bool audioOutputAvailable() const override { return m_outputAvailable; }

    // What the effect loads: the file, or the resource of the built-in alarm tone.
    static QUrl sourceOf(const std::filesystem::path& file);
    // Length of a PCM WAV file in milliseconds; 0 when the header cannot be read.
    static int wavDurationMs(const std::filesystem::path& file);
    static int wavHeaderDurationMs(std::string_view fileHead); // the same from the first bytes

private:
    void outputsChanged();

    QObject m_context; // on the creating thread: reports reach the observer through it
    QMediaDevices* m_devices = nullptr;
    bool m_outputAvailable = false;
    QThread m_thread;
    SoundWorker* m_worker = nullptr;
};

} // namespace alarmdesk::app
