// The compressor's engine: the static curve of both knees, the smoothing and
// its time constants, the detector, and the engine's parameter handling,
// switches, channel counts and block lengths.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "VTXKestrinEngine.h"

using namespace Veltrix;

namespace {

// Sample rate shared by every test; a time converts as ms x 0.001 x 48000, so 4 ms is 192 samples.
constexpr double kFs = 48000;

// dB of a linear amplitude: 0.5 gives about -6.02.
double Db(double linear) { return 20 * std::log10(linear); }

// Builds an active gain computer at kFs with no makeup. Knee 1 selects the hard curve and 0 the
// soft one, as the cases below use them.
CVTXKestrinGainComputer Computer(float threshold, float ratio, float knee, float attack = 4, float release = 200)
{
    CVTXKestrinGainComputer g;
    g.fs = float(kFs);
    g.active = true;
    g.SetAttack(attack);
    g.SetRelease(release);
    g.SetThreshold(threshold);
    g.SetRatio(ratio);
    g.SetMakeup(0);
    g.SetKnee(knee);
    return g;
}

// The gain after n samples at a constant level u (input 1.0, so the output is the gain).
float SettledGain(CVTXKestrinGainComputer& g, float u, int n = 48000)
{
    // Every sample sees the same level, so after n samples the smoothing has settled and the last
    // output is the gain itself.
    const std::size_t size = static_cast<std::size_t>(n);
    std::vector<float> level(size, u), in(size, 1.0f), out(size), gain(size);
    g.ProcessBlock(in.data(), out.data(), level.data(), n, gain.data());
    return out.back();
}

TEST(KestrinGainComputer, StaticCurveOfBothKnees)
{
    const float T = -20;
    // Expected values apply the ratio-5 slope (1 - 1/5) x overshoot, so 10 dB over gives -8 dB.
    // The soft knee spans the threshold ±5 dB with reduction 0.8 x (x - (T - 5))² / 20, giving -1
    // dB at the threshold and -4 dB at the knee end. Ratio 20 gives 0.95 x 10 = -9.5 dB.
    const struct {
        const char* name;
        float knee, ratio, level;
        double dB;
    } cases[] = {
        {"hard, at the threshold", 1, 5, T, 0.0},
        {"hard, 1 dB over", 1, 5, T + 1, -0.8},
        {"hard, 10 dB over", 1, 5, T + 10, -8.0},
        {"hard, below", 1, 5, T - 3, 0.0},
        {"soft, knee start", 0, 5, T - 5, 0.0},
        {"soft, threshold", 0, 5, T, -1.0},
        {"soft, knee end", 0, 5, T + 5, -4.0},
        {"soft, above the knee", 0, 5, T + 10, -8.0},
        {"soft, below the knee", 0, 5, T - 8, 0.0},
        {"ratio 1", 0, 1, T + 20, 0.0},
        {"ratio 20, hard", 1, 20, T + 10, -9.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVTXKestrinGainComputer g = Computer(T, c.ratio, c.knee);
        EXPECT_NEAR(Db(g.StaticGain(c.level)), c.dB, 1e-5);
        // Smoothed, the gain settles at v cA / (1 - aA) when it fell (slightly
        // above v), at v cR / (1 - aR) when it rose.
        const double v = g.StaticGain(c.level);
        const bool falls = v < 1.0;
        const double settle = falls ? g.cA / (1.0 - g.aA) : g.cR / (1.0 - g.aR);
        // The runs cover about 104 attack time constants (20000 / 192) or about 21 release ones
        // (200000 / 9600), enough to reach the fixed point within 0.002 dB.
        EXPECT_NEAR(Db(SettledGain(g, c.level, falls ? 20000 : 200000)), Db(v * settle), 2e-3);
    }
}

TEST(KestrinGainComputer, CoefficientsFromTheSetters)
{
    // Threshold -12, ratio 4 and a soft knee give s = 1 - 1/4 and a knee from -17 to -7. c, d and
    // e are the terms of -s (x - lo)² / 20 multiplied out: -s/20, s lo / 10 and -s lo² / 20.
    CVTXKestrinGainComputer g = Computer(-12, 4, 0, 4, 200);
    // N = ms * 0.001 * fs samples.
    EXPECT_FLOAT_EQ(g.cA, float(1.0 / 192));
    EXPECT_FLOAT_EQ(g.aA, float(std::exp(-1.0 / 192)));
    EXPECT_FLOAT_EQ(g.cR, float(1.0 / 9600));
    EXPECT_FLOAT_EQ(g.aR, float(std::exp(-1.0 / 9600)));
    EXPECT_FLOAT_EQ(g.s, 0.75f);
    EXPECT_FLOAT_EQ(g.lo, -17.0f);
    EXPECT_FLOAT_EQ(g.hi, -7.0f);
    EXPECT_FLOAT_EQ(g.c, -0.75f / 20);
    EXPECT_FLOAT_EQ(g.d, 0.75f * -17.0f / 10);
    EXPECT_FLOAT_EQ(g.e, -289.0f * 0.75f / 20);
    g.SetMakeup(6);
    // 6 dB of makeup is the linear factor 10^(6/20) = 10^0.3, about 1.995.
    EXPECT_FLOAT_EQ(g.m, float(std::pow(10.0, 0.3)));
}

// Samples until the gain has covered 1 - 1/e of its way to where it settles.
int TimeConstant(CVTXKestrinGainComputer& g, float from, float to)
{
    // The first run settles the state at from's gain. Then one sample per call counts until the
    // state g passes the 63.2% mark; -1 means it never did within a million samples.
    SettledGain(g, from, 400000);
    const double start = g.g;
    const double v = g.StaticGain(to);
    // Uses the same fixed point as StaticCurveOfBothKnees: attack coefficients when the gain
    // falls, release ones when it rises.
    const double end = v * (v < start ? g.cA / (1.0 - g.aA) : g.cR / (1.0 - g.aR));
    const double mark = start + (end - start) * (1 - std::exp(-1.0));
    std::vector<float> in(1, 1.0f), out(1), gain(1), level(1, to);
    for (int n = 1; n < 1000000; ++n) {
        g.ProcessBlock(in.data(), out.data(), level.data(), 1, gain.data());
        if ((end < start) ? g.g <= mark : g.g >= mark)
            return n;
    }
    return -1;
}

TEST(KestrinGainComputer, AttackAndReleaseTimeConstantsOnALevelStep)
{
    const struct {
        float attack, release;
    } cases[] = {{4, 200}, {0.2f, 20}, {50, 2000}};
    for (const auto& c : cases) {
        CVTXKestrinGainComputer g = Computer(-20, 5, 1, c.attack, c.release);
        const double attackSamples = c.attack * 0.001 * kFs, releaseSamples = c.release * 0.001 * kFs;
        // The recursion's own time constants: -1 / ln(a) with the stored
        // single-precision a, within 1% of the parameter's (single precision
        // cannot hold exp(-1/N) closer for the longest times).
        const double attackOwn = -1.0 / std::log(double(g.aA)), releaseOwn = -1.0 / std::log(double(g.aR));
        EXPECT_NEAR(attackOwn, attackSamples, attackSamples * 0.01);
        EXPECT_NEAR(releaseOwn, releaseSamples, releaseSamples * 0.01);
        // Up 20 dB over the threshold, then back below it; the single-precision
        // state rounds a little on each of the longest runs.
        EXPECT_NEAR(TimeConstant(g, -40, 0), attackOwn, 1 + attackOwn * 0.005) << "attack " << c.attack;
        EXPECT_NEAR(TimeConstant(g, 0, -40), releaseOwn, 1 + releaseOwn * 0.005) << "release " << c.release;
    }
}

TEST(KestrinDetector, CoefficientsSilenceAndPeakLevel)
{
    CVTXKestrinDetector d;
    d.Prepare(float(kFs));
    // kA and kR are 1 - exp(-2.2 T / τ) with T = 1/48000 and the 4.5 ms and 50 ms times, all
    // formed from float values so they compare at float precision.
    const double t = -2.2 * double(1.0f / float(kFs));
    EXPECT_FLOAT_EQ(d.kA, float(1 - std::exp(t / double(0.0045f))));
    EXPECT_FLOAT_EQ(d.kR, float(1 - std::exp(t / double(0.05f))));

    float env = 0;
    std::vector<float> silence(64, 0.0f), level(64);
    d.ProcessBlock(silence.data(), level.data(), env, 64);
    // Silence reads as a floor of -180 dB rather than minus infinity.
    EXPECT_NEAR(level.back(), -180.0f, 1e-3f);

    // A steady tone reads near its peak; the envelope carries across blocks.
    std::vector<float> tone(4800), levels(4800);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.5 * std::sin(2 * M_PI * 1000 * double(i) / kFs));
    d.ProcessBlock(tone.data(), levels.data(), env, 2400);
    d.ProcessBlock(tone.data() + 2400, levels.data() + 2400, env, 2400);
    EXPECT_NEAR(levels.back(), Db(0.5), 0.5);
}

// ------------------------------------------------------------------ engine

struct Block {
    // Every channel gets the same input, and outputs are pre-filled with 7.0 so any sample the
    // engine did not write can be detected.
    Block(int channels, int n, const std::vector<float>& signal, float fill = 7.0f)
        : in(std::size_t(channels), signal), out(std::size_t(channels), std::vector<float>(std::size_t(n), fill))
    {
        for (int c = 0; c < channels; ++c) {
            inPtr.push_back(in[std::size_t(c)].data());
            outPtr.push_back(out[std::size_t(c)].data());
        }
    }
    // The length passed is the input's length; available is how many channel pointers are handed
    // over and should match the Block's channel count.
    void Run(CVTXKestrinEngine& e, int available = 8) { e.Process(inPtr.data(), outPtr.data(), available, int(in[0].size())); }
    std::vector<std::vector<float>> in, out;
    std::vector<const float*> inPtr;
    std::vector<float*> outPtr;
};

// A constant level given in dB, as linear amplitude: -20 dB gives 0.1.
std::vector<float> Constant(int n, double dB) { return std::vector<float>(std::size_t(n), float(std::pow(10.0, dB / 20))); }

CVTXKestrinEngine Engine(int block = 512)
{
    CVTXKestrinEngine e(kFs, block, 8);
    e.SetBlockSize(block);
    return e;
}

// Converts through the engine's own parameter table, so tests can state values in milliseconds or
// dB.
double Normalized(std::int32_t id, double plain)
{
    return VTXKestrinParameters().at(id).ToNormalized(plain);
}

TEST(KestrinEngine, SettlesOnTheStaticCurveForALevel)
{
    // Hard knee, threshold -20 dB, ratio 5: 1 dB over gives -0.8 dB and the
    // smoothing's small excess; the detector's ripple stays within 0.1 dB.
    CVTXKestrinEngine e = Engine();
    e.SetParameter(kKestrinThresholdId, Normalized(kKestrinThresholdId, -20));
    e.SetParameter(kKestrinKneeId, 1);
    const std::vector<float> signal = Constant(512, -19);
    // 200 blocks of 512 samples are 102400 samples, about 2.1 s, long enough to settle; only the
    // last block is checked.
    for (int i = 0; i < 200; ++i) {
        Block b(1, 512, signal);
        b.Run(e, 1);
        if (i == 199)
            EXPECT_NEAR(Db(b.out[0].back() / signal[0]), -0.8, 0.1);
    }
}

TEST(KestrinEngine, AFreshEngineStartsAtFullLevel)
{
    // Below the threshold from the first sample on: no fade in from silence.
    CVTXKestrinEngine e = Engine();
    // Every sample on all 8 channels must equal the input within 0.01 dB, including sample 0.
    Block b(8, 512, Constant(512, -30));
    b.Run(e);
    for (int c = 0; c < 8; ++c)
        for (float y : b.out[std::size_t(c)])
            ASSERT_NEAR(Db(y / b.in[0][0]), 0.0, 0.01);
}

TEST(KestrinEngine, InactiveCopiesAndFreezesTheGainBypassFreezesEverything)
{
    CVTXKestrinEngine e = Engine();
    e.SetParameter(kKestrinMakeupId, 1.0);  // +10 dB makeup must not apply when inactive
    const std::vector<float> loud = Constant(512, -1);
    // 20 blocks at -1 dB push the gain state below 0.9 before the engine is switched off.
    for (int i = 0; i < 20; ++i) {
        Block b(8, 512, loud);
        b.Run(e);
    }
    const float gain = e.GainComputer(0).g;
    ASSERT_LT(gain, 0.9f);

    e.SetParameter(kKestrinActiveId, 0);
    Block inactive(8, 512, Constant(512, -40));
    inactive.Run(e);
    // Inactive output equals the input bit for bit, and the gain state stays where it was.
    EXPECT_EQ(inactive.out, inactive.in);
    EXPECT_EQ(e.GainComputer(0).g, gain);

    // Switched on again it continues from the frozen gain.
    e.SetParameter(kKestrinActiveId, 1);
    Block again(8, 512, loud);
    again.Run(e);
    // The first output sample is the frozen gain times the +10 dB makeup, 10^(10/20) ≈ 3.16, so
    // smoothing resumes from the frozen state.
    EXPECT_NEAR(again.out[0][0] / loud[0], gain * std::pow(10.0f, 0.5f), 0.05f);

    // Bypass also passes the input through unchanged and keeps the gain state, even with the
    // engine active.
    e.SetParameter(kKestrinBypassId, 1);
    const float frozen = e.GainComputer(0).g;
    Block bypassed(8, 512, Constant(512, -60));
    bypassed.Run(e);
    EXPECT_EQ(bypassed.out, bypassed.in);
    EXPECT_EQ(e.GainComputer(0).g, frozen);
}

TEST(KestrinEngine, ParameterChangesWithinTheDeadBandAreNotApplied)
{
    CVTXKestrinEngine e = Engine();
    Block(8, 16, Constant(16, -40)).Run(e);
    const float cA = e.GainComputer(0).cA;
    const struct {
        double attackMs;
        bool applied;
    } steps[] = {{4.004, false}, {4.1, true}, {4.104, false}, {4.2, true}};
    float last = cA;
    for (const auto& s : steps) {
        e.SetParameter(kKestrinAttackId, Normalized(kKestrinAttackId, s.attackMs));
        Block(8, 16, Constant(16, -40)).Run(e);
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(e.GainComputer(c).cA != last, s.applied) << s.attackMs << " ms, channel " << c;
        last = e.GainComputer(0).cA;
    }
    // The applied attack is the float 4.2 ms at 48 kHz, about 201.6 samples.
    EXPECT_FLOAT_EQ(last, float(1.0 / (double(float(4.2)) * 0.001 * kFs)));
    // An id outside the table changes nothing.
    e.SetParameter(42, 1.0);
    Block(8, 16, Constant(16, -40)).Run(e);
    EXPECT_EQ(e.GainComputer(0).cA, last);
}

TEST(KestrinEngine, ARateChangeReachesOnlyTheDetectorAtOnce)
{
    CVTXKestrinEngine e(44100, 512, 8);
    e.SetBlockSize(512);
    Block(8, 64, Constant(64, -40)).Run(e);
    const float cA = e.GainComputer(0).cA;
    // At 44100 Hz the 4 ms attack is 176.4 samples.
    EXPECT_FLOAT_EQ(cA, float(1.0 / (4.0 * 0.001 * 44100)));
    // After the rate change the detector matches one prepared at 48 kHz at once. The gain computer
    // keeps its 44.1 kHz attack until the attack parameter changes; then 5 ms gives 240 samples at
    // 48 kHz.
    e.SetFormat(48000, 512);
    Block(8, 64, Constant(64, -40)).Run(e);
    CVTXKestrinDetector at48;
    at48.Prepare(48000.0f);
    EXPECT_EQ(e.Detector().kA, at48.kA);
    EXPECT_EQ(e.GainComputer(0).cA, cA);
    e.SetParameter(kKestrinAttackId, Normalized(kKestrinAttackId, 5));
    Block(8, 64, Constant(64, -40)).Run(e);
    EXPECT_FLOAT_EQ(e.GainComputer(0).cA, float(1.0 / (double(float(5.0)) * 0.001 * 48000)));
}

TEST(KestrinEngine, ChannelCountsAndEmptyBlocks)
{
    CVTXKestrinEngine e = Engine();
    e.SetChannelCount(3);
    // 9 is more channels than the engine accepts, so the count stays 3.
    e.SetChannelCount(9);  // ignored
    EXPECT_EQ(e.ChannelCount(), 3);
    Block three(8, 64, Constant(64, -10));
    three.Run(e);
    // Channels 0 to 2 are processed, while 3 to 7 keep their fill value.
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(three.out[std::size_t(c)][0] == 7.0f, c >= 3) << c;

    e.SetChannelCount(0);
    Block none(8, 64, Constant(64, -10));
    none.Run(e);
    for (const auto& channel : none.out)
        for (float y : channel)
            ASSERT_EQ(y, 7.0f);

    e.SetChannelCount(8);
    const float gain = e.GainComputer(0).g;
    Block empty(8, 64, Constant(64, 0));
    // A zero-length call writes nothing and leaves the gain state untouched.
    e.Process(empty.inPtr.data(), empty.outPtr.data(), 8, 0);
    EXPECT_EQ(empty.out[0][0], 7.0f);
    EXPECT_EQ(e.GainComputer(0).g, gain);
}

TEST(KestrinEngine, ABlockLongerThanItsBuffersGoesThroughInParts)
{
    std::vector<float> signal(1000);
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] = float(0.9 * std::sin(double(i) * 0.05));
    // Both engines have 64-sample buffers. One gets all 1000 samples at once, the other 15 blocks
    // of 64 and a final 40, and their outputs must match exactly.
    CVTXKestrinEngine whole = Engine(64), parts = Engine(64);
    Block b(2, 1000, signal);
    b.Run(whole, 2);
    std::vector<float> joined;
    for (int offset = 0; offset < 1000; offset += 64) {
        const int n = std::min(64, 1000 - offset);
        Block p(2, n, std::vector<float>(signal.begin() + offset, signal.begin() + offset + n));
        p.Run(parts, 2);
        joined.insert(joined.end(), p.out[0].begin(), p.out[0].end());
    }
    EXPECT_EQ(b.out[0], joined);
}

TEST(KestrinEngine, InPlaceBuffersGiveTheSameOutput)
{
    const std::vector<float> signal = Constant(256, -3);
    CVTXKestrinEngine a = Engine(), b = Engine();
    Block separate(1, 256, signal);
    separate.Run(a, 1);
    std::vector<float> same = signal;
    float* p = same.data();
    const float* q = same.data();
    // Input and output are the same buffer, and the result must equal processing into separate
    // buffers.
    b.Process(&q, &p, 1, 256);
    EXPECT_EQ(same, separate.out[0]);
}

}  // namespace
