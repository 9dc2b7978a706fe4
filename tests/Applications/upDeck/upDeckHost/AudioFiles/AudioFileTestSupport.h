#pragma once

#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXAudioBus.h"

#include "VTXPathHelpers.h"

namespace kalxtest {

// A sample value that comes back unchanged from 8- and 16-bit files: libsndfile
// writes floats scaled by 127 or 32767 and reads them back divided by 128 or
// 32768, which keeps j / 128 exact for |j| < 64.
inline float Pattern(std::int64_t frame, int channel)
{
    const int v = static_cast<int>((frame * 7 + channel * 31) % 126) - 63;
    return static_cast<float>(v) / 128.0f;
}

// Writes a file with libsndfile itself: `frames` frames of Pattern.
inline bool WritePatternFile(const std::string& path, int format, int rate, int channels, std::int64_t frames)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    std::vector<float> data(static_cast<size_t>(frames * channels));
    for (std::int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            data[static_cast<size_t>(i * channels + c)] = Pattern(i, c);
    const bool ok = sf_writef_float(f, data.data(), frames) == frames;
    sf_close(f);
    return ok;
}

// libsndfile's FLAC writer leaks its encoder: such files are written in a child.
inline bool WritePatternFileInChild(const std::string& path, int format, int rate, int channels, std::int64_t frames)
{
    const pid_t pid = fork();
    if (pid == 0) {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
        _exit(WritePatternFile(path, format, rate, channels, frames) ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The whole file as interleaved floats, read with libsndfile itself.
struct FileContent {
    SF_INFO info{};
    std::vector<float> samples;
    bool ok = false;
};

inline FileContent ReadWholeFile(const std::string& path)
{
    FileContent out;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &out.info);
    if (!f)
        return out;
    out.samples.resize(static_cast<size_t>(out.info.frames * out.info.channels));
    out.ok = sf_readf_float(f, out.samples.data(), out.info.frames) == out.info.frames;
    sf_close(f);
    return out;
}

inline std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A track record as a caller makes it: defaults, then the path.
inline boost::shared_ptr<Veltrix::CVTXAudioTrackCfg> MakeTrack(const std::string& path)
{
    boost::shared_ptr<Veltrix::CVTXAudioTrackCfg> t(new Veltrix::CVTXAudioTrackCfg());
    t->setDefaults();
    t->path = path;
    return t;
}

// A record for a new file of the given kind.
inline boost::shared_ptr<Veltrix::CVTXAudioTrackCfg> MakeTrack(const std::string& path, const char* format,
                                                               const char* subFormat, int channels, int sampleRate)
{
    auto t = MakeTrack(path);
    t->format = format;
    t->subFormat = subFormat;
    t->channels = channels;
    t->sampleRate = sampleRate;
    return t;
}

// A bus of `channels` owned channels of `frames` frames, all valid.
inline void MakeBus(Veltrix::CVTXAudioBus<float>& bus, int channels, int frames)
{
    bus.SetChannels(channels, frames, frames);
}

}  // namespace kalxtest
