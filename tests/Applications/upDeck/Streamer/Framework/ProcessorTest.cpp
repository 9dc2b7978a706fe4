// The processor base: parameter points to the engine, the bus rules, the
// engine's reports into the output changes, process setup, bus arrangements
// and the state carried in 512-byte reads.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "FrameworkTestHost.h"
#include "FwTestPlugin.h"
#include "VTXDictionary.h"
#include "VTXGuardedPlugin.h"
#include "PluginHosting/VTXVST3HostObjects.h"

using namespace Veltrix;
using namespace vst3;
using namespace fwtest;
using kalxfw::CVTXFwTestProcessor;

namespace {

// Frames per test block; every buffer in this file, including the guarded test's block, uses this
// length.
constexpr int32 kFrames = 64;

// Each test gets a Carvelle processor initialized with the shared host. engine is read once after
// initialize, and every check in the test goes through that pointer.
class PluginProcessor : public testing::Test {
protected:
    void SetUp() override
    {
        processor = IPtr<CVTXFwTestProcessor>::adopt(new CVTXFwTestProcessor(kVTXCarvelleLibrary));
        ASSERT_EQ(processor->initialize(&CVTXVST3Host::Instance()), kResultOk);
        engine = processor->Engine();
    }
    void TearDown() override { processor->terminate(); }

    // One block with the given buses (8 channels each, input filled with 1.0).
    tresult Run(int32 inputs, int32 outputs, IParameterChanges* in, IParameterChanges* out)
    {
        // blocks own the sample memory, while ins and outs hold copies of their bus structs that
        // point into it, so blocks must stay alive through process and the read of lastOutput.
        std::vector<std::unique_ptr<Block>> blocks;
        std::vector<AudioBusBuffers> ins, outs;
        for (int32 i = 0; i < inputs; ++i) {
            blocks.push_back(std::make_unique<Block>(8, kFrames, 1.0f));
            ins.push_back(blocks.back()->bus);
        }
        for (int32 i = 0; i < outputs; ++i) {
            blocks.push_back(std::make_unique<Block>(8, kFrames));
            outs.push_back(blocks.back()->bus);
        }
        ProcessData data;
        data.numSamples = kFrames;
        data.numInputs = inputs;
        data.numOutputs = outputs;
        // Zero buses are passed as null arrays and never as a pointer into an empty vector.
        data.inputs = ins.empty() ? nullptr : ins.data();
        data.outputs = outs.empty() ? nullptr : outs.data();
        data.inputParameterChanges = in;
        data.outputParameterChanges = out;
        const tresult r = processor->process(data);
        // Keeps the first sample of the first channel of the first output; -1.0 marks a block that
        // had no output bus.
        lastOutput = outputs > 0 ? outs[0].channelBuffers32[0][0] : -1.0f;
        return r;
    }

    IPtr<CVTXFwTestProcessor> processor;
    kalxfw::CVTXFwTestEngine* engine = nullptr;
    float lastOutput = 0;
};

TEST_F(PluginProcessor, OnlyTheLastPointOfABlockReachesTheEngine)
{
    // Five queues: gain with two points, transport with one, elapsed whose reads fail, meter with
    // none, and echo added out of order. Only gain, transport and echo reach the engine, which
    // gives parameterCalls 3, and elapsed stays at 0.0.
    ListChanges in;
    ListQueue* gain = in.Add(kalxfw::kGain);
    int32 index = 0;
    gain->addPoint(0, 1.0, index);
    gain->addPoint(100, 0.0, index);
    ListQueue* transport = in.Add(kalxfw::kTransport);
    transport->addPoint(5, 0.5, index);
    ListQueue* unreadable = in.Add(kalxfw::kElapsed);
    unreadable->addPoint(0, 0.7, index);
    unreadable->unreadable = true;
    in.Add(kalxfw::kMeter);  // no points at all
    // A host that does not sort: the highest offset is the last point.
    ListQueue* echo = in.Add(kalxfw::kEcho);
    echo->addPoint(100, 0.3, index);
    echo->addPoint(0, 0.9, index);

    ASSERT_EQ(Run(1, 1, &in, nullptr), kResultOk);
    EXPECT_EQ(engine->parameterCalls, 3);
    // Echo's point at offset 100 wins over the point added after it at offset 0, so the engine
    // gets 0.3 and not 0.9.
    EXPECT_EQ(engine->lastValue[kalxfw::kEcho], 0.3);
    // Gain ends at 0.0 (offset 100); against an input of 1.0 this makes the block's first output
    // sample 0.0, as checked last.
    EXPECT_EQ(engine->lastValue[kalxfw::kGain], 0.0);
    EXPECT_EQ(engine->lastValue[kalxfw::kTransport], 0.5);
    EXPECT_EQ(engine->lastValue[kalxfw::kElapsed], 0.0);
    // The gain of the same block applies to its audio.
    EXPECT_EQ(lastOutput, 0.0f);
}

// One bus layout: audio says whether the engine processes this block's audio, reports whether
// pending reports go into the output changes.
struct BusCase {
    const char* name;
    int32 inputs;
    int32 outputs;
    bool audio;
    bool reports;
};

TEST_F(PluginProcessor, BusRulesDecideAudioAndReports)
{
    // Only exactly one input and one output bus run the engine's audio. Reports go out whenever
    // there is at least one output bus, whatever the number of inputs.
    const BusCase cases[] = {
        {"one in, one out", 1, 1, true, true},
        {"one in, two out", 1, 2, false, true},
        {"no output bus", 1, 0, false, false},
        {"no input bus", 0, 1, false, true},
        {"two in, one out", 2, 1, false, true},
    };
    for (const BusCase& c : cases) {
        // One report is pushed per round. A round that cannot deliver it drains it through the
        // follow-up block, so each round starts with exactly one report pending.
        ASSERT_TRUE(engine->reports.Push(kalxfw::kEcho, 0.75));
        const int processed = engine->processCalls;
        ListChanges out;
        ASSERT_EQ(Run(c.inputs, c.outputs, nullptr, &out), kResultOk) << c.name;
        EXPECT_EQ(engine->processCalls - processed, c.audio ? 1 : 0) << c.name;
        if (c.audio) {
            // With no parameter changes the audio passes through at 1.0, the value the input was
            // filled with.
            EXPECT_EQ(lastOutput, 1.0f) << c.name;
        }
        ASSERT_EQ(out.getParameterCount(), c.reports ? 1 : 0) << c.name;
        if (c.reports) {
            ASSERT_EQ(out.queues[0]->points.size(), 1u);
            EXPECT_EQ(out.queues[0]->getParameterId(), ParamID(kalxfw::kEcho));
            // A report goes out at sample offset 0 with the value that was pushed.
            EXPECT_EQ(out.queues[0]->points[0], std::make_pair(int32(0), 0.75)) << c.name;
        } else {
            // Not lost: it waits for a block that delivers reports.
            ListChanges later;
            Run(1, 1, nullptr, &later);
            EXPECT_EQ(later.getParameterCount(), 1) << c.name;
        }
    }
}

TEST_F(PluginProcessor, WithoutOutputChangesReportsWait)
{
    // The first block has no output changes list, so the report stays queued, and the next block
    // with a list delivers it.
    ASSERT_TRUE(engine->reports.Push(kalxfw::kEcho, 0.5));
    ASSERT_EQ(Run(1, 1, nullptr, nullptr), kResultOk);
    ListChanges out;
    ASSERT_EQ(Run(1, 1, nullptr, &out), kResultOk);
    ASSERT_EQ(out.getParameterCount(), 1);
    EXPECT_EQ(out.queues[0]->points[0].second, 0.5);
}

TEST_F(PluginProcessor, AMillionReportsFromAnotherThreadArriveExactlyOnce)
{
    // A producer thread pushes values 0 to 999999 and yields whenever Push refuses, then retries;
    // the test thread drains them block by block until all have arrived.
    constexpr int kReports = 1000000;
    std::thread producer([&] {
        for (int i = 0; i < kReports; ++i)
            while (!engine->reports.Push(kalxfw::kEcho, double(i)))
                std::this_thread::yield();
    });
    std::vector<int> seen(kReports, 0);
    int next = 0, outOfOrder = 0, received = 0;
    ListChanges out;
    while (received < kReports) {
        ASSERT_EQ(Run(1, 1, nullptr, &out), kResultOk);
        for (ListQueue* q : out.queues)
            for (const auto& point : q->points) {
                // Each value is its own index. seen counts deliveries per index, and outOfOrder
                // counts each point that does not follow the one before it; for example, 43 right
                // after 41 counts once.
                const int i = int(point.second);
                ASSERT_GE(i, 0);
                ASSERT_LT(i, kReports);
                ++seen[std::size_t(i)];
                outOfOrder += i != next;
                next = i + 1;
                ++received;
            }
        // The same list is reused for every block, so it is cleared after reading, or its points
        // would be counted again.
        out.Clear();
    }
    producer.join();
    // After join no more pushes can happen, so one more block must find nothing left.
    ListChanges rest;
    Run(1, 1, nullptr, &rest);
    EXPECT_EQ(rest.getParameterCount(), 0);
    int missing = 0, doubled = 0;
    for (int n : seen) {
        missing += n == 0;
        doubled += n > 1;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(doubled, 0);
    EXPECT_EQ(outOfOrder, 0);
}

TEST(PluginProcessorLifecycle, WithoutEngineProcessDoesNothing)
{
    // Never initialized, so there is no engine: process ignores the gain point and still answers
    // kResultOk, as does setupProcessing, while both state calls fail.
    auto processor = IPtr<CVTXFwTestProcessor>::adopt(new CVTXFwTestProcessor(kVTXCarvelleLibrary));
    ListChanges in;
    int32 index = 0;
    in.Add(kalxfw::kGain)->addPoint(0, 1.0, index);
    ProcessData data;
    data.numSamples = kFrames;
    data.inputParameterChanges = &in;
    EXPECT_EQ(processor->process(data), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, 256, 48000.0};
    EXPECT_EQ(processor->setupProcessing(setup), kResultOk);
    ChunkStream state("<dict />");
    EXPECT_EQ(processor->setState(&state), kResultFalse);
    EXPECT_EQ(processor->getState(&state), kResultFalse);
}

// engineRate and engineBlock are what the engine must hold after the call, whether or not the call
// succeeds.
struct SetupCase {
    const char* name;
    ProcessSetup setup;
    tresult result;
    double engineRate;
    int32 engineBlock;
};

TEST_F(PluginProcessor, SetupTellsTheEngineEveryTime)
{
    // Before any setup the engine holds the processor's initial rate and block size.
    EXPECT_EQ(engine->sampleRate, CVTXFwTestProcessor::kInitialRate);
    EXPECT_EQ(engine->blockSize, CVTXFwTestProcessor::kInitialBlock);
    // Every call reaches the engine, including a repeat and the refused 64-bit formats. A 64-bit
    // setup answers kResultFalse yet still passes the new rate of 96000 on to the engine.
    const SetupCase cases[] = {
        {"32-bit", {kRealtime, kSample32, 512, 48000.0}, kResultOk, 48000.0, 512},
        {"same again", {kRealtime, kSample32, 512, 48000.0}, kResultOk, 48000.0, 512},
        {"64-bit with a new rate", {kRealtime, kSample64, 512, 96000.0}, kResultFalse, 96000.0, 512},
        {"64-bit, same format", {kOffline, kSample64, 512, 96000.0}, kResultFalse, 96000.0, 512},
        {"new block size", {kRealtime, kSample32, 128, 96000.0}, kResultOk, 96000.0, 128},
    };
    // calls is raised once per case, so a case that skipped the engine fails the formatCalls
    // check.
    int calls = engine->formatCalls;
    for (const SetupCase& c : cases) {
        ProcessSetup setup = c.setup;
        EXPECT_EQ(processor->setupProcessing(setup), c.result) << c.name;
        EXPECT_EQ(engine->formatCalls, ++calls) << c.name;
        EXPECT_EQ(engine->sampleRate, c.engineRate) << c.name;
        EXPECT_EQ(engine->blockSize, c.engineBlock) << c.name;
    }
    EXPECT_EQ(processor->canProcessSampleSize(kSample32), kResultOk);
    EXPECT_EQ(processor->canProcessSampleSize(kSample64), kResultFalse);
}

TEST_F(PluginProcessor, RatesNoEngineRunsAtAreRefusedAndChangeNothing)
{
    ProcessSetup good{kRealtime, kSample32, 256, 48000.0};
    ASSERT_EQ(processor->setupProcessing(good), kResultOk);
    const int calls = engine->formatCalls;
    // Zero, negative, NaN and infinite rates are refused before the engine is told, and the stored
    // setup keeps the earlier 48000.
    for (double rate : {0.0, -44100.0, std::nan(""), HUGE_VAL}) {
        ProcessSetup setup{kRealtime, kSample32, 512, rate};
        EXPECT_EQ(processor->setupProcessing(setup), kResultFalse) << rate;
        EXPECT_EQ(engine->formatCalls, calls) << rate;
        EXPECT_EQ(processor->GetProcessSetup().sampleRate, 48000.0) << rate;
    }
}

// As a host gets the processor from the factory: guarded.
TEST(PluginProcessorGuard, ExceptionsBecomeErrorsAndAThrowingSetupStopsProcessing)
{
    IPtr<IAudioProcessor> processor = IPtr<IAudioProcessor>::adopt(static_cast<IAudioProcessor*>(
        VTXNewGuardedProcessor<CVTXFwTestProcessor>(kVTXCarvelleLibrary)));
    ASSERT_TRUE(processor);
    IPtr<IComponent> component = QueryInterface<IComponent>(processor.get());
    ASSERT_EQ(component->initialize(&CVTXVST3Host::Instance()), kResultOk);
    IPtr<IProcessContextRequirements> needs = QueryInterface<IProcessContextRequirements>(processor.get());
    ASSERT_TRUE(needs);
    // The guarded processor asks for no process context fields at all, an empty mask.
    EXPECT_EQ(needs->getProcessContextRequirements(), 0u);

    Block in(8, kFrames, 1.0f), out(8, kFrames);
    ProcessData data;
    data.numSamples = kFrames;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &in.bus;
    data.outputs = &out.bus;
    EXPECT_EQ(processor->process(data), kResultOk);

    // kThrowRate makes the test engine throw during setup, and the guard turns that into
    // kInternalError.
    ProcessSetup throwing{kRealtime, kSample32, kFrames, kalxfw::kThrowRate};
    EXPECT_EQ(processor->setupProcessing(throwing), kInternalError);
    // The engine may be half set up: nothing runs until a set-up succeeds.
    EXPECT_EQ(processor->process(data), kNotInitialized);
    ProcessSetup good{kRealtime, kSample32, kFrames, 48000.0};
    EXPECT_EQ(processor->setupProcessing(good), kResultOk);
    EXPECT_EQ(processor->process(data), kResultOk);

    ListChanges changes;
    int32 index = 0;
    changes.Add(kalxfw::kThrowParameter)->addPoint(0, 1.0, index);
    data.inputParameterChanges = &changes;
    // A point for kThrowParameter makes the engine throw inside process, and the guard answers
    // kInternalError.
    EXPECT_EQ(processor->process(data), kInternalError);
    component->terminate();
}

TEST_F(PluginProcessor, ArrangementsCannotBeChanged)
{
    struct Arrangements {
        std::vector<SpeakerArrangement> in, out;
    };
    // Four tries: the layout the buses already have, stereo, no buses at all, and one input
    // against two outputs. All four are refused, and afterwards both buses still report 0xFF with
    // 8 channels.
    const Arrangements tries[] = {{{0xFF}, {0xFF}}, {{SpeakerArr::kStereo}, {SpeakerArr::kStereo}}, {{}, {}},
                                  {{0x3}, {0x3, 0x3}}};
    // Taken by copy so that data() gives the non-const pointers setBusArrangements takes.
    for (Arrangements a : tries) {
        EXPECT_EQ(processor->setBusArrangements(a.in.data(), int32(a.in.size()), a.out.data(), int32(a.out.size())),
                  kResultFalse);
    }
    SpeakerArrangement arr = 0;
    ASSERT_EQ(processor->getBusArrangement(kInput, 0, arr), kResultOk);
    EXPECT_EQ(arr, 0xFFu);
    ASSERT_EQ(processor->getBusArrangement(kOutput, 0, arr), kResultOk);
    EXPECT_EQ(arr, 0xFFu);
    BusInfo info;
    ASSERT_EQ(processor->getBusInfo(kAudio, kOutput, 0, info), kResultOk);
    EXPECT_EQ(info.channelCount, 8);
}

// Builds a state text of exactly length bytes, provided length covers the 29-byte head and the
// 87-byte tail. Name letters cycle a to z until the tail fits, so for 1500 the name gets 1500 - 29
// - 87 = 1384 letters.
std::string StateText(std::size_t length)
{
    // Written back exactly so: every key of the record, set, in key order.
    std::string text = "<dict><key>Name</key><string>";
    const std::string head = text;
    const std::string tail = "</string><key>Count</key><integer>42</integer><key>Notes</key><string>n</string></dict>";
    for (std::size_t i = 0; text.size() + tail.size() < length; ++i)
        text += char('a' + i % 26);
    return text + tail;
}

TEST_F(PluginProcessor, StateGoesInAndOutIn512ByteReads)
{
    const std::string text = StateText(1500);
    ASSERT_EQ(text.size(), 1500u);
    // setState reads in requests of 512 until a read returns no bytes; asked records the sizes
    // requested, not the sizes delivered.
    ChunkStream in(text);
    ASSERT_EQ(processor->setState(&in), kResultOk);
    // 512, 512, 476, then the read that finds nothing.
    EXPECT_EQ(in.asked, (std::vector<int32>{512, 512, 512, 512}));
    EXPECT_EQ(engine->state.count, 42);
    EXPECT_TRUE(engine->lastStateHadText);

    ChunkStream out;
    ASSERT_EQ(processor->getState(&out), kResultOk);
    // getState writes the whole text in a single write, byte for byte as it was read, with no
    // trailing null.
    EXPECT_EQ(out.writes, 1);
    EXPECT_EQ(out.written, text);
    EXPECT_NE(out.written.back(), '\0');
}

struct StateCase {
    const char* name;
    std::string text;
    std::string name_;
    VTXLong count;
    bool loaded;
};

TEST_F(PluginProcessor, StateTextsAndTheirEffect)
{
    // Before each case the record holds Name "old", Count 5.
    const StateCase cases[] = {
        {"empty stream leaves the record", "", "old", 5, false},
        {"missing keys take the defaults", "<dict><key>Count</key><integer>9</integer></dict>", "", 9, true},
        // A text it cannot read is refused and leaves the record as it was.
        {"text that does not parse is refused", "<dict><key>Count</key", "old", 5, false},
        {"empty dict is refused", "<dict />", "old", 5, false},
        {"other keys only are refused", "<dict><key>Other</key><integer>1</integer></dict>", "old", 5, false},
    };
    for (const StateCase& c : cases) {
        engine->state.name = "old";
        engine->state.count = 5;
        // Reset before each case, so one case's result cannot depend on the case before it.
        engine->lastStateHadText = false;
        ChunkStream in(c.text);
        testing::internal::CaptureStderr();
        // A case counts as refused when the record must stay "old" and the text is not empty. The
        // empty stream keeps the record too, but answers kResultOk.
        const bool refused = c.name_ == "old" && !c.text.empty();
        EXPECT_EQ(processor->setState(&in), refused ? kResultFalse : kResultOk) << c.name;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(engine->state.name, c.name_) << c.name;
        EXPECT_EQ(engine->state.count, c.count) << c.name;
        EXPECT_EQ(engine->lastStateHadText, c.loaded) << c.name;
    }
    EXPECT_EQ(processor->setState(nullptr), kResultFalse);
    EXPECT_EQ(processor->getState(nullptr), kResultFalse);
}

TEST(PluginStateText, StopsAtAReadThatDeliversNothing)
{
    // A stream that answers success without bytes must not hold the reader.
    class Stuck final : public CVTXVST3Object<IBStream> {
    public:
        tresult read(void*, int32, int32* got) override
        {
            if (got)
                *got = 0;
            // Answers success with zero bytes until the 1000th read; reads equal to 1 afterwards
            // shows the reader stopped after the first empty read.
            return ++reads < 1000 ? kResultOk : kResultFalse;
        }
        tresult write(void*, int32, int32*) override { return kResultFalse; }
        tresult seek(int64, int32, int64*) override { return kResultFalse; }
        tresult tell(int64*) override { return kResultFalse; }
        int reads = 0;
    };
    Stuck stream;
    EXPECT_EQ(VTXReadStreamText(&stream), "");
    EXPECT_EQ(stream.reads, 1);
    EXPECT_EQ(VTXReadStreamText(nullptr), "");
}

}  // namespace
