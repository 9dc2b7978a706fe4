#pragma once

// The tools an analog stage is turned into a digital filter with: the
// bilinear transform of a ratio of polynomials in s, the knob taper curves and
// the recursive section that runs the result. Double precision throughout:
// the coupling stages have poles within 1e-6 of z = 1.

#include <array>

namespace Veltrix {

// Coefficients of s^5, s^4, s^3, s^2, s^1 and s^0, in this order.
struct AnalogPolynomial {
    std::array<double, 6> c{};

    static AnalogPolynomial Quadratic(double s2, double s1, double s0)
    {
        AnalogPolynomial p;
        p.c = {0.0, 0.0, 0.0, s2, s1, s0};
        return p;
    }
    // Coefficient of s^k.
    double Power(int k) const { return c[static_cast<std::size_t>(5 - k)]; }
};

// Coefficients of z^0 ... z^-5; a[0] is 1 and those above the order are 0.
struct DigitalFilter {
    std::array<double, 6> b{};
    std::array<double, 6> a{};
    int order = 0;
};

// Substitutes s = K (1 - z^-1) / (1 + z^-1) with K = 2 fs (no pre-warping).
// The order is the highest power of s in the denominator; numerator terms
// above it are left out. A denominator that is 0 everywhere gives a filter
// that passes nothing.
DigitalFilter BilinearTransform(const AnalogPolynomial& numerator, const AnalogPolynomial& denominator, double fs);

// Knob position (single precision) to the active part of a potentiometer track.
double AudioTaper(float x);
double ReverseAudioTaper(float x);

// Transposed direct form II of order 2 or 3, with the numerator stored as b0
// and the ratios b[k] / b0, so the input is scaled once.
class CVTXFilterSection {
public:
    explicit CVTXFilterSection(int order = 2) : m_order(order == 3 ? 3 : 2) {}

    // New coefficients keep the states.
    void Load(const DigitalFilter& filter);
    void Reset() { m_s1 = m_s2 = m_s3 = 0.0; }

    double Step(double x)
    {
        const double v = m_b0 * x;
        const double y = v + m_s1;
        m_s1 = v * m_r1 - m_a1 * y + m_s2;
        if (m_order == 3) {
            m_s2 = v * m_r2 - m_a2 * y + m_s3;
            m_s3 = v * m_r3 - m_a3 * y;
        } else {
            m_s2 = v * m_r2 - m_a2 * y;
        }
        return y;
    }

    int Order() const { return m_order; }

private:
    int m_order;
    double m_b0 = 0.0, m_r1 = 0.0, m_r2 = 0.0, m_r3 = 0.0;
    double m_a1 = 0.0, m_a2 = 0.0, m_a3 = 0.0;
    double m_s1 = 0.0, m_s2 = 0.0, m_s3 = 0.0;
};

}  // namespace Veltrix
