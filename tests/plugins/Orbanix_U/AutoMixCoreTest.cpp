// The gain-sharing core of one mixer output on its own: block lengths and the
// one-block delay, the gain law, the level detector and the output gain
// stage, headroom changes and changes of rate while a block is under way.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "VTDAutoMixProcessor.h"

using namespace Veltrix;

namespace {

// The headroom factor and ceiling as the core forms them.
float Factor(float dB)
{
    // Computes 1 − 10^(−dB/20), rounding the exponent through float before the double pow. For 12
    // dB, 10^(−0.6) ≈ 0.251, so the factor is about 0.749 and kCeiling12 ≈ 0.251.
    return static_cast<float>(1.0 - std::pow(10.0, static_cast<double>(static_cast<float>(-dB * 0.05f))));
}
const float kCeiling12 = 1.0f - Factor(12.0f);

// Eight channels fed to one core in calls of `call` samples.
class CoreRun {
public:
    // Every channel starts marked active. m_in and m_pointers hold one buffer and one pointer per
    // channel, and both are refilled on each call.
    explicit CoreRun(unsigned rate) : core(rate), m_in(8), m_pointers(8)
    {
        std::fill(std::begin(active), std::end(active), 1);
    }

    // Runs n samples; signal(channel, sample index since the start) gives the input.
    std::vector<float> Run(long n, const std::function<float(int, long)>& signal, int call = 512)
    {
        std::vector<float> out;
        out.reserve(std::size_t(n));
        // Sized once to `call`. A shorter last call leaves its tail unused, and only the first
        // count samples are appended.
        std::vector<float> chunk(static_cast<std::size_t>(call));
        // Splits n into calls of `call` samples. For example, n = 70000 with call = 333 gives 210
        // full calls and a last call of 70.
        for (long done = 0; done < n; done += call) {
            const int count = int(std::min<long>(call, n - done));
            for (int k = 0; k < 8; ++k) {
                m_in[std::size_t(k)].resize(std::size_t(count));
                for (int i = 0; i < count; ++i)
                    m_in[std::size_t(k)][std::size_t(i)] = signal(k, m_time + i);
                m_pointers[std::size_t(k)] = m_in[std::size_t(k)].data();
            }
            float* outputs[1] = {chunk.data()};
            // Each call must return 8, the channel count passed in, and writes one mono output
            // into chunk.
            EXPECT_EQ(core.Process(m_pointers.data(), outputs, 8, count, active, meters), 8);
            out.insert(out.end(), chunk.begin(), chunk.begin() + count);
            m_time += count;
        }
        return out;
    }

    VTDAutoMixProcessor core;
    unsigned char active[8];
    CVTXPeakMeter meters[8];

private:
    long m_time = 0;
    std::vector<std::vector<float>> m_in;
    std::vector<const float*> m_pointers;
};

std::function<float(int, long)> Levels(std::vector<float> dc)
{
    // Padding with zeros makes Levels({}) silence on all eight channels. Each channel's value is
    // constant over time.
    dc.resize(8, 0.0f);
    return [dc](int k, long) { return dc[std::size_t(k)]; };
}

// The output stage as the core configures it, for a reference output.
VTDGainFollower ReferenceFollower(float rate)
{
    // The returned follower is the reference: for each sample, its Process(y, true) gain times y
    // must equal the core's output exactly.
    VTDGainFollower f;
    f.Configure(1e-6f, 3000.0f, 5000.0f, Factor(12.0f), rate, 0.001f);
    return f;
}

TEST(AutoMixCore, BlockLengthAndOneBlockDelayAtEveryRate)
{
    const struct {
        unsigned rate;
        int m;
    } cases[] = {{44100, 32}, {48000, 35}, {88200, 64}, {96000, 70}, {192000, 140}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(VTDAutoMixProcessor::BlockLength(c.rate), c.m);
        CoreRun run(c.rate);
        // An impulse of 1.0 on channel 0 at sample 0 must come out only at sample m, one block
        // later, scaled by the follower's first gain.
        const std::vector<float> out = run.Run(4 * c.m, [](int k, long i) { return k == 0 && i == 0 ? 1.0f : 0.0f; });
        EXPECT_EQ(run.core.GetBlockLength(), c.m);
        VTDGainFollower reference = ReferenceFollower(float(c.rate));
        const float expected = reference.Process(1.0f, true) * 1.0f;
        for (int i = 0; i < 4 * c.m; ++i)
            ASSERT_EQ(out[std::size_t(i)], i == c.m ? expected : 0.0f) << "sample " << i;
        // Rules out a near-zero reference, so the exact match above shows the delayed sample
        // really carries gain.
        EXPECT_GT(expected, 0.2f);
    }
}

TEST(AutoMixCore, OneLiveChannelPassesAtUnityThroughTheOutputStage)
{
    // Channel 0 live, channel 1 at −86 dBFS: below the live level, so it
    // passes too, at unity, and the sum goes through the output stage.
    CoreRun run(48000);
    auto signal = [](int k, long i) {
        if (k == 0)
            return 0.05f * std::sin(float(i) * 0.01f);
        return k == 1 ? 5e-5f : 0.0f;
    };
    const long n = 48000;
    const std::vector<float> out = run.Run(n, signal, 480);
    EXPECT_EQ(run.core.GetActiveChannelCount(), 1);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(run.core.GetChannelGain(k), 1.0f);
    VTDGainFollower reference = ReferenceFollower(48000.0f);
    for (long i = 0; i < n; ++i) {
        // The output lags the summed input by one 35-sample block, and the first 35 samples are
        // zero. Equality is exact, so the reference must repeat the core's float arithmetic sample
        // for sample.
        const float y = i < 35 ? 0.0f : signal(0, i - 35) + signal(1, i - 35);
        ASSERT_EQ(out[std::size_t(i)], reference.Process(y, true) * y) << "sample " << i;
    }
}

TEST(AutoMixCore, LiveChannelsShareTheCeilingAndSilentOnesAreMuted)
{
    const struct {
        std::vector<float> dc;
        int live;
    } cases[] = {
        {{0.1f, 0.1f}, 2},
        {{0.01f, 0.01f, 5e-5f}, 2},
        {{0.2f, 0.05f, 0.01f, 0.0f, 0.3f}, 4},
        {{0.5f, 0.0003f}, 2},  // the quiet one would need more than +40 dB
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dc.size());
        CoreRun run(48000);
        run.Run(48000, Levels(c.dc));
        const VTDAutoMixProcessor& core = run.core;
        ASSERT_EQ(core.GetActiveChannelCount(), c.live);
        for (int k = 0; k < 8; ++k) {
            const float dc = k < int(c.dc.size()) ? c.dc[std::size_t(k)] : 0.0f;
            // Channels above 1e-4 are the live ones. The 5e-5 and 0.0 inputs are not, which is why
            // the live counts above exclude them.
            if (dc > 1e-4f) {
                EXPECT_NEAR(core.GetChannelLevel(k), dc, dc * 0.002f) << k;
                // Gain law: ceiling / (live × level), capped at 100. In the last case, 0.251 / (2
                // × 0.0003) ≈ 418 is over the cap, so that channel gets 100.
                const float law = kCeiling12 / (float(c.live) * core.GetChannelLevel(k));
                EXPECT_TRUE(core.IsChannelOn(k)) << k;
                EXPECT_EQ(core.GetChannelGain(k), std::min(100.0f, law)) << k;
                // The meter shows the channel after its gain. Channels that are off must show a
                // block peak of exactly zero.
                EXPECT_NEAR(run.meters[k].blockPeak, core.GetChannelGain(k) * dc, 1e-6f) << k;
            } else {
                EXPECT_FALSE(core.IsChannelOn(k)) << k;
                EXPECT_EQ(run.meters[k].blockPeak, 0.0f) << k;
            }
        }
    }
    // Two equal channels at L: each gets c / (2L); the cap is exactly 100.
    CoreRun equal(48000);
    equal.Run(48000, Levels({0.1f, 0.1f}));
    EXPECT_NEAR(equal.core.GetChannelGain(0), kCeiling12 / 0.2f, kCeiling12 / 0.2f * 0.002f);
    CoreRun capped(48000);
    capped.Run(48000, Levels({0.5f, 0.0003f}));
    EXPECT_EQ(capped.core.GetChannelGain(1), 100.0f);
}

TEST(AutoMixCore, MetersOfInactiveChannelsKeepTheirLastPeak)
{
    CoreRun run(48000);
    run.Run(4800, Levels({0.1f, 0.1f}));
    const float kept = run.meters[1].blockPeak;
    ASSERT_GT(kept, 0.0f);
    // With active[1] cleared, its meter keeps the old peak even though its input triples, while
    // channel 0 keeps metering.
    run.active[1] = 0;
    run.Run(4800, Levels({0.1f, 0.3f}));
    EXPECT_EQ(run.meters[1].blockPeak, kept);
    EXPECT_NE(run.meters[0].blockPeak, 0.0f);
}

TEST(AutoMixCore, DetectorRisesByTheAttackAndFallsByTheReleaseTakingXAway)
{
    VTDLevelDetector d;
    d.Configure(0.1f, 90.0f, 48000.0f);
    const float a = VTDTimeCoefficient(0.1f, 48000.0f);
    const float r = VTDTimeCoefficient(90.0f, 48000.0f);
    // The coefficients follow 1 − exp(−2.2 / samples): 0.1 ms at 48000 is 4.8 samples, and 90 ms
    // is 4320.
    EXPECT_NEAR(a, 1.0 - std::exp(-2.2 / 4.8), 1e-6);
    EXPECT_NEAR(r, 1.0 - std::exp(-2.2 / 4320.0), 1e-7);
    const struct {
        float x, level, expected;
    } cases[] = {
        {0.5f, 0.1f, (1.0f - a) * 0.1f + a * 0.5f},
        {0.1f, 0.5f, (1.0f - r) * 0.5f - r * 0.1f},  // not + r × x
        {0.0f, 0.5f, (1.0f - r) * 0.5f},
        {0.0f, 1.0e-5f, 0.0f},
        {0.0f, 1.00001e-5f, 0.0f},
        {1e-5f, 0.0f, 0.0f},
    };
    // The last three cases come out at or below 1e-5 (for example a × 1e-5 ≈ 0.37e-5), and each is
    // expected as exactly 0.
    for (const auto& c : cases)
        EXPECT_EQ(d.Detect(c.x, c.level), c.expected) << c.x << " " << c.level;
}

TEST(AutoMixCore, LevelOfAChannelFallingSilentDecaysThenSnapsToZero)
{
    CoreRun run(48000);
    // 35 × 1372 = 48020 samples, whole blocks only. Each later 35-sample call therefore completes
    // exactly one block and updates the level once.
    run.Run(35 * 1372, Levels({0.01f}));  // whole blocks: each later call is one block
    const float r = VTDTimeCoefficient(90.0f, 48000.0f);
    float previous = run.core.GetChannelLevel(0);
    ASSERT_GT(previous, 0.009f);
    // Each silent block must multiply the level by exactly (1 − r). When it hits 0, the decayed
    // value must have been at most 1e-5. The 20000 bound only stops a level that never reaches
    // zero.
    for (int block = 0; block < 20000 && previous > 0.0f; ++block) {
        run.Run(35, Levels({}), 35);
        const float level = run.core.GetChannelLevel(0);
        if (level == 0.0f)
            EXPECT_LE((1.0f - r) * previous, 1e-5f);
        else
            ASSERT_EQ(level, (1.0f - r) * previous);
        previous = level;
    }
    EXPECT_EQ(previous, 0.0f);
}

TEST(AutoMixCore, OutputStageRaisesASteadySignalToTheCeilingAndFreezesOnQuietOnes)
{
    CoreRun rising(48000);
    // 0.002 is about −54 dBFS. Over 20 s the output climbs to kCeiling12, and it never falls
    // between points 4800 samples apart.
    const std::vector<float> out = rising.Run(20 * 48000, Levels({0.002f}), 4800);
    EXPECT_GT(out[48000], 0.002f);
    EXPECT_LT(out[48000], 0.0035f);  // slowly: about +4 dB after one second
    EXPECT_NEAR(out.back(), kCeiling12, kCeiling12 * 0.01f);
    for (std::size_t i = 48000; i < out.size(); i += 4800)
        ASSERT_GE(out[i], out[i - 4800]);

    CoreRun frozen(48000);
    // At 0.001 the output gain stays at exactly 1, and the input passes unchanged.
    const std::vector<float> same = frozen.Run(48000, Levels({0.001f}));
    EXPECT_EQ(frozen.core.GetOutputGain(), 1.0f);
    EXPECT_EQ(same.back(), 0.001f);
}

TEST(AutoMixCore, HeadroomChangeActsFromTheNextCallAndRestartsTheOutputGain)
{
    CoreRun run(48000);
    run.Run(48000, Levels({0.002f}));
    const float raised = run.core.GetOutputGain();
    ASSERT_GT(raised, 1.1f);
    // SetHeadroom leaves the current gain untouched. The next Process restarts the follower with
    // the new factor, so after one sample it matches a freshly configured follower.
    run.core.SetHeadroom(6.0f);
    EXPECT_EQ(run.core.GetOutputGain(), raised);
    run.Run(1, Levels({0.002f}), 1);
    VTDGainFollower restarted;
    restarted.Configure(1e-6f, 3000.0f, 5000.0f, run.core.GetHeadroomFactor(), 48000.0f, 0.001f);
    EXPECT_EQ(run.core.GetOutputGain(), restarted.Process(0.002f, true));

    // The gain law takes the new ceiling from then on.
    CoreRun two(48000);
    two.Run(48000, Levels({0.1f, 0.1f}));
    two.core.SetHeadroom(6.0f);
    two.Run(4800, Levels({0.1f, 0.1f}));
    // With 6 dB the ceiling is 1 − Factor(6) ≈ 0.501. Two channels at 0.1 each get about 2.5, well
    // under the cap.
    EXPECT_EQ(two.core.GetChannelGain(0), (1.0f - Factor(6.0f)) / (2.0f * two.core.GetChannelLevel(0)));
}

TEST(AutoMixCore, LongCallsAreNotCutAndCallSizesDoNotChangeTheResult)
{
    auto signal = [](int k, long i) { return (k + 1) * 0.01f * std::sin(float(i) * (0.001f + 0.0007f * float(k))); };
    CoreRun whole(48000);
    // 70000 samples is exactly 2000 blocks of 35. Identical outputs show that one long call is
    // processed in full and that state carries across 333-sample calls unchanged.
    const std::vector<float> one = whole.Run(70000, signal, 70000);
    CoreRun parts(48000);
    const std::vector<float> many = parts.Run(70000, signal, 333);
    ASSERT_EQ(one.size(), 70000u);
    EXPECT_EQ(one, many);
    EXPECT_NE(one[69999], 0.0f);
}

TEST(AutoMixCore, RateChangeMidBlockRestartsAShorterBlockAndKeepsALongerOne)
{
    CoreRun run(192000);
    run.Run(100, Levels({0.1f}), 100);
    ASSERT_EQ(run.core.GetBlockPosition(), 100);
    // At 192000 the block is 140 and the position is 100. The new length, 35, is below that
    // position, so the block restarts and one sample leaves the position at 1.
    run.core.SetSampleRate(48000);
    run.Run(1, Levels({0.1f}), 1);
    EXPECT_EQ(run.core.GetBlockLength(), 35);
    EXPECT_EQ(run.core.GetBlockPosition(), 1);
    run.Run(4800, Levels({0.1f}));

    run.Run(20, Levels({0.1f}), 20);
    const int position = run.core.GetBlockPosition();
    // Going back to 192000 (block 140) keeps the current position, which is below 140, and one
    // sample advances it by one.
    run.core.SetSampleRate(192000);
    run.Run(1, Levels({0.1f}), 1);
    EXPECT_EQ(run.core.GetBlockLength(), 140);
    EXPECT_EQ(run.core.GetBlockPosition(), position + 1);
    run.Run(4800, Levels({0.1f}));
    EXPECT_EQ(run.core.GetActiveChannelCount(), 1);
}

}  // namespace
