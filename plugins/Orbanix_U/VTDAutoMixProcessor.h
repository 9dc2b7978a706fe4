#pragma once

// The gain-sharing automatic mixer of one output: up to eight channels are
// measured over short blocks, the live ones share one fixed output level, and
// the mix of each block is played out one block later through an output gain
// stage that keeps its peaks at the headroom ceiling. Runs on the audio
// thread; knows nothing of VST3.

#include <vector>

namespace Veltrix {

// A plug-in level meter: the largest magnitude of the last block.
struct CVTXPeakMeter {
    float runningMaximum = 0.0f;
    float blockPeak = 0.0f;

    // The block peak of these samples; with restart false the samples extend
    // the block the meter holds.
    void Update(const float* samples, int count, bool restart = true);
    // The block peak of count samples of gain × x.
    void UpdateScaled(const float* samples, int count, float gain, bool restart = true);
    void Silence() { runningMaximum = blockPeak = 0.0f; }
};

// 1 − exp(−2.2 / (fs × t / 1000)), t in ms raised to 0.01 ms at or below it.
float VTDTimeCoefficient(float milliseconds, float sampleRate);

struct VTDLevelDetector {
    float attackTime = 0.0f;
    float releaseTime = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;
    float sampleRate = 0.0f;

    void Configure(float attackMs, float releaseMs, float rate);
    // The new level for magnitude x; 0 once it is not above 1e-5.
    float Detect(float x, float level) const;
};

struct VTDGainFollower {
    float attackTime = 0.0f;
    float releaseTime = 0.0f;
    float slowReleaseTime = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;
    float slowRelease = 0.0f;
    float headroomFactor = 0.0f;
    float gain = 1.0f;
    float maximumGain = 1.0f;
    float sampleRate = 0.0f;
    float threshold = 0.0f;

    void Configure(float attackMs, float releaseMs, float slowReleaseMs, float headroom, float rate, float level);
    // Falls fast when |gain × x| passes the ceiling, rises otherwise; samples
    // at or below the threshold leave the gain as it is.
    float Process(float x, bool slow);
};

class VTDAutoMixProcessor {
public:
    static constexpr int kChannels = 8;
    static constexpr float kLiveLevel = 1e-4f;   // −80 dBFS
    static constexpr float kMaximumGain = 100.0f;  // +40 dB

    // Buffers for this rate's block are made here, off the audio thread.
    explicit VTDAutoMixProcessor(unsigned sampleRate);
    virtual ~VTDAutoMixProcessor() = default;
    VTDAutoMixProcessor(const VTDAutoMixProcessor&) = delete;
    VTDAutoMixProcessor& operator=(const VTDAutoMixProcessor&) = delete;

    // ceil(rate / 44100 × 32), at least 1.
    static int BlockLength(unsigned sampleRate);

    // Processing setup: grows the buffers for the new block length, so that
    // the preparation it forces at the next Process allocates nothing.
    void SetSampleRate(unsigned sampleRate);
    // Takes effect at the next Process, which also restarts the output gain.
    void SetHeadroom(float dB);
    virtual int Prepare(bool reallocate);

    // Mixes sampleCount samples of the first min(channelCount, 8) inputs into
    // outputs[0], delayed by one block; meters[k] follow channel k's gained
    // blocks where channelActive[k] is set. Returns min(channelCount, 8).
    int Process(const float* const* inputs, float* const* outputs, int channelCount, int sampleCount,
                const unsigned char* channelActive, CVTXPeakMeter* meters);

    int GetBlockLength() const { return m_blockLength; }
    int GetBlockPosition() const { return m_blockPosition; }
    int GetActiveChannelCount() const { return m_activeChannels; }
    float GetChannelGain(int k) const { return m_gains[k]; }
    float GetChannelLevel(int k) const { return m_levels[k]; }
    bool IsChannelOn(int k) const { return m_on[k] != 0; }
    float GetOutputGain() const { return m_follower.gain; }
    float GetHeadroomFactor() const { return m_headroomFactor; }

private:
    void Reserve(int blockLength);
    void EndBlock(int channels, const unsigned char* channelActive, CVTXPeakMeter* meters);

    float m_headroomFactor;
    float m_detectorAttack = 0.1f;
    float m_detectorRelease = 90.0f;
    bool m_needsPrepare = true;
    bool m_needsReallocation = true;
    unsigned m_sampleRate;
    VTDGainFollower m_follower;
    VTDLevelDetector m_detectors[kChannels];
    std::vector<float> m_blockStore;  // channel-major, stride m
    std::vector<float> m_mixDelay;
    std::vector<float> m_segment;
    float m_gains[kChannels];
    int m_on[kChannels] = {};
    float m_levels[kChannels] = {};
    float m_sumsOfSquares[kChannels] = {};
    int m_activeChannels = 1;
    int m_blockLength = -1;
    int m_blockPosition = 0;
    float m_preparedHeadroomFactor;
    int m_capacity = 0;  // block length the buffers hold
};

}  // namespace Veltrix
