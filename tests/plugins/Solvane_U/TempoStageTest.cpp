// The tempo stage on its own: four stereo SoundTouch processors fed from a
// ready queue, a 1 kHz tone sped up by half without a change of pitch, and
// what set-up and an empty queue do.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "SolvaneTestSupport.h"
#include "VTXPlayerBlocks.h"
#include "VTXSoundTouchEngine.h"

namespace {

using namespace Veltrix;

constexpr int kRate = 48000;
constexpr int kBlock = 512;

TEST(TempoStage, SetUp)
{
    CVTXSoundTouchEngine stage;
    EXPECT_EQ(stage.Setup(kRate, kBlock, 0), 1);
    EXPECT_EQ(stage.ProcessorCount(), 0u);
    EXPECT_EQ(stage.GetTempoFactor(), 1.0);

    ASSERT_EQ(stage.Setup(kRate, kBlock, 8), 0);
    ASSERT_EQ(stage.ProcessorCount(), 4u);
    VTXSoundTouch* first = stage.Processor(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->FifoCapacity(), std::size_t(2 * kBlock));
    EXPECT_EQ(first->work.size(), std::size_t(2 * kBlock));
    EXPECT_EQ(first->sampleRate, kRate);

    stage.SetTempoChange(50);
    EXPECT_NEAR(stage.GetTempoFactor(), 1.5, 1e-6);
    // The same values again: the same processors, back at the nominal tempo.
    ASSERT_EQ(stage.Setup(kRate, kBlock, 8), 0);
    EXPECT_EQ(stage.Processor(0), first);
    EXPECT_NEAR(stage.GetTempoFactor(), 1.0, 1e-9);
    // Other values: new processors.
    ASSERT_EQ(stage.Setup(44100, kBlock, 8), 0);
    EXPECT_EQ(stage.Processor(0)->sampleRate, 44100);
}

TEST(TempoStage, EmptyQueueGivesWhatTheRingsHold)
{
    CVTXSoundTouchEngine stage;
    ASSERT_EQ(stage.Setup(kRate, kBlock, 8), 0);
    CVTXPlayerQueues queues(4);
    CVTXPlayerBlock output(8, kBlock, kRate);
    stage.Process(queues, output);
    EXPECT_EQ(output.bus.GetValidFrames(), 0);
    EXPECT_EQ(output.bus.GetChannel(7).GetValidFrames(), 0);
}

TEST(TempoStage, HalfAgainAsFastAtTheSamePitch)
{
    const double seconds = 10.0;
    const int blocks = int(seconds * kRate / kBlock);
    std::vector<std::unique_ptr<CVTXPlayerBlock>> pool;
    CVTXPlayerQueues queues{static_cast<std::size_t>(blocks)};
    std::int64_t frame = 0;
    for (int b = 0; b < blocks; ++b) {
        pool.emplace_back(new CVTXPlayerBlock(8, kBlock, kRate));
        CVTXPlayerBlock& block = *pool.back();
        for (int k = 0; k < kBlock; ++k, ++frame)
            for (std::size_t c = 0; c < 8; ++c)
                block.bus.GetChannel(c).GetData()[k] = float(0.5 * std::sin(2 * M_PI * 1000.0 * double(frame) / kRate));
        block.header[0] = b == 0 ? 11 : 0;
        ASSERT_TRUE(queues.PushReady(&block));
    }

    CVTXSoundTouchEngine stage;
    ASSERT_EQ(stage.Setup(kRate, kBlock, 8), 0);
    stage.SetTempoChange(50.0f);
    EXPECT_NEAR(stage.GetTempoFactor(), 1.5, 1e-6);
    CVTXPlayerBlock output(8, kBlock, kRate);
    std::vector<std::vector<float>> out(8);
    bool firstCall = true;
    for (int call = 0; call < 10 * blocks; ++call) {
        stage.Process(queues, output);
        if (firstCall) {
            // The first block taken brings its header along.
            EXPECT_EQ(output.header[0], 11);
            firstCall = false;
        }
        const VTXLong n = output.bus.GetValidFrames();
        ASSERT_LE(n, kBlock);
        if (n == 0 && queues.ReadyCount() == 0)
            break;
        for (std::size_t c = 0; c < 8; ++c)
            out[c].insert(out[c].end(), output.bus.GetChannel(c).GetData(), output.bus.GetChannel(c).GetData() + n);
    }
    // Every block went on to the free queue.
    EXPECT_EQ(queues.ReadyCount(), 0u);
    EXPECT_EQ(queues.FreeCount(), std::size_t(blocks));
    // A third shorter, less what SoundTouch still holds (its latency).
    const double expected = double(blocks) * kBlock / 1.5;
    EXPECT_LE(double(out[0].size()), expected + kBlock);
    EXPECT_GE(double(out[0].size()), expected - 0.1 * kRate);
    for (std::size_t c = 0; c < 8; ++c) {
        const std::vector<float> middle(out[c].begin() + kRate, out[c].begin() + kRate + 65536);
        EXPECT_NEAR(kalxtest::PeakFrequency(middle, kRate), 1000.0, 10.0) << c;
    }
}

}  // namespace
