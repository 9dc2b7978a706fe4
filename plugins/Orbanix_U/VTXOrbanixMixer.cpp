/*
 * Implements the mixing engine. Parameter values land in plain arrays of gains, solos, routes and
 * automix switches that RouteAndMix reads. Each host block is copied into per-channel input
 * buffers, in parts no longer than m_capacity. Every output then gathers the channels routed to
 * it, either through its VTDAutoMixProcessor core or as a plain sum of gained inputs, and feeds
 * the per-channel peak meters. Indicator settings arrive from other threads through the
 * m_requested snapshot. UpdateIndicators, called after each block, copies a changed request into
 * m_applied and, at a pace set by the indicator period and updateRate, turns meter peaks into
 * parameter points. Grow sizes all the buffers, so it must run before Process.
 */
#include "VTXOrbanixMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Veltrix {

namespace {

// A headroom below this, or NaN, falls back to kDefaultHeadroom.
constexpr float kLowestHeadroom = 3.0f;
constexpr float kDefaultHeadroom = 12.0f;
// The period is the rate divided by this: 48000 Hz gives 2400 samples, 50 ms at an updateRate of
// 1.
constexpr std::int64_t kIndicatorsPerSecond = 20;

// An indeterminate tribool is neither: both helpers return false for it, so it neither zeroes the
// meters nor sends them.
bool IsFalse(const boost::logic::tribool& b) { return static_cast<bool>(!b); }
bool IsTrue(const boost::logic::tribool& b) { return static_cast<bool>(b); }

}  // namespace

CVTXOrbanixMixer::CVTXOrbanixMixer(VTXParameterTable parameters, double sampleRate, std::int32_t maxSamplesPerBlock)
    : m_parameters(std::move(parameters)),
      m_applied(new CVTXAMGainIndicatorsCfg)
{
    // Each of the four cores gets the rate truncated to a whole count.
    for (auto& core : m_cores)
        core.reset(new VTDAutoMixProcessor(static_cast<unsigned>(sampleRate)));
    // At least kInitialCapacity samples, even when the host names a smaller block.
    Grow(std::max(kInitialCapacity, maxSamplesPerBlock));
    // Every control at its default; the meters and the headroom need nothing.
    for (const auto& entry : m_parameters)
        if (entry.first < kOrbanixMeterId)
            ApplyParameter(entry.first, entry.second.normalizedValue);
    // A new instance reports the eight channel meters every 50 ms.
    m_applied->setDefaults();
    m_applied->num2Indicate = kOrbanixChannels;
    m_applied->allowSending = true;
    // Published equal to m_applied, so the first UpdateIndicators sees no change and sends no
    // zeroes.
    Request(*m_applied);
    m_indicatorPeriod = static_cast<std::int64_t>(sampleRate) / kIndicatorsPerSecond;
}

// Buffers only grow; a smaller capacity is ignored. assign zeroes them, so nothing buffered
// survives growth.
void CVTXOrbanixMixer::Grow(std::int32_t capacity)
{
    if (capacity <= m_capacity)
        return;
    for (auto& buffer : m_work)
        buffer.assign(static_cast<std::size_t>(capacity), 0.0f);
    for (auto& buffer : m_inputCopies)
        buffer.assign(static_cast<std::size_t>(capacity), 0.0f);
    m_mix.assign(static_cast<std::size_t>(capacity), 0.0f);
    m_capacity = capacity;
}

void CVTXOrbanixMixer::Setup(double sampleRate, std::int32_t maxSamplesPerBlock)
{
    // Grow runs first, so buffers grow even when the rate below is refused.
    Grow(maxSamplesPerBlock);
    // A rate the cores cannot hold as a count of samples leaves the old one.
    if (!(sampleRate >= 1.0 && sampleRate <= double(std::numeric_limits<unsigned>::max())))
        return;
    for (auto& core : m_cores)
        core->SetSampleRate(static_cast<unsigned>(sampleRate));
    // The counter restarts so the next report comes a full period at the new rate later.
    m_indicatorCounter = 0;
    m_indicatorPeriod = static_cast<std::int64_t>(sampleRate) / kIndicatorsPerSecond;
}

void CVTXOrbanixMixer::ApplyParameter(std::int32_t id, double normalized)
{
    auto found = m_parameters.find(id);
    if (found == m_parameters.end())
        return;
    CVTXPluginParameter& parameter = found->second;
    // SetNormalized turns the normalised value into the plain value read below.
    parameter.SetNormalized(normalized);
    double v = parameter.value;
    if (parameter.curve == kCurveList)
        v = std::floor(v + 0.5);
    if (id >= kOrbanixVolumeId && id < kOrbanixVolumeId + kOrbanixChannels) {
        // The minimum is exact silence; otherwise dB to gain, e.g. -6 dB gives about 0.501 and 0
        // dB gives 1.
        m_gains[std::size_t(id - kOrbanixVolumeId)] =
            v == parameter.minimum ? 0.0f : static_cast<float>(std::pow(10.0, v / 20.0));
    } else if (id >= kOrbanixSoloId && id < kOrbanixSoloId + kOrbanixChannels) {
        m_solo[std::size_t(id - kOrbanixSoloId)] = v > 0.5;
    } else if (id >= kOrbanixRoutingId && id < kOrbanixRoutingId + kOrbanixChannels) {
        // Rounded and kept to outputs 0..3.
        const int output = static_cast<int>(v + 0.5);
        m_routing[std::size_t(id - kOrbanixRoutingId)] = std::clamp(output, 0, kOrbanixOutputs - 1);
    } else if (id >= kOrbanixAutoMixId && id < kOrbanixAutoMixId + kOrbanixOutputs) {
        m_automix[std::size_t(id - kOrbanixAutoMixId)] = v > 0.5;
    } else if (id == kOrbanixHeadroomId) {
        float headroom = static_cast<float>(v);
        // Written as a negated comparison so NaN also takes the default.
        if (!(headroom >= kLowestHeadroom))
            headroom = kDefaultHeadroom;
        // One headroom serves all four cores.
        for (auto& core : m_cores)
            core->SetHeadroom(headroom);
    }
}

void CVTXOrbanixMixer::Process(const float* const* inputs, int inputChannels, float* const* outputs,
                               int outputChannels, std::int32_t sampleCount)
{
    float* parts[kOrbanixChannels] = {};
    const int outChannels = std::clamp(outputChannels, 0, kOrbanixChannels);
    // With a capacity of 4096, a 10000-sample block goes as 4096, 4096 and 1808; an empty block
    // does nothing and leaves the meters as they were.
    for (std::int32_t offset = 0; offset < sampleCount; offset += m_capacity) {
        const std::int32_t n = std::min(m_capacity, sampleCount - offset);
        const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(float);
        // Inputs are copied before RouteAndMix clears the outputs, as the host may pass one buffer
        // as both.
        for (int k = 0; k < kOrbanixChannels; ++k) {
            float* copy = m_inputCopies[std::size_t(k)].data();
            if (k < inputChannels && inputs[k])
                std::memcpy(copy, inputs[k] + offset, bytes);
            else
                std::memset(copy, 0, bytes);
        }
        for (int c = 0; c < outChannels; ++c)
            parts[c] = outputs[c] ? outputs[c] + offset : nullptr;
        // Only the first part starts new meter peaks; later parts extend them.
        RouteAndMix(parts, outChannels, n, offset > 0);
    }
}

void CVTXOrbanixMixer::RouteAndMix(float* const* outputs, int outputChannels, std::int32_t n, bool continuing)
{
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(float);
    // Every output channel up to eight is cleared; only the first four get a mix below.
    for (int c = 0; c < outputChannels; ++c)
        if (outputs[c])
            std::memset(outputs[c], 0, bytes);

    float* mix = m_mix.data();
    const float* work[kOrbanixChannels];
    for (int k = 0; k < kOrbanixChannels; ++k)
        work[k] = m_work[std::size_t(k)].data();

    for (int j = 0; j < kOrbanixOutputs; ++j) {
        std::memset(mix, 0, bytes);
        bool routed = false;
        bool soloSeen = false;
        // Marks the channels the core counts; with automix off all stay zero.
        unsigned char active[kOrbanixChannels] = {};
        for (int k = 0; k < kOrbanixChannels; ++k) {
            // A work buffer holds its channel only when routed to this output; others are silence,
            // so the core hears only its own channels.
            float* buffer = m_work[std::size_t(k)].data();
            if (m_routing[std::size_t(k)] == j) {
                std::memcpy(buffer, m_inputCopies[std::size_t(k)].data(), bytes);
                routed = true;
                soloSeen = soloSeen || m_solo[std::size_t(k)];
                active[k] = m_automix[std::size_t(j)] ? 1 : 0;
            } else {
                std::memset(buffer, 0, bytes);
            }
        }
        if (routed) {
            if (m_automix[std::size_t(j)])
                m_cores[std::size_t(j)]->Process(work, &mix, kOrbanixChannels, n, active, m_meters.data());
            // A solo silences only this output's mix, which is then rebuilt from soloed channels;
            // other outputs are untouched.
            if (soloSeen)
                std::memset(mix, 0, bytes);
            // An automix output without solo keeps the core's mix: channel
            // volumes do not apply there.
            if (soloSeen || !m_automix[std::size_t(j)]) {
                for (int k = 0; k < kOrbanixChannels; ++k) {
                    // Skips channels of other outputs, and under a solo every channel without one.
                    if (m_routing[std::size_t(k)] != j || (soloSeen && !m_solo[std::size_t(k)]))
                        continue;
                    const float gain = m_gains[std::size_t(k)];
                    const float* x = m_inputCopies[std::size_t(k)].data();
                    for (std::int32_t i = 0; i < n; ++i)
                        mix[i] += gain * x[i];
                    // The meter reads the channel after its gain.
                    m_meters[std::size_t(k)].UpdateScaled(x, n, gain, !continuing);
                }
            }
        }
        if (j < outputChannels && outputs[j])
            std::memcpy(outputs[j], mix, bytes);
    }

    // A solo anywhere empties the meters of every channel without one.
    if (std::find(m_solo.begin(), m_solo.end(), true) != m_solo.end())
        for (int k = 0; k < kOrbanixChannels; ++k)
            if (!m_solo[std::size_t(k)])
                m_meters[std::size_t(k)].Silence();
}

void CVTXOrbanixMixer::GetRequested(CVTXAMGainIndicatorsCfg& settings) const
{
    // With nothing published, settings is left as the caller passed it.
    if (const auto request = m_requested.Current())
        settings = request->settings;
}

void CVTXOrbanixMixer::Request(const CVTXAMGainIndicatorsCfg& settings)
{
    // The whole record is copied into a new object before publishing, so a reader sees the old
    // record or the new one.
    auto request = std::make_shared<SRequest>();
    request->settings = settings;
    m_requested.Publish(std::move(request));
}

int CVTXOrbanixMixer::UpdateIndicators(std::int32_t sampleCount, IndicatorPoints& points)
{
    int count = 0;
    // The number of meters reported, kept to 0..12.
    auto shown = [this] { return static_cast<int>(std::clamp<VTXLong>(m_applied->num2Indicate, 0, kOrbanixMeters)); };
    bool changed = false;
    {
        // The reader lives only for this comparison and copy.
        const CVTXRtSnapshot<SRequest>::Reader requested(m_requested);
        if (requested && requested->settings != *m_applied) {
            *m_applied = requested->settings;
            changed = true;
        }
    }
    if (changed) {
        // Sending stopped: the host's indicators drop to zero.
        if (IsFalse(m_applied->allowSending))
            for (int i = 0, n = shown(); i < n; ++i)
                points[std::size_t(count++)] = {kOrbanixMeterId + i, 0.0};
    }
    if (IsTrue(m_applied->allowSending)) {
        // Counts samples only while sending is on.
        m_indicatorCounter += sampleCount;
        // The threshold is period / updateRate: period 2400 and rate 2 give 1200 samples, reached
        // on the fifth 256-sample block (1280). A zero rate makes it unreachable, so the counter
        // only grows.
        if (static_cast<double>(m_indicatorCounter) >=
            static_cast<double>(m_indicatorPeriod) / m_applied->updateRate) {
            // Samples beyond the threshold are not carried over.
            m_indicatorCounter = 0;
            // Linear peaks go out as the normalised value; the host reads
            // them as 0..1, so a channel raised above full scale shows 1.
            for (int i = 0, n = shown(); i < n; ++i)
                points[std::size_t(count++)] = {
                    kOrbanixMeterId + i, std::clamp(static_cast<double>(m_meters[std::size_t(i)].blockPeak), 0.0, 1.0)};
        }
    }
    return count;
}

}  // namespace Veltrix
