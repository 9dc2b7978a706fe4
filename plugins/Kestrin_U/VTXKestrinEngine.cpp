/*
 * Holds the compressor's parameter table, its shared peak detector, its per-channel gain computers
 * and the engine that drives them. Parameter and rate changes only set flags. The next Process
 * runs Update, which passes a new sample rate on first and then feeds the plain parameter values
 * to all eight computers through per-channel caches. Process splits the block into parts no longer
 * than the level and gain buffers. Each channel goes through the detector, with its own envelope,
 * and then through its own gain computer.
 */
#include "VTXKestrinEngine.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Veltrix {

namespace {

// Dead band of the parameter caches: smaller changes are not applied.
constexpr float kDeadBand = 0.005f;
// Level floor: digital silence reads as -180 dB.
constexpr double kLevelFloor = 1e-9;

double Power10(double exponent) { return std::pow(10.0, exponent); }

}  // namespace

VTXParameterTable VTXKestrinParameters()
{
    // Ranges, defaults and steps as the single-precision values they were given in.
    const double step = static_cast<double>(0.1f);
    auto f = [](float v) { return static_cast<double>(v); };
    VTXParameterTable table;
    InsertParameter(table, CVTXPluginParameter(kKestrinBypassId, "Bypass", std::vector<std::string>{"Off", "On"}, 0, 1, 1, 0, kCurveList,
                                               false, 0, true));
    InsertParameter(table, CVTXPluginParameter(kKestrinActiveId, "Active", std::vector<std::string>{"Off", "On"}, 0, 1, 1, 1, kCurveList,
                                               false, 0, true));
    InsertParameter(table, CVTXPluginParameter(kKestrinThresholdId, "Threshold", "dB", f(-40.0f), f(0.0f), step,
                                               f(-6.0f), kCurveLinear, false, 0, true));
    InsertParameter(table, CVTXPluginParameter(kKestrinRatioId, "Ratio", "-", f(1.0f), f(20.0f), step, f(5.0f),
                                               kCurveLinear, false, 0, true));
    InsertParameter(table, CVTXPluginParameter(kKestrinAttackId, "Attack", "ms", f(0.2f), f(200.0f), step, f(4.0f),
                                               kCurveLinear, false, 0, true));
    InsertParameter(table, CVTXPluginParameter(kKestrinReleaseId, "Release", "ms", f(20.0f), f(2000.0f), step,
                                               f(200.0f), kCurveLinear, false, 0, true));
    InsertParameter(table, CVTXPluginParameter(kKestrinMakeupId, "Makeup", "dB", f(-10.0f), f(10.0f), step, f(0.0f),
                                               kCurveLinear, false, 0, true));
    InsertParameter(table, CVTXPluginParameter(kKestrinKneeId, "Knee", std::vector<std::string>{"Soft", "Hard"}, 0, 1, 1, 0, kCurveList,
                                               false, 0, true));
    return table;
}

// ---------------------------------------------------------- gain computer

void CVTXKestrinGainComputer::SetAttack(float ms)
{
    // N is the time constant in samples. For example, 4 ms at 48000 Hz gives N = 192, cA = 1/192 ≈
    // 0.00521 and aA = exp(-1/192) ≈ 0.99481.
    const double N = double(ms) * 0.001 * double(fs);
    cA = static_cast<float>(1.0 / N);
    aA = static_cast<float>(std::exp(-1.0 / N));
}

void CVTXKestrinGainComputer::SetRelease(float ms)
{
    const double N = double(ms) * 0.001 * double(fs);
    cR = static_cast<float>(1.0 / N);
    aR = static_cast<float>(std::exp(-1.0 / N));
}

void CVTXKestrinGainComputer::UpdateKnee()
{
    // The soft knee spans 10 dB around the threshold. With T = -6 and ratio 5 (s = 0.8), lo = -11
    // and hi = -1. At u = hi the quadratic gives -0.8 × 100 / 20 = -4 dB, the same as the line -s
    // (u - T), so the curve joins it there and is 0 dB at lo.
    lo = T - 5.0f;
    hi = T + 5.0f;
    // c u^2 + d u + e = -s (u - lo)^2 / 20 across the knee.
    c = static_cast<float>(-double(s) / 20.0);
    d = static_cast<float>(double(s) * double(lo) / 10.0);
    e = static_cast<float>(-double(lo) * double(lo) * double(s) / 20.0);
}

void CVTXKestrinGainComputer::SetThreshold(float dB)
{
    T = dB;
    UpdateKnee();
}

void CVTXKestrinGainComputer::SetRatio(float ratio)
{
    // s is the gain reduction in dB per dB above threshold. Ratio 1 gives 0, which means no
    // compression, and ratio 20 gives 0.95. The table's ratio range starts at 1, which keeps the
    // division away from zero.
    s = static_cast<float>(1.0 - 1.0 / double(ratio));
    UpdateKnee();
}

void CVTXKestrinGainComputer::SetMakeup(float dB)
{
    m = static_cast<float>(Power10(0.05 * double(dB)));
}

float CVTXKestrinGainComputer::StaticGain(float u) const
{
    const bool hard = knee >= 0.5f;
    // With a hard knee, any level above T is reduced along the line. With a soft knee, the line
    // applies only above hi, and the quadratic applies between lo and hi. At or below where the
    // curve starts, the gain is unity.
    if (hard ? u > T : u > hi)
        return static_cast<float>(Power10(0.05 * -double(s) * (double(u) - double(T))));
    if (!hard && u > lo)
        return static_cast<float>(Power10(0.05 * (double(c) * u * u + double(d) * u + double(e))));
    return 1.0f;
}

void CVTXKestrinGainComputer::ProcessBlock(const float* input, float* output, const float* level, int n,
                                           float* gain)
{
    // While inactive, neither g nor the gain buffer changes, so reactivation resumes from the last
    // smoothed gain.
    if (!active) {
        if (input != output)
            std::copy(input, input + n, output);
        return;
    }
    float state = g;
    for (int i = 0; i < n; ++i) {
        const float v = StaticGain(level[i]);
        // Falling gain follows the attack, rising the release. The factors
        // 1/N (not 1 - a) let the gain settle slightly above v.
        state = state > v ? state * aA + v * cA : state * aR + v * cR;
        gain[i] = m * state;
    }
    g = state;
    for (int i = 0; i < n; ++i)
        output[i] = input[i] * gain[i];
}

// --------------------------------------------------------------- detector

void CVTXKestrinDetector::Prepare(float fs)
{
    // These are fixed 4.5 ms and 50 ms coefficients with the 2.2 rise-time factor. At 48000 Hz, kA
    // = 1 - exp(-2.2 / 216) ≈ 0.0101 and kR = 1 - exp(-2.2 / 2400) ≈ 0.00092.
    const float period = 1.0f / fs;
    const double t = -2.2 * double(period);
    kA = static_cast<float>(1.0 - std::exp(t / double(0.0045f)));
    kR = static_cast<float>(1.0 - std::exp(t / double(0.05f)));
}

void CVTXKestrinDetector::ProcessBlock(const float* input, float* level, float& env, int n) const
{
    float e = env;
    for (int i = 0; i < n; ++i) {
        const float b = std::fabs(input[i]);
        // A rising magnitude pulls the envelope up with kA while kR still drains it. Otherwise the
        // envelope only decays by kR per sample.
        e = b > e ? (1.0f - kA - kR) * e + 2.0f * kA * b : (1.0f - kR) * e;
        // kLevelFloor keeps log10 off zero, so silence reads -180 dB, below the lowest knee start
        // of -45 dB.
        level[i] = static_cast<float>(20.0 * std::log10(double(e) + kLevelFloor));
    }
    env = e;
}

// ----------------------------------------------------------------- engine

CVTXKestrinEngine::CVTXKestrinEngine(double sampleRate, int blockSize, int channelCapacity)
    : m_sampleRate(sampleRate),
      m_blockSize(blockSize),
      m_capacity(std::min<int>(channelCapacity, kKestrinChannels)),
      m_parameters(VTXKestrinParameters())
{
    // Values outside every range: the first update applies every parameter.
    for (auto& cache : m_caches)
        cache = {-1000.0f, -1.0f, -1.0f, -1.0f, -100.0f, -1.0f};
}

void CVTXKestrinEngine::SetParameter(std::int32_t id, double normalized)
{
    auto it = m_parameters.find(id);
    if (it != m_parameters.end())
        it->second.SetNormalized(normalized);
    m_parametersChanged = true;
}

void CVTXKestrinEngine::SetSampleRate(double sampleRate)
{
    m_sampleRate = sampleRate;
    m_reprepare = true;
}

void CVTXKestrinEngine::SetBlockSize(int n)
{
    if (n < 1)
        return;
    // Buffers are also made when none exist, even if n equals the block size given at
    // construction.
    if (n != m_blockSize || !m_level[0]) {
        // All made before any is replaced: a failed allocation keeps the old set.
        std::array<std::unique_ptr<float[]>, kKestrinChannels> level, gain;
        for (int c = 0; c < kKestrinChannels; ++c) {
            level[std::size_t(c)].reset(new float[std::size_t(n)]());
            gain[std::size_t(c)].reset(new float[std::size_t(n)]());
        }
        m_level.swap(level);
        m_gain.swap(gain);
    }
    m_blockSize = n;
    m_reprepare = true;
}

void CVTXKestrinEngine::SetChannelCount(int n)
{
    if (n >= 0 && n <= kKestrinChannels)
        m_channels = n;
}

void CVTXKestrinEngine::SetFormat(double sampleRate, int blockSize)
{
    if (sampleRate != m_sampleRate)
        SetSampleRate(sampleRate);
    // The !m_level[0] test makes a first setup with an unchanged block size still allocate. A size
    // below 1 is then ignored by SetBlockSize.
    if (blockSize != m_blockSize || !m_level[0])
        SetBlockSize(blockSize);
}

void CVTXKestrinEngine::Update(bool reprepare)
{
    const CVTXPluginParameter& bypass = m_parameters.at(kKestrinBypassId);
    m_bypass = std::trunc(bypass.value + 0.5) != 0.0;
    // The first Process always takes this branch, because m_reprepare starts true. fs reaches
    // every computer before the cache loop below, and the constructor's sentinels force every
    // setter, SetAttack and SetRelease included, to run on that pass.
    if (reprepare) {
        m_reprepare = false;
        const float fs = static_cast<float>(m_sampleRate);
        for (CVTXKestrinGainComputer& computer : m_computers)
            computer.fs = fs;
        m_detector.Prepare(fs);
    }
    const bool active = m_parameters.at(kKestrinActiveId).normalizedValue != 0.0;
    auto plain = [this](std::int32_t id) { return static_cast<float>(m_parameters.at(id).value); };
    const float threshold = plain(kKestrinThresholdId);
    const float ratio = plain(kKestrinRatioId);
    const float attack = plain(kKestrinAttackId);
    const float release = plain(kKestrinReleaseId);
    const float makeup = plain(kKestrinMakeupId);
    const float knee = static_cast<float>(m_parameters.at(kKestrinKneeId).normalizedValue);

    // All eight computers are kept current, not just m_channels, so a later change of channel
    // count finds them ready.
    for (std::size_t c = 0; c < m_computers.size(); ++c) {
        CVTXKestrinGainComputer& computer = m_computers[c];
        std::array<float, kCaches>& cache = m_caches[c];
        computer.active = active;
        // Changes within the dead band leave the exponentials and powers alone.
        auto changed = [&cache](Cache which, float value) {
            // The cache is written only on a change larger than the dead band. A threshold moving
            // from -6.000 to -6.004 dB is ignored, and so is a NaN, since the comparison is false.
            if (!(std::fabs(value - cache[which]) > kDeadBand))
                return false;
            cache[which] = value;
            return true;
        };
        if (changed(kAttack, attack))
            computer.SetAttack(attack);
        if (changed(kRelease, release))
            computer.SetRelease(release);
        if (changed(kThreshold, threshold))
            computer.SetThreshold(threshold);
        if (changed(kRatio, ratio))
            computer.SetRatio(ratio);
        if (changed(kMakeup, makeup))
            computer.SetMakeup(makeup);
        if (changed(kKnee, knee))
            computer.SetKnee(knee);
    }
    m_parametersChanged = false;
}

void CVTXKestrinEngine::ProcessPart(const float* const* in, float* const* out, int channels, int offset, int n)
{
    for (int c = 0; c < channels; ++c) {
        const float* x = in[c];
        float* y = out[c];
        if (!x || !y)
            continue;
        x += offset;
        y += offset;
        // Without buffers (never set up) the audio passes unchanged.
        if (m_bypass || !m_level[0]) {
            if (x != y)
                std::copy(x, x + n, y);
            continue;
        }
        float* level = m_level[std::size_t(c)].get();
        // The detector's coefficients are shared; each channel's envelope lives in m_envelopes and
        // persists across blocks.
        m_detector.ProcessBlock(x, level, m_envelopes[std::size_t(c)], n);
        m_computers[std::size_t(c)].ProcessBlock(x, y, level, n, m_gain[std::size_t(c)].get());
    }
}

void CVTXKestrinEngine::Process(const float* const* in, float* const* out, int available, int n)
{
    // Pending updates run before the null and length checks, so a call with n = 0 still applies
    // them.
    if (m_reprepare)
        Update(true);
    if (m_parametersChanged)
        Update(false);
    if (!in || !out || n <= 0)
        return;
    const int channels = std::min({m_channels, m_capacity, available});
    // Never past the buffers: a longer block goes through in parts.
    const int part = m_level[0] ? m_blockSize : n;
    for (int offset = 0; offset < n; offset += part)
        ProcessPart(in, out, channels, offset, std::min(part, n - offset));
}

}  // namespace Veltrix
