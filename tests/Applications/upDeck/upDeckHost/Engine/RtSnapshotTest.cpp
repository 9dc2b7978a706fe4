/*
 * Checks CVTXRtSnapshot with payloads whose 64 elements all hold one number. In the stress test
 * one thread publishes 3000 new payloads while a reader thread keeps opening Reader sections; the
 * reader must never see mixed values or an older payload after a newer one, and must never run a
 * payload's destructor. The second test opens a Reader and publishes on the same thread: the
 * publish must return at once, and the old payload must stay alive until a later publish.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "VTXRtSnapshot.h"

using namespace Veltrix;

namespace {

// Set only on the reader thread, so the destructor can count the payloads that were freed there.
thread_local bool tl_reader = false;
std::atomic<int> g_freedByReader{0};

// Every element holds the same number, so a half-built or freed payload shows.
struct Payload {
    explicit Payload(int n) : values(64, n) {}
    ~Payload()
    {
        if (tl_reader)
            ++g_freedByReader;
        // Overwriting with -1 on destruction makes any read of a freed payload show up as a torn
        // or out-of-order value.
        for (int& v : values)
            v = -1;
    }
    std::vector<int> values;
};

TEST(RtSnapshotStress, ReaderSeesWholePayloadsAndFreesNone)
{
    CVTXRtSnapshot<Payload> snapshot(std::make_shared<Payload>(0));
    std::atomic<bool> stop{false};
    std::atomic<long> torn{0}, reads{0};
    std::thread reader([&] {
        tl_reader = true;
        int last = 0;
        while (!stop.load()) {
            CVTXRtSnapshot<Payload>::Reader r(snapshot);
            const int first = r->values.front();
            for (int v : r->values)
                if (v != first)
                    ++torn;
            if (first < last)
                ++torn;  // an older payload after a newer one
            last = first;
            ++reads;
        }
    });
    // All 3000 publishes finish before the wait, and the reader must then reach 1000 reads, so
    // later reads see only the last payload, 3000.
    for (int n = 1; n <= 3000; ++n)
        snapshot.Publish(std::make_shared<Payload>(n));
    while (reads.load() < 1000)
        std::this_thread::yield();
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(g_freedByReader.load(), 0);
    EXPECT_EQ(snapshot.Current()->values.front(), 3000);
}

TEST(RtSnapshot, PublishInsideAReadSectionKeepsTheOldOneUntilLater)
{
    CVTXRtSnapshot<Payload> snapshot(std::make_shared<Payload>(1));
    std::weak_ptr<const Payload> first = snapshot.Current();
    {
        CVTXRtSnapshot<Payload>::Reader r(snapshot);
        snapshot.Publish(std::make_shared<Payload>(2));  // must not wait for itself
        EXPECT_FALSE(first.expired());
        EXPECT_EQ(r->values.front(), 1);
    }
    snapshot.Publish(std::make_shared<Payload>(3));
    // The payload from before the read section is released only by the first publish after the
    // section closes.
    EXPECT_TRUE(first.expired());
    CVTXRtSnapshot<Payload>::Reader r(snapshot);
    EXPECT_EQ(r->values.front(), 3);
}

}  // namespace
