/*
 * Tests for CVTXRealtimeQueue. One test pushes more items than the queue was built for and expects
 * all of them back, in push order. One shows that a handler which pushes during Drain cannot keep
 * that Drain running forever. One has four producer threads and one consumer thread, and checks
 * that every item arrives exactly once and that each producer's items stay in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "VTXRealtimeQueue.h"

using namespace Veltrix;

namespace {

// Producer index and sequence let a consumer check order per producer; the string member makes
// Item a non-trivial type to store and move.
struct Item {
    int producer = -1;
    int sequence = -1;
    std::string text;
};

TEST(RealtimeQueue, KeepsOrderThroughTheOverflowList)
{
    // Ten pushes into a queue built with 4: the six past that size must still come out after the
    // first four, in push order.
    CVTXRealtimeQueue<Item> queue(4);
    for (int i = 0; i < 10; ++i)
        queue.Push(Item{0, i, "x"});
    std::vector<int> seen;
    // Drain calls the handler once per queued item, in push order, and leaves the queue empty when
    // nothing is pushed meanwhile.
    queue.Drain([&](const Item& item) { seen.push_back(item.sequence); });
    std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(queue.Empty());
    // The queue must work again after overflowing and being drained.
    queue.Push(Item{0, 10, ""});
    seen.clear();
    queue.Drain([&](const Item& item) { seen.push_back(item.sequence); });
    EXPECT_EQ(seen, std::vector<int>({10}));
}

TEST(RealtimeQueue, PushFromTheHandlerIsDeliveredLater)
{
    CVTXRealtimeQueue<Item> queue(8);
    queue.Push(Item{0, 0, ""});
    int calls = 0;
    queue.Drain([&](const Item& item) {
        ++calls;
        // Each delivered item below 100 pushes its successor, so an unbounded drain would make 101
        // calls.
        if (item.sequence < 100)
            queue.Push(Item{0, item.sequence + 1, ""});
    });
    // Bounded per call: a handler that always pushes cannot keep one drain going.
    EXPECT_LE(calls, 9);
    // The item pushed by the last handler call is still queued, waiting for a later Drain.
    EXPECT_FALSE(queue.Empty());
}

// Several producers, one consumer, a ring small enough to overflow often:
// every value arrives exactly once and each producer's values stay in order.
TEST(RealtimeQueue, ManyProducersOneConsumer)
{
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 20000;
    // 64 slots against 80000 pushes from four threads, so the ring is full much of the time.
    CVTXRealtimeQueue<Item> queue(64, Item{-1, -1, std::string(64, ' ')});
    std::vector<int> next(kProducers, 0);
    std::atomic<int> done{0};
    bool ordered = true;
    int received = 0;
    std::thread consumer([&] {
        // Checking done before Empty matters: each producer counts itself only after its last
        // Push, so once done reaches 4 an empty queue means everything was delivered.
        while (done.load() < kProducers || !queue.Empty()) {
            queue.Drain([&](const Item& item) {
                // next[p] is the sequence expected next from producer p; a gap or a repeat clears
                // ordered, and only this thread writes ordered and received until join.
                if (item.sequence != next[item.producer])
                    ordered = false;
                next[item.producer] = item.sequence + 1;
                ++received;
            });
        }
    });
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i)
                queue.Push(Item{p, i, "Module: 12 Engine Connection"});
            // Counted after the loop, so the consumer cannot stop while this producer still has
            // pushes to make.
            ++done;
        });
    }
    for (auto& t : producers)
        t.join();
    consumer.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(received, kProducers * kPerProducer);
}

}  // namespace
