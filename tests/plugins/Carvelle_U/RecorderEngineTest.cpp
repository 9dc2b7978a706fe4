// The recording engine in-process: the block pool, the transport, appending,
// channels, full scale, a stalled writer, failed writes and flushes, a
// format change during a recording, and where the writer's last pass goes.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "RecorderTestSupport.h"
#include "TempDir.h"
#include "VTXFileUtils.h"

using namespace Veltrix;
using namespace rectest;

namespace {

constexpr int kBlock = 512;

// Returns the whole file as bytes; for a file that cannot be opened, the string is empty.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the next line runs.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class RecorderEngine : public testing::Test {
protected:
    // Builds a fresh engine for the given rate and block size. With scripted set, files go through
    // the FileScript, so a test can stall writes, fail them or time them. Prepare(true) runs
    // before any other call.
    void Make(double rate = 48000.0, int block = kBlock, bool scripted = false)
    {
        recorder = std::make_unique<CVTXAudioRecorderLite>(
            rate, block, scripted ? ScriptedFactory(script) : CVTXAudioRecorderLite::FileFactory());
        recorder->Prepare(true);
    }
    // Sets path and channels under the configuration lock, then applies the state and waits for
    // the writer, so the file has been opened or read before Name returns.
    void Name(const std::string& path, VTXLong channels = 8)
    {
        {
            std::lock_guard<std::mutex> lock(recorder->GetConfigLock());
            recorder->GetConfig()->currentFilePath = path;
            recorder->GetConfig()->currentChannelsNumber = channels;
        }
        recorder->ApplyState();
        ASSERT_TRUE(recorder->WaitForWriter());
    }
    // Blocks of Signal, continuing where the last ones ended.
    void Feed(int blocks, int channels = 8)
    {
        InputBlock input(channels, kBlock);
        for (int b = 0; b < blocks; ++b) {
            input.Fill(fed);
            recorder->Process(input.Pointers(), channels, kBlock);
            // fed counts frames across calls, so each block continues the Signal where the last
            // one ended, and HoldsSignal can be given the start of any block.
            fed += kBlock;
        }
    }
    // A parameter-0 point followed by one block, as the processor hands them on.
    void Point(double value, int blocks = 1)
    {
        recorder->SetParameter(kRecorderTransportId, value);
        Feed(blocks);
    }

    TempDir dir;
    std::shared_ptr<FileScript> script = std::make_shared<FileScript>();
    std::unique_ptr<CVTXAudioRecorderLite> recorder;
    std::int64_t fed = 0;
};

TEST_F(RecorderEngine, PoolHoldsTenSecondsOfBlocks)
{
    struct Case {
        double rate;
        int block;
        std::size_t blocks;
    };
    // Ten seconds of blocks, rounded down: 480000 / 512 = 937.5 gives 937, 441000 / 512 gives 861,
    // 480000 / 64 gives 7500, 960000 / 1024 gives 937, and 80000 / 4096 = 19.5 gives 19.
    const Case cases[] = {{48000, 512, 937}, {44100, 512, 861}, {48000, 64, 7500}, {96000, 1024, 937}, {8000, 4096, 19}};
    for (const Case& c : cases) {
        CVTXAudioRecorderLite r(c.rate, c.block);
        r.Prepare(true);
        EXPECT_EQ(r.GetPoolSize(), c.blocks) << c.rate << " Hz, " << c.block << " frames";
    }
}

TEST_F(RecorderEngine, ParameterZeroDrivesTheTransport)
{
    Make();
    const std::string path = dir.file("S.w64");
    Name(path);
    TakeReports(*recorder);

    struct Step {
        double value;
        int blocks;
        std::vector<double> transport;  // reported by this step
        bool recorded;                  // its blocks reach the file
    };
    // 1.0 is record, 0.5 is pause and 0.0 is stop; any other value keeps the state. The transport
    // is reported only when the state changes. The recorded blocks are 3 + 2 + 3 = 8.
    const Step steps[] = {
        {1.0, 3, {1.0}, true},   // record
        {0.4, 2, {}, true},      // plain 0.8: nothing
        {0.5, 2, {0.5}, false},  // pause
        {0.5, 1, {}, false},     // pause while paused
        {1.0, 3, {1.0}, true},   // record again
        {0.0, 1, {0.0}, false},  // stop
        {0.0, 1, {}, false},     // stop while stopped
        {0.5, 1, {}, false},     // pause while stopped
    };
    std::vector<std::int64_t> recordedStarts;
    for (const Step& s : steps) {
        recorder->SetParameter(kRecorderTransportId, s.value);
        for (int b = 0; b < s.blocks; ++b) {
            if (s.recorded)
                recordedStarts.push_back(fed);
            Feed(1);
        }
        EXPECT_EQ(ValuesOf(TakeReports(*recorder), kRecorderTransportId), s.transport) << "value " << s.value;
    }
    ASSERT_TRUE(recorder->WaitForWriter());
    EXPECT_EQ(recorder->GetCurrentState(), kRecorderStopped);

    const ReadBack file = ReadFile(path);
    ASSERT_TRUE(file.opened);
    // Recordings are Wave64 files with 16-bit PCM.
    EXPECT_EQ(file.info.format, SF_FORMAT_W64 | SF_FORMAT_PCM_16);
    ASSERT_EQ(file.info.frames, std::int64_t(recordedStarts.size()) * kBlock);
    for (std::size_t i = 0; i < recordedStarts.size(); ++i)
        EXPECT_TRUE(HoldsSignal(file, std::int64_t(i) * kBlock, std::int64_t(i + 1) * kBlock, 8, recordedStarts[i]));
}

TEST_F(RecorderEngine, RecordingAppendsAndTheTimeStartsAtTheFilesLength)
{
    const std::string path = dir.file("S.w64");
    Make();
    Name(path, 2);
    Point(1.0, 20);
    // Stopped and started again in the same engine.
    Point(0.0);
    Point(1.0, 5);
    // The block fed with the stop is not recorded. The first session therefore leaves 20 + 5 = 25
    // blocks, and the second run of 5 holds the signal from 21 × 512 on.
    Point(0.0);
    ASSERT_TRUE(recorder->WaitForWriter());
    recorder.reset();
    fed = 0;

    // A reopened session: a new engine on the same file.
    Make();
    Name(path, 2);
    std::vector<Report> reports = TakeReports(*recorder);
    // Right at naming, the elapsed time is the length of the existing file, 25 blocks. The three
    // new blocks then report 26, 27 and 28.
    EXPECT_EQ(ValuesOf(reports, kRecorderElapsedId), std::vector<double>{ElapsedValue(25 * kBlock)});
    Point(1.0, 3);
    reports = TakeReports(*recorder);
    EXPECT_EQ(ValuesOf(reports, kRecorderElapsedId),
              (std::vector<double>{ElapsedValue(26 * kBlock), ElapsedValue(27 * kBlock), ElapsedValue(28 * kBlock)}));
    Point(0.0);
    ASSERT_TRUE(recorder->WaitForWriter());

    const ReadBack file = ReadFile(path);
    ASSERT_EQ(file.info.frames, 28 * kBlock);
    EXPECT_EQ(file.info.channels, 2);
    EXPECT_TRUE(HoldsSignal(file, 0, 20 * kBlock, 2, 0));
    EXPECT_TRUE(HoldsSignal(file, 20 * kBlock, 25 * kBlock, 2, 21 * kBlock));
    // fed was reset for the new engine, so the appended blocks hold the signal from 0 again.
    EXPECT_TRUE(HoldsSignal(file, 25 * kBlock, 28 * kBlock, 2, 0));
}

TEST_F(RecorderEngine, ChannelCountComesFromTheRecordElseTheFile)
{
    struct Case {
        const char* name;
        VTXLong channels;     // in the record
        int existing;         // channels of a file already there, 0 for none
        int inputs;           // channels the host gives
        int count;            // channels the engine records
        int fileChannels;
        int signalChannels;   // channels of the file that hold input
    };
    // A record count of 9 with a 3-channel file, or an unset count, takes the file's 3 channels.
    // Unset with no file takes all 8 inputs. A 6-channel file keeps 6 channels even though only 2
    // are recorded. With 4 channels and 2 inputs, only 2 are checked for input.
    const Case cases[] = {
        {"two of eight", 2, 0, 8, 2, 2, 2},
        {"four of two inputs", 4, 0, 2, 4, 4, 2},
        {"nine takes the file's", 9, 3, 8, 3, 3, 3},
        {"unset takes the file's", kVTXUnsetLong, 3, 8, 3, 3, 3},
        {"unset without a file", kVTXUnsetLong, 0, 8, 8, 8, 8},
        {"a file of more channels keeps them", 2, 6, 8, 2, 6, 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("C" + std::to_string(n++) + ".w64");
        if (c.existing > 0) {
            SF_INFO info{};
            info.channels = c.existing;
            info.samplerate = 48000;
            info.format = SF_FORMAT_W64 | SF_FORMAT_PCM_16;
            SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
            ASSERT_NE(f, nullptr);
            sf_close(f);
        }
        Make();
        // Each case gets its own file, so its signal starts at 0.
        fed = 0;
        Name(path, c.channels);
        EXPECT_EQ(recorder->GetChannelCount(), c.count);
        recorder->SetParameter(kRecorderTransportId, 1.0);
        Feed(4, c.inputs);
        recorder->SetParameter(kRecorderTransportId, 0.0);
        Feed(1, c.inputs);
        ASSERT_TRUE(recorder->WaitForWriter());
        const ReadBack file = ReadFile(path);
        ASSERT_TRUE(file.opened);
        EXPECT_EQ(file.info.channels, c.fileChannels);
        ASSERT_EQ(file.info.frames, 4 * kBlock);
        EXPECT_TRUE(HoldsSignal(file, 0, 4 * kBlock, c.signalChannels, 0));
    }
}

TEST_F(RecorderEngine, HostBlocksOfAnyShapeAreRecordedWhole)
{
    Make();
    const std::string path = dir.file("S.w64");
    Name(path, 3);
    recorder->SetParameter(kRecorderTransportId, 1.0);
    // Longer than the block size promised, empty, and with a channel missing.
    const int lengths[] = {1300, 0, 200};
    std::int64_t first = 0;
    for (const int frames : lengths) {
        InputBlock input(3, frames);
        input.Fill(first);
        const float* pointers[3] = {input.Pointers()[0], frames == 200 ? nullptr : input.Pointers()[1],
                                    input.Pointers()[2]};
        recorder->Process(pointers, 3, frames);
        first += frames;
    }
    // 1500 / 48000 = 0.03125 s, with the empty block counting nothing.
    EXPECT_EQ(recorder->GetRecordedSeconds(), 1500 / 48000.0);
    recorder->SetParameter(kRecorderTransportId, 0.0);
    ASSERT_TRUE(recorder->WaitForWriter());

    const ReadBack file = ReadFile(path);
    ASSERT_EQ(file.info.frames, 1500);
    EXPECT_TRUE(HoldsSignal(file, 0, 1300, 3, 0));
    for (std::int64_t f = 1300; f < 1500; ++f) {
        EXPECT_EQ(file.At(f, 0), Quantised(Signal(f, 0)));
        // A missing channel pointer is written as silence, while the other channels of that block
        // are kept.
        EXPECT_EQ(file.At(f, 1), 0);
        EXPECT_EQ(file.At(f, 2), Quantised(Signal(f, 2)));
    }
}

TEST_F(RecorderEngine, SamplesBeyondFullScaleSaturate)
{
    Make();
    const std::string path = dir.file("S.w64");
    Name(path);
    const float levels[8] = {1.5f, -2.0f, 2.0f, 0.5f, -0.5f, std::nanf(""), 1.0f, -1.0f};
    // Levels at or beyond full scale clip symmetrically to ±32767, NaN becomes 0, and ±0.5 gives
    // ±16384.
    const int expected[8] = {32767, -32767, 32767, 16384, -16384, 0, 32767, -32767};
    InputBlock input(8, kBlock);
    for (int c = 0; c < 8; ++c)
        std::fill(input[std::size_t(c)].begin(), input[std::size_t(c)].end(), levels[c]);
    recorder->SetParameter(kRecorderTransportId, 1.0);
    recorder->Process(input.Pointers(), 8, kBlock);
    recorder->SetParameter(kRecorderTransportId, 0.0);
    ASSERT_TRUE(recorder->WaitForWriter());

    const ReadBack file = ReadFile(path);
    ASSERT_EQ(file.info.frames, kBlock);
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(file.At(kBlock - 1, c), expected[c]) << "channel " << c;
}

TEST_F(RecorderEngine, AStalledWriterDropsBlocksOnceThePoolIsEmpty)
{
    Make(48000, kBlock, true);
    const std::string path = dir.file("S.w64");
    Name(path, 2);
    script->Stall();
    recorder->SetParameter(kRecorderTransportId, 1.0);

    // Nine seconds behind: the pool still holds every block.
    Feed(900);
    // The writer is now held inside its first write, so every later block waits in the pool.
    ASSERT_TRUE(script->WaitForStalledWrite());
    EXPECT_EQ(recorder->GetDroppedBlocks(), 0u);
    std::vector<Report> reports = TakeReports(*recorder);
    EXPECT_TRUE(ValuesOf(reports, kRecorderWritingErrorId).empty());

    // Past ten seconds the pool is empty: blocks are lost and the time stands.
    Feed(100);
    // 1000 blocks fed into a pool of 937 drop 63. The elapsed time stops at 937 blocks, and the
    // state stays recording: a drop is not a failed write.
    EXPECT_EQ(recorder->GetDroppedBlocks(), 63u);
    reports = TakeReports(*recorder);
    EXPECT_EQ(ValuesOf(reports, kRecorderWritingErrorId), std::vector<double>{kRecorderUnspecifiedError});
    std::vector<double> elapsed = ValuesOf(reports, kRecorderElapsedId);
    ASSERT_FALSE(elapsed.empty());
    EXPECT_EQ(elapsed.back(), ElapsedValue(937 * kBlock));
    EXPECT_EQ(recorder->GetCurrentState(), kRecorderRecording);

    // The writer catches up, and recording goes on where the file is.
    script->Release();
    ASSERT_TRUE(recorder->WaitForWriter());
    // Moves the Signal past the 1000 blocks fed, so the file shows where recording went on.
    fed = 1000 * kBlock;
    Feed(10);
    reports = TakeReports(*recorder);
    EXPECT_TRUE(ValuesOf(reports, kRecorderWritingErrorId).empty());
    elapsed = ValuesOf(reports, kRecorderElapsedId);
    ASSERT_EQ(elapsed.size(), 10u);
    // After the 937 kept blocks, ten more give 947.
    EXPECT_EQ(elapsed.back(), ElapsedValue(947 * kBlock));
    Point(0.0);
    ASSERT_TRUE(recorder->WaitForWriter());

    const ReadBack file = ReadFile(path);
    ASSERT_EQ(file.info.frames, 947 * kBlock);
    EXPECT_TRUE(HoldsSignal(file, 0, 937 * kBlock, 2, 0));
    EXPECT_TRUE(HoldsSignal(file, 937 * kBlock, 947 * kBlock, 2, 1000 * kBlock));
}

TEST_F(RecorderEngine, AFailedWriteOrFlushStopsTheRecordingForGood)
{
    struct Case {
        const char* name;
        int failFromWrite;  // -1: writes succeed
        int error;
        bool syncFails;
        bool removeFolder;  // taken away before the failure
        bool afterStop;     // the failure comes in the last pass after Stop
        int code;
        int blocksKept;
    };
    // failFromWrite is the index of the first failing write, so blocksKept equals it: 0 when the
    // device is gone at once. If the flush fails, all 10 blocks are kept. In the last-pass case, 7
    // writes succeed after the stop and the eighth fails.
    const Case cases[] = {
        {"disk full", 5, ENOSPC, false, false, false, kRecorderDiscFull, 5},
        {"quota exceeded", 5, EDQUOT, false, false, false, kRecorderDiscFull, 5},
        {"device error", 5, EIO, false, false, false, kRecorderDiscDisconnected, 5},
        {"device gone", 0, ENODEV, false, false, false, kRecorderDiscDisconnected, 0},
        {"folder gone", 5, EBADF, false, true, false, kRecorderDiscDisconnected, 5},
        {"anything else", 5, EACCES, false, false, false, kRecorderUnspecifiedError, 5},
        {"no cause given", 5, 0, false, false, false, kRecorderUnspecifiedError, 5},
        {"flush fails", -1, EIO, true, false, true, kRecorderDiscDisconnected, 10},
        {"last pass fails", 7, ENOSPC, false, false, true, kRecorderDiscFull, 7},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script = std::make_shared<FileScript>();
        const std::string folder = dir.file("F" + std::to_string(n++));
        std::filesystem::create_directory(folder);
        const std::string path = folder + "/S.w64";
        Make(48000, kBlock, true);
        fed = 0;
        Name(path, 2);
        // With the writer stalled, all blocks are queued before the stop, so the failure falls in
        // the writer's last pass.
        if (c.afterStop)
            script->Stall();
        {
            // The writer thread reads these fields, so they are set under the script's mutex.
            std::lock_guard<std::mutex> lock(script->mutex);
            script->failFromWrite = c.failFromWrite;
            script->failErrno = c.error;
            script->failSync = c.syncFails;
            script->syncErrno = c.error;
        }
        // The first 5 blocks are written and waited for before the folder goes. The failure from
        // write 5 on then comes with the folder missing, which is what classifies it as
        // disconnected.
        if (c.removeFolder) {
            Point(1.0, 5);
            ASSERT_TRUE(recorder->WaitForWriter());
            std::filesystem::remove_all(folder);
            Feed(5);
        } else {
            Point(1.0, 10);
        }
        if (c.afterStop) {
            Point(0.0);
            script->Release();
        }
        ASSERT_TRUE(recorder->WaitForWriter());
        std::vector<Report> reports = TakeReports(*recorder);
        ASSERT_GE(reports.size(), 2u);
        // Every failure ends with a stop report followed by the error code, in that order.
        EXPECT_EQ(reports[reports.size() - 2], Report(kRecorderTransportId, 0.0));
        EXPECT_EQ(reports.back(), Report(kRecorderWritingErrorId, c.code));
        EXPECT_EQ(recorder->GetWritingError(), c.code);
        // The stop takes effect in the audio thread, so one more block is needed before the state
        // reads stopped.
        Feed(1);
        EXPECT_EQ(recorder->GetCurrentState(), kRecorderStopped);

        // Record is refused from now on, with the same error.
        const int writes = script->Writes();
        Point(1.0, 3);
        ASSERT_TRUE(recorder->WaitForWriter());
        EXPECT_EQ(TakeReports(*recorder),
                  (std::vector<Report>{{kRecorderTransportId, 0.0}, {kRecorderWritingErrorId, double(c.code)}}));
        EXPECT_EQ(recorder->GetCurrentState(), kRecorderStopped);
        // The refused record makes no write at all.
        EXPECT_EQ(script->Writes(), writes);
        // When the folder was removed, there is no file left to read back.
        if (!c.removeFolder) {
            const ReadBack file = ReadFile(path);
            ASSERT_TRUE(file.opened);
            EXPECT_EQ(file.info.frames, c.blocksKept * kBlock);
            EXPECT_TRUE(HoldsSignal(file, 0, c.blocksKept * kBlock, 2, 0));
        }
    }
}

TEST_F(RecorderEngine, RecordingWithoutAFileToWriteIsReported)
{
    struct Case {
        const char* name;
        std::string path;
        int code;
    };
    const Case cases[] = {
        {"no path", "", kRecorderUnspecifiedError},
        {"folder missing", dir.file("gone/S.w64"), kRecorderDiscDisconnected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make();
        Name(c.path);
        TakeReports(*recorder);
        Point(1.0, 3);
        ASSERT_TRUE(recorder->WaitForWriter());
        EXPECT_EQ(ValuesOf(TakeReports(*recorder), kRecorderWritingErrorId), std::vector<double>{double(c.code)});
        Point(0.0);
        EXPECT_TRUE(recorder->WaitForWriter());
        EXPECT_EQ(recorder->GetCurrentState(), kRecorderStopped);
    }
}

TEST_F(RecorderEngine, WrittenAudioReachesTheDiskWithinASecond)
{
    Make(48000, kBlock, true);
    Name(dir.file("S.w64"), 2);
    recorder->SetParameter(kRecorderTransportId, 1.0);
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < 240; ++b) {
        // Blocks are paced at 10667 µs each, about 512 / 48000 s, so 240 blocks take about 2.56 s
        // of real time and give the flushes time to happen.
        std::this_thread::sleep_until(start + std::chrono::microseconds(10667 * b));
        Feed(1);
    }
    Point(0.0);
    ASSERT_TRUE(recorder->WaitForWriter());

    // The writer appends to these lists, so they are read under the script's mutex.
    std::lock_guard<std::mutex> lock(script->mutex);
    ASSERT_EQ(script->writeTimes.size(), 240u);
    ASSERT_GE(script->syncTimes.size(), 2u);
    for (const auto& written : script->writeTimes) {
        // syncTimes is in time order, so lower_bound finds the first flush at or after each write.
        // That flush must come within 1.15 s.
        auto flushed = std::lower_bound(script->syncTimes.begin(), script->syncTimes.end(), written);
        ASSERT_NE(flushed, script->syncTimes.end());
        EXPECT_LE(std::chrono::duration<double>(*flushed - written).count(), 1.15);
    }
}

TEST_F(RecorderEngine, AFormatChangeDuringARecordingStopsItVisibly)
{
    struct Case {
        const char* name;
        double rate;
        int block;
        bool stops;
    };
    const Case cases[] = {
        {"same format", 48000, kBlock, false},
        {"new rate", 44100, kBlock, true},
        {"new block size", 48000, 256, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("R" + std::to_string(n++) + ".w64");
        Make();
        fed = 0;
        Name(path, 2);
        Point(1.0, 10);
        TakeReports(*recorder);
        // The same rate and block size do not stop the take: the elapsed time is reported and
        // record stays requested. A new rate or block size stops the take and reports the
        // unspecified error.
        recorder->Setup(c.rate, c.block);
        const std::vector<Report> reports = TakeReports(*recorder);
        if (c.stops) {
            ASSERT_GE(reports.size(), 2u);
            EXPECT_EQ(reports[0], Report(kRecorderTransportId, 0.0));
            EXPECT_EQ(reports[1], Report(kRecorderWritingErrorId, kRecorderUnspecifiedError));
            // What was queued before the change is in the file.
            EXPECT_EQ(ReadFile(path).info.frames, 10 * kBlock);
            InputBlock input(2, c.block);
            // One block processed after the change lets the stop take effect.
            recorder->Process(input.Pointers(), 2, c.block);
            EXPECT_EQ(recorder->GetCurrentState(), kRecorderStopped);
            // Not a fault of the disk: a new Record goes on in the same file.
            recorder->SetParameter(kRecorderTransportId, 1.0);
            for (int b = 0; b < 10; ++b)
                recorder->Process(input.Fill(0).Pointers(), 2, c.block);
            EXPECT_EQ(recorder->GetCurrentState(), kRecorderRecording);
            // For 44100 Hz: 5120 / 48000 + 5120 / 44100, about 0.1067 + 0.1161 = 0.2228 s.
            EXPECT_NEAR(recorder->GetRecordedSeconds(), 10.0 * kBlock / 48000.0 + 10.0 * c.block / c.rate, 1e-9);
            recorder->SetParameter(kRecorderTransportId, 0.0);
            recorder->Process(input.Pointers(), 2, c.block);
            ASSERT_TRUE(recorder->WaitForWriter());
            // The file keeps its rate; the new audio is converted into it.
            const ReadBack file = ReadFile(path);
            EXPECT_EQ(file.info.samplerate, 48000);
            // For 44100 Hz, 5120 new frames convert to about 5572.8 at 48 kHz, giving about
            // 10692.8 frames within 64; for 256-frame blocks, 5120 + 2560.
            EXPECT_NEAR(double(file.info.frames), 10.0 * kBlock + 10.0 * c.block * 48000.0 / c.rate, 64.0);
        } else {
            EXPECT_TRUE(ValuesOf(reports, kRecorderTransportId).empty());
            EXPECT_EQ(ValuesOf(reports, kRecorderElapsedId), std::vector<double>{ElapsedValue(10 * kBlock)});
            EXPECT_EQ(recorder->GetRequestedState(), kRecorderRecording);
        }
    }
}

TEST_F(RecorderEngine, TheLastPassWritesEveryBlockQueuedBeforeTheEnd)
{
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "engine destroyed" : "stopped");
        script = std::make_shared<FileScript>();
        const std::string path = dir.file(destroy ? "D.w64" : "S.w64");
        Make(48000, kBlock, true);
        fed = 0;
        Name(path, 2);
        // The stall holds all 50 blocks in the pool until Release; after that the writer must
        // still write every one of them, whether the end comes from Stop or from the destructor.
        script->Stall();
        Point(1.0, 50);
        if (!destroy)
            Point(0.0);
        TakeReports(*recorder);
        script->Release();
        if (destroy)
            recorder.reset();
        else
            ASSERT_TRUE(recorder->WaitForWriter());
        const ReadBack file = ReadFile(path);
        ASSERT_EQ(file.info.frames, 50 * kBlock);
        EXPECT_TRUE(HoldsSignal(file, 0, 50 * kBlock, 2, 0));
    }
}

TEST_F(RecorderEngine, AnotherFileNamedDuringARecordingTakesOverAtTheStop)
{
    Make();
    const std::string first = dir.file("A.w64"), second = dir.file("B.w64");
    Name(first, 2);
    Point(1.0, 5);
    Name(second, 2);
    // The take stays in the first file: 5 blocks before the new name and 5 after, 10 in all.
    Feed(5);
    TakeReports(*recorder);
    Point(0.0);
    ASSERT_TRUE(recorder->WaitForWriter());
    // The new file is opened (created empty) once the recording is over.
    EXPECT_EQ(ValuesOf(TakeReports(*recorder), kRecorderElapsedId), std::vector<double>{0.0});
    EXPECT_EQ(ReadFile(first).info.frames, 10 * kBlock);
    EXPECT_EQ(ReadFile(second).info.frames, 0);

    Point(1.0, 3);
    // The time starts at the new, empty file, so the first report is one block.
    EXPECT_EQ(ValuesOf(TakeReports(*recorder), kRecorderElapsedId).front(), ElapsedValue(kBlock));
    Point(0.0);
    ASSERT_TRUE(recorder->WaitForWriter());
    EXPECT_EQ(ReadFile(first).info.frames, 10 * kBlock);
    EXPECT_EQ(ReadFile(second).info.frames, 3 * kBlock);
}

TEST(RecordingErrors, AreClassifiedByTheirCause)
{
    TempDir dir;
    const std::string here = dir.file("S.w64"), gone = dir.file("missing/S.w64");
    struct Case {
        int error;
        std::string path;
        int code;
    };
    // ENOSPC and EDQUOT mean full. ENOENT, ENODEV, ENXIO and EIO mean disconnected. Anything else,
    // and no error at all, is unspecified. A missing folder turns any error into disconnected; a
    // bare file name keeps the error's class; an empty path is unspecified whatever the error.
    const Case cases[] = {
        {ENOSPC, here, kRecorderDiscFull},
        {EDQUOT, here, kRecorderDiscFull},
        {ENOENT, here, kRecorderDiscDisconnected},
        {ENODEV, here, kRecorderDiscDisconnected},
        {ENXIO, here, kRecorderDiscDisconnected},
        {EIO, here, kRecorderDiscDisconnected},
        {EACCES, here, kRecorderUnspecifiedError},
        {EFBIG, here, kRecorderUnspecifiedError},
        {0, here, kRecorderUnspecifiedError},
        // The folder being gone says more than the error number.
        {ENOSPC, gone, kRecorderDiscDisconnected},
        {0, gone, kRecorderDiscDisconnected},
        {ENOSPC, "S.w64", kRecorderDiscFull},
        {ENOSPC, "", kRecorderUnspecifiedError},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyRecordingError(c.error, c.path), c.code) << c.error << " " << c.path;
}

// A recording without channels would only fail later with an empty file:
// Record is refused at once and no file is made.
TEST_F(RecorderEngine, RecordWithoutChannelsIsRefusedAtOnce)
{
    Make();
    const std::string path = dir.file("S.w64");
    Name(path, 0);
    EXPECT_EQ(recorder->GetChannelCount(), 0);
    TakeReports(*recorder);
    recorder->SetParameter(kRecorderTransportId, 1.0);
    // The refusal is reported by SetParameter itself, before any block is processed.
    EXPECT_EQ(TakeReports(*recorder),
              (std::vector<Report>{{kRecorderTransportId, 0.0}, {kRecorderWritingErrorId, kRecorderUnspecifiedError}}));
    Feed(3);
    ASSERT_TRUE(recorder->WaitForWriter());
    EXPECT_EQ(recorder->GetCurrentState(), kRecorderStopped);
    // Zero channels also stops the file being created at naming, where a new file is otherwise
    // made right away.
    EXPECT_FALSE(std::filesystem::exists(path));

    // With channels named, the same recorder records.
    Name(path, 2);
    Point(1.0, 4);
    Point(0.0);
    ASSERT_TRUE(recorder->WaitForWriter());
    EXPECT_EQ(ReadFile(path).info.frames, 4 * kBlock);
}

// A disk that is full when the file is made leaves a file without a byte,
// which no tool opens: it is removed, and the disk is reported full.
TEST_F(RecorderEngine, AFileLeftEmptyByAFullDiskIsRemoved)
{
    // Open creates the file empty, sets ENOSPC as the system error and returns nonzero to signal
    // failure.
    class FullDiskFile : public CVTXSndFileEngine {
    public:
        using CVTXSndFileEngine::CVTXSndFileEngine;
        int Open(int, int, bool) override
        {
            std::FILE* f = std::fopen(GetConfig()->path.c_str(), "wb");
            if (f)
                std::fclose(f);
            m_systemError = ENOSPC;
            return 1;
        }
    };
    recorder = std::make_unique<CVTXAudioRecorderLite>(
        48000.0, kBlock, [](boost::shared_ptr<CVTXAudioTrackCfg> track, double rate, std::int64_t block) {
            return boost::make_shared<FullDiskFile>(std::move(track), rate, block);
        });
    recorder->Prepare(true);
    const std::string path = dir.file("S.w64");
    Name(path, 2);
    // The empty file is already removed at naming, where Open was first called.
    EXPECT_FALSE(std::filesystem::exists(path));
    Point(1.0, 3);
    ASSERT_TRUE(recorder->WaitForWriter());
    EXPECT_EQ(recorder->GetWritingError(), kRecorderDiscFull);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Naming a recording (as opening a session does) reads it and changes not a
// byte of it, whole or damaged; one that reads as no audio is never recorded
// into, where opening it for writing would give it a fresh header.
TEST_F(RecorderEngine, NamingAFileChangesNothingAndADamagedOneIsNotRecordedInto)
{
    const std::string whole = dir.file("whole.w64");
    Make();
    Name(whole, 2);
    Point(1.0, 40);
    Point(0.0);
    ASSERT_TRUE(recorder->WaitForWriter());
    recorder.reset();
    const std::string bytes = ReadBytes(whole);
    // 40 blocks of 2 channels at 2 bytes a sample are 81920 bytes of audio; the header makes the
    // file larger.
    ASSERT_GT(bytes.size(), 40u * kBlock * 2 * 2);

    struct Case {
        const char* name;
        std::string content;
        bool recordable;
    } cases[] = {
        {"whole", bytes, true},
        {"cut to 70 %", bytes.substr(0, bytes.size() * 7 / 10), true},
        {"header cut off", bytes.substr(0, 30), false},
        {"empty", std::string(), false},
        {"overwritten", std::string(20000, '\x5a'), false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("D" + std::to_string(n++) + ".w64");
        WriteBytes(path, c.content);
        fed = 0;
        Make();
        Name(path, 2);
        TakeReports(*recorder);
        recorder.reset();
        // Naming the file and destroying the engine leave every byte of it as it was.
        EXPECT_EQ(ReadBytes(path), c.content);

        if (c.recordable)
            continue;
        Make();
        Name(path, 2);
        TakeReports(*recorder);
        Point(1.0, 3);
        ASSERT_TRUE(recorder->WaitForWriter());
        // Recording into a file that reads as no audio is refused with the unspecified error, and
        // its bytes stay the same.
        EXPECT_EQ(ValuesOf(TakeReports(*recorder), kRecorderWritingErrorId),
                  std::vector<double>{double(kRecorderUnspecifiedError)});
        Feed(1);
        EXPECT_EQ(recorder->GetCurrentState(), kRecorderStopped);
        recorder.reset();
        EXPECT_EQ(ReadBytes(path), c.content);
    }
}

}  // namespace

// The file is held while it is open for writing, until the writer has closed
// it with its final header: whoever hashes the recording waits for that. A new
// file is open from its naming, before any take; an existing one from its take.
TEST_F(RecorderEngine, TheFileIsHeldWhileItIsOpenForWriting)
{
    Make();
    const std::string path = dir.file("S.w64");
    Name(path, 2);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(WrittenFileFree(path)) << "a new file, no take yet";
    Point(1.0, 20);
    ASSERT_TRUE(recorder->WaitForWriter());
    EXPECT_FALSE(WrittenFileFree(path));
    Point(0.0);
    ASSERT_TRUE(recorder->WaitForWriter());
    // The stop lets the writer close the file, so it is free again.
    EXPECT_TRUE(WrittenFileFree(path));
    // A take that the engine's end stops is let go too.
    Point(1.0, 5);
    ASSERT_TRUE(recorder->WaitForWriter());
    EXPECT_FALSE(WrittenFileFree(path));
    recorder.reset();
    // Destroying the engine stops the take and closes the file.
    EXPECT_TRUE(WrittenFileFree(path));
}

// A session closed without a take: the new file is let go only with the
// header the recorder's end writes, and a hash taken once it is free is the
// hash of the file as it stays.
TEST_F(RecorderEngine, ANewFileWithoutATakeIsLetGoWithItsFinalHeader)
{
    Make();
    const std::string path = dir.file("Empty.w64");
    Name(path, 2);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(WrittenFileFree(path));
    recorder.reset();
    EXPECT_TRUE(WrittenFileFree(path));
    const std::string final = ReadBytes(path);
    // The header written at the engine's end gives the file bytes even though no take was made.
    EXPECT_FALSE(final.empty());
    // Named again by a new recorder (the session opened again) it is only read.
    Make();
    Name(path, 2);
    // An existing file is opened only for a take, so naming it again does not hold it.
    EXPECT_TRUE(WrittenFileFree(path));
    recorder.reset();
    EXPECT_EQ(ReadBytes(path), final);
}

