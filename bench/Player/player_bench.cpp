// The track player's costs:
//  - its engine's process call per host block at 8 channels, 48 kHz, 512 frames,
//    with the tempo stage left out, at speed 100 and at speed 150 (median, 99th
//    percentile and largest time, and each as a share of the block's period),
//    blocks called at a multiple of real time; beside it the tempo stage driven
//    block by block from a deep queue of read blocks, as an audio thread would
//    if it stretched for itself, on the same file;
//  - how long a new speed takes to show in the played blocks;
//  - the length of the whole file played at speed 150, beside soundstretch's
//    output for the same file at +50 % tempo when it is installed;
//  - MP3 decoding through the MP3 reader as multiples of real time (one stereo
//    file, and eight mono files read as one multi-mono track), beside mpg123 and
//    ffmpeg decoding the same stereo file when they are installed.
// Usage: player_bench [seconds of audio, default 60] [folder, default a temporary one]
//                     [multiple of real time for the process calls, default 4]
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchFolder.h"
#include "BenchTiming.h"
#include "BenchProcess.h"
#include "VTXAudioPlayerLite.h"
#include "VTXMp3File.h"
#include "VTXMultiMonoMP3File.h"
#include "VTXSndFileEngine.h"
#include "VTXSolvaneParameters.h"
#include "VTXSoundTouchEngine.h"

using namespace Veltrix;
using namespace Veltrix::benchrig;
namespace {

constexpr int kChannels = 8;
constexpr int kBlock = 512;
constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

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

void PrintTiming(const char* what, const std::vector<double>& micros)
{
    const Timing t = Summarise(micros);
    const double period = 1e6 * kBlock / kRate;
    // Shares of the period: what one call leaves of the block's time budget.
    std::printf("%-34s mean %6.1f us (%5.2f%%)  p50 %6.1f us (%5.2f%%)  p99 %7.1f us (%5.2f%%)  max %7.1f us (%6.2f%%)\n",
                what, t.mean, 100 * t.mean / period, t.p50, 100 * t.p50 / period, t.p99, 100 * t.p99 / period, t.max,
                100 * t.max / period);
}

struct Engine {
    std::unique_ptr<CVTXAudioPlayerLite> engine;
    std::vector<std::vector<float>> out;
    std::vector<float*> pointers;

    Engine(const std::string& path, bool bypass, double speedNormalised)
        : engine(new CVTXAudioPlayerLite(kRate, kBlock)), out(kChannels, std::vector<float>(kBlock))
    {
        engine->Prepare();
        engine->GetConfig()->AudioTrack().path = path;
        engine->LoadTrack();
        engine->SetTempoBypass(bypass);
        engine->SetParameter(kSolvaneSpeed, speedNormalised);
        engine->SetParameter(kSolvaneTransport, 1.0);
        for (auto& c : out)
            pointers.push_back(c.data());
    }
    void Drain()
    {
        std::int32_t id;
        double value;
        while (engine->GetReports().Pop(id, value)) {
        }
    }
};

// Times every process call of `blocks` host blocks, called at `pace` times
// real time once the reader thread has queued the first audio.
void ProcessCost(const char* what, const std::string& path, int blocks, bool bypass, double speedNormalised,
                 double pace)
{
    Engine e(path, bypass, speedNormalised);
    CVTXAudioPlayerLite& engine = *e.engine;
    std::vector<double> micros;
    micros.reserve(std::size_t(blocks));
    while (engine.ReadyBlocks() == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    // One call a period after the last, as a device calls: a late call is not
    // followed by a burst of catching up.
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(kBlock) / kRate / pace));
    auto next = Clock::now();
    int empty = 0;
    for (int b = 0; b < blocks && engine.GetRequestedState() == kSolvanePlaying; ++b) {
        next = std::max(next + period, Clock::now());
        std::this_thread::sleep_until(next);
        empty += engine.ReadyBlocks() == 0 ? 1 : 0;
        const auto start = Clock::now();
        engine.Process(e.pointers.data(), kBlock, kChannels);
        micros.push_back(Seconds(start) * 1e6);
        e.Drain();
    }
    PrintTiming(what, micros);
    if (empty > 0)
        std::printf("%-34s %d blocks found nothing ready\n", "", empty);
}

// The tempo stage driven from the ready queue on the calling thread, as the
// audio thread did when it stretched for itself: a deep queue of read blocks,
// and each call feeds as many as SoundTouch needs for one block out.
void StageOnAudioThreadCost(const char* what, const std::string& path, int blocks, float tempoChange,
                            std::int64_t* producedFrames)
{
    boost::shared_ptr<CVTXAudioTrackCfg> track(new CVTXAudioTrackCfg());
    track->path = path;
    CVTXSndFileEngine reader(track, kRate, kBlock);
    if (reader.Open(1, 0, false) != 0)
        return;
    const std::size_t depth = 64;
    std::vector<std::unique_ptr<CVTXPlayerBlock>> pool;
    CVTXPlayerQueues queues(depth);
    for (std::size_t i = 0; i < depth; ++i) {
        pool.emplace_back(new CVTXPlayerBlock(kChannels, kBlock, kRate));
        queues.Recycle(pool.back().get());
    }
    CVTXSoundTouchEngine stage;
    stage.Setup(kRate, kBlock, kChannels);
    stage.SetTempoChange(tempoChange);
    CVTXPlayerBlock output(kChannels, kBlock, kRate);
    bool end = false;
    auto topUp = [&] {
        CVTXPlayerBlock* block = nullptr;
        while (!end && queues.TakeFree(block)) {
            if (reader.Read(block->bus) != kVTXReadBlock) {
                queues.Recycle(block);
                end = true;
                break;
            }
            queues.PushReady(block);
        }
    };
    std::vector<double> micros;
    std::int64_t produced = 0;
    for (int b = 0; b < blocks || producedFrames; ++b) {
        topUp();
        if (end && queues.ReadyCount() == 0)
            break;
        const auto start = Clock::now();
        stage.Process(queues, output);
        if (b < blocks)
            micros.push_back(Seconds(start) * 1e6);
        produced += output.bus.GetValidFrames();
    }
    PrintTiming(what, micros);
    if (producedFrames)
        *producedFrames = produced;
}

// Plays at speed 100, asks for 150 at a block and counts the blocks until the
// position moves by one and a half blocks per block.
double SpeedChangeLatencyMs(const std::string& path)
{
    Engine e(path, false, 0.5);
    CVTXAudioPlayerLite& engine = *e.engine;
    while (engine.ReadyBlocks() == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const auto begin = Clock::now();
    const double period = double(kBlock) / kRate;
    const int askAt = 100;
    double last = engine.GetPosition();
    for (int b = 0; b < 200 && engine.GetRequestedState() == kSolvanePlaying; ++b) {
        std::this_thread::sleep_until(begin + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(b * period)));
        if (b == askAt)
            engine.SetParameter(kSolvaneSpeed, 1.0);
        engine.Process(e.pointers.data(), kBlock, kChannels);
        e.Drain();
        const double step = engine.GetPosition() - last;
        last = engine.GetPosition();
        if (b >= askAt && step > 1.25 * period)
            return 1e3 * (b - askAt) * period;
    }
    return -1;
}

// The frames played from the start to the end of the file at speed 150.
std::int64_t PlayedFramesAtSpeed150(const std::string& path)
{
    Engine e(path, false, 1.0);
    CVTXAudioPlayerLite& engine = *e.engine;
    std::int64_t frames = 0;
    const auto deadline = Clock::now() + std::chrono::minutes(5);
    while (engine.GetRequestedState() == kSolvanePlaying && Clock::now() < deadline) {
        if (engine.ReadyBlocks() == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        std::fill(e.out[0].begin(), e.out[0].end(), 7.0f);
        engine.Process(e.pointers.data(), kBlock, kChannels);
        e.Drain();
        if (e.out[0][0] != 7.0f)
            frames += kBlock;
    }
    return frames;
}

void Report(const char* what, double audioSeconds, double wallSeconds, double cpuSeconds = -1)
{
    if (cpuSeconds >= 0)
        std::printf("%-58s %8.3f s  %9.1f x real time  CPU %8.3f s  %9.1f x real time\n", what, wallSeconds,
                    audioSeconds / wallSeconds, cpuSeconds, audioSeconds / cpuSeconds);
    else
        std::printf("%-58s %8.3f s  %9.1f x real time\n", what, wallSeconds, audioSeconds / wallSeconds);
}

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Wall time; `cpu` the processor time of this thread (the reader decodes on it).
double DecodeWithReader(boost::shared_ptr<IVTXAudioFile> reader, int channels, double& audioSeconds,
                        double* cpu = nullptr)
{
    const auto start = Clock::now();
    const double cpuStart = ThreadCpuSeconds();
    if (reader->Open(1, 0, false) != 0)
        return -1;
    CVTXAudioBus<float> bus(0, kRate);
    bus.SetChannels(channels, kBlock, kBlock);
    std::int64_t frames = 0;
    while (reader->Read(bus) == kVTXReadBlock)
        frames += bus.GetValidFrames();
    audioSeconds = double(frames) / kRate;
    if (cpu)
        *cpu = ThreadCpuSeconds() - cpuStart;
    return Seconds(start);
}

// The processor time of the program in seconds; -1 when it failed. Started
// without a shell, whose own start would be counted as the peer's.
double RunCommand(const char* what, const std::vector<std::string>& command, double audioSeconds)
{
    const auto start = Clock::now();
    const double cpuStart = CpuSeconds(RUSAGE_CHILDREN);
    const int rc = RunProgram(command);
    const double wall = Seconds(start);
    const double cpu = CpuSeconds(RUSAGE_CHILDREN) - cpuStart;
    if (rc != 0) {
        std::printf("%-58s failed (%d)\n", what, rc);
        return -1;
    }
    Report(what, audioSeconds, wall, cpu);
    return cpu;
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(5.0, std::atof(argv[1])) : 60.0;
    const BenchFolder work(argc > 2 ? argv[2] : nullptr, "kalx-player-bench");
    if (!work.ok()) {
        std::fprintf(stderr, "no folder to work in\n");
        return 1;
    }
    const std::string& folder = work.path();

    const std::string eight = folder + "/eight.wav";
    if (!WriteTones(eight, kChannels, seconds)) {
        std::fprintf(stderr, "cannot write %s\n", eight.c_str());
        return 1;
    }
    const double pace = argc > 3 ? std::max(0.1, std::atof(argv[3])) : 4.0;
    const int blocks = int(std::min(seconds, 40.0) * kRate / kBlock);
    std::printf("Player process call, 8 channels, %d Hz, %d frames (period %.2f ms), %d blocks at %.1f x real time:\n",
                kRate, kBlock, 1e3 * kBlock / kRate, blocks, pace);
    ProcessCost("  tempo stage left out", eight, blocks, true, 0.5, pace);
    ProcessCost("  tempo stage, speed 100", eight, blocks, false, 0.5, pace);
    ProcessCost("  tempo stage, speed 150", eight, blocks, false, 1.0, pace);
    std::printf("The tempo stage on the calling thread, fed from a deep queue of read blocks (one call per block):\n");
    StageOnAudioThreadCost("  stage per block, speed 100", eight, blocks, 0.0f, nullptr);
    std::int64_t stageFrames = 0;
    StageOnAudioThreadCost("  stage per block, speed 150", eight, blocks, 50.0f, &stageFrames);
    std::printf("A new speed (100 to 150) shows in the played blocks after %.1f ms\n", SpeedChangeLatencyMs(eight));

    const std::int64_t fileFrames = FramesIn(eight);
    const std::int64_t played = PlayedFramesAtSpeed150(eight);
    std::printf("The whole file (%.2f s) at speed 150: played %.3f s (%.4f of the file), the stage per block %.3f s\n",
                double(fileFrames) / kRate, double(played) / kRate, double(played) / double(fileFrames),
                double(stageFrames) / kRate);
    if (Installed("soundstretch")) {
        const std::string stretched = folder + "/soundstretch.wav";
        if (RunProgram({"soundstretch", eight, stretched, "-tempo=50"}) == 0)
            std::printf("  soundstretch -tempo=50 on the same file: %.3f s (%.4f of the file)\n",
                        double(FramesIn(stretched)) / kRate, double(FramesIn(stretched)) / double(fileFrames));
        else
            std::printf("  soundstretch failed on the file\n");
    } else {
        std::printf("  soundstretch is not installed: no outside reference\n");
    }

    if (!Installed("sox") || !Installed("lame")) {
        std::printf("sox or lame is not installed: no MP3 figures\n");
    } else {
        const std::string stereoWav = folder + "/stereo.wav";
        const std::string stereo = folder + "/stereo.mp3";
        WriteTones(stereoWav, 2, seconds);
        RunProgram({"lame", "--quiet", "-b", "128", stereoWav, stereo});
        const std::string monoWav = folder + "/mono.wav";
        const std::string mono = folder + "/mono.mp3";
        WriteTones(monoWav, 1, seconds);
        RunProgram({"lame", "--quiet", "-b", "64", "-m", "m", monoWav, mono});

        std::printf("MP3 decoding, %.0f s of audio:\n", seconds);
        boost::shared_ptr<CVTXAudioTrackCfg> track(new CVTXAudioTrackCfg());
        track->path = stereo;
        double audio = 0, cpu = 0;
        const double wall = DecodeWithReader(boost::shared_ptr<IVTXAudioFile>(new CVTXMp3File(track, kRate, kBlock)),
                                             2, audio, &cpu);
        Report("  stereo 128 kbit/s, MP3 reader", audio, wall, cpu);
        if (Installed("mpg123")) {
            const double theirs =
                RunCommand("  stereo 128 kbit/s, mpg123 -w /dev/null", {"mpg123", "-q", "-w", "/dev/null", stereo}, audio);
            // Processor time: what a loaded machine does to wall times falls on both alike.
            if (theirs > 0 && cpu > 0)
                std::printf("  MP3 reader's pace / mpg123's (processor time)  %6.2f\n", theirs / cpu);
        } else {
            std::printf("  mpg123 is not installed\n");
        }
        if (Installed("ffmpeg"))
            RunCommand("  stereo 128 kbit/s, ffmpeg -f null",
                       {"ffmpeg", "-loglevel", "error", "-threads", "1", "-i", stereo, "-f", "null", "-"}, audio);
        else
            std::printf("  ffmpeg is not installed\n");

        boost::shared_ptr<CVTXAudioTrackCfg> set(new CVTXAudioTrackCfg());
        set->multiMonoFiles.assign(kChannels, mono);
        const double setWall = DecodeWithReader(
            boost::shared_ptr<IVTXAudioFile>(new CVTXMultiMonoMP3File(set, kRate, kBlock)), kChannels, audio);
        Report("  eight mono 64 kbit/s files as one track", audio, setWall);
    }

    return 0;
}
