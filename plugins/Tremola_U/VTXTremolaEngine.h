#pragma once

// The equaliser's signal processing: one console equaliser simulation per
// channel, driven by one gain parameter per band and channel, and one
// "Bypass" for all channels.

#include <memory>
#include <vector>

#include "VTXEffectPlugin.h"
#include "VTXPluginController.h"
#include "VTXSSL4000eEQSimulation.h"

namespace Veltrix {

enum : std::int32_t {
    kTremolaBypassId = 0,
    kTremolaFirstLowId = 1,
    kTremolaFirstLowMidId = 9,
    kTremolaFirstHighMidId = 17,
    kTremolaFirstHighId = 25,
    kTremolaChannels = 8,
};

// The parameter table of the controller and of the engine.
VTXParameterTable VTXTremolaParameters();

class CVTXTremolaEngine : public CVTXStatelessEngine {
public:
    CVTXTremolaEngine(double sampleRate, int blockSize, int channels);

    void SetParameter(std::int32_t id, double normalized);
    void SetSampleRate(double sampleRate);
    void SetBlockSize(int blockSize);
    // Rate and block as the processor's setup gives them, each forwarded only
    // when it changed.
    void SetFormat(double sampleRate, int blockSize);

    // Audio thread. At most `available` channels are touched: fewer buffers
    // than channels never lead past the buffers given.
    void Process(const float* const* in, float* const* out, int available, int n);

    double SampleRate() const { return m_sampleRate; }
    int BlockSize() const { return m_blockSize; }
    bool Bypassed() const { return m_bypass; }
    const VTXParameterTable& Parameters() const { return m_parameters; }
    CVTXSSL4000eEQSimulation& Simulation(int channel) { return *m_simulations[std::size_t(channel)]; }

private:
    void Update(bool reprepare);
    double Normalized(std::int32_t id) const;

    double m_sampleRate;
    int m_blockSize;
    int m_channels = kTremolaChannels;
    const int m_maxChannels = kTremolaChannels;
    bool m_updatePending = false;
    bool m_reprepare = true;
    bool m_bypass = false;
    std::vector<std::unique_ptr<CVTXSSL4000eEQSimulation>> m_simulations;
    VTXParameterTable m_parameters;
};

}  // namespace Veltrix
