#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "VTXThreadsEnd.h"

namespace {

using Veltrix::EndSharedThreads;
using Veltrix::OtherThreads;

bool Names(const std::vector<std::string>& threads, const std::string& name)
{
    for (const std::string& thread : threads)
        if (thread.compare(0, name.size() + 1, name + " ") == 0)
            return true;
    return false;
}

// Nobody joins a detached thread (Qt's are): the end waits until it has left.
TEST(ProcessEnd, ADetachedHelperIsWaitedFor)
{
    std::thread([] {
        pthread_setname_np(pthread_self(), "kalx-detached");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }).detach();
    EXPECT_TRUE(EndSharedThreads(10000).empty());
    EXPECT_FALSE(Names(OtherThreads(), "kalx-detached"));
}

// A thread nobody told to end is named when the time is up.
TEST(ProcessEnd, AHelperThatDoesNotEndIsNamed)
{
    std::mutex mutex;
    std::condition_variable release;
    bool released = false;
    std::atomic<bool> named{false};
    std::thread helper([&] {
        pthread_setname_np(pthread_self(), "kalx-stuck");
        named = true;
        std::unique_lock<std::mutex> lock(mutex);
        release.wait(lock, [&] { return released; });
    });
    while (!named)
        std::this_thread::yield();
    const std::vector<std::string> left = EndSharedThreads(20);
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    release.notify_all();
    helper.join();
    EXPECT_TRUE(Names(left, "kalx-stuck"));
}

}  // namespace
