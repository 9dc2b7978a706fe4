// What the audio thread may do: flip states and move block numbers. It never
// allocates, and it never waits for the writer, however stuck the disk is.

#include <gtest/gtest.h>

#include <future>

#include "AllocationCounter.h"
#include "RecorderTestSupport.h"
#include "TempDir.h"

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
        AllocationScope scope;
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
        return scope.Count();
    });
    ASSERT_EQ(audio.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the audio thread waited";
    EXPECT_EQ(audio.get(), 0);
    EXPECT_GT(recorder.GetDroppedBlocks(), 0u);
    EXPECT_EQ(recorder.GetCurrentState(), kRecorderStopped);
    script->Release();
    EXPECT_TRUE(recorder.WaitForWriter());
}

}  // namespace
