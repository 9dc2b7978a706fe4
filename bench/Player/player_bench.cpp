// The track player's costs:
//  - its engine's process call per host block at 8 channels, 48 kHz, 512 frames,
//    with the tempo stage left out, at speed 100 and at speed 150 (median, 99th
//    percentile and largest time, and each as a share of the block's period);
//  - MP3 decoding through the MP3 reader as multiples of real time (one stereo
//    file, and eight mono files read as one multi-mono track), beside mpg123 and
//    ffmpeg decoding the same stereo file when they are installed.
// Usage: player_bench [seconds of audio, default 60] [folder, default a temporary one]
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "VTXAudioPlayerLite.h"
#include "VTXMp3File.h"
#include "VTXMultiMonoMP3File.h"
#include "VTXSolvaneParameters.h"

using namespace Veltrix;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kChannels = 8;
constexpr int kBlock = 512;
constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool Installed(const char* program)
{
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

bool WriteTones(const std::string& path, int channels, double seconds)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    const std::int64_t frames = static_cast<std::int64_t>(seconds * kRate);
    std::vector<float> block(static_cast<std::size_t>(kBlock * channels));
    for (std::int64_t done = 0; done < frames; done += kBlock) {
        const std::int64_t n = std::min<std::int64_t>(kBlock, frames - done);
        for (std::int64_t k = 0; k < n; ++k)
            for (int c = 0; c < channels; ++c)
                block[static_cast<std::size_t>(k * channels + c)] =
                    static_cast<float>(0.4 * std::sin(2.0 * kPi * 220.0 * (c + 1) * double(done + k) / kRate));
        sf_writef_float(f, block.data(), n);
    }
    sf_close(f);
    return true;
}

struct Timing {
    double mean, p50, p99, max;
};

Timing Summarise(std::vector<double> micros)
{
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) { return micros[std::min(micros.size() - 1, std::size_t(q * double(micros.size())))]; };
    double sum = 0;
    for (double m : micros)
        sum += m;
    return {sum / double(micros.size()), at(0.5), at(0.99), micros.back()};
}

// Times every process call of `blocks` host blocks; a call is made only once
// the reader thread has queued audio, so reading is not part of the figure.
void ProcessCost(const char* what, const std::string& path, int blocks, bool bypass, double speedNormalised)
{
    CVTXAudioPlayerLite engine(kRate, kBlock);
    engine.Prepare();
    engine.GetConfig()->AudioTrack().path = path;
    engine.LoadTrack();
    engine.SetTempoBypass(bypass);
    engine.SetParameter(kSolvaneSpeed, speedNormalised);
    engine.SetParameter(kSolvaneTransport, 1.0);
    std::vector<std::vector<float>> out(kChannels, std::vector<float>(kBlock));
    std::vector<float*> pointers;
    for (auto& c : out)
        pointers.push_back(c.data());
    std::vector<double> micros;
    micros.reserve(std::size_t(blocks));
    std::int32_t id;
    double value;
    for (int b = 0; b < blocks && engine.GetRequestedState() == kSolvanePlaying; ++b) {
        while (engine.ReadyBlocks() == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const auto start = Clock::now();
        engine.Process(pointers.data(), kBlock, kChannels);
        micros.push_back(Seconds(start) * 1e6);
        while (engine.GetReports().Pop(id, value)) {
        }
    }
    const Timing t = Summarise(micros);
    const double period = 1e6 * kBlock / kRate;
    // Shares of the period: what one call leaves of the block's time budget.
    std::printf("%-26s mean %6.1f us (%5.2f%%)  p50 %6.1f us (%5.2f%%)  p99 %7.1f us (%5.2f%%)  max %7.1f us (%6.2f%%)\n",
                what, t.mean, 100 * t.mean / period, t.p50, 100 * t.p50 / period, t.p99, 100 * t.p99 / period, t.max,
                100 * t.max / period);
}

void Report(const char* what, double audioSeconds, double wallSeconds)
{
    std::printf("%-58s %8.3f s  %9.1f x real time\n", what, wallSeconds, audioSeconds / wallSeconds);
}

double DecodeWithReader(boost::shared_ptr<IVTXAudioFile> reader, int channels, double& audioSeconds)
{
    const auto start = Clock::now();
    if (reader->Open(1, 0, false) != 0)
        return -1;
    CVTXAudioBus<float> bus(0, kRate);
    bus.SetChannels(channels, kBlock, kBlock);
    std::int64_t frames = 0;
    while (reader->Read(bus) == kVTXReadBlock)
        frames += bus.GetValidFrames();
    audioSeconds = double(frames) / kRate;
    return Seconds(start);
}

void RunCommand(const char* what, const std::string& command, double audioSeconds)
{
    const auto start = Clock::now();
    const int rc = std::system(command.c_str());
    const double wall = Seconds(start);
    if (rc != 0)
        std::printf("%-58s failed (%d)\n", what, rc);
    else
        Report(what, audioSeconds, wall);
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(5.0, std::atof(argv[1])) : 60.0;
    std::string folder;
    bool temporary = false;
    if (argc > 2) {
        folder = argv[2];
    } else {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kalx-bench-XXXXXX").string();
        folder = mkdtemp(tmpl.data());
        temporary = true;
    }

    const std::string eight = folder + "/eight.wav";
    if (!WriteTones(eight, kChannels, seconds)) {
        std::fprintf(stderr, "cannot write %s\n", eight.c_str());
        return 1;
    }
    const int blocks = int(std::min(seconds, 40.0) * kRate / kBlock);
    std::printf("Player process call, 8 channels, %d Hz, %d frames (period %.2f ms), %d blocks:\n", kRate, kBlock,
                1e3 * kBlock / kRate, blocks);
    ProcessCost("  tempo stage left out", eight, blocks, true, 0.5);
    ProcessCost("  tempo stage, speed 100", eight, blocks, false, 0.5);
    ProcessCost("  tempo stage, speed 150", eight, blocks, false, 1.0);

    if (!Installed("sox") || !Installed("lame")) {
        std::printf("sox or lame is not installed: no MP3 figures\n");
    } else {
        const std::string stereoWav = folder + "/stereo.wav";
        const std::string stereo = folder + "/stereo.mp3";
        WriteTones(stereoWav, 2, seconds);
        std::system(("lame --quiet -b 128 '" + stereoWav + "' '" + stereo + "'").c_str());
        const std::string monoWav = folder + "/mono.wav";
        const std::string mono = folder + "/mono.mp3";
        WriteTones(monoWav, 1, seconds);
        std::system(("lame --quiet -b 64 -m m '" + monoWav + "' '" + mono + "'").c_str());

        std::printf("MP3 decoding, %.0f s of audio:\n", seconds);
        boost::shared_ptr<CVTXAudioTrackCfg> track(new CVTXAudioTrackCfg());
        track->path = stereo;
        double audio = 0;
        const double wall = DecodeWithReader(boost::shared_ptr<IVTXAudioFile>(new CVTXMp3File(track, kRate, kBlock)),
                                             2, audio);
        Report("  stereo 128 kbit/s, MP3 reader", audio, wall);
        if (Installed("mpg123"))
            RunCommand("  stereo 128 kbit/s, mpg123 -w /dev/null", "mpg123 -q -w /dev/null '" + stereo + "'", audio);
        else
            std::printf("  mpg123 is not installed\n");
        if (Installed("ffmpeg"))
            RunCommand("  stereo 128 kbit/s, ffmpeg -f null",
                       "ffmpeg -loglevel error -threads 1 -i '" + stereo + "' -f null -", audio);
        else
            std::printf("  ffmpeg is not installed\n");

        boost::shared_ptr<CVTXAudioTrackCfg> set(new CVTXAudioTrackCfg());
        set->multiMonoFiles.assign(kChannels, mono);
        const double setWall = DecodeWithReader(
            boost::shared_ptr<IVTXAudioFile>(new CVTXMultiMonoMP3File(set, kRate, kBlock)), kChannels, audio);
        Report("  eight mono 64 kbit/s files as one track", audio, setWall);
    }

    if (temporary)
        std::filesystem::remove_all(folder);
    return 0;
}
