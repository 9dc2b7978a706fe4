#pragma once

// Shared pieces of the recorder tests: a deterministic multichannel signal,
// a recording-file double that can stall or fail on command, a reader for
// the files written, and the engine's reports taken out of its queue.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>

#include "VTXAudioRecorderLite.h"
#include "VTXSndFileEngine.h"

namespace rectest {

using namespace Veltrix;

constexpr double kPi = 3.14159265358979323846;

// Sample `frame` of channel `c`: a tone of its own per channel, so that
// swapped or shifted channels show.
inline float Signal(std::int64_t frame, int c)
{
    return static_cast<float>(0.8 * std::sin(2.0 * kPi * (220.0 + 110.0 * c) * double(frame) / 48000.0) +
                              0.01 * (c + 1));
}

// What libsndfile makes of a float sample in a 16-bit file, full scale held.
inline int Quantised(float x)
{
    if (x > 1.0f)
        x = 1.0f;
    if (x < -1.0f)
        x = -1.0f;
    return int(std::lrintf(x * 32767.0f));
}

// One host block of `channels` channels, frames [first, first + frames) of Signal.
class InputBlock {
public:
    InputBlock(int channels, int frames) : m_data(std::size_t(channels), std::vector<float>(std::size_t(frames)))
    {
        for (auto& c : m_data)
            m_pointers.push_back(c.data());
    }
    InputBlock& Fill(std::int64_t first)
    {
        for (std::size_t c = 0; c < m_data.size(); ++c)
            for (std::size_t i = 0; i < m_data[c].size(); ++i)
                m_data[c][i] = Signal(first + std::int64_t(i), int(c));
        return *this;
    }
    std::vector<float>& operator[](std::size_t c) { return m_data[c]; }
    const float* const* Pointers() const { return m_pointers.data(); }
    int Channels() const { return int(m_data.size()); }
    int Frames() const { return m_data.empty() ? 0 : int(m_data[0].size()); }

private:
    std::vector<std::vector<float>> m_data;
    std::vector<float*> m_pointers;
};

// A written file as libsndfile reads it back.
struct ReadBack {
    bool opened = false;
    SF_INFO info{};
    std::vector<short> samples;  // interleaved

    short At(std::int64_t frame, int c) const { return samples[std::size_t(frame * info.channels + c)]; }
};

inline ReadBack ReadFile(const std::string& path)
{
    ReadBack r;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &r.info);
    if (!f)
        return r;
    r.opened = true;
    r.samples.resize(std::size_t(r.info.frames * r.info.channels));
    r.samples.resize(std::size_t(sf_readf_short(f, r.samples.data(), r.info.frames) * r.info.channels));
    sf_close(f);
    return r;
}

// Frames [from, to) of a file hold channels [0, channels) of Signal, starting
// at signal frame `signalFirst`; the file's other channels are silent.
inline ::testing::AssertionResult HoldsSignal(const ReadBack& r, std::int64_t from, std::int64_t to, int channels,
                                              std::int64_t signalFirst)
{
    for (std::int64_t f = from; f < to; ++f)
        for (int c = 0; c < r.info.channels; ++c) {
            const int want = c < channels ? Quantised(Signal(signalFirst + f - from, c)) : 0;
            const int got = r.At(f, c);
            if (std::abs(got - want) > 1)
                return ::testing::AssertionFailure() << "frame " << f << " channel " << c << ": " << got << ", want "
                                                     << want;
        }
    return ::testing::AssertionSuccess();
}

// Commands for the file double, shared with the test.
struct FileScript {
    std::mutex mutex;
    std::condition_variable changed;
    bool stalled = false;         // writes wait until released
    int failFromWrite = -1;       // this write and all later ones fail
    int failErrno = 0;
    bool failSync = false;
    int syncErrno = 0;
    int writes = 0;               // successful writes
    int waiting = 0;              // writes waiting in a stall
    std::vector<std::chrono::steady_clock::time_point> writeTimes, syncTimes;

    void Stall()
    {
        std::lock_guard<std::mutex> lock(mutex);
        stalled = true;
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stalled = false;
        }
        changed.notify_all();
    }
    // Until a write is held in the stall.
    bool WaitForStalledWrite()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [this] { return waiting > 0; });
    }
    int Writes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return writes;
    }
};

// The real file engine, with writes and flushes that the script can hold
// back or make fail as a full or lost disk would.
class ScriptedFile : public CVTXSndFileEngine {
public:
    ScriptedFile(boost::shared_ptr<CVTXAudioTrackCfg> track, double rate, std::int64_t block,
                 std::shared_ptr<FileScript> script)
        : CVTXSndFileEngine(std::move(track), rate, block), m_script(std::move(script))
    {
    }

    int Write(CVTXAudioBus<float>& bus) override
    {
        {
            std::unique_lock<std::mutex> lock(m_script->mutex);
            ++m_script->waiting;
            m_script->changed.notify_all();
            m_script->changed.wait(lock, [this] { return !m_script->stalled; });
            --m_script->waiting;
            if (m_script->failFromWrite >= 0 && m_script->writes >= m_script->failFromWrite) {
                m_systemError = m_script->failErrno;
                return 1;
            }
        }
        const int result = CVTXSndFileEngine::Write(bus);
        std::lock_guard<std::mutex> lock(m_script->mutex);
        if (result == 0) {
            ++m_script->writes;
            m_script->writeTimes.push_back(std::chrono::steady_clock::now());
        }
        return result;
    }

    int Sync() override
    {
        {
            std::lock_guard<std::mutex> lock(m_script->mutex);
            m_script->syncTimes.push_back(std::chrono::steady_clock::now());
            if (m_script->failSync) {
                m_systemError = m_script->syncErrno;
                return 1;
            }
        }
        return CVTXSndFileEngine::Sync();
    }

private:
    std::shared_ptr<FileScript> m_script;
};

inline CVTXAudioRecorderLite::FileFactory ScriptedFactory(std::shared_ptr<FileScript> script)
{
    return [script](boost::shared_ptr<CVTXAudioTrackCfg> track, double rate, std::int64_t block) {
        return boost::make_shared<ScriptedFile>(std::move(track), rate, block, script);
    };
}

using Report = std::pair<std::int32_t, double>;

inline std::vector<Report> TakeReports(CVTXAudioRecorderLite& recorder)
{
    std::vector<Report> out;
    std::int32_t id = 0;
    double value = 0;
    while (recorder.GetReports().Pop(id, value))
        out.emplace_back(id, value);
    return out;
}

// The reports of one parameter, in order.
inline std::vector<double> ValuesOf(const std::vector<Report>& reports, std::int32_t id)
{
    std::vector<double> out;
    for (const Report& r : reports)
        if (r.first == id)
            out.push_back(r.second);
    return out;
}

// Elapsed Time as reported for `frames` frames at 48000 Hz.
inline double ElapsedValue(std::int64_t frames, double rate = 48000.0)
{
    return double(frames) / rate / 9007199254740992.0;
}

}  // namespace rectest
