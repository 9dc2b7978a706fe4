// The tools the equaliser is built from: the bilinear transform against its
// closed forms and against the analog response it must reproduce, the knob
// tapers at their reference values, and the filter section against the
// difference equation it runs.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "VTXAnalogFilter.h"

using namespace Veltrix;

namespace {

using Complex = std::complex<double>;

// Coefficients are listed from s^5 down to the constant, so Poly({0, 0, 0, a, b, c}) is a s^2 + b
// s + c. Every call here passes all six.
AnalogPolynomial Poly(std::initializer_list<double> fromS5)
{
    AnalogPolynomial p;
    std::size_t i = 0;
    for (double c : fromS5)
        p.c[i++] = c;
    return p;
}

// Uses Horner's rule over c, starting at the s^5 coefficient. For {0, 0, 0, 1, 2, 3} at s = 1, v
// goes 0, 0, 0, 1, 3, 6.
Complex Evaluate(const AnalogPolynomial& p, Complex s)
{
    Complex v = 0.0;
    for (double c : p.c)
        v = v * s + c;
    return v;
}

// H(z) of a digital pair at z = e^(jw).
Complex Digital(const DigitalFilter& f, double w)
{
    // Builds the powers of z^-1 one multiplication at a time and weights b[k] and a[k] by z^-k.
    // All six slots are summed, so unused higher coefficients must be zero.
    const Complex zInv = std::polar(1.0, -w);
    Complex num = 0.0, den = 0.0, zk = 1.0;
    for (std::size_t k = 0; k < 6; ++k) {
        num += f.b[k] * zk;
        den += f.a[k] * zk;
        zk *= zInv;
    }
    return num / den;
}

// Checks one second-order design against reference coefficients given to twelve significant
// digits. The tolerance is half a unit in the twelfth digit, relative to each value, and b[3] to
// b[5] must be exactly zero.
TEST(BilinearTransform, InputCouplingStageAt48kHzToTwelveDigits)
{
    const DigitalFilter f =
        BilinearTransform(AnalogPolynomial::Quadratic(4840, 0, 0), AnalogPolynomial::Quadratic(4840, 264, 1), 48000);
    EXPECT_EQ(f.order, 2);
    const double b[] = {0.999999431818, -1.99999886364, 0.999999431818};
    const double a[] = {1, -1.99999886364, 0.999998863637};
    // Twelve significant digits: within half a unit of the twelfth.
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(f.b[k], b[k], 5e-12 * std::fabs(b[k])) << "b" << k;
        EXPECT_NEAR(f.a[k], a[k], 5e-12 * std::fabs(a[k])) << "a" << k;
    }
    for (std::size_t k = 3; k < 6; ++k)
        EXPECT_EQ(f.b[k], 0.0);
}

TEST(BilinearTransform, ClosedFormsOfOrdersZeroToTwo)
{
    // K = 2 fs is the constant in s = K (1 - z^-1) / (1 + z^-1). Multiplying through by (1 +
    // z^-1)^order gives the closed forms, divided by J2 (or J1) so that a[0] is 1. At fs = 44100,
    // K = 88200 and J2 ≈ 38.90 + 26.46 + 1.1 = 66.46.
    const double fs = 44100, K = 2 * fs;
    struct Case {
        const char* name;
        AnalogPolynomial n, d;
        int order;
        std::vector<double> b, a;
    };
    const double N2 = 3e-9, N1 = -2e-4, N0 = 0.7, D2 = 5e-9, D1 = 3e-4, D0 = 1.1;
    const double J2 = D2 * K * K + D1 * K + D0, J1 = D1 * K + D0;
    const Case cases[] = {
        {"order 2", Poly({0, 0, 0, N2, N1, N0}), Poly({0, 0, 0, D2, D1, D0}), 2,
         {(N2 * K * K + N1 * K + N0) / J2, (2 * N0 - 2 * N2 * K * K) / J2, (N2 * K * K - N1 * K + N0) / J2},
         {1, (2 * D0 - 2 * D2 * K * K) / J2, (D2 * K * K - D1 * K + D0) / J2}},
        // The numerator's s^2 term lies above the order and is left out.
        {"order 1", Poly({0, 0, 0, N2, N1, N0}), Poly({0, 0, 0, 0, D1, D0}), 1,
         {(N1 * K + N0) / J1, (N0 - N1 * K) / J1},
         {1, (D0 - D1 * K) / J1}},
        {"constant denominator", Poly({1, 2, 3, N2, N1, N0}), Poly({0, 0, 0, 0, 0, D0}), 0, {N0 / D0}, {1}},
    };
    // The order follows the denominator's degree. With a constant denominator, the numerator's 1,
    // 2, 3 and s^2 terms are dropped and only N0 / D0 is left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DigitalFilter f = BilinearTransform(c.n, c.d, fs);
        EXPECT_EQ(f.order, c.order);
        for (std::size_t k = 0; k < 6; ++k) {
            // Slots past the listed closed form must come out zero. The tolerance is relative,
            // with a floor of one.
            const double b = k < c.b.size() ? c.b[k] : 0.0, a = k < c.a.size() ? c.a[k] : 0.0;
            EXPECT_NEAR(f.b[k], b, 1e-12 * std::max(1.0, std::fabs(b))) << "b" << k;
            EXPECT_NEAR(f.a[k], a, 1e-12 * std::max(1.0, std::fabs(a))) << "a" << k;
        }
    }
}

// Higher orders: the digital response at w equals the analog one at
// s = K (1 - e^-jw) / (1 + e^-jw), which is what the substitution means.
TEST(BilinearTransform, HigherOrdersMatchTheAnalogResponseAtTheMappedFrequency)
{
    // At K = 96000, 1e-21 K^5 ≈ 8.2e3 and 2e-4 K ≈ 19. This keeps every power within a few orders
    // of magnitude of the others near |s| = K.
    const double fs = 48000, K = 2 * fs;
    const struct {
        AnalogPolynomial n, d;
        int order;
    } cases[] = {
        {Poly({0, 0, 1e-12, 0, 0, 1}), Poly({0, 0, 2e-12, 3e-8, 2e-4, 1}), 3},
        {Poly({0, 1e-16, 0, 1e-8, 0, 1}), Poly({0, 2e-16, 1e-12, 3e-8, 2e-4, 1}), 4},
        {Poly({1e-21, 0, 0, 0, 0, 1}), Poly({1e-21, 2e-16, 1e-12, 3e-8, 2e-4, 1}), 5},
    };
    for (const auto& c : cases) {
        const DigitalFilter f = BilinearTransform(c.n, c.d, fs);
        EXPECT_EQ(f.order, c.order);
        // a[0] must be exactly 1, not only close to it.
        EXPECT_EQ(f.a[0], 1.0);
        // The test frequencies run from near zero to 2.5 rad per sample, close to Nyquist at pi.
        for (double w : {0.01, 0.3, 1.0, 2.5}) {
            const Complex zInv = std::polar(1.0, -w);
            const Complex s = K * (1.0 - zInv) / (1.0 + zInv);
            const Complex analog = Evaluate(c.n, s) / Evaluate(c.d, s);
            EXPECT_LT(std::abs(Digital(f, w) - analog), 1e-9 * std::max(1.0, std::abs(analog)))
                << "order " << c.order << " w " << w;
        }
    }
}

// A tolerance of zero demands exact results at the ends and past them. The 0.5 rows agree with the
// symmetry checked below: 1 - 0.0755565055 = 0.9244434945.
TEST(Taper, ReferenceValuesAndClamps)
{
    const struct {
        double (*taper)(float);
        const char* name;
        float x;
        double want;
        double tolerance;
    } cases[] = {
        {&AudioTaper, "AudioTaper", 0.25f, 0.0222718039, 1e-10},
        {&AudioTaper, "AudioTaper", 0.5f, 0.0755565055, 1e-10},
        {&AudioTaper, "AudioTaper", 0.75f, 0.2958823991, 1e-10},
        {&ReverseAudioTaper, "ReverseAudioTaper", 0.5f, 0.9244434945, 1e-10},
        // The polynomial overshoots 1 at the end of the track: clamped.
        {&AudioTaper, "AudioTaper", 1.0f, 1.0, 0},
        {&AudioTaper, "AudioTaper", 0.0f, 0.0, 0},
        {&ReverseAudioTaper, "ReverseAudioTaper", 0.0f, 0.0, 0},
        {&ReverseAudioTaper, "ReverseAudioTaper", 1.0f, 1.0, 0},
        {&AudioTaper, "AudioTaper", 1.5f, 1.0, 0},
        {&AudioTaper, "AudioTaper", -0.5f, 0.0, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.taper(c.x), c.want, c.tolerance) << c.name << "(" << c.x << ")";
    for (float x : {0.1f, 0.3f, 0.6f, 0.9f})
        EXPECT_NEAR(ReverseAudioTaper(x), 1.0 - AudioTaper(1.0f - x), 1e-15) << x;
}

// The order is taken from the length of a minus one, so four a values make a third-order pair.
DigitalFilter Pair(std::vector<double> b, std::vector<double> a)
{
    DigitalFilter f;
    for (std::size_t k = 0; k < b.size(); ++k)
        f.b[k] = b[k];
    for (std::size_t k = 0; k < a.size(); ++k)
        f.a[k] = a[k];
    f.order = int(a.size()) - 1;
    return f;
}

// A fixed-seed generator whose unsigned arithmetic wraps modulo 2^32. Because the seed is fixed,
// every call yields the same sequence. state >> 8 fits in an int, and % 2001 - 1000 gives values
// from -1.0 to 1.0 in steps of 0.001.
std::vector<double> Noise(std::size_t n)
{
    std::vector<double> x(n);
    unsigned state = 12345;
    for (double& v : x) {
        state = state * 1103515245u + 12345u;
        v = double(int(state >> 8) % 2001 - 1000) / 1000.0;
    }
    return x;
}

// y[n] = sum b[k] x[n-k] - sum a[k] y[n-k]
std::vector<double> DifferenceEquation(const DigitalFilter& f, const std::vector<double>& x, int order)
{
    // Earlier samples count as zero, so for n < order only the terms with k <= n are summed. a[0]
    // is never read and is taken to be 1.
    std::vector<double> y(x.size());
    for (std::size_t n = 0; n < x.size(); ++n) {
        double v = 0;
        for (int k = 0; k <= order && std::size_t(k) <= n; ++k)
            v += f.b[std::size_t(k)] * x[n - std::size_t(k)] - (k ? f.a[std::size_t(k)] * y[n - std::size_t(k)] : 0.0);
        y[n] = v;
    }
    return y;
}

TEST(FilterSection, RunsTheDifferenceEquationOfItsOrder)
{
    const std::vector<double> x = Noise(400);
    const DigitalFilter second = Pair({0.3, -0.2, 0.1}, {1, -1.2, 0.5});
    const DigitalFilter third = Pair({0.3, -0.2, 0.1, 0.05}, {1, -1.2, 0.5, -0.1});
    // ASSERT_NEAR stops a case at its first mismatching sample rather than reporting all 400.
    for (const auto& [filter, order] : {std::make_pair(second, 2), std::make_pair(third, 3)}) {
        CVTXFilterSection section(order);
        section.Load(filter);
        const std::vector<double> want = DifferenceEquation(filter, x, order);
        for (std::size_t n = 0; n < x.size(); ++n)
            ASSERT_NEAR(section.Step(x[n]), want[n], 1e-12) << "order " << order << " sample " << n;
    }
}

// Uses exact equality: zero third coefficients must add nothing at all, not merely something
// small.
TEST(FilterSection, ThirdOrderWithoutThirdCoefficientsIsExactlySecondOrder)
{
    const DigitalFilter f = Pair({0.3, -0.2, 0.1, 0}, {1, -1.2, 0.5, 0});
    CVTXFilterSection second(2), third(3);
    second.Load(f);
    third.Load(f);
    for (double v : Noise(300))
        ASSERT_EQ(second.Step(v), third.Step(v));
}

// a and b get the same coefficients and the same 50 inputs, so their states match before the
// reloads.
TEST(FilterSection, NewCoefficientsKeepTheStatesAndResetClearsThem)
{
    const DigitalFilter f = Pair({0.3, -0.2, 0.1}, {1, -1.2, 0.5});
    const DigitalFilter g = Pair({0.5, 0.1, -0.1}, {1, -0.9, 0.2});
    CVTXFilterSection a, b, fresh;
    a.Load(f);
    b.Load(f);
    for (double v : Noise(50)) {
        a.Step(v);
        b.Step(v);
    }
    // Reloading with the same coefficients changes nothing about the next output.
    a.Load(f);
    EXPECT_EQ(a.Step(0.25), b.Step(0.25));
    a.Load(g);
    fresh.Load(g);
    // The input is zero, so any output comes from states left over from f.
    EXPECT_NE(a.Step(0.0), 0.0) << "the states were kept";
    a.Reset();
    // After Reset, a must behave exactly like a section loaded with g that has never run.
    EXPECT_EQ(a.Step(0.25), fresh.Step(0.25));
}

}  // namespace
