// Audio files as multiples of real time:
//  - writing an 8-channel 16-bit W64 recording block by block, as the recorder does
//    (libsndfile alone, header written only at close, beside it for reference);
//  - converting 44100 -> 48000: the converter alone, and file to file through the
//    engine (read at 48000 from a 44100 file, write a 48000 file), beside sox doing
//    the same file-to-file conversion when it is installed.
// Usage: audiofile_bench [seconds of audio, default 60] [folder, default a temporary one]
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchTiming.h"
#include "VTXSndFileEngine.h"

using namespace Veltrix;
namespace {

constexpr int kChannels = 8;
constexpr int kBlock = 512;
constexpr double kPi = 3.14159265358979323846;

// Speed is audio seconds over wall seconds: 60 s of audio in 0.5 s prints 120.0 x real time.
void Report(const char* what, double audioSeconds, double wallSeconds)
{
    std::printf("%-58s %8.3f s  %9.1f x real time\n", what, wallSeconds, audioSeconds / wallSeconds);
}

float Tone(std::int64_t frame, int channel, double rate)
{
    // Channel c gets a sine of 220 * (c + 1) Hz at half scale, 220 Hz for channel 0 up to 1760 Hz
    // for channel 7; the phase comes from the absolute frame number, so blocks join without jumps.
    return static_cast<float>(0.5 * std::sin(2.0 * kPi * (220.0 * (channel + 1)) * frame / rate));
}

boost::shared_ptr<CVTXAudioTrackCfg> Track(const std::string& path, int rate)
{
    boost::shared_ptr<CVTXAudioTrackCfg> t(new CVTXAudioTrackCfg());
    // setDefaults runs before the fields are assigned, so those not set below keep their defaults.
    t->setDefaults();
    t->path = path;
    t->format = "W64 (SoundFoundry WAVE 64)";
    t->subFormat = "Signed 16 bit PCM";
    t->channels = kChannels;
    t->sampleRate = rate;
    return t;
}

// The recorder's way: one engine block after another into a growing W64 file.
bool WriteWithEngine(const std::string& path, int rate, std::int64_t frames)
{
    CVTXSndFileEngine engine(Track(path, rate), rate, kBlock);
    if (engine.Open(2, 0, false) != 0)
        return false;
    CVTXAudioBus<float> bus(0, rate);
    bus.SetChannels(kChannels, kBlock, kBlock);
    for (std::int64_t at = 0; at < frames; at += kBlock) {
        const int n = static_cast<int>(std::min<std::int64_t>(kBlock, frames - at));
        bus.SetValidFrames(n);
        for (int c = 0; c < kChannels; ++c) {
            float* d = bus.GetChannel(static_cast<size_t>(c)).GetData();
            for (int k = 0; k < n; ++k)
                d[k] = Tone(at + k, c, rate);
        }
        if (engine.Write(bus) != 0)
            return false;
    }
    return engine.Close() == 0;
}

bool WriteWithLibsndfile(const std::string& path, int rate, std::int64_t frames)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = kChannels;
    info.format = SF_FORMAT_W64 | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    // libsndfile takes interleaved frames: sample k of channel c sits at k * 8 + c.
    std::vector<float> block(static_cast<size_t>(kBlock * kChannels));
    for (std::int64_t at = 0; at < frames; at += kBlock) {
        const int n = static_cast<int>(std::min<std::int64_t>(kBlock, frames - at));
        for (int k = 0; k < n; ++k)
            for (int c = 0; c < kChannels; ++c)
                block[static_cast<size_t>(k * kChannels + c)] = Tone(at + k, c, rate);
        sf_writef_float(f, block.data(), n);
    }
    sf_close(f);
    return true;
}

// 44100 Hz file -> engine at 48000 Hz -> 48000 Hz file.
bool ConvertWithEngine(const std::string& in, const std::string& out, std::int64_t& outFrames)
{
    CVTXSndFileEngine reader(Track(in, 44100), 48000.0, kBlock);
    CVTXSndFileEngine writer(Track(out, 48000), 48000.0, kBlock);
    if (reader.Open(1, 0, false) != 0 || writer.Open(2, 0, false) != 0)
        return false;
    CVTXAudioBus<float> bus(0, 48000.0);
    bus.SetChannels(kChannels, kBlock, kBlock);
    outFrames = 0;
    // The loop goes on only while Read returns 6; any other value ends it, and the writer is then
    // closed.
    while (reader.Read(bus) == 6) {
        if (writer.Write(bus) != 0)
            return false;
        // outFrames adds up the frames marked valid in each block, the frames written at 48000 Hz.
        outFrames += bus.GetValidFrames();
    }
    return writer.Close() == 0;
}

bool HaveSox()
{
    // command -v is answered by the shell; exit status 0 means sox was found on the path.
    return std::system("command -v sox >/dev/null 2>&1") == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const BenchFolder work(argc > 2 ? argv[2] : nullptr, "kalx-audiofile-bench");
    if (!work.ok()) {
        std::fprintf(stderr, "no folder to work in\n");
        return 1;
    }
    const std::string& folder = work.path();
    // Frame counts truncate: 60 s gives 2880000 frames at 48000 Hz, which 512 divides evenly, and
    // 2646000 at 44100 Hz.
    const std::int64_t frames48 = static_cast<std::int64_t>(seconds * 48000.0);
    const std::int64_t frames44 = static_cast<std::int64_t>(seconds * 44100.0);
    std::printf("%.0f s of audio, %d channels, blocks of %d frames, files in %s\n\n", seconds, kChannels, kBlock,
                folder.c_str());

    // Writing.
    auto start = Clock::now();
    if (!WriteWithEngine(folder + "/rec.w64", 48000, frames48)) {
        std::fprintf(stderr, "writing with the engine failed\n");
        return 1;
    }
    const double engineWrite = Seconds(start);
    start = Clock::now();
    WriteWithLibsndfile(folder + "/plain.w64", 48000, frames48);
    const double plainWrite = Seconds(start);
    // Bytes written are frames times 8 channels times 2 bytes per 16-bit sample: 60 s gives
    // 2880000 * 16 = 46.08 MB, divided by the engine time for MB/s.
    const double mb = static_cast<double>(frames48) * kChannels * 2 / 1e6;
    Report("write W64 8 ch 16 bit, engine (header kept current)", seconds, engineWrite);
    std::printf("%-58s %8.1f MB/s\n", "", mb / engineWrite);
    Report("write W64 8 ch 16 bit, libsndfile alone (header at close)", seconds, plainWrite);

    // Converter alone: 8 channels of 44100 Hz into 48000 Hz.
    {
        // Eight converters, one per channel, are each fed the same channel-0 tone; they share one
        // output buffer that is overwritten each time, and only their produced counts are used.
        std::vector<CVTXOverSampling<float>*> src;
        for (int c = 0; c < kChannels; ++c)
            src.push_back(new CVTXOverSampling<float>(44100, 48000));
        // out holds 1024 floats, more than the roughly 557 frames that 512 input frames become at
        // 48000/44100.
        std::vector<float> in(kBlock), out(kBlock * 2);
        std::int64_t produced = 0;
        start = Clock::now();
        for (std::int64_t at = 0; at < frames44; at += kBlock) {
            // The final block may be short: 2646000 frames are 5167 full blocks plus 496 frames.
            const int n = static_cast<int>(std::min<std::int64_t>(kBlock, frames44 - at));
            for (int k = 0; k < n; ++k)
                in[static_cast<size_t>(k)] = Tone(at + k, 0, 44100.0);
            for (int c = 0; c < kChannels; ++c)
                produced += src[static_cast<size_t>(c)]->Process(in.data(), n, out.data());
        }
        const double t = Seconds(start);
        Report("convert 44100 -> 48000, 8 ch, converter alone", seconds, t);
        // produced sums over all eight converters, so this rate counts output samples of every
        // channel.
        std::printf("%-58s %8.1f M outputs/s\n", "", static_cast<double>(produced) / t / 1e6);
        for (auto* s : src)
            delete s;
    }

    // File to file.
    const std::string in44 = folder + "/in44100.w64";
    // The 44100 Hz input is made with the same tone outside the timed part.
    if (!WriteWithLibsndfile(in44, 44100, frames44)) {
        std::fprintf(stderr, "cannot write %s\n", in44.c_str());
        return 1;
    }
    std::int64_t outFrames = 0;
    start = Clock::now();
    if (!ConvertWithEngine(in44, folder + "/out48000.w64", outFrames)) {
        std::fprintf(stderr, "converting with the engine failed\n");
        return 1;
    }
    // The timed part covers opening, converting and closing both files.
    Report("convert file 44100 -> 48000, engine read + write", seconds, Seconds(start));
    if (HaveSox()) {
        const struct {
            const char* label;
            const char* effect;
        } runs[] = {{"convert file 44100 -> 48000, sox (rate, default quality)", "rate 48000"},
                    {"convert file 44100 -> 48000, sox (rate -q, quick)", "rate -q 48000"}};
        for (const auto& run : runs) {
            // Every sox run writes to the same output file; -b 16 asks for 16-bit samples, and the
            // effect text is appended as given.
            const std::string cmd = "sox -q '" + in44 + "' -b 16 '" + folder + "/sox48000.w64' " + run.effect;
            start = Clock::now();
            const int rc = std::system(cmd.c_str());
            const double t = Seconds(start);
            // A nonzero status from system is printed with the label instead of a time.
            if (rc == 0)
                Report(run.label, seconds, t);
            else
                std::printf("%-58s failed (%d)\n", run.label, rc);
        }
    } else {
        std::printf("sox is not installed: no comparison\n");
    }

    return 0;
}
