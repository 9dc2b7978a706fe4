/*
 * Builds the equaliser's parameter table and runs eight equaliser simulations from it.
 * SetParameter and SetFormat only record values and raise flags. Process applies those flags on
 * the audio thread through Update before touching any sample: a format change resets and
 * re-prepares every simulation, and a parameter change reloads the band gains. The bypass switch
 * is read from the table during the same update, so it takes effect at block boundaries.
 */
#include "VTXTremolaEngine.h"

#include <algorithm>
#include <cmath>

namespace Veltrix {

VTXParameterTable VTXTremolaParameters()
{
    // The step as the single-precision value it was given in.
    const double step = static_cast<double>(0.1f);
    VTXParameterTable table;
    // The bypass entry goes in first, with id 0, followed by the band gains.
    InsertParameter(table, CVTXPluginParameter(kTremolaBypassId, "Bypass", std::vector<std::string>{"Off", "On"}, 0, 1, 1, 0, kCurveList,
                                               false, 0, true));
    const struct {
        std::int32_t first;
        const char* name;
    } bands[] = {{kTremolaFirstLowId, "Low"},
                 {kTremolaFirstLowMidId, "Low-Mid"},
                 {kTremolaFirstHighMidId, "High-Mid"},
                 {kTremolaFirstHighId, "High"}};
    // Band-major ids: Low 1..8, Low-Mid 9..16, High-Mid 17..24, High 25..32, one per channel c.
    for (const auto& band : bands)
        for (std::int32_t c = 0; c < kTremolaChannels; ++c)
            InsertParameter(table, CVTXPluginParameter(band.first + c, band.name, "dB", -15, 15, step, 0,
                                                       kCurveLinear, false, 0, true));
    return table;
}

CVTXTremolaEngine::CVTXTremolaEngine(double sampleRate, int blockSize, int channels)
    : m_sampleRate(sampleRate), m_blockSize(blockSize), m_parameters(VTXTremolaParameters())
{
    // The channel count is clamped to 0..8, but all eight simulations are built below, so
    // Simulation(c) holds for any c below 8.
    m_channels = std::max(0, std::min(channels, m_maxChannels));
    for (int c = 0; c < m_maxChannels; ++c) {
        auto simulation = std::make_unique<CVTXSSL4000eEQSimulation>(sampleRate);
        // Bands start flat at the constructor's rate. The coupling stages stay all zero until the
        // first Process runs Update(true), because m_reprepare starts true.
        simulation->SetLow(0.5, 0.5, false);
        simulation->SetLowMid(0.5, 0.5, 0.5);
        simulation->SetHighMid(0.5, 0.5, 0.5);
        simulation->SetHigh(0.5, 0.5, false);
        m_simulations.push_back(std::move(simulation));
    }
}

void CVTXTremolaEngine::SetParameter(std::int32_t id, double normalized)
{
    auto it = m_parameters.find(id);
    // An unknown id changes nothing in the table but still schedules an update.
    if (it != m_parameters.end())
        it->second.SetNormalized(normalized);
    m_updatePending = true;
}

void CVTXTremolaEngine::SetSampleRate(double sampleRate)
{
    m_sampleRate = sampleRate;
    m_reprepare = true;
}

void CVTXTremolaEngine::SetBlockSize(int blockSize)
{
    m_blockSize = blockSize;
    m_reprepare = true;
}

void CVTXTremolaEngine::SetFormat(double sampleRate, int blockSize)
{
    // Equal values raise no flag, so repeating the host's setup costs no reset.
    if (sampleRate != m_sampleRate)
        SetSampleRate(sampleRate);
    if (blockSize != m_blockSize)
        SetBlockSize(blockSize);
}

double CVTXTremolaEngine::Normalized(std::int32_t id) const
{
    auto it = m_parameters.find(id);
    // A missing id reads as 0.0, which as a gain position is full cut.
    return it == m_parameters.end() ? 0.0 : it->second.normalizedValue;
}

void CVTXTremolaEngine::Update(bool reprepare)
{
    auto bypass = m_parameters.find(kTremolaBypassId);
    // Rounds the plain value to the nearest whole number. For example, 0.4 gives 0 and bypass off;
    // 0.6 gives 1 and bypass on.
    m_bypass = bypass != m_parameters.end() && std::trunc(bypass->second.value + 0.5) != 0.0;
    if (reprepare) {
        // States are cleared before the new coefficients are loaded, so old filter memory never
        // runs through the new rate.
        for (auto& simulation : m_simulations)
            simulation->Reset();
        m_reprepare = false;
        for (auto& simulation : m_simulations)
            simulation->Prepare(m_sampleRate);
    }
    // A band's normalised value is its gain knob position, (dB + 15) / 30.
    for (int c = 0; c < m_channels; ++c) {
        CVTXSSL4000eEQSimulation& s = *m_simulations[std::size_t(c)];
        s.SetLow(Normalized(kTremolaFirstLowId + c), 0.5, false);
        s.SetLowMid(Normalized(kTremolaFirstLowMidId + c), 0.5, 0.5);
        s.SetHighMid(Normalized(kTremolaFirstHighMidId + c), 0.5, 0.5);
        s.SetHigh(Normalized(kTremolaFirstHighId + c), 0.5, false);
    }
    m_updatePending = false;
}

void CVTXTremolaEngine::Process(const float* const* in, float* const* out, int available, int n)
{
    // Update(true) also clears m_updatePending, so the second call is skipped after a re-prepare.
    if (m_reprepare)
        Update(true);
    if (m_updatePending)
        Update(false);
    // Taken after the update: a switch decides the block it came with.
    const bool bypassed = m_bypass;
    // Parameter and format changes are applied even for a block with no buffers or no samples.
    if (!in || !out || n <= 0)
        return;
    const int channels = std::min({m_channels, m_maxChannels, available});
    for (int c = 0; c < channels; ++c) {
        const float* x = in[c];
        float* y = out[c];
        // A channel with a null buffer is left untouched.
        if (!x || !y)
            continue;
        // Bypass leaves the filter states where they were, so switching back resumes from the old
        // memory.
        if (bypassed) {
            // In-place processing (same buffer in and out) needs no copy.
            if (x != y)
                std::copy(x, x + n, y);
            continue;
        }
        CVTXSSL4000eEQSimulation& s = *m_simulations[std::size_t(c)];
        for (int i = 0; i < n; ++i)
            y[i] = static_cast<float>(s.ProcessSample(static_cast<double>(x[i])));
    }
}

}  // namespace Veltrix
