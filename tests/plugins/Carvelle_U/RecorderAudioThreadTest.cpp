// What the audio thread may do: flip states and move block numbers. It never
// allocates, and it never waits for the writer, however stuck the disk is.

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <new>

#include "RecorderTestSupport.h"
#include "TempDir.h"

namespace {

thread_local bool t_watching = false;
thread_local int t_allocations = 0;

void* Allocate(std::size_t size)
{
    if (t_watching)
        ++t_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

}  // namespace

// Counts what the watched thread allocates; everything else passes through.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

using namespace Veltrix;
using namespace rectest;

namespace {

constexpr int kBlock = 512;

TEST(RecorderAudioThread, AllocatesNothingAndNeverWaitsForTheWriter)
{
    TempDir dir;
    auto script = std::make_shared<FileScript>();
    CVTXAudioRecorderLite recorder(48000, kBlock, ScriptedFactory(script));
    recorder.Prepare(true);
    {
        std::lock_guard<std::mutex> lock(recorder.GetConfigLock());
        recorder.GetConfig()->currentFilePath = dir.file("S.w64");
        recorder.GetConfig()->currentChannelsNumber = 8;
    }
    recorder.ApplyState();
    ASSERT_TRUE(recorder.WaitForWriter());
    InputBlock input(8, kBlock);
    input.Fill(0);
    // The disk hangs from the first write on.
    script->Stall();

    // Every audio-thread call of a whole recording, on a thread of its own;
    // a call that waited for the writer would hold it up.
    auto audio = std::async(std::launch::async, [&] {
        t_watching = true;
        auto block = [&](int n) {
            for (int i = 0; i < n; ++i)
                recorder.Process(input.Pointers(), 8, kBlock);
        };
        recorder.SetParameter(kRecorderTransportId, 1.0);
        block(10);
        script->WaitForStalledWrite();
        recorder.SetParameter(kRecorderTransportId, 0.5);
        block(2);
        recorder.SetParameter(kRecorderTransportId, 1.0);
        block(1000);  // into an empty pool
        recorder.SetParameter(kRecorderTransportId, 0.0);
        block(2);
        recorder.SetParameter(kRecorderTransportId, 1.0);
        block(2);
        recorder.SetParameter(kRecorderTransportId, 0.0);
        block(1);
        t_watching = false;
        return t_allocations;
    });
    ASSERT_EQ(audio.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the audio thread waited";
    EXPECT_EQ(audio.get(), 0);
    EXPECT_GT(recorder.GetDroppedBlocks(), 0u);
    EXPECT_EQ(recorder.GetCurrentState(), kRecorderStopped);
    script->Release();
    EXPECT_TRUE(recorder.WaitForWriter());
}

}  // namespace
