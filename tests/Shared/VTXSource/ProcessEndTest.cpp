#include <gtest/gtest.h>
#include <pthread.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KALX_TEST_LEAK_CHECK 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define KALX_TEST_LEAK_CHECK 1
#endif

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

// A library's global object tells its thread to end in its destructor at exit
// and does not wait for it to leave (Qt's D-Bus connection does so); the leak
// check at exit must still meet the main thread alone.
std::atomic<bool> g_toldToEnd{false};

struct SlowToLeave {
    ~SlowToLeave() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }
};

// Runs only as the child of the test below, and exits from inside.
TEST(ProcessEnd, ExitWithALibraryThreadLeaving)
{
    if (!std::getenv("KALX_EXIT_CHILD"))
        GTEST_SKIP() << "the child of TheLeakCheckAtExitMeetsTheMainThreadAlone";
    std::atomic<bool> started{false};
    std::thread([&started] {
        thread_local SlowToLeave leaving;
        (void)leaving;
        started = true;
        while (!g_toldToEnd)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }).detach();
    while (!started)
        std::this_thread::yield();
    std::atexit([] { g_toldToEnd = true; });
    std::exit(0);
}

TEST(ProcessEnd, TheLeakCheckAtExitMeetsTheMainThreadAlone)
{
#ifndef KALX_TEST_LEAK_CHECK
    GTEST_SKIP() << "no leak check in this build";
#endif
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KALX_EXIT_CHILD", "1");
    environment.insert("LSAN_OPTIONS", "log_threads=1");
    child.setProcessEnvironment(environment);
    child.start(QString::fromLocal8Bit(program_invocation_name),
                {"--gtest_filter=ProcessEnd.ExitWithALibraryThreadLeaving"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    EXPECT_EQ(child.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(err.count("Processing thread"), 1) << err.toStdString();
    EXPECT_FALSE(err.contains("Threads still running")) << err.toStdString();
}

}  // namespace
