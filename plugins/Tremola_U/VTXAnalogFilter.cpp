/*
 * Turns an analog transfer function of up to fifth order into digital coefficients by the bilinear
 * transform. It also maps a knob position to a gain through two mirrored taper curves. Finally, it
 * loads a digital filter into a section that keeps its feed-forward terms as ratios to b0.
 */
#include "VTXAnalogFilter.h"

namespace Veltrix {

namespace {

using Poly = std::array<double, 6>;  // coefficients of z^0 ... z^-5

// p * (1 + sign z^-1)
Poly TimesFactor(const Poly& p, double sign)
{
    Poly r{};
    for (std::size_t k = 0; k < r.size(); ++k)
        r[k] = p[k] + (k > 0 ? sign * p[k - 1] : 0.0);
    return r;
}

// Sum over k <= order of coefficient(s^k) K^k (1 - z^-1)^k (1 + z^-1)^(order - k).
Poly Substitute(const AnalogPolynomial& p, int order, double K)
{
    // Substitutes s = K(1 - z^-1)/(1 + z^-1) and multiplies through by (1 + z^-1)^order; for order
    // 1, c0 + c1 s becomes (c0 + c1 K) + (c0 - c1 K) z^-1.
    Poly sum{};
    double Kk = 1.0;
    for (int k = 0; k <= order; ++k) {
        Poly term{};
        term[0] = p.Power(k) * Kk;
        for (int i = 0; i < k; ++i)
            term = TimesFactor(term, -1.0);
        for (int i = k; i < order; ++i)
            term = TimesFactor(term, 1.0);
        for (std::size_t j = 0; j < sum.size(); ++j)
            sum[j] += term[j];
        Kk *= K;
    }
    return sum;
}

// Single-precision factor by which the knob position enters the curve.
constexpr double kTaperScale = static_cast<double>(1.18f);

double TaperPolynomial(double y)
{
    return ((((2.06330128205129 * y - 1.84978794353795) * y + 0.74379006410257) * y + 0.04266745985496) * y -
            0.00582022144522) +
           0.00582;
}

double Clamp01(double r)
{
    if (r >= 1.0)
        return 1.0;
    if (r <= 0.0)
        return 0.0;
    return r;
}

}  // namespace

DigitalFilter BilinearTransform(const AnalogPolynomial& numerator, const AnalogPolynomial& denominator, double fs)
{
    DigitalFilter f;
    int order = 0;
    // The order is the highest nonzero power of the denominator; numerator powers above it are
    // dropped.
    for (int k = 5; k >= 1; --k)
        if (denominator.Power(k) != 0.0) {
            order = k;
            break;
        }
    f.order = order;
    // K is 2 fs, for example 96000 at 48 kHz.
    const double K = 2.0 * fs;
    const Poly b = Substitute(numerator, order, K);
    const Poly a = Substitute(denominator, order, K);
    f.a[0] = 1.0;
    // Normalising would divide by zero, so the filter returns with only a[0] set.
    if (a[0] == 0.0)
        return f;
    for (int k = 0; k <= order; ++k) {
        f.b[std::size_t(k)] = b[std::size_t(k)] / a[0];
        if (k > 0)
            f.a[std::size_t(k)] = a[std::size_t(k)] / a[0];
    }
    return f;
}

double AudioTaper(float x)
{
    if (x > 1.0f)
        return 1.0;
    if (x < 0.0f)
        return 0.0;
    // At x = 0 the polynomial gives about -2.2e-7, which is clamped to 0; at x = 1 it gives about
    // 2.047, and 0.49 times that, about 1.003, is clamped to 1.
    return Clamp01(0.49 * TaperPolynomial(static_cast<double>(x) * kTaperScale));
}

double ReverseAudioTaper(float x)
{
    // Mirrors AudioTaper, so x = 1 maps to 1 and x = 0 maps to 0.
    float u = 1.0f - x;
    if (u > 1.0f)
        u = 1.0f;
    if (u < 0.0f)
        u = 0.0f;
    return Clamp01(1.0 - 0.49 * TaperPolynomial(static_cast<double>(u) * kTaperScale));
}

void CVTXFilterSection::Load(const DigitalFilter& filter)
{
    m_b0 = filter.b[0];
    // A zero gain at z^0 would leave the ratios undefined: the section then passes nothing.
    const bool scaled = m_b0 != 0.0;
    m_r1 = scaled ? filter.b[1] / m_b0 : 0.0;
    m_r2 = scaled ? filter.b[2] / m_b0 : 0.0;
    // Third-order terms are used only when m_order is 3; any other order sets them to zero.
    m_r3 = scaled && m_order == 3 ? filter.b[3] / m_b0 : 0.0;
    m_a1 = filter.a[1];
    m_a2 = filter.a[2];
    m_a3 = m_order == 3 ? filter.a[3] : 0.0;
}

}  // namespace Veltrix
