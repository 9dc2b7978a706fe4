#pragma once

// One channel of the console equaliser: input coupling stage, four bands
// ("Low" shelf, "Low-Mid" and "High-Mid" bells, "High" shelf) and output
// coupling stage, each an analog prototype turned digital at the current rate.

#include "VTXAnalogFilter.h"

namespace Veltrix {

class CVTXAnalogSimulation {
public:
    virtual ~CVTXAnalogSimulation() = default;
};

class CVTXSSL4000eEQSimulation : public CVTXAnalogSimulation {
public:
    // Every coefficient and state 0: nothing passes until Prepare and the
    // band setters have run.
    explicit CVTXSSL4000eEQSimulation(double sampleRate);

    // Gain positions g in 0..1 (0 cut, 0.5 flat, 1 boost). Only the middle
    // frequency and Q positions (0.5) with the switches off are modelled; any
    // other setting is refused (false) and changes nothing. The band's states
    // are kept.
    bool SetLow(double gain, double frequency, bool switchFlag);
    bool SetLowMid(double gain, double frequency, double q);
    bool SetHighMid(double gain, double frequency, double q);
    bool SetHigh(double gain, double frequency, bool switchFlag);

    // New rate for the coupling stages; the bands keep their coefficients
    // until they are set again.
    void Prepare(double sampleRate);
    void Reset();

    double ProcessSample(double x)
    {
        x = m_input.Step(x);
        x = m_low.Step(x);
        x = m_lowMid.Step(x);
        x = m_highMid.Step(x);
        x = m_high.Step(x);
        return m_output.Step(x);
    }

    double SampleRate() const { return m_sampleRate; }

    // The band prototypes at the middle positions, for gain position g.
    enum class Band { Low, LowMid, HighMid, High };
    static void BandPrototype(Band band, double g, AnalogPolynomial& numerator, AnalogPolynomial& denominator);

private:
    // A band's knobs as last set; shelves have a switch, bells a Q.
    struct Knobs {
        double gain = 0.5;
        double frequency = 0.5;
        double q = 0.5;
        bool switchFlag = false;
    };

    // Stores the knobs and loads the band's section, for the modelled settings only.
    bool SetBand(Band band, Knobs& knobs, CVTXFilterSection& section, const Knobs& wanted);

    Knobs m_lowKnobs, m_lowMidKnobs, m_highMidKnobs, m_highKnobs;
    double m_sampleRate;

    CVTXFilterSection m_low{3};
    CVTXFilterSection m_lowMid{2};
    CVTXFilterSection m_highMid{2};
    CVTXFilterSection m_high{2};
    CVTXFilterSection m_input{2};
    CVTXFilterSection m_output{2};
};

}  // namespace Veltrix
