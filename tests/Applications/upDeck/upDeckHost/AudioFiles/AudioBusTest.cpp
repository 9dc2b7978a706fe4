/*
 * Checks CVTXAudioBus<float> behaviour. Owned channels from SetChannels come zeroed and sized.
 * Attached outside buffers replace the owned channels and outlive the bus. Copy, mix, gain and
 * peak methods act only on the channels, pairs and valid frames that the bus holds. Each test
 * fills buses with known values through FillRamp or Fill, runs one operation, and then reads
 * samples back at chosen frames, together with each channel's written flag wherever a copy may or
 * may not reach it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "VTXAudioBus.h"

using Veltrix::CVTXAudioBus;
using Veltrix::VTXLong;
using Bus = CVTXAudioBus<float>;

namespace {

// Fills channel c with c + 1 + k / 1000.
void FillRamp(Bus& bus)
{
    // Each value names its channel and frame, so a test can tell which source sample landed where:
    // channel 1 at frame 10 holds 2.010.
    for (size_t c = 0; c < bus.GetChannelCount(); ++c)
        for (VTXLong k = 0; k < bus.GetChannel(c).GetFrames(); ++k)
            bus.GetChannel(c).GetData()[k] = static_cast<float>(c + 1) + static_cast<float>(k) / 1000.0f;
}

// Sets every frame of every channel, beyond the valid frames too, so any sample an operation
// leaves alone keeps a known value.
void Fill(Bus& bus, float value)
{
    for (size_t c = 0; c < bus.GetChannelCount(); ++c)
        for (VTXLong k = 0; k < bus.GetChannel(c).GetFrames(); ++k)
            bus.GetChannel(c).GetData()[k] = value;
}

}  // namespace

// A bus with zero channels still records the frame and valid counts. With channels, each one is
// owned, zeroed over all its frames, and listed in the pointer table.
TEST(AudioBus, OwnedChannelsAreZeroedAndSized)
{
    Bus bus(1, 48000.0);
    bus.SetChannels(0, 512, 512);
    EXPECT_EQ(bus.GetChannelCount(), 0u);
    EXPECT_EQ(bus.GetFrames(), 512);
    EXPECT_EQ(bus.GetValidFrames(), 512);

    // Frames (256) and valid frames (100) are kept apart: the whole buffer is zeroed, while the
    // valid count is what later operations limit themselves to, as GainsAndPeaks shows.
    bus.SetChannels(3, 256, 100);
    ASSERT_EQ(bus.GetChannelCount(), 3u);
    for (size_t c = 0; c < 3; ++c) {
        EXPECT_TRUE(bus.GetChannel(c).OwnsData());
        EXPECT_EQ(bus.GetChannel(c).GetFrames(), 256);
        EXPECT_EQ(bus.GetChannel(c).GetValidFrames(), 100);
        for (VTXLong k = 0; k < 256; ++k)
            ASSERT_EQ(bus.GetChannel(c).GetData()[k], 0.0f);
    }
    // The table repeats the channels' own data pointers and holds the valid count once per
    // channel.
    auto& table = bus.GetChannelPointers();
    ASSERT_EQ(table.channels.size(), 3u);
    EXPECT_EQ(table.channels[2], bus.GetChannel(2).GetData());
    EXPECT_EQ(table.validFrames, (std::vector<std::int64_t>{100, 100, 100}));
}

// Attaching replaces the four owned channels with two borrowed ones. The bus writes through them
// but they stay the vectors' memory, so the scaled data is still there after the bus is gone.
TEST(AudioBus, AttachedMemoryStaysWithItsOwner)
{
    std::vector<float> left(64, 0.5f), right(64, -0.5f);
    float* pointers[] = {left.data(), right.data()};
    {
        Bus bus(0, 44100.0);
        bus.SetChannels(4, 32, 32);
        bus.AttachBuffers(pointers, 2, 64, 64);
        ASSERT_EQ(bus.GetChannelCount(), 2u);
        EXPECT_FALSE(bus.GetChannel(0).OwnsData());
        EXPECT_EQ(bus.GetChannel(1).GetData(), right.data());
        // A one-entry gain list scales only channel 0: left goes from 0.5 to 1.0, while right
        // keeps -0.5.
        bus.ApplyGains({2.0f});
    }
    EXPECT_EQ(left[63], 1.0f);
    EXPECT_EQ(right[0], -0.5f);
}

TEST(AudioBus, CopyScaledTakesSourceChannelsInOrder)
{
    Bus source(0, 48000.0), dest(1, 48000.0);
    source.SetChannels(2, 512, 512);
    FillRamp(source);
    dest.SetChannels(4, 512, 512);
    Fill(dest, 9.0f);

    // Source channel c goes to dest channel c. The single gain scales channel 0 only, so frame 10
    // reads 0.5 × 1.010 and 2.010. Dest channels past the source's two keep 9.0 and stay
    // unwritten.
    dest.CopyScaled(source, {0.5f});
    EXPECT_FLOAT_EQ(dest.GetChannel(0).GetData()[10], 0.5f * (1.0f + 0.010f));
    EXPECT_FLOAT_EQ(dest.GetChannel(1).GetData()[10], 2.0f + 0.010f);
    EXPECT_TRUE(dest.GetChannel(0).IsWritten());
    EXPECT_TRUE(dest.GetChannel(1).IsWritten());
    for (size_t c = 2; c < 4; ++c) {
        EXPECT_EQ(dest.GetChannel(c).GetData()[10], 9.0f);
        EXPECT_FALSE(dest.GetChannel(c).IsWritten());
    }

    // A shorter destination takes only its own length.
    Bus shortDest(2, 48000.0);
    // The 300-float guard is attached as a 256-frame channel. Frame 255 gets source channel 0's
    // 1.255 and frame 256 keeps 7.0, so the copy stops at the destination's length although the
    // source has 512 frames.
    shortDest.SetChannels(1, 256, 256);
    std::vector<float> guard(300, 7.0f);
    float* p[] = {guard.data()};
    shortDest.AttachBuffers(p, 1, 256, 256);
    shortDest.CopyScaled(source, {});
    EXPECT_FLOAT_EQ(guard[255], 1.255f);
    EXPECT_EQ(guard[256], 7.0f);
}

TEST(AudioBus, MappedCopiesSkipChannelsThatDoNotExist)
{
    Bus source(0, 48000.0), dest(1, 48000.0);
    source.SetChannels(2, 64, 64);
    FillRamp(source);
    dest.SetChannels(2, 64, 64);
    Fill(dest, 3.0f);

    // from[i] names a source channel and to[i] a dest channel. Pairs with a negative or too-large
    // index are skipped, leaving 3.0 and the flag clear. Case two swaps channels. Case three has
    // one source for two targets, so only the pair 0 to 1 is used, at gain 0.25.
    struct Case {
        std::vector<VTXLong> from, to;
        std::vector<float> gains;
        float expect0, expect1;  // dest channels at frame 0 after the copy
        bool written0, written1;
    };
    const Case cases[] = {
        {{3, -1}, {0, 1}, {}, 3.0f, 3.0f, false, false},
        {{1, 0}, {0, 1}, {}, 2.0f, 1.0f, true, true},
        {{0}, {1, 0}, {0.25f}, 3.0f, 0.25f, false, true},
        {{0, 1}, {-1, 5}, {}, 3.0f, 3.0f, false, false},
    };
    for (const Case& c : cases) {
        Fill(dest, 3.0f);
        dest.CopyMapped(source, c.from, c.to, c.gains);
        EXPECT_FLOAT_EQ(dest.GetChannel(0).GetData()[0], c.expect0);
        EXPECT_FLOAT_EQ(dest.GetChannel(1).GetData()[0], c.expect1);
        EXPECT_EQ(dest.GetChannel(0).IsWritten(), c.written0);
        EXPECT_EQ(dest.GetChannel(1).IsWritten(), c.written1);
    }

    // After Clear, two mixes of source 0 into dest 0 add up: frame 5 is 2 × 1.005. Dest 1, which
    // no pair targets, stays 0.
    dest.Clear();
    dest.MixMapped(source, {0}, {0}, {});
    dest.MixMapped(source, {0}, {0}, {});
    EXPECT_FLOAT_EQ(dest.GetChannel(0).GetData()[5], 2.0f * 1.005f);
    EXPECT_EQ(dest.GetChannel(1).GetData()[5], 0.0f);
}

TEST(AudioBus, GainsAndPeaks)
{
    Bus bus(0, 48000.0);
    // 512 frames with 100 valid: ApplyGains scales frames 0 to 99 of channel 0 only, the one
    // channel with a listed gain.
    bus.SetChannels(3, 512, 100);
    Fill(bus, 1.0f);
    bus.ApplyGains({0.5f});
    EXPECT_EQ(bus.GetChannel(0).GetData()[99], 0.5f);
    EXPECT_EQ(bus.GetChannel(0).GetData()[100], 1.0f);
    EXPECT_EQ(bus.GetChannel(1).GetData()[0], 1.0f);

    // Peaks are absolute values per channel. Channel 0 reports 0.8 from -0.8, channel 1 is silent,
    // and on channel 2 the NaN is passed over, so 0.25 is the peak.
    bus.Clear();
    bus.GetChannel(0).GetData()[3] = -0.8f;
    bus.GetChannel(0).GetData()[4] = 0.5f;
    bus.GetChannel(2).GetData()[0] = std::numeric_limits<float>::quiet_NaN();
    bus.GetChannel(2).GetData()[1] = 0.25f;
    const std::vector<float>& peaks = bus.GetPeakLevels();
    EXPECT_EQ(peaks, (std::vector<float>{0.8f, 0.0f, 0.25f}));
}
