// The compressor's processor in-process: the bus arrangements it takes and
// refuses and how many channels it then processes, a host that never changes
// the initial format or never sets up at all, a call without buses, and the
// state calls it accepts.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PluginHosting/VTXVST3HostObjects.h"
#include "PluginHosting/VTXVST3ParameterChanges.h"
#include "VTXKestrin.h"

using namespace Veltrix;
using namespace vst3;

namespace {

constexpr float kFill = 7.0f;
constexpr float kQuiet = 0.01f;  // -40 dB: far below the default threshold

class KestrinProcessor : public ::testing::Test {
protected:
    void SetUp() override
    {
        processor = IPtr<CVTXKestrin>::adopt(new CVTXKestrin);
        ASSERT_EQ(processor->initialize(&CVTXVST3Host::Instance()), kResultOk);
        changes = IPtr<CVTXVST3ParameterChanges>::adopt(new CVTXVST3ParameterChanges);
    }
    void TearDown() override { processor->terminate(); }

    std::string BusName(BusDirection dir, int32 index)
    {
        BusInfo info{};
        if (processor->getBusInfo(kAudio, dir, index, info) != kResultOk)
            return "<none>";
        std::string name;
        for (int i = 0; i < 128 && info.name[i]; ++i)
            name += char(info.name[i]);
        return name + "/" + std::to_string(info.channelCount);
    }

    void Setup(double rate, int32 block)
    {
        ProcessSetup setup{kRealtime, kSample32, block, rate};
        ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    }

    // One block of n frames on eight input and eight output channels (or
    // without buses); output buffers start at kFill.
    void Block(int n, float input, bool withBuses = true)
    {
        in.assign(8, std::vector<float>(std::size_t(n), input));
        out.assign(8, std::vector<float>(std::size_t(n), kFill));
        std::vector<float*> inPtr, outPtr;
        for (int c = 0; c < 8; ++c) {
            inPtr.push_back(in[std::size_t(c)].data());
            outPtr.push_back(out[std::size_t(c)].data());
        }
        AudioBusBuffers inBus{}, outBus{};
        inBus.numChannels = outBus.numChannels = 8;
        inBus.channelBuffers32 = inPtr.data();
        outBus.channelBuffers32 = outPtr.data();
        ProcessData data{};
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = n;
        data.numInputs = data.numOutputs = withBuses ? 1 : 0;
        data.inputs = withBuses ? &inBus : nullptr;
        data.outputs = withBuses ? &outBus : nullptr;
        data.inputParameterChanges = changes.get();
        ASSERT_EQ(processor->process(data), kResultOk);
        changes->Clear();
    }

    // Channels whose output was written, as the processor gave them.
    int Written() const
    {
        int count = 0;
        for (const auto& channel : out)
            count += channel.front() != kFill ? 1 : 0;
        return count;
    }

    IPtr<CVTXKestrin> processor;
    IPtr<CVTXVST3ParameterChanges> changes;
    std::vector<std::vector<float>> in, out;
};

TEST_F(KestrinProcessor, BusArrangementsTakenAndRefused)
{
    constexpr SpeakerArrangement kMono = 1, kNine = 0x1FF;
    const SpeakerArrangement stereo = SpeakerArr::kStereo;
    const struct {
        const char* name;
        std::vector<SpeakerArrangement> ins, outs;
        tresult result;
        std::string input, output;
        int processed;
    } cases[] = {
        {"stereo", {stereo}, {stereo}, kResultOk, "Input Bus/2", "Output Bus/2", 2},
        {"two stereo pairs", {stereo, stereo}, {stereo, stereo}, kResultOk, "Input Bus/2", "Output Bus/2", 2},
        {"mono", {kMono}, {kMono}, kResultOk, "Input Bus/1", "Output Bus/1", 1},
        {"no speakers", {0}, {0}, kResultOk, "Input Bus/0", "Output Bus/0", 0},
        {"nine speakers", {kNine}, {kNine}, kResultFalse, "Audio In/8", "Audio Out/8", 8},
        {"unequal speakers", {stereo}, {kMono}, kResultFalse, "Audio In/8", "Audio Out/8", 8},
        {"unequal lists", {stereo}, {stereo, stereo}, kResultFalse, "Audio In/8", "Audio Out/8", 8},
        {"empty lists", {}, {}, kResultFalse, "Audio In/8", "Audio Out/8", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::vector<SpeakerArrangement> ins = c.ins, outs = c.outs;
        EXPECT_EQ(processor->setBusArrangements(ins.data(), int32(ins.size()), outs.data(), int32(outs.size())),
                  c.result);
        EXPECT_EQ(processor->getBusCount(kAudio, kInput), 1);
        EXPECT_EQ(processor->getBusCount(kAudio, kOutput), 1);
        EXPECT_EQ(BusName(kInput, 0), c.input);
        EXPECT_EQ(BusName(kOutput, 0), c.output);
        Setup(48000, 512);
        Block(512, kQuiet);
        EXPECT_EQ(Written(), c.processed);
        for (int ch = 0; ch < c.processed; ++ch)
            EXPECT_NEAR(out[std::size_t(ch)].back(), kQuiet, kQuiet * 0.01f);
    }
}

TEST_F(KestrinProcessor, ProcessesWithTheInitialFormatAndWithoutAnySetup)
{
    // A host at 44100 Hz with 1024 frames changes nothing of the initial
    // format but the block: the buffers follow it.
    Setup(44100, 1024);
    Block(1024, kQuiet);
    EXPECT_EQ(Written(), 8);
    EXPECT_NEAR(out[7].back(), kQuiet, kQuiet * 0.01f);

    // A host that never sets up still gets its blocks processed, in parts.
    TearDown();
    SetUp();
    Block(2000, kQuiet);
    EXPECT_EQ(Written(), 8);
    EXPECT_NEAR(out[0].back(), kQuiet, kQuiet * 0.01f);
}

TEST_F(KestrinProcessor, ACallWithoutBusesTakesOnlyTheParameterChanges)
{
    Setup(48000, 512);
    changes->AddPoint(kKestrinActiveId, 0, 0.0);
    Block(512, 0.9f, false);
    // Inactive from the next call with audio: loud input passes unchanged.
    Block(512, 0.9f);
    EXPECT_EQ(out, in);
}

// The state is the bypass switch: kept from the parameter, given back, taken
// from a stream; what is not such a state is refused and changes nothing.
TEST_F(KestrinProcessor, KeepsItsBypassAsItsState)
{
    EXPECT_EQ(processor->setState(nullptr), kResultFalse);
    EXPECT_EQ(processor->getState(nullptr), kResultFalse);
    auto saved = [this] {
        auto stream = IPtr<CVTXStream>::adopt(new CVTXStream);
        EXPECT_EQ(processor->getState(stream.get()), kResultOk);
        return std::string(stream->Bytes().begin(), stream->Bytes().end());
    };
    Setup(48000, 512);
    const std::string off = saved();
    changes->AddPoint(kKestrinBypassId, 0, 1.0);
    Block(512, 0.5f, false);
    EXPECT_TRUE(processor->IsBypassed());
    const std::string on = saved();
    EXPECT_NE(on, off);
    for (const std::string& bad : {std::string("garbage"), std::string("<dict><key>Bypass</key><integer>7</integer></dict>")}) {
        auto stream = IPtr<CVTXStream>::adopt(new CVTXStream(std::vector<char>(bad.begin(), bad.end())));
        testing::internal::CaptureStderr();
        EXPECT_EQ(processor->setState(stream.get()), kResultFalse) << bad;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(saved(), on) << bad;
    }
    auto stream = IPtr<CVTXStream>::adopt(new CVTXStream(std::vector<char>(off.begin(), off.end())));
    EXPECT_EQ(processor->setState(stream.get()), kResultOk);
    EXPECT_FALSE(processor->IsBypassed());
    EXPECT_EQ(saved(), off);
}

TEST_F(KestrinProcessor, AnswersTheHostsQuestions)
{
    EXPECT_EQ(processor->setActive(1), kResultOk);
    EXPECT_EQ(processor->canProcessSampleSize(kSample64), kResultFalse);
    EXPECT_EQ(processor->getLatencySamples(), 0u);
    EXPECT_EQ(processor->getTailSamples(), 0u);
}

}  // namespace
