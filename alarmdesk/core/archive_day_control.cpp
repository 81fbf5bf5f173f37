/*
 * Moves the event archive between days and keeps the shown date texts in step. Each move reopens
 * the day through the DayArchive. Moves made through changeDay also call the poll hook and disable
 * the day buttons, which stay off until the next packet calls onPacketReceived.
 */
#include "archive_day_control.h"

namespace alarmdesk {

void ArchiveDayControl::start(double localNow)
{
    m_lastChangeDay = dayNumber(localNow);
    m_pickerMax = dateOnly(localNow);
    openDay(localNow);
}

void ArchiveDayControl::dayBack() { changeDay(m_archive.day() - 1); }

bool ArchiveDayControl::dayForward(const WorkstationTime& now)
{
    // Whole day numbers are compared against the server's clock, so the archive cannot step past
    // the server's today even when the local clock is ahead.
    if (dayNumber(m_archive.day()) >= dayNumber(now.server()))
        return false;
    changeDay(m_archive.day() + 1);
    return true;
}

void ArchiveDayControl::pickDate(double chosen, const WorkstationTime& now)
{
    changeDay(dayNumber(chosen) > dayNumber(now.server()) ? now.server() : chosen);
}

bool ArchiveDayControl::tickDayChange(double localNow)
{
    const int64_t today = dayNumber(localNow);
    if (today == m_lastChangeDay)
        return false;
    m_lastChangeDay = today;
    m_pickerMax = dateOnly(localNow);
    // The midnight move goes through changeDay, so it also makes the poll due and disables the day
    // buttons.
    changeDay(localNow);
    return true;
}

void ArchiveDayControl::changeDay(double day)
{
    openDay(day);
    if (m_makePollDue)
        m_makePollDue();
    m_dayButtonsEnabled = false;
}

void ArchiveDayControl::openDay(double day)
{
    m_archive.open(day);
    m_dateLabel = formatShortDate(m_archive.day());
    m_weekday = m_texts.text(client::TextTable::TextSunday + weekday(m_archive.day()));
    // Only an empty index sets this text; otherwise the previous value stays as it was.
    if (m_archive.part(Part_Index).empty())
        m_linkPanelText.assign(1, '0');
    if (m_onDayOpened)
        m_onDayOpened();
}

} // namespace alarmdesk
