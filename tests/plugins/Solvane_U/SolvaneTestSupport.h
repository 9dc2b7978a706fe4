#pragma once

// What the player's tests share: fixture files, waiting for the reader
// thread, the engine's reports, and runs of the plug-in through the test host
// with their log and output file.

#include <sndfile.h>
#include <sys/wait.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TempDir.h"
#include "ToneAnalysis.h"
#include "VTXAudioPlayerLite.h"
#include "VTXSolvaneParameters.h"
#include "WaitUntil.h"

namespace solvanetest {

using namespace Veltrix;

constexpr double kMax = 9007199254740991.0;

// Writes `frames` frames as 16-bit PCM WAV; sample(frame, channel) in -1..1.
inline bool WriteWav(const std::string& path, int rate, int channels, std::int64_t frames,
                     const std::function<double(std::int64_t, int)>& sample)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    std::vector<float> data(static_cast<std::size_t>(frames * channels));
    for (std::int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[static_cast<std::size_t>(i * channels + c)] = static_cast<float>(sample(i, c));
    const bool ok = sf_writef_float(f, data.data(), frames) == frames;
    sf_close(f);
    return ok;
}

struct WavContent {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved
    std::int64_t Frames() const { return channels ? std::int64_t(samples.size()) / channels : 0; }
    float At(std::int64_t frame, int channel) const { return samples[std::size_t(frame * channels + channel)]; }
};

inline WavContent ReadWav(const std::string& path)
{
    WavContent w;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        return w;
    w.rate = info.samplerate;
    w.channels = info.channels;
    w.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(f, w.samples.data(), info.frames);
    sf_close(f);
    return w;
}

using Report = std::pair<std::int32_t, double>;

inline std::vector<Report> DrainReports(CVTXAudioPlayerLite& engine)
{
    std::vector<Report> out;
    std::int32_t id = 0;
    double value = 0;
    while (engine.GetReports().Pop(id, value))
        out.emplace_back(id, value);
    return out;
}

inline std::vector<double> ValuesOf(const std::vector<Report>& reports, std::int32_t id)
{
    std::vector<double> out;
    for (const Report& r : reports)
        if (r.first == id)
            out.push_back(r.second);
    return out;
}

// The fade-in curve as its definition gives it: base and exponent in single
// precision, the power in double precision, the result in single precision.
inline double FadeGain(int i)
{
    if (i >= CVTXAudioPlayerLite::kFadeLength - 1)
        return 1.0;
    const float exponent = static_cast<float>(i) * (1.0f / 1440.0f) - 30.0f;
    return static_cast<float>(std::pow(static_cast<double>(1.4f), static_cast<double>(exponent)));
}

// An engine playing the 8-channel blocks of the host; blocks are given only
// when the reader thread has queued one, so every call renders.
class EngineRun {
public:
    EngineRun(double rate, int block, int channels = 8, float fill = 7.0f)
        : m_block(block), m_fill(fill), m_data(std::size_t(channels), std::vector<float>(std::size_t(block))),
          m_pointers(std::size_t(channels))
    {
        for (int c = 0; c < channels; ++c)
            m_pointers[std::size_t(c)] = m_data[std::size_t(c)].data();
        engine.reset(new CVTXAudioPlayerLite(rate, block));
        engine->Prepare();
    }

    void Load(const std::string& path, const std::vector<std::string>& multiMono = {})
    {
        CVTXAudioTrackCfg& track = engine->GetConfig()->AudioTrack();
        track.path = path;
        track.multiMonoFiles = multiMono;
        engine->LoadTrack();
    }

    // One host block; false when nothing was queued in time (then the block
    // still ran, on an empty queue).
    bool Block(bool waitForReader = true)
    {
        bool ready = true;
        if (waitForReader && engine->GetRequestedState() == kSolvanePlaying)
            ready = kalxtest::WaitUntil([&] { return engine->ReadyBlocks() > 0; }, 5000);
        for (auto& channel : m_data)
            std::fill(channel.begin(), channel.end(), m_fill);
        engine->Process(m_pointers.data(), m_block, static_cast<std::int32_t>(m_pointers.size()));
        return ready;
    }
    // Blocks until one is written (blocks read before a stop or a seek are
    // dropped first, so a queued block is not always a block to play).
    bool Next()
    {
        for (int tries = 0; tries < 5000; ++tries) {
            Block(false);
            if (Written())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    bool Written(int channel = 0) const
    {
        for (float v : m_data[std::size_t(channel)])
            if (v != m_fill)
                return true;
        return false;
    }
    const std::vector<float>& Out(int channel) const { return m_data[std::size_t(channel)]; }

    std::unique_ptr<CVTXAudioPlayerLite> engine;

private:
    int m_block;
    float m_fill;
    std::vector<std::vector<float>> m_data;
    std::vector<float*> m_pointers;
};

// One run of the plug-in in the test host, its log read back.
class HostRun {
public:
    explicit HostRun(const std::vector<std::string>& args)
    {
        const std::string log = m_dir.file("log.jsonl");
        std::string command = std::string(KALX_PLUGIN_HOST) + " --plugin " + kalxtest::ShellQuote(KALX_SOLVANE_PLUGIN);
        for (const std::string& a : args)
            command += " " + kalxtest::ShellQuote(a);
        command += " --log " + kalxtest::ShellQuote(log) + " 2>" + kalxtest::ShellQuote(m_dir.file("stderr.txt"));
        const int status = std::system(command.c_str());
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(log);
        std::string line;
        while (std::getline(in, line)) {
            const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line));
            if (doc.isObject())
                lines.push_back(doc.object());
        }
        std::ifstream err(m_dir.file("stderr.txt"));
        stderrText.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    }

    std::vector<QJsonObject> All(const char* event) const
    {
        std::vector<QJsonObject> found;
        for (const QJsonObject& o : lines)
            if (o["event"].toString() == event)
                found.push_back(o);
        return found;
    }
    // Output values of one parameter as (block, value), in order.
    std::vector<std::pair<int, double>> Outputs(int id) const
    {
        std::vector<std::pair<int, double>> found;
        for (const QJsonObject& o : All("output"))
            if (o["id"].toInt() == id)
                found.emplace_back(o["block"].toInt(), o["value"].toDouble());
        return found;
    }

    int code = -1;
    std::vector<QJsonObject> lines;
    std::string stderrText;

private:
    TempDir m_dir;
};

// The blocks of a host output file in which the plug-in played (any of the
// first `channels` channels not silent), joined, with the indexes of those
// blocks. The player writes every output channel: silence where it plays
// nothing, never the value the host filled the buffers with.
struct WrittenStream {
    std::vector<std::vector<float>> channels;
    std::vector<int> blocks;
    int untouchedChannelsTouched = 0;  // blocks in which a channel at or past `channels` was not silent
    int fillsLeft = 0;                 // samples still holding the host's fill value
};

inline WrittenStream Written(const WavContent& out, int block, int channels, float fill)
{
    WrittenStream w;
    w.channels.resize(std::size_t(channels));
    const std::int64_t blocks = out.Frames() / block;
    for (std::int64_t b = 0; b < blocks; ++b) {
        bool written = false;
        bool otherWritten = false;
        for (int k = 0; k < block; ++k)
            for (int c = 0; c < out.channels; ++c) {
                const float x = out.At(b * block + k, c);
                if (fill != 0.0f && x == fill)
                    ++w.fillsLeft;
                if (x == 0.0f)
                    continue;
                (c < channels ? written : otherWritten) = true;
            }
        if (otherWritten)
            ++w.untouchedChannelsTouched;
        if (!written)
            continue;
        w.blocks.push_back(int(b));
        for (int c = 0; c < channels; ++c)
            for (int k = 0; k < block; ++k)
                w.channels[std::size_t(c)].push_back(out.At(b * block + k, c));
    }
    return w;
}

inline std::string StateWithPath(const std::string& path)
{
    return "<dict><key>Audio Track</key><dict><key>Path</key><string>" + path + "</string></dict></dict>";
}

inline std::string MultiMonoState(const std::vector<std::string>& files)
{
    std::string s = "<dict><key>Audio Track</key><dict><key>MultiMonoFiles</key><array>";
    for (const std::string& f : files)
        s += "<string>" + f + "</string>";
    return s + "</array></dict></dict>";
}

inline std::string Marker(const std::string& name, double time)
{
    char t[64];
    std::snprintf(t, sizeof t, "%.17g", time);
    return "<dict><key>Name</key><string>" + name + "</string><key>Time</key><real>" + t + "</real></dict>";
}

}  // namespace solvanetest
