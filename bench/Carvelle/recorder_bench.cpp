// The recorder at 8 channels, 48000 Hz, blocks of 512 frames (a period of
// 10.67 ms):
//  - the audio thread's share: the time of each Process call while the writer
//    keeps up (blocks fed at 20 x real time), as percentiles of the period;
//  - the writer's sustained throughput: blocks fed as fast as the pool frees
//    them until the file is complete, in multiples of real time;
//  - sox writing a W64 of the same shape from its own noise, for comparison;
//    for both, the processor time (user and system) the whole process used.
// Usage: recorder_bench [seconds of audio, default 60] [folder, default a temporary one]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BenchFolder.h"
#include "BenchTiming.h"
#include "BenchProcess.h"
#include "VTXAudioRecorderLite.h"

using namespace Veltrix;
using namespace Veltrix::benchrig;
namespace {

constexpr int kChannels = 8;
constexpr int kBlock = 512;
constexpr double kRate = 48000.0;
constexpr double kPeriodUs = kBlock / kRate * 1e6;

// One second of noise per channel, fed round and round.
struct Noise {
    std::vector<std::vector<float>> channels;
    std::vector<const float*> pointers;

    Noise() : channels(kChannels, std::vector<float>(48000 + kBlock)), pointers(kChannels)
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> level(-0.5f, 0.5f);
        for (auto& c : channels)
            for (float& x : c)
                x = level(random);
    }
    const float* const* At(std::int64_t block)
    {
        const std::size_t offset = std::size_t(block * kBlock % 48000);
        for (int c = 0; c < kChannels; ++c)
            pointers[std::size_t(c)] = channels[std::size_t(c)].data() + offset;
        return pointers.data();
    }
};

std::unique_ptr<CVTXAudioRecorderLite> Recorder(const std::string& path)
{
    auto recorder = std::make_unique<CVTXAudioRecorderLite>(kRate, kBlock);
    recorder->Prepare(true);
    {
        std::lock_guard<std::mutex> lock(recorder->GetConfigLock());
        recorder->GetConfig()->currentFilePath = path;
        recorder->GetConfig()->currentChannelsNumber = kChannels;
    }
    recorder->ApplyState();
    recorder->WaitForWriter();
    return recorder;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const BenchFolder work(argc > 2 ? argv[2] : nullptr, "kalx-recorder-bench");
    if (!work.ok()) {
        std::fprintf(stderr, "no folder to work in\n");
        return 1;
    }
    const std::string& folder = work.path();
    const std::int64_t blocks = std::int64_t(seconds * kRate / kBlock);
    const double audio = double(blocks * kBlock) / kRate;
    const double megabytes = double(blocks * kBlock) * kChannels * 2 / 1e6;
    std::printf("%.1f s of audio, %d channels, 16-bit W64, blocks of %d frames (%.2f ms), files in %s\n\n", audio,
                kChannels, kBlock, kPeriodUs / 1000.0, folder.c_str());
    Noise noise;
    int status = 0;
    double ourPace = 0, ourCpu = 0;

    // The audio thread's share, with the writer keeping up.
    {
        const std::string path = folder + "/paced.w64";
        auto recorder = Recorder(path);
        std::vector<double> us;
        us.reserve(std::size_t(blocks));
        recorder->SetParameter(kRecorderTransportId, 1.0);
        // How close the writer came to losing audio: the fewest free blocks
        // left in the pool, and when (seconds of audio).
        const std::size_t pool = recorder->GetFreeBlocks();
        std::size_t fewest = pool;
        std::int64_t fewestAt = 0;
        const auto start = Clock::now();
        for (std::int64_t b = 0; b < blocks; ++b) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(std::int64_t(b * kPeriodUs / 20.0)));
            const auto t = Clock::now();
            recorder->Process(noise.At(b), kChannels, kBlock);
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
            const std::size_t free = recorder->GetFreeBlocks();
            if (free < fewest) {
                fewest = free;
                fewestAt = b;
            }
        }
        recorder->SetParameter(kRecorderTransportId, 0.0);
        recorder->Process(noise.At(0), kChannels, kBlock);
        recorder->WaitForWriter(std::chrono::seconds(600));
        std::printf("Process per block (audio thread), 20 x real time:\n");
        for (const auto& [name, p] : {std::pair<const char*, double>{"median", 0.5}, {"99 %", 0.99}, {"99.9 %", 0.999},
                                      {"max", 1.0}}) {
            const double v = Percentile(us, p);
            std::printf("  %-8s %9.2f us  %7.3f %% of the period\n", name, v, 100.0 * v / kPeriodUs);
        }
        std::printf("  pool: %zu blocks (%.1f s of audio); fewest free %zu (the writer %.2f s of audio behind) at "
                    "%.0f s; %llu blocks dropped\n",
                    pool, pool * kBlock / kRate, fewest, (pool - fewest) * kBlock / kRate, fewestAt * kBlock / kRate,
                    static_cast<unsigned long long>(recorder->GetDroppedBlocks()));
        if (recorder->GetDroppedBlocks() != 0 || FramesIn(path) != blocks * kBlock) {
            std::fprintf(stderr, "paced run: %llu blocks dropped, %lld frames in the file\n",
                         static_cast<unsigned long long>(recorder->GetDroppedBlocks()),
                         static_cast<long long>(FramesIn(path)));
            status = 1;
        }
    }

    // The writer's sustained pace: the audio side waits only for free blocks.
    {
        const std::string path = folder + "/fast.w64";
        auto recorder = Recorder(path);
        recorder->SetParameter(kRecorderTransportId, 1.0);
        const double cpuStart = CpuSeconds(RUSAGE_SELF);
        const auto start = Clock::now();
        for (std::int64_t b = 0; b < blocks; ++b) {
            while (recorder->GetFreeBlocks() == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            recorder->Process(noise.At(b), kChannels, kBlock);
        }
        recorder->SetParameter(kRecorderTransportId, 0.0);
        recorder->Process(noise.At(0), kChannels, kBlock);
        recorder->WaitForWriter(std::chrono::seconds(600));
        const double wall = Seconds(start);
        const double cpu = CpuSeconds(RUSAGE_SELF) - cpuStart;
        std::printf("\n%-48s %8.3f s  %8.1f x real time  %7.1f MB/s  CPU %7.3f s\n",
                    "writer, recording engine (synced each second)", wall, audio / wall, megabytes / wall, cpu);
        ourPace = audio / wall;
        ourCpu = cpu;
        if (recorder->GetDroppedBlocks() != 0 || FramesIn(path) != blocks * kBlock) {
            std::fprintf(stderr, "fast run: %llu blocks dropped, %lld frames in the file\n",
                         static_cast<unsigned long long>(recorder->GetDroppedBlocks()),
                         static_cast<long long>(FramesIn(path)));
            status = 1;
        }
    }

    {
        char duration[32];
        std::snprintf(duration, sizeof duration, "%.3f", audio);
        const double cpuStart = CpuSeconds(RUSAGE_CHILDREN);
        const auto start = Clock::now();
        const int rc = RunProgram({"sox", "-n", "-r", "48000", "-c", std::to_string(kChannels), "-b", "16", "-e",
                                   "signed-integer", folder + "/sox.w64", "synth", duration, "whitenoise", "vol", "0.5"});
        const double wall = Seconds(start);
        const double cpu = CpuSeconds(RUSAGE_CHILDREN) - cpuStart;
        if (rc == 0) {
            std::printf("%-48s %8.3f s  %8.1f x real time  %7.1f MB/s  CPU %7.3f s\n", "sox, noise into the same W64",
                        wall, audio / wall, megabytes / wall, cpu);
            std::printf("recording engine against sox: pace %.2f x, CPU %.2f x\n", ourPace / (audio / wall),
                        cpu > 0 ? ourCpu / cpu : 0.0);
        } else {
            std::printf("sox did not run (%d): no comparison\n", rc);
        }
    }

    return status;
}
