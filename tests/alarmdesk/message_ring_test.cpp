/*
 * Tests the message ring as a bounded first-in, first-out queue. Each popped item carries its
 * kind, its bytes with the kind written in front, and a sequence number that rises from one push
 * to the next. A full ring refuses the new item and keeps the old ones. A producer thread and the
 * test thread exchange items without loss or reordering.
 */
#include "alarmdesk/core/message_ring.h"

#include <gtest/gtest.h>

#include <thread>

using namespace alarmdesk;

TEST(MessageRing, ItemsComeOutInOrderWithTheirKindInFront)
{
    MessageRing ring;
    EXPECT_FALSE(ring.pop().has_value());
    ring.push(RingKind::MapCatalogue, "first");
    ring.push(RingKind::MapCatalogue, "second");
    auto a = ring.pop();
    auto b = ring.pop();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->kind, 2);
    // The kind takes the first four bytes as a little-endian integer, so the text starts at offset
    // 4. The explicit length 9 keeps the embedded zero bytes in the expected string.
    EXPECT_EQ(a->bytes, std::string("\x02\0\0\0first", 9));
    EXPECT_EQ(b->bytes.substr(4), "second");
    EXPECT_LT(a->sequence, b->sequence);
    EXPECT_FALSE(ring.pop().has_value());
}

TEST(MessageRing, FullRingDropsTheNewItemAndOnePopFreesOneSlot)
{
    MessageRing ring;
    for (std::size_t i = 0; i < MessageRing::Capacity; ++i)
        ASSERT_TRUE(ring.push(RingKind::Operators, std::to_string(i)));
    // At capacity, push returns false and leaves the stored items alone, so the next pop still
    // yields "0".
    EXPECT_FALSE(ring.push(RingKind::Operators, "dropped"));
    EXPECT_EQ(ring.pop()->bytes.substr(4), "0");
    EXPECT_TRUE(ring.push(RingKind::Operators, "last"));
    EXPECT_FALSE(ring.push(RingKind::Operators, "dropped again"));
    std::string lastSeen;
    std::size_t count = 0;
    while (auto item = ring.pop()) {
        lastSeen = item->bytes.substr(4);
        ++count;
    }
    // Capacity items remain: "1" through the last number plus "last". That shows one pop freed
    // exactly one slot, and "dropped again" was refused.
    EXPECT_EQ(count, MessageRing::Capacity);
    EXPECT_EQ(lastSeen, "last");
}

TEST(MessageRing, ConcurrentPushAndPopLoseNothingWhileThereIsRoom)
{
    MessageRing ring;
    constexpr int Items = 50000;
    std::thread producer([&] {
        for (int i = 0; i < Items; ++i) {
            // The producer yields and retries while the ring is full, so every number is stored in
            // the end. The consumer checks that they arrive in push order.
            while (!ring.push(RingKind::Operators, std::to_string(i)))
                std::this_thread::yield();
        }
    });
    int expected = 0;
    while (expected < Items) {
        if (auto item = ring.pop()) {
            ASSERT_EQ(item->bytes.substr(4), std::to_string(expected));
            ++expected;
        }
    }
    producer.join();
}
