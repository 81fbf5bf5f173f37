#pragma once
// The alarm sounds: "att.wav" every 20 seconds while a fire concerns the operator (else "pr.wav"
// while a warning does), and a sound of its own when a fire event of one of the operator's objects
// arrives in today's archive while it is fresh.
//
// Sound files are looked up in the program directory: "att.wav", "pr.wav" and "sound/<object
// name>.wav". Whether "pr.wav" exists is noted once, at creation; the others are looked up each time.

#include "archive_day_control.h"
#include "day_archive.h"
#include "object_source.h"
#include "operator_visibility.h"
#include "sound_player.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace alarmdesk {

class OperatorJournal;

class AlarmSounds
{
public:
    static constexpr double RepeatInterval = 20 * OneSecond;
    static constexpr int FreshEventSeconds = 30;

    AlarmSounds(std::filesystem::path programDir, SoundPlayer& player, OperatorJournal* journal = nullptr);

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

    // "sound/<name>.wav" below the program directory; "/" in the name becomes "!" so the file
    // stays in that folder. The name is Windows-1251; the file name is UTF-8.
    static std::filesystem::path objectSoundFile(const std::filesystem::path& programDir, std::string_view objectName);

private:
    void play(const std::filesystem::path& file, bool toEnd);
    bool isFreshFireEvent(const DayArchive& archive, std::size_t position, const WorkstationTime& now,
                          const OperatorScope& scope, const std::vector<int64_t>& ownObjects,
                          std::string_view& objectName) const;

    std::filesystem::path m_programDir;
    SoundPlayer& m_player;
    OperatorJournal* m_journal;
    bool m_warningSoundAvailable = false;
    double m_nextAlarm = 0;
    int m_lastFires = 0;
};

} // namespace alarmdesk
