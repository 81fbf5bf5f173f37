#pragma once
// Whether the alarm sounds can be heard, from what the sound player reported: whether the machine
// has an audio output, and per sound file whether it last started or failed, and why.
//
// It writes the journal's sound lines: "sound <file>" for each sound that started, and "sound
// failed <file>: <reason>" once per file and reason (a file that fails every 20 seconds for the
// same reason is journalled once, again only after it played or failed for another reason). And
// it decides the status bar's "Нет звука" panel: shown while the machine has no audio output, or
// while a fire or warning is present whose sound cannot play; its tool tip says why.

#include "sound_player.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace alarmdesk {

class OperatorJournal;

// Which alarm the repeating sound is for now.
enum class PresentAlarm : uint8_t { None, Fire, Warning };

struct NoSoundPanel
{
    bool shown = false;
    std::string toolTip; // Windows-1251; one reason per line
    friend bool operator==(const NoSoundPanel&, const NoSoundPanel&) = default;
};

class SoundHealth
{
public:
    static constexpr const char* FireSound = "att.wav";
    static constexpr const char* WarningSound = "pr.wav";

    SoundHealth(std::filesystem::path programDir, bool outputAvailable, bool warningSoundAvailable,
                OperatorJournal* journal);

    void started(const std::filesystem::path& file);
    void failed(const std::filesystem::path& file, SoundFailure failure);
    void outputChanged(bool available);
    void setPresentAlarm(PresentAlarm alarm) { m_present = alarm; }

    bool outputAvailable() const { return m_outputAvailable; }
    PresentAlarm presentAlarm() const { return m_present; }
    // The reason the file last failed; nullopt when it last started or was never tried.
    std::optional<SoundFailure> lastFailure(const std::filesystem::path& file) const;
    NoSoundPanel panel() const;

    // The file as the journal names it: relative to the program directory, or the built-in tone.
    std::string journalName(const std::filesystem::path& file) const;
    static const char* journalReason(SoundFailure failure);

private:
    void forgetOutputFailures();
    std::string panelLine(const std::filesystem::path& file, SoundFailure failure) const;

    std::filesystem::path m_programDir;
    OperatorJournal* m_journal;
    bool m_outputAvailable;
    bool m_warningSoundAvailable;
    PresentAlarm m_present = PresentAlarm::None;
    std::map<std::filesystem::path, SoundFailure> m_failures;
};

} // namespace alarmdesk
