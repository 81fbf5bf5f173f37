#pragma once
// The alarm and archive side of the main window, without widgets: the day archive and its day
// controls, the event list, the alarm sounds and the fire confirmation, wired together the way
// the window's events, timers and the session's UI steps drive them.
//
// Everything here runs on the user-interface thread (the session reaches it through UI steps).

#include "alarm_sounds.h"
#include "archive_day_control.h"
#include "day_archive.h"
#include "event_list.h"
#include "fire_confirmation.h"
#include "link/payloads.h"
#include "object_registry.h"
#include "client/texttable.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace alarmdesk {

class OperatorJournal;

struct AlarmCenterSetup
{
    std::filesystem::path programDir;    // "att.wav", "pr.wav", "sound/"
    std::filesystem::path archiveFolder; // <tmp>/temp/<host>-<port>
};

class AlarmCenter final
{
public:
    AlarmCenter(const AlarmCenterSetup& setup, ObjectRegistry& registry, const client::TextTable& texts, SoundPlayer& player,
                MessageSender& sender, OperatorJournal* journal = nullptr);

    // The main window was created: today's archive opens.
    void start(double localNow);
    // Called when the operator or midnight changed the day: the program makes the next status
    // poll due and has the session re-enable the day buttons with the next packet.
    void setOnDayChanged(std::function<void()> f) { m_onDayChanged = std::move(f); }

    // The record of the archive day being fetched, if any, and the status poll that carries it.
    std::optional<serverlink::ArchiveRecord> archiveRecord() { return m_archive.archiveRequest(); }
    std::string statusPollPayload();

    // An embedded Cmd_ArchiveChunk of a status answer (a UI step): the bytes from the chunk's head
    // on. Returns how many bytes the chunk took, nullopt when it was malformed or hostile.
    std::optional<std::size_t> applyArchiveChunk(std::string_view data, const WorkstationTime& now);
    // The same for the status-answer walk: the chunk at `offset` of the answer's body; returns the
    // offset after it, or an offset past the body (which ends the walk) when it was refused.
    std::size_t applyEmbeddedArchiveChunk(std::string_view body, std::size_t offset, const WorkstationTime& now);
    // Any valid packet received: the day buttons are enabled again.
    void packetReceived() { m_day.onPacketReceived(); }

    // One-second timer: the repeating alarm sound, then the day change. `objects` is null while
    // the server tables or table "mes" do not exist.
    void tick(const WorkstationTime& now, const ObjectSource* objects);
    // Display timer: performs a requested event-list rebuild. True when the list was rebuilt.
    bool displayTick();
    // The object list was rebuilt (its fire count may re-arm the alarm sound; with filter "На
    // объекте" the selection may have changed the event list).
    void objectListRebuilt(double localNow);
    void selectionChanged();

    // Operator actions.
    void setEventFilter(EventFilter filter);
    void dayBack() { m_day.dayBack(); }
    bool dayForward(const WorkstationTime& now) { return m_day.dayForward(now); }
    void pickDate(double chosen, const WorkstationTime& now) { m_day.pickDate(chosen, now); }
    bool confirmEnabled() const { return m_registry.confirmEnabled(); }
    // Confirmation button or Ctrl+Enter; false when nothing was sent.
    bool confirm(records::TGFDataS::Clock clock = {});

    const DayArchive& archive() const { return m_archive; }
    const ArchiveDayControl& day() const { return m_day; }
    const EventList& events() const { return m_events; }
    EventFilter eventFilter() const { return m_filter; }
    const AlarmSounds& sounds() const { return m_sounds; }

private:
    EventListScope eventScope() const;
    OperatorScope operatorScope() const;

    ObjectRegistry& m_registry;
    MessageSender& m_sender;
    OperatorJournal* m_journal;
    DayArchive m_archive;
    ArchiveDayControl m_day;
    EventList m_events;
    AlarmSounds m_sounds;
    EventFilter m_filter = EventFilter::All;
    std::function<void()> m_onDayChanged;
};

} // namespace alarmdesk
