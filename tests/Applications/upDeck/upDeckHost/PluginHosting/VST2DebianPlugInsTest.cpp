// VST2 plug-ins built by others (Debian's dpf-plugins-vst) in the engine: the
// plug-in host loads them through the VST2 wrapper, they process a known
// signal, take a parameter message and come back from their effect record.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "PlugInEngine.h"
#include "StderrCapture.h"
#include "PluginHosting/VTXVST2PlugIn.h"

using namespace Veltrix;
namespace fs = std::filesystem;

namespace {

// The folder the packaged plug-ins are installed in; tests skip nothing and fail when it is
// absent.
constexpr const char* kFolder = "/usr/lib/vst";
// The block length, also given to the host as its buffer size in SetUp.
constexpr VTXLong kFrames = 256;

std::string Library(const std::string& file) { return std::string(kFolder) + "/" + file; }

// 1 kHz at 48 kHz, amplitude 0.5, from frame `start` on.
void Sine(CVTXAudioBus<float>& bus, VTXLong start)
{
    // The phase is taken from the absolute frame `start + k`, so consecutive blocks continue one
    // wave; block 2 starts at frame 512. Every channel gets the same signal.
    for (size_t c = 0; c < bus.GetChannelCount(); ++c)
        for (VTXLong k = 0; k < bus.GetFrames(); ++k)
            bus.GetChannel(c).GetData()[k] =
                0.5f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(start + k) / 48000.0));
}

// Runs `blocks` blocks in place; true when the last one came out as the
// input times `gain` on every channel.
::testing::AssertionResult ProcessesWithGain(IVTXAudioPlugIn& plugIn, size_t channels, int blocks, float gain)
{
    // `expected` never passes through the plug-in; it is refilled below with the same signal as
    // the last block.
    CVTXAudioBus<float> bus(0, 48000.0), expected(1, 48000.0);
    bus.SetChannels(static_cast<VTXLong>(channels), kFrames, kFrames);
    expected.SetChannels(static_cast<VTXLong>(channels), kFrames, kFrames);
    for (int b = 0; b < blocks; ++b) {
        Sine(bus, b * kFrames);
        // The same bus is input and output, as in the chain.
        plugIn.Process(&bus, &bus);
    }
    // The last block began at frame (blocks - 1) * 256, for example 768 with four blocks.
    Sine(expected, (blocks - 1) * kFrames);
    for (size_t c = 0; c < channels; ++c)
        for (VTXLong k = 0; k < kFrames; ++k) {
            const float want = gain * expected.GetChannel(c).GetData()[k];
            const float got = bus.GetChannel(c).GetData()[k];
            // An absolute tolerance of 1e-4 per sample; the first mismatch is reported with its
            // channel and frame.
            if (std::fabs(got - want) > 1e-4f)
                return ::testing::AssertionFailure()
                       << "channel " << c << " frame " << k << ": " << got << " instead of " << want;
        }
    return ::testing::AssertionSuccess();
}

class DebianPlugIns : public testing::Test {
protected:
    void SetUp() override
    {
        // An assertion in SetUp stops the test, so nothing below runs without the package.
        ASSERT_TRUE(fs::exists(Library("3BandEQ-vst.so")))
            << "install dpf-plugins-vst (scripts/install-deps.sh)";
        // The loader is set before the folder is added and the driver properties change.
        engine.host->SetPlugInLoader(std::make_shared<CVTXVST2PlugInLoader>());
        engine.AddFolder(kFolder);
        boost::shared_ptr<CVTXAudioPropertiesCfg> props(new CVTXAudioPropertiesCfg());
        props->setDefaults();
        // Matches the rate the Sine helper is written for.
        props->sampleRate = 48000.0;
        props->bufferSize = kFrames;
        engine.host->OnDriverPropsChanged(props);
    }

    // The plug-in the host made for the effect record, or empty.
    VTXAudioPlugInPtr Create(const boost::shared_ptr<CVTXEffectModuleCfg>& record)
    {
        // The host fills the second half of the pair in place, and leaves it empty when it could
        // not make the plug-in.
        VTXPlugInRequestMap requests;
        requests[address] = VTXPlugInRequest(record, VTXAudioPlugInPtr());
        engine.host->CreatePlugIn(requests);
        return requests[address].second;
    }

    // The plug-ins report a switch-off before their first switch-on there.
    StderrCapture stderrText;
    // Declared after the capture, so it is built while the capture is already in place and
    // destroyed before it.
    PlugInEngine engine;
    // The same indices as the engine.Effect(0, 0, ...) calls of the tests.
    const std::string address = MakeEffectModuleAddress(0, 0);
};

TEST_F(DebianPlugIns, ThreeBandEQProcessesTakesAParameterAndComesBackFromItsRecord)
{
    auto record = engine.Effect(0, 0, "3 Band EQ", Library("3BandEQ-vst.so"));
    VTXAudioPlugInPtr plugIn = Create(record);
    ASSERT_TRUE(plugIn);
    ASSERT_NE(dynamic_cast<CVTXVST2PlugIn*>(plugIn.get()), nullptr);
    EXPECT_EQ(engine.Loaded(), std::vector<std::string>{address});
    EXPECT_TRUE(engine.Errors().empty());

    // The record describes the plug-in.
    EXPECT_TRUE(record->loaded == true);
    EXPECT_EQ(record->vendor, "DISTRHO");
    EXPECT_EQ(record->sdkVersion, "VST 2.4");
    EXPECT_EQ(record->category, "Effect");
    EXPECT_TRUE(record->hasEditor == true);
    EXPECT_EQ(record->factoryPresets.size(), 1u);
    ASSERT_EQ(record->parameters.size(), 6u);
    EXPECT_EQ(record->GetParameter(3)->name, "Master");
    EXPECT_EQ(record->GetParameter(3)->value, 0.5);

    // All bands at 0 dB: a sine passes unchanged, in place in the chain's bus.
    plugIn->SetChannelMapping({0, 1}, {0, 1});
    EXPECT_TRUE(ProcessesWithGain(*plugIn, 2, 4, 1.0f));

    // The user interface turns Master to a quarter of its range, -12 dB.
    engine.sides.gui.GetController()->SendParameterChange(sParameterChange(address, kGUIConnection, "gui", 3, 0.25));
    // The parameter change reaches the plug-in and its record only once the queued messages are
    // delivered.
    engine.sides.Drain();
    double master = 0.0;
    EXPECT_EQ(plugIn->GetParameter(3, &master), 0);
    EXPECT_EQ(master, 0.25);
    EXPECT_EQ(record->GetParameter(3)->value, 0.25);
    EXPECT_TRUE(ProcessesWithGain(*plugIn, 2, 8, 0.25f));

    // Stored into the record, written and read back as text, and given to a
    // new instance.
    auto* module = dynamic_cast<IVTXModule*>(plugIn.get());
    ASSERT_NE(module, nullptr);
    // Copies the plug-in's current values into the record, so the saved text holds 0.25.
    EXPECT_EQ(module->OnModuleStoreParameters(), 0);
    std::string text;
    ASSERT_EQ(record->getDictionary()->SaveToString(text), 0);
    plugIn.reset();
    // Releasing the last pointer also removes the module from the controller.
    EXPECT_EQ(engine.Controller()->FindModule(address), nullptr);

    boost::shared_ptr<CVTXEffectModuleCfg> reread(new CVTXEffectModuleCfg());
    ASSERT_EQ(reread->getDictionary()->LoadFromString(text), 0);
    EXPECT_EQ(reread->GetParameter(3)->value, 0.25);
    // The content takes the reread record so the host's record and the one created from match.
    engine.Content(0)->effectModules[0] = reread;
    plugIn = Create(reread);
    ASSERT_TRUE(plugIn);
    EXPECT_EQ(plugIn->GetParameter(3, &master), 0);
    EXPECT_EQ(master, 0.25);
    EXPECT_TRUE(ProcessesWithGain(*plugIn, 2, 8, 0.25f));
}

TEST_F(DebianPlugIns, BypassLeavesTheSignalAlone)
{
    auto record = engine.Effect(0, 0, "3 Band EQ", Library("3BandEQ-vst.so"));
    VTXAudioPlugInPtr plugIn = Create(record);
    ASSERT_TRUE(plugIn);
    // An empty source, as when the value is set directly rather than by a message.
    plugIn->SetParameter("", 3, 0.25);  // Master at -12 dB
    EXPECT_TRUE(ProcessesWithGain(*plugIn, 2, 8, 0.25f));
    plugIn->SetParameter("", kEffectParameterBypass, 1.0);
    // One block suffices: with bypass on, the output equals the input.
    EXPECT_TRUE(ProcessesWithGain(*plugIn, 2, 1, 1.0f));
}

TEST_F(DebianPlugIns, OthersOpenDescribeThemselvesAndProcess)
{
    struct Case {
        const char* file;
        const char* name;
        int parameters;
        const char* category;
        // The bus is built with this many channels for each plug-in.
        size_t channels;
    } cases[] = {
        {"CycleShifter-vst.so", "Cycle Shifter", 2, "Effect", 1},
        {"MaBitcrush-vst.so", "MaBitcrush", 1, "Effect", 2},
        {"PingPongPan-vst.so", "Ping Pong Pan", 2, "Effect", 2},
        {"Kars-vst.so", "Kars", 3, "Instrument", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto record = engine.Effect(0, 0, c.name, Library(c.file));
        VTXAudioPlugInPtr plugIn = Create(record);
        ASSERT_TRUE(plugIn);
        EXPECT_EQ(plugIn->GetName(), c.name);
        EXPECT_EQ(plugIn->GetParameterCount(), c.parameters);
        EXPECT_EQ(record->parameters.size(), static_cast<size_t>(c.parameters));
        EXPECT_EQ(plugIn->GetCategory(nullptr), c.category);
        EXPECT_EQ(plugIn->GetVendorVersion().empty(), false);

        CVTXAudioBus<float> bus(0, 48000.0);
        bus.SetChannels(static_cast<VTXLong>(c.channels), kFrames, kFrames);
        for (int b = 0; b < 4; ++b) {
            Sine(bus, b * kFrames);
            plugIn->Process(&bus, &bus);
        }
        // Only checks that every sample is a finite number, not its value.
        for (size_t ch = 0; ch < c.channels; ++ch)
            for (VTXLong k = 0; k < kFrames; ++k)
                ASSERT_TRUE(std::isfinite(bus.GetChannel(ch).GetData()[k]));
        EXPECT_EQ(plugIn->Close(), 0);
        // The library is gone with the close: nothing of it runs again.
        EXPECT_EQ(plugIn->Open(c.name), 1);
        EXPECT_EQ(plugIn->GetName(), "Not Initialized");
    }
}

TEST_F(DebianPlugIns, TheScanDescribesThemAsTheWrapperDoes)
{
    CVTXVST2PlugInLoader loader;
    // The loader is used directly, without the host, as the scan uses it.
    VTXAudioPlugInPtr plugIn = loader.LoadVST2PlugIn(Library("3BandEQ-vst.so"), "", engine.Controller(), kEngineConnection);
    ASSERT_TRUE(plugIn);
    boost::shared_ptr<CVTXVSTModuleListItemCfg> item(new CVTXVSTModuleListItemCfg());
    item->modulePath = Library("3BandEQ-vst.so");
    // Describes the item as the scan would.
    auto described = plugIn->Instantiate(item);
    ASSERT_TRUE(described);
    EXPECT_EQ(described->effectName, "3 Band EQ");
    EXPECT_EQ(described->vendor, "DISTRHO");
    EXPECT_EQ(described->vstVersion, "VST 2.4");
    EXPECT_EQ(described->category, "Effect");
    EXPECT_EQ(plugIn->Close(), 1) << "the probe left no effect open";

    struct Case {
        std::string path;
    } refused[] = {{Library("missing-vst.so")}, {"/etc/hostname"}, {"3BandEQ-vst.so"}};
    for (const Case& c : refused)
        EXPECT_FALSE(loader.LoadVST2PlugIn(c.path, "", engine.Controller(), kEngineConnection)) << c.path;
    // A VST2 library is not taken as VST3.
    EXPECT_FALSE(loader.LoadVST3PlugIn(Library("3BandEQ-vst.so"), "", engine.Controller(), kEngineConnection));
}

}  // namespace
