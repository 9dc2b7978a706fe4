// The mixer's processor in-process: nothing allocated on the audio thread
// (counted with the benchmarks' allocation counter, also right after a rate
// change and for blocks longer than promised), such blocks mixed whole,
// calls without buses, and the headroom reaching every output's core.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "AllocationCounter.h"
#include "FrameworkTestHost.h"
#include "PluginHosting/VTXVST3HostObjects.h"
#include "VTXDictionary.h"
#include "VTXEventTypes.h"
#include "VTXMessage.h"
#include "VTXOrbanix.h"

using namespace Veltrix;
using namespace vst3;
using fwtest::Block;
using fwtest::ListChanges;

namespace {

// Expected core headroom factor for a headroom in dB: 1 - 10^(-dB/20). For example, 3 dB gives 1 -
// 0.708 ≈ 0.292 and 12 dB gives 1 - 0.251 ≈ 0.749. The product is rounded to float before pow and
// the result cast back to float because one test compares with EXPECT_EQ.
float Factor(float dB)
{
    return static_cast<float>(1.0 - std::pow(10.0, static_cast<double>(static_cast<float>(-dB * 0.05f))));
}

// Channel k has amplitude 0.04·(k+1) and advances 0.01 + 0.003·k radians per frame. It depends on
// the absolute frame, so a stream cut into calls gets the same values as one long call.
float Input(long i, int k) { return 0.04f * float(k + 1) * std::sin(float(i) * (0.01f + 0.003f * float(k))); }

class Mixer {
public:
    // Defaults are 48 kHz and a promise of 512 frames per call, which Setup passes as the maximum
    // block size.
    explicit Mixer(double rate = 48000, int32 promised = 512)
    {
        // adopt takes the reference from new without adding one, so the processor is released with
        // the IPtr.
        processor = IPtr<CVTXOrbanix>::adopt(new CVTXOrbanix);
        EXPECT_EQ(processor->initialize(&CVTXVST3Host::Instance()), kResultOk);
        Setup(rate, promised);
        // Queues for every meter, with room, so reporting allocates nothing.
        for (ParamID id = 28; id < 40; ++id)
            outputs.Add(id)->points.reserve(4096);
    }
    // terminate pairs with the initialize in the constructor.
    ~Mixer() { processor->terminate(); }

    void Setup(double rate, int32 promised)
    {
        // The third field is the most frames a call will carry; some tests go past it on purpose.
        ProcessSetup setup{kRealtime, kSample32, promised, rate};
        EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
    }
    // Adds a change at sample offset 0 of the next call only, since Process clears the inputs
    // after every call.
    void Param(ParamID id, double value) { inputs.Add(id)->points.emplace_back(0, value); }

    // One call of n frames from frame `from` of the input; the output bus's
    // channels. In place: the host passes the input buffers as the output.
    std::vector<std::vector<float>> Process(long from, int32 n, bool buses = true, bool inPlace = false)
    {
        Block in(8, n), separate(8, n);
        Block& out = inPlace ? in : separate;
        for (int k = 0; k < 8; ++k)
            for (int32 i = 0; i < n; ++i)
                in[k][std::size_t(i)] = Input(from + i, k);
        ProcessData data;
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = n;
        // Without buses both counts are 0 while the pointers still name buffers, so only parameter
        // changes remain for the processor to take.
        data.numInputs = buses ? 1 : 0;
        data.numOutputs = buses ? 1 : 0;
        data.inputs = &in.bus;
        data.outputs = &out.bus;
        data.inputParameterChanges = &inputs;
        data.outputParameterChanges = &outputs;
        {
            // Allocations are counted only inside this scope, around process itself. Filling the
            // blocks and copying the result happen outside it.
            AllocationScope scope;
            EXPECT_EQ(processor->process(data), kResultOk);
            allocations += scope.Count();
        }
        inputs.Clear();
        std::vector<std::vector<float>> result;
        for (int c = 0; c < 8; ++c)
            result.push_back(out[c]);
        return result;
    }

    IPtr<CVTXOrbanix> processor;
    ListChanges inputs, outputs;
    long allocations = 0;
};

TEST(OrbanixProcessor, ProcessAllocatesNothingAfterARateChangeOrForALongBlock)
{
    Mixer mixer;
    // Turns the automatic mix on for all four outputs and routes channel k to output k % 4, so
    // each output mixes two channels.
    for (int j = 0; j < 4; ++j)
        mixer.Param(24 + j, 1.0);
    for (int k = 0; k < 8; ++k)
        mixer.Param(16 + k, double(k % 4) / 3.0);
    mixer.allocations = 0;
    long at = 0;
    for (int b = 0; b < 40; ++b, at += 512) {
        // Headroom drops to 3 dB halfway through the run.
        if (b == 20)
            mixer.Param(40, 0.0);
        mixer.Process(at, 512);
    }
    // A fourfold rate change with the same promise; the calls after it must still allocate
    // nothing.
    mixer.Setup(192000, 512);
    mixer.Process(at, 512);
    at += 512;
    mixer.Process(at, 10000);  // beyond the promise and the initial buffers
    // A solo on channel 0 after the long block.
    mixer.Param(8, 1.0);
    mixer.Process(at + 10000, 512);
    EXPECT_EQ(mixer.allocations, 0);
    // Meters were still reported, so the zero count covers the reporting path too.
    EXPECT_FALSE(mixer.outputs.queues[0]->points.empty());
}

TEST(OrbanixProcessor, ABlockLongerThanPromisedIsMixedWhole)
{
    // Runs once with separate output buffers and once with the output written over the input.
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace);
        Mixer plain;
        const auto out = plain.Process(0, 10000, true, inPlace);
        for (long i = 0; i < 10000; ++i) {
            float sum = 0.0f;
            for (int k = 0; k < 8; ++k)
                sum += 1.0f * Input(i, k);
            // An optimised build may add in another order: equal but for rounding.
            ASSERT_NEAR(out[0][std::size_t(i)], sum, 1e-5f) << "frame " << i;
            // The fifth bus channel must stay exactly 0, because default routing sends nothing
            // there.
            ASSERT_EQ(out[4][std::size_t(i)], 0.0f) << "frame " << i;
        }
    }

    // The automatic mix does not depend on how the host cuts the blocks.
    Mixer whole, cut;
    whole.Param(24, 1.0);
    cut.Param(24, 1.0);
    // 10240 frames is exactly 20 calls of 512, so both runs cover the same frames and must agree
    // sample for sample.
    const auto once = whole.Process(0, 10240);
    std::vector<float> joined;
    for (long at = 0; at < 10240; at += 512) {
        const auto part = cut.Process(at, 512);
        joined.insert(joined.end(), part[0].begin(), part[0].end());
    }
    EXPECT_EQ(once[0], joined);
}

TEST(OrbanixProcessor, ACallWithoutBusesTakesOnlyTheParameters)
{
    Mixer mixer;
    mixer.Param(0, 0.0);
    mixer.Param(40, 0.0);
    // The 2400 frames run without buses. The mute on channel 0 and the 3 dB headroom must still be
    // taken, but no meter point is reported.
    mixer.Process(0, 2400, false);
    EXPECT_TRUE(mixer.outputs.queues[0]->points.empty());
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(mixer.processor->Engine()->GetCore(j).GetHeadroomFactor(), Factor(3.0f));
    // The next call with buses starts again at frame 0. Output 0 lacks channel 0 because its mute
    // stayed.
    const auto out = mixer.Process(0, 512);
    for (long i = 0; i < 512; ++i) {
        float sum = 0.0f;
        for (int k = 1; k < 8; ++k)
            sum += 1.0f * Input(i, k);
        ASSERT_NEAR(out[0][std::size_t(i)], sum, 1e-5f) << "frame " << i;
    }
}

TEST(OrbanixProcessor, HeadroomReachesEveryCore)
{
    const struct {
        double normalized;
        float dB;
    } cases[] = {{0.0, 3.0f}, {1.0, 18.0f}, {0.6, 12.0f}};
    // Normalized values map linearly onto 3..18 dB: 0 gives 3, 1 gives 18, and 0.6 gives 3 +
    // 0.6·15 = 12.
    for (const auto& c : cases) {
        Mixer mixer;
        mixer.Param(40, c.normalized);
        // One short call is enough for the change to reach the cores.
        mixer.Process(0, 64);
        for (int j = 0; j < 4; ++j)
            EXPECT_FLOAT_EQ(mixer.processor->Engine()->GetCore(j).GetHeadroomFactor(), Factor(c.dB)) << c.dB << " " << j;
    }
}

}  // namespace

// Indicator settings from messages and restored state, and the saved state,
// while the audio thread mixes: the audio thread takes each request whole
// (also under ThreadSanitizer), and the state ends with the last request.
TEST(OrbanixProcessor, SettingsMessagesWhileTheAudioThreadMixes)
{
    IPtr<CVTXOrbanix> processor = IPtr<CVTXOrbanix>::adopt(new CVTXOrbanix);
    ASSERT_EQ(processor->initialize(&CVTXVST3Host::Instance()), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, 256, 48000};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    // The audio thread reads this on each loop; the main thread sets it to end the loop.
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        Block in(8, 256, 0.1f), out(8, 256);
        while (!stop.load()) {
            ListChanges none, outputs;
            ProcessData data;
            data.processMode = kRealtime;
            data.symbolicSampleSize = kSample32;
            data.numSamples = 256;
            data.numInputs = 1;
            data.numOutputs = 1;
            data.inputs = &in.bus;
            data.outputs = &out.bus;
            data.inputParameterChanges = &none;
            data.outputParameterChanges = &outputs;
            // The result is not checked; this thread only keeps process running alongside the
            // messages.
            processor->process(data);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    // Builds a set command for the indicator settings, serialises it and delivers it through
    // notify on the calling thread.
    auto send = [&](const std::string& data) {
        CVTXConfigMessage message(kGUIConnection, "Test", kOrbanixConfigAddress, "", CmdSet, data);
        std::string text;
        ASSERT_EQ(message.SerializeToString(text), 0);
        IPtr<IMessage> m = MakeVST3DataMessage(text);
        processor->notify(m.get());
    };
    std::string last;
    // The 300 requests cycle the rate through 1 to 5 and the count through 0 to 7, with sending
    // off on every third. Every fourth request goes through setState instead of a message. Counts
    // stay at 7 or below, the range a message may set.
    for (int i = 0; i < 300; ++i) {
        const std::string rate = std::to_string(1 + i % 5);
        const std::string count = std::to_string(i % 8);
        const std::string sending = i % 3 ? "<true />" : "<false />";
        const std::string text = "<dict><key>Update Rate</key><real>" + rate + "</real><key>Num2Indicate</key><integer>" +
                                 count + "</integer><key>AllowSending</key>" + sending + "</dict>";
        if (i % 4 == 0) {
            auto stream = IPtr<fwtest::ChunkStream>::adopt(new fwtest::ChunkStream(text));
            processor->setState(stream.get());
        } else {
            send(text);
        }
        auto saved = IPtr<fwtest::ChunkStream>::adopt(new fwtest::ChunkStream);
        // The state read right after each request must already show that request's rate and count,
        // whichever path carried it.
        ASSERT_EQ(processor->getState(saved.get()), kResultOk);
        last = saved->written;
        CVTXAMGainIndicatorsCfg read;
        ASSERT_EQ(read.getDictionary()->LoadFromString(last), 0) << last;
        EXPECT_EQ(read.updateRate, double(1 + i % 5));
        EXPECT_EQ(read.num2Indicate, i % 8);
    }
    // The audio thread is joined before terminate, so process never runs on a terminated
    // processor.
    stop = true;
    audio.join();
    processor->terminate();
}
