/*
 * Tests walkEmbedded, which steps through the packets embedded in a status answer from a given
 * offset for a given count and hands each one to a parser callback. Packets the parser declines
 * are skipped by their declared length. The tests record what the parser decoded and check three
 * results: whether the walk completed, how many packets it handled and the offset where it
 * stopped, including cut, overlong and negative lengths.
 */
#include "link/embedded.h"
#include "link/packet.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace serverlink;

// A status answer: 8 bytes of server time, a count, then embedded packets back to back.
std::string statusAnswer(const std::vector<std::string>& packets)
{
    // Time fills bytes 0 to 7 and the count is byte 8, so the first embedded packet starts at
    // offset 9, the start every walk below uses.
    std::string payload(8, '\x11');
    payload.push_back(static_cast<char>(packets.size()));
    for (const auto& packet : packets)
        payload += packet;
    return payload;
}

struct Seen
{
    CommandCode command;
    std::string body;
};

// Decodes Cmd_RecordDeleted (name9 + int32 key, 13 bytes) and Cmd_IgnoredValue (4 bytes); leaves
// everything else to the walk.
EmbeddedParser recordingParser(std::string_view payload, std::vector<Seen>& seen)
{
    // Returning nullopt leaves the packet to the walk; otherwise the body start plus the known
    // size is where the walk continues.
    return [payload, &seen](const EmbeddedPacket& packet) -> std::optional<std::size_t> {
        std::size_t size = 0;
        if (packet.header.command == Cmd_RecordDeleted)
            size = 13;
        else if (packet.header.command == Cmd_IgnoredValue)
            size = 4;
        else
            return std::nullopt;
        seen.push_back({packet.header.command, std::string(payload.substr(packet.bodyOffset, size))});
        return packet.bodyOffset + size;
    };
}

TEST(EmbeddedWalk, UnknownCommandIsSkippedAndTheFollowingOnesDecoded)
{
    // 1 + 3 + 5 + 4 = 13 bytes: a 9-byte name field and a little-endian key of 7, the size the
    // recording parser assumes.
    const std::string deleted = "\x03mes" + std::string(5, '\0') + std::string("\x07\0\0\0", 4);
    const std::string payload = statusAnswer({buildPacket(Cmd_RecordDeleted, deleted, 0),
                                              buildPacket(0x02209999, "unknown body of 27 bytes...", 0),
                                              buildPacket(Cmd_IgnoredValue, "abcd", 0)});
    std::vector<Seen> seen;
    // The unknown middle packet is skipped by its header length, so three packets are walked but
    // only two recorded.
    const EmbeddedWalk walk = walkEmbedded(payload, 9, 3, recordingParser(payload, seen));
    EXPECT_TRUE(walk.complete);
    EXPECT_EQ(walk.walked, 3u);
    EXPECT_EQ(walk.offset, payload.size());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].command, Cmd_RecordDeleted);
    EXPECT_EQ(seen[0].body, deleted);
    EXPECT_EQ(seen[1].command, Cmd_IgnoredValue);
    EXPECT_EQ(seen[1].body, "abcd");
}

TEST(EmbeddedWalk, CountZeroChangesNothing)
{
    const std::string payload = statusAnswer({buildPacket(Cmd_IgnoredValue, "abcd", 0)});
    std::vector<Seen> seen;
    // A count of zero reads nothing: the offset stays at 9 although a packet follows.
    const EmbeddedWalk walk = walkEmbedded(payload, 9, 0, recordingParser(payload, seen));
    EXPECT_TRUE(walk.complete);
    EXPECT_EQ(walk.offset, 9u);
    EXPECT_TRUE(seen.empty());
}

struct BrokenCase
{
    const char* name;
    std::string payload;
    uint32_t count;
    uint32_t walked; // packets handled before the walk stopped
};

class EmbeddedWalkStops : public testing::TestWithParam<BrokenCase>
{
};

TEST_P(EmbeddedWalkStops, AtTheFirstPacketThatDoesNotFit)
{
    const BrokenCase& c = GetParam();
    std::vector<Seen> seen;
    const EmbeddedWalk walk = walkEmbedded(c.payload, 9, c.count, recordingParser(c.payload, seen));
    // Every case stops early; the offset may land anywhere up to the end but not past it.
    EXPECT_FALSE(walk.complete);
    EXPECT_EQ(walk.walked, c.walked);
    EXPECT_LE(walk.offset, c.payload.size());
}

// Overwrites the four bytes at offset 5 with `length` in host byte order, which the cases below
// use to make a packet declare a body size it does not carry.
std::string withLength(std::string packet, int32_t length)
{
    std::memcpy(packet.data() + 5, &length, 4);
    return packet;
}

const std::string Ignored = buildPacket(Cmd_IgnoredValue, "abcd", 0);

// Ignored is an 18-byte header plus a 4-byte body. headerCut keeps 17 of those header bytes,
// parserRunsPastTheEnd keeps 2 of the 4 body bytes the parser claims, and the withLength cases
// declare 4 bytes for a 3-byte body, or -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmbeddedWalkStops,
    testing::Values(
        BrokenCase{"countAboveContent", statusAnswer({Ignored}), 2, 1},
        BrokenCase{"headerCut", statusAnswer({Ignored}).substr(0, 9 + 17), 1, 0},
        BrokenCase{"unknownBodyTooLong",
                   statusAnswer({Ignored, withLength(buildPacket(0x0220ABCD, "xyz", 0), 4)}), 2, 1},
        BrokenCase{"unknownBodyNegative",
                   statusAnswer({withLength(buildPacket(0x0220ABCD, "xyz", 0), -1), Ignored}), 2, 0},
        BrokenCase{"parserRunsPastTheEnd", statusAnswer({Ignored}).substr(0, 9 + 18 + 2), 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
