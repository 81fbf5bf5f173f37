/*
 * Keeps per-file failure state from the player's reports and turns it into journal lines and the
 * no-sound panel. started and failed update the failure map and the output flag, outputChanged
 * follows device changes, and panel reads that state together with the alarm set through
 * setPresentAlarm. A file's failure stays in the map until the file starts again or, for a missing
 * output, until an output appears, so a repeat of the same failure is journalled once. Journal
 * texts are ASCII, and panel texts are converted to Windows-1251.
 */
#include "sound_health.h"

#include "operator_journal.h"
#include "records/cp1251.h"

#include <vector>

namespace alarmdesk {

namespace {

using records::cp1251::fromUtf8;

const char* const NoOutputText = "Нет устройства вывода звука";
const char* const WarningsSilentText = "Файл pr.wav не найден при запуске: предупреждения звучат без звука";
const char* const BuiltInToneText = "встроенный сигнал";

const char* panelReason(SoundFailure failure)
{
    switch (failure) {
    case SoundFailure::NoAudioOutput: return "нет устройства вывода звука";
    case SoundFailure::FileMissing: return "файл не найден";
    case SoundFailure::FileUnreadable: return "файл не читается";
    case SoundFailure::NotPlayable: return "файл не WAV или повреждён";
    }
    return "";
}

} // namespace

SoundHealth::SoundHealth(std::filesystem::path programDir, bool outputAvailable, bool warningSoundAvailable,
                         OperatorJournal* journal)
    : m_programDir(std::move(programDir)),
      m_journal(journal),
      m_outputAvailable(outputAvailable),
      m_warningSoundAvailable(warningSoundAvailable)
{
    // Only a missing output is journalled at construction; an available output counts as the
    // normal state.
    if (!m_outputAvailable && m_journal)
        m_journal->audioOutput(false);
}

const char* SoundHealth::journalReason(SoundFailure failure)
{
    switch (failure) {
    case SoundFailure::NoAudioOutput: return "no audio output";
    case SoundFailure::FileMissing: return "file not found";
    case SoundFailure::FileUnreadable: return "file unreadable";
    case SoundFailure::NotPlayable: return "not a playable WAV file";
    }
    return "";
}

std::string SoundHealth::journalName(const std::filesystem::path& file) const
{
    // The built-in tone is not a file, so it is never made relative to the program directory.
    if (file == BuiltInAlarmTone)
        return BuiltInAlarmTone.string();
    const std::filesystem::path relative = file.lexically_relative(m_programDir);
    // Example: with program directory C:/app, the file C:/app/att.wav is named att.wav; when
    // lexically_relative finds no relative form it returns an empty path, and the file is named as
    // given.
    return relative.empty() ? file.string() : relative.string();
}

void SoundHealth::started(const std::filesystem::path& file)
{
    // A sound that starts proves the output, whatever was heard of the devices before.
    if (!m_outputAvailable)
        forgetOutputFailures();
    m_outputAvailable = true;
    m_failures.erase(file);
    if (m_journal)
        m_journal->soundPlayed(journalName(file));
}

void SoundHealth::failed(const std::filesystem::path& file, SoundFailure failure)
{
    if (failure == SoundFailure::NoAudioOutput)
        m_outputAvailable = false;
    // try_emplace inserts only for a new file. Example: att.wav missing twice is journalled once,
    // and a later NotPlayable is journalled and replaces the stored reason.
    const auto [at, added] = m_failures.try_emplace(file, failure);
    if (!added && at->second == failure)
        return; // journalled already
    at->second = failure;
    if (m_journal)
        m_journal->soundFailed(journalName(file), journalReason(failure));
}

void SoundHealth::outputChanged(bool available)
{
    // Output failures are forgotten on every report of an available output, even when the flag
    // already showed one.
    if (available)
        forgetOutputFailures();
    if (available == m_outputAvailable)
        return;
    m_outputAvailable = available;
    if (m_journal)
        m_journal->audioOutput(available);
}

void SoundHealth::forgetOutputFailures()
{
    // Failures for want of an output are over; the next failure of those files is news.
    std::erase_if(m_failures, [](const auto& entry) { return entry.second == SoundFailure::NoAudioOutput; });
}

std::optional<SoundFailure> SoundHealth::lastFailure(const std::filesystem::path& file) const
{
    const auto found = m_failures.find(file);
    if (found == m_failures.end())
        return std::nullopt;
    return found->second;
}

std::string SoundHealth::panelLine(const std::filesystem::path& file, SoundFailure failure) const
{
    const std::string name = file == BuiltInAlarmTone ? BuiltInToneText : journalName(file);
    return fromUtf8(name + ": " + panelReason(failure));
}

NoSoundPanel SoundHealth::panel() const
{
    std::vector<std::string> reasons;
    // With no output at all, the per-file reasons are left out because no sound can play.
    if (!m_outputAvailable) {
        reasons.push_back(fromUtf8(NoOutputText));
    } else if (m_present == PresentAlarm::Fire) {
        // A fire falls back on the built-in tone: only both failing leave it silent.
        const std::filesystem::path fire = m_programDir / FireSound;
        const auto fireFailure = lastFailure(fire);
        const auto toneFailure = lastFailure(BuiltInAlarmTone);
        // Example: att.wav is missing but the built-in tone never failed, so no reason is added,
        // since the tone is heard instead.
        if (fireFailure && toneFailure) {
            reasons.push_back(panelLine(fire, *fireFailure));
            reasons.push_back(panelLine(BuiltInAlarmTone, *toneFailure));
        }
    } else if (m_present == PresentAlarm::Warning) {
        const std::filesystem::path warning = m_programDir / WarningSound;
        // If pr.wav was absent at startup, only that text is shown and any later failure of the
        // file is not.
        if (!m_warningSoundAvailable)
            reasons.push_back(fromUtf8(WarningsSilentText));
        else if (const auto failure = lastFailure(warning))
            reasons.push_back(panelLine(warning, *failure));
    }

    NoSoundPanel panel;
    // The panel is shown exactly when at least one reason was found.
    panel.shown = !reasons.empty();
    for (const std::string& reason : reasons) {
        if (!panel.toolTip.empty())
            panel.toolTip += '\n';
        panel.toolTip += reason;
    }
    return panel;
}

} // namespace alarmdesk
