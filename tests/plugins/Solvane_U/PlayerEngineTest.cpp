// The playback engine driven directly, one host block at a time once its
// reader thread has queued something: transport, seeking and the fade-in,
// the end of the file, speed, offline rendering, and tracks that do not open.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SolvaneTestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
// Only builds under the address sanitizer, whose runtime supplies this function; the allocation
// test treats a nonzero result as the hooks being in place.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {

using namespace solvanetest;

// Allocations made by the test's own thread while it stands in for the audio thread.
thread_local bool t_counting = false;
// Incremented only by the malloc hook below, and reset to zero by the allocation test before each
// phase it measures.
std::atomic<int> g_allocations{0};

// Counts allocations for as long as the object lives. The destructor sets the flag to false rather
// than restoring it, so an inner scope would end counting for an outer one too; the tests only use
// one at a time.
struct AudioThreadCall {
    AudioThreadCall() { t_counting = true; }
    ~AudioThreadCall() { t_counting = false; }
};

// Host block size in frames. Every expected fade index, sample offset and position step below is a
// multiple of it; for example, 20 blocks is 10240 frames.
constexpr int kBlock = 512;

class PlayerEngine : public ::testing::Test {
protected:
    // A file of `frames` frames: a ramp that tells every frame apart.
    std::string RampFile(int rate, int channels, std::int64_t frames, const std::string& name = "ramp.wav")
    {
        const std::string path = dir.file(name);
        // EXPECT rather than ASSERT, since the helper returns a value. For channel 0 the value
        // repeats every 10000 frames ((i * 3) % 30000). Frame 10 on channel 1 gives (30 + 1000) /
        // 32768 ≈ 0.0314. Values stay below 30000 / 32768, so they never reach full scale.
        EXPECT_TRUE(WriteWav(path, rate, channels, frames, [](std::int64_t i, int c) {
            return double((i * 3 + c * 1000) % 30000) / 32768.0;
        }));
        return path;
    }
    // With the tempo stage left out, played samples are the file's samples times the fade gain, so
    // tests can compare them exactly.
    static void Bypass(CVTXAudioPlayerLite& engine) { engine.SetTempoBypass(true); }

    TempDir dir;
};

// Seconds are truncated, not rounded (59.999 gives 59). Hours grow past two digits, and negative
// times show as zero.
TEST(PlayerEngineTexts, TimeCodes)
{
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0.0, "00:00:00"},       {59.999, "00:00:59"},  {61.5, "00:01:01"},
        {3661.25, "01:01:01"},   {360000.0, "100:00:00"}, {-5.0, "00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatTimeCode(c.seconds), c.text) << c.seconds;
}

TEST(PlayerEngineTables, PoolAndFadeIn)
{
    // These are the counts GetPoolBlocks reports after Prepare; the format-change test below
    // expects the 44100 figure again.
    EXPECT_EQ(CVTXAudioPlayerLite::PoolSize(44100, 512), 430u);
    EXPECT_EQ(CVTXAudioPlayerLite::PoolSize(48000, 512), 468u);
    const std::vector<double>& table = CVTXAudioPlayerLite::FadeTable();
    ASSERT_EQ(table.size(), 43200u);
    // About -88 dB rising evenly in decibels to exactly 1.
    EXPECT_NEAR(20 * std::log10(table[0]), -87.7, 0.1);
    EXPECT_EQ(table.back(), 1.0);
    // About 2.92 dB per step of 1440 entries. Entry 0 is 30 steps below 1, or about -87.7 dB, and
    // entry 41760 is one step below, about -2.92 dB. The loop stops before the last entry, which
    // is checked as exactly 1.0 above.
    const double stepDb = 20 * std::log10(1.4);  // per 1440 entries
    for (std::size_t i = 0; i + 1 < table.size(); i += 1440)
        EXPECT_NEAR(20 * std::log10(table[i]), stepDb * (double(i / 1440) - 30.0), 1e-5) << i;
    // Every entry is at least the one before it, so the gain never dips while the fade runs.
    for (std::size_t i = 1; i < table.size(); ++i)
        ASSERT_LE(table[i - 1], table[i]);
    // FadeGain matches the table at these entries, which lets the other tests use it as the
    // reference gain.
    for (int i : {0, 1, 1439, 21600, 43198})
        EXPECT_EQ(table[std::size_t(i)], FadeGain(i)) << i;

    CVTXAudioPlayerLite engine(48000, 512);
    engine.Prepare();
    EXPECT_EQ(engine.GetPoolBlocks(), 468u);
    // Offline rendering doubles the pool. The test waits for this instead of checking at once,
    // because the new size need not be in place when SetOfflineRender returns.
    engine.SetOfflineRender(true, 0.0);
    EXPECT_TRUE(kalxtest::WaitUntil([&] { return engine.GetPoolBlocks() == 2 * 468u; }));
}

TEST_F(PlayerEngine, FadeLengthFollowsTheRate)
{
    const struct {
        int rate;
        int frames;  // frames the fade lasts
    } cases[] = {{48000, 43200}, {44100, 43200}, {32000, 21600}, {22050, 21600}, {16000, 10800}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        // Four blocks past the fade, so the loop, which stops two blocks past it, never reaches
        // the end of the file.
        const std::string path = RampFile(c.rate, 1, c.frames + 4 * kBlock, "fade" + std::to_string(c.rate) + ".wav");
        const WavContent in = ReadWav(path);
        EngineRun run(c.rate, kBlock);
        run.Load(path);
        Bypass(*run.engine);
        run.engine->Play();
        // The fade walks the table with a stride. At 48000 and 44100 the stride is 1. At 32000 and
        // 22050 it is 2. At 16000 it is 4, so frame 100 gets FadeGain(400).
        const int step = 43200 / c.frames;
        std::int64_t frame = 0;
        while (frame < c.frames + 2 * kBlock) {
            ASSERT_TRUE(run.Block());
            ASSERT_TRUE(run.Written());
            for (int k = 0; k < kBlock; ++k, ++frame) {
                const std::int64_t index = frame * step;
                const float expected =
                    index < 43200 ? float(double(in.At(frame, 0)) * FadeGain(int(index))) : in.At(frame, 0);
                ASSERT_EQ(run.Out(0)[std::size_t(k)], expected) << frame;
            }
        }
    }
}

TEST_F(PlayerEngine, SeeksAndTheFadeIn)
{
    const std::string path = RampFile(48000, 1, 10 * 48000);
    EngineRun run(48000, kBlock);
    run.Load(path);
    Bypass(*run.engine);
    CVTXAudioPlayerLite& e = *run.engine;
    e.Play();
    for (int b = 0; b < 20; ++b)
        ASSERT_TRUE(run.Block());
    const int fade = e.GetFadeIndex();
    // The fade index counts played frames: 20 blocks of 512 is 10240.
    EXPECT_EQ(fade, 20 * kBlock);

    // Half a second away: the fade goes on; one second away: it starts again.
    const double position = e.GetPosition();
    // Positions are passed normalised by kMax, as for every time parameter.
    e.SetParameter(kSolvaneElapsedTime, (position + 0.5) / kMax);
    EXPECT_EQ(e.GetFadeIndex(), fade);
    e.SetParameter(kSolvaneElapsedTime, (position + 1.5) / kMax);
    EXPECT_EQ(e.GetFadeIndex(), 0);
    // The blocks read before the jump are not played: the next one starts there.
    ASSERT_TRUE(run.Next());
    const WavContent in = ReadWav(path);
    // Computed through float, so the expected frame matches the engine's sample for sample. The
    // block must start at the new position with a fresh fade, hence FadeGain(100) at offset 100.
    const std::int64_t target = std::int64_t(float(48000) * float(position + 1.5));
    EXPECT_EQ(run.Out(0)[100], float(double(in.At(target + 100, 0)) * FadeGain(100)));

    // Pause and play on: no new fade. Stop and play: a new one.
    for (int b = 0; b < 5; ++b)
        ASSERT_TRUE(run.Next());
    e.SetParameter(kSolvaneTransport, 0.5);
    run.Block(false);
    EXPECT_EQ(e.GetCurrentState(), kSolvanePaused);
    e.SetParameter(kSolvaneTransport, 1.0);
    // The fade restarted at the seek and has run 6 blocks since: the one checked above plus five
    // more. Pausing and resuming leaves it at 6 × 512 = 3072.
    EXPECT_EQ(e.GetFadeIndex(), 6 * kBlock);
    ASSERT_TRUE(run.Next());
    EXPECT_EQ(e.GetFadeIndex(), 7 * kBlock);
    // Transport 0.0 stops, and stopping sets the fade back to 0 at once.
    e.SetParameter(kSolvaneTransport, 0.0);
    EXPECT_EQ(e.GetFadeIndex(), 0);
}

TEST_F(PlayerEngine, PlayFromStopAndSeekWhileStopped)
{
    const std::string path = RampFile(48000, 1, 4 * 48000);
    const WavContent in = ReadWav(path);
    EngineRun run(48000, kBlock);
    run.Load(path);
    Bypass(*run.engine);
    CVTXAudioPlayerLite& e = *run.engine;
    DrainReports(e);

    // A seek while stopped: the position at once, the reader when playing starts.
    e.SetParameter(kSolvaneElapsedTime, 1.0 / kMax);
    // While stopped, the position and its report change at once; the reader only starts from there
    // when Play is called.
    EXPECT_EQ(e.GetPosition(), 1.0);
    const std::vector<Report> reports = DrainReports(e);
    EXPECT_EQ(ValuesOf(reports, kSolvaneElapsedTime), std::vector<double>{1.0 / kMax});
    e.Play();
    ASSERT_TRUE(run.Block());
    EXPECT_EQ(run.Out(0)[10], float(double(in.At(48000 + 10, 0)) * FadeGain(10)));

    // Stopped and played again: from the file's start.
    for (int b = 0; b < 10; ++b)
        ASSERT_TRUE(run.Block());
    e.Stop();
    run.Block();
    // One block after Stop, the position is back at the file's start.
    EXPECT_EQ(e.GetPosition(), 0.0);
    e.Play();
    ASSERT_TRUE(run.Next());
    EXPECT_EQ(run.Out(0)[10], float(double(in.At(10, 0)) * FadeGain(10)));
}

TEST_F(PlayerEngine, PlayingFromTheStartMeasuresTheFileAgain)
{
    // A recording that grows after the track was loaded.
    const std::string path = RampFile(48000, 1, 48000);
    EngineRun run(48000, kBlock);
    run.Load(path);
    CVTXAudioPlayerLite& e = *run.engine;
    EXPECT_EQ(e.GetDurationText(), "00:00:01");
    // Rewrites the same default file name with three seconds, while the engine still holds the
    // one-second length.
    RampFile(48000, 1, 3 * 48000);
    DrainReports(e);
    e.Play();
    ASSERT_TRUE(run.Next());
    const std::vector<double> durations = ValuesOf(DrainReports(e), kSolvaneDuration);
    ASSERT_EQ(durations.size(), 2u);
    EXPECT_EQ(durations[0], 1.0 / kMax);  // at the request
    // The first report still carries the old length; the second comes once the file is reopened on
    // Play.
    EXPECT_EQ(durations[1], 3.0 / kMax);  // once the file is open again
    EXPECT_EQ(e.GetDurationText(), "00:00:03");
}

TEST_F(PlayerEngine, TheEndOfTheFileStopsPlayback)
{
    // Exactly twenty full blocks.
    const std::string path = RampFile(48000, 2, 20 * kBlock);
    EngineRun run(48000, kBlock);
    run.Load(path);
    Bypass(*run.engine);
    CVTXAudioPlayerLite& e = *run.engine;
    e.Play();
    DrainReports(e);
    for (int b = 0; b < 20; ++b) {
        ASSERT_TRUE(run.Block());
        ASSERT_TRUE(run.Written());
    }
    EXPECT_EQ(e.GetCurrentState(), kSolvanePlaying);
    // The next block is the end: nothing written, stopped, position 0.
    ASSERT_TRUE(run.Block());
    EXPECT_FALSE(run.Written());
    // The requested state turns to stopped at the end of the file, while the current state only
    // follows on the next block, as checked below.
    EXPECT_EQ(e.GetRequestedState(), kSolvaneStopped);
    EXPECT_EQ(e.GetPosition(), 0.0);
    const std::vector<Report> reports = DrainReports(e);
    EXPECT_EQ(ValuesOf(reports, kSolvaneTransport), std::vector<double>{0.0});
    EXPECT_EQ(ValuesOf(reports, kSolvaneElapsedTime).back(), 0.0);
    // 10240 / 48000 is computed in float, so the comparison with the reported value can be exact.
    const double duration = double(float(20 * kBlock) / 48000.0f);
    EXPECT_EQ(ValuesOf(reports, kSolvaneRemainingTime).back(), duration / kMax);
    run.Block(false);
    EXPECT_EQ(e.GetCurrentState(), kSolvaneStopped);
    EXPECT_FALSE(run.Written());
}

TEST_F(PlayerEngine, TransportWhileStoppedSaysNothing)
{
    const std::string path = RampFile(48000, 1, 48000);
    EngineRun run(48000, kBlock);
    run.Load(path);
    CVTXAudioPlayerLite& e = *run.engine;
    DrainReports(e);
    // Pause, stop and two values that are neither, all sent while stopped: none of them writes a
    // block, reports anything or leaves the stopped state.
    for (double value : {0.5, 0.0, 0.4, 0.2}) {
        e.SetParameter(kSolvaneTransport, value);
        run.Block(false);
        EXPECT_FALSE(run.Written()) << value;
        EXPECT_TRUE(DrainReports(e).empty()) << value;
        EXPECT_EQ(e.GetCurrentState(), kSolvaneStopped);
    }
}

TEST_F(PlayerEngine, PositionFollowsTheSpeed)
{
    const std::string path = RampFile(48000, 2, 6 * 48000);
    const struct {
        const char* what;
        bool bypass;
        bool offline;
        double perBlock;
    } cases[] = {
        {"tempo stage", false, false, 1.5 * kBlock / 48000.0},
        {"tempo stage left out", true, false, double(kBlock) / 48000.0},
        {"offline rendering", false, true, double(kBlock) / 48000.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRun run(48000, kBlock);
        run.Load(path);
        CVTXAudioPlayerLite& e = *run.engine;
        e.SetTempoBypass(c.bypass);
        e.SetOfflineRender(c.offline, 0.0);
        // 1.0 is 150 %. Normalised, 0.5 would be 100 % and 0.0 would be 50 %.
        e.SetParameter(kSolvaneSpeed, 1.0);  // 150 %
        e.Play();
        for (int b = 0; b < 10; ++b)
            ASSERT_TRUE(run.Block());
        const double before = e.GetPosition();
        for (int b = 0; b < 50; ++b)
            ASSERT_TRUE(run.Block());
        // With the tempo stage, 50 blocks move the position by 50 × 1.5 × 512 / 48000 = 0.8 s.
        // With it left out, or while rendering offline, the speed has no effect and 50 blocks move
        // it by about 0.533 s.
        EXPECT_NEAR(e.GetPosition() - before, 50 * c.perBlock, 1e-6);
    }
}

// The reader thread stretches only a short way ahead: with blocks played at
// real time, a new speed shows in the played blocks within a tenth of a second.
TEST_F(PlayerEngine, ANewSpeedIsHeardWithinATenthOfASecond)
{
    const std::string path = RampFile(48000, 2, 10 * 48000);
    const struct {
        const char* what;
        double from, to;  // "Speed", normalised
        double factor;    // file seconds per played second afterwards
    } cases[] = {
        {"100 to 150", 0.5, 1.0, 1.5},
        {"150 to 50", 1.0, 0.0, 0.5},
    };
    // About 10.67 ms of output per block.
    const double period = double(kBlock) / 48000.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRun run(48000, kBlock);
        run.Load(path);
        CVTXAudioPlayerLite& e = *run.engine;
        e.SetParameter(kSolvaneSpeed, c.from);
        e.Play();
        ASSERT_TRUE(run.Block());
        const auto start = std::chrono::steady_clock::now();
        int played = 0;
        auto block = [&] {
            // Sleeps until each block's due time, counted from the start, so lateness does not add
            // up. The first block played before start is not counted.
            std::this_thread::sleep_until(start + std::chrono::microseconds(std::int64_t(1e6 * period * ++played)));
            return run.Block();
        };
        for (int b = 0; b < 30; ++b)
            ASSERT_TRUE(block());
        e.SetParameter(kSolvaneSpeed, c.to);
        const int asked = played;
        for (double last = e.GetPosition();; last = e.GetPosition()) {
            ASSERT_TRUE(block());
            if (std::fabs(e.GetPosition() - last - c.factor * period) < 1e-6)
                break;
            // Each block without the new rate is checked against the limit. The tenth, at about
            // 107 ms, fails, so the change must show by that block.
            ASSERT_LE(double(played - asked) * period, 0.1);
        }
        // And it stays.
        for (int b = 0; b < 20; ++b) {
            const double last = e.GetPosition();
            ASSERT_TRUE(block());
            EXPECT_NEAR(e.GetPosition() - last, c.factor * period, 1e-6);
        }
    }
}

TEST_F(PlayerEngine, OfflineWithoutStopPointPlaysToTheEnd)
{
    const std::string path = RampFile(48000, 1, 30 * kBlock);
    EngineRun run(48000, kBlock);
    run.Load(path);
    CVTXAudioPlayerLite& e = *run.engine;
    e.SetOfflineRender(true, 0.0);
    e.Play();
    int written = 0;
    // The 40-block bound only guards the loop; it ends as soon as the end of the 30-block file
    // requests a stop.
    for (int b = 0; b < 40 && e.GetRequestedState() == kSolvanePlaying; ++b) {
        ASSERT_TRUE(run.Block());
        written += run.Written() ? 1 : 0;
    }
    EXPECT_EQ(written, 30);
    EXPECT_EQ(e.GetRequestedState(), kSolvaneStopped);
    // The offline setting outlives the stop it caused.
    EXPECT_TRUE(e.IsOfflineRender());
}

// An offline host runs ahead of the reader: each of its blocks still gets the
// file's next frames from where the render starts, none is left silent.
TEST_F(PlayerEngine, OfflineBlocksAreWaitedForNotSkipped)
{
    const std::string path = RampFile(48000, 1, 30 * kBlock);
    const WavContent in = ReadWav(path);
    EngineRun run(48000, kBlock);
    run.Load(path);
    CVTXAudioPlayerLite& e = *run.engine;
    e.SetOfflineRender(true, 0.0);
    // A start five blocks in; the expected samples have no fade gain applied, so offline blocks
    // carry the file's samples as they are.
    e.SetParameter(kSolvaneElapsedTime, 5.0 * kBlock / 48000.0 / kMax);
    e.Play();
    for (int b = 0; b < 10; ++b) {
        // Each block is checked as written at once, with no wait for the reader between blocks.
        run.Block(false);
        ASSERT_TRUE(run.Written()) << b;
        for (int k = 0; k < kBlock; ++k)
            ASSERT_EQ(run.Out(0)[std::size_t(k)], in.At((5 + b) * kBlock + k, 0)) << b << " " << k;
    }
}

TEST_F(PlayerEngine, RemainingTimeNeverBelowZero)
{
    const std::string path = RampFile(48000, 1, 48000);
    EngineRun run(48000, kBlock);
    run.Load(path);
    CVTXAudioPlayerLite& e = *run.engine;
    DrainReports(e);
    // A position past the one-second file: remaining time is reported as 0, and the elapsed time
    // is kept as given.
    e.SetParameter(kSolvaneElapsedTime, 5.0 / kMax);
    const std::vector<Report> reports = DrainReports(e);
    EXPECT_EQ(ValuesOf(reports, kSolvaneRemainingTime), std::vector<double>{0.0});
    EXPECT_EQ(e.GetRemainingText(), "00:00:00");
    EXPECT_EQ(e.GetElapsedText(), "00:00:05");
    EXPECT_EQ(e.GetDurationText(), "00:00:01");
}

TEST_F(PlayerEngine, TracksThatDoNotOpen)
{
    const std::string wav = RampFile(48000, 1, 48000);
    const struct {
        const char* what;
        std::string path;
        std::vector<std::string> multiMono;
    } cases[] = {
        {"an empty path", "", {}},
        {"a file that is not there", dir.file("missing.wav"), {}},
        {"not audio", dir.file("text.mp3"), {}},
        {"a multi-mono entry that is not MP3", "", {dir.file("a.mp3"), wav}},
    };
    // Written before the loop so the file exists. Its content is WAV data under an .mp3 name.
    WriteWav(dir.file("text.mp3"), 48000, 1, 10, [](std::int64_t, int) { return 0.0; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRun run(48000, kBlock);
        run.Load(c.path, c.multiMono);
        CVTXAudioPlayerLite& e = *run.engine;
        EXPECT_FALSE(e.HasReader());
        // After a failed load, the track record is left empty: no channels, no path, no multi-mono
        // files and the default format string.
        const CVTXAudioTrackCfg& track = e.GetConfig()->AudioTrack();
        EXPECT_EQ(track.channels, 0);
        EXPECT_EQ(track.path, "");
        EXPECT_TRUE(track.multiMonoFiles.empty());
        EXPECT_EQ(track.format, "WAV (Microsoft)");
        DrainReports(e);
        // Playing is reported, but nothing plays and the position stays.
        e.Play();
        // The engine reports that it is playing, yet no reader runs, no block is written and the
        // position stays at 0.
        EXPECT_EQ(ValuesOf(DrainReports(e), kSolvaneTransport), std::vector<double>{1.0});
        EXPECT_FALSE(e.IsReaderRunning());
        for (int b = 0; b < 5; ++b) {
            run.Block(false);
            EXPECT_FALSE(run.Written());
        }
        EXPECT_EQ(e.GetPosition(), 0.0);
        EXPECT_EQ(e.GetDurationText(), "00:00:00");
    }
}

TEST_F(PlayerEngine, NewFormatWhilePlayingStopsPlayback)
{
    const std::string path = RampFile(48000, 1, 4 * 48000);
    EngineRun run(48000, kBlock);
    run.Load(path);
    CVTXAudioPlayerLite& e = *run.engine;
    e.Play();
    for (int b = 0; b < 5; ++b)
        ASSERT_TRUE(run.Block());
    DrainReports(e);
    // A new rate while playing asks for a stop and reports transport 0. The track is reopened, and
    // the pool takes the 44100 size of 430 blocks.
    e.Setup(44100, kBlock);
    EXPECT_EQ(e.GetRequestedState(), kSolvaneStopped);
    EXPECT_EQ(ValuesOf(DrainReports(e), kSolvaneTransport), std::vector<double>{0.0});
    // The track is opened again for the new rate and plays from its start.
    EXPECT_TRUE(e.HasReader());
    EXPECT_EQ(e.GetPoolBlocks(), 430u);
}

}  // namespace

namespace {

#if defined(__SANITIZE_ADDRESS__)
void CountAllocation(const volatile void*, std::size_t)
{
    // Counts only allocations made on this thread while an AudioThreadCall is alive.
    if (t_counting)
        ++g_allocations;
}
// Frees are not counted; only new allocations matter here.
void IgnoreFree(const volatile void*) {}
#endif

TEST_F(PlayerEngine, AudioThreadCallsAllocateNothing)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "allocations are counted through the address sanitizer's hooks";
#else
    // Static, so the hooks are installed once per process even when the test is repeated.
    static const int installed = __sanitizer_install_malloc_and_free_hooks(&CountAllocation, &IgnoreFree);
    ASSERT_NE(installed, 0);
    const std::string path = RampFile(48000, 2, 3 * 48000);
    EngineRun run(48000, kBlock);
    run.Load(path);
    CVTXAudioPlayerLite& e = *run.engine;
    // A block on the audio thread, once the reader thread has something queued.
    auto block = [&] {
        // The wait runs outside the counting scope, so its own allocations are not counted. Only
        // the block call counts.
        kalxtest::WaitUntil([&] { return e.ReadyBlocks() > 0; }, 5000);
        AudioThreadCall audio;
        run.Block(false);
    };
    auto parameter = [&](std::int32_t id, double value) {
        AudioThreadCall audio;
        e.SetParameter(id, value);
    };
    g_allocations = 0;
    {
        AudioThreadCall audio;
        // A known allocation, which must show as exactly one count before the count is trusted.
        std::unique_ptr<int> probe(new int(1));
    }
    ASSERT_EQ(g_allocations.load(), 1) << "the hook does not see allocations";
    g_allocations = 0;
    // Covers every parameter path an audio thread can take: speed up, play, a seek while playing,
    // slow down, pause, resume, stop and play again.
    parameter(kSolvaneSpeed, 1.0);
    parameter(kSolvaneTransport, 1.0);
    for (int b = 0; b < 40; ++b)
        block();
    parameter(kSolvaneElapsedTime, 2.0 / kMax);  // a seek while playing
    parameter(kSolvaneSpeed, 0.0);
    for (int b = 0; b < 40; ++b)
        block();
    parameter(kSolvaneTransport, 0.5);
    block();
    parameter(kSolvaneTransport, 1.0);
    parameter(kSolvaneTransport, 0.0);
    block();
    parameter(kSolvaneTransport, 1.0);
    // To the end of the file, which stops playback.
    for (int b = 0; b < 2000 && e.GetRequestedState() == kSolvanePlaying; ++b)
        block();
    EXPECT_EQ(e.GetRequestedState(), kSolvaneStopped);
    EXPECT_EQ(g_allocations.load(), 0);
#endif
}

}  // namespace
