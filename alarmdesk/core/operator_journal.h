#pragma once
// The operator journal: one line per event that matters afterwards (who was let in, when the link
// dropped, which alarms sounded, which fires were confirmed, which day was looked at), appended to
// "alarmdesk.log" in a given folder and written to standard error. Each line starts with the local
// time stamp "yyyy-mm-dd hh:mm:ss"; texts are written in UTF-8.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

namespace alarmdesk {

class OperatorJournal
{
public:
    // `localNow` gives the local date-time (days since 1899-12-30) of each line.
    OperatorJournal(const std::filesystem::path& folder, std::function<double()> localNow,
                    bool toStandardError = true);

    static constexpr const char* FileName = "alarmdesk.log";

    void loginAccepted(int operatorLevel);
    void loginRefused(std::string_view reason); // reason in Windows-1251
    void linkLost(std::string_view reason = {}); // reason in plain ASCII words
    void linkRestored();
    void startupComplete();
    // Sound lines name the file as given (relative to the program directory).
    void soundPlayed(const std::filesystem::path& file);
    void soundFailed(const std::filesystem::path& file, std::string_view reason);
    void soundDropped(const std::filesystem::path& file, std::string_view reason);
    void audioOutput(bool available);
    void confirmationSent(std::string_view command, int64_t objectNumber, std::string_view address);
    void dayOpened(std::string_view dayName);

    // Whether the journal file could be opened (standard error gets the lines either way).
    bool fileOpen() const { return m_file.is_open(); }

    // "yyyy-mm-dd hh:mm:ss" of a local date-time.
    static std::string timeStamp(double localDateTime);

private:
    void write(std::string_view event);

    std::ofstream m_file;
    std::function<double()> m_localNow;
    bool m_toStandardError;
};

} // namespace alarmdesk
