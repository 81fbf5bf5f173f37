#pragma once
// Which day the event archive shows, and the controls that choose it: day back, day forward, the
// date picker, and the move to the new day at local midnight.
//
// Holds what the filter panel and the status bar show for the day (date label, weekday, picker
// date and its latest selectable date, whether the day buttons are enabled). Opening a day reads
// its files through the DayArchive and tells the owner through `onDayOpened`; a day chosen by the
// operator also makes the next status poll due at once through `makePollDue`.

#include "day_archive.h"
#include "client/texttable.h"

#include <functional>
#include <string>

namespace alarmdesk {

// Local now and the clock offset (local minus server) of the last status answer.
struct WorkstationTime
{
    double local = 0;
    double clockOffset = 0;
    double server() const { return local - clockOffset; }
};

class ArchiveDayControl
{
public:
    ArchiveDayControl(DayArchive& archive, const client::TextTable& texts) : m_archive(archive), m_texts(texts) {}

    void setOnDayOpened(std::function<void()> f) { m_onDayOpened = std::move(f); }
    void setMakePollDue(std::function<void()> f) { m_makePollDue = std::move(f); }

    // The main window was created: today is the archive day and the picker's latest date.
    void start(double localNow);

    // The operator's controls. dayForward does nothing (false) on the server's today or later;
    // a picked date after the server's today opens the server's today.
    void dayBack();
    bool dayForward(const WorkstationTime& now);
    void pickDate(double chosen, const WorkstationTime& now);

    // The one-second timer: when the local date differs from the date of the last day change,
    // today becomes the archive day and the picker's latest date. Returns whether it did.
    bool tickDayChange(double localNow);

    // Any valid packet from the server: the day buttons work again.
    void onPacketReceived() { m_dayButtonsEnabled = true; }

    // What the window shows (texts in Windows-1251).
    double archiveDay() const { return m_archive.day(); }
    const std::string& dateLabel() const { return m_dateLabel; }
    const std::string& weekdayText() const { return m_weekday; }
    double pickerDate() const { return m_archive.day(); }
    double pickerMaxDate() const { return m_pickerMax; }
    bool dayButtonsEnabled() const { return m_dayButtonsEnabled; }
    // Status bar panel 1 gets "0" when a day opens with an empty index (owner-drawn otherwise).
    const std::string& linkPanelText() const { return m_linkPanelText; }

private:
    void openDay(double day);
    void changeDay(double day);

    DayArchive& m_archive;
    const client::TextTable& m_texts;
    std::function<void()> m_onDayOpened;
    std::function<void()> m_makePollDue;
    std::string m_dateLabel;
    std::string m_weekday;
    std::string m_linkPanelText;
    double m_pickerMax = 0;
    int64_t m_lastChangeDay = 0;
    bool m_dayButtonsEnabled = true;
};

} // namespace alarmdesk
