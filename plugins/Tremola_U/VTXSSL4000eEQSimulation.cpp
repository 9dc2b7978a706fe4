/*
 * Builds the console equaliser channel from analog prototypes. Each band's s-domain quadratic
 * comes from a fixed table of coefficients, each coefficient a quadratic in the gain position.
 * SetBand turns that prototype into a digital section with BilinearTransform at the stored rate.
 * Prepare does the same for the two coupling stages. A band is rebuilt only when its setter runs,
 * so a rate change reaches the bands only once the setters are called again after Prepare.
 */
#include "VTXSSL4000eEQSimulation.h"

namespace Veltrix {

namespace {

// Each coefficient as constant + (x g) + (x g^2), for the middle frequency
// and Q positions with the switches off; numerator and denominator of a band
// share a scale.
struct Quadratic {
    // Value at g = 0.5: c0 + 0.5 c1 + 0.25 c2.
    double c0, c1, c2;
    // Horner-free form; with c1 = c2 = 0 (as in kLowMid n0 and d0) the coefficient does not move
    // with the gain.
    double At(double g) const { return c0 + c1 * g + c2 * g * g; }
};

// The six coefficients of one band at the middle positions: n2 n1 n0 over d2 d1 d0, for s^2, s^1
// and s^0.
struct BandModel {
    Quadratic n2, n1, n0, d2, d1, d0;
};

// Shelf tables share their s^0 rows with opposite signs between numerator and denominator, and so
// do their s^2 rows in kLow.
constexpr BandModel kLow = {
    {-7.213220189e-05, -0.0001574388155, 0.0001574388155},
    {-0.1262966868, -0.7153630896, 0.1446083727},
    {-0.9524371069, -0.1902515723, 0.1902515723},
    {7.213220189e-05, 0.0001574388155, -0.0001574388155},
    {0.6970514038, -0.4261463443, -0.1446083727},
    {0.9524371069, 0.1902515723, -0.1902515723},
};

constexpr BandModel kLowMid = {
    {-1.341889441e-08, -2.945535757e-08, 2.945535757e-08},
    {-7.950243655e-05, -0.0007236229981, 0.0002717517884},
    {-0.9981700216, 0.0, 0.0},
    {1.344293785e-08, 2.949820172e-08, -2.948481292e-08},
    {0.0005319284694, -0.0001797241461, -0.0002720235402},
    {1.0, 0.0, 0.0},
};

constexpr BandModel kHighMid = {
    {-1.517396588e-09, -3.303616431e-09, 3.303616431e-09},
    {-2.534608837e-05, -0.00023118511, 9.058392946e-05},
    {-0.9981700216, 0.0, 0.0},
    {1.520115913e-09, 3.308421692e-09, -3.306920048e-09},
    {0.0001661209055, -4.988549263e-05, -9.067451339e-05},
    {1.0, 0.0, 0.0},
};

constexpr BandModel kHigh = {
    {-7.241782489e-10, -4.103751179e-09, 8.286105732e-10},
    {-5.337521995e-05, -0.0001306343982, 3.13877132e-05},
    {-0.9524371069, -0.1902515723, 0.1902515723},
    {3.999318854e-09, -2.446530032e-09, -8.286105732e-10},
    {0.000152621905, -6.785897182e-05, -3.13877132e-05},
    {0.9524371069, 0.1902515723, -0.1902515723},
};

// High-pass coupling networks with corners far below the audio band.
const AnalogPolynomial kInputNumerator = AnalogPolynomial::Quadratic(4840.0, 0.0, 0.0);
// Both coupling denominators have a nonzero s^0 term while their numerators do not, so each stage
// blocks DC.
const AnalogPolynomial kInputDenominator = AnalogPolynomial::Quadratic(4840.0, 264.0, 1.0);
const AnalogPolynomial kOutputNumerator = AnalogPolynomial::Quadratic(4840000000.0, 220000000.0, 0.0);
const AnalogPolynomial kOutputDenominator = AnalogPolynomial::Quadratic(4840048400.0, 286002420.0, 1100000.0);

// Compared exactly, so only a position given as 0.5 itself is accepted.
constexpr double kMiddle = 0.5;

}  // namespace

CVTXSSL4000eEQSimulation::CVTXSSL4000eEQSimulation(double sampleRate) : m_sampleRate(sampleRate) {}

void CVTXSSL4000eEQSimulation::BandPrototype(Band band, double g, AnalogPolynomial& numerator,
                                             AnalogPolynomial& denominator)
{
    // Any value outside the four named bands falls through to the High table.
    const BandModel& m = band == Band::Low      ? kLow
                         : band == Band::LowMid ? kLowMid
                         : band == Band::HighMid ? kHighMid
                                                 : kHigh;
    // The gain is not clamped; a position outside 0..1 is extrapolated along the same quadratics.
    numerator = AnalogPolynomial::Quadratic(m.n2.At(g), m.n1.At(g), m.n0.At(g));
    denominator = AnalogPolynomial::Quadratic(m.d2.At(g), m.d1.At(g), m.d0.At(g));
}

bool CVTXSSL4000eEQSimulation::SetBand(Band band, Knobs& knobs, CVTXFilterSection& section, const Knobs& wanted)
{
    // The check comes before any write, so a refused setting leaves both the stored knobs and the
    // section's coefficients as they were.
    if (wanted.frequency != kMiddle || wanted.q != kMiddle || wanted.switchFlag)
        return false;
    knobs = wanted;
    AnalogPolynomial numerator, denominator;
    BandPrototype(band, wanted.gain, numerator, denominator);
    // Load keeps the section's states, so a gain change takes effect without clearing the filter
    // memory.
    section.Load(BilinearTransform(numerator, denominator, m_sampleRate));
    return true;
}

bool CVTXSSL4000eEQSimulation::SetLow(double gain, double frequency, bool switchFlag)
{
    // Shelves have no Q knob, so the middle Q is filled in and the Q check always passes for them.
    return SetBand(Band::Low, m_lowKnobs, m_low, {gain, frequency, kMiddle, switchFlag});
}

bool CVTXSSL4000eEQSimulation::SetLowMid(double gain, double frequency, double q)
{
    return SetBand(Band::LowMid, m_lowMidKnobs, m_lowMid, {gain, frequency, q, false});
}

bool CVTXSSL4000eEQSimulation::SetHighMid(double gain, double frequency, double q)
{
    return SetBand(Band::HighMid, m_highMidKnobs, m_highMid, {gain, frequency, q, false});
}

bool CVTXSSL4000eEQSimulation::SetHigh(double gain, double frequency, bool switchFlag)
{
    return SetBand(Band::High, m_highKnobs, m_high, {gain, frequency, kMiddle, switchFlag});
}

void CVTXSSL4000eEQSimulation::Prepare(double sampleRate)
{
    // Only the coupling stages are rebuilt here; the band sections stay at the coefficients
    // computed for the previous rate.
    m_sampleRate = sampleRate;
    m_input.Load(BilinearTransform(kInputNumerator, kInputDenominator, sampleRate));
    m_output.Load(BilinearTransform(kOutputNumerator, kOutputDenominator, sampleRate));
}

void CVTXSSL4000eEQSimulation::Reset()
{
    // Clears the states of all six sections; coefficients are kept, so the chain is ready again
    // without another Prepare.
    for (CVTXFilterSection* s : {&m_low, &m_lowMid, &m_highMid, &m_high, &m_input, &m_output})
        s->Reset();
}

}  // namespace Veltrix
