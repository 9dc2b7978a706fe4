// What the streaming engine costs the audio thread: the time of each block's
// hand-over (parameter point and QueueInputAudio) as a share of the block's
// real-time period, the heap allocations on the audio thread (there must be
// none) and the blocks dropped because the encoder thread fell behind. Four
// channels of noise at 48000 Hz in blocks of 512 frames, fed at a multiple of
// real time while the encoder thread encodes (no service: pages stay local).
// Usage: streamer_block_bench [seconds of audio, default 120] [pace, default 8]
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <thread>
#include <vector>

#include "VTXAudioStreamer.h"
#include "AllocationCounter.h"

using namespace Veltrix;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 120.0;
    const double pace = argc > 2 ? std::max(0.1, std::atof(argv[2])) : 8.0;
    constexpr double kRate = 48000.0;
    constexpr int kFrames = 512;
    constexpr int kChannels = 4;

    QCoreApplication application(argc, argv);
    CVTXAudioStreamer engine(kRate, kFrames);
    {
        std::lock_guard<std::mutex> lock(engine.GetConfigLock());
        engine.GetConfig()->enabled = true;
    }
    engine.UpdateEnabled();
    engine.StartEncoding();

    std::vector<std::vector<float>> data(kChannels, std::vector<float>(kFrames));
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
    for (auto& channel : data)
        for (float& s : channel)
            s = noise(random);
    float* pointers[kChannels];
    for (int c = 0; c < kChannels; ++c)
        pointers[c] = data[static_cast<std::size_t>(c)].data();

    const long blocks = static_cast<long>(seconds * kRate / kFrames);
    const double period = kFrames / kRate;
    std::vector<double> costs;
    costs.reserve(static_cast<std::size_t>(blocks));
    long allocations = 0;
    long dropped = 0;
    std::thread audio([&] {
        auto next = Clock::now();
        for (long b = 0; b < blocks; ++b) {
            const std::size_t freeBefore = engine.GetFreeBusCount();
            benchalloc::t_counting = true;
            const auto start = Clock::now();
            engine.SetParameter(0, 1.0);
            engine.QueueInputAudio(pointers, nullptr, kChannels, kFrames);
            const auto end = Clock::now();
            benchalloc::t_counting = false;
            if (b > 0 && freeBefore == 0)
                ++dropped;
            costs.push_back(std::chrono::duration<double>(end - start).count() / period);
            next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period / pace));
            std::this_thread::sleep_until(next);
        }
        allocations = benchalloc::t_allocations;
    });
    audio.join();
    engine.Disconnect();

    std::sort(costs.begin(), costs.end());
    auto at = [&](double q) { return costs[static_cast<std::size_t>(q * (costs.size() - 1))] * 100.0; };
    std::printf("blocks %ld at %.1fx real time\n", blocks, pace);
    std::printf("hand-over per block, %% of its period: p50 %.4f  p99 %.4f  max %.4f\n", at(0.5), at(0.99), at(1.0));
    std::printf("allocations on the audio thread: %ld\n", allocations);
    std::printf("blocks dropped (no free bus): %ld\n", dropped);
    return allocations == 0 ? 0 : 2;
}
