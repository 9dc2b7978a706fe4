// The exporter's audio side and its message side at the same time: job and
// end-of-export messages arm, re-arm and stop the live run while the audio
// thread keeps processing and switching "Processing", as in the main program
// when record is pressed. Run under ThreadSanitizer as well.

#include <gtest/gtest.h>

#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FrameworkTestHost.h"
#include "PlayingRecording/VTXAudioExporterCfg.h"
#include "PluginHosting/VTXVST3HostObjects.h"
#include "TempDir.h"
#include "VTXDictionary.h"
#include "VTXEventTypes.h"
#include "VTXExporter.h"
#include "VTXMessage.h"

using namespace Veltrix;
using namespace vst3;
using fwtest::Block;
using fwtest::ListChanges;
using fwtest::RecordingPoint;

namespace {

// A small pool (five seconds of 100-frame blocks at 1000 Hz) keeps each arming cheap.
constexpr int kRate = 1000;
constexpr int kBlock = 100;

std::string JobText(const std::vector<std::string>& paths, int channels)
{
    CVTXAudioExporterCfg job;
    job.setDefaults();
    job.outputFilePaths = paths;
    job.liveMode = true;
    job.channelsNumber = channels;
    job.exportQualityIndex = 0;
    std::string text;
    job.getDictionary()->SaveToString(text);
    return text;
}

// A live one-channel job for the given files, loaded as the control thread does.
void LoadLiveJob(CVTXAudioExporter& engine, const std::vector<std::string>& paths)
{
    CVTXAudioExporterCfg job;
    job.setDefaults();
    job.outputFilePaths = paths;
    job.liveMode = true;
    job.channelsNumber = 1;
    engine.Quiesce();
    *engine.GetCfg() = job;
    engine.Prepare();
}

sf_count_t Frames(const std::string& path, bool& readable)
{
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    readable = f != nullptr;
    if (f)
        sf_close(f);
    return info.frames;
}

// The audio thread of a host: blocks with "Processing" switched on, paused,
// resumed and finished now and then, until told to stop.
class AudioThread {
public:
    AudioThread(std::function<void(ProcessData&)> process, int inputs) : m_input(inputs, kBlock, 0.25f), m_output(inputs, kBlock)
    {
        int32 index = 0;
        m_on.Add(0)->addPoint(0, 1.0, index);
        m_off.Add(0)->addPoint(0, 0.0, index);
        m_finish.Add(1)->addPoint(0, 1.0, index);
        m_thread = std::thread([this, process] {
            for (long i = 0; !m_stop.load(); ++i) {
                ListChanges* changes = &m_none;
                if (i % 97 == 96)
                    changes = &m_finish;
                else if (i % 23 == 22)
                    changes = &m_off;
                else if (i % 7 == 0)
                    changes = &m_on;
                ListChanges out;
                ProcessData data;
                data.numSamples = kBlock;
                data.numInputs = 1;
                data.numOutputs = 1;
                data.inputs = &m_input.bus;
                data.outputs = &m_output.bus;
                data.inputParameterChanges = changes;
                data.outputParameterChanges = &out;
                process(data);
                blocks.fetch_add(1);
                // Faster than real time, but not a core of its own.
                if (i % 4 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    }
    ~AudioThread() { Stop(); }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    std::atomic<long> blocks{0};

private:
    Block m_input;
    Block m_output;
    ListChanges m_on, m_off, m_finish, m_none;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class ExporterProcessor {
public:
    ExporterProcessor()
    {
        processor = IPtr<CVTXExporter>::adopt(new CVTXExporter);
        EXPECT_EQ(processor->initialize(&CVTXVST3Host::Instance()), kResultOk);
        processor->connect(&peer);
        ProcessSetup setup{};
        setup.sampleRate = kRate;
        setup.maxSamplesPerBlock = kBlock;
        setup.symbolicSampleSize = kSample32;
        EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
    }
    ~ExporterProcessor()
    {
        processor->disconnect(&peer);
        processor->terminate();
    }
    tresult Send(int command, const std::string& address, const std::string& data)
    {
        CVTXConfigMessage message(kGUIConnection, "Test", address, "", command, data);
        std::string text;
        EXPECT_EQ(message.SerializeToString(text), 0);
        IPtr<IMessage> m = MakeVST3DataMessage(text);
        return processor->notify(m.get());
    }

    RecordingPoint peer;
    IPtr<CVTXExporter> processor;
};

}  // namespace

// Record presses as the main program makes them: the job message (arming)
// and the end-of-export message arrive on the message thread while the audio
// thread processes and switches "Processing"; one file and one per channel.
TEST(ExportHandOver, JobAndFinishMessagesWhileTheAudioThreadRecords)
{
    struct Case {
        const char* name;
        std::vector<std::string> files;
        int channels;
    };
    for (const Case& c : {Case{"stereo", {"s.wav"}, 2}, Case{"per channel", {"1.w64", "2.wav", "3.w64"}, 1}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<std::string> paths;
        for (const std::string& f : c.files)
            paths.push_back(dir.file(f));
        const std::string job = JobText(paths, c.channels);
        ExporterProcessor rig;
        ASSERT_EQ(rig.Send(CmdSet, kWholeConfigAddress, job), kResultOk);
        AudioThread audio([&](ProcessData& data) { rig.processor->process(data); }, 3);
        // Bounded by time as well: a loaded or sanitized build does fewer.
        const auto begin = std::chrono::steady_clock::now();
        for (int cycle = 0; cycle < 150 && std::chrono::steady_clock::now() - begin < std::chrono::seconds(2); ++cycle) {
            ASSERT_EQ(rig.Send(cycle % 2 ? CmdSet : CmdUpdate, kWholeConfigAddress, job), kResultOk);
            if (cycle % 3 == 2)
                ASSERT_EQ(rig.Send(CmdUpdate, "FinishExpFiles", "<dict></dict>"), kResultOk);
            if (cycle % 5 == 4)
                ASSERT_EQ(rig.Send(CmdQuery, kWholeConfigAddress, ""), kResultOk);
        }
        audio.Stop();
        ASSERT_EQ(rig.Send(CmdUpdate, "FinishExpFiles", "<dict></dict>"), kResultOk);
        EXPECT_GT(audio.blocks.load(), 0);
        // Whatever reached a file is whole blocks and reads back.
        for (const std::string& path : paths) {
            bool readable = false;
            const sf_count_t frames = Frames(path, readable);
            if (!readable)
                continue;  // no start fell into an armed run of this file
            EXPECT_EQ(frames % kBlock, 0) << path;
        }
    }
}

// Thousands of arm / process / stop cycles on the engine itself: the
// message side re-arms and finishes while the audio side starts, pauses,
// processes and finishes; each cycle waits for a block processed since the
// one before, so every arming meets the audio side at work.
TEST(ExportHandOver, StressThousandsOfArmProcessStopCycles)
{
    TempDir dir;
    CVTXAudioExporter engine(kRate, kBlock);
    LoadLiveJob(engine, {dir.file("a.wav"), dir.file("b.w64")});
    engine.SetProcessing(kRate, kBlock);

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<int> cycle{0};
    std::thread audio([&] {
        std::vector<float> channel(kBlock, 0.5f);
        float* inputs[2] = {channel.data(), channel.data()};
        // At most a few blocks per cycle: the hand-over is under test, not the disk.
        int seenCycle = -1, inCycle = 0;
        for (long i = 0; !stop.load(); ++i) {
            while (inCycle >= 8 && cycle.load() == seenCycle && !stop.load())
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            if (cycle.load() != seenCycle) {
                seenCycle = cycle.load();
                inCycle = 0;
            }
            ++inCycle;
            if (i % 5 == 0)
                engine.SetParameter(kExporterProcessingId, 1.0);
            else if (i % 31 == 30)
                engine.SetParameter(kExporterProcessingId, 0.0);
            else if (i % 53 == 52)
                engine.SetParameter(kExporterFinishDoneId, 1.0);
            engine.Process(inputs, nullptr, 2, kBlock);
            blocks.fetch_add(1);
            if (i % 4 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });

    int cycles = 0;
    for (long seen = 0; cycles < 3000; ++cycles) {
        while (blocks.load() == seen)
            std::this_thread::yield();
        seen = blocks.load();
        LoadLiveJob(engine, {dir.file("a.wav"), dir.file("b.w64")});
        if (cycles % 4 == 3)
            EXPECT_TRUE(engine.FinishFiles(0, nullptr));
        cycle.fetch_add(1);
    }
    stop = true;
    audio.join();
    EXPECT_TRUE(engine.FinishFiles(0, nullptr));
    std::printf("%d arm cycles, %ld blocks processed\n", cycles, blocks.load());
    EXPECT_GE(blocks.load(), cycles);
    // Starts fell into armed runs: both files hold whole blocks.
    for (const char* name : {"a.wav", "b.w64"}) {
        bool readable = false;
        const sf_count_t frames = Frames(dir.file(name), readable);
        EXPECT_TRUE(readable) << name;
        EXPECT_EQ(frames % kBlock, 0) << name;
    }
}

// A job message while "Processing" is on (the main program sends one with
// every marker change) interrupts neither the writer's files nor the
// recording: what the audio thread queued meanwhile and after is written on.
// A start that came while nothing was armed opens the files once the job arms.
TEST(ExportHandOver, AJobMessageWhileRecordingLosesNothing)
{
    TempDir dir;
    CVTXAudioExporter engine(kRate, kBlock);
    std::vector<float> channel(kBlock, 0.5f);
    float* inputs[2] = {channel.data(), channel.data()};
    auto blocks = [&](int n) {
        for (int i = 0; i < n; ++i)
            engine.Process(inputs, nullptr, 2, kBlock);
    };
    auto load = [&](const std::vector<std::string>& paths) { LoadLiveJob(engine, paths); };
    engine.SetParameter(kExporterProcessingId, 1.0);
    blocks(3);  // nothing armed: not kept
    load({dir.file("a.wav"), dir.file("b.wav")});
    blocks(10);
    engine.Quiesce();  // the message side stops the writer ...
    blocks(5);         // ... while the audio thread goes on
    load({dir.file("a.wav"), dir.file("b.wav")});
    blocks(10);
    // Another shape: a new run; the files of the new job get what follows.
    load({dir.file("c.wav")});
    blocks(7);
    ASSERT_TRUE(engine.FinishFiles(0, nullptr));
    bool readable = false;
    EXPECT_EQ(Frames(dir.file("a.wav"), readable), 25 * kBlock);
    EXPECT_EQ(Frames(dir.file("b.wav"), readable), 25 * kBlock);
    EXPECT_EQ(Frames(dir.file("c.wav"), readable), 7 * kBlock);
    EXPECT_EQ(engine.DroppedBlocks(), 0u);
}

// A writer stopped for a job or a state that never came keeps its files open:
// the end of the export (the end message, or the engine going away) still
// hands them what the audio thread queued meanwhile, and closes them.
TEST(ExportHandOver, WhatWasQueuedWhileStoppedReachesTheFilesAtTheEnd)
{
    for (const bool byMessage : {true, false}) {
        SCOPED_TRACE(byMessage ? "end message" : "engine destroyed");
        TempDir dir;
        {
            CVTXAudioExporter engine(kRate, kBlock);
            std::vector<float> channel(kBlock, 0.5f);
            float* inputs[2] = {channel.data(), channel.data()};
            LoadLiveJob(engine, {dir.file("a.wav"), dir.file("b.w64")});
            engine.SetParameter(kExporterProcessingId, 1.0);
            for (int i = 0; i < 10; ++i)
                engine.Process(inputs, nullptr, 2, kBlock);
            engine.Quiesce();
            for (int i = 0; i < 6; ++i)
                engine.Process(inputs, nullptr, 2, kBlock);
            if (byMessage)
                ASSERT_TRUE(engine.FinishFiles(0, nullptr));
        }
        for (const char* name : {"a.wav", "b.w64"}) {
            bool readable = false;
            EXPECT_EQ(Frames(dir.file(name), readable), 16 * kBlock) << name;
            EXPECT_TRUE(readable) << name;
        }
    }
}
