/*
 * A rational sample-rate converter: the two rates are reduced by their greatest common divisor to
 * an up factor L and a down factor M. A windowed least-squares low-pass filter is designed for the
 * L-times rate, and Process runs it in polyphase form over a five-sample delay line. The phase
 * kept between calls links Process and GetInputFrameCount, so how many inputs an output needs
 * depends on what was processed before.
 */
#include "VTXOverSampling.h"

#include <algorithm>
#include <cmath>

namespace Veltrix {

namespace {

constexpr double kPi = 3.14159265358979323846;

double Sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    return std::sin(kPi * x) / (kPi * x);
}

// Euclid's algorithm; the constructor clamps both rates to at least 1, so neither is zero.
int Gcd(int a, int b)
{
    if (a > b)
        std::swap(a, b);
    while (a != 0) {
        b %= a;
        std::swap(a, b);
    }
    return b;
}

struct Band {
    double f0, f1;  // fractions of the filter's rate, 0 .. 0.5
    double a0, a1;  // gains at f0 and f1
};

// Least-squares linear-phase FIR of n taps for piecewise linear bands, all of
// weight 1. For flat bands this is the truncated ideal response.
std::vector<double> LeastSquaresFir(int n, const std::vector<Band>& bands)
{
    const bool odd = (n % 2) == 1;
    const int k = n / 2;  // ceil((n - 1) / 2)
    std::vector<double> b(static_cast<size_t>(k) + (odd ? 1 : 0), 0.0);
    double b0 = 0.0;
    for (const Band& band : bands) {
        // An empty band adds nothing (the stop band vanishes for equal rates).
        if (band.f1 <= band.f0)
            continue;
        const double m = (band.a1 - band.a0) / (band.f1 - band.f0);
        const double b1 = band.a0 - m * band.f0;
        // Only odd lengths have a centre tap; b0 is its integral over the band.
        if (odd)
            b0 += b1 * (band.f1 - band.f0) + m / 2.0 * (band.f1 * band.f1 - band.f0 * band.f0);
        for (size_t i = 0; i < b.size(); ++i) {
            const double off = odd ? static_cast<double>(i) : static_cast<double>(i) + 0.5;
            // At offset zero the slope term would divide by zero; for odd lengths that entry is
            // replaced by b0 below.
            if (off > 0.0)
                b[i] += m / (4.0 * kPi * kPi) *
                        (std::cos(2.0 * kPi * off * band.f1) - std::cos(2.0 * kPi * off * band.f0)) /
                        (off * off);
            b[i] += band.f1 * (m * band.f1 + b1) * Sinc(2.0 * off * band.f1);
            if (off * band.f0 > 0.0)
                b[i] -= band.f0 * (m * band.f0 + b1) * Sinc(2.0 * off * band.f0);
        }
    }
    std::vector<double> a(b.size());
    for (size_t i = 0; i < b.size(); ++i)
        a[i] = 4.0 * b[i];
    if (odd)
        a[0] = 2.0 * b0;

    std::vector<double> h(static_cast<size_t>(n));
    // The half is mirrored: odd lengths around tap k, even lengths around the gap between taps k-1
    // and k.
    if (odd) {
        for (int i = 0; i <= k; ++i) {
            const double v = (i == 0) ? a[0] : a[i] / 2.0;
            h[k - i] = v;
            h[k + i] = v;
        }
    } else {
        for (int i = 0; i < k; ++i) {
            h[k - 1 - i] = a[i] / 2.0;
            h[k + i] = a[i] / 2.0;
        }
    }
    return h;
}

}  // namespace

template <typename T>
CVTXOverSampling<T>::CVTXOverSampling(int inputRate, int outputRate)
{
    inputRate = std::max(inputRate, 1);
    outputRate = std::max(outputRate, 1);
    // 44100 to 48000 share a divisor of 300, giving M = 147 and L = 160.
    const int g = Gcd(inputRate, outputRate);
    m_M = inputRate / g;
    m_L = outputRate / g;

    const int n = kTapsPerPhase * m_L;
    // Cutoff at the lower of the two Nyquist limits, as a fraction of the L-times rate: 0.5 / 160
    // in that example.
    const double fc = 0.5 / std::max(m_L, m_M);
    const std::vector<double> h0 = LeastSquaresFir(n, {{0.0, fc, 1.0, 1.0}, {fc, 0.5, 0.0, 0.0}});

    m_coefficients.resize(static_cast<size_t>(n));
    const float denom = static_cast<float>(n - 1);
    for (int i = 0; i < n; ++i) {
        // A Hamming window; the factor L restores the level lost to the L - 1 zeros inserted
        // between inputs.
        const float w = 0.54f - 0.46f * std::cos(2.0f * static_cast<float>(kPi) * static_cast<float>(i) / denom);
        m_coefficients[static_cast<size_t>(i)] = static_cast<float>(h0[static_cast<size_t>(i)] * w * m_L);
    }
    std::fill(std::begin(m_delay), std::end(m_delay), T(0));
}

template <typename T>
int CVTXOverSampling<T>::Process(const T* in, int count, T* out)
{
    const long long L = m_L;
    const long long M = m_M;
    const float* h = m_coefficients.data();
    long long p = m_phase;
    int i = 0;
    int written = 0;
    // p is the position on the L-times grid past the newest input: each input moves it back by L,
    // each output forward by M. Phase p reads taps p, p + L, up to p + 4L, so the table needs at
    // least 5L coefficients.
    while (i < count) {
        while (p >= L && i < count) {
            m_delay[4] = m_delay[3];
            m_delay[3] = m_delay[2];
            m_delay[2] = m_delay[1];
            m_delay[1] = m_delay[0];
            m_delay[0] = in[i++];
            p -= L;
        }
        // Outputs continue after the last input until the phase reaches L, so out needs room for
        // every output due before the next input.
        while (p < L) {
            const float* hp = h + p;
            T acc = m_delay[0] * hp[0];
            acc += m_delay[1] * hp[L];
            acc += m_delay[2] * hp[2 * L];
            acc += m_delay[3] * hp[3 * L];
            acc += m_delay[4] * hp[4 * L];
            out[written++] = acc;
            p += M;
        }
    }
    // The next call continues from this phase.
    m_phase = p;
    return written;
}

template <typename T>
int CVTXOverSampling<T>::GetInputFrameCount(int outputCount) const
{
    // Steps the phase as Process does, without samples, and returns the inputs consumed when the
    // outputCount-th output is due; outputs due before any input give 0. With L = 2, M = 1 from
    // phase 0, four outputs need one input.
    if (outputCount <= 0)
        return 0;
    long long p = m_phase;
    int consumed = 0;
    int produced = 0;
    for (;;) {
        while (p >= m_L) {
            ++consumed;
            p -= m_L;
        }
        while (p < m_L) {
            if (++produced >= outputCount)
                return consumed;
            p += m_M;
        }
    }
}

template <typename T>
int CVTXOverSampling<T>::GetMaxOutputsPerInput() const
{
    // Ceiling of L / M: 2 for L = 160, M = 147.
    return (m_L + m_M - 1) / m_M;
}

template class CVTXOverSampling<float>;

}  // namespace Veltrix
