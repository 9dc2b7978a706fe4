// The VST3 wrapper's rules, shown on a plug-in inside the test program whose
// shape each test chooses: opening, the audio path, side chains, parameters
// both ways, state transfer and the descriptions.

#include <gtest/gtest.h>

#include <thread>

#include <algorithm>

#include "FakeVst3PlugIn.h"
#include "PlugInEngine.h"
#include "Engine/VTXChainBuses.h"
#include "PluginHosting/VTXVST3PlugIn.h"

using namespace Veltrix;

namespace {

// Effect 0 of content 0. The wrapper and the GUI test module both sit at this address, so what the
// engine side reports for the effect reaches the GUI module.
const std::string kAddress = MakeEffectModuleAddress(0, 0);
// Default frame count for every bus, and Prepare's default buffer size; it is the 64 in the logged
// "setupProcessing inactive 64".
constexpr VTXLong kFrames = 64;

// Builds a float bus at 48000 Hz whose size and capacity are both the frame count, and fills every
// channel with one constant. With zero channels the loop does nothing and the bus stays empty.
VTXAudioBusPtr Bus(VTXLong channels, float value, VTXLong frames = kFrames)
{
    VTXAudioBusPtr bus(new CVTXAudioBus<float>(0, 48000.0));
    bus->SetChannels(channels, frames, frames);
    for (size_t c = 0; c < bus->GetChannelCount(); ++c)
        std::fill(bus->GetChannel(c).GetData(), bus->GetChannel(c).GetData() + frames, value);
    return bus;
}

// Reads one sample without a bounds check, so the frame must be below the bus's frame count. Tests
// read kFrames - 1 so that a plug-in touching only the first frames would be caught.
float At(const VTXAudioBusPtr& bus, size_t channel, VTXLong frame = 0)
{
    return bus->GetChannel(channel).GetData()[frame];
}

// A chain as a side-chain source: its input and output buses hold constants.
class FakeChain : public CVTXModule, public IVTXChainBuses {
public:
    // The address comes from the chain id, which lets the wrapper find this module by a side-chain
    // id. The input bus holds the negated constant and the output the constant. A sum such as 1 +
    // 70 for chain 7 therefore shows that the output bus is the one read.
    FakeChain(const boost::shared_ptr<IVTXController>& controller, VTXLong id, VTXLong channels, float value)
        : CVTXModule(controller, MakeChainConfigAddress(id), kEngineConnection), input(Bus(channels, -value)),
          output(Bus(channels, value))
    {
    }
    ~FakeChain() override { Shutdown(); }
    // Takes no configuration and always returns 0: the module only serves its two buses.
    int Initialize(CVTXSerializablePtr) override { return 0; }
    int ApplyConfig(CVTXSerializablePtr) override { return 0; }
    // Hands out the stored pointer, so the test can check after a block that the wrapper never
    // wrote into these buses.
    VTXAudioBusPtr GetInputBus() const override { return input; }
    VTXAudioBusPtr GetOutputBus() const override { return output; }

    VTXAudioBusPtr input;
    VTXAudioBusPtr output;
};

// The engine side with one wrapper over the fake plug-in at effect 0 of
// content 0, and a GUI module at the same address.
struct Wrapper : PlugInEngine {
    // The record the wrapper is bound to by Initialize. Tests change it and then call ApplyConfig,
    // or read back the values the wrapper wrote into it.
    boost::shared_ptr<CVTXEffectModuleCfg> effect{new CVTXEffectModuleCfg()};
    std::unique_ptr<TestModule> gui;
    boost::shared_ptr<CVTXVST3PlugIn> plugIn;
    // Result of Open: 0 when the named class was opened, 1 when it was refused. It stays -1 only
    // until the constructor has run.
    int opened = -1;

    // The fake is reset with this set-up before anything is created, so each test starts from a
    // clean log. The file path is set before Initialize and Open, and the opened plug-in's details
    // are then written into the record, including that path.
    explicit Wrapper(const fakevst3::Setup& setup = fakevst3::Setup(), const std::string& className = "Fake")
        : PlugInEngine(false)
    {
        fakevst3::Reset(setup);
        effect->setDefaults();
        effect->name = className;
        gui.reset(new TestModule(sides.gui, kAddress));
        // The fake's Entry is given as the entry point, so Open searches the fake's class list for
        // className instead of a bundle on disk.
        plugIn.reset(new CVTXVST3PlugIn(nullptr, &fakevst3::Entry, Controller(), kAddress, kEngineConnection));
        plugIn->SetFilePath("/plugins/Fake.vst3");
        plugIn->Initialize(effect);
        opened = plugIn->Open(className);
    }
    // The wrapper goes first, while the GUI module at its address still exists.
    ~Wrapper()
    {
        plugIn.reset();
        gui.reset();
    }

    // Returns SetAudioProperties' result: 0 once set up, 1 when nothing was opened. Each call runs
    // the full cycle seen in the logs: stop processing, go inactive, set up with this buffer size,
    // activate buses, go active, read latency, start processing.
    int Prepare(VTXLong frames = kFrames)
    {
        CVTXAudioPropertiesCfg properties;
        properties.setDefaults();
        properties.sampleRate = 48000.0;
        properties.bufferSize = frames;
        return plugIn->SetAudioProperties(properties);
    }
    // One parameter entry per value, as the plug-in host makes them.
    void Entries(std::initializer_list<double> values)
    {
        // Replaces every entry, so the index of a value is its position in the list. In the fake's
        // default set-up, index 0 is parameter id 100 and index 1 is id 200.
        effect->parameters.clear();
        for (double v : values) {
            boost::shared_ptr<CVTXAudioParameterCfg> p(new CVTXAudioParameterCfg());
            p->setDefaults();
            p->value = v;
            // Writable entries are the ones ApplyConfig and Initialize send back to the plug-in.
            p->readOnly = false;
            effect->parameters.push_back(p);
        }
    }
    // The index must exist in the record; it is not checked here.
    double Value(size_t index) { return effect->GetParameter(index)->value; }
    // The parameter points the fake saw in its most recent process call. It is empty both when no
    // block has been logged and when the last block carried no changes.
    std::vector<std::pair<vst3::ParamID, double>> LastBlock()
    {
        auto& blocks = fakevst3::Log().blocks;
        return blocks.empty() ? std::vector<std::pair<vst3::ParamID, double>>() : blocks.back();
    }
    // One in-place block on a two-channel bus. Input and output are the same buffer, as in the
    // chain's own processing.
    void Block(float value = 1.0f)
    {
        VTXAudioBusPtr bus = Bus(2, value);
        plugIn->Process(bus.get(), bus.get());
    }
};

using Points = std::vector<std::pair<vst3::ParamID, double>>;

TEST(VST3Wrapper, OpensOnlyTheAudioModuleClassOfThatExactName)
{
    // A controller class with the audio class's name: its name matches, but its category does not.
    fakevst3::ClassDesc controllerClass{"Fake"};
    controllerClass.category = vst3::kVstComponentControllerClass;
    fakevst3::Setup single;
    single.singleComponent = true;
    fakevst3::Setup noPoint;
    noPoint.controllerPoint = false;
    fakevst3::Setup notAudio;
    notAudio.classes = {controllerClass};

    const struct {
        const char* what;
        fakevst3::Setup setup;
        std::string name;
        int result;
        const char* sdkVersion;
    } cases[] = {
        {"the class", fakevst3::Setup(), "Fake", 0, "VST 3.6.14"},
        {"another case", fakevst3::Setup(), "fake", 1, "N/A"},
        {"a longer name", fakevst3::Setup(), "Fake ", 1, "N/A"},
        {"not an audio module class", notAudio, "Fake", 1, "N/A"},
        {"a component that is its own controller", single, "Fake", 1, "VST 3.6.14"},
        {"a controller without a connection point", noPoint, "Fake", 1, "VST 3.6.14"},
    };
    // The sdkVersion column tells the two kinds of failure apart. "N/A" means no class of that
    // name was found. A version means the class was found but refused, either because the
    // component is its own controller or because it has no connection point.
    for (const auto& c : cases) {
        Wrapper w(c.setup, c.name);
        EXPECT_EQ(w.opened, c.result) << c.what;
        EXPECT_EQ(w.plugIn->GetName(), c.name) << c.what;
        EXPECT_EQ(w.effect->sdkVersion, c.sdkVersion) << c.what;
        // The vendor version follows the same rule: "N/A" only when the class was not found.
        EXPECT_EQ(w.effect->vendorVersion, std::string(c.sdkVersion) == "N/A" ? "N/A" : "2.0.0") << c.what;
        EXPECT_EQ(w.effect->vendor, "Fake Vendor") << c.what;
        EXPECT_EQ(w.effect->category, "Effect") << c.what;
        EXPECT_EQ(w.effect->filePath, "/plugins/Fake.vst3") << c.what;
        // After a refused open, count, value, preparation and readiness must all report failure
        // rather than reach a half-made instance.
        if (c.result != 0) {
            // Nothing of the instance is left to answer.
            double v = 0;
            EXPECT_EQ(w.plugIn->GetParameterCount(), 0) << c.what;
            EXPECT_EQ(w.plugIn->GetParameter(0, &v), 1) << c.what;
            EXPECT_EQ(w.Prepare(), 1) << c.what;
            EXPECT_FALSE(w.plugIn->IsReady()) << c.what;
        }
    }
}

TEST(VST3Wrapper, SetUpAndArrangementsOnlyWhileTheComponentIsInactive)
{
    fakevst3::Setup setup;
    setup.inputs = {2, 2};
    // The second input bus is an aux bus; its activation is the "activateBus 0 1 1" entry in the
    // logs below.
    Wrapper w(setup);
    ASSERT_EQ(w.opened, 0);
    auto& log = fakevst3::Log();
    log.calls.clear();
    // The first set-up finds the component inactive, so the log starts directly with
    // setupProcessing and never with setProcessing 0.
    ASSERT_EQ(w.Prepare(), 0);
    EXPECT_TRUE(w.plugIn->IsReady());
    EXPECT_EQ(log.calls, (std::vector<std::string>{"setupProcessing inactive 64", "activateBus 0 1 1", "setActive 1",
                                                    "getLatencySamples active", "setProcessing 1"}));

    // The set-up again: processing stops and the component goes inactive first.
    log.calls.clear();
    // A new buffer size of 128 forces the whole cycle again; set-up is only ever called while the
    // component is inactive.
    ASSERT_EQ(w.Prepare(128), 0);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"setProcessing 0", "setActive 0", "setupProcessing inactive 128",
                                                    "activateBus 0 1 1", "setActive 1", "getLatencySamples active",
                                                    "setProcessing 1"}));

    // The arrangement values follow SpeakerArrangementForChannels: 3 is two channels, 524288
    // (0x80000) is one channel and 63 (0x3F) is six.
    const struct {
        std::vector<VTXLong> inputs;
        std::vector<VTXLong> outputs;
        const char* arrangement;  // nullptr: none sent
    } mappings[] = {
        {{0, 1}, {0, 1}, "setBusArrangements 3 3"},  // the first one is always sent
        {{4, 5}, {0, 1}, nullptr},                   // same counts
        {{0, -1, 1}, {0, 1}, nullptr},               // -1 carries no channel
        {{0}, {0, 1}, "setBusArrangements 524288 3"},
        {{0, 1, 2, 3, 4, 5}, {0}, "setBusArrangements 63 524288"},
    };
    // Every mapping restarts the component. New arrangements, followed by new bus activations, are
    // sent only when the input or output channel count changes. Counting {0, -1, 1} gives two
    // channels, the same as {0, 1}.
    for (const auto& m : mappings) {
        log.calls.clear();
        w.plugIn->SetChannelMapping(m.inputs, m.outputs);
        std::vector<std::string> expected = {"setProcessing 0", "setActive 0"};
        if (m.arrangement)
            expected.insert(expected.end(), {m.arrangement, "activateBus 0 1 1"});  // buses made again
        expected.insert(expected.end(), {"setActive 1", "getLatencySamples active", "setProcessing 1"});
        EXPECT_EQ(log.calls, expected) << (m.arrangement ? m.arrangement : "no arrangement");
        EXPECT_TRUE(w.plugIn->IsReady());
    }
    // processedInactive counts process calls the fake got while it was inactive; none must have
    // arrived during all the cycles above.
    w.Block();
    EXPECT_EQ(log.processedInactive, 0);
}

TEST(VST3Wrapper, FollowsTheRunningStateOfTheAudioDriver)
{
    Wrapper w;
    ASSERT_EQ(w.Prepare(), 0);
    auto& log = fakevst3::Log();
    // The driver's running flag lives in the application's preferences. OnModuleUpdate with the
    // host's address makes the wrapper read it again.
    CVTXASIOCfg& asio = w.app->Preferences().ASIOHost();

    asio.running = false;
    w.plugIn->OnModuleUpdate(kASIOHostAddress);
    // A stopped driver makes the component inactive and the wrapper not ready. The block that
    // follows passes without a process call.
    EXPECT_FALSE(log.active);
    EXPECT_FALSE(w.plugIn->IsReady());
    w.Block();
    EXPECT_EQ(log.processCalls.load(), 0);

    // When the driver runs again, the wrapper goes active and processing again without another
    // Prepare. Exactly one call then reaches the plug-in, and none of it while inactive.
    asio.running = true;
    w.plugIn->OnModuleUpdate(kASIOHostAddress);
    EXPECT_TRUE(log.active);
    EXPECT_TRUE(log.processing);
    w.Block();
    EXPECT_EQ(log.processCalls.load(), 1);
    EXPECT_EQ(log.processedInactive, 0);
}

TEST(VST3Wrapper, SpeakerArrangementForChannels)
{
    const struct {
        VTXLong channels;
        vst3::SpeakerArrangement arrangement;
    } cases[] = {
        {1, 0x80000}, {2, 0x3},      {3, 0x103},    {4, 0x33},    {5, 0x3B},   {6, 0x3F},
        {7, 0x63B},   {8, 0x63F},    {9, 0x73F},    {10, 0x3FF},  {11, 0x7FF}, {12, 0x6F03F},
        {13, 0x1FFF}, {14, 0x6F0FF}, {15, 0x7FFF},  {16, 0xFFFF}, {63, (vst3::SpeakerArrangement(1) << 63) - 1},
        {64, ~vst3::SpeakerArrangement(0)}, {0, 0}, {65, 0},       {-1, 0},
    };
    // Counts from 1 to 64 map to masks: for example 6 gives 0x3F and 63 gives the lowest 63 bits
    // set. 0, 65 and -1 give 0.
    for (const auto& c : cases)
        EXPECT_EQ(CVTXVST3PlugIn::SpeakerArrangementForChannels(c.channels), c.arrangement) << c.channels;
}

TEST(VST3Wrapper, BypassCopiesTheInputAndKeepsChangesForLater)
{
    Wrapper w;
    w.Entries({0.0, 0.0});
    ASSERT_EQ(w.Prepare(), 0);
    auto& log = fakevst3::Log();

    // 0.5 already counts as bypass on, and the record takes it at once.
    EXPECT_EQ(w.plugIn->SetParameter("", kEffectParameterBypass, 0.5), 0);
    EXPECT_TRUE(w.effect->bypass == true);
    // A change made while bypassed is kept, not dropped; it is delivered as id 100 with 0.7 in the
    // first block after bypass is switched off.
    EXPECT_EQ(w.plugIn->SetParameter("", 0, 0.7), 0);

    // With separate buffers, bypass copies the input over the output, so out's 9.0 becomes 0.25.
    // In place, the buffer is left as it was.
    VTXAudioBusPtr in = Bus(2, 0.25f), out = Bus(2, 9.0f), shared = Bus(2, 0.5f);
    w.plugIn->Process(in.get(), out.get());
    w.plugIn->Process(shared.get(), shared.get());
    for (size_t c = 0; c < 2; ++c) {
        EXPECT_EQ(At(out, c, kFrames - 1), 0.25f);
        EXPECT_EQ(At(shared, c, kFrames - 1), 0.5f);
    }
    EXPECT_EQ(log.processCalls.load(), 0);

    EXPECT_EQ(w.plugIn->SetParameter("", kEffectParameterBypass, 0.0), 0);
    EXPECT_TRUE(w.effect->bypass == false);
    w.Block();
    EXPECT_EQ(log.processCalls.load(), 1);
    EXPECT_EQ(w.LastBlock(), (Points{{100, 0.7}}));
    EXPECT_DOUBLE_EQ(w.Value(0), 0.7);
}

TEST(VST3Wrapper, AFailedProcessCallGetsTheSameChangesAgain)
{
    fakevst3::Setup setup;
    // Every process call fails until the set-up is changed below.
    setup.processResult = vst3::kResultFalse;
    Wrapper w(setup);
    ASSERT_EQ(w.Prepare(), 0);
    w.plugIn->SetParameter("", 0, 0.4);
    w.Block();
    w.Block();
    fakevst3::Current().processResult = vst3::kResultOk;
    w.Block();
    w.Block();
    const auto& blocks = fakevst3::Log().blocks;
    // The change to 0.4 is sent with each failed call and with the first successful one (blocks 0
    // to 2). Only after a success is the list emptied, so block 3 carries nothing.
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0], (Points{{100, 0.4}}));
    EXPECT_EQ(blocks[1], (Points{{100, 0.4}}));
    EXPECT_EQ(blocks[2], (Points{{100, 0.4}}));
    EXPECT_EQ(blocks[3], Points());
}

TEST(VST3Wrapper, AuxiliaryInputsReadChainsInAscendingId)
{
    fakevst3::Setup setup;
    // Main input plus two aux buses, two channels each.
    setup.inputs = {2, 2, 2};
    Wrapper w(setup);
    // Chains 3 and 7 are stereo; chain 5 is mono, so one of its aux channels has no source.
    FakeChain three(w.Controller(), 3, 2, 3.0f), seven(w.Controller(), 7, 2, 7.0f), mono(w.Controller(), 5, 1, 5.0f);
    ASSERT_EQ(w.Prepare(), 0);

    // Output = main + 10 x aux 1 + 100 x aux 2 per channel. A channel left
    // on the wrapper's own buffer is marked silent; outputs never are.
    const struct {
        // Chain ids as written in the record. They are read in ascending order, and unknown ids
        // and any beyond the second aux bus are skipped. For example {7, 3} puts chain 3 on aux 1
        // (+30) and chain 7 on aux 2 (+700).
        std::vector<VTXLong> ids;
        float channel0;
        float channel1;
        // One bit per channel: 3 marks both channels silent and 2 marks only channel 1.
        std::vector<vst3::uint64> silence;  // per input bus
    } cases[] = {
        {{7, 3}, 1 + 30 + 700, 1 + 30 + 700, {0, 0, 0}},
        {{7}, 1 + 70, 1 + 70, {0, 0, 3}},           // aux 2 reads the wrapper's own silent buffer
        {{9, 7}, 1 + 70, 1 + 70, {0, 0, 3}},        // no chain 9
        {{7, 7, 3}, 1 + 30 + 700, 1 + 30 + 700, {0, 0, 0}},
        {{5, 7}, 1 + 50 + 700, 1 + 700, {0, 2, 0}},  // chain 5 has one channel
        {{}, 1, 1, {0, 3, 3}},
    };
    auto& log = fakevst3::Log();
    for (const auto& c : cases) {
        w.effect->inputSideChainIDs = c.ids;
        // The new side-chain list takes effect through ApplyConfig; no new Prepare is needed.
        w.plugIn->ApplyConfig(w.effect);
        VTXAudioBusPtr bus = Bus(2, 1.0f);
        w.plugIn->Process(bus.get(), bus.get());
        EXPECT_EQ(At(bus, 0, kFrames - 1), c.channel0) << c.ids.size();
        EXPECT_EQ(At(bus, 1, kFrames - 1), c.channel1) << c.ids.size();
        EXPECT_EQ(log.inputSilence, c.silence) << c.ids.size();
        // The wrapper never marks an output bus silent, whatever its inputs were.
        EXPECT_EQ(log.outputSilenceGiven, 0u) << c.ids.size();
    }
    // The chains' buses are read, never written.
    EXPECT_EQ(At(three.output, 0), 3.0f);
    EXPECT_EQ(At(seven.output, 1), 7.0f);
}

// Main channels the chain does not carry are read as silence, however the
// plug-in uses them: one that writes sound there does not hear it back.
TEST(VST3Wrapper, ChannelsTheChainDoesNotCarryStaySilent)
{
    fakevst3::Setup setup;
    // Four-channel main buses, while the chain below carries only two channels.
    setup.inputs = {4, 4};
    setup.outputs = {4};
    Wrapper w(setup);
    // A four-channel chain on the aux bus, so its sound reaches all four outputs, including the
    // two the main chain lacks.
    FakeChain seven(w.Controller(), 7, 4, 7.0f);
    ASSERT_EQ(w.Prepare(), 0);
    auto& log = fakevst3::Log();
    const struct {
        const char* name;
        std::vector<VTXLong> ids;
        float carried;  // what the chain's two channels hold after the block
    } cases[] = {
        {"silence out", {}, 1},
        {"sound out", {7}, 1 + 70},  // aux 7 reaches every output channel
    };
    for (const auto& c : cases) {
        w.effect->inputSideChainIDs = c.ids;
        w.plugIn->ApplyConfig(w.effect);
        // Three blocks, so that sound written to output channels 2 and 3 in one block would show
        // up in the next if those channels were fed back. Each block must still read 1 or 71 and
        // mark channels 2 and 3 (0b1100) silent.
        for (int block = 0; block < 3; ++block) {
            VTXAudioBusPtr bus = Bus(2, 1.0f);
            w.plugIn->Process(bus.get(), bus.get());
            EXPECT_EQ(At(bus, 0, kFrames - 1), c.carried) << c.name;
            EXPECT_EQ(At(bus, 1, kFrames - 1), c.carried) << c.name;
            ASSERT_FALSE(log.inputSilence.empty()) << c.name;
            EXPECT_EQ(log.inputSilence[0], 0b1100u) << c.name;
        }
        // soundMarkedSilent counts input channels flagged silent that held sound; it must stay 0.
        EXPECT_EQ(log.soundMarkedSilent, 0) << c.name;
    }
}

TEST(VST3Wrapper, OutputValuesGoToTheUserInterfaceByIndex)
{
    fakevst3::Setup setup;
    // Id 200 is engine index 1 and is reported. Id 999 matches no parameter, so only one entry
    // reaches the GUI module.
    setup.reports = {{200, 0.9}, {999, 0.1}};
    Wrapper w(setup);
    // Would receive what the engine side queues for the address.
    TestModule spy(w.sides.engine, kAddress, false);
    ASSERT_EQ(w.Prepare(), 0);

    w.Block();
    w.sides.Drain();
    // The value goes out as connection, index and value text to the GUI side only. The engine-side
    // spy at the same address gets nothing, and the controller is told the new value too.
    EXPECT_EQ(w.gui->parameters, (std::vector<std::string>{"Engine Connection,1,0.900000"}));
    EXPECT_TRUE(spy.parameters.empty());
    EXPECT_DOUBLE_EQ(fakevst3::Log().controllerValues[200], 0.9);

    // Reported once: the list is emptied after each block.
    w.gui->parameters.clear();
    // With the fake reporting nothing, nothing more arrives: a value is reported only in the block
    // that produced it.
    fakevst3::Current().reports.clear();
    w.Block();
    w.sides.Drain();
    EXPECT_TRUE(w.gui->parameters.empty());
}

TEST(VST3Wrapper, EngineIndexesMapToThePlugInsParameterIds)
{
    Wrapper w;
    w.Entries({0.0, 0.0});
    ASSERT_EQ(w.Prepare(), 0);
    auto& log = fakevst3::Log();

    // Index 1 becomes id 200. The value reaches the controller and the record at once, and the
    // plug-in in the next block.
    EXPECT_EQ(w.plugIn->SetParameter("", 1, 0.3), 0);
    EXPECT_DOUBLE_EQ(log.controllerValues[200], 0.3);
    EXPECT_DOUBLE_EQ(w.Value(1), 0.3);
    double v = 0;
    EXPECT_EQ(w.plugIn->GetParameter(1, &v), 0);
    EXPECT_DOUBLE_EQ(v, 0.3);
    w.Block();
    EXPECT_EQ(w.LastBlock(), (Points{{200, 0.3}}));

    // No such parameter; 100003 is an index like any other here.
    EXPECT_EQ(w.plugIn->SetParameter("", 2, 0.5), 1);
    // Out-of-range indexes and this special index fail with 1, and no point is queued for the next
    // block.
    EXPECT_EQ(w.plugIn->SetParameter("", kEffectParameterProgram, 0.5), 1);
    EXPECT_EQ(w.plugIn->GetParameter(2, &v), 1);
    w.Block();
    EXPECT_EQ(w.LastBlock(), Points());

    // A record with fewer entries: the plug-in still takes the value.
    w.Entries({});
    // The plug-in has a parameter at index 0 even though the record does not, so the value reaches
    // the controller and the record stays empty.
    EXPECT_EQ(w.plugIn->SetParameter("", 0, 0.6), 0);
    EXPECT_DOUBLE_EQ(log.controllerValues[100], 0.6);
    EXPECT_TRUE(w.effect->parameters.empty());

    // Solo is kept only in the record and is accepted with 0.
    EXPECT_EQ(w.plugIn->SetParameter("", kEffectParameterSolo, 1.0), 0);
    EXPECT_TRUE(w.effect->solo == true);
}

TEST(VST3Wrapper, ProcessingOffKeepsThePlugInUncalled)
{
    Wrapper w;
    ASSERT_EQ(w.Prepare(), 0);
    auto& log = fakevst3::Log();
    // Processing off skips the process call and leaves the buffer as it was.
    EXPECT_EQ(w.plugIn->SetParameter("", kEffectParameterProcessing, 0.0), 0);
    EXPECT_TRUE(w.effect->processing == false);
    VTXAudioBusPtr bus = Bus(2, 0.5f);
    w.plugIn->Process(bus.get(), bus.get());
    EXPECT_EQ(log.processCalls.load(), 0);
    EXPECT_EQ(At(bus, 0), 0.5f);
    // The component is not deactivated for this; switching processing back on therefore needs no
    // new set-up.
    EXPECT_TRUE(log.active);  // never switched from a parameter message

    EXPECT_EQ(w.plugIn->SetParameter("", kEffectParameterProcessing, 1.0), 0);
    EXPECT_TRUE(w.effect->processing == true);
    w.Block();
    EXPECT_EQ(log.processCalls.load(), 1);
}

TEST(VST3Wrapper, ParameterPropertiesInPlainValues)
{
    const int32_t readOnly = vst3::ParameterInfo::kIsReadOnly;
    fakevst3::Setup setup;
    // Each entry gives id, name, plain minimum and maximum, step count, normalized default and
    // flags.
    setup.params = {
        {1, "Continuous", 0.0, 1.0, 0, 0.5},
        {2, "Symmetric", -12.0, 12.0, 4, 0.5},
        {3, "Offset", 20.0, 100.0, 4, 0.25},
        {4, "Meter", 0.0, 1.0, 0, 0.0, readOnly},
    };
    Wrapper w(setup);
    ASSERT_EQ(w.opened, 0);
    const struct {
        const char* name;
        double min;
        double max;
        double step;
        double defaultValue;
        bool readOnly;
    } cases[] = {
        {"Continuous", 0.0, 1.0, kVTXUnsetDouble, 0.5, false},
        {"Symmetric", -12.0, 12.0, 6.0, 0.0, false},
        {"Offset", 20.0, 100.0, 20.0, 40.0, false},  // the whole range over the steps
        {"Meter", 0.0, 1.0, kVTXUnsetDouble, 0.0, true},
    };
    ASSERT_EQ(w.plugIn->GetParameterCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const auto& c = cases[i];
        boost::shared_ptr<CVTXAudioParameterCfg> p(new CVTXAudioParameterCfg());
        ASSERT_EQ(w.plugIn->GetParameterProperties(i, p), 0) << c.name;
        EXPECT_EQ(p->name, c.name);
        EXPECT_EQ(p->shortName, std::string(1, c.name[0]));
        EXPECT_EQ(w.plugIn->GetParameterName(i, 0), c.name);
        EXPECT_DOUBLE_EQ(p->minValue, c.min) << c.name;
        EXPECT_DOUBLE_EQ(p->maxValue, c.max) << c.name;
        EXPECT_EQ(p->step, c.step) << c.name;
        EXPECT_DOUBLE_EQ(p->defaultValue, c.defaultValue) << c.name;
        EXPECT_EQ(p->units, std::vector<std::string>{"dB"}) << c.name;
        EXPECT_TRUE(p->readOnly == c.readOnly) << c.name;
    }
    boost::shared_ptr<CVTXAudioParameterCfg> beyond(new CVTXAudioParameterCfg());
    // An index past the last parameter fails with 1 and gives an empty name.
    EXPECT_EQ(w.plugIn->GetParameterProperties(4, beyond), 1);
    EXPECT_EQ(w.plugIn->GetParameterName(4, 0), "");
}

TEST(VST3Wrapper, StoredValuesAndStateOfThePlugIn)
{
    fakevst3::Setup setup;
    setup.params = {{100, "A"}, {200, "B", 0.0, 1.0, 0, 0.25, 0x400}};
    Wrapper w(setup);
    ASSERT_EQ(w.opened, 0);
    auto& log = fakevst3::Log();
    // The controller reports 0.9 for both ids, yet the flagged one answers with its default.
    log.controllerValues = {{100, 0.9}, {200, 0.9}};

    // Flag 0x400: the default is reported, not the current value.
    std::vector<double> values;
    ASSERT_EQ(w.plugIn->GetParameters(&values), 0);
    EXPECT_EQ(values, (std::vector<double>{0.9, 0.25}));

    // Entries beyond the plug-in's parameters are stored as 0.0; the state is
    // read in 512-byte chunks until a read finds nothing.
    for (int32_t size : {0, 1, 511, 512, 1000, 1024, 1500}) {
        fakevst3::Current().stateSize = size;
        w.Entries({0.5, 0.5, 0.5, 0.5});
        // Three stale bytes that must be replaced, not appended to: the size must equal the
        // plug-in's afterwards.
        w.effect->state.assign(3, 'x');
        ASSERT_EQ(w.plugIn->StoreState(), 0) << size;
        ASSERT_EQ(w.effect->state.size(), static_cast<size_t>(size));
        for (int32_t i = 0; i < size; i += 97)
            EXPECT_EQ(static_cast<unsigned char>(w.effect->state[static_cast<size_t>(i)]), i & 0xFF) << size;
        // StoreState also writes the parameter values back: 0.9 and the flagged default 0.25, and
        // 0.0 for the two entries the plug-in lacks.
        EXPECT_EQ(w.Value(0), 0.9);
        EXPECT_EQ(w.Value(1), 0.25);
        EXPECT_EQ(w.Value(2), 0.0);
        EXPECT_EQ(w.Value(3), 0.0);
    }
}

TEST(VST3Wrapper, StateBytesReachComponentAndControllerAsStored)
{
    fakevst3::Reset();
    auto& log = fakevst3::Log();
    boost::shared_ptr<CVTXEffectModuleCfg> effect(new CVTXEffectModuleCfg());
    effect->setDefaults();
    // The state is in the record before Open, so opening itself must restore it.
    effect->state.assign(1300, 'k');
    PlugInEngine engine(false);
    CVTXVST3PlugIn plugIn(nullptr, &fakevst3::Entry, engine.Controller(), kAddress, kEngineConnection);
    plugIn.Initialize(effect);
    ASSERT_EQ(plugIn.Open("Fake"), 0);
    EXPECT_EQ(log.componentStateSizes, std::vector<int32_t>{1300});
    // The controller reads the component's bytes as such, after the component.
    EXPECT_TRUE(log.controllerStateSizes.empty());
    ASSERT_EQ(log.controllerComponentStates.size(), 1u);
    EXPECT_EQ(log.controllerComponentStates[0], log.componentStates[0]);
    EXPECT_EQ(log.controllerComponentStates[0], std::vector<char>(1300, 'k'));

    // An empty state is still handed over, as an empty stream.
    effect->state.clear();
    // ApplyConfig restores again, and an empty record still makes a call with size 0.
    plugIn.ApplyConfig(effect);
    EXPECT_EQ(log.componentStateSizes, (std::vector<int32_t>{1300, 0}));
    EXPECT_TRUE(log.controllerStateSizes.empty());
    ASSERT_EQ(log.controllerComponentStates.size(), 2u);
    EXPECT_TRUE(log.controllerComponentStates[1].empty());
    // Each time the component first, then the controller.
    std::vector<std::string> order;
    for (const std::string& c : log.calls)
        if (c.find("setState") != std::string::npos || c.find("setComponentState") != std::string::npos)
            order.push_back(c);
    EXPECT_EQ(order, (std::vector<std::string>{"component setState 1300", "controller setComponentState 1300",
                                               "component setState 0", "controller setComponentState 0"}));

    // Without a record nothing is stored or restored.
    CVTXVST3PlugIn unbound(nullptr, &fakevst3::Entry, engine.Controller(), MakeEffectModuleAddress(0, 1),
                           kEngineConnection);
    EXPECT_EQ(unbound.StoreState(), 1);
    EXPECT_EQ(unbound.RestoreState(), 1);
}

// What a plug-in asks of its host through the handler it is given at
// opening: a new latency is read after the component is active again, the
// buses are made again for new I/O, and the record takes changed values.
TEST(VST3Wrapper, RestartRequestsAreActedOn)
{
    fakevst3::Setup setup;
    // The plug-in's latency before any restart request.
    setup.latency = 32;
    setup.inputs = {2, 2};  // the aux bus shows when the buses are made again
    Wrapper w(setup);
    ASSERT_EQ(w.opened, 0);
    w.Entries({0.5, 0.5});
    ASSERT_EQ(w.Prepare(), 0);
    EXPECT_EQ(w.plugIn->GetLatencySamples(), 32u);
    auto& log = fakevst3::Log();
    // The fake keeps the handler the wrapper gave it, so the test can act as the plug-in asking
    // its host.
    vst3::IComponentHandler* handler = log.handler;
    ASSERT_NE(handler, nullptr);

    fakevst3::Current().latency = 480;
    log.calls.clear();
    // A latency change cycles the component without a new set-up or new buses, and reads the
    // latency again once active: 32 becomes 480.
    EXPECT_EQ(handler->restartComponent(vst3::kLatencyChanged), vst3::kResultOk);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"setProcessing 0", "setActive 0", "setActive 1",
                                                    "getLatencySamples active", "setProcessing 1"}));
    EXPECT_EQ(w.plugIn->GetLatencySamples(), 480u);
    EXPECT_TRUE(w.plugIn->IsReady());

    log.calls.clear();
    // New I/O also activates the buses again, here the aux bus from the set-up.
    EXPECT_EQ(handler->restartComponent(vst3::kIoChanged), vst3::kResultOk);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"setProcessing 0", "setActive 0", "activateBus 0 1 1",
                                                    "setActive 1", "getLatencySamples active", "setProcessing 1"}));

    {
        // The fake's log is shared with the handler's calls, so it is changed under its lock.
        std::lock_guard<std::mutex> lock(log.mutex);
        log.controllerValues = {{100, 0.125}, {200, 0.75}};
    }
    // Changed values are read from the controller into the record: ids 100 and 200 become entries
    // 0 and 1.
    EXPECT_EQ(handler->restartComponent(vst3::kParamValuesChanged), vst3::kResultOk);
    EXPECT_EQ(w.Value(0), 0.125);
    EXPECT_EQ(w.Value(1), 0.75);

    // From another thread the request waits for the configuring thread.
    fakevst3::Current().latency = 64;
    // The request from the other thread returns before it is acted on, so the latency is still
    // 480. It is applied by the next call on the configuring thread, here StoreState, which yields
    // 64.
    std::thread([&] { handler->restartComponent(vst3::kLatencyChanged); }).join();
    EXPECT_EQ(w.plugIn->GetLatencySamples(), 480u);
    w.plugIn->StoreState();
    EXPECT_EQ(w.plugIn->GetLatencySamples(), 64u);
}

// Every queue the plug-in gets is ordered by sample offset, and every output
// channel has a buffer to write into.
TEST(VST3Wrapper, PointsArriveSortedAndOutputsAreWritable)
{
    fakevst3::Setup setup;
    // Two output buses, so the second bus also needs writable buffers.
    setup.outputs = {2, 2};
    Wrapper w(setup);
    ASSERT_EQ(w.opened, 0);
    ASSERT_EQ(w.Prepare(), 0);
    auto& log = fakevst3::Log();
    // Points a controller hands over out of order, through the handler.
    vst3::IComponentHandler* handler = log.handler;
    ASSERT_NE(handler, nullptr);
    // An edit from the controller side, fed into the next block's queues together with any other
    // points.
    handler->performEdit(100, 0.25);
    w.Block();
    ASSERT_FALSE(log.offsets.empty());
    for (const auto& block : log.offsets)
        for (const auto& queue : block)
            EXPECT_TRUE(std::is_sorted(queue.begin(), queue.end()));
    // unwritableOutputs counts output channels without a buffer; it must stay 0.
    EXPECT_EQ(log.unwritableOutputs, 0);
}

TEST(VST3Wrapper, RecordValuesGoBackToThePlugIn)
{
    Wrapper w;
    ASSERT_EQ(w.Prepare(), 0);
    auto& log = fakevst3::Log();
    w.Entries({0.2, 0.8});
    // Entry 1 is read-only, so ApplyConfig sends only entry 0: id 100 gets 0.2 and id 200 is never
    // set.
    w.effect->GetParameter(1)->readOnly = true;
    w.plugIn->ApplyConfig(w.effect);
    EXPECT_DOUBLE_EQ(log.controllerValues[100], 0.2);
    EXPECT_EQ(log.controllerValues.count(200), 0u);
    w.Block();
    EXPECT_EQ(w.LastBlock(), (Points{{100, 0.2}}));

    // Initialize again: the record bound so far goes back to the plug-in.
    w.effect->GetParameter(1)->readOnly = false;
    w.effect->GetParameter(1)->value = 0.6;
    // Initialize with the record already bound sends its writable values again, now including
    // entry 1 at 0.6.
    w.plugIn->Initialize(w.effect);
    EXPECT_DOUBLE_EQ(log.controllerValues[200], 0.6);
}

TEST(VST3Wrapper, DescriptionsOfTheLibrary)
{
    // Two audio classes and one controller class. The wrapper opens "Second", and its versions
    // come from that class, not from the library's first class.
    fakevst3::ClassDesc first{"First"}, second{"Second"}, controllerClass{"Ctl"};
    second.subCategories = "Instrument|Synth";
    second.version = "3.1";
    second.sdkVersion = "VST 3.7.9";
    controllerClass.category = vst3::kVstComponentControllerClass;
    fakevst3::Setup setup;
    setup.classes = {first, second, controllerClass};
    Wrapper w(setup, "Second");
    ASSERT_EQ(w.opened, 0);
    EXPECT_EQ(w.plugIn->GetVendorName(), "Fake Vendor");
    EXPECT_EQ(w.plugIn->GetSDKVersion(), "VST 3.7.9");
    EXPECT_EQ(w.plugIn->GetVendorVersion(), "3.1");
    EXPECT_EQ(w.plugIn->GetProgramCount(), 0);
    EXPECT_EQ(w.plugIn->HasEditor(), 1);
    EXPECT_EQ(w.plugIn->GetUniqueID(), 0);
    EXPECT_EQ(w.plugIn->GetFilePath(), "/plugins/Fake.vst3");

    const struct {
        const char* subCategories;
        const char* category;
    } categories[] = {
        {"Fx|Instrument", "Effect"},
        {"Instrument|Synth", "Instrument"},
        {"Analyzer", "Effect"},
        {"", "Effect"},
    };
    for (const auto& c : categories) {
        vst3::PClassInfo2 info{};
        vst3::CopyString8(info.subCategories, sizeof info.subCategories, c.subCategories);
        EXPECT_EQ(w.plugIn->GetCategory(&info), c.category) << c.subCategories;
    }
    EXPECT_EQ(w.plugIn->GetCategory(nullptr), "Effect");

    // The last audio module class describes the library.
    boost::shared_ptr<CVTXVSTModuleListItemCfg> item(new CVTXVSTModuleListItemCfg());
    // Path and size are not read from the plug-in; they are copied from the list item into the
    // description.
    item->modulePath = "/plugins/Fake.vst3";
    item->size = 4096;
    auto described = w.plugIn->Instantiate(item);
    ASSERT_TRUE(described);
    EXPECT_EQ(described->effectName, "Second");
    EXPECT_EQ(described->category, "Instrument");
    EXPECT_EQ(described->vstVersion, "VST 3.7.9");
    EXPECT_EQ(described->vendorVersion, "3.1");
    EXPECT_EQ(described->vendor, "Fake Vendor");
    EXPECT_EQ(described->modulePath, "/plugins/Fake.vst3");
    EXPECT_EQ(described->size, 4096);

    // With no audio class left, there is nothing to describe and Instantiate returns an empty
    // pointer.
    fakevst3::Current().classes = {controllerClass};
    EXPECT_FALSE(w.plugIn->Instantiate(item));
}

TEST(VST3Wrapper, OnlyConfigurationMessagesGoToAPreparedPlugIn)
{
    Wrapper w;
    auto& log = fakevst3::Log();
    auto config = boost::make_shared<CVTXConfigMessage>(kGUIConnection, "gui", kAddress, "", CmdSet, "<dict/>");
    auto plain = boost::make_shared<CVTXMessage>(kGUIConnection, "gui", kAddress);

    // Not prepared: the message is lost, the state is stored all the same.
    w.effect->state.assign(3, 'x');
    w.plugIn->SendConfigMessageToPlugIn(config);
    EXPECT_TRUE(log.notified.empty());
    EXPECT_TRUE(w.effect->state.empty());

    ASSERT_EQ(w.Prepare(), 0);
    w.effect->state.assign(3, 'x');
    // A plain message is neither passed on nor followed by a store.
    w.plugIn->SendConfigMessageToPlugIn(plain);
    EXPECT_TRUE(log.notified.empty());
    EXPECT_EQ(w.effect->state.size(), 3u);  // StoreState did not run

    // Only a configuration message to a prepared plug-in is passed on, and the state is stored
    // after it.
    w.plugIn->SendConfigMessageToPlugIn(config);
    EXPECT_EQ(log.notified, std::vector<std::string>{"DataMessage"});
    EXPECT_TRUE(w.effect->state.empty());
}

TEST(VST3Wrapper, ClosingTerminatesBothHalvesOnce)
{
    Wrapper w;
    ASSERT_EQ(w.Prepare(), 0);
    auto& log = fakevst3::Log();
    log.calls.clear();
    // Close stops processing and deactivates before terminating, the component first, then the
    // controller.
    EXPECT_EQ(w.plugIn->Close(), 0);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"setProcessing 0", "setActive 0", "component terminate",
                                                    "controller terminate"}));
    EXPECT_FALSE(w.plugIn->IsReady());
    w.Block();
    EXPECT_EQ(log.processCalls.load(), 0);
    log.calls.clear();
    // Releasing a closed wrapper makes no further calls, so neither half is terminated twice.
    w.plugIn.reset();
    EXPECT_TRUE(log.calls.empty());
}

}  // namespace
