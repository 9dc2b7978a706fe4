// The real-time tests prove "no allocation" with this counter, so it must see
// every form of new, in every build, and only on the thread that counts.

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <thread>

#include "AllocationCounter.h"

namespace {

struct alignas(64) Wide {
    char bytes[64];
};

// Kept where the optimiser cannot see it, so no new and delete pair is elided.
template <typename T>
T* Keep(T* p)
{
    static T* volatile s_kept;
    s_kept = p;
    return s_kept;
}

}  // namespace

TEST(AllocationScopeThread, CountsEveryFormOfNewOnItsOwnThreadOnly)
{
    AllocationScope scope;
    delete Keep(new int(1));
    delete[] Keep(new int[4]);
    delete Keep(new (std::nothrow) int(2));
    delete[] Keep(new (std::nothrow) int[3]);
    delete Keep(new Wide);
    delete[] Keep(new Wide[2]);
    Keep(std::make_unique<long>(5).get());
    EXPECT_EQ(scope.Count(), 7);

    long other = -1;
    std::thread([&] {
        AllocationScope inner;
        other = inner.Count();
    }).join();
    EXPECT_EQ(other, 0);
}
