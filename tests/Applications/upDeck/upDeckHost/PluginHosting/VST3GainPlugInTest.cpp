// The test gain plug-in loaded from its bundle by the plug-in host and run in
// a chain content, as the engine runs the system's own plug-ins: processing,
// parameters both ways, bypass, its state through the program record,
// configuration messages both ways, and libraries that fail to load.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "AllocationCounter.h"
#include "KalxTestGainIds.h"
#include "PlugInEngine.h"
#include "StderrCapture.h"
#include "TempDir.h"
#include "Engine/VTXChainContent.h"
#include "VTXDictionary.h"
#include "PluginHosting/VTXVST3PlugIn.h"
#include "PluginHosting/VTXVST3PlugInLoader.h"
#include "Vst3Module.h"

using namespace Veltrix;
using namespace kalxtest;

namespace {

const std::string kEffect = MakeEffectModuleAddress(0, 0);
constexpr VTXLong kFrames = 512;  // the host's default block

std::string Bundle(const std::string& name)
{
    return std::string(KALX_TEST_PLUGIN_DIR) + "/" + name + ".vst3";
}

bool IsLoaded(const std::string& name)
{
    const std::string library = Bundle(name) + "/Contents/" + vst3::BundleArchitecture() + "/" + name + ".so";
    void* h = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h)
        return false;
    dlclose(h);
    return true;
}

float Ramp(size_t channel, VTXLong frame)
{
    return 0.0005f * static_cast<float>(frame + 1) * static_cast<float>(channel + 1);
}

VTXAudioBusPtr RampBus()
{
    VTXAudioBusPtr bus(new CVTXAudioBus<float>(0, 44100.0));
    bus->SetChannels(2, kFrames, kFrames);
    for (size_t c = 0; c < 2; ++c)
        for (VTXLong k = 0; k < kFrames; ++k)
            bus->GetChannel(c).GetData()[k] = Ramp(c, k);
    return bus;
}

// Every sample is the ramp times gain.
::testing::AssertionResult Scaled(const VTXAudioBusPtr& bus, float gain)
{
    for (size_t c = 0; c < 2; ++c)
        for (VTXLong k = 0; k < kFrames; ++k) {
            const float expected = Ramp(c, k) * gain;
            const float got = bus->GetChannel(c).GetData()[k];
            if (std::fabs(got - expected) > 1e-6f)
                return ::testing::AssertionFailure() << "channel " << c << " frame " << k << ": " << got
                                                     << " instead of " << expected;
        }
    return ::testing::AssertionSuccess();
}

std::string PeakReport(float gain)
{
    const double peak = std::min(1.0f, Ramp(1, kFrames - 1) * gain);
    return "Engine Connection,1," + std::to_string(peak);
}

GainState DecodeState(const std::vector<char>& bytes)
{
    GainState state;
    std::memset(&state, 0, sizeof state);
    if (bytes.size() == sizeof state)
        std::memcpy(&state, bytes.data(), sizeof state);
    return state;
}

// The engine side with the plug-in host (loading VST3 plug-ins for real, the
// gain found in the scanned list), the program's chain contents and a GUI
// module at effect 0 of content 0.
struct GainEngine : PlugInEngine {
    std::unique_ptr<TestModule> guiEffect;
    std::unique_ptr<CVTXChainContents> contents;

    GainEngine()
    {
        host->SetPlugInLoader(std::make_shared<CVTXVST3PlugInLoader>());
        AddScanned(kGainProcessorName, Bundle(kGainBundleName));
        guiEffect.reset(new TestModule(sides.gui, kEffect));
        contents.reset(new CVTXChainContents(Controller(), CVTXChainContents::kAddress, kEngineConnection));
        contents->Initialize(Program().chainContents);
    }
    ~GainEngine()
    {
        contents.reset();
        guiEffect.reset();
    }

    void Apply() { contents->ApplyConfig(Program().chainContents); }
    VTXChainContentPtr Content(VTXLong id = 0) { return contents->GetChainContent(id); }
    CVTXVST3PlugIn* Gain(VTXLong content = 0)
    {
        auto c = Content(content);
        if (!c)
            return nullptr;
        auto it = c->GetPlugIns().find(0);
        return it == c->GetPlugIns().end() ? nullptr : dynamic_cast<CVTXVST3PlugIn*>(it->second.get());
    }
    // The gain in content 0, opened and given the chain's stereo mapping.
    boost::shared_ptr<CVTXEffectModuleCfg> Load()
    {
        auto record = Effect(0, 0, kGainProcessorName);
        Apply();
        if (Content())
            Content()->SetChannelMapping({0, 1}, {0, 1});
        return record;
    }
    // A parameter message from the user interface; the engine takes it when
    // its queue is drained before the next block.
    void FromGui(int index, double value)
    {
        sParameterChange change(kEffect, kGUIConnection, guiEffect->GetModuleID(), index, value);
        change.noLocalQueue = true;
        sides.gui.GetController()->SendParameterChange(change);
    }
    void DrainEngine() { sides.engine.controller()->ProcessQueues(); }
    VTXAudioBusPtr Block(VTXLong content = 0)
    {
        VTXAudioBusPtr bus = RampBus();
        Content(content)->Process(bus.get(), nullptr, std::vector<float>());
        return bus;
    }
    // Parameter changes that reached the GUI module since the last call.
    std::vector<std::string> GuiValues()
    {
        sides.gui.controller()->ProcessQueues();
        std::vector<std::string> values;
        values.swap(guiEffect->parameters);
        return values;
    }
    // A configuration message to the plug-in, from the user interface; its text.
    std::string SendToPlugIn(const std::string& data)
    {
        auto message = boost::make_shared<CVTXConfigMessage>(kGUIConnection, guiEffect->GetModuleID(), kEffect,
                                                             std::string(), CmdUpdate, data);
        std::string text;
        message->SerializeToString(text);
        sides.gui.GetController()->SendMessage(boost::make_shared<CVTXMessageEvent>(
            kGUIConnection, guiEffect->GetModuleID(), kEffect, EventType::FxModuleEvent,
            EventID::FxConfigMessageSent, message));
        return text;
    }
    void StoreParameters()
    {
        sides.gui.GetController()->SendMessage(boost::make_shared<CVTXEvent>(
            kGUIConnection, guiEffect->GetModuleID(), kEffect, EventType::GeneralEvent,
            EventID::ModuleStoreParameters));
    }
};

TEST(VST3GainPlugIn, FoundOpenedByClassNameAndProcessingInAChainContent)
{
    GainEngine e;
    auto record = e.Load();
    CVTXVST3PlugIn* gain = e.Gain();
    ASSERT_TRUE(gain);
    EXPECT_TRUE(e.Errors().empty());
    EXPECT_EQ(e.Loaded(), std::vector<std::string>{kEffect});
    EXPECT_EQ(gain->GetName(), kGainProcessorName);
    EXPECT_EQ(gain->GetFilePath(), Bundle(kGainBundleName));

    // The host refreshed the record from the opened plug-in.
    EXPECT_TRUE(record->loaded == true);
    EXPECT_EQ(record->filePath, Bundle(kGainBundleName));
    EXPECT_EQ(record->vendor, kGainVendor);
    EXPECT_EQ(record->sdkVersion, kGainSdkVersion);
    EXPECT_EQ(record->vendorVersion, kGainVersion);
    EXPECT_EQ(record->category, "Effect");
    ASSERT_EQ(record->parameters.size(), 2u);
    auto level = record->GetParameter(0), peak = record->GetParameter(1);
    EXPECT_EQ(level->name, "Gain");
    EXPECT_EQ(level->units, std::vector<std::string>{"x"});
    EXPECT_DOUBLE_EQ(level->maxValue, kGainMax);
    EXPECT_DOUBLE_EQ(level->defaultValue, kGainDefaultNormalized * kGainMax);
    EXPECT_TRUE(IsUnset(level->step));
    EXPECT_DOUBLE_EQ(level->value, kGainDefaultNormalized);
    EXPECT_TRUE(level->readOnly == false);
    EXPECT_EQ(peak->name, "Peak");
    EXPECT_TRUE(peak->readOnly == true);

    // Would see the output values if they were queued on the engine side.
    TestModule spy(e.sides.engine, kEffect, false);

    EXPECT_TRUE(Scaled(e.Block(), 1.0f));
    EXPECT_EQ(e.GuiValues(), std::vector<std::string>{PeakReport(1.0f)});

    // A change drained before a block is heard in that block.
    e.FromGui(0, 0.25);
    e.DrainEngine();
    EXPECT_DOUBLE_EQ(level->value, 0.25);
    EXPECT_TRUE(Scaled(e.Block(), 0.5f));
    EXPECT_EQ(e.GuiValues(), std::vector<std::string>{PeakReport(0.5f)});
    double value = 0;
    EXPECT_EQ(gain->GetParameter(1, &value), 0);
    EXPECT_NEAR(value, Ramp(1, kFrames - 1) * 0.5f, 1e-6);

    e.DrainEngine();
    EXPECT_TRUE(spy.parameters.empty());
}

// The last block of an offline run holds fewer frames than the buffers: the
// plug-in is handed only those, and the frames after them stay untouched.
TEST(VST3GainPlugIn, ShortLastBlockOfARunIsAllThePlugInIsGiven)
{
    GainEngine e;
    e.Load();
    e.FromGui(0, 0.25);
    e.DrainEngine();
    EXPECT_TRUE(Scaled(e.Block(), 0.5f));

    constexpr VTXLong kShort = 100;
    tl_runBlockFrames = kShort;
    const VTXAudioBusPtr bus = e.Block();
    tl_runBlockFrames = 0;
    for (size_t c = 0; c < 2; ++c)
        for (VTXLong k = 0; k < kFrames; ++k)
            ASSERT_FLOAT_EQ(bus->GetChannel(c).GetData()[k], Ramp(c, k) * (k < kShort ? 0.5f : 1.0f)) << c << " " << k;
    // Whole blocks again once the run is over.
    EXPECT_TRUE(Scaled(e.Block(), 0.5f));
}

TEST(VST3GainPlugIn, BypassedWithoutBeingCalled)
{
    GainEngine e;
    auto record = e.Load();
    ASSERT_TRUE(e.Gain());

    e.FromGui(kEffectParameterBypass, 1.0);
    e.FromGui(0, 0.75);
    e.DrainEngine();
    EXPECT_TRUE(record->bypass == true);
    EXPECT_DOUBLE_EQ(record->GetParameter(0)->value, 0.75);
    EXPECT_TRUE(Scaled(e.Block(), 1.0f));
    EXPECT_TRUE(Scaled(e.Block(), 1.0f));
    // A called plug-in reports its peak every block.
    EXPECT_TRUE(e.GuiValues().empty());

    e.FromGui(kEffectParameterBypass, 0.0);
    e.DrainEngine();
    EXPECT_TRUE(record->bypass == false);
    EXPECT_TRUE(Scaled(e.Block(), 1.5f));
    EXPECT_EQ(e.GuiValues(), std::vector<std::string>{PeakReport(1.5f)});
}

TEST(VST3GainPlugIn, ConfigurationMessagesBothWays)
{
    GainEngine e;
    auto record = e.Load();
    CVTXVST3PlugIn* gain = e.Gain();
    ASSERT_TRUE(gain);

    const std::string sent = e.SendToPlugIn("<dict><key>Name</key><string>Hearing 12</string></dict>");
    // The plug-in kept the exact text it got; the state was stored right after.
    ASSERT_EQ(record->state.size(), static_cast<size_t>(kGainStateSize));
    GainState state = DecodeState(record->state);
    EXPECT_EQ(std::string(state.text, state.textLength), sent);

    // Its answer reached the GUI module at the plug-in's address.
    std::vector<CVTXMessageEvent*> answers;
    for (const auto& m : e.guiEffect->received)
        if (auto* event = dynamic_cast<CVTXMessageEvent*>(m.get()))
            answers.push_back(event);
    ASSERT_EQ(answers.size(), 1u);
    const CVTXMessageEvent& answer = *answers[0];
    EXPECT_EQ(answer.GetEventType(), EventType::FxModuleEvent);
    EXPECT_EQ(answer.GetEventID(), EventID::FxConfigMessageSent);
    EXPECT_EQ(answer.GetConnectionID(), kEngineConnection);
    EXPECT_EQ(answer.GetSenderID(), gain->GetModuleID());
    EXPECT_EQ(answer.GetAddress(), kEffect);
    auto* carried = dynamic_cast<CVTXConfigMessage*>(answer.GetCarriedMessage().get());
    ASSERT_TRUE(carried);
    EXPECT_EQ(carried->GetAddress(), kGainEchoAddress);
    EXPECT_EQ(carried->GetSenderID(), kGainEchoSender);
    EXPECT_EQ(carried->GetCommand(), CmdSet);
    EXPECT_EQ(carried->GetConfigText(), sent);

    // The answer did not come back to the plug-in: it still holds what it got.
    record->state.clear();
    e.StoreParameters();
    state = DecodeState(record->state);
    EXPECT_EQ(std::string(state.text, state.textLength), sent);

    // Anything but a configuration message is dropped before the plug-in.
    record->state.clear();
    e.sides.gui.GetController()->SendMessage(boost::make_shared<CVTXMessageEvent>(
        kGUIConnection, e.guiEffect->GetModuleID(), kEffect, EventType::FxModuleEvent, EventID::FxConfigMessageSent,
        boost::make_shared<CVTXMessage>(kGUIConnection, "gui", kEffect)));
    EXPECT_TRUE(record->state.empty());
}

TEST(VST3GainPlugIn, StateTravelsWithTheProgramRecord)
{
    std::string programText;
    std::string message;
    std::vector<char> stored;
    {
        GainEngine e;
        auto record = e.Load();
        ASSERT_TRUE(e.Gain());
        e.FromGui(0, 0.3);
        e.DrainEngine();
        EXPECT_TRUE(Scaled(e.Block(), 0.6f));
        message = e.SendToPlugIn("<dict><key>Room</key><string>Court 3</string></dict>");
        e.StoreParameters();
        stored = record->state;
        ASSERT_EQ(stored.size(), static_cast<size_t>(kGainStateSize));
        const GainState state = DecodeState(stored);
        EXPECT_DOUBLE_EQ(state.gain, 0.3);
        EXPECT_EQ(std::string(state.text, state.textLength), message);
        ASSERT_EQ(e.Program().getDictionary()->SaveToString(programText), 0);
    }

    GainEngine f;
    ASSERT_EQ(f.Program().getDictionary()->LoadFromString(programText), 0);
    f.Apply();
    f.Content()->SetChannelMapping({0, 1}, {0, 1});
    CVTXVST3PlugIn* gain = f.Gain();
    ASSERT_TRUE(gain);
    EXPECT_TRUE(Scaled(f.Block(), 0.6f));
    auto record = boost::dynamic_pointer_cast<CVTXEffectModuleCfg>(
        boost::dynamic_pointer_cast<CVTXChainContentCfg>(f.Contents().contents[0])->effectModules[0]);
    ASSERT_TRUE(record);
    record->state.clear();
    EXPECT_EQ(gain->StoreState(), 0);
    EXPECT_EQ(record->state, stored);
    EXPECT_DOUBLE_EQ(record->GetParameter(0)->value, 0.3);
}

TEST(VST3GainPlugIn, FailingLibrariesAreUnloadedAndReportedWhileTheEngineRuns)
{
    TempDir dir;
    const std::string log = dir.file("entries.log");
    setenv("KALX_TEST_ENTRY_LOG", log.c_str(), 1);

    const struct {
        const char* name;
        const char* error;
        const char* entries;  // what the library was asked, in order
    } cases[] = {
        {"KalxTestNoEntry", "Cannot load plug-in: KalxTestNoEntry!", ""},
        {"KalxTestNoFactory", "Cannot load plug-in: KalxTestNoFactory!", "ModuleEntry InitDll ExitDll ModuleExit "},
        {"KalxTestEntryFails", "Cannot load plug-in: KalxTestEntryFails!", "ModuleEntry "},
        {"KalxTestInitFails", "Cannot load plug-in: KalxTestInitFails!", "ModuleEntry InitDll ModuleExit "},
        {"KalxTestFactoryThrows", "Cannot load plug-in: KalxTestFactoryThrows!",
         "ModuleEntry InitDll GetPluginFactory ExitDll ModuleExit "},
        // Loads, but has no audio module class of that name.
        {"KalxTestProbe", "Can't initialize KalxTestProbe  plug-in!",
         "ModuleEntry InitDll GetPluginFactory ExitDll ModuleExit "},
    };
    for (const auto& c : cases) {
        std::remove(log.c_str());
        GainEngine e;
        e.Load();
        e.AddScanned(c.name, Bundle(c.name));
        auto failing = e.Effect(1, 0, c.name);
        {
            StderrCapture quiet;
            e.Apply();
        }
        EXPECT_EQ(e.Errors(), std::vector<std::string>{c.error}) << c.name;
        ASSERT_TRUE(e.Content(1)) << c.name;
        EXPECT_TRUE(e.Content(1)->GetPlugIns().empty()) << c.name;
        EXPECT_FALSE(IsLoaded(c.name)) << c.name;
        std::ifstream in(log);
        std::stringstream entries;
        entries << in.rdbuf();
        EXPECT_EQ(entries.str(), c.entries) << c.name;
        if (std::string(c.error).rfind("Cannot", 0) == 0) {
            EXPECT_TRUE(failing->loaded == false) << c.name;
        }

        // The engine goes on: the gain in the other content still works.
        e.FromGui(0, 0.25);
        e.DrainEngine();
        EXPECT_TRUE(Scaled(e.Block(), 0.5f)) << c.name;
    }
    unsetenv("KALX_TEST_ENTRY_LOG");
}

// A framework plug-in that writes down the host's calls, run in a chain
// content: main buses switched on before it goes active, the latency asked
// once per set-up, a context with the running position in every block, and
// the host application answering which interfaces the host uses.
TEST(VST3FrameworkPlugIn, SeesTheCallsTheInterfacesWant)
{
    TempDir dir;
    const std::string log = dir.file("calls.txt");
    setenv("KALX_FW_CALL_LOG", log.c_str(), 1);
    {
        GainEngine e;
        e.AddScanned("Carvelle U", Bundle("KalxFw_Carvelle_U"));
        e.Effect(1, 0, "Carvelle U");
        e.Apply();
        ASSERT_TRUE(e.Content(1));
        e.Content(1)->SetChannelMapping({0, 1}, {0, 1});
        CVTXVST3PlugIn* plugin = e.Gain(1);
        ASSERT_TRUE(plugin);
        EXPECT_EQ(plugin->GetLatencySamples(), 0u);
        for (int b = 0; b < 3; ++b)
            e.Block(1);
    }
    unsetenv("KALX_FW_CALL_LOG");

    std::vector<std::string> calls;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        calls.push_back(line);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "initialize 0");
    auto at = [&calls](const std::string& line) {
        return std::size_t(std::find(calls.begin(), calls.end(), line) - calls.begin());
    };
    const std::size_t active = at("setActive 1");
    ASSERT_LT(active, calls.size());
    EXPECT_LT(at("activateBus 0 0 0 1"), active);
    EXPECT_LT(at("activateBus 0 1 0 1"), active);
    // Each activation is followed by one latency question before anything else.
    std::size_t activations = 0;
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i] == "setActive 1") {
            ++activations;
            ASSERT_LT(i + 1, calls.size());
            EXPECT_EQ(calls[i + 1], "latency");
        }
    EXPECT_GE(activations, 1u);
    EXPECT_EQ(std::size_t(std::count(calls.begin(), calls.end(), "latency")), activations);
    EXPECT_LT(at("blocks 3 noContext 0 wrongRate 0 wrongPosition 0"), calls.size());
}

// The engine as the call-recording plug-in sees it when a stored state comes
// back: the component's bytes to its setState, then the same bytes to the
// controller's setComponentState; the controller asks for a restart (its
// latency changed with the state), and the engine goes inactive and active
// again and reads the latency after the activation. Every output channel
// comes back written, and no queue arrives out of order.
TEST(VST3FrameworkPlugIn, StateRestartAndLatencyAsThePlugInAsks)
{
    TempDir dir;
    const std::string log = dir.file("calls.txt");
    const std::string state = "<dict><key>Name</key><string>restart</string><key>Count</key><integer>77</integer></dict>";
    setenv("KALX_FW_CALL_LOG", log.c_str(), 1);
    {
        GainEngine e;
        e.AddScanned("Carvelle U", Bundle("KalxFw_Carvelle_U"));
        auto record = e.Effect(1, 0, "Carvelle U");
        e.Apply();
        ASSERT_TRUE(e.Content(1));
        e.Content(1)->SetChannelMapping({0, 1}, {0, 1});
        CVTXVST3PlugIn* plugin = e.Gain(1);
        ASSERT_TRUE(plugin);
        EXPECT_EQ(plugin->GetLatencySamples(), 0u);
        e.Block(1);
        record->state.assign(state.begin(), state.end());
        plugin->ApplyConfig(record);
        EXPECT_EQ(plugin->GetLatencySamples(), 77u);
        e.Block(1);
    }
    unsetenv("KALX_FW_CALL_LOG");

    std::vector<std::string> calls;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        calls.push_back(line);
    auto at = [&calls](const std::string& line, std::size_t from = 0) {
        return std::size_t(std::find(calls.begin() + std::ptrdiff_t(std::min(from, calls.size())), calls.end(), line) -
                           calls.begin());
    };
    std::size_t given = calls.size();
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i].rfind("setState " + std::to_string(state.size()) + " ", 0) == 0)
            given = i;
    ASSERT_LT(given, calls.size());
    const std::string digest = calls[given].substr(std::string("setState ").size());
    const std::size_t read = at("setComponentState " + digest, given);
    ASSERT_LT(read, calls.size());
    // The request is logged once answered: the new activation lies between.
    const std::size_t restart = at("restartComponent 8 0", read);
    ASSERT_LT(restart, calls.size());
    const std::size_t inactive = at("setActive 0", read);
    const std::size_t active = at("setActive 1", inactive);
    ASSERT_LT(active, restart);
    EXPECT_EQ(calls[active + 1], "latency");
    for (std::size_t i = 0; i + 1 < calls.size(); ++i)
        if (calls[i] == "setActive 1")
            EXPECT_EQ(calls[i + 1], "latency") << i;
    for (const std::string& line : calls)
        if (line.rfind("unwritten ", 0) == 0)
            EXPECT_EQ(line, "unwritten 0 unsorted 0");
}

TEST(VST3GainPlugIn, BlocksWithParameterChangesAllocateNothing)
{
    GainEngine e;
    e.Load();
    CVTXVST3PlugIn* gain = e.Gain();
    ASSERT_TRUE(gain);
    // Only the wrapper's part: the controllers' queues are not looked at here.
    e.sides.engine.controller()->RemoveAllConnections();
    long allocations = -1;
    std::thread audio([&] {
        VTXAudioBusPtr bus = RampBus();
        gain->SetParameter(kGUIConnection, 0, 0.5);
        e.Content()->Process(bus.get(), nullptr, std::vector<float>());
        AllocationScope scope;
        for (int block = 0; block < 10; ++block) {
            // As the driver's thread delivers a parameter message, then the block.
            gain->SetParameter(kGUIConnection, 0, 0.1 * block);
            e.Content()->Process(bus.get(), nullptr, std::vector<float>());
        }
        allocations = scope.Count();
    });
    audio.join();
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(Scaled(e.Block(), 1.8f));
}

TEST(VST3GainPlugIn, ParametersMessagesAndStateBesideTheAudioThread)
{
    GainEngine e;
    auto record = e.Load();
    CVTXVST3PlugIn* gain = e.Gain();
    ASSERT_TRUE(gain);

    // Other threads see the modules as of the creating thread's last drain.
    e.DrainEngine();
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        VTXAudioBusPtr bus = RampBus();
        while (!stop.load()) {
            // As the driver's thread does: the engine's parameters, then the block.
            e.sides.engine.controller()->ProcessQueues();
            gain->Process(bus.get(), bus.get());
            ++blocks;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });

    for (int i = 0; i < 120; ++i) {
        e.FromGui(0, (i % 10) / 10.0);
        if (i % 20 == 0)
            e.FromGui(kEffectParameterBypass, i % 40 == 0 ? 1.0 : 0.0);
        if (i % 15 == 0)
            e.SendToPlugIn("<dict><key>Turn</key><integer>" + std::to_string(i) + "</integer></dict>");
        if (i % 25 == 0)
            gain->ApplyConfig(record);
        gain->StoreState();
        gain->GetConfig();
        e.sides.gui.controller()->ProcessQueues();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    e.FromGui(kEffectParameterBypass, 0.0);
    e.FromGui(0, 0.45);
    // Until the audio thread has taken both and run a block after them.
    const int seen = blocks.load();
    while (blocks.load() < seen + 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop.store(true);
    audio.join();

    // What arrived on the audio thread reaches the record on this one.
    gain->GetConfig();
    EXPECT_DOUBLE_EQ(record->GetParameter(0)->value, 0.45);
    EXPECT_TRUE(record->bypass == false);
    VTXAudioBusPtr bus = RampBus();
    gain->Process(bus.get(), bus.get());
    EXPECT_TRUE(Scaled(bus, 0.9f));
}

}  // namespace
