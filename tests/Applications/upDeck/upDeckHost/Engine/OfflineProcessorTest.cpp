/*
 * Tests the offline processor by running it against a silent WAV file and checking the parameter
 * lines it sends to a spy on the GUI side. OfflineRig writes the source, builds the program rig,
 * and initializes and configures the processor at its address. Tests drive it with Send or Start,
 * pump the rig with DrainUntil, and then read the recorded lines back through Parameters, Seen and
 * Announcements. From the expectations, index 0 starts and stops a run, 1 gives the block count,
 * and 2 gives the current block. Indexes 3 and 5 concern a disabled run, 6 prepares, and 7 and 8
 * set a run's start and end as fractions of the file.
 */
#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "ProgramRig.h"
#include "TestEnv.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXNetworkCfg.h"
#include "Engine/VTXOfflineProcessor.h"
#include "VTXSndFileEngine.h"

namespace Veltrix {
namespace {

using programtest::ProgramRig;

// Returns false only if the file cannot be opened; otherwise the result is whether sf_close
// succeeds.
bool WriteSilence(const std::string& path, int channels, sf_count_t frames)
{
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    // One zeroed buffer of 4096 frames is reused for every chunk, so a file of any length needs no
    // larger allocation.
    std::vector<short> zeros(static_cast<size_t>(4096 * channels), 0);
    for (sf_count_t left = frames; left > 0;) {
        // The last chunk is cut to what remains. For example, 10000 frames are written as 4096,
        // 4096 and 1808.
        const sf_count_t n = std::min<sf_count_t>(left, 4096);
        sf_writef_short(f, zeros.data(), n);
        left -= n;
    }
    return sf_close(f) == 0;
}

// The engine side with a program and the offline processor, a spy on the GUI
// side at the processor's address, and a source file.
struct OfflineRig {
    // Defaults to one second of stereo at 48000 Hz in 512-frame blocks. Initialize must return 0
    // before ApplyConfig hands the processor the source path.
    explicit OfflineRig(sf_count_t frames = 48000, int channels = 2, VTXLong bufferSize = 512)
        : rig(bufferSize), gui(rig.sides.gui, kOfflineProcessorAddress, false)
    {
        path = dir / "source.wav";
        EXPECT_TRUE(WriteSilence(path, channels, frames));
        rig.Build();
        cfg.reset(new CVTXOfflineProcessorCfg());
        cfg->sourceFilePath = path;
        processor.reset(new CVTXOfflineProcessor(rig.Controller(), kOfflineProcessorAddress, kEngineConnection));
        EXPECT_EQ(processor->Initialize(cfg), 0);
        processor->ApplyConfig(cfg);
    }
    ~OfflineRig() { processor.reset(); }

    // Delivers the value as if it came over the engine connection, which is the same path a GUI
    // change takes.
    void Send(int index, double value) { processor->OnParameterChange(kEngineConnection, index, value); }
    // Returns a copy taken under the spy's mutex, so callers can scan it while the rig keeps
    // delivering.
    std::vector<std::string> Parameters()
    {
        std::lock_guard<std::mutex> lock(gui.mutex);
        return gui.parameters;
    }
    bool Seen(const std::string& line)
    {
        const auto p = Parameters();
        return std::find(p.begin(), p.end(), line) != p.end();
    }
    // Drains the rig every 5 ms until done() holds, and returns false once 10 s pass without it.
    bool DrainUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            rig.sides.Drain();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Keeps only the data events carrying DriverPropsChanged. An entry is null if the payload is
    // not audio properties, which is why the tests check props[0].
    std::vector<boost::shared_ptr<CVTXAudioPropertiesCfg>> Announcements()
    {
        std::vector<boost::shared_ptr<CVTXAudioPropertiesCfg>> out;
        std::lock_guard<std::mutex> lock(gui.mutex);
        for (const auto& m : gui.received)
            if (auto e = boost::dynamic_pointer_cast<CVTXDataEvent<CVTXSerializablePtr>>(m))
                if (e->GetEventID() == EventID::DriverPropsChanged)
                    out.push_back(boost::dynamic_pointer_cast<CVTXAudioPropertiesCfg>(e->GetData()));
        return out;
    }

    TempDir dir;
    std::string path;
    ProgramRig rig;
    TestModule gui;
    boost::shared_ptr<CVTXOfflineProcessorCfg> cfg;
    std::unique_ptr<CVTXOfflineProcessor> processor;
};

// std::to_string prints six decimals, so P(2, 1.0) yields the connection followed by
// ",2,1.000000". Lines must match this form exactly.
std::string P(int index, double value) { return std::string(kEngineConnection) + "," + std::to_string(index) + "," + std::to_string(value); }

TEST(OfflineProcessor, StartAnnouncesTheFileAndCountsBlocksFromZero)
{
    // 1000000 frames in 512-frame blocks is 1953.125, which the processor reports as a block count
    // of 1953.
    OfflineRig r(1000000, 2, 512);
    r.Send(0, 1.0);
    // Waiting for block 2 ensures that the count and blocks 0 and 1 were already recorded.
    ASSERT_TRUE(r.DrainUntil([&] { return r.Seen(P(2, 2.0)); }));
    r.Send(0, 0.0);
    EXPECT_FALSE(r.processor->IsRunning());

    const auto p = r.Parameters();
    ASSERT_GE(p.size(), 4u);
    // The block count comes before any block, and numbering starts at 0.
    EXPECT_EQ(p[0], P(1, 1953.0));
    EXPECT_EQ(p[1], P(2, 0.0));
    EXPECT_EQ(p[2], P(2, 1.0));

    const auto props = r.Announcements();
    // Exactly one properties announcement is made per run, carrying the rig's buffer size, the
    // source rate and one named channel per file channel on each side.
    ASSERT_EQ(props.size(), 1u);
    ASSERT_TRUE(props[0]);
    EXPECT_EQ(props[0]->bufferSize, 512);
    EXPECT_EQ(props[0]->sampleRate, 48000.0);
    const std::map<VTXLong, std::string> inputs{{0, "Audio File Channel 0"}, {1, "Audio File Channel 1"}};
    const std::map<VTXLong, std::string> outputs{{0, "Offline Processor Channel 0"},
                                                 {1, "Offline Processor Channel 1"}};
    EXPECT_EQ(props[0]->inputChannels, inputs);
    EXPECT_EQ(props[0]->outputChannels, outputs);
}

// How a run ends decides what follows the last block.
TEST(OfflineProcessor, EndOfRunReports)
{
    struct Case {
        const char* name;
        int index;
        bool expectRunDisabled;
    } cases[] = {{"stop", 0, false}, {"run disabled", 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OfflineRig r;
        r.Send(0, 1.0);
        ASSERT_TRUE(r.DrainUntil([&] { return r.Seen(P(2, 1.0)); }));
        // Case "stop" clears index 0, while "run disabled" clears index 5; only the second reports
        // index 3 before the final index 0.
        r.Send(c.index, 0.0);
        ASSERT_TRUE(r.DrainUntil([&] { return r.Seen(P(0, 0.0)); }));
        const auto p = r.Parameters();
        EXPECT_EQ(p.back(), P(0, 0.0));
        EXPECT_EQ(std::count(p.begin(), p.end(), P(3, 1.0)), c.expectRunDisabled ? 1 : 0);
        if (c.expectRunDisabled)
            EXPECT_EQ(p[p.size() - 2], P(3, 1.0));
        // The closing report on index 0 is sent once, whichever way the run ended.
        EXPECT_EQ(std::count(p.begin(), p.end(), P(0, 0.0)), 1);
    }
}

// A run given its end stops with the block that reaches it, without waiting
// for a stop; the next run is not bounded unless told again. One second of
// source at 48000 Hz, 512-frame blocks.
TEST(OfflineProcessor, BoundedRunEndsWithTheBlockThatReachesItsEnd)
{
    struct Case {
        const char* name;
        double from, to;
        double blocks;
    } cases[] = {
        {"to the file's end", 0.0, 0.0, 94.0},        // 48000 frames
        {"a stretch inside", 0.25, 0.5, 24.0},        // 12000 frames: the last block is cut to 224
        {"an end past the file", 0.5, 5.0, 47.0},     // 24000 frames
        {"an end before the start", 0.5, 0.25, 47.0}, // the file's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OfflineRig r;
        r.Send(7, c.from);
        r.Send(8, c.to);
        r.Send(0, 1.0);
        ASSERT_TRUE(r.DrainUntil([&] { return r.Seen(P(0, 0.0)); }));
        const auto p = r.Parameters();
        ASSERT_GE(p.size(), 3u);
        // The block-count lines end with blocks - 1, because numbering starts at 0.
        EXPECT_EQ(p[p.size() - 3], P(2, c.blocks - 1.0));
        EXPECT_EQ(p[p.size() - 2], P(3, 1.0));
        EXPECT_EQ(p.back(), P(0, 0.0));
        EXPECT_FALSE(r.Seen(P(2, c.blocks)));
    }

    OfflineRig r;
    // An end of 0.0 bounds this run to the file's end, so it ends on its own after 94 blocks.
    r.Send(8, 0.0);
    r.Send(0, 1.0);
    ASSERT_TRUE(r.DrainUntil([&] { return r.Seen(P(0, 0.0)); }));
    r.Send(0, 1.0);
    // Reaching block 100, past the file's 94 blocks, shows that the second run kept no end.
    ASSERT_TRUE(r.DrainUntil([&] { return r.Seen(P(2, 100.0)); }));
    r.Send(0, 0.0);
}

// A second run would process the program beside the first.
TEST(OfflineProcessor, StartDuringARunIsRefused)
{
    OfflineRig r;
    ASSERT_TRUE(r.processor->Start());
    // The second Start is refused while the first run goes on.
    EXPECT_FALSE(r.processor->Start());
    r.Send(0, 1.0);
    r.DrainUntil([&] { return r.Seen(P(2, 1.0)); });
    r.Send(0, 0.0);
    r.rig.sides.Drain();
    const auto p = r.Parameters();
    // 48000 / 512 is 93.75, reported as 93. A single count line shows that only one run began.
    EXPECT_EQ(std::count(p.begin(), p.end(), P(1, 93.0)), 1);  // 48000 / 512
    EXPECT_EQ(r.Announcements().size(), 1u);

    // Once it ended, a new run may start.
    EXPECT_TRUE(r.processor->Start());
    r.processor->Stop();
}

TEST(OfflineProcessor, StartWithoutAUsableSourceDoesNothing)
{
    OfflineRig r;
    // The config now points at a file that does not exist. ApplyConfig takes it, and Start then
    // refuses to run.
    r.cfg->sourceFilePath = r.dir / "missing.wav";
    r.processor->ApplyConfig(r.cfg);
    EXPECT_FALSE(r.processor->Start());
    r.rig.sides.Drain();
    // A refused start sends no parameter lines and no announcement.
    EXPECT_TRUE(r.Parameters().empty());
    EXPECT_TRUE(r.Announcements().empty());
}

TEST(OfflineProcessor, ApplyConfigCompletesRateAndBufferSize)
{
    OfflineRig r;
    auto cfg = boost::make_shared<CVTXOfflineProcessorCfg>();
    cfg->sourceFilePath = r.path;
    // The new config gives only a path; ApplyConfig fills in the rate and buffer size shown below
    // and opens the source with it.
    EXPECT_EQ(r.processor->ApplyConfig(cfg), 0);
    EXPECT_EQ(cfg->sampleRate, 44100.0);
    EXPECT_EQ(cfg->bufferSize, 512);
    ASSERT_TRUE(r.processor->SourceFile());
    EXPECT_EQ(r.processor->SourceFile()->GetConfig()->path, r.path);
    EXPECT_EQ(r.processor->SourceFile()->GetBlockSize(), 512);
}

TEST(OfflineProcessor, PrepareHappensOnce)
{
    OfflineRig r;
    // Index 6 prepares the processor.
    r.Send(6, 1.0);
    EXPECT_TRUE(r.processor->IsPrepared());
    // A second prepare would reopen the source: with the file gone it would fail
    // if it ran, yet the module stays prepared and quiet.
    std::filesystem::remove(r.path);
    // Neither value sent again to index 6 prepares again, so removing the file cannot surface as
    // an error line.
    r.Send(6, 1.0);
    r.Send(6, 2.0);
    EXPECT_TRUE(r.processor->IsPrepared());
    r.rig.sides.Drain();
    EXPECT_TRUE(r.Parameters().empty());
}

}  // namespace
}  // namespace Veltrix
