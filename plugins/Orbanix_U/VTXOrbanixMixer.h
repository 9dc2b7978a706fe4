#pragma once

// The automatic mixer's engine: eight channels with a volume, a solo switch
// and an output each, four outputs that mix plainly or through a gain-sharing
// core, twelve level meters and the settings of how the meters are reported.
// Everything here runs on the audio thread except construction, Setup and
// the requests for indicator settings, which reach the audio thread whole
// through a published snapshot.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "PlayingRecording/VTXAMGainIndicatorsCfg.h"
#include "VTDAutoMixProcessor.h"
#include "VTXPluginController.h"
#include "VTXRtSnapshot.h"

namespace Veltrix {

inline constexpr int kOrbanixChannels = 8;
inline constexpr int kOrbanixOutputs = 4;
inline constexpr int kOrbanixMeters = 12;

// Parameter ids: one block of ids per kind, channel or output added.
inline constexpr std::int32_t kOrbanixVolumeId = 0;
inline constexpr std::int32_t kOrbanixSoloId = 8;
inline constexpr std::int32_t kOrbanixRoutingId = 16;
inline constexpr std::int32_t kOrbanixAutoMixId = 24;
inline constexpr std::int32_t kOrbanixMeterId = 28;
inline constexpr std::int32_t kOrbanixHeadroomId = 40;

class CVTXOrbanixMixer {
public:
    // The size of every buffer before the host says otherwise.
    static constexpr std::int32_t kInitialCapacity = 4096;

    struct IndicatorPoint {
        std::int32_t id;
        double value;
    };
    using IndicatorPoints = std::array<IndicatorPoint, kOrbanixMeters * 2>;

    CVTXOrbanixMixer(VTXParameterTable parameters, double sampleRate, std::int32_t maxSamplesPerBlock);

    // Processing setup (not the audio thread): the rate to the cores, the
    // indicator period, and buffers for blocks of up to maxSamplesPerBlock.
    void Setup(double sampleRate, std::int32_t maxSamplesPerBlock);

    // A normalised value for one parameter; unknown ids are ignored.
    void ApplyParameter(std::int32_t id, double normalized);

    // One host block. Missing input channels count as silence; output
    // channels 4 and up are cleared. Longer blocks than the buffers go in
    // parts. The host may pass the same buffers for input and output.
    void Process(const float* const* inputs, int inputChannels, float* const* outputs, int outputChannels,
                 std::int32_t sampleCount);

    // After a block: applies requested settings and returns the meter values
    // due now (points at sample offset 0), as many as it wrote.
    int UpdateIndicators(std::int32_t sampleCount, IndicatorPoints& points);

    // The settings in force (audio thread).
    boost::shared_ptr<CVTXAMGainIndicatorsCfg> GetConfig() const { return m_applied; }
    // Message side: what messages and restored state asked for last, and a
    // new request, applied by the next block.
    void GetRequested(CVTXAMGainIndicatorsCfg& settings) const;
    void Request(const CVTXAMGainIndicatorsCfg& settings);

    const CVTXPeakMeter& GetMeter(int k) const { return m_meters[static_cast<std::size_t>(k)]; }
    const VTDAutoMixProcessor& GetCore(int output) const { return *m_cores[static_cast<std::size_t>(output)]; }
    std::int32_t GetCapacity() const { return m_capacity; }

private:
    // One part of a block, at most the buffer capacity long; a later part
    // of the same block extends the meters' block peaks.
    void RouteAndMix(float* const* outputs, int outputChannels, std::int32_t n, bool continuing);
    void Grow(std::int32_t capacity);

    VTXParameterTable m_parameters;
    std::array<float, kOrbanixChannels> m_gains{};
    std::array<bool, kOrbanixChannels> m_solo{};
    std::array<int, kOrbanixChannels> m_routing{};
    std::array<bool, kOrbanixOutputs> m_automix{};
    std::array<std::unique_ptr<VTDAutoMixProcessor>, kOrbanixOutputs> m_cores;
    std::array<std::vector<float>, kOrbanixChannels> m_work;
    std::vector<float> m_mix;
    std::int32_t m_capacity = 0;
    std::array<CVTXPeakMeter, kOrbanixMeters> m_meters{};
    // 64 bits: with sending stopped by a zero rate it grows for as long as
    // the hearing runs.
    std::int64_t m_indicatorCounter = 0;
    std::int64_t m_indicatorPeriod = 0;
    std::array<std::vector<float>, kOrbanixChannels> m_inputCopies;
    struct SRequest {
        CVTXAMGainIndicatorsCfg settings;
    };
    boost::shared_ptr<CVTXAMGainIndicatorsCfg> m_applied;
    CVTXRtSnapshot<SRequest> m_requested;
};

}  // namespace Veltrix
