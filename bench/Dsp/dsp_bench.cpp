// The equaliser's and the compressor's costs: each engine's process call per
// host block at 8 channels, 48 kHz, 512 frames (the equaliser with every band
// boosted, the compressor above its knee, its hottest path) as a share of the
// block's period, with the heap allocations made during the calls; beside
// sox's equalizer and compand effects on the same 8-channel file as multiples
// of real time, when sox is installed.
// Usage: dsp_bench [seconds of audio, default 20] [folder, default a temporary one]
// Exits with 2 when a process call allocated.
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "AllocationCounter.h"
#include "VTXKestrinEngine.h"
#include "VTXTremolaEngine.h"

using namespace Veltrix;
namespace {

constexpr int kChannels = 8;
constexpr int kBlock = 512;
constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// Speech-like material: two tones per channel, loud enough for the compressor's knee.
float Sample(std::int64_t frame, int channel)
{
    const double t = double(frame) / kRate;
    return float(0.45 * std::sin(2 * kPi * 180.0 * (channel + 1) * t) + 0.35 * std::sin(2 * kPi * 2300.0 * t));
}

bool WriteInput(const std::string& path, double seconds)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = kChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    const std::int64_t frames = std::int64_t(seconds * kRate);
    std::vector<float> block(std::size_t(kBlock * kChannels));
    for (std::int64_t done = 0; done < frames; done += kBlock) {
        const std::int64_t n = std::min<std::int64_t>(kBlock, frames - done);
        for (std::int64_t k = 0; k < n; ++k)
            for (int c = 0; c < kChannels; ++c)
                block[std::size_t(k * kChannels + c)] = Sample(done + k, c);
        sf_writef_float(f, block.data(), n);
    }
    sf_close(f);
    return true;
}

// Times `blocks` process calls of an engine on 8 channels; returns the allocations they made.
template <class TEngine>
long ProcessCost(const char* what, TEngine& engine, int blocks)
{
    std::vector<std::vector<float>> in(kChannels, std::vector<float>(kBlock)), out = in;
    std::vector<const float*> inPtr;
    std::vector<float*> outPtr;
    for (int c = 0; c < kChannels; ++c) {
        inPtr.push_back(in[std::size_t(c)].data());
        outPtr.push_back(out[std::size_t(c)].data());
    }
    std::vector<double> micros;
    micros.reserve(std::size_t(blocks));
    long allocations = 0;
    for (int b = 0; b < blocks; ++b) {
        for (int c = 0; c < kChannels; ++c)
            for (int k = 0; k < kBlock; ++k)
                in[std::size_t(c)][std::size_t(k)] = Sample(std::int64_t(b) * kBlock + k, c);
        benchalloc::t_allocations = 0;
        benchalloc::t_counting = true;
        const auto start = Clock::now();
        engine.Process(inPtr.data(), outPtr.data(), kChannels, kBlock);
        const double elapsed = Seconds(start);
        benchalloc::t_counting = false;
        allocations += benchalloc::t_allocations;
        micros.push_back(elapsed * 1e6);
    }
    const Timing t = Summarise(micros);
    const double period = 1e6 * kBlock / kRate;
    std::printf("%-28s mean %6.1f us (%5.2f%%)  p50 %6.1f us (%5.2f%%)  p99 %7.1f us (%5.2f%%)  max %7.1f us (%6.2f%%)"
                "  allocations %ld\n",
                what, t.mean, 100 * t.mean / period, t.p50, 100 * t.p50 / period, t.p99, 100 * t.p99 / period, t.max,
                100 * t.max / period, allocations);
    return allocations;
}

void RunSox(const char* what, const std::string& arguments, double audioSeconds)
{
    const auto start = Clock::now();
    const int rc = std::system(("sox " + arguments + " >/dev/null 2>&1").c_str());
    const double wall = Seconds(start);
    if (rc != 0)
        std::printf("%-58s failed (%d)\n", what, rc);
    else
        std::printf("%-58s %8.3f s  %9.1f x real time\n", what, wall, audioSeconds / wall);
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(2.0, std::atof(argv[1])) : 20.0;
    std::string folder;
    bool temporary = false;
    if (argc > 2) {
        folder = argv[2];
    } else {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kalx-bench-XXXXXX").string();
        folder = mkdtemp(tmpl.data());
        temporary = true;
    }
    const int blocks = int(seconds * kRate / kBlock);
    std::printf("Process call, 8 channels, %d Hz, %d frames (period %.2f ms), %d blocks:\n", kRate, kBlock,
                1e3 * kBlock / kRate, blocks);

    CVTXTremolaEngine equaliser(kRate, kBlock, kChannels);
    for (std::int32_t id = kTremolaFirstLowId; id < kTremolaFirstHighId + kTremolaChannels; ++id)
        equaliser.SetParameter(id, 0.7);  // +6 dB on every band
    long allocations = ProcessCost("  equaliser, bands +6 dB", equaliser, blocks);

    CVTXKestrinEngine compressor(kRate, kBlock, kChannels);
    compressor.SetBlockSize(kBlock);
    const VTXParameterTable table = VTXKestrinParameters();
    compressor.SetParameter(kKestrinThresholdId, table.at(kKestrinThresholdId).ToNormalized(-30));
    allocations += ProcessCost("  compressor, above the knee", compressor, blocks);

    const std::string input = folder + "/eight.wav";
    if (!Installed("sox")) {
        std::printf("sox is not installed: no comparison\n");
    } else if (!WriteInput(input, seconds)) {
        std::fprintf(stderr, "cannot write %s\n", input.c_str());
    } else {
        const std::string out = "'" + folder + "/out.wav'";
        std::printf("The same %.0f s of 8-channel audio through sox:\n", seconds);
        RunSox("  sox equalizer, four bands", "'" + input + "' " + out +
                                                  " equalizer 100 1q 6 equalizer 1000 1q 6 equalizer 3000 1q 6"
                                                  " equalizer 10000 1q 6",
               seconds);
        RunSox("  sox compand", "'" + input + "' " + out + " compand 0.004,0.2 6:-30,-30,-6 0 -90 0", seconds);
        RunSox("  sox copy only", "'" + input + "' " + out, seconds);
    }
    if (temporary)
        std::filesystem::remove_all(folder);
    return allocations > 0 ? 2 : 0;
}
