// What the automatic mixer costs the audio thread: the time of each process
// call for blocks of 512 frames at 48000 Hz (a period of 10.67 ms), eight
// input channels, two on each of the four outputs and every output mixed
// automatically, as percentiles of the period, with the heap allocations made
// inside process (there must be none). Beside it, sox mixing the same
// eight-channel file down to one channel (remix), in multiples of real time.
// Usage: orbanix_bench [seconds of audio, default 60] [folder, default a temporary one]
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "AllocationCounter.h"
#include "PluginHosting/VTXVST3HostObjects.h"
#include "PluginHosting/VTXVST3ParameterChanges.h"
#include "VTXOrbanix.h"

extern char** environ;

// The framework also allocates with nothrow; it pairs with the free above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

using namespace Veltrix;
using namespace vst3;
namespace {

constexpr int kChannels = 8;
constexpr int kBlock = 512;
constexpr double kRate = 48000.0;
constexpr double kPeriodUs = kBlock / kRate * 1e6;

// Speech-like bursts: noise gated on and off per channel at its own pace, so
// the number of live channels keeps changing.
std::vector<float> MakeAudio(long frames)
{
    std::vector<float> interleaved(std::size_t(frames) * kChannels);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
    for (long i = 0; i < frames; ++i)
        for (int c = 0; c < kChannels; ++c) {
            const bool talking = (i / (12000 + 3100 * c)) % 2 == 0;
            interleaved[std::size_t(i) * kChannels + std::size_t(c)] = talking ? noise(random) : 0.0f;
        }
    return interleaved;
}

bool WriteFile(const std::string& path, const std::vector<float>& interleaved, long frames)
{
    SF_INFO info{};
    info.samplerate = int(kRate);
    info.channels = kChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    const bool ok = sf_writef_float(f, interleaved.data(), frames) == frames;
    sf_close(f);
    return ok;
}

// Runs a program with its arguments; its exit status, -1 when it did not run.
int Run(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 60.0;
    std::string folder = argc > 2 ? argv[2] : std::string();
    bool removeFolder = false;
    if (folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "orbanix-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        folder = pattern;
        removeFolder = true;
    }
    const long blocks = long(seconds * kRate / kBlock);
    const long frames = blocks * kBlock;
    const std::vector<float> audio = MakeAudio(frames);

    auto processor = IPtr<CVTXOrbanix>::adopt(new CVTXOrbanix);
    processor->initialize(&CVTXVST3Host::Instance());
    ProcessSetup setup{kRealtime, kSample32, kBlock, kRate};
    processor->setupProcessing(setup);
    auto in = IPtr<CVTXVST3ParameterChanges>::adopt(new CVTXVST3ParameterChanges);
    auto out = IPtr<CVTXVST3ParameterChanges>::adopt(new CVTXVST3ParameterChanges);
    for (int j = 0; j < 4; ++j)
        in->AddPoint(ParamID(24 + j), 0, 1.0);
    for (int k = 0; k < kChannels; ++k)
        in->AddPoint(ParamID(16 + k), 0, double(k / 2) / 3.0);

    std::vector<std::vector<float>> inputs(kChannels, std::vector<float>(kBlock));
    std::vector<std::vector<float>> outputs(kChannels, std::vector<float>(kBlock));
    float* inPointers[kChannels];
    float* outPointers[kChannels];
    for (int c = 0; c < kChannels; ++c) {
        inPointers[c] = inputs[std::size_t(c)].data();
        outPointers[c] = outputs[std::size_t(c)].data();
    }
    AudioBusBuffers inBus, outBus;
    inBus.numChannels = outBus.numChannels = kChannels;
    inBus.channelBuffers32 = inPointers;
    outBus.channelBuffers32 = outPointers;
    ProcessData data;
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = kBlock;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = in.get();
    data.outputParameterChanges = out.get();

    std::vector<double> costs;
    costs.reserve(std::size_t(blocks));
    long allocations = 0;
    long reports = 0;
    const auto started = Clock::now();
    for (long b = 0; b < blocks; ++b) {
        for (int k = 0; k < kChannels; ++k)
            for (int i = 0; i < kBlock; ++i)
                inputs[std::size_t(k)][std::size_t(i)] =
                    audio[(std::size_t(b) * kBlock + std::size_t(i)) * kChannels + std::size_t(k)];
        // The host's lists keep their queues for reuse: the first blocks that
        // report fill them, so they are not counted.
        const bool count = b >= 16;
        benchalloc::t_allocations = 0;
        benchalloc::t_counting = count;
        const auto t0 = Clock::now();
        processor->process(data);
        const auto t1 = Clock::now();
        benchalloc::t_counting = false;
        if (count)
            allocations += benchalloc::t_allocations;
        costs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        reports += out->getParameterCount();
        in->Clear();
        out->Clear();
    }
    const double wall = Seconds(started);
    processor->terminate();

    std::printf("orbanix: %ld blocks of %d frames at %.0f Hz, 8 inputs, 4 automix outputs\n", blocks, kBlock, kRate);
    std::printf("%-44s median %6.2f %%  p99 %6.2f %%  max %6.2f %% of the period\n", "process per block",
                Percentile(costs, 0.5) / kPeriodUs * 100, Percentile(costs, 0.99) / kPeriodUs * 100,
                Percentile(costs, 1.0) / kPeriodUs * 100);
    std::printf("%-44s %ld (must be 0)\n", "allocations inside process", allocations);
    std::printf("%-44s %ld\n", "meter points reported", reports);
    std::printf("%-44s %8.3f s  %8.1f x real time\n", "mixer, whole run (with copying in)", wall, seconds / wall);

    const std::string file = folder + "/in.wav";
    if (!WriteFile(file, audio, frames)) {
        std::printf("cannot write %s\n", file.c_str());
    } else {
        const auto t = Clock::now();
        const int status = Run({"sox", "-V1", file, folder + "/sox.wav", "remix", "1-8"});
        const double soxWall = Seconds(t);
        if (status == 0)
            std::printf("%-44s %8.3f s  %8.1f x real time\n", "sox, remix of the same file to one channel", soxWall,
                        seconds / soxWall);
        else
            std::printf("sox did not run (%d): no comparison\n", status);
    }
    if (removeFolder) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    return allocations == 0 ? 0 : 2;
}
