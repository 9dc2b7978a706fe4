// The VST2 wrapper over an effect that lives in the test program: what it
// sends the effect and when, what it keeps in the effect record, how it
// processes, and the editor with its idle timer and automation.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

#include "PlugInEngine.h"
#include "StderrCapture.h"
#include "VST2FakeEffect.h"
#include "PluginHosting/VTXPlugInProbe.h"
#include "PluginHosting/VTXVST2EditorTimer.h"
#include "PluginHosting/VTXVST2PlugIn.h"

using namespace Veltrix;
namespace fake = Veltrix::fake_vst2;

namespace {

// Creates one QCoreApplication per process, which the editor timer tests need for QTimer and
// QEventLoop. argc and argv are static because Qt requires them to stay valid for the
// application's lifetime. The application is never deleted.
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "upDeckEngineTests";
    static char* argv[] = {name, nullptr};
    // Tests may call this in any order, so an existing instance is reused rather than a second one
    // created.
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Runs a local event loop for about `ms` milliseconds so pending timers such as the editor idle
// timer can fire. The single shot bound to the loop ends it.
void RunEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The fixture resets the fake's shared state before each test and again afterwards. The record is
// created once per test as effect 0 of chain 0.
class VST2PlugIn : public testing::Test {
protected:
    VST2PlugIn()
    {
        fake::Reset();
        record = engine.Effect(0, 0, "Fake Effect");
    }
    ~VST2PlugIn() override
    {
        // The wrapper is destroyed before the fake's state is reset, so anything it sends the
        // effect while being torn down still finds that state.
        plugIn.reset();
        fake::Reset();
    }

    // Builds a new wrapper around fake::FakeEntry, replacing any earlier one. The file path is
    // what the descriptions fall back to for the name "Fake Effect".
    void Make()
    {
        plugIn.reset(new CVTXVST2PlugIn({}, &fake::FakeEntry, engine.Controller(), address, kEngineConnection));
        plugIn->SetFilePath("/plugins/Fake Effect.so");
    }
    // Each call makes a fresh wrapper, initializes it with the record, then opens it. The result
    // is Open's: 0 when an effect was opened, 1 when the entry gave none.
    int Open()
    {
        Make();
        plugIn->Initialize(record);
        return plugIn->Open(record->name);
    }
    // Appends to the record's parameter list without clearing it, so two calls of three and two
    // values leave five entries.
    void AddParameters(const std::vector<double>& values)
    {
        for (double v : values) {
            boost::shared_ptr<CVTXAudioParameterCfg> p(new CVTXAudioParameterCfg());
            p->value = v;
            record->parameters.push_back(p);
        }
    }
    std::vector<double> RecordValues()
    {
        std::vector<double> values;
        for (size_t i = 0; i < record->parameters.size(); ++i)
            values.push_back(record->GetParameter(i)->value);
        return values;
    }
    // Sends a driver property change through the engine's plug-in host, which is where the host
    // callback reads rate, block size and latencies. Latencies default to kVTXUnsetLong, which the
    // callback answers as 0.
    void DriverProperties(double rate, VTXLong block, VTXLong inputLatency = kVTXUnsetLong,
                          VTXLong outputLatency = kVTXUnsetLong)
    {
        boost::shared_ptr<CVTXAudioPropertiesCfg> props(new CVTXAudioPropertiesCfg());
        props->setDefaults();
        props->sampleRate = rate;
        props->bufferSize = block;
        props->inputLatency = inputLatency;
        props->outputLatency = outputLatency;
        engine.host->OnDriverPropsChanged(props);
    }
    // Builds properties to hand to SetAudioProperties directly, bypassing the engine's host.
    CVTXAudioPropertiesCfg Properties(double rate, VTXLong block)
    {
        CVTXAudioPropertiesCfg props;
        props.setDefaults();
        props.sampleRate = rate;
        props.bufferSize = block;
        return props;
    }
    // The effect record of the fake instance created most recently.
    vst2::Effect* Effect() { return &fake::Last()->effect; }
    // Calls the host callback as the effect itself would, so the answers come through effect.user
    // and the wrapper behind it.
    intptr_t AskHost(int32_t opcode, int32_t index = 0, intptr_t value = 0)
    {
        return VST2HostCallback(Effect(), opcode, index, value, nullptr, 0.0f);
    }

    PlugInEngine engine;
    const std::string address = MakeEffectModuleAddress(0, 0);
    boost::shared_ptr<CVTXEffectModuleCfg> record;
    boost::shared_ptr<CVTXVST2PlugIn> plugIn;
};

// A bus of `channels` channels whose channel c holds c * 100 + frame.
VTXAudioBusPtr Ramp(size_t channels, VTXLong frames, VTXLong valid = -1)
{
    VTXAudioBusPtr bus(new CVTXAudioBus<float>(7, 48000.0));
    // A negative `valid` means every frame is valid. For example, Ramp(2, 64) puts 105 in channel
    // 1, frame 5.
    bus->SetChannels(static_cast<VTXLong>(channels), frames, valid < 0 ? frames : valid);
    for (size_t c = 0; c < channels; ++c)
        for (VTXLong k = 0; k < frames; ++k)
            bus->GetChannel(c).GetData()[k] = static_cast<float>(c * 100 + k);
    return bus;
}

float At(const VTXAudioBusPtr& bus, size_t channel, VTXLong frame) { return bus->GetChannel(channel).GetData()[frame]; }

// In these journals, "entry rate" is the rate the effect saw in its entry call, "open rate" the
// rate at effOpen. An indeterminate bypass shows as "bypass 2", an indeterminate processing as
// "stop". A stored program is sent both before and after the bypass.
TEST_F(VST2PlugIn, OpenRestoresTheRecordInOrderAndDescribesThePlugIn)
{
    struct Case {
        const char* what;
        VTXLong lastProgram;
        boost::logic::tribool bypass, processing;
        std::vector<std::string> journal;
    } cases[] = {
        {"nothing stored",
         kVTXUnsetLong,
         boost::logic::indeterminate,
         boost::logic::indeterminate,
         {"entry rate=44100", "open rate=48000", "bypass 2", "stop", "param 0=0.100000", "param 1=0.200000"}},
        {"program, bypass and processing stored",
         2,
         false,
         true,
         {"entry rate=44100", "open rate=48000", "program 2", "bypass 0", "program 2", "start", "param 0=0.100000",
          "param 1=0.200000"}},
    };
    // The driver reports 48000 before opening. The entry call, with no wrapper behind it, still
    // gets the 44100 fallback, while effOpen sees 48000.
    DriverProperties(48000.0, 256);
    AddParameters({0.1, 0.2});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh wrapper and an empty journal, so the journal holds only
        // this Open.
        plugIn.reset();
        fake::Journal().clear();
        record->lastProgramNo = c.lastProgram;
        record->bypass = c.bypass;
        record->processing = c.processing;
        // The entry call has no wrapper behind it yet; effOpen has.
        ASSERT_EQ(Open(), 0);
        EXPECT_EQ(fake::Journal(), c.journal);
    }

    EXPECT_EQ(record->factoryPresets,
              (std::vector<std::string>{"Program 0", "Program 1", "Program 2", "Program 3"}));
    EXPECT_TRUE(record->hasEditor == false);
    EXPECT_EQ(record->vendor, "Fake Vendor");
    EXPECT_EQ(record->sdkVersion, "VST 2.4");
    EXPECT_EQ(record->vendorVersion, "7");
    EXPECT_EQ(record->category, "Effect");
    EXPECT_EQ(record->filePath, "/plugins/Fake Effect.so");
    EXPECT_EQ(plugIn->GetUniqueID(), 0x46616B65);

    fake::Journal().clear();
    // Close sends the effect "close" exactly once. A second Close answers 1 and the name reverts
    // to "Not Initialized".
    EXPECT_EQ(plugIn->Close(), 0);
    EXPECT_EQ(fake::Journal(), std::vector<std::string>{"close"});
    EXPECT_EQ(plugIn->Close(), 1) << "a second close finds nothing";
    EXPECT_EQ(plugIn->GetName(), "Not Initialized");
}

// A chunk is sent only when the plug-in sets the program-chunk flag and the record holds a
// non-empty state, and never more than once per Open.
TEST_F(VST2PlugIn, ChunkGoesOnlyToPlugInsThatKeepChunksAndOnlyWhenThereIsOne)
{
    struct Case {
        const char* what;
        std::string state;
        bool chunks;
        bool sent;
    } cases[] = {
        {"state and chunk flag", "xyz", true, true},
        {"empty state", "", true, false},
        {"no chunk flag", "xyz", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::Journal().clear();
        // NextSetup applies to the next fake instance, which the following Open creates.
        fake::NextSetup().flags = vst2::effFlagsCanReplacing | (c.chunks ? vst2::effFlagsProgramChunks : 0);
        record->state.assign(c.state.begin(), c.state.end());
        ASSERT_EQ(Open(), 0);
        const auto& j = fake::Journal();
        const bool sent = std::find(j.begin(), j.end(), "setChunk 0 " + c.state) != j.end();
        EXPECT_EQ(sent, c.sent);
        // rfind with position 0 is a prefix test: it counts every journal line starting with
        // "setChunk".
        EXPECT_EQ(std::count_if(j.begin(), j.end(), [](const std::string& l) { return l.rfind("setChunk", 0) == 0; }),
                  c.sent ? 1 : 0);
    }
}

TEST_F(VST2PlugIn, StateRoundTripsThroughTheEffectRecord)
{
    fake::NextSetup().flags = vst2::effFlagsCanReplacing | vst2::effFlagsProgramChunks;
    fake::NextSetup().chunk = {'a', 'b', 'c'};
    // Three record entries for the fake's three parameters, 0 to 2.
    AddParameters({1.0, 0.6, 0.7});
    ASSERT_EQ(Open(), 0);
    plugIn->SetParameter("", 0, 0.25);
    plugIn->SetParameter("", kEffectParameterProgram, 3);
    fake::Journal().clear();
    EXPECT_EQ(plugIn->StoreState(), 0);
    EXPECT_EQ(fake::Journal(), std::vector<std::string>{"getChunk 1"}) << "the current program's chunk";
    EXPECT_EQ(std::string(record->state.begin(), record->state.end()), "abc");
    EXPECT_EQ(record->lastProgramNo, 3);
    // Parameter 0 keeps the exact 0.25 it was set to. Parameters 1 and 2 come back through the
    // effect as floats, so the record holds 0.6f and 0.7f widened to double, not 0.6 and 0.7.
    EXPECT_EQ(RecordValues(), (std::vector<double>{0.25, static_cast<double>(0.6f), static_cast<double>(0.7f)}));

    // A new instance (which starts without a chunk) gets all of it back; a
    // record that holds more entries than the plug-in has parameters sets
    // only those it has.
    plugIn.reset();
    fake::NextSetup().chunk.clear();
    // The record now has five entries, but only params 0 to 2 appear in the expected journal:
    // entries past the plug-in's parameter count are not sent.
    AddParameters({0.9, 0.9});
    fake::Journal().clear();
    ASSERT_EQ(Open(), 0);
    const std::vector<std::string> expected = {"entry rate=44100", "open rate=44100", "program 3",  "bypass 2",
                                               "program 3",        "stop",            "param 0=0.250000",
                                               "param 1=0.600000", "param 2=0.700000", "setChunk 0 abc"};
    EXPECT_EQ(fake::Journal(), expected);
    double gain = 0.0;
    EXPECT_EQ(plugIn->GetParameter(0, &gain), 0);
    EXPECT_EQ(gain, 0.25);
    int program = -1;
    EXPECT_EQ(plugIn->GetProgram(&program), 0);
    EXPECT_EQ(program, 3);
}

// Special indices change the record and, where the journal shows it, the plug-in. Ordinary indices
// go to the effect. The checks read the record after each call.
TEST_F(VST2PlugIn, SpecialAndOrdinaryParameters)
{
    AddParameters({0.0, 0.0});
    ASSERT_EQ(Open(), 0);
    struct Case {
        int index;
        double value;
        int result;
        std::vector<std::string> journal;
        std::function<bool(CVTXEffectModuleCfg&)> check;
    } cases[] = {
        {kEffectParameterBypass, 0.5, 0, {"bypass 0"}, [](CVTXEffectModuleCfg& r) { return bool(r.bypass == true); }},
        {kEffectParameterBypass, 1.0, 0, {"bypass 1"}, [](CVTXEffectModuleCfg& r) { return bool(r.bypass == true); }},
        {kEffectParameterBypass, 0.0, 0, {"bypass 0"}, [](CVTXEffectModuleCfg& r) { return bool(r.bypass == false); }},
        {kEffectParameterProcessing, 1.0, 0, {"start"}, [](CVTXEffectModuleCfg& r) { return bool(r.processing == true); }},
        {kEffectParameterProcessing, 0.0, 0, {"stop"}, [](CVTXEffectModuleCfg& r) { return bool(r.processing == false); }},
        {kEffectParameterSolo, 2.0, 0, {}, [](CVTXEffectModuleCfg& r) { return bool(r.solo == true); }},
        {kEffectParameterProgram, 2.9, 0, {"program 2"},
         [](CVTXEffectModuleCfg& r) { return r.lastProgramName == "Program 2" && IsUnset(r.lastProgramNo); }},
        {1, 0.3, 0, {"param 1=0.300000"}, [](CVTXEffectModuleCfg& r) { return r.GetParameter(1)->value == 0.3; }},
        // Beyond the record's entries but one of the plug-in's parameters.
        {2, 0.4, 0, {"param 2=0.400000"}, [](CVTXEffectModuleCfg& r) { return r.parameters.size() == 2; }},
        // Not one of the plug-in's parameters: it is never asked.
        {3, 0.4, 1, {}, [](CVTXEffectModuleCfg&) { return true; }},
        {-1, 0.4, 1, {}, [](CVTXEffectModuleCfg&) { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.value));
        fake::Journal().clear();
        // SetParameter answers 1 only for indices outside the plug-in's parameters, and then
        // nothing is sent.
        EXPECT_EQ(plugIn->SetParameter("", c.index, c.value), c.result);
        EXPECT_EQ(fake::Journal(), c.journal);
        EXPECT_TRUE(c.check(*record));
    }
    // Parameter messages of the engine reach the same place.
    fake::Journal().clear();
    // A parameter change sent from the GUI connection through the engine's controller takes the
    // same route as SetParameter.
    engine.Controller()->DispatchParameterChange(sParameterChange(address, kGUIConnection, "", 0, 0.125));
    EXPECT_EQ(fake::Journal(), std::vector<std::string>{"param 0=0.125000"});
    EXPECT_EQ(record->GetParameter(0)->value, 0.125);
}

// The fake's parameter properties are copied into a fresh config per case, so nothing carries over
// between indices. Name and short name are "Param n". Index 3 is not a parameter of the plug-in
// and fails.
TEST_F(VST2PlugIn, ParameterProperties)
{
    ASSERT_EQ(Open(), 0);
    struct Case {
        int index;
        int result;
        double min, max, step;
        std::vector<std::string> units;
    } cases[] = {
        {0, 0, 0.0, 1.0, 0.0, {}},        // the plug-in does not answer
        {1, 0, -12.0, 12.0, 3.0, {"dB"}},  // integer range and step
        {2, 0, 0.0, 1.0, 0.0, {"Hz"}},     // a label only
        {3, 1, 0.0, 0.0, 0.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        boost::shared_ptr<CVTXAudioParameterCfg> p(new CVTXAudioParameterCfg());
        EXPECT_EQ(plugIn->GetParameterProperties(c.index, p), c.result);
        if (c.result != 0)
            continue;
        EXPECT_EQ(p->name, "Param " + std::to_string(c.index));
        EXPECT_EQ(p->shortName, p->name);
        EXPECT_TRUE(p->readOnly == false);
        EXPECT_EQ(p->minValue, c.min);
        EXPECT_EQ(p->maxValue, c.max);
        EXPECT_EQ(p->step, c.step);
        EXPECT_EQ(p->units, c.units);
    }
}

// The SDK text follows the VST version: 2400, 2300 and 2200 become "VST 2.4", "2.3" and "2.2", and
// 2100 becomes "Unknown". The vendor version is printed as given, including the sign. The synth
// flag turns the category into "Instrument".
TEST_F(VST2PlugIn, DescriptionsOfThePlugIn)
{
    struct Case {
        intptr_t vstVersion;
        intptr_t vendorVersion;
        std::string name;
        int32_t flags;
        std::string sdk, vendorText, shownName, category;
    } cases[] = {
        {2400, 7, "Fake Effect", 0, "VST 2.4", "7", "Fake Effect", "Effect"},
        {2300, 7, "Fake Effect", 0, "VST 2.3", "7", "Fake Effect", "Effect"},
        {2200, 7, "Fake Effect", 0, "VST 2.2", "7", "Fake Effect", "Effect"},
        {2100, 7, "Fake Effect", 0, "Unknown", "7", "Fake Effect", "Effect"},
        {2400, -7, "", vst2::effFlagsIsSynth, "VST 2.4", "-7", "Fake Effect", "Instrument"},
    };
    for (const Case& c : cases) {
        // There is no reset between cases, so every field is set again for the instance that each
        // Open creates.
        fake::NextSetup().vstVersion = c.vstVersion;
        fake::NextSetup().vendorVersion = c.vendorVersion;
        fake::NextSetup().name = c.name;
        fake::NextSetup().flags = c.flags;
        ASSERT_EQ(Open(), 0);
        EXPECT_EQ(plugIn->GetSDKVersion(), c.sdk);
        EXPECT_EQ(plugIn->GetVendorVersion(), c.vendorText);
        // An empty name gives the library's file name without extension.
        EXPECT_EQ(plugIn->GetName(), c.shownName);
        EXPECT_EQ(plugIn->GetCategory(nullptr), c.category);
        EXPECT_EQ(plugIn->GetVendorName(), "Fake Vendor");
        EXPECT_EQ(plugIn->HasEditor(), 1);
    }
}

// The entry returns no effect, so Open answers 1. Every query then returns its empty or "Not
// Initialized" default, and every operation with a status answers 1, except SetParameter, which
// answers 0.
TEST_F(VST2PlugIn, WithoutAnEffectNothingIsCalled)
{
    fake::NextSetup().entryGivesNothing = true;
    AddParameters({0.5});
    record->bypass = true;
    EXPECT_EQ(Open(), 1);
    double value = 0.0;
    int program = 0;
    std::vector<double> values;
    EXPECT_EQ(plugIn->GetName(), "Not Initialized");
    EXPECT_EQ(plugIn->GetVendorName(), "Not Initialized");
    EXPECT_EQ(plugIn->GetSDKVersion(), "");
    EXPECT_EQ(plugIn->GetVendorVersion(), "");
    EXPECT_EQ(plugIn->GetParameterCount(), 0);
    EXPECT_EQ(plugIn->GetProgramCount(), 0);
    EXPECT_EQ(plugIn->GetUniqueID(), 0);
    EXPECT_EQ(plugIn->GetParameter(0, &value), 1);
    EXPECT_EQ(plugIn->GetParameters(&values), 1);
    EXPECT_EQ(plugIn->GetProgram(&program), 1);
    EXPECT_EQ(plugIn->GetParameterName(0, 0), "");
    EXPECT_EQ(plugIn->SetParameter("", 0, 1.0), 0);
    EXPECT_EQ(plugIn->StoreState(), 1);
    EXPECT_EQ(plugIn->RestoreState(), 1);
    EXPECT_EQ(plugIn->Suspend(), 1);
    EXPECT_EQ(plugIn->Resume(), 1);
    EXPECT_EQ(plugIn->SetAudioProperties(Properties(48000.0, 64)), 1);
    plugIn->SetProgram(1);
    plugIn->EditorIdle();
    plugIn->OnFxEditorAttach({0, 1});
    EXPECT_EQ(record->lastProgramNo, 0) << "stored as program 0";
    // Only the entry call was made: none of the calls above reached an effect, including the
    // stored bypass.
    EXPECT_EQ(fake::Journal(), std::vector<std::string>{"entry rate=44100"});
    EXPECT_EQ(plugIn->Close(), 1);
}

// Instantiate reads the plug-in's descriptions into a new list item and closes the effect again;
// the journal shows no open. Path, date and size are copied from the given item. The name comes
// from the file name because the fake's name is empty.
TEST_F(VST2PlugIn, InstantiateDescribesWithoutOpening)
{
    fake::NextSetup().name = "";
    fake::NextSetup().vstVersion = 2100;
    Make();
    boost::shared_ptr<CVTXVSTModuleListItemCfg> item(new CVTXVSTModuleListItemCfg());
    item->modulePath = "/plugins/Fake Effect.so";
    item->date = "2024-03-05, 14:07:09";
    item->size = 1234;
    auto result = plugIn->Instantiate(item);
    ASSERT_TRUE(result);
    EXPECT_NE(result, item);
    EXPECT_EQ(result->modulePath, item->modulePath);
    EXPECT_EQ(result->date, item->date);
    EXPECT_EQ(result->size, 1234);
    EXPECT_EQ(result->effectName, "Fake Effect");
    EXPECT_EQ(result->vendor, "Fake Vendor");
    EXPECT_EQ(result->vstVersion, "Unknown");
    EXPECT_EQ(result->vendorVersion, "7");
    EXPECT_EQ(result->category, "Effect");
    EXPECT_EQ(fake::Journal(), (std::vector<std::string>{"entry rate=44100", "close"}));
    EXPECT_EQ(plugIn->GetName(), "Not Initialized") << "no effect is kept";

    fake::NextSetup().entryGivesNothing = true;
    // With no effect from the entry, Instantiate returns a null item.
    EXPECT_FALSE(plugIn->Instantiate(item));
}

TEST_F(VST2PlugIn, AudioPropertiesSuspendAndResume)
{
    ASSERT_EQ(Open(), 0);
    fake::Journal().clear();
    EXPECT_EQ(plugIn->SetAudioProperties(Properties(48000.0, 64)), 0);
    // A rate and block size change is bracketed by switching the effect off and on, so the effect
    // gets the new figures while inactive.
    EXPECT_EQ(fake::Journal(), (std::vector<std::string>{"mains 0", "rate 48000", "block 64", "mains 1"}));
    EXPECT_TRUE(plugIn->IsActive());

    // Only a change of the number of used channels restarts the plug-in.
    struct Case {
        std::vector<VTXLong> inputs, outputs;
        std::vector<std::string> journal;
    } cases[] = {
        {{0, -1}, {0, 1}, {"mains 0", "mains 1"}},
        {{3, -1}, {2, 5}, {}},
        {{-1, -1}, {2, 5}, {"mains 0", "mains 1"}},
    };
    for (const Case& c : cases) {
        fake::Journal().clear();
        plugIn->SetChannelMapping(c.inputs, c.outputs);
        EXPECT_EQ(fake::Journal(), c.journal);
    }
    EXPECT_EQ(plugIn->UsedInputCount(), 0);
    EXPECT_EQ(plugIn->UsedOutputCount(), 2);

    fake::Journal().clear();
    EXPECT_EQ(plugIn->Stop(), 0);
    EXPECT_FALSE(plugIn->IsActive());
    // Stop and Start each send one mains switch and toggle IsActive.
    EXPECT_EQ(plugIn->Start(), 0);
    EXPECT_TRUE(plugIn->IsActive());
    EXPECT_EQ(fake::Journal(), (std::vector<std::string>{"mains 0", "mains 1"}));
}

TEST_F(VST2PlugIn, ProcessesInTheChainsBus)
{
    ASSERT_EQ(Open(), 0);
    ASSERT_EQ(plugIn->SetAudioProperties(Properties(48000.0, 64)), 0);
    // With parameter 0 at 0.5, processing halves the ramp: frame 10 holds 10 and comes back as 5.
    plugIn->SetParameter("", 0, 0.5);

    auto bus = Ramp(1, 64);
    plugIn->Process(bus.get(), bus.get());
    EXPECT_EQ(At(bus, 0, 10), 5.0f);
    EXPECT_EQ(fake::Last()->frames, 64);

    // Bypassed: untouched and the plug-in is not called.
    fake::Last()->frames = 0;
    record->bypass = true;
    bus = Ramp(1, 64);
    plugIn->Process(bus.get(), bus.get());
    EXPECT_EQ(At(bus, 0, 10), 10.0f);
    EXPECT_EQ(fake::Last()->frames, 0);
    record->bypass = false;

    // Stopped: untouched until started again.
    plugIn->Stop();
    // The bus still holds the unprocessed ramp from the bypass case, so 10 at frame 10 means the
    // stopped effect left it alone.
    plugIn->Process(bus.get(), bus.get());
    EXPECT_EQ(At(bus, 0, 10), 10.0f);
    EXPECT_EQ(fake::Last()->frames, 0);
    plugIn->Start();
    plugIn->Process(bus.get(), bus.get());
    EXPECT_EQ(At(bus, 0, 10), 5.0f);

    // Never more frames than valid in the bus, nor than the plug-in was prepared for.
    struct Case {
        VTXLong frames, valid;
        int32_t processed;
    } cases[] = {{64, 32, 32}, {128, 128, 64}};
    for (const Case& c : cases) {
        bus = Ramp(1, c.frames, c.valid);
        plugIn->Process(bus.get(), bus.get());
        EXPECT_EQ(fake::Last()->frames, c.processed);
        EXPECT_EQ(At(bus, 0, c.processed - 1), 0.5f * static_cast<float>(c.processed - 1));
        EXPECT_EQ(At(bus, 0, c.processed), static_cast<float>(c.processed)) << "beyond is left alone";
    }
}

// The effect wants two inputs but the chain has one channel. Input 0 is the chain's own channel
// pointer; input 1 is a separate buffer, not the chain's and not null.
TEST_F(VST2PlugIn, MoreInputsThanTheChainHasReadTheOwnBuffers)
{
    fake::NextSetup().numInputs = 2;
    fake::NextSetup().numOutputs = 1;
    ASSERT_EQ(Open(), 0);
    ASSERT_EQ(plugIn->SetAudioProperties(Properties(48000.0, 64)), 0);
    auto bus = Ramp(1, 64);
    float* chain = bus->GetChannel(0).GetData();
    plugIn->Process(bus.get(), bus.get());
    ASSERT_EQ(fake::Last()->inputs.size(), 2u);
    EXPECT_EQ(fake::Last()->inputs[0], chain);
    EXPECT_NE(fake::Last()->inputs[1], nullptr);
    EXPECT_NE(fake::Last()->inputs[1], chain);
    EXPECT_EQ(At(bus, 0, 10), 10.0f);
}

// The fake swaps its two channels while the bus serves as both input and output. Frame 5 of
// channel 0 must become channel 1's 105, and channel 1 must get channel 0's 5. That only holds if
// no output overwrote an input before the input was read.
TEST_F(VST2PlugIn, APlugInThatCannotWorkInPlaceStillGivesItsResult)
{
    fake::NextSetup().numInputs = 2;
    fake::NextSetup().numOutputs = 2;
    fake::NextSetup().swap = true;
    ASSERT_EQ(Open(), 0);
    ASSERT_EQ(plugIn->SetAudioProperties(Properties(48000.0, 64)), 0);
    auto bus = Ramp(2, 64);
    plugIn->Process(bus.get(), bus.get());
    EXPECT_EQ(At(bus, 0, 5), 105.0f);
    EXPECT_EQ(At(bus, 1, 5), 5.0f);
}

TEST_F(VST2PlugIn, HostCallbackAnswersFromTheWrapperAndTheHost)
{
    ASSERT_EQ(Open(), 0);
    EXPECT_EQ(AskHost(vst2::audioMasterCurrentId), 0x46616B65);
    // Before any driver report, the host answers the 44100 and 512 fallbacks.
    EXPECT_EQ(AskHost(vst2::audioMasterGetSampleRate), 44100);
    EXPECT_EQ(AskHost(vst2::audioMasterGetBlockSize), 512);
    EXPECT_EQ(AskHost(vst2::audioMasterGetInputLatency), 0) << "no driver reported latencies yet";

    // Once the driver reports, the effect hears its exact figures.
    DriverProperties(96000.0, 128, 64, 192);
    EXPECT_EQ(AskHost(vst2::audioMasterGetSampleRate), 96000);
    EXPECT_EQ(AskHost(vst2::audioMasterGetBlockSize), 128);
    EXPECT_EQ(AskHost(vst2::audioMasterGetInputLatency), 64);
    EXPECT_EQ(AskHost(vst2::audioMasterGetOutputLatency), 192);

    // Pins follow the chain's mapping (0 = connected).
    plugIn->SetChannelMapping({4}, {0, 1});
    EXPECT_EQ(AskHost(vst2::audioMasterPinConnected, 0, 0), 0);
    EXPECT_EQ(AskHost(vst2::audioMasterPinConnected, 1, 0), 1);
    EXPECT_EQ(AskHost(vst2::audioMasterPinConnected, 1, 1), 0);
    EXPECT_EQ(AskHost(vst2::audioMasterPinConnected, 2, 1), 1);

    // Without the plug-in host the fallbacks answer.
    engine.host.reset();
    EXPECT_EQ(AskHost(vst2::audioMasterGetSampleRate), 44100);
    EXPECT_EQ(AskHost(vst2::audioMasterGetOutputLatency), 512);
}

TEST_F(VST2PlugIn, EditorIdleAndAutomationReachTheUserInterface)
{
    EnsureApplication();
    fake::NextSetup().flags = vst2::effFlagsCanReplacing | vst2::effFlagsHasEditor;
    AddParameters({1.0, 0.5});
    ASSERT_EQ(Open(), 0);
    EXPECT_TRUE(record->hasEditor == true);
    // The knob mode is set before the editor exists. The journal shows it delivered right after
    // editOpen.
    plugIn->SetKnobMode(2);
    TestModule gui(engine.sides.gui, address, false);

    // The user interface attaches the editor to its window.
    fake::Journal().clear();
    // The second value of the pair is passed to the effect's editOpen. The wrapper answers the GUI
    // with an FxEditorAttached event from the engine connection carrying the editor's width and
    // height.
    engine.sides.gui.GetController()->SendMessage(boost::make_shared<CVTXDataEvent<VTXLongPair>>(
        kGUIConnection, "", address, EventType::FxModuleEvent, EventID::FxEditorAttach, VTXLongPair(0, 12345)));
    EXPECT_TRUE(plugIn->IsEditorOpen());
    EXPECT_TRUE(plugIn->EditorTimer().IsRunning());
    EXPECT_EQ(fake::Journal(), (std::vector<std::string>{"editOpen 12345", "knob 2"}));
    std::vector<VTXLongPair> attached;
    for (const auto& m : gui.received)
        if (auto* e = dynamic_cast<CVTXDataEvent<VTXLongPair>*>(m.get()))
            if (e->GetEventID() == EventID::FxEditorAttached && e->GetConnectionID() == kEngineConnection)
                attached.push_back(e->GetData());
    EXPECT_EQ(attached, std::vector<VTXLongPair>{VTXLongPair(400, 300)}) << "width and height";

    // Idle calls come from the timer; the editor's automation reaches the
    // user interface and the record, and does not come back to the plug-in.
    fake::Journal().clear();
    // With the default 100 ms interval, 350 ms should give three idle calls. The 2 to 4 bounds
    // allow for timer jitter.
    RunEventLoop(350);
    // Drain delivers the messages queued during the loop, so the GUI module and the record see the
    // automation.
    engine.sides.Drain();
    const auto idles = std::count(fake::Journal().begin(), fake::Journal().end(), "idle");
    EXPECT_GE(idles, 2);
    EXPECT_LE(idles, 4);
    EXPECT_EQ(std::count(fake::Journal().begin(), fake::Journal().end(), "idle"),
              static_cast<long>(fake::Journal().size()))
        << "nothing but idle calls";
    ASSERT_FALSE(gui.parameters.empty());
    // The fake's editor automated parameter 1 to 0.75 during idle. The GUI receives it as
    // "<connection>,1,0.750000".
    EXPECT_EQ(gui.parameters.back(), std::string(kEngineConnection) + ",1,0.750000");
    EXPECT_EQ(record->GetParameter(1)->value, 0.75);

    // This mode change happens while the editor is open and the journal is cleared afterwards, so
    // only the mode change after closing is checked.
    plugIn->SetKnobMode(1);
    engine.sides.gui.GetController()->SendMessage(
        boost::make_shared<CVTXEvent>(kGUIConnection, "", address, EventType::FxModuleEvent, EventID::FxEditorClose));
    EXPECT_FALSE(plugIn->IsEditorOpen());
    EXPECT_FALSE(plugIn->EditorTimer().IsRunning());
    fake::Journal().clear();
    RunEventLoop(250);
    plugIn->SetKnobMode(3);
    EXPECT_EQ(fake::Journal(), std::vector<std::string>{}) << "no idle and no knob mode after closing";
}

TEST_F(VST2PlugIn, EditorThatDoesNotOpenStaysClosed)
{
    EnsureApplication();
    AddParameters({1.0});
    ASSERT_EQ(Open(), 0);
    plugIn->OnFxEditorAttach({0, 1});
    EXPECT_FALSE(plugIn->IsEditorOpen()) << "no editor flag";
    EXPECT_FALSE(plugIn->EditorTimer().IsRunning());
}

// Each timer drives only its own plug-in's EditorIdle. Start answers true when already running.
// Stop answers true only when it stopped a running timer, and after that no idle arrives.
TEST(VST2EditorTimer, EachPlugInGetsItsOwnIdleCalls)
{
    EnsureApplication();
    PlugInEngine engine;
    FakePlugIn a(engine.Controller(), "a"), b(engine.Controller(), "b");
    CVTXVST2EditorTimer ta(a), tb(b);
    EXPECT_EQ(ta.Interval(), 100);
    EXPECT_TRUE(ta.Start());
    EXPECT_TRUE(ta.Start()) << "already running";
    EXPECT_TRUE(tb.Start());
    RunEventLoop(350);
    for (FakePlugIn* p : {&a, &b}) {
        const auto journal = p->Journal();
        const auto idles = std::count(journal.begin(), journal.end(), "EditorIdle");
        EXPECT_GE(idles, 2);
        EXPECT_LE(idles, 4);
    }
    EXPECT_TRUE(ta.Stop());
    EXPECT_FALSE(ta.Stop());
    const size_t before = a.Journal().size();
    RunEventLoop(150);
    EXPECT_EQ(a.Journal().size(), before);

    // SetInterval answers true only when the interval changes, and leaves the running state as it
    // was. The first case repeats the current 100 and answers false. 50 while stopped changes it.
    // 50 again while running does not. 30 while running does.
    struct Case {
        bool running;
        int interval;
        bool result, runningAfter;
    } cases[] = {
        {false, 100, false, false},  // the same interval
        {false, 50, true, false},
        {true, 50, false, true},
        {true, 30, true, true},
    };
    for (const Case& c : cases) {
        if (c.running)
            ta.Start();
        else
            ta.Stop();
        EXPECT_EQ(ta.SetInterval(c.interval), c.result) << c.interval;
        EXPECT_EQ(ta.IsRunning(), c.runningAfter) << c.interval;
        EXPECT_EQ(ta.Interval(), c.interval);
    }
}

}  // namespace
