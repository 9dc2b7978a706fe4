#pragma once

#include <vector>

namespace Veltrix {

// Converts one channel between two integer sample rates by L/M: a polyphase FIR
// of five taps per phase driven by a phase accumulator. Phase and delay line
// survive between calls, so a stream may be fed in blocks of any size.
template <typename T>
class CVTXOverSampling {
public:
    static constexpr int kTapsPerPhase = 5;

    // Rates below 1 are taken as 1.
    CVTXOverSampling(int inputRate, int outputRate);
    CVTXOverSampling(const CVTXOverSampling&) = delete;
    CVTXOverSampling& operator=(const CVTXOverSampling&) = delete;

    // Converts `count` samples; `out` must hold ceil((count + 1) * L / M) samples.
    // Returns the number of samples written.
    int Process(const T* in, int count, T* out);
    // Inputs the next Process needs to write at least `outputCount` samples.
    int GetInputFrameCount(int outputCount) const;
    // Most outputs a single input can add beyond a requested count.
    int GetMaxOutputsPerInput() const;

    int GetL() const { return m_L; }
    int GetM() const { return m_M; }
    const std::vector<float>& GetCoefficients() const { return m_coefficients; }

private:
    int m_L;
    int m_M;
    std::vector<float> m_coefficients;  // kTapsPerPhase * L
    T m_delay[kTapsPerPhase];           // newest first
    long long m_phase = 0;
};

extern template class CVTXOverSampling<float>;

}  // namespace Veltrix
