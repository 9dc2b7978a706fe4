/*
 * Tests the chain contents module and single chain contents against a plug-in host whose scanned
 * list names three fake plug-ins. The contents follow the program's record, an add command takes
 * the next id, a content's plug-ins follow its effect list, processing runs the plug-ins in place
 * before the gains, and configuration from another thread neither overlaps processing nor
 * allocates on the audio thread. Each case first edits the record through Content and Effect, then
 * pushes it with Apply, and only then reads the live objects through Get, PlugIn and Fake. Bus
 * builds filled buses, and Channel reads one channel back so that whole blocks can be compared
 * exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <boost/weak_ptr.hpp>

#include "AllocationCounter.h"
#include "PlugInEngine.h"
#include "StderrCapture.h"
#include "Engine/VTXChainContent.h"
#include "Engine/VTXDSPCrossPoint.h"

using namespace Veltrix;

namespace {

// Every sample of every channel starts at `value`, so an expected block is just that value
// repeated; for example, 2 channels of 4 frames at 1.0 hold eight 1.0 samples.
VTXAudioBusPtr Bus(VTXLong id, VTXLong channels, VTXLong frames, float value)
{
    VTXAudioBusPtr bus(new CVTXAudioBus<float>(id, 48000.0));
    bus->SetChannels(channels, frames, frames);
    for (size_t c = 0; c < bus->GetChannelCount(); ++c)
        std::fill(bus->GetChannel(c).GetData(), bus->GetChannel(c).GetData() + frames, value);
    return bus;
}

// Copies the channel's frames so that EXPECT_EQ compares the whole block at once, for example {1,
// 1, 1, 1} for 4 frames at 1.0.
std::vector<float> Channel(const VTXAudioBusPtr& bus, size_t c)
{
    const auto& ch = bus->GetChannel(c);
    return std::vector<float>(ch.GetData(), ch.GetData() + ch.GetFrames());
}

// The plug-in host, a scanned list naming "FxA", "FxB" and "FxC", and the
// program's chain contents module.
struct ContentsEngine : PlugInEngine {
    // Built only after the scanned names are added, so the first Initialize and Apply can already
    // open the fake plug-ins.
    std::unique_ptr<CVTXChainContents> contents;

    ContentsEngine()
    {
        for (const char* name : {"FxA", "FxB", "FxC"})
            AddScanned(name, std::string("/plugins/") + name + ".so");
        contents.reset(new CVTXChainContents(Controller(), CVTXChainContents::kAddress, kEngineConnection));
        // Initialize is expected to return 0 for the program's record.
        EXPECT_EQ(contents->Initialize(Program().chainContents), 0);
    }
    // Releasing the contents in the body frees them and their plug-ins before the base engine and
    // its host are destroyed.
    ~ContentsEngine() { contents.reset(); }

    void Apply() { contents->ApplyConfig(Program().chainContents); }
    VTXChainContentPtr Get(VTXLong id) { return contents->GetChainContent(id); }
    // An empty pointer comes back both for a missing content and for an empty effect slot, so
    // tests can EXPECT_FALSE either case.
    VTXAudioPlugInPtr PlugIn(VTXLong content, VTXLong effect)
    {
        auto c = Get(content);
        if (!c)
            return VTXAudioPlugInPtr();
        auto it = c->GetPlugIns().find(effect);
        return it == c->GetPlugIns().end() ? VTXAudioPlugInPtr() : it->second;
    }
    // Null for any plug-in that is not a fake, such as the cross-point.
    FakePlugIn* Fake(VTXLong content, VTXLong effect) { return dynamic_cast<FakePlugIn*>(PlugIn(content, effect).get()); }
};

TEST(ChainContents, FollowTheRecord)
{
    ContentsEngine engine;
    // The gap at id 2 is kept: the contents are keyed by the record's ids, not renumbered, and id
    // 7 stays absent.
    for (VTXLong id : {0, 1, 3})
        engine.Content(id);
    engine.Apply();
    ASSERT_EQ(engine.contents->GetChainContents().size(), 3u);
    for (VTXLong id : {0, 1, 3}) {
        ASSERT_TRUE(engine.Get(id)) << id;
        EXPECT_EQ(engine.Get(id)->GetName(), MakeChainContentAddress(id));
        EXPECT_EQ(engine.Get(id)->GetContentNumber(), id);
        EXPECT_TRUE(engine.Get(id)->IsRunning());
    }
    EXPECT_FALSE(engine.Get(7));

    VTXChainContentPtr zero = engine.Get(0), three = engine.Get(3);
    // A weak pointer, so its expiry proves that removing id 1 from the record released that
    // content entirely, while 0 and 3 keep the very same objects.
    boost::weak_ptr<CVTXChainContent> one = engine.Get(1);
    engine.Contents().contents.erase(1);
    engine.Apply();
    EXPECT_TRUE(one.expired());
    EXPECT_EQ(engine.Get(0), zero);
    EXPECT_EQ(engine.Get(3), three);
}

TEST(ChainContents, AddCommandTakesTheNextId)
{
    struct Case {
        const char* what;
        std::vector<VTXLong> ids;
        bool asText;
        VTXLong added;
    } cases[] = {
        {"record after 0 and 3", {0, 3}, false, 4},
        {"text after 0 and 3", {0, 3}, true, 4},
        {"record into nothing", {}, false, 0},
    };
    for (const auto& c : cases) {
        ContentsEngine engine;
        for (VTXLong id : c.ids)
            engine.Content(id);
        engine.Apply();
        // Listens at the contents address on the GUI side to collect the answers the engine sends
        // back.
        TestModule guiContents(engine.sides.gui, CVTXChainContents::kAddress);
        boost::shared_ptr<CVTXChainContentCfg> added(new CVTXChainContentCfg());
        added->name = "New";
        boost::shared_ptr<CVTXEffectModuleCfg> effect(new CVTXEffectModuleCfg());
        effect->name = "Crosspoint 1 x 1";
        added->effectModules[0] = effect;
        IVTXMessagePtr message;
        if (c.asText) {
            std::string text;
            added->getDictionary()->SaveToString(text);
            message.reset(new CVTXConfigMessage(kGUIConnection, "gui", CVTXChainContents::kAddress, "", CmdRequest, text));
        } else {
            message.reset(new CVTXConfigMessage(kGUIConnection, "gui", CVTXChainContents::kAddress, "", CmdRequest,
                                                CVTXSerializablePtr(added)));
        }
        engine.sides.gui.controller()->SendMessage(message);

        ASSERT_TRUE(engine.Get(c.added)) << c.what;
        EXPECT_EQ(engine.Contents().GetContent(c.added)->name, "New") << c.what;
        // The stored record is a copy, not the object that was sent.
        EXPECT_NE(engine.Contents().GetContent(c.added), added) << c.what << ": a new record";
        EXPECT_TRUE(engine.PlugIn(c.added, 0)) << c.what;
        std::vector<int> answers;
        for (const auto& m : guiContents.received)
            if (m->GetMessageType() == MessageTypeConfig)
                answers.push_back(m->GetCommand());
        // A single config answer, an update, for each form of the command.
        EXPECT_EQ(answers, std::vector<int>{CmdUpdate}) << c.what;
    }
}

TEST(ChainContent, PlugInsFollowTheEffects)
{
    ContentsEngine engine;
    StderrCapture stderrText;
    engine.Effect(2, 0, "Crosspoint 2 x 1");
    engine.Effect(2, 1, "FxA");
    engine.Effect(2, 2, "");
    // Slot 2 has no name and slot 5 names nothing scanned, so only slots 0 and 1 get plug-ins, and
    // "Missing" gives the one error line.
    engine.Effect(2, 5, "Missing");
    engine.Apply();
    auto content = engine.Get(2);
    ASSERT_TRUE(content);
    std::vector<VTXLong> held;
    for (const auto& e : content->GetPlugIns())
        held.push_back(e.first);
    EXPECT_EQ(held, (std::vector<VTXLong>{0, 1}));
    EXPECT_NE(dynamic_cast<CVTXDSPCrossPoint*>(engine.PlugIn(2, 0).get()), nullptr);
    EXPECT_EQ(engine.Fake(2, 1)->CVTXModule::GetName(), MakeEffectModuleAddress(2, 1)) << "module name";
    EXPECT_EQ(engine.Errors(), std::vector<std::string>{"Cannot load plug-in: Missing!"});

    // The same record again: every plug-in stays and gets its record again.
    VTXAudioPlugInPtr crossPoint = engine.PlugIn(2, 0), fxA = engine.PlugIn(2, 1);
    engine.Apply();
    EXPECT_EQ(engine.PlugIn(2, 0), crossPoint);
    EXPECT_EQ(engine.PlugIn(2, 1), fxA);
    const auto journal = engine.Fake(2, 1)->Journal();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "ApplyConfig"), 1);
    EXPECT_EQ(engine.Errors().size(), 2u) << "the missing one is asked for again";

    // A new name replaces that plug-in only; a removed entry releases its plug-in.
    boost::weak_ptr<IVTXAudioPlugIn> oldFx = fxA;
    // The test drops its own references first, so the expiries below show that the content let go
    // of both plug-ins.
    fxA.reset();
    engine.Effect(2, 1, "FxB");
    engine.Content(2)->effectModules.erase(0);
    boost::weak_ptr<IVTXAudioPlugIn> oldCrossPoint = crossPoint;
    crossPoint.reset();
    engine.Apply();
    EXPECT_TRUE(oldFx.expired());
    EXPECT_TRUE(oldCrossPoint.expired());
    ASSERT_TRUE(engine.Fake(2, 1));
    EXPECT_EQ(engine.Fake(2, 1)->openedName, "FxB");
    EXPECT_FALSE(engine.PlugIn(2, 0));
}

TEST(ChainContent, WithoutThePlugInHostNothingIsCreatedUntilItComes)
{
    ContentsEngine engine;
    // Without a host, Apply creates no plug-in; after a new host is created and initialized,
    // applying the same record again fills the slot.
    engine.host.reset();
    engine.Effect(0, 0, "Crosspoint 1 x 1");
    engine.Apply();
    EXPECT_TRUE(engine.Get(0)->GetPlugIns().empty());
    engine.host.reset(new CVTXVSTHost(engine.Controller(), CVTXVSTHost::kAddress, kEngineConnection));
    engine.host->Initialize(engine.app->Preferences().vstHost);
    engine.Apply();
    EXPECT_TRUE(engine.PlugIn(0, 0));
}

TEST(ChainContent, UnparsedNameBuildsEffectAddressesWithMinusOne)
{
    ContentsEngine engine;
    engine.Effect(0, 3, "FxA");
    CVTXChainContent content(engine.Controller(), "not an address", kEngineConnection);
    // A name that is not a content address gives content number -1, and the effect address is then
    // built from -1 and the slot, here 3.
    EXPECT_EQ(content.GetContentNumber(), -1);
    content.Initialize(engine.Content(0));
    content.ApplyConfig(engine.Content(0));
    ASSERT_EQ(content.GetPlugIns().size(), 1u);
    EXPECT_EQ(content.GetPlugIns().begin()->first, 3);
    EXPECT_EQ(dynamic_cast<FakePlugIn*>(content.GetPlugIns().begin()->second.get())->CVTXModule::GetName(),
              MakeEffectModuleAddress(-1, 3));
}

TEST(ChainContent, ProcessingRunsThePlugInsInPlace)
{
    struct Case {
        const char* what;
        std::vector<std::string> effects;
        bool stopped;
        bool sideChains;
        // Working starts at 1.0, destination at -7.0, and only channel 0 has a gain (0.5). Per the
        // expected values, two plug-ins take working from 1.0 to 3.0, so destination channel 0
        // becomes 3.0 × 0.5 = 1.5. With no plug-ins it is a scaled copy, 1.0 × 0.5 = 0.5. A
        // stopped content leaves both buses untouched.
        float working, destination;  // expected sample values afterwards
    } cases[] = {
        {"two plug-ins, then the gains", {"FxA", "FxB"}, false, true, 3.0f, 1.5f},
        {"same through Process", {"FxA", "FxB"}, false, false, 3.0f, 1.5f},
        {"no plug-ins: a scaled copy", {}, false, true, 1.0f, 0.5f},
        {"stopped: both buses as they were", {"FxA"}, true, true, 1.0f, -7.0f},
    };
    for (const auto& c : cases) {
        ContentsEngine engine;
        engine.Content(0);
        for (size_t i = 0; i < c.effects.size(); ++i)
            engine.Effect(0, static_cast<VTXLong>(i), c.effects[i]);
        engine.Apply();
        auto content = engine.Get(0);
        if (c.stopped)
            content->Stop();
        auto working = Bus(0, 2, 4, 1.0f);
        auto destination = Bus(1, 2, 4, -7.0f);
        const std::vector<float> gains{0.5f};  // the second channel has no gain: 1.0
        if (c.sideChains)
            content->ProcessSideChains(working.get(), destination.get(), VTXSideChainMap(), gains);
        else
            content->Process(working.get(), destination.get(), gains);
        EXPECT_EQ(Channel(working, 1), std::vector<float>(4, c.working)) << c.what;
        EXPECT_EQ(Channel(destination, 0), std::vector<float>(4, c.destination)) << c.what;
        // Channel 1 has no gain entry, so the destination gets the working value unscaled, except
        // when stopped, when -7.0 stays.
        const float second = c.stopped ? -7.0f : c.working;
        EXPECT_EQ(Channel(destination, 1), std::vector<float>(4, second)) << c.what;
    }
}

TEST(ChainContent, CrossPointGetsTheSideChainsOnlyThroughProcessSideChains)
{
    ContentsEngine engine;
    auto effect = engine.Effect(0, 0, "Crosspoint 1 x 1");
    engine.Apply();
    auto crossPoint = engine.PlugIn(0, 0);
    // Parameter 0 is set to 4, the key of the only side-chain bus; after ProcessSideChains that
    // bus holds the working signal 1.0.
    crossPoint->SetParameter("", 0, 4);
    auto content = engine.Get(0);
    auto working = Bus(0, 1, 4, 1.0f);
    auto destination = Bus(1, 1, 4, 0.0f);
    VTXSideChainMap map{{4, Bus(4, 1, 4, 0.0f)}};

    content->ProcessSideChains(working.get(), destination.get(), map, {});
    EXPECT_EQ(Channel(map[4], 0), std::vector<float>(4, 1.0f));
    EXPECT_EQ(Channel(destination, 0), std::vector<float>(4, 1.0f));

    // Process gets no side-chain map, so the bus keeps the 1.0 from the earlier call.
    content->Process(working.get(), destination.get(), {});
    EXPECT_EQ(Channel(map[4], 0), std::vector<float>(4, 1.0f)) << "an output chain's cross-point only passes through";
}

TEST(ChainContent, HandsMappingPropertiesAndKnobModeOn)
{
    ContentsEngine engine;
    engine.app->Preferences().GeneralPreferences().knobMode = 2;
    engine.Effect(0, 0, "FxA");
    engine.Apply();
    auto content = engine.Get(0);
    FakePlugIn* fx = engine.Fake(0, 0);
    ASSERT_TRUE(fx);

    // Three inputs and one output, which the journal records as "SetChannelMapping 3 1".
    content->SetChannelMapping({0, 1, -1}, {2});
    CVTXAudioPropertiesCfg props;
    props.setDefaults();
    props.bufferSize = 64;
    content->SetAudioProperties(props);
    content->Stop();
    content->SetAudioProperties(props);
    content->EditorIdle();
    content->Start();
    content->EditorIdle();
    EXPECT_EQ(content->GetInputMapping(), (std::vector<VTXLong>{0, 1, -1}));
    EXPECT_EQ(content->GetOutputMapping(), (std::vector<VTXLong>{2}));
    // The 64-sample properties reach the plug-in both while running and while stopped, but
    // EditorIdle only once: the call made while stopped is not passed on, and Start and Stop leave
    // no entry.
    EXPECT_EQ(fx->Journal(),
              (std::vector<std::string>{"Initialize", "Open FxA", "SetAudioProperties 512", "SetKnobMode 2",
                                        "SetChannelMapping 3 1", "SetAudioProperties 64", "SetAudioProperties 64",
                                        "EditorIdle"}));

    // A plug-in that comes later is not handed the kept mapping.
    engine.Effect(0, 1, "FxB");
    engine.Apply();
    auto journal = engine.Fake(0, 1)->Journal();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "SetChannelMapping 3 1"), 0);

    // A broadcast driver-properties event with buffer size 32 reaches the later plug-in, which had
    // no mapping handed to it.
    auto event = boost::make_shared<CVTXDataEvent<CVTXSerializablePtr>>(kEngineConnection, "asio", kBroadcastAddress,
                                                                         EventType::AudioInterfaceEvent,
                                                                         EventID::DriverPropsChanged);
    boost::shared_ptr<CVTXAudioPropertiesCfg> changed(new CVTXAudioPropertiesCfg());
    changed->setDefaults();
    changed->bufferSize = 32;
    event->SetData(changed);
    content->ProcessMessage(event);
    EXPECT_EQ(engine.Fake(0, 1)->Journal().back(), "SetAudioProperties 32");
}

// One thread processes the content block after block, as the audio thread
// does, while this thread replaces, adds and removes its plug-ins, hands it
// mappings and audio properties and sends the cross-point parameter changes.
TEST(ChainContentAudioThread, ConfigurationNeverOverlapsProcessing)
{
    ContentsEngine engine;
    engine.Effect(0, 0, "Crosspoint 2 x 2");
    engine.Effect(0, 1, "FxA");
    engine.Effect(0, 2, "FxB");
    engine.Apply();
    auto content = engine.Get(0);
    // These counters are cumulative statics, so only growth during this case counts.
    const int overlapsBefore = FakePlugIn::AllOverlaps().load();
    const int freedBefore = FakePlugIn::FreedOnAudioThread().load();

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<long> allocations{0};
    auto controller = engine.sides.engine.controller();
    std::thread audio([&] {
        // Marks this thread so the fakes can tell processing and frees on the audio thread apart
        // from configuration.
        FakePlugIn::AudioThread() = true;
        auto working = Bus(0, 2, 64, 0.0f);
        auto destination = Bus(1, 2, 64, 0.0f);
        VTXSideChainMap map{{1, Bus(1, 2, 64, 0.0f)}};
        const std::vector<float> gains{1.0f, 0.5f};
        while (!stop.load()) {
            // The scope spans queue draining as well as processing, so allocations in either count
            // against the block.
            AllocationScope scope;
            controller->ProcessQueues();
            working->Clear();
            map[1]->Clear();
            content->ProcessSideChains(working.get(), destination.get(), map, gains);
            allocations += scope.Count();
            ++blocks;
        }
        FakePlugIn::AudioThread() = false;
    });

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    const std::string crossPoint = MakeEffectModuleAddress(0, 0);
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
        // Slot 2 alternates between FxB and FxC, and slot 1 is removed every third round and
        // restored otherwise, so each Apply replaces or releases plug-ins while blocks run.
        engine.Effect(0, 2, round % 2 ? "FxC" : "FxB");
        if (round % 3 == 0)
            engine.Content(0)->effectModules.erase(1);
        else
            engine.Effect(0, 1, "FxA");
        engine.Apply();
        // Input 1 alternates between 1 and -1 (unmapped) while the audio thread keeps processing.
        content->SetChannelMapping({0, round % 2 ? -1 : 1}, {0, 1});
        CVTXAudioPropertiesCfg props;
        props.setDefaults();
        content->SetAudioProperties(props);
        for (int p = 0; p < 5; ++p)
            engine.sides.gui.controller()->SendParameterChange(
                sParameterChange(crossPoint, kGUIConnection, "gui", p, (round % 7) * 0.1));
        // Publishes new modules to the audio thread; sometimes drains parameters here.
        controller->ProcessQueues();
        double v = 0.0;
        // Reads the cross-point parameter from this thread while the audio thread may be draining
        // the same changes.
        controller->GetModuleParameter(crossPoint, 1, &v);
    }
    stop = true;
    audio.join();

    // At least 100 blocks, so the configuration churn really ran alongside processing.
    EXPECT_GT(blocks.load(), 100);
    EXPECT_EQ(FakePlugIn::AllOverlaps().load(), overlapsBefore);
    EXPECT_EQ(FakePlugIn::FreedOnAudioThread().load(), freedBefore);
    EXPECT_EQ(allocations.load(), 0) << "over " << blocks.load() << " blocks";
}

TEST(ChainContentAudioThread, ProcessingAllocatesNothing)
{
    ContentsEngine engine;
    engine.Effect(0, 0, "Crosspoint 2 x 2");
    engine.Effect(0, 1, "FxA");
    engine.Apply();
    // Parameter 0 points at side-chain bus 1, the one key in the map, so the cross-point's
    // side-chain path is also exercised.
    engine.PlugIn(0, 0)->SetParameter("", 0, 1);
    auto content = engine.Get(0);
    auto working = Bus(0, 2, 512, 0.25f);
    auto destination = Bus(1, 2, 512, 0.0f);
    VTXSideChainMap map{{1, Bus(1, 2, 512, 0.0f)}};
    const std::vector<float> gains{1.0f, 1.0f};
    AllocationScope scope;
    for (int block = 0; block < 10; ++block) {
        content->ProcessSideChains(working.get(), destination.get(), map, gains);
        content->Process(working.get(), destination.get(), gains);
    }
    // Ten blocks through both ProcessSideChains and Process, with 512 frames per block, must
    // allocate nothing.
    EXPECT_EQ(scope.Count(), 0);
}

}  // namespace
