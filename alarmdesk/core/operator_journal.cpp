/*
 * Appends time-stamped event lines to a journal file in the given folder and, when asked, copies
 * them to standard error. Each public event method formats its text and passes it to write. write
 * prefixes the local time from the supplied clock, turns line breaks inside the event into spaces,
 * and flushes after every line.
 */
#include "operator_journal.h"

#include "day_calendar.h"
#include "records/cp1251.h"

#include <cstdio>
#include <iostream>

namespace alarmdesk {

OperatorJournal::OperatorJournal(const std::filesystem::path& folder, std::function<double()> localNow,
                                 bool toStandardError)
    : m_file(folder / FileName, std::ios::app | std::ios::binary),
      m_localNow(std::move(localNow)),
      m_toStandardError(toStandardError)
{
}

std::string OperatorJournal::timeStamp(double localDateTime)
{
    const CalendarTime t = calendarTime(localDateTime);
    // The fields are zero-padded to fixed widths, four digits for the year and two for the rest,
    // giving 19 characters in all.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.date.year, t.date.month, t.date.day,
                  t.hour, t.minute, t.second);
    return text;
}

void OperatorJournal::write(std::string_view event)
{
    // Without a clock, the stamp is made from 0.0.
    std::string line = timeStamp(m_localNow ? m_localNow() : 0.0);
    line += ' ';
    line += event;
    // One line per event: a text from the server cannot start a line of its own.
    for (std::size_t i = line.size() - event.size(); i < line.size(); ++i)
        if (line[i] == '\n' || line[i] == '\r')
            line[i] = ' ';
    // The newline is appended after the scan, so it is the line's only line break.
    line += '\n';
    // If the file failed to open, the write is skipped, but the standard-error copy still goes
    // out.
    if (m_file.is_open()) {
        m_file << line;
        m_file.flush();
    }
    if (m_toStandardError)
        std::cerr << line << std::flush;
}

void OperatorJournal::loginAccepted(int operatorLevel)
{
    write("login accepted, operator level " + std::to_string(operatorLevel));
}

void OperatorJournal::loginRefused(std::string_view reason)
{
    // The reason is Windows-1251 and is converted to UTF-8 for the journal; the address in
    // confirmationSent is converted too.
    write("login refused: " + records::cp1251::toUtf8(reason));
}

void OperatorJournal::linkLost(std::string_view reason)
{
    // An empty reason gives the bare "link lost".
    write(reason.empty() ? std::string("link lost") : "link lost: " + std::string(reason));
}
void OperatorJournal::linkRestored() { write("link restored"); }
void OperatorJournal::startupComplete() { write("start-up complete"); }

// Paths are written through path::string() with no further conversion.
void OperatorJournal::soundPlayed(const std::filesystem::path& file) { write("sound " + file.string()); }

void OperatorJournal::soundFailed(const std::filesystem::path& file, std::string_view reason)
{
    write("sound failed " + file.string() + ": " + std::string(reason));
}

void OperatorJournal::soundDropped(const std::filesystem::path& file, std::string_view reason)
{
    write("sound dropped " + file.string() + ": " + std::string(reason));
}

void OperatorJournal::audioOutput(bool available) { write(available ? "audio output available" : "no audio output"); }

void OperatorJournal::confirmationSent(std::string_view command, int64_t objectNumber, std::string_view address)
{
    write("confirmation sent: " + std::string(command) + " number " + std::to_string(objectNumber) + " ip " +
          records::cp1251::toUtf8(address));
}

void OperatorJournal::dayOpened(std::string_view dayName) { write("day opened " + std::string(dayName)); }

} // namespace alarmdesk
