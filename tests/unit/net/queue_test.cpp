// The message queue: arrival order, sender filters, compaction and the full-queue drop.
#include "net/queue.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

TMess Msg(int32_t sender, int32_t id) {
    return TMess{sender, true, id, RValue(static_cast<double>(id))};
}

TEST(MessageQueue, FiltersBySender) {
    MessageQueue q;
    q.Add(Msg(5, 1));
    q.Add(Msg(6, 2));
    q.Add(Msg(5, 3));
    const struct {
        int32_t filter;
        size_t count;
        int32_t first;  // id taken, 0 none
    } cases[] = {{-1, 0, 0}, {-6, 0, 0}, {7, 0, 0}, {6, 1, 2}, {5, 2, 1}, {0, 3, 1}};
    for (const auto& c : cases) {
        MessageQueue copy = q;
        EXPECT_EQ(copy.Count(c.filter), c.count) << c.filter;
        TMess got;
        EXPECT_EQ(copy.Take(c.filter, got), c.first != 0) << c.filter;
        if (c.first != 0) {
            EXPECT_EQ(got.messid, c.first) << c.filter;
        }
    }
}

TEST(MessageQueue, TakesInArrivalOrderAndMovesThePositionPastReadEntries) {
    MessageQueue q;
    for (int i = 1; i <= 4; ++i) q.Add(Msg(i % 2 == 1 ? 5 : 6, i));
    TMess got;
    ASSERT_TRUE(q.Take(6, got));  // id 2: entry 1 read, entry 0 still unread
    EXPECT_EQ(q.Position(), 0u);
    ASSERT_TRUE(q.Take(0, got));  // id 1: the position moves past entries 0 and 1
    EXPECT_EQ(got.messid, 1);
    EXPECT_EQ(q.Position(), 2u);
    EXPECT_EQ(q.Count(0), 2u);
    q.Clear(0);
    EXPECT_EQ(q.Count(0), 0u);
    EXPECT_EQ(q.Size(), 0u);
    EXPECT_FALSE(q.Take(0, got));
}

TEST(MessageQueue, ClearOfOneSenderKeepsTheOthers) {
    MessageQueue q;
    for (int i = 1; i <= 6; ++i) q.Add(Msg(i % 2 == 1 ? 5 : 6, i));
    q.Clear(-1);
    EXPECT_EQ(q.Count(0), 6u);
    q.Clear(5);
    EXPECT_EQ(q.Size(), 3u);
    TMess got;
    ASSERT_TRUE(q.Take(0, got));
    EXPECT_EQ(got.messid, 2);
}

TEST(MessageQueue, FullQueueCompactsReadEntriesThenDrops) {
    MessageQueue q;
    for (int i = 0; i < 4000; ++i) ASSERT_TRUE(q.Add(Msg(5, i)));
    TMess got;
    ASSERT_TRUE(q.Take(0, got));
    ASSERT_TRUE(q.Take(0, got));
    // Two read entries make room: the queue is compacted, the order kept.
    EXPECT_TRUE(q.Add(Msg(5, 4000)));
    EXPECT_EQ(q.Size(), 3999u);
    EXPECT_EQ(q.Position(), 0u);
    EXPECT_TRUE(q.Add(Msg(5, 4001)));
    // Full of unread messages: new ones are dropped.
    EXPECT_FALSE(q.Add(Msg(5, 4002)));
    EXPECT_EQ(q.Size(), 4000u);
    ASSERT_TRUE(q.Take(0, got));
    EXPECT_EQ(got.messid, 2);
    EXPECT_EQ(q.Count(0), 3999u);
}

}  // namespace
}  // namespace brindle
