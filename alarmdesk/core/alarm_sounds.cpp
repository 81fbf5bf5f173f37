/*
 * Decides which alarm sounds play and when: each tick repeats the fire or warning sound while such
 * an object is visible, and new archive entries holding a fresh fire start an object's own sound
 * or the fire sound. A sound started through playAsync holds one channel until its report frees it
 * or ChannelHoldLimit passes, and sounds that arrive meanwhile wait in a queue of at most
 * QueueLength. Player reports come back through soundReported; failures go to the health tracker,
 * and a file that fails is replaced by a fallback.
 */
#include "alarm_sounds.h"

#include "operator_journal.h"
#include "records/cp1251.h"

#include <algorithm>

namespace alarmdesk {
namespace {

constexpr const char* FireSound = SoundHealth::FireSound;
constexpr const char* WarningSound = SoundHealth::WarningSound;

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
    // With header length H and entry size E, from = H + 2E + 3 gives H + 2E; any from at or below
    // H gives H.
    if (from <= headerLength)
        return headerLength;
    return from - (from - headerLength) % EntrySize;
}

} // namespace

AlarmSounds::AlarmSounds(std::filesystem::path programDir, SoundPlayer& player, OperatorJournal* journal)
    : m_programDir(std::move(programDir)),
      m_player(player),
      m_journal(journal),
      m_warningSoundAvailable(fileExists(m_programDir / WarningSound)),
      m_health(m_programDir, player.audioOutputAvailable(), m_warningSoundAvailable, journal)
{
    // From here on the player's reports arrive in soundReported; the destructor clears this again
    // so none reaches a destroyed object.
    m_player.setObserver(this);
}

AlarmSounds::~AlarmSounds() { m_player.setObserver(nullptr); }

PresentAlarm AlarmSounds::presentAlarm(const ObjectSource& objects, const OperatorScope& scope) const
{
    // Fire outranks warning when both are visible.
    if (anyVisibleWithStatus(objects, Status_Fire, scope))
        return PresentAlarm::Fire;
    if (anyVisibleWithStatus(objects, Status_Warning, scope))
        return PresentAlarm::Warning;
    return PresentAlarm::None;
}

std::filesystem::path AlarmSounds::fireSound()
{
    const std::filesystem::path fire = m_programDir / FireSound;
    if (fileExists(fire))
        return fire;
    // The missing file is reported each time the fire sound is asked for, and the built-in tone
    // plays instead.
    m_health.failed(fire, SoundFailure::FileMissing);
    return BuiltInAlarmTone;
}

std::filesystem::path AlarmSounds::fallbackFor(const std::filesystem::path& file)
{
    // The warning sound and the built-in tone have no fallback, so a failing tone never feeds
    // itself back into the queue.
    if (file == BuiltInAlarmTone || file == m_programDir / WarningSound)
        return {};
    if (file == m_programDir / FireSound)
        return BuiltInAlarmTone;
    return fireSound(); // an object's own sound: the fire sound instead
}

void AlarmSounds::enqueue(const std::filesystem::path& file, bool first)
{
    if (channelFree()) {
        start(file);
        return;
    }
    // With a full queue a normal sound is dropped, while a first sound evicts the last queued one;
    // both drops go to the journal.
    if (m_queue.size() >= QueueLength) {
        if (!first) {
            if (m_journal)
                m_journal->soundDropped(m_health.journalName(file), "queue full");
            return;
        }
        if (m_journal)
            m_journal->soundDropped(m_health.journalName(m_queue.back()), "queue full");
        m_queue.pop_back();
    }
    // A first sound goes to the front, ahead of sounds already waiting.
    if (first)
        m_queue.push_front(file);
    else
        m_queue.push_back(file);
}

void AlarmSounds::start(const std::filesystem::path& file)
{
    // The channel is taken before the player is asked: its report may come back at once.
    m_playing = file;
    m_playingSince = m_lastNow;
    m_player.playAsync(file);
}

void AlarmSounds::startNext()
{
    // Nothing starts while a sound still holds the channel.
    if (m_playing || m_queue.empty())
        return;
    const std::filesystem::path next = m_queue.front();
    m_queue.pop_front();
    start(next);
}

void AlarmSounds::soundReported(const SoundReport& report)
{
    // Started only updates the health tracker; Failed and Finished go on to release the channel.
    switch (report.kind) {
    case SoundReport::Kind::Started:
        m_health.started(report.file);
        return;
    case SoundReport::Kind::Failed:
        m_health.failed(report.file, report.failure);
        break;
    case SoundReport::Kind::Finished:
        break;
    }
    // Sounds played to the end never took the channel, and a report for a file other than the one
    // playing leaves the channel as it is.
    const bool channelEnds = !report.toEnd && m_playing && *m_playing == report.file;
    if (channelEnds)
        m_playing.reset();
    // Only file failures get a fallback; it goes to the front of the queue before startNext runs.
    if (report.kind == SoundReport::Kind::Failed && isFileFailure(report.failure)) {
        const std::filesystem::path instead = fallbackFor(report.file);
        if (!instead.empty())
            enqueue(instead, true);
    }
    if (channelEnds)
        startNext();
}

void AlarmSounds::audioOutputChanged(bool available) { m_health.outputChanged(available); }

void AlarmSounds::tick(double localNow, const ObjectSource* objects, const OperatorScope& scope)
{
    // Kept so that start can stamp a sound with the time of the latest tick or check.
    m_lastNow = localNow;
    // Sounds whose report never came are released after ChannelHoldLimit, so the queue does not
    // stall.
    if (m_playing && localNow - m_playingSince > ChannelHoldLimit) {
        // The player never said that this sound ended: it holds the channel no longer.
        m_playing.reset();
        startNext();
    }
    // With no objects there is no present alarm and no repeat.
    const PresentAlarm present = objects ? presentAlarm(*objects, scope) : PresentAlarm::None;
    m_health.setPresentAlarm(present);
    if (!objects || !(localNow > m_nextAlarm))
        return;
    // The next cycle is set even when the channel is busy, so a busy channel skips this cycle
    // rather than delaying it.
    m_nextAlarm = localNow + RepeatInterval;
    // Neither cuts off nor queues behind another sound: the cycle comes round again.
    if (present == PresentAlarm::Fire) {
        const std::filesystem::path fire = fireSound();
        if (channelFree())
            start(fire);
    } else if (present == PresentAlarm::Warning) {
        // A missing warning file is reported each cycle instead of playing.
        if (!m_warningSoundAvailable)
            m_health.failed(m_programDir / WarningSound, SoundFailure::FileMissing);
        else if (channelFree())
            start(m_programDir / WarningSound);
    }
}

void AlarmSounds::fireCountChanged(int fires, double localNow)
{
    // Only a rise re-arms: the tick after this one sounds (not one second later, which with a
    // one-second timer could take two).
    if (fires > m_lastFires)
        m_nextAlarm = std::min(m_nextAlarm, localNow);
    // Taking the minimum never pushes an earlier due time later: due at 100.5, a rise at 95 makes
    // it 95, and the tick at 96 sounds.
    m_lastFires = fires;
}

std::filesystem::path AlarmSounds::objectSoundFile(const std::filesystem::path& programDir, std::string_view objectName)
{
    // Each '/' and NUL becomes '!', so "A/B" gives sound/A!B.wav inside the sound folder.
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
    // Each check that fails ends with false, and the cheap index entry is read before its record.
    const std::optional<IndexEntry> entry = entryAt(archive.part(Part_Index), position);
    if (!entry)
        return false;
    const std::optional<EventRecord> record = recordAt(archive.part(Part_Records), archive.header(), entry->recordOffset);
    if (!record || !record->timeValid)
        return false;

    const double serverNow = now.server();
    // The event must be from the server's current day.
    if (!(record->time.date == calendarDate(serverNow)))
        return false;
    const int eventSecond = record->time.hour * 3600 + record->time.minute * 60 + record->time.second;
    // An event at 10:00:00 is second 36000; at 10:00:30 the difference is 30, fresh only while
    // below FreshEventSeconds.
    if (secondOfDay(serverNow) - eventSecond >= FreshEventSeconds)
        return false;

    if (entry->marker != EventMarker || record->eventClass != FireEventClass)
        return false;
    // With an own fire unit, only fires at the list's own objects sound.
    if (scope.ownFireUnit > 0 && std::find(ownObjects.begin(), ownObjects.end(), record->object) == ownObjects.end())
        return false;
    const std::string_view pool = archive.part(Part_Pool);
    // Fires whose description counts as quiet make no sound.
    if (isQuietFireDescription(poolText(pool, record->descriptionOffset)))
        return false;
    // The name is a view into the archive's pool, valid while that part is unchanged.
    objectName = poolText(pool, record->nameOffset);
    return true;
}

void AlarmSounds::checkNewEntries(DayArchive& archive, std::size_t from, std::size_t to, const WorkstationTime& now,
                                  const OperatorScope& scope, const std::vector<int64_t>& ownObjects)
{
    m_lastNow = now.local;
    // A negative header length is treated as zero.
    const std::size_t headerLength = static_cast<std::size_t>(std::max(archive.header().length, 0));
    // The range is cut to the index actually held, so no entry is read past its end.
    to = std::min(to, archive.part(Part_Index).size());
    for (std::size_t at = entryBoundary(from, headerLength); at + EntrySize <= to; at += EntrySize) {
        // A position without a start mark is handed to markEntryStart and not checked as an entry.
        if (static_cast<uint8_t>(archive.part(Part_Index)[at]) != EntryStartMark) {
            archive.markEntryStart(at);
            continue;
        }
        std::string_view objectName;
        if (!isFreshFireEvent(archive, at, now, scope, ownObjects, objectName))
            continue;
        // A fresh fire pushes the repeating alarm a full interval later, so the tick does not
        // sound again right after it.
        m_nextAlarm = now.local + RepeatInterval;
        const std::filesystem::path own = objectSoundFile(m_programDir, objectName);
        // The object's own sound takes the channel or waits in the queue like any normal sound.
        if (fileExists(own)) {
            enqueue(own);
            continue;
        }
        // The fire sound to its end; behind the channel's sounds when one plays, so none is cut off.
        const std::filesystem::path fire = fireSound();
        // playToEnd blocks the caller until the sound ends and does not take the channel.
        if (channelFree())
            m_player.playToEnd(fire);
        else
            enqueue(fire);
    }
}

} // namespace alarmdesk
