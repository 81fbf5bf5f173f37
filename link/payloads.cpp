/*
 * Encodes the login and status poll payloads with the shared byte writer, turns a dotted version
 * text into four 16-bit numbers, and reads the time and embedded-packet count at the head of a
 * status answer.
 */
#include "link/payloads.h"

#include "records/byteio.h"

#include <charconv>

namespace serverlink {

namespace {

int16_t versionPart(std::string_view text)
{
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text, a parse error, an out-of-range number and trailing characters all give 0; "12a"
    // gives 0.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return 0;
    return static_cast<int16_t>(value); // the wire keeps the low 16 bits
}

} // namespace

ProgramVersion parseFileVersion(std::string_view text)
{
    if (text.find('.') == std::string_view::npos)
        return {};
    int16_t parts[4] = {0, 0, 0, 0};
    // Each pass takes the text up to the next dot. Anything after the fourth part is ignored, so
    // "1.2.3.4.5" gives {1, 2, 3, 4}.
    for (int16_t& part : parts) {
        const std::size_t dot = text.find('.');
        part = versionPart(text.substr(0, dot));
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
    }
    return {parts[0], parts[1], parts[2], parts[3]};
}

std::string buildLoginPayload(int16_t moduleCode, const ProgramVersion& version,
                              std::string_view cipherText)
{
    std::string payload;
    records::ByteWriter out(payload);
    out.i16(moduleCode);
    out.i16(version.major);
    out.i16(version.minor);
    out.i16(version.release);
    out.i16(version.build);
    if (!cipherText.empty())
        out.countedText(cipherText.substr(0, MaxLoginCipherText));
    return payload;
}

std::string buildStatusPollPayload(std::span<const ArchiveRecord> archive)
{
    std::string payload;
    if (archive.empty())
        return payload;
    // The count takes four bytes and each record 43, so two records reserve 90 bytes.
    payload.reserve(4 + archive.size() * ArchiveRecordSize);
    records::ByteWriter out(payload);
    out.i32(static_cast<int32_t>(archive.size()));
    for (const ArchiveRecord& record : archive) {
        out.fixedText(record.name, records::Name31);
        for (int32_t size : record.sizes)
            out.i32(size);
    }
    return payload;
}

std::optional<StatusAnswerHead> readStatusAnswerHead(int32_t lengthField, std::string_view payload)
{
    if (lengthField == 0)
        return std::nullopt;
    records::ByteReader in(payload);
    StatusAnswerHead head;
    head.serverTime = in.f64();
    // Fewer than eight bytes fail the reader, and the answer is refused.
    if (!in.ok())
        return std::nullopt;
    if (lengthField > static_cast<int32_t>(StatusAnswerTimeSize) && in.has(1))
        head.embeddedCount = in.u8();
    // firstEmbedded is 9 whether or not the count byte was present.
    head.firstEmbedded = StatusAnswerTimeSize + 1;
    return head;
}

} // namespace serverlink
