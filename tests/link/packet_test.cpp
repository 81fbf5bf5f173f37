/*
 * Checks how buildPacket lays out a packet and how validatePacket reads it back: an 18-byte header
 * (InnerHeaderSize) with 0xFF at byte 0 and 0xFE at byte 17, then the payload. Each test either
 * inspects the built bytes or validates them and compares the parsed header and payload. The
 * parameterised cases change one byte, or cut the packet short, and check which start marks each
 * StartMarks setting lets through.
 */
#include "link/packet.h"

#include <gtest/gtest.h>

namespace {

using namespace serverlink;

TEST(Packet, EmptyPayloadIsTheBareHeader)
{
    const std::string packet = buildPacket(Cmd_GetOperators, {}, 0);
    ASSERT_EQ(packet.size(), InnerHeaderSize);
    EXPECT_EQ(static_cast<uint8_t>(packet[0]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(packet[17]), 0xFE);
    const auto view = validatePacket(packet);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->header.command, Cmd_GetOperators);
    EXPECT_EQ(view->header.length, 0);
    EXPECT_TRUE(view->payload.empty());
}

TEST(Packet, HeaderFieldsAreLittleEndianAtTheirOffsets)
{
    const std::string packet = buildPacket(Cmd_StatusPoll, "abc", 0x0102030405060708LL);
    // The whole 21-byte packet, 18 header bytes plus "abc", is compared with a single literal, so
    // any change to a field's offset, width or byte order fails here.
    const std::string expected("\xFF\x3F\x00\x20\x02\x03\x00\x00\x00\x08\x07\x06\x05\x04\x03\x02\x01\xFE"
                               "abc",
                               21);
    EXPECT_EQ(packet, expected);
    const auto view = validatePacket(packet);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->header.counter, 0x0102030405060708LL);
    EXPECT_EQ(view->payload, "abc");
}

TEST(Packet, PayloadIsEverythingAfterTheHeaderWhateverTheLengthField)
{
    std::string packet = buildPacket(Cmd_Message, "0123456789", 4);
    packet[5] = 2; // length field claims 2 bytes
    const auto view = validatePacket(packet);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->header.length, 2);
    EXPECT_EQ(view->payload, "0123456789");
}

struct MarkCase
{
    const char* name;
    std::size_t offset; // byte to change, or npos to cut the packet to 17 bytes
    char value;
    StartMarks accepted;
    bool valid;
};

class PacketMarks : public testing::TestWithParam<MarkCase>
{
};

TEST_P(PacketMarks, ValidationFollowsTheMarks)
{
    const MarkCase& c = GetParam();
    std::string packet = buildPacket(Cmd_Updates, "xy", 1);
    // npos leaves 17 bytes, one short of a full header, which must be refused under either mark
    // setting.
    if (c.offset == std::string::npos)
        packet.resize(InnerHeaderSize - 1);
    else
        packet[c.offset] = c.value;
    EXPECT_EQ(validatePacket(packet, c.accepted).has_value(), c.valid);
}

// PacketOrCompressedKind lets a 0xF0 start through but still refuses 0xFE, and a wrong end mark at
// byte 17 is refused under PacketOnly as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, PacketMarks,
    testing::Values(MarkCase{"intact", 1, 0x00, StartMarks::PacketOnly, true},
                    MarkCase{"startZero", 0, 0x00, StartMarks::PacketOnly, false},
                    MarkCase{"startF0", 0, '\xF0', StartMarks::PacketOnly, false},
                    MarkCase{"startF0Accepted", 0, '\xF0', StartMarks::PacketOrCompressedKind, true},
                    MarkCase{"startFEStillRefused", 0, '\xFE', StartMarks::PacketOrCompressedKind, false},
                    MarkCase{"endFF", 17, '\xFF', StartMarks::PacketOnly, false},
                    MarkCase{"short", std::string::npos, 0, StartMarks::PacketOrCompressedKind, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
