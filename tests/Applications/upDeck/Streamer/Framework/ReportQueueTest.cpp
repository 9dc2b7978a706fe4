// The report queue between an engine's threads and the audio thread.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "VTXReportQueue.h"

using Veltrix::CVTXReportQueue;

namespace {

// The four cases fix how the asked size becomes the room: 0 gives 2, 3 rounds up to 4, 4 stays 4
// and 1000 rounds up to 1024, and each case then fills and drains the queue exactly that many
// times.
TEST(ReportQueue, FirstInFirstOutUpToItsRoom)
{
    struct RoomCase {
        std::size_t asked;
        std::size_t room;
    };
    for (const RoomCase c : {RoomCase{0, 2}, RoomCase{3, 4}, RoomCase{4, 4}, RoomCase{1000, 1024}}) {
        CVTXReportQueue queue(c.asked);
        EXPECT_EQ(queue.Capacity(), c.room) << c.asked;
        // Several rounds, so positions wrap around the ring.
        for (int round = 0; round < 3; ++round) {
            for (std::size_t i = 0; i < c.room; ++i)
                ASSERT_TRUE(queue.Push(std::int32_t(i), double(round * 10000 + int(i))));
            // With every slot taken the next push is refused, so the queue holds exactly
            // Capacity() reports and keeps no slot in reserve.
            EXPECT_FALSE(queue.Push(99, 0.0)) << c.asked;
            for (std::size_t i = 0; i < c.room; ++i) {
                std::int32_t id = -1;
                double value = -1;
                ASSERT_TRUE(queue.Pop(id, value));
                EXPECT_EQ(id, std::int32_t(i));
                EXPECT_EQ(value, double(round * 10000 + int(i)));
            }
            std::int32_t id = -1;
            double value = -1;
            // An empty queue answers false and leaves its outputs as they were, which the
            // following check on id relies on.
            EXPECT_FALSE(queue.Pop(id, value));
            EXPECT_EQ(id, -1);
        }
    }
}

TEST(ReportQueue, SeveralProducersOneConsumer)
{
    constexpr int kProducers = 4;
    constexpr int kEach = 100000;
    CVTXReportQueue queue(256);
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            // A full queue refuses the push, so the producer yields and retries until a slot frees
            // up and no report is lost; 256 slots against 400000 reports makes the queue full many
            // times over.
            for (int i = 0; i < kEach; ++i)
                while (!queue.Push(p, double(i)))
                    std::this_thread::yield();
        });
    // Each producer's reports arrive complete and in its order.
    std::vector<int> next(kProducers, 0);
    int received = 0, wrong = 0;
    while (received < kProducers * kEach) {
        std::int32_t id = 0;
        double value = 0;
        if (!queue.Pop(id, value)) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_GE(id, 0);
        ASSERT_LT(id, kProducers);
        // Each producer sends 0, 1, 2 and so on, so a report counts as wrong when its value is not
        // one past the previous value from the same producer; at the end each entry of next must
        // have reached kEach.
        wrong += int(value) != next[std::size_t(id)];
        next[std::size_t(id)] = int(value) + 1;
        ++received;
    }
    for (std::thread& t : producers)
        t.join();
    EXPECT_EQ(wrong, 0);
    for (int n : next)
        EXPECT_EQ(n, kEach);
}

}  // namespace
