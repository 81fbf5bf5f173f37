#pragma once
// Playback of WAV files by path. The programs play through the platform's sound output; the tests
// record what was asked for and can be told to fail.
//
// Every request ends in a report to the observer, on the user-interface thread and in the order
// the events happened: either Failed, or Started and later Finished. The logic journals and shows
// only what the reports say, so a sound that could not be heard is never taken for one that was.

#include <cstdint>
#include <filesystem>

namespace alarmdesk {

// The alarm tone compiled into the program, played for a fire when "att.wav" cannot be.
inline const std::filesystem::path BuiltInAlarmTone{"built-in alarm tone"};

enum class SoundFailure : uint8_t {
    NoAudioOutput,  // the machine has no audio output device
    FileMissing,    // no such file
    FileUnreadable, // there, but it cannot be read
    NotPlayable,    // read, but not a WAV file the sound output can decode
};

// Whether a failure is the file's fault (another file may still play) rather than the output's.
inline bool isFileFailure(SoundFailure failure) { return failure != SoundFailure::NoAudioOutput; }

struct SoundReport
{
    enum class Kind : uint8_t { Started, Failed, Finished };
    Kind kind = Kind::Started;
    std::filesystem::path file;
    bool toEnd = false; // the request was playToEnd
    SoundFailure failure = SoundFailure::NoAudioOutput; // for Failed
};

class SoundObserver
{
public:
    virtual ~SoundObserver() = default;
    virtual void soundReported(const SoundReport&) {}
    // The machine gained its first audio output or lost its last one.
    virtual void audioOutputChanged(bool /*available*/) {}
};

class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    // Starts the sound and returns at once. Two sounds asked for this way may play together; the
    // caller decides what waits.
    virtual void playAsync(const std::filesystem::path& file) = 0;
    // Plays the sound to its end before returning.
    virtual void playToEnd(const std::filesystem::path& file) = 0;
    // Whether the machine has an audio output now; changes go to the observer.
    virtual bool audioOutputAvailable() const { return true; }

    // Where the reports go; null for nowhere. The observer detaches before it goes away.
    void setObserver(SoundObserver* observer) { m_observer = observer; }

protected:
    SoundObserver* observer() const { return m_observer; }

private:
    SoundObserver* m_observer = nullptr;
};

} // namespace alarmdesk
