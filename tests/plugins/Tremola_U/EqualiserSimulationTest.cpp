// One channel of the console equaliser: nothing before it is prepared, the
// band models' symmetries, the settings it refuses, and the engine around
// eight of them (preparation, resets, parameter changes, channel limits).

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "VTXSSL4000eEQSimulation.h"
#include "VTXTremolaEngine.h"

using namespace Veltrix;

namespace {

using Band = CVTXSSL4000eEQSimulation::Band;

// Sums only b[0..2] and a[0..2], so the result holds only for prototypes of order two or less.
double BandDb(Band band, double g, double hz, double fs = 48000)
{
    AnalogPolynomial n, d;
    CVTXSSL4000eEQSimulation::BandPrototype(band, g, n, d);
    const DigitalFilter f = BilinearTransform(n, d, fs);
    const std::complex<double> zInv = std::polar(1.0, -2 * M_PI * hz / fs);
    std::complex<double> num = 0, den = 0, zk = 1;
    for (std::size_t k = 0; k < 3; ++k) {
        num += f.b[k] * zk;
        den += f.a[k] * zk;
        zk *= zInv;
    }
    return 20 * std::log10(std::abs(num / den));
}

// Of the second half, past the filters' start.
double Rms(const std::vector<float>& x)
{
    double sum = 0;
    for (std::size_t i = x.size() / 2; i < x.size(); ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(x.size() - x.size() / 2));
}

std::vector<float> Sine(double hz, int n, double fs = 48000, double amplitude = 0.3)
{
    std::vector<float> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[std::size_t(i)] = float(amplitude * std::sin(2 * M_PI * hz * i / fs));
    return x;
}

// Settings are accepted before Prepare, yet every output before it is exactly zero. Afterwards,
// 100 samples of a sine must sum to more than 1 in absolute value.
TEST(EqualiserSimulation, PassesNothingBeforeItIsPrepared)
{
    CVTXSSL4000eEQSimulation s(48000);
    ASSERT_TRUE(s.SetLow(0.5, 0.5, false));
    ASSERT_TRUE(s.SetLowMid(0.5, 0.5, 0.5));
    ASSERT_TRUE(s.SetHighMid(0.5, 0.5, 0.5));
    ASSERT_TRUE(s.SetHigh(0.5, 0.5, false));
    for (double x : {1.0, -0.5, 0.25, 0.0, 0.9})
        EXPECT_EQ(s.ProcessSample(x), 0.0);
    s.Prepare(48000);
    double energy = 0;
    for (int i = 0; i < 100; ++i)
        energy += std::fabs(s.ProcessSample(std::sin(i * 0.3)));
    EXPECT_GT(energy, 1.0);
}

// At g = 0.5 the numerator is the negated denominator, so the shelf is flat with a gain of -1. Cut
// and boost mirror each other: g = 0.1 and g = 0.9 give dB values that cancel at every frequency
// tested.
TEST(EqualiserSimulation, ShelvesAreFlatInTheMiddleAndMirrorCutAndBoost)
{
    for (Band band : {Band::Low, Band::High}) {
        AnalogPolynomial n, d;
        CVTXSSL4000eEQSimulation::BandPrototype(band, 0.5, n, d);
        for (std::size_t k = 0; k < 6; ++k)
            EXPECT_NEAR(n.c[k], -d.c[k], 1e-9 * std::fabs(d.c[k])) << "coefficient " << k;
        for (double g : {0.0, 0.1, 0.3, 0.45})
            for (double hz : {20.0, 300.0, 1000.0, 5000.0, 20000.0})
                EXPECT_NEAR(BandDb(band, g, hz) + BandDb(band, 1 - g, hz), 0.0, 1e-6) << "g " << g << " at " << hz;
    }
}

// Checks all four bands at g = 0, 0.5 and 1.
TEST(EqualiserSimulation, EveryBandInvertsThePolarity)
{
    for (Band band : {Band::Low, Band::LowMid, Band::HighMid, Band::High})
        for (double g : {0.0, 0.5, 1.0}) {
            AnalogPolynomial n, d;
            CVTXSSL4000eEQSimulation::BandPrototype(band, g, n, d);
            EXPECT_LT(n.Power(0) / d.Power(0), 0.0);
        }
}

// Each refused call returns false. The check after Prepare shows that no refused setting left a
// coefficient in place.
TEST(EqualiserSimulation, RefusesSettingsItHasNoModelFor)
{
    CVTXSSL4000eEQSimulation s(48000);
    EXPECT_FALSE(s.SetLow(1.0, 0.4, false));
    EXPECT_FALSE(s.SetLow(1.0, 0.5, true));
    EXPECT_FALSE(s.SetLowMid(1.0, 0.5, 0.2));
    EXPECT_FALSE(s.SetHighMid(1.0, 0.7, 0.5));
    EXPECT_FALSE(s.SetHigh(1.0, 0.5, true));
    // Refused settings left the bands as they were: zero coefficients.
    s.Prepare(48000);
    for (double x : {1.0, -0.5, 0.25})
        EXPECT_EQ(s.ProcessSample(x), 0.0);
}

// ------------------------------------------------------------------ engine

struct Buffers {
    // Channel c carries a sine at 200 (c + 1) Hz, so 200 to 1600 Hz over eight channels. Outputs
    // start at the fill value so that unwritten samples can be told apart.
    explicit Buffers(int channels, int n, float fill = 7.0f)
        : in(std::size_t(channels)), out(std::size_t(channels), std::vector<float>(std::size_t(n), fill))
    {
        for (int c = 0; c < channels; ++c) {
            in[std::size_t(c)] = Sine(200.0 * (c + 1), n);
            inPtr.push_back(in[std::size_t(c)].data());
            outPtr.push_back(out[std::size_t(c)].data());
        }
    }
    // The frame count comes from channel 0's length. available limits the channels Process is
    // given.
    void Run(CVTXTremolaEngine& e, int available = 8)
    {
        e.Process(inPtr.data(), outPtr.data(), available, int(in[0].size()));
    }
    std::vector<std::vector<float>> in, out;
    std::vector<const float*> inPtr;
    std::vector<float*> outPtr;
};

// 4410 samples are 0.1 s at 44100 Hz. Every channel must come out within -0.03 ± 0.02 dB of its
// input.
TEST(TremolaEngine, IsPreparedAtTheFirstBlockWithoutAnyFormatChange)
{
    // A host at the initial 44100 Hz never changes the format.
    CVTXTremolaEngine e(44100, 512, 8);
    e.SetFormat(44100, 512);
    Buffers b(8, 4410);
    b.Run(e);
    for (int c = 0; c < 8; ++c) {
        const double in = Rms(b.in[std::size_t(c)]), out = Rms(b.out[std::size_t(c)]);
        EXPECT_NEAR(20 * std::log10(out / in), -0.03, 0.02) << "channel " << c;
    }
}

TEST(TremolaEngine, RateChangeResetsTheFiltersAParameterChangeKeepsThem)
{
    // a and twin get identical blocks three times so their filter states match. fresh never runs
    // before the comparison.
    CVTXTremolaEngine a(48000, 512, 8), twin(48000, 512, 8), fresh(48000, 512, 8);
    for (int i = 0; i < 3; ++i) {
        Buffers x(8, 512), y(8, 512);
        x.Run(a);
        y.Run(twin);
    }
    // Same values again, and an id the table does not have: every band is set
    // again, the states stay.
    a.SetParameter(kTremolaFirstLowId, 0.5);
    a.SetParameter(99, 1.0);
    Buffers x(8, 512), y(8, 512);
    x.Run(a);
    y.Run(twin);
    EXPECT_EQ(x.out, y.out);

    // A new rate (even the same value, set directly) resets every state.
    a.SetSampleRate(48000);
    Buffers afterReset(8, 512), first(8, 512);
    afterReset.Run(a);
    first.Run(fresh);
    EXPECT_EQ(afterReset.out, first.out);
}

// With only 3 channels available, channels 3 to 7 must still hold 7.0 at sample 10, and channels 0
// to 2 must not.
TEST(TremolaEngine, NeverWritesPastTheChannelsItIsGiven)
{
    CVTXTremolaEngine e(48000, 512, 8);
    Buffers b(8, 256);
    b.Run(e, 3);
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(b.out[std::size_t(c)][10] == 7.0f, c >= 3) << "channel " << c;
}

}  // namespace
