/*
 * Checks the sample-rate converter CVTXOverSampling<float> only through its public calls. It
 * covers the reduced L/M factors and 5·L-tap filter chosen for each rate pair, the exact
 * windowed-sinc coefficients, and the input counts GetInputFrameCount asks for per output block.
 * It also checks that Process carries phase and delay line from one call to the next. Sine builds
 * float test tones, and ConvertAll pushes a whole buffer through one Process call into a vector
 * sized from L and M, then trims it to the count returned. The last test measures a converted tone
 * by its zero crossings and by a least-squares fit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <set>
#include <vector>

#include "VTXOverSampling.h"

using Veltrix::CVTXOverSampling;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Sample i holds amplitude·sin(2π·frequency·i/rate), computed in double and only then narrowed to
// float.
std::vector<float> Sine(double frequency, double rate, double amplitude, size_t count)
{
    std::vector<float> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * frequency * static_cast<double>(i) / rate));
    return out;
}

std::vector<float> ConvertAll(CVTXOverSampling<float>& src, const std::vector<float>& in)
{
    // Room for every output one call can give: inputs plus one, times L/M, plus two. For 7 inputs
    // at 1/1 that is 10 slots, of which 8 are used.
    std::vector<float> out(static_cast<size_t>((in.size() + 1) * src.GetL() / src.GetM() + 2));
    // Process returns how many outputs it wrote, and the vector shrinks to that count.
    out.resize(static_cast<size_t>(src.Process(in.data(), static_cast<int>(in.size()), out.data())));
    return out;
}

}  // namespace

TEST(OverSampling, FactorsAndFilterLengthFollowTheRates)
{
    struct Case {
        int in, out, l, m;
    };
    // Each pair is the output/input ratio in lowest terms, e.g. 48000/44100 reduces to 160/147,
    // and equal rates give 1/1. The last row, with input rate 0, expects 44100 and 1 as they
    // stand.
    const Case cases[] = {
        {44100, 48000, 160, 147}, {22050, 44100, 2, 1}, {16000, 48000, 3, 1},
        {48000, 44100, 147, 160}, {48000, 48000, 1, 1}, {0, 44100, 44100, 1},
    };
    for (const Case& c : cases) {
        CVTXOverSampling<float> src(c.in, c.out);
        EXPECT_EQ(src.GetL(), c.l) << c.in << " -> " << c.out;
        EXPECT_EQ(src.GetM(), c.m) << c.in << " -> " << c.out;
        // Five taps per output phase: 800 taps for 160/147 and 5 for 1/1.
        EXPECT_EQ(src.GetCoefficients().size(), static_cast<size_t>(5 * c.l)) << c.in << " -> " << c.out;
    }
}

// The least-squares design of flat bands is the truncated ideal low-pass; after
// the Hamming window and the gain L it must match the closed form, for an even
// (800) and an odd (15) number of taps.
TEST(OverSampling, CoefficientsAreTheWindowedIdealLowPass)
{
    const std::pair<int, int> rates[] = {{44100, 48000}, {16000, 48000}, {48000, 44100}};
    for (const auto& r : rates) {
        CVTXOverSampling<float> src(r.first, r.second);
        const int l = src.GetL();
        const int n = 5 * l;
        // Cut-off as a fraction of the upsampled rate, set by the larger factor: for 44100 to
        // 48000 it is 0.5/160 = 0.003125.
        const double fc = 0.5 / std::max(src.GetL(), src.GetM());
        const std::vector<float>& h = src.GetCoefficients();
        for (int i = 0; i < n; ++i) {
            // Offset from the filter centre scaled by the cut-off. With 800 taps the centre lies
            // at 399.5, between two taps, so x is never 0. With 15 taps tap 7 sits on the centre
            // and takes the sinc limit 1.
            const double x = 2.0 * fc * (i - (n - 1) / 2.0);
            const double sinc = x == 0.0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
            const double w = 0.54 - 0.46 * std::cos(2.0 * kPi * i / (n - 1));
            // The 1e-5 tolerance allows for the taps being stored as float.
            ASSERT_NEAR(h[static_cast<size_t>(i)], 2.0 * fc * sinc * w * l, 1e-5)
                << r.first << " -> " << r.second << " tap " << i;
        }
        // The taps of one input sample sum to about 1 in every phase: unity gain.
        double sum = std::accumulate(h.begin(), h.end(), 0.0);
        // Spread over L phases with gain L, the sum of all taps divided by L is the gain at DC,
        // and 3% allows for the truncation.
        EXPECT_NEAR(sum / l, 1.0, 0.03) << r.first << " -> " << r.second;
    }
}

TEST(OverSampling, EqualRatesDelayByTwoSamples)
{
    CVTXOverSampling<float> src(48000, 48000);
    const std::vector<float>& h = src.GetCoefficients();
    // With L = M = 1 the cut-off is 0.5, so the sinc is zero at every integer offset but the
    // centre, where the Hamming window is 0.54 + 0.46 = 1. Only tap 2 is nonzero.
    const float expected[] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(h[static_cast<size_t>(i)], expected[i], 1e-6) << "tap " << i;

    const std::vector<float> in = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
    const std::vector<float> out = ConvertAll(src, in);
    // One more output than inputs: three leading zeros, then in[k] at out[k + 3].
    ASSERT_EQ(out.size(), in.size() + 1);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(out[i], 0.0f, 1e-6) << i;
    for (size_t i = 3; i < out.size(); ++i)
        EXPECT_NEAR(out[i], in[i - 3], 1e-6) << i;
}

TEST(OverSampling, InputCountsPerBlockOfOutputs)
{
    {
        // Doubling: a fresh converter writes two outputs before its first input.
        CVTXOverSampling<float> src(22050, 44100);
        std::vector<float> in(256, 0.25f), out(600);
        // 512 outputs at ratio 2 would take 256 inputs; only the first block gets by with 255.
        EXPECT_EQ(src.GetInputFrameCount(512), 255);
        EXPECT_EQ(src.Process(in.data(), 255, out.data()), 512);
        for (int block = 0; block < 4; ++block) {
            EXPECT_EQ(src.GetInputFrameCount(512), 256);
            EXPECT_EQ(src.Process(in.data(), 256, out.data()), 512);
        }
    }
    {
        // Tripling: the last input of a block brings three outputs, one too many.
        CVTXOverSampling<float> src(16000, 48000);
        std::vector<float> in(171, 0.25f), out(600);
        // After this priming call a 512-output request takes 171 inputs again, and their 171·3 =
        // 513 outputs exceed it by one.
        src.Process(in.data(), 171, out.data());
        EXPECT_EQ(src.GetInputFrameCount(512), 171);
        EXPECT_EQ(src.Process(in.data(), 171, out.data()), 513);
    }
    {
        CVTXOverSampling<float> src(48000, 44100);
        std::vector<float> in(600, 0.25f), out(600);
        std::set<int> counts;
        for (int block = 0; block < 200; ++block) {
            // 48000 to 44100 needs 512·160/147 ≈ 557.3 inputs per block. The phase carried between
            // blocks makes the count vary, and each count must still yield at least 512 outputs.
            const int need = src.GetInputFrameCount(512);
            counts.insert(need);
            ASSERT_GE(src.Process(in.data(), need, out.data()), 512);
        }
        EXPECT_EQ(counts, (std::set<int>{556, 557, 558}));
    }
}

TEST(OverSampling, CountingLeavesTheConverterAsItWas)
{
    CVTXOverSampling<float> src(44100, 48000);
    // Zero and negative requests need no input.
    EXPECT_EQ(src.GetInputFrameCount(0), 0);
    EXPECT_EQ(src.GetInputFrameCount(-5), 0);
    const int first = src.GetInputFrameCount(512);
    EXPECT_EQ(src.GetInputFrameCount(512), first);
    std::vector<float> out(16);
    // An empty Process with a null input writes nothing and leaves the count for 512 unchanged.
    EXPECT_EQ(src.Process(nullptr, 0, out.data()), 0);
    EXPECT_EQ(src.GetInputFrameCount(512), first);
}

// Phase and delay line carry over between calls: any split of the input gives
// the same output as one call.
TEST(OverSampling, BlockSplitDoesNotChangeTheOutput)
{
    const std::vector<float> in = Sine(997.0, 44100.0, 0.8, 5000);
    CVTXOverSampling<float> whole(44100, 48000);
    const std::vector<float> expected = ConvertAll(whole, in);

    CVTXOverSampling<float> split(44100, 48000);
    std::vector<float> got;
    // The sizes repeat in a cycle and include 1, 3 and 147, so splits fall at many different
    // phases.
    const int sizes[] = {1, 7, 64, 147, 3, 500, 1000};
    size_t at = 0;
    for (size_t i = 0; at < in.size(); ++i) {
        const int n = std::min<int>(sizes[i % 7], static_cast<int>(in.size() - at));
        // Two outputs per input, plus slack, bound what a 160/147 ratio can give.
        std::vector<float> out(static_cast<size_t>(n + 2) * 2);
        const int w = split.Process(in.data() + at, n, out.data());
        got.insert(got.end(), out.begin(), out.begin() + w);
        at += static_cast<size_t>(n);
    }
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], expected[i]) << i;
}

// A 1 kHz sine at 44100 Hz converted to 48000 Hz: fitted frequency and level, and
// everything that is not the tone (images of the five-tap filter, noise) at
// least 50 dB below it.
TEST(OverSampling, SineKeepsFrequencyAndLevel)
{
    const double amplitude = 0.5;
    const std::vector<float> in = Sine(1000.0, 44100.0, amplitude, 44100 * 2);
    CVTXOverSampling<float> src(44100, 48000);
    const std::vector<float> out = ConvertAll(src, in);
    // 88200 inputs at 48000/44100 give about 96000 outputs.
    ASSERT_NEAR(static_cast<double>(out.size()), 96000.0, 3.0);

    // Steady part only: skip the filter's start.
    const size_t begin = 1000, end = 95000;
    // Frequency from the zero crossings.
    std::vector<double> crossings;
    for (size_t i = begin; i + 1 < end; ++i)
        if (out[i] <= 0.0f && out[i + 1] > 0.0f)
            crossings.push_back(static_cast<double>(i) + out[i] / (out[i] - out[i + 1]));
    ASSERT_GT(crossings.size(), 100u);
    // Mean spacing of rising crossings in output samples: 48 for 1 kHz at 48000 Hz.
    const double period = (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
    EXPECT_NEAR(48000.0 / period, 1000.0, 0.01);

    // Least-squares fit of a 1 kHz sine and cosine at the output rate.
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (size_t i = begin; i < end; ++i) {
        const double t = 2.0 * kPi * 1000.0 * static_cast<double>(i) / 48000.0;
        const double s = std::sin(t), c = std::cos(t), y = out[i];
        ss += s * s; cc += c * c; sc += s * c; ys += y * s; yc += y * c;
    }
    // The normal equations of the two-column fit are solved by Cramer's rule: a weights the sine
    // and b the cosine.
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    const double fitted = std::hypot(a, b);
    // The fitted peak must stay within 0.1 dB of the 0.5 put in.
    EXPECT_NEAR(20.0 * std::log10(fitted / amplitude), 0.0, 0.1);

    double residual = 0.0;
    for (size_t i = begin; i < end; ++i) {
        const double t = 2.0 * kPi * 1000.0 * static_cast<double>(i) / 48000.0;
        const double e = out[i] - (a * std::sin(t) + b * std::cos(t));
        residual += e * e;
    }
    const double residualRms = std::sqrt(residual / static_cast<double>(end - begin));
    // The RMS of a sine is its peak over √2.
    const double toneRms = fitted / std::sqrt(2.0);
    const double floorDb = 20.0 * std::log10(residualRms / toneRms);
    // Stored as a property in the Google Test report.
    RecordProperty("residual_db", std::to_string(floorDb));
    EXPECT_LT(floorDb, -50.0);
}
