#pragma once

// The compressor's signal processing: a feed-forward compressor for up to
// eight channels sharing one set of parameters. Per channel a peak detector
// turns the input into a level in dB and a gain computer derives a static
// gain (hard knee or 10 dB soft knee), smooths it with the attack and release
// coefficients, applies the makeup gain and multiplies the input by it.

#include <array>
#include <memory>

#include "VTXEffectPlugin.h"
#include "VTXPluginController.h"

namespace Veltrix {

enum : std::int32_t {
    kKestrinBypassId = 0,
    kKestrinActiveId = 1,
    kKestrinThresholdId = 2,
    kKestrinRatioId = 3,
    kKestrinAttackId = 4,
    kKestrinReleaseId = 5,
    kKestrinMakeupId = 6,
    kKestrinKneeId = 7,
    kKestrinChannels = 8,
};

// The parameter table of the controller and of the engine.
VTXParameterTable VTXKestrinParameters();

struct CVTXKestrinGainComputer {
    bool active = false;
    // The smoothed linear gain, carried from block to block. It starts at
    // unity: a new engine (one per export pass) must not fade its first half
    // second in from silence.
    float g = 1.0f;
    float cA = 0.0f, aA = 0.0f, cR = 0.0f, aR = 0.0f;
    float m = 0.0f;
    float s = 0.0f;
    float T = 0.0f;
    float knee = 0.0f;
    float c = 0.0f, d = 0.0f, e = 0.0f;
    float lo = 0.0f, hi = 0.0f;
    float fs = 0.0f;

    void SetAttack(float ms);
    void SetRelease(float ms);
    void SetThreshold(float dB);
    void SetRatio(float ratio);
    void SetMakeup(float dB);
    void SetKnee(float value) { knee = value; }
    // The static gain (linear) at level u dB.
    float StaticGain(float u) const;

    // Audio thread: output = input times the smoothed gain; with the record
    // inactive a plain copy. gain holds the n gains applied.
    void ProcessBlock(const float* input, float* output, const float* level, int n, float* gain);

private:
    void UpdateKnee();
};

struct CVTXKestrinDetector {
    float kA = 0.0f, kR = 0.0f;

    // Attack 4.5 ms and release 50 ms, whatever the parameters say.
    void Prepare(float fs);
    // Levels in dB of the n samples; env is the channel's envelope, kept.
    void ProcessBlock(const float* input, float* level, float& env, int n) const;
};

class CVTXKestrinEngine : public CVTXStatelessEngine {
public:
    CVTXKestrinEngine(double sampleRate, int blockSize, int channelCapacity);

    void SetParameter(std::int32_t id, double normalized);
    void SetSampleRate(double sampleRate);
    // Level and gain buffers of n samples per channel, made anew when n
    // changes or there are none yet. Not on the audio thread. A size below 1
    // is ignored.
    void SetBlockSize(int n);
    // Channels processed; above eight ignored.
    void SetChannelCount(int n);
    // Rate and block as the processor's setup gives them: the rate when it
    // changed, the buffers when the block changed or none were made yet.
    void SetFormat(double sampleRate, int blockSize);

    // Audio thread. At most `available` channels are touched; a block longer
    // than the buffers is processed in parts. Input and output may be the
    // same buffers.
    void Process(const float* const* in, float* const* out, int available, int n);

    double SampleRate() const { return m_sampleRate; }
    int BlockSize() const { return m_blockSize; }
    int ChannelCount() const { return m_channels; }
    bool HasBuffers() const { return static_cast<bool>(m_level[0]); }
    bool Bypassed() const { return m_bypass; }
    const CVTXKestrinGainComputer& GainComputer(int channel) const { return m_computers[std::size_t(channel)]; }
    const CVTXKestrinDetector& Detector() const { return m_detector; }
    const VTXParameterTable& Parameters() const { return m_parameters; }

private:
    enum Cache { kThreshold, kRatio, kAttack, kRelease, kMakeup, kKnee, kCaches };

    void Update(bool reprepare);
    void ProcessPart(const float* const* in, float* const* out, int channels, int offset, int n);

    double m_sampleRate;
    int m_blockSize;
    int m_capacity;
    bool m_parametersChanged = false;
    bool m_reprepare = true;
    bool m_bypass = false;
    VTXParameterTable m_parameters;
    int m_channels = kKestrinChannels;
    std::array<CVTXKestrinGainComputer, kKestrinChannels> m_computers{};
    CVTXKestrinDetector m_detector;
    std::array<float, kKestrinChannels> m_envelopes{};
    std::array<std::unique_ptr<float[]>, kKestrinChannels> m_level;
    std::array<std::unique_ptr<float[]>, kKestrinChannels> m_gain;
    std::array<std::array<float, kCaches>, kKestrinChannels> m_caches{};
};

}  // namespace Veltrix
