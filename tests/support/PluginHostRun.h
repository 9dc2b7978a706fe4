#pragma once

// Runs of a plug-in bundle through the plug-in test host with the JSON lines
// it logged, and the 32-bit float WAV files such runs are fed with and write.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "PluginHostProcess.h"
#include "TempDir.h"
#include "ToneAnalysis.h"

namespace kalxtest {

struct Wav {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved
    std::int64_t Frames() const { return channels ? std::int64_t(samples.size()) / channels : 0; }
    float At(std::int64_t frame, int channel) const { return samples[std::size_t(frame * channels + channel)]; }
    std::vector<float> Channel(int channel, std::int64_t from = 0, std::int64_t to = -1) const
    {
        if (to < 0)
            to = Frames();
        std::vector<float> out;
        for (std::int64_t f = from; f < to; ++f)
            out.push_back(At(f, channel));
        return out;
    }
};

// sample(frame, channel), written as 32-bit float so a copy can be compared bit for bit.
inline bool WriteFloatWav(const std::string& path, int rate, int channels, std::int64_t frames,
                          const std::function<float(std::int64_t, int)>& sample)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    std::vector<float> data(std::size_t(frames * channels));
    for (std::int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[std::size_t(i * channels + c)] = sample(i, c);
    const bool ok = sf_writef_float(f, data.data(), frames) == frames;
    sf_close(f);
    return ok;
}

inline Wav ReadFloatWav(const std::string& path)
{
    Wav w;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        return w;
    w.rate = info.samplerate;
    w.channels = info.channels;
    w.samples.resize(std::size_t(info.frames * info.channels));
    sf_readf_float(f, w.samples.data(), info.frames);
    sf_close(f);
    return w;
}

// One finished run of the host on a plug-in bundle.
class PluginHostRun {
public:
    PluginHostRun(const std::string& plugin, std::vector<std::string> args)
        : m_process(KALX_PLUGIN_HOST, plugin, m_dir, std::move(args))
    {
        code = m_process.Run();
        stderrText = m_process.Stderr();
    }

    std::vector<QJsonObject> All(const char* event) const { return m_process.Lines(event); }

    int code = -1;
    std::string stderrText;

private:
    TempDir m_dir;  // before the process, which keeps its files in it
    PluginHostProcess m_process;
};

// A WAV file through the plug-in into `out` (eight channels written), with
// parameter points given as "<block>:<id>:<value>".
inline Wav RunPluginThrough(const std::string& plugin, const std::string& in, const std::string& out,
                            const std::vector<std::string>& points)
{
    std::vector<std::string> args = {"--in", in, "--out", out, "--out-channels", "8"};
    for (const std::string& p : points)
        args.insert(args.end(), {"--param", p});
    const PluginHostRun run(plugin, args);
    EXPECT_EQ(run.code, 0) << run.stderrText;
    return ReadFloatWav(out);
}

// What --list logs of an own library: vendor "Veltrona", Unicode strings, the
// processor (distributable, "Fx") and then its controller, both of the same
// version. Class ids as the host prints them (Windows memory layout).
inline void ExpectOwnLibraryClasses(const PluginHostRun& run, const std::string& name, const std::string& processorCid,
                                    const std::string& controllerCid, const std::string& version)
{
    const auto factory = run.All("factory");
    ASSERT_EQ(factory.size(), 1u);
    EXPECT_EQ(factory[0]["vendor"].toString().toStdString(), "Veltrona");
    EXPECT_EQ(factory[0]["flags"].toInt(), 16);
    const auto classes = run.All("class");
    ASSERT_EQ(classes.size(), 2u);
    const struct {
        std::string cid, category, name, subCategories;
        int flags;
    } want[] = {
        {processorCid, "Audio Module Class", name, "Fx", 1},
        {controllerCid, "Component Controller Class", name + "Controller", "", 0},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(classes[i]["cid"].toString().toStdString(), want[i].cid);
        EXPECT_EQ(classes[i]["category"].toString().toStdString(), want[i].category);
        EXPECT_EQ(classes[i]["name"].toString().toStdString(), want[i].name);
        EXPECT_EQ(classes[i]["subCategories"].toString().toStdString(), want[i].subCategories);
        EXPECT_EQ(classes[i]["classFlags"].toInt(), want[i].flags);
        EXPECT_EQ(classes[i]["version"].toString().toStdString(), version);
        EXPECT_EQ(classes[i]["sdkVersion"].toString().toStdString(), "VST 3.0.2");
        EXPECT_EQ(classes[i]["vendor"].toString().toStdString(), "");
    }
    const auto controller = run.All("controllerClass");
    ASSERT_EQ(controller.size(), 1u);
    EXPECT_EQ(controller[0]["cid"].toString().toStdString(), controllerCid);
}

// The 32-bit float samples of frames [from, to) are the same bits in both.
inline bool SameBits(const Wav& a, const Wav& b, std::int64_t from, std::int64_t to)
{
    if (a.channels != b.channels || a.Frames() < to || b.Frames() < to)
        return false;
    const std::size_t begin = std::size_t(from * a.channels), end = std::size_t(to * a.channels);
    return std::memcmp(a.samples.data() + begin, b.samples.data() + begin, (end - begin) * sizeof(float)) == 0;
}

}  // namespace kalxtest
