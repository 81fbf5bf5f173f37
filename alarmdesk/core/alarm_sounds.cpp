#include "alarm_sounds.h"

#include "operator_journal.h"
#include "records/cp1251.h"

#include <algorithm>

namespace alarmdesk {
namespace {

constexpr const char* FireSound = "att.wav";
constexpr const char* WarningSound = "pr.wav";

bool fileExists(const std::filesystem::path& file)
{
    std::error_code error;
    return std::filesystem::is_regular_file(file, error);
}

// The first entry to check: the entry boundary at or before `from`. A part of the index that
// starts inside an entry (a file cut in the middle of one) is read from that entry's start, never
// at a stride that would take record bytes for start marks.
std::size_t entryBoundary(std::size_t from, std::size_t headerLength)
{
    if (from <= headerLength)
        return headerLength;
    return from - (from - headerLength) % EntrySize;
}

} // namespace

AlarmSounds::AlarmSounds(std::filesystem::path programDir, SoundPlayer& player, OperatorJournal* journal)
    : m_programDir(std::move(programDir)),
      m_player(player),
      m_journal(journal),
      m_warningSoundAvailable(fileExists(m_programDir / WarningSound))
{
}

void AlarmSounds::play(const std::filesystem::path& file, bool toEnd)
{
    if (m_journal)
        m_journal->soundPlayed(file.lexically_relative(m_programDir));
    if (toEnd)
        m_player.playToEnd(file);
    else
        m_player.playAsync(file);
}

void AlarmSounds::tick(double localNow, const ObjectSource* objects, const OperatorScope& scope)
{
    if (!objects || !(localNow > m_nextAlarm))
        return;
    m_nextAlarm = localNow + RepeatInterval;
    const std::filesystem::path fire = m_programDir / FireSound;
    if (anyVisibleWithStatus(*objects, Status_Fire, scope) && fileExists(fire))
        play(fire, false);
    else if (m_warningSoundAvailable && anyVisibleWithStatus(*objects, Status_Warning, scope))
        play(m_programDir / WarningSound, false);
}

void AlarmSounds::fireCountChanged(int fires, double localNow)
{
    // Only a rise re-arms: the tick after this one sounds (not one second later, which with a
    // one-second timer could take two).
    if (fires > m_lastFires)
        m_nextAlarm = std::min(m_nextAlarm, localNow);
    m_lastFires = fires;
}

std::filesystem::path AlarmSounds::objectSoundFile(const std::filesystem::path& programDir, std::string_view objectName)
{
    std::string name(objectName);
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '!';
    return programDir / "sound" / (records::cp1251::toUtf8(name) + ".wav");
}

bool AlarmSounds::isFreshFireEvent(const DayArchive& archive, std::size_t position, const WorkstationTime& now,
                                   const OperatorScope& scope, const std::vector<int64_t>& ownObjects,
                                   std::string_view& objectName) const
{
    const std::optional<IndexEntry> entry = entryAt(archive.part(Part_Index), position);
    if (!entry)
        return false;
    const std::optional<EventRecord> record = recordAt(archive.part(Part_Records), archive.header(), entry->recordOffset);
    if (!record || !record->timeValid)
        return false;

    const double serverNow = now.server();
    if (!(record->time.date == calendarDate(serverNow)))
        return false;
    const int eventSecond = record->time.hour * 3600 + record->time.minute * 60 + record->time.second;
    if (secondOfDay(serverNow) - eventSecond >= FreshEventSeconds)
        return false;

    if (entry->marker != EventMarker || record->eventClass != FireEventClass)
        return false;
    if (scope.ownFireUnit > 0 && std::find(ownObjects.begin(), ownObjects.end(), record->object) == ownObjects.end())
        return false;
    const std::string_view pool = archive.part(Part_Pool);
    if (isQuietFireDescription(poolText(pool, record->descriptionOffset)))
        return false;
    objectName = poolText(pool, record->nameOffset);
    return true;
}

void AlarmSounds::checkNewEntries(DayArchive& archive, std::size_t from, std::size_t to, const WorkstationTime& now,
                                  const OperatorScope& scope, const std::vector<int64_t>& ownObjects)
{
    const std::size_t headerLength = static_cast<std::size_t>(std::max(archive.header().length, 0));
    to = std::min(to, archive.part(Part_Index).size());
    for (std::size_t at = entryBoundary(from, headerLength); at + EntrySize <= to; at += EntrySize) {
        if (static_cast<uint8_t>(archive.part(Part_Index)[at]) != EntryStartMark) {
            archive.markEntryStart(at);
            continue;
        }
        std::string_view objectName;
        if (!isFreshFireEvent(archive, at, now, scope, ownObjects, objectName))
            continue;
        m_nextAlarm = now.local + RepeatInterval;
        const std::filesystem::path own = objectSoundFile(m_programDir, objectName);
        const std::filesystem::path fire = m_programDir / FireSound;
        if (fileExists(own))
            play(own, false);
        else if (fileExists(fire))
            play(fire, true);
    }
}

} // namespace alarmdesk
