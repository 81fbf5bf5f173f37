/*
 * Holds the day archive, its day control, the event list and the alarm sounds, and routes the
 * window's calls between them. Archive chunks go to the archive first; the outcome then decides
 * whether the event list is rebuilt and which new entries the sounds check. The event list is
 * never rebuilt on request: displayTick performs the pending rebuild with a scope taken from the
 * registry at that moment.
 */
#include "alarm_center.h"

#include "link/payloads.h"

#include <span>

#include "operator_journal.h"

namespace alarmdesk {

AlarmCenter::AlarmCenter(const AlarmCenterSetup& setup, ObjectRegistry& registry, const client::TextTable& texts,
                         SoundPlayer& player, MessageSender& sender, OperatorJournal* journal)
    : m_registry(registry),
      m_sender(sender),
      m_journal(journal),
      m_archive(setup.archiveFolder),
      m_day(m_archive, texts),
      m_sounds(setup.programDir, player, journal)
{
    // A newly opened day has other entries, so the event list must be rebuilt; the journal, when
    // there is one, records the day's name.
    m_day.setOnDayOpened([this] {
        m_events.requestRebuild();
        if (m_journal)
            m_journal->dayOpened(m_archive.dayName());
    });
    // An unset callback is skipped, so the day control works before the window has registered one.
    m_day.setMakePollDue([this] {
        if (m_onDayChanged)
            m_onDayChanged();
    });
}

void AlarmCenter::start(double localNow) { m_day.start(localNow); }

std::optional<std::size_t> AlarmCenter::applyArchiveChunk(std::string_view data, const WorkstationTime& now)
{
    const std::optional<ChunkOutcome> outcome = m_archive.applyChunk(data);
    if (!outcome)
        return std::nullopt;
    // Some chunks only matter to a list that already shows rows: with zero rows nothing is rebuilt
    // for them.
    if (outcome->rebuildEventList || (outcome->rebuildIfRows && m_events.rowCount() > 0))
        m_events.requestRebuild();
    // Only the range the chunk added is checked for fresh fires, in the operator's scope and
    // against the list's own objects.
    if (outcome->newEntries)
        m_sounds.checkNewEntries(m_archive, outcome->newFrom, outcome->newTo, now, operatorScope(),
                                 m_registry.list().ownObjects());
    return outcome->consumed;
}

std::size_t AlarmCenter::applyEmbeddedArchiveChunk(std::string_view body, std::size_t offset,
                                                   const WorkstationTime& now)
{
    // An offset past the body gives size + 1, which ends the walk: with a 100-byte body and offset
    // 120 it returns 101.
    if (offset > body.size())
        return body.size() + 1;
    const std::optional<std::size_t> consumed = applyArchiveChunk(body.substr(offset), now);
    // Offset 20 with a chunk of 30 bytes returns 50; a refused chunk again returns size + 1.
    return consumed ? offset + *consumed : body.size() + 1;
}

void AlarmCenter::tick(const WorkstationTime& now, const ObjectSource* objects)
{
    // Sounds run before the day change, with the same local time.
    m_sounds.tick(now.local, objects, operatorScope());
    m_day.tickDayChange(now.local);
}

bool AlarmCenter::displayTick()
{
    // Requests made since the last display tick are served together by one rebuild.
    if (!m_events.rebuildRequested())
        return false;
    m_events.rebuild(m_archive, eventScope());
    return true;
}

void AlarmCenter::objectListRebuilt(double localNow)
{
    // A higher fire count in the rebuilt list can make the alarm sound due again.
    m_sounds.fireCountChanged(m_registry.list().fires(), localNow);
    selectionChanged();
}

void AlarmCenter::selectionChanged()
{
    // Only the OnObject filter depends on the selection, so other filters keep their list.
    if (m_filter == EventFilter::OnObject)
        m_events.requestRebuild();
}

void AlarmCenter::setEventFilter(EventFilter filter)
{
    m_filter = filter;
    m_events.requestRebuild();
}

bool AlarmCenter::confirm(records::TGFDataS::Clock clock)
{
    return confirmSelectedFire(m_registry, m_sender, m_journal, std::move(clock));
}

EventListScope AlarmCenter::eventScope() const
{
    // NoSelection is passed when nothing is selected, so the scope always has a value there.
    return {m_filter, m_registry.ownFireUnit(), &m_registry.list().ownObjects(),
            m_registry.hasSelection() ? m_registry.selectedObject() : ObjectRegistry::NoSelection};
}

OperatorScope AlarmCenter::operatorScope() const { return {m_registry.operatorLevel(), m_registry.ownFireUnit()}; }

std::string AlarmCenter::statusPollPayload()
{
    const std::optional<serverlink::ArchiveRecord> record = archiveRecord();
    // The span points into the optional and is used before it goes out of scope; with no record it
    // is empty.
    const auto records = record ? std::span<const serverlink::ArchiveRecord>(&*record, 1)
                                : std::span<const serverlink::ArchiveRecord>();
    return serverlink::buildStatusPollPayload(records);
}

} // namespace alarmdesk
