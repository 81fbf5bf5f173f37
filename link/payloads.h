#pragma once
// Payloads the session builds itself: the login and the status poll.

#include "link/commands.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace serverlink {

// The program's file version as four numbers (major, minor, release, build).
struct ProgramVersion
{
    int16_t major = 0;
    int16_t minor = 0;
    int16_t release = 0;
    int16_t build = 0;
};

// "8.0.1.23" -> {8, 0, 1, 23}. A part that is not a decimal number counts 0, missing parts count
// 0, and a text without any "." gives all zeros.
ProgramVersion parseFileVersion(std::string_view text);

inline constexpr std::size_t MaxLoginCipherText = 255;

// Module code, the four version numbers, then the cipher text of the password as a counted text
// (cut to 255 characters) only when there is one: 10 bytes without, 11 + length with.
std::string buildLoginPayload(int16_t moduleCode, const ProgramVersion& version,
                              std::string_view cipherText);

inline constexpr std::size_t ArchiveRecordSize = 43;

// Position of the local day archive: its name ("mes_yyyymmdd") and the sizes of its three parts.
struct ArchiveRecord
{
    std::string name;
    int32_t sizes[3] = {0, 0, 0};
};

// int32 count, then the 43-byte records. No record at all gives an empty payload, not a zero count.
std::string buildStatusPollPayload(std::span<const ArchiveRecord> archive);

// The head of a status answer: the server's date-time, then optionally a count of embedded
// packets that start at byte 9.
struct StatusAnswerHead
{
    double serverTime = 0;
    uint8_t embeddedCount = 0;
    std::size_t firstEmbedded = 9;
};

inline constexpr std::size_t StatusAnswerTimeSize = 8;

// Nothing when the length field is 0 (the answer changes nothing) or the time is cut short; the
// count is read only when the length field is greater than 8 and the byte is there.
std::optional<StatusAnswerHead> readStatusAnswerHead(int32_t lengthField, std::string_view payload);

} // namespace serverlink
