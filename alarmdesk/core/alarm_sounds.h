#pragma once
// The alarm sounds: "att.wav" every 20 seconds while a fire concerns the operator (else "pr.wav"
// while a warning does), and a sound of its own when a fire event of one of the operator's objects
// arrives in today's archive while it is fresh.
//
// Sound files are looked up in the program directory: "att.wav", "pr.wav" and "sound/<object
// name>.wav". Whether "pr.wav" exists is noted once, at creation; the others are looked up each time.
//
// A fire is never silent for want of a file: when "att.wav" is missing or fails to load, the
// built-in alarm tone plays instead, and an object's own sound that fails to load gives way to the
// fire sound. Warnings without "pr.wav" stay silent (the "Нет звука" panel says so).
//
// Sounds played without waiting share one channel: an object's own sound that arrives while
// another sound plays waits in a short queue and plays when that one has ended; the repeating
// sound is skipped while anything plays or waits (it comes round again). What really started or
// failed is journalled from the player's reports (SoundHealth).

#include "archive_day_control.h"
#include "day_archive.h"
#include "object_source.h"
#include "operator_visibility.h"
#include "sound_health.h"
#include "sound_player.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace alarmdesk {

class OperatorJournal;

class AlarmSounds final : private SoundObserver
{
public:
    static constexpr double RepeatInterval = 20 * OneSecond;
    static constexpr int FreshEventSeconds = 30;
    // Sounds that may wait for the channel; one more is dropped (and journalled as dropped).
    static constexpr std::size_t QueueLength = 4;
    // A sound whose end was not reported within this time no longer holds the channel.
    static constexpr double ChannelHoldLimit = 60 * OneSecond;

    AlarmSounds(std::filesystem::path programDir, SoundPlayer& player, OperatorJournal* journal = nullptr);
    ~AlarmSounds() override;
    AlarmSounds(const AlarmSounds&) = delete;
    AlarmSounds& operator=(const AlarmSounds&) = delete;

    // The one-second timer's alarm step. `objects` is null while the server tables or table
    // "mes" do not exist.
    void tick(double localNow, const ObjectSource* objects, const OperatorScope& scope);

    // The object list was rebuilt and counts `fires` fires: a rise over the last count makes the
    // next tick sound at once; otherwise the 20-second cycle goes on.
    void fireCountChanged(int fires, double localNow);

    // Checks the index entries [from, to) of today's archive just received for fresh fire events
    // (see the .cpp for the rules). `ownObjects` are the object numbers of the operator's own fire
    // unit (used when it is above 0).
    void checkNewEntries(DayArchive& archive, std::size_t from, std::size_t to, const WorkstationTime& now,
                         const OperatorScope& scope, const std::vector<int64_t>& ownObjects);

    bool warningSoundAvailable() const { return m_warningSoundAvailable; }
    double nextAlarmTime() const { return m_nextAlarm; }
    // The status bar's "Нет звука" panel as of the last tick and report.
    NoSoundPanel noSoundPanel() const { return m_health.panel(); }
    const SoundHealth& health() const { return m_health; }
    // The sound playing without waiting, if any, and those waiting for it.
    const std::optional<std::filesystem::path>& channel() const { return m_playing; }
    const std::deque<std::filesystem::path>& waiting() const { return m_queue; }

    // "sound/<name>.wav" below the program directory; "/" in the name becomes "!" so the file
    // stays in that folder. The name is Windows-1251; the file name is UTF-8.
    static std::filesystem::path objectSoundFile(const std::filesystem::path& programDir, std::string_view objectName);

private:
    // SoundObserver
    void soundReported(const SoundReport& report) override;
    void audioOutputChanged(bool available) override;

    PresentAlarm presentAlarm(const ObjectSource& objects, const OperatorScope& scope) const;
    // "att.wav" when it exists, else the built-in tone (and the missing file is noted).
    std::filesystem::path fireSound();
    // What plays instead of a sound that failed for its file's sake; empty for nothing.
    std::filesystem::path fallbackFor(const std::filesystem::path& file);
    bool channelFree() const { return !m_playing && m_queue.empty(); }
    // Plays now when the channel is free, else waits its turn (first when `first`).
    void enqueue(const std::filesystem::path& file, bool first = false);
    void start(const std::filesystem::path& file);
    void startNext();
    bool isFreshFireEvent(const DayArchive& archive, std::size_t position, const WorkstationTime& now,
                          const OperatorScope& scope, const std::vector<int64_t>& ownObjects,
                          std::string_view& objectName) const;

    std::filesystem::path m_programDir;
    SoundPlayer& m_player;
    OperatorJournal* m_journal;
    bool m_warningSoundAvailable = false;
    SoundHealth m_health;
    double m_nextAlarm = 0;
    double m_lastNow = 0;
    int m_lastFires = 0;
    std::optional<std::filesystem::path> m_playing;
    double m_playingSince = 0;
    std::deque<std::filesystem::path> m_queue;
};

} // namespace alarmdesk
