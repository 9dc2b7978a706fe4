/*
 * Runs an eight-channel gain-sharing mixer one block at a time. Process stores each input sample
 * and adds its square to a per-channel sum. Meanwhile it plays the mix that the previous block
 * left in m_mixDelay out through the output gain follower. When a block fills, EndBlock turns the
 * sums into smoothed RMS levels, picks per-channel gains and adds the gained block into
 * m_mixDelay. Rate and headroom changes only set flags, which Prepare applies at the start of the
 * next Process.
 */
#include "VTDAutoMixProcessor.h"

#include <algorithm>
#include <cmath>

namespace Veltrix {

namespace {

constexpr float kSnapLevel = 1e-5f;
constexpr float kFollowerAttackMs = 1e-6f;
constexpr float kFollowerReleaseMs = 3000.0f;
constexpr float kFollowerSlowReleaseMs = 5000.0f;
constexpr float kFollowerThreshold = 0.001f;
constexpr float kDefaultHeadroomDb = 12.0f;

float HeadroomFactor(float dB)
{
    // 12 dB gives 1 - 10^-0.6 ≈ 0.749, so the ceiling 1 - factor used by the follower and by
    // EndBlock is ≈ 0.251, about -12 dBFS.
    return static_cast<float>(1.0 - std::pow(10.0, static_cast<double>(static_cast<float>(-dB * 0.05))));
}

float Peak(const float* samples, int count, float from)
{
    float peak = from;
    for (int i = 0; i < count; ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

}  // namespace

void CVTXPeakMeter::Update(const float* samples, int count, bool restart)
{
    runningMaximum = Peak(samples, count, restart ? 0.0f : blockPeak);
    blockPeak = runningMaximum;
}

void CVTXPeakMeter::UpdateScaled(const float* samples, int count, float gain, bool restart)
{
    float peak = restart ? 0.0f : blockPeak;
    for (int i = 0; i < count; ++i)
        peak = std::max(peak, std::fabs(gain * samples[i]));
    runningMaximum = blockPeak = peak;
}

float VTDTimeCoefficient(float milliseconds, float sampleRate)
{
    if (milliseconds <= 0.01f)
        milliseconds = 0.01f;
    const float perSample = -2.2f / sampleRate;
    // At 48000 Hz, 90 ms gives 1 - exp(-2.2 × 1000 / (48000 × 90)) ≈ 0.00051, and the 0.01 ms
    // floor gives ≈ 0.99.
    return static_cast<float>(1.0 - std::exp(static_cast<double>(perSample) * 1000.0 / milliseconds));
}

// ------------------------------------------------------------- detectors

void VTDLevelDetector::Configure(float attackMs, float releaseMs, float rate)
{
    attackTime = attackMs;
    releaseTime = releaseMs;
    sampleRate = rate;
    attack = VTDTimeCoefficient(attackMs, rate);
    release = VTDTimeCoefficient(releaseMs, rate);
}

float VTDLevelDetector::Detect(float x, float level) const
{
    // The release takes r × x away instead of adding it: a steady channel
    // falls faster than the release time. Kept as the mixer was tuned.
    const float next = x > level ? (1.0f - attack) * level + attack * x : (1.0f - release) * level - release * x;
    // Anything at or below kSnapLevel becomes exactly 0, including the negative values the release
    // term can produce.
    return next > kSnapLevel ? next : 0.0f;
}

void VTDGainFollower::Configure(float attackMs, float releaseMs, float slowReleaseMs, float headroom, float rate,
                                float level)
{
    // Times below 0.01 ms are raised, so the mixer's 1e-6 ms follower attack becomes 0.01 ms, a
    // near-instant fall.
    attackTime = std::max(attackMs, 0.01f);
    releaseTime = std::max(releaseMs, 0.01f);
    slowReleaseTime = std::max(slowReleaseMs, 0.01f);
    headroomFactor = headroom;
    threshold = level;
    sampleRate = rate;
    attack = VTDTimeCoefficient(attackTime, rate);
    release = VTDTimeCoefficient(releaseTime, rate);
    slowRelease = VTDTimeCoefficient(slowReleaseTime, rate);
    // Each Configure restarts the gain at unity, which is why every Prepare restarts the output
    // gain.
    gain = 1.0f;
    maximumGain = 1.0f;
}

float VTDGainFollower::Process(float x, bool slow)
{
    const float magnitude = std::fabs(x);
    // Quiet samples (|x| ≤ 0.001) and NaN hold the gain, so silence does not let it keep rising.
    if (!(magnitude > threshold))
        return gain;
    const float rise = slow ? slowRelease : release;
    const float ceiling = 1.0f - headroomFactor;
    // Over the ceiling, the gain moves by the attack fraction toward ceiling / |x|. Otherwise it
    // grows by the factor 1 + rise each sample, geometrically, until a louder sample trips the
    // ceiling test.
    if (std::fabs(gain * x) > ceiling)
        gain = attack * (ceiling / magnitude) + (1.0f - attack) * gain;
    else
        gain = gain + gain * rise;
    maximumGain = std::max(maximumGain, gain);
    return gain;
}

// ------------------------------------------------------------------ core

VTDAutoMixProcessor::VTDAutoMixProcessor(unsigned sampleRate)
    : m_headroomFactor(HeadroomFactor(kDefaultHeadroomDb)),
      m_sampleRate(sampleRate),
      m_preparedHeadroomFactor(m_headroomFactor)
{
    std::fill(std::begin(m_gains), std::end(m_gains), 1.0f);
    Reserve(BlockLength(sampleRate));
}

int VTDAutoMixProcessor::BlockLength(unsigned sampleRate)
{
    // The block is 32 samples at 44100 Hz, scaled by rate: 48000 gives ceil(34.83) = 35, 96000
    // gives 70, and 0 gives 1.
    return std::max(1, static_cast<int>(std::ceil(static_cast<double>(sampleRate) / 44100.0 * 32.0)));
}

void VTDAutoMixProcessor::Reserve(int blockLength)
{
    // The buffers only grow. assign replaces their contents with zeros, so any stored block and
    // pending mix are lost.
    if (blockLength <= m_capacity)
        return;
    m_blockStore.assign(static_cast<std::size_t>(blockLength) * kChannels, 0.0f);
    m_mixDelay.assign(static_cast<std::size_t>(blockLength), 0.0f);
    m_segment.assign(static_cast<std::size_t>(blockLength), 0.0f);
    m_capacity = blockLength;
}

void VTDAutoMixProcessor::SetSampleRate(unsigned sampleRate)
{
    m_sampleRate = sampleRate;
    m_needsPrepare = true;
    m_needsReallocation = true;
    Reserve(BlockLength(sampleRate));
}

void VTDAutoMixProcessor::SetHeadroom(float dB)
{
    m_headroomFactor = HeadroomFactor(dB);
    m_needsPrepare = true;
}

int VTDAutoMixProcessor::Prepare(bool reallocate)
{
    const float rate = static_cast<float>(m_sampleRate);
    m_follower.Configure(kFollowerAttackMs, kFollowerReleaseMs, kFollowerSlowReleaseMs, m_headroomFactor, rate,
                         kFollowerThreshold);
    for (VTDLevelDetector& detector : m_detectors)
        detector.Configure(m_detectorAttack, m_detectorRelease, rate);
    std::fill(std::begin(m_gains), std::end(m_gains), 1.0f);
    m_preparedHeadroomFactor = m_headroomFactor;
    if (!reallocate) {
        m_needsPrepare = false;
        return 0;
    }
    const int blockLength = BlockLength(m_sampleRate);
    // m_blockLength starts at -1, so the first reallocating Prepare always comes here and zeroes
    // every buffer.
    if (blockLength > m_blockLength) {
        // Only when SetSampleRate was bypassed does this allocate.
        Reserve(blockLength);
        std::fill(m_blockStore.begin(), m_blockStore.end(), 0.0f);
        std::fill(m_mixDelay.begin(), m_mixDelay.end(), 0.0f);
        std::fill(m_segment.begin(), m_segment.end(), 0.0f);
    }
    m_blockLength = blockLength;
    // A shorter block than the one under way: it starts again.
    if (m_blockPosition >= m_blockLength) {
        m_blockPosition = 0;
        std::fill(std::begin(m_sumsOfSquares), std::end(m_sumsOfSquares), 0.0f);
    }
    m_needsPrepare = false;
    m_needsReallocation = false;
    return 0;
}

int VTDAutoMixProcessor::Process(const float* const* inputs, float* const* outputs, int channelCount, int sampleCount,
                                 const unsigned char* channelActive, CVTXPeakMeter* meters)
{
    if (m_needsReallocation)
        Prepare(true);
    if (m_needsPrepare)
        Prepare(false);
    const int channels = std::max(0, std::min(channelCount, kChannels));
    const int m = m_blockLength;
    float* out = outputs[0];
    for (int j = 0; j < sampleCount; ++j) {
        const int position = m_blockPosition;
        for (int k = 0; k < channels; ++k) {
            const float x = inputs[k][j];
            m_blockStore[static_cast<std::size_t>(k * m + position)] = x;
            m_sumsOfSquares[k] += x * x;
        }
        // This position's mix was built at the end of the previous block, so output lags input by
        // exactly m samples. With m = 35, a sample stored at position 3 is heard at position 3 of
        // the next block. Clearing it lets the next EndBlock add into zeros.
        const float y = m_mixDelay[static_cast<std::size_t>(position)];
        out[j] = m_follower.Process(y, true) * y;
        m_mixDelay[static_cast<std::size_t>(position)] = 0.0f;
        if (++m_blockPosition == m) {
            EndBlock(channels, channelActive, meters);
            m_blockPosition = 0;
            std::fill(std::begin(m_sumsOfSquares), std::end(m_sumsOfSquares), 0.0f);
        }
    }
    return channels;
}

void VTDAutoMixProcessor::EndBlock(int channels, const unsigned char* channelActive, CVTXPeakMeter* meters)
{
    const int m = m_blockLength;
    int live = 0;
    for (int k = 0; k < kChannels; ++k) {
        // Levels update once per block, from that block's RMS.
        const float rms = std::sqrt(m_sumsOfSquares[k] / static_cast<float>(m));
        m_levels[k] = m_detectors[k].Detect(rms, m_levels[k]);
        if (m_levels[k] > kLiveLevel)
            ++live;
    }
    m_activeChannels = live;

    auto addChannel = [&](int k, float gain) {
        const float* block = &m_blockStore[static_cast<std::size_t>(k * m)];
        for (int i = 0; i < m; ++i) {
            m_segment[static_cast<std::size_t>(i)] = gain * block[i];
            m_mixDelay[static_cast<std::size_t>(i)] += m_segment[static_cast<std::size_t>(i)];
        }
        // The live branch visits all eight channels, so channelActive and meters need eight
        // entries.
        if (channelActive[k])
            meters[k].Update(m_segment.data(), m);
    };

    // When two or more channels are live, they share the ceiling: each gets ceiling / (live ×
    // level), capped at kMaximumGain. For example, two live channels at 0.05 with ceiling 0.251
    // each get 2.51. Channels that are not live are muted through m_on = 0.
    if (live >= 2) {
        const float ceiling = 1.0f - m_preparedHeadroomFactor;
        for (int k = 0; k < kChannels; ++k) {
            if (m_levels[k] > kLiveLevel) {
                m_gains[k] = std::min(kMaximumGain, ceiling / (static_cast<float>(live) * m_levels[k]));
                m_on[k] = 1;
            } else {
                m_gains[k] = 1e-6f;
                m_on[k] = 0;
            }
        }
        for (int k = 0; k < kChannels; ++k)
            addChannel(k, m_gains[k] * static_cast<float>(m_on[k]));
    } else {
        // With fewer than two live channels, the first `channels` inputs pass at unity.
        for (int k = 0; k < channels; ++k) {
            addChannel(k, 1.0f);
            m_gains[k] = 1.0f;
        }
    }
}

}  // namespace Veltrix
