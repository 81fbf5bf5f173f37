/*
 * Checks the byte layouts made by the payload builders and the results of the version and
 * status-answer parsers, reading bytes back with records::ByteReader. The login payload is five
 * 16-bit values, the module and then the four version parts, optionally followed by a counted
 * cipher text. The status poll payload is a 32-bit record count followed by fixed-size records.
 * The status answer head is an 8-byte time with an optional count byte after it.
 */
#include "link/payloads.h"
#include "records/byteio.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Module numbers are the programs' business; the payload carries whatever it is given.
constexpr int16_t AnyModule = 34;
constexpr int16_t OtherModule = 5;

using namespace serverlink;

TEST(LoginPayload, WithoutPasswordIsModuleAndVersionOnly)
{
    const std::string payload = buildLoginPayload(AnyModule, {8, 0, 1, 23}, "");
    ASSERT_EQ(payload.size(), 10u);
    records::ByteReader in(payload);
    EXPECT_EQ(in.i16(), 34);
    EXPECT_EQ(in.i16(), 8);
    EXPECT_EQ(in.i16(), 0);
    EXPECT_EQ(in.i16(), 1);
    EXPECT_EQ(in.i16(), 23);
}

TEST(LoginPayload, CipherTextIsACountedTextCutTo255)
{
    // The lengths straddle the limit: 255 is kept whole, while 256 and 400 lose their tail. The
    // payload is 10 fixed bytes, one count byte and the kept text, so 400 gives 11 + 255 = 266.
    for (std::size_t length : {1u, 64u, 255u, 256u, 400u}) {
        const std::string cipher(length, 'A');
        const std::string payload = buildLoginPayload(OtherModule, {1, 2, 3, 4}, cipher);
        const std::size_t kept = length < 255 ? length : 255;
        ASSERT_EQ(payload.size(), 11 + kept) << length;
        records::ByteReader in(payload, 10);
        EXPECT_EQ(in.countedText(), cipher.substr(0, kept)) << length;
        EXPECT_TRUE(in.atEnd());
    }
}

TEST(LoginPayload, FileVersionParts)
{
    struct Case
    {
        const char* text;
        ProgramVersion expected;
    };
    // Parts are split at dots. A part that is not a plain number, or is too large, gives 0, and
    // parts beyond four are dropped. A text with no dot at all, such as 800, gives all zeros.
    const Case cases[] = {
        {"8.0.1.23", {8, 0, 1, 23}}, {"8.0", {8, 0, 0, 0}},         {"800", {0, 0, 0, 0}},
        {"", {0, 0, 0, 0}},           {"1.x.3.4", {1, 0, 3, 4}},     {"1.2.3.4.5", {1, 2, 3, 4}},
        {"1..3.", {1, 0, 3, 0}},      {" 1.2.3.4", {0, 2, 3, 4}},    {"99999999999.1.2.3", {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        const ProgramVersion v = parseFileVersion(c.text);
        EXPECT_EQ((std::vector<int>{v.major, v.minor, v.release, v.build}),
                  (std::vector<int>{c.expected.major, c.expected.minor, c.expected.release, c.expected.build}))
            << c.text;
    }
}

TEST(StatusPollPayload, NoRecordGivesAnEmptyPayload)
{
    EXPECT_TRUE(buildStatusPollPayload({}).empty());
}

TEST(StatusPollPayload, OneRecordIsCountAnd43Bytes)
{
    const ArchiveRecord record{"mes_20240131", {100, 2000, 30000}};
    const std::string payload = buildStatusPollPayload(std::span(&record, 1));
    // The 43 bytes are a 31-byte name field (records::Name31) followed by three 32-bit values,
    // since 43 - 12 = 31.
    ASSERT_EQ(payload.size(), 4u + ArchiveRecordSize);
    records::ByteReader in(payload);
    EXPECT_EQ(in.i32(), 1);
    EXPECT_EQ(in.fixedText(records::Name31), "mes_20240131");
    EXPECT_EQ(in.i32(), 100);
    EXPECT_EQ(in.i32(), 2000);
    EXPECT_EQ(in.i32(), 30000);
    EXPECT_TRUE(in.atEnd());
    // The unused part of the name field is zero-filled.
    EXPECT_EQ(payload.substr(4 + 13, 18), std::string(18, '\0'));
}

TEST(StatusAnswerHead, TimeThenOptionalCount)
{
    std::string payload;
    records::ByteWriter out(payload);
    out.f64(45321.75);
    struct Case
    {
        const char* name;
        int32_t lengthField;
        std::string payload;
        bool present;
        uint8_t count;
    };
    // firstEmbedded is 9 in every present case, one past the 8-byte time and the count byte, even
    // when the count byte is absent. A length field of 0 yields nothing whatever the payload
    // holds, and so does a payload shorter than the 8-byte time.
    const Case cases[] = {
        {"lengthZeroChangesNothing", 0, payload + '\x02', false, 0},
        {"timeOnly", 8, payload, true, 0},
        {"withCount", 30, payload + '\x03', true, 3},
        {"countByteMissing", 30, payload, true, 0},
        {"timeCutShort", 8, payload.substr(0, 7), false, 0},
    };
    for (const Case& c : cases) {
        const auto head = readStatusAnswerHead(c.lengthField, c.payload);
        ASSERT_EQ(head.has_value(), c.present) << c.name;
        if (head) {
            EXPECT_EQ(head->serverTime, 45321.75) << c.name;
            EXPECT_EQ(head->embeddedCount, c.count) << c.name;
            EXPECT_EQ(head->firstEmbedded, 9u) << c.name;
        }
    }
}

} // namespace
