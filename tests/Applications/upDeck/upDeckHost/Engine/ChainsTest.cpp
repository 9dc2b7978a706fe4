// Chains: configuration commands, buses and side-chain sources, parameters,
// and what a block does per kind.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <boost/weak_ptr.hpp>

#include "ProgramRig.h"
#include "VTXDictionary.h"
#include "VTXEventTypes.h"

namespace Veltrix {
namespace {

using programtest::kChainsModule;
using programtest::ProgramRig;

const char kCrossPoint2x2[] = "Crosspoint 2 x 2";

// Copies the chain ids in the map's iteration order; the expectations list them in ascending
// order.
std::vector<VTXLong> Ids(const CVTXChains::ChainMap& map)
{
    std::vector<VTXLong> ids;
    for (const auto& e : map)
        ids.push_back(e.first);
    return ids;
}

// Same as Ids, but for the side-chain source map type.
std::vector<VTXLong> Keys(const VTXSideChainMap& map)
{
    std::vector<VTXLong> ids;
    for (const auto& e : map)
        ids.push_back(e.first);
    return ids;
}

// ------------------------------------------------------------------- commands

struct ChainCommands : ::testing::Test {
    ProgramRig rig;
    // Registered on the GUI side at the chains module address, so replies from the module collect
    // in its received list.
    TestModule guiChains{rig.sides.gui, kChainsModule};

    // Builds with an empty record, so a test starts with no chains unless it adds and applies
    // some.
    void SetUp() override { ASSERT_EQ(rig.Build(), 0); }

    // Sends from the GUI connection, then drains so the command is handled and any answer
    // delivered before the test checks.
    void Send(int command, CVTXSerializablePtr record)
    {
        rig.sides.gui.GetController()->SendMessage(
            boost::make_shared<CVTXConfigMessage>(kGUIConnection, "test", kChainsModule, "", command, record));
        rig.sides.Drain();
    }
    // Same path as Send, but the message carries a serialized dictionary instead of a record
    // object.
    void SendText(int command, const std::string& text)
    {
        rig.sides.gui.GetController()->SendMessage(
            boost::make_shared<CVTXConfigMessage>(kGUIConnection, "test", kChainsModule, "", command, text));
        rig.sides.Drain();
    }
    // Keeps only configuration messages as (command, record) pairs; any other message kinds in
    // received are skipped.
    std::vector<std::pair<int, CVTXSerializablePtr>> Answers()
    {
        std::vector<std::pair<int, CVTXSerializablePtr>> answers;
        for (const auto& m : guiChains.received)
            if (auto* c = dynamic_cast<CVTXConfigMessage*>(m.get()))
                answers.emplace_back(c->GetCommand(), c->GetConfig());
        return answers;
    }
    // A default chain record with only its type changed, saved to text, so the add command is
    // exercised from text.
    static std::string ChainText(const std::string& type)
    {
        CVTXChainCfg chain;
        chain.setDefaults();
        chain.chainType = type;
        std::string text;
        chain.getDictionary()->SaveToString(text);
        return text;
    }
};

TEST_F(ChainCommands, AddTakesTheIdAfterTheLargestAndAnswersWithTheWholeRecord)
{
    // On an empty program the first chain added gets id 0.
    SendText(CmdRequest, ChainText("Output"));
    EXPECT_EQ(Ids(rig.Chains().GetOutputChains()), std::vector<VTXLong>{0});

    // With 7 as the largest id, the next two requests get 8 and 9.
    rig.AddChain(7, "Group", 0, {0}, {0}, {1.0f}, {});
    rig.program->ApplyConfig(rig.RecordPtr());
    // Cleared so only the answers to the two requests below are counted.
    guiChains.received.clear();
    Send(CmdRequest, CVTXSerializablePtr(new CVTXChainCfg()));  // nothing set: no kind, no chain
    Send(CmdRequest, [&] {
        boost::shared_ptr<CVTXChainCfg> r(new CVTXChainCfg());
        r->chainType = "Input";
        r->inputChannelsSetup = {0};
        r->inputLevels = {0.5f};
        return r;
    }());
    // Only 9 is an input chain: the kind-less request still used id 8, and no chain was built for
    // it.
    EXPECT_EQ(Ids(rig.Chains().GetInputChains()), std::vector<VTXLong>{9});
    ASSERT_TRUE(rig.Record().ChainConfigs().GetChain(8));  // kept in the record, tried again later
    EXPECT_EQ(rig.Record().ChainConfigs().GetChain(9)->inputLevels, std::vector<float>{0.5f});
    const auto answers = Answers();
    ASSERT_EQ(answers.size(), 2u);
    for (const auto& a : answers) {
        EXPECT_EQ(a.first, CmdUpdate);
        // The comparison is by pointer: each answer carries the module's whole current record, not
        // the single added chain.
        EXPECT_EQ(a.second, rig.Chains().GetConfig());
    }
}

TEST_F(ChainCommands, ClearRemovesEveryChainAndSendsTheEmptyRecord)
{
    rig.AddChain(0, "Input", 0, {0}, {0}, {1.0f}, {});
    rig.AddChain(1, "Output", 0, {0}, {0}, {}, {1.0f});
    rig.program->ApplyConfig(rig.RecordPtr());
    // A delete with no record removes every chain and is answered once, with CmdSet.
    Send(CmdDelete, CVTXSerializablePtr());
    EXPECT_TRUE(rig.Chains().GetInputChains().empty());
    EXPECT_TRUE(rig.Chains().GetOutputChains().empty());
    EXPECT_TRUE(rig.Record().ChainConfigs().chains.empty());
    const auto answers = Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, CmdSet);
    EXPECT_EQ(answers[0].second, rig.Chains().GetConfig());
}

// An update carrying a whole chains record replaces the config with that same object: chain 0 is
// gone because the new record lacks it, group 4 is built, and nothing is sent back.
TEST_F(ChainCommands, UpdateWithARecordTakesItUnmergedAndUnanswered)
{
    rig.AddChain(0, "Input", 0, {0}, {0}, {1.0f}, {});
    rig.program->ApplyConfig(rig.RecordPtr());
    boost::shared_ptr<CVTXChainsCfg> other(new CVTXChainsCfg());
    boost::shared_ptr<CVTXChainCfg> group(new CVTXChainCfg());
    group->setDefaults();
    group->chainType = "Group";
    other->chains[4] = group;
    Send(CmdUpdate, other);
    EXPECT_EQ(rig.Chains().GetConfig(), other);
    EXPECT_TRUE(rig.Chains().GetInputChains().empty());
    EXPECT_EQ(Ids(rig.Chains().GetGroupChains()), std::vector<VTXLong>{4});
    EXPECT_TRUE(Answers().empty());

    // A record of another class is refused and changes nothing.
    Send(CmdUpdate, CVTXSerializablePtr(new CVTXChainCfg()));
    // The earlier record and group 4 are still in place after the refused update.
    EXPECT_EQ(rig.Chains().GetConfig(), other);
    EXPECT_EQ(Ids(rig.Chains().GetGroupChains()), std::vector<VTXLong>{4});
}

TEST_F(ChainCommands, ChainTypeIsExactAndAChainKeepsItsKind)
{
    // "input" in lower case matches no kind, so chain 0 is not built at all.
    rig.AddChain(0, "input", 0, {0}, {0}, {1.0f}, {});
    rig.AddChain(1, "Input", 0, {0}, {0}, {1.0f}, {});
    rig.program->ApplyConfig(rig.RecordPtr());
    EXPECT_EQ(Ids(rig.Chains().GetInputChains()), std::vector<VTXLong>{1});
    EXPECT_FALSE(rig.Chains().GetChain(0));

    // The record now says Output, but after re-applying, chain 1 stays in the input list and the
    // output list stays empty.
    rig.Record().ChainConfigs().GetChain(1)->chainType = "Output";
    rig.program->ApplyConfig(rig.RecordPtr());
    EXPECT_EQ(Ids(rig.Chains().GetInputChains()), std::vector<VTXLong>{1});
    EXPECT_TRUE(rig.Chains().GetOutputChains().empty());
}

// ------------------------------------------------- buses and side-chain sources

TEST(ChainBuses, SizesAndSideChainSourcesByKind)
{
    // The buses checked below have 16 frames per block and 3 device outputs.
    ProgramRig rig(16, 8, 3);
    rig.AddContent(0);
    rig.AddChain(0, "Input", 0, {0, 1}, {0, 1, 2, 3}, {1.0f, 1.0f}, {});
    rig.AddChain(1, "Group", 0, {0}, {0}, {1.0f}, {});
    rig.AddChain(2, "Group", 0, {0}, {0}, {1.0f}, {});
    rig.AddChain(3, "Output", 0, {0}, {0}, {}, {1.0f});
    ASSERT_EQ(rig.Build(), 0);

    auto input = rig.Chains().GetChain(0);
    // Input set-up has 2 entries and output set-up has 4, so the bus takes 4 channels.
    EXPECT_EQ(input->GetInputBus()->GetChannelCount(), 4u);  // the longer set-up
    EXPECT_EQ(input->GetInputBus()->GetFrames(), 16);
    EXPECT_EQ(input->GetInputBus()->GetName(), "Input");
    EXPECT_EQ(rig.Chains().GetChain(1)->GetOutputBus()->GetName(), "Group");
    EXPECT_EQ(rig.Chains().GetChain(3)->GetOutputBus()->GetChannelCount(), 3u);  // the device's outputs

    // A chain's sources are the group and output chains other than itself: input 0 sees 1, 2 and
    // 3; group 1 sees 2 and 3; group 2 sees 1 and 3; output 3 has none.
    EXPECT_EQ(Keys(input->GetSideChainSources()), (std::vector<VTXLong>{1, 2, 3}));
    EXPECT_EQ(Keys(rig.Chains().GetChain(1)->GetSideChainSources()), (std::vector<VTXLong>{2, 3}));
    EXPECT_EQ(Keys(rig.Chains().GetChain(2)->GetSideChainSources()), (std::vector<VTXLong>{1, 3}));
    EXPECT_TRUE(rig.Chains().GetChain(3)->GetSideChainSources().empty());
    // The source for an output chain is that chain's own input bus object, not a copy.
    EXPECT_EQ(input->GetSideChainSources().at(3), rig.Chains().GetChain(3)->GetInputBus());
}

// New driver properties give new buses; the side-chain sources follow and
// blocks of the new size run through.
TEST(ChainBuses, DriverPropertiesReplaceBusesAndRewireSideChains)
{
    // Two contents: 0 feeds the input chain through a cross-point, and 1 is bound to the output
    // chain.
    ProgramRig rig(16, 2, 2);
    rig.AddContent(0, {{kCrossPoint2x2, 1.0}});
    rig.AddContent(1);
    rig.AddChain(0, "Input", 0, {0, 1}, {0, 1}, {1.0f, 1.0f}, {});
    rig.AddChain(1, "Output", 1, {0, 1}, {0, 1}, {}, {1.0f, 1.0f});
    ASSERT_EQ(rig.Build(), 0);

    boost::shared_ptr<CVTXAudioPropertiesCfg> props(new CVTXAudioPropertiesCfg());
    props->setDefaults();
    props->sampleRate = 48000.0;
    // 40 differs from the 16 frames the rig was built with, so the buses must be replaced for the
    // checks below to pass.
    props->bufferSize = 40;
    props->outputChannels = {{0, "A"}, {1, "B"}};
    auto event = boost::make_shared<CVTXDataEvent<CVTXSerializablePtr>>(
        kEngineConnection, "test", kBroadcastAddress, EventType::AudioInterfaceEvent, EventID::DriverPropsChanged);
    event->SetData(props);
    rig.Controller()->SendMessage(event);

    auto input = rig.Chains().GetChain(0);
    auto output = rig.Chains().GetChain(1);
    EXPECT_EQ(output->GetInputBus()->GetFrames(), 40);
    // The side-chain map now points at the replaced bus, not the one from Build.
    EXPECT_EQ(input->GetSideChainSources().at(1), output->GetInputBus());

    // The rig's own channels are resized to 40 frames to match before a block is run.
    rig.input.SetChannels(2, 40, 40);
    rig.output.SetChannels(2, 40, 40);
    rig.FillInputs();
    rig.RunBlock();
    // Same values as a unity-level flow at the old size, so the resized blocks pass end to end.
    EXPECT_TRUE(rig.OutputConstant(0, 0.1f));
    EXPECT_TRUE(rig.OutputConstant(1, 0.2f));
}

// --------------------------------------------------------------- parameters

struct ParameterCase {
    // Name shown through SCOPED_TRACE when a check fails.
    const char* what;
    const char* type;
    // Edits the record after AddChain and before Build.
    std::function<void(CVTXChainCfg&)> setup;
    // Parameter index passed to OnParameterChange; -1 means no change is made and only the built
    // state is checked.
    int index;
    double value;
    // Gets the chain and the same record object the rig holds, so changes the chain writes back
    // are visible in it.
    std::function<void(CVTXChain&, const CVTXChainCfg&)> check;
};

// Indexes as the cases use them: 0 content id, 2 mute, 3+i input set-up, 19+i output set-up, 35+i
// input level, 51+i output level, 67+i channel mute, 100 meters enabled.
TEST(ChainParameters, EachIndexChangesItsValueAndTheGains)
{
    // Sent to the mute index to show that NaN is taken as on.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ParameterCase cases[] = {
        {"a muted channel has no gain", "Input",
         [](CVTXChainCfg& c) {
             c.inputLevels = {0.5f, 1.0f};
             c.channelsMute = {false, true};
         },
         -1, 0.0, [](CVTXChain& chain, const CVTXChainCfg&) {
             EXPECT_EQ(chain.GetInputGains(), (std::vector<float>{0.5f, 0.0f}));
         }},
        {"mute silences every channel", "Input", [](CVTXChainCfg& c) { c.inputLevels = {0.5f, 1.0f}; }, 2, 1.0,
         [](CVTXChain& chain, const CVTXChainCfg& r) {
             EXPECT_TRUE(static_cast<bool>(r.mute));
             EXPECT_EQ(chain.GetInputGains(), (std::vector<float>{0.0f, 0.0f}));
         }},
        {"a NaN counts as on", "Input", [](CVTXChainCfg& c) { c.inputLevels = {0.5f}; }, 2, nan,
         [](CVTXChain& chain, const CVTXChainCfg&) { EXPECT_EQ(chain.GetInputGains(), std::vector<float>{0.0f}); }},
        {"channel mutes shorter than the levels", "Input",
         [](CVTXChainCfg& c) {
             c.inputLevels = {0.5f, 1.0f, 0.25f};
             c.channelsMute = {true};
         },
         -1, 0.0, [](CVTXChain& chain, const CVTXChainCfg&) {
             EXPECT_EQ(chain.GetInputGains(), (std::vector<float>{0.0f, 1.0f, 0.25f}));
         }},
        {"input level", "Input", [](CVTXChainCfg& c) { c.inputLevels = {1.0f, 1.0f}; }, 36, 0.5,
         [](CVTXChain& chain, const CVTXChainCfg&) {
             EXPECT_EQ(chain.GetInputGains(), (std::vector<float>{1.0f, 0.5f}));
         }},
        {"linked output level sets all", "Output",
         [](CVTXChainCfg& c) {
             c.link = true;
             c.outputLevels = {1.0f, 1.0f, 1.0f, 1.0f};
         },
         51, 0.25, [](CVTXChain& chain, const CVTXChainCfg& r) {
             EXPECT_EQ(r.outputLevels, std::vector<float>(4, 0.25f));
             EXPECT_EQ(chain.GetOutputGains(), std::vector<float>(4, 0.25f));
         }},
        {"unlinked output level sets one", "Output", [](CVTXChainCfg& c) { c.outputLevels = {1.0f, 1.0f, 1.0f, 1.0f}; },
         51, 0.25, [](CVTXChain&, const CVTXChainCfg& r) {
             EXPECT_EQ(r.outputLevels, (std::vector<float>{0.25f, 1.0f, 1.0f, 1.0f}));
         }},
        {"linked channel mute mutes all", "Output",
         [](CVTXChainCfg& c) {
             c.link = true;
             c.outputLevels = {1.0f, 1.0f};
             c.channelsMute = {false, false};
         },
         68, 1.0, [](CVTXChain& chain, const CVTXChainCfg&) {
             EXPECT_EQ(chain.GetOutputGains(), (std::vector<float>{0.0f, 0.0f}));
         }},
        {"channel mute without entries", "Output", [](CVTXChainCfg& c) { c.outputLevels = {1.0f, 1.0f}; }, 68, 1.0,
         [](CVTXChain& chain, const CVTXChainCfg& r) {
             EXPECT_TRUE(r.channelsMute.empty());
             EXPECT_EQ(chain.GetOutputGains(), (std::vector<float>{1.0f, 1.0f}));
         }},
        {"set-up entry is truncated", "Input", [](CVTXChainCfg& c) { c.inputChannelsSetup = {0, 1}; }, 3, 2.9,
         [](CVTXChain&, const CVTXChainCfg& r) {
             EXPECT_EQ(r.inputChannelsSetup, (std::vector<VTXLong>{2, 1}));
         }},
        {"values beyond the integer range are clamped", "Input", [](CVTXChainCfg& c) { c.inputChannelsSetup = {0, 1}; },
         3, 1e12, [](CVTXChain& chain, const CVTXChainCfg& r) {
             EXPECT_EQ(r.inputChannelsSetup[0], std::numeric_limits<VTXLong>::max());
             chain.OnParameterChange(kGUIConnection, 4, std::numeric_limits<double>::quiet_NaN());
             EXPECT_EQ(r.inputChannelsSetup[1], 0);
         }},
        {"levels beyond the float range are clamped", "Input", [](CVTXChainCfg& c) { c.inputLevels = {1.0f}; }, 35,
         -1e300, [](CVTXChain&, const CVTXChainCfg& r) {
             EXPECT_EQ(r.inputLevels[0], -std::numeric_limits<float>::max());
         }},
        {"set-up beyond the list", "Input", [](CVTXChainCfg& c) { c.inputChannelsSetup = {0}; }, 4, 5.0,
         [](CVTXChain&, const CVTXChainCfg& r) { EXPECT_EQ(r.inputChannelsSetup, std::vector<VTXLong>{0}); }},
        {"meters enabled reads back", "Input", [](CVTXChainCfg& c) { c.metersEnabled = false; }, 100, 1.0,
         [](CVTXChain& chain, const CVTXChainCfg&) {
             double v = -1.0;
             chain.GetParameter(100, &v);
             EXPECT_EQ(v, 1.0);
         }},
        {"index 99 changes nothing", "Input",
         [](CVTXChainCfg& c) {
             c.inputLevels = {1.0f};
             c.channelsMute = {false};
         },
         99, 1.0, [](CVTXChain& chain, const CVTXChainCfg& r) {
             EXPECT_FALSE(static_cast<bool>(r.channelsMute[0]));
             EXPECT_EQ(chain.GetInputGains(), std::vector<float>{1.0f});
         }},
    };
    // Each case gets a fresh rig, so no case sees another's changes.
    for (const ParameterCase& c : cases) {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStderr();  // levels that differ from the set-up report "Error"
        ProgramRig rig;
        // Both level lists start as {1.0f}; setup replaces whichever the case needs.
        CVTXChainCfg& record = rig.AddChain(0, c.type, 0, {0}, {0}, {1.0f}, {1.0f});
        c.setup(record);
        ASSERT_EQ(rig.Build(), 0);
        auto chain = rig.Chains().GetChain(0);
        // Cases with index -1 check only what Build produced from the edited record.
        if (c.index >= 0)
            chain->OnParameterChange(kGUIConnection, c.index, c.value);
        c.check(*chain, record);
        ::testing::internal::GetCapturedStderr();
    }
}

// The record's input set-up has two entries but only one input level, so Build prints "Error".
TEST(ChainParameters, GetParameterGivesNumbersAndLeavesUnknownIndexesAlone)
{
    ProgramRig rig;
    CVTXChainCfg& record = rig.AddChain(0, "Input", 4, {2, 3}, {1}, {0.5f}, {0.75f});
    // The indeterminate third state of tribool reads back as 2.0 through index 67.
    record.channelsMute = {boost::logic::indeterminate};
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(rig.Build(), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error");
    auto chain = rig.Chains().GetChain(0);
    // From the record: content 4 at 0, set-up entries 2 and 3 at 3 and 4, output set-up 1 at 19,
    // levels 0.5 and 0.75 at 35 and 51, mute 2.0 at 67.
    const std::pair<int, double> expected[] = {{0, 4.0}, {1, 0.0}, {3, 2.0}, {4, 3.0}, {19, 1.0},
                                               {35, 0.5}, {51, 0.75}, {67, 2.0}, {100, 1.0}};
    for (const auto& e : expected) {
        double v = -1.0;
        EXPECT_EQ(chain->GetParameter(e.first, &v), 0);
        EXPECT_EQ(v, e.second) << "index " << e.first;
    }
    // Each is one past a list's end (5, 20, 36, 68) or matches no list; GetParameter must leave v
    // at -1.0 for all of them.
    for (int index : {5, 20, 36, 68, 83, 99, 101, -1}) {
        double v = -1.0;
        chain->GetParameter(index, &v);
        EXPECT_EQ(v, -1.0) << "index " << index;
    }
}

TEST(ChainParameters, ContentIdByParameterBindsThatContent)
{
    ProgramRig rig;
    rig.AddContent(0);
    rig.AddContent(7);
    rig.AddChain(0, "Input", 0, {0}, {0}, {1.0f}, {});
    ASSERT_EQ(rig.Build(), 0);
    auto chain = rig.Chains().GetChain(0);
    // 7.6 is truncated to 7, which binds content 7.
    chain->OnParameterChange(kGUIConnection, 0, 7.6);
    EXPECT_EQ(rig.Record().ChainConfigs().GetChain(0)->contentID, 7);
    EXPECT_EQ(chain->GetContent(), rig.program->GetChainContent(7));
    // No content has id 3, so the chain ends up with none rather than keeping content 7.
    chain->OnParameterChange(kGUIConnection, 0, 3.0);
    EXPECT_FALSE(chain->GetContent());
}

// Parameter changes delivered on the processing thread change that thread's
// next block and reach the record when the configuring thread looks.
TEST(ChainParameters, ChangesOnTheProcessingThreadReachTheBlockAndTheRecord)
{
    // Content 0 connects the input and output chains directly, with no group chain between them.
    ProgramRig rig(16, 2, 2);
    rig.AddContent(0, {{kCrossPoint2x2, 1.0}});
    rig.AddContent(1);
    rig.AddChain(0, "Input", 0, {0, 1}, {0, 1}, {1.0f, 1.0f}, {});
    rig.AddChain(1, "Output", 1, {0, 1}, {0, 1}, {}, {1.0f, 1.0f});
    ASSERT_EQ(rig.Build(), 0);
    rig.sides.Drain();  // other threads see modules registered here after a drain here
    rig.FillInputs();

    // Sends a change to one chain's config address from the GUI side, the way the GUI would.
    auto send = [&](VTXLong chain, int index, double value) {
        sParameterChange change(MakeChainConfigAddress(chain), kGUIConnection, "gui", index, value);
        change.noLocalQueue = true;
        rig.sides.gui.GetController()->SendParameterChange(change);
    };
    // Each block runs on a new thread that handles the queued changes and one block, then joins,
    // so the test thread reads results only after the block has finished.
    auto block = [&] {
        std::thread audio([&] {
            rig.Controller()->ProcessQueues();  // off the creating thread: parameters only
            rig.RunBlock();
        });
        audio.join();
    };

    // Input level 0 set to 0.5 and output level 1 set to 0.25. With unity levels the outputs are
    // 0.1 and 0.2, so both become 0.05.
    send(0, 35, 0.5);
    send(1, 52, 0.25);
    block();
    EXPECT_TRUE(rig.OutputConstant(0, 0.05f));
    EXPECT_TRUE(rig.OutputConstant(1, 0.05f));

    double v = 0.0;
    rig.Chains().GetChain(0)->GetParameter(35, &v);
    EXPECT_EQ(v, 0.5);
    // Readers fetch the record through the controller.
    auto program = boost::dynamic_pointer_cast<CVTXProgramCfg>(rig.Controller()->GetConfig(programtest::kProgramModule));
    ASSERT_TRUE(program);
    // The record fetched through the controller already shows output level 1 as 0.25.
    EXPECT_EQ(program->ChainConfigs().GetChain(1)->outputLevels, (std::vector<float>{1.0f, 0.25f}));

    // A new plan made on the configuring thread starts from the record, which
    // by then holds what the processing thread had already applied.
    send(0, 2, 1.0);  // mute the input chain
    // The mute reaches the block, so output 0 is silent.
    block();
    EXPECT_TRUE(rig.OutputConstant(0, 0.0f));
    // This edit starts from the record, which already holds the mute from the processing thread,
    // so output 0 stays silent after the new plan.
    rig.Record().ChainConfigs().GetChain(1)->outputLevels = {1.0f, 1.0f};
    rig.program->ApplyConfig(rig.RecordPtr());
    block();
    EXPECT_TRUE(rig.OutputConstant(0, 0.0f));
    // Unmuted: output 0 is 0.1 × 0.5 = 0.05 because input level 0 is still 0.5, and output 1 is
    // back to 0.2 because the edit restored its level to 1.0.
    send(0, 2, 0.0);
    block();
    EXPECT_TRUE(rig.OutputConstant(0, 0.05f));
    EXPECT_TRUE(rig.OutputConstant(1, 0.2f));
}

// With an event loop on the configuring thread, the record catches up on its
// own, for readers that hold the record itself.
TEST(ChainParameters, RecordCatchesUpWhileTheEventLoopRuns)
{
    // Static because QCoreApplication keeps references to argc and argv, so they must outlive it.
    static int argc = 1;
    static char name[] = "upDeckEngineTests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);  // lives as long as the test program
    ProgramRig rig;
    rig.AddChain(0, "Input", 0, {0}, {0}, {1.0f}, {});
    ASSERT_EQ(rig.Build(), 0);
    rig.sides.Drain();
    sParameterChange change(MakeChainConfigAddress(0), kGUIConnection, "gui", 35, 0.5);
    rig.sides.gui.GetController()->SendParameterChange(change);
    std::thread audio([&] {
        rig.Controller()->ProcessQueues();
        rig.RunBlock();
    });
    audio.join();
    const CVTXChainCfg& record = *rig.Record().ChainConfigs().GetChain(0);
    QElapsedTimer clock;
    clock.start();
    // Pumps the event loop in 10 ms slices for up to 2 s, until the record held directly shows the
    // level set on the processing thread.
    while (record.inputLevels[0] != 0.5f && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(record.inputLevels[0], 0.5f);
}

// -------------------------------------------------------------- per kind

struct FlowRig : ProgramRig {
    // Input 0 -> (cross-point) group 1 -> (cross-point) output 2 -> engine outputs.
    FlowRig(std::vector<float> inLevels, std::vector<float> outLevels) : ProgramRig(16, 2, 2)
    {
        // Contents 0 and 1 give the two cross-points their settings, 1.0 and 2.0; content 2 is
        // bound to the output chain.
        AddContent(0, {{kCrossPoint2x2, 1.0}});
        AddContent(1, {{kCrossPoint2x2, 2.0}});
        AddContent(2);
        AddChain(0, "Input", 0, {0, 1}, {0, 1}, std::move(inLevels), {});
        AddChain(1, "Group", 1, {0, 1}, {0, 1}, {1.0f, 1.0f}, {});
        AddChain(2, "Output", 2, {0, 1}, {0, 1}, {}, std::move(outLevels));
        // EXPECT rather than ASSERT, because a fatal assertion cannot return from a constructor.
        EXPECT_EQ(Build(), 0);
        FillInputs();
    }
};

TEST(ChainKinds, LevelsThatDoNotMatchTheSetUpReportErrorOnceAndPassSilence)
{
    struct Case {
        const char* what;
        std::vector<float> inLevels, outLevels;
    };
    // In each case one level list has a single entry while both set-ups have two.
    for (const Case& c : {Case{"input", {1.0f}, {1.0f, 1.0f}}, Case{"output", {1.0f, 1.0f}, {1.0f}}}) {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStderr();
        FlowRig rig(c.inLevels, c.outLevels);
        // Listens at chain 0's address to count the parameter reports it sends.
        TestModule gui(rig.sides.gui, MakeChainConfigAddress(0));
        // Three blocks, all silent on both outputs, while stderr collects exactly one "Error" for
        // the whole run.
        for (int block = 0; block < 3; ++block) {
            rig.RunBlock();
            EXPECT_TRUE(rig.OutputConstant(0, 0.0f));
            EXPECT_TRUE(rig.OutputConstant(1, 0.0f));
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error");
        rig.sides.Drain();
        EXPECT_EQ(gui.parameters.size(), 6u);  // still reported, as silence when the input is not read
    }
}

TEST(ChainKinds, MutedGroupPassesNothingAndStartsAfreshWhenUnmuted)
{
    FlowRig rig({1.0f, 1.0f}, {1.0f, 1.0f});
    auto group = rig.Chains().GetChain(1);
    // Mutes group 1, which sits between the input and the output chain.
    group->OnParameterChange(kGUIConnection, 2, 1.0);
    for (int block = 0; block < 3; ++block) {
        rig.RunBlock();
        EXPECT_TRUE(rig.OutputConstant(0, 0.0f));
    }
    group->OnParameterChange(kGUIConnection, 2, 0.0);
    rig.RunBlock();
    // Same 0.1 and 0.2 a fresh rig gives on its first block, so nothing built up while the group
    // was muted.
    EXPECT_TRUE(rig.OutputConstant(0, 0.1f));  // one block's worth, nothing held over
    EXPECT_TRUE(rig.OutputConstant(1, 0.2f));
}

TEST(ChainKinds, OutputChainWhoseContentStopsWritesSilenceNotItsLastBlock)
{
    FlowRig rig({1.0f, 1.0f}, {1.0f, 1.0f});
    rig.RunBlock();
    EXPECT_TRUE(rig.OutputConstant(0, 0.1f));
    // Stops the content bound to output chain 2; the next block must write zeros, not repeat the
    // 0.1 and 0.2 of the last block.
    rig.program->GetChainContent(2)->Stop();
    rig.RunBlock();
    EXPECT_TRUE(rig.OutputConstant(0, 0.0f));
    EXPECT_TRUE(rig.OutputConstant(1, 0.0f));
}

TEST(ChainKinds, SetUpListsDecideWhichChannelsMove)
{
    struct Case {
        const char* what;
        VTXLong chain;
        std::vector<VTXLong> inSetup, outSetup;
        float out0, out1;
    };
    // -1 and 7 name no engine input on this two-input rig, so nothing arrives. A single input
    // set-up entry on the output chain moves only channel 0. The output set-up {1, 0} swaps which
    // engine output each channel reaches.
    const Case cases[] = {
        {"input entries that name no engine input", 0, {-1, 7}, {0, 1}, 0.0f, 0.0f},
        {"input channels swapped", 0, {1, 0}, {0, 1}, 0.2f, 0.1f},
        {"output chain with one input set-up entry", 2, {0}, {0, 1}, 0.1f, 0.0f},
        {"output chain onto the other engine outputs", 2, {0, 1}, {1, 0}, 0.2f, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlowRig rig({1.0f, 1.0f}, {1.0f, 1.0f});
        auto record = rig.Record().ChainConfigs().GetChain(c.chain);
        record->inputChannelsSetup = c.inSetup;
        record->outputChannelsSetup = c.outSetup;
        rig.program->ApplyConfig(rig.RecordPtr());
        rig.RunBlock();
        EXPECT_TRUE(rig.OutputConstant(0, c.out0));
        EXPECT_TRUE(rig.OutputConstant(1, c.out1));
    }
}

// ------------------------------------------------------------- plans

// A removed chain is no longer addressable at once and, with no block running,
// is freed at once on the configuring thread: a chain put back under the same
// address is the only module that answers there (an old one kept by a stale
// plan took the changes meant for the new one, a recording press among them).
TEST(ChainPlans, RemovedChainIsFreedAtOnceBetweenBlocks)
{
    ProgramRig rig;
    rig.AddContent(0);
    rig.AddChain(0, "Input", 0, {0}, {0}, {1.0f}, {});
    rig.AddChain(1, "Input", 0, {1}, {0}, {1.0f}, {});
    ASSERT_EQ(rig.Build(), 0);
    rig.RunBlock();

    // Held weakly so the test itself does not keep the removed chain alive.
    boost::weak_ptr<CVTXChain> removed = rig.Chains().GetChain(1);
    rig.Record().ChainConfigs().chains.erase(1);
    rig.program->ApplyConfig(rig.RecordPtr());
    EXPECT_TRUE(removed.expired());
    EXPECT_EQ(rig.Controller()->FindModule(MakeChainConfigAddress(1)), nullptr);
    // Without a running block, the old plan is released during ApplyConfig, leaving only the
    // current one.
    EXPECT_EQ(rig.Chains().GetPlanCount(), 1u);

    // Re-added under the same id; after a block, the controller's module at that address must be
    // the new chain object.
    rig.AddChain(1, "Input", 0, {1}, {0}, {1.0f}, {});
    rig.program->ApplyConfig(rig.RecordPtr());
    rig.RunBlock();
    ASSERT_TRUE(rig.Chains().GetChain(1));
    EXPECT_EQ(rig.Controller()->FindModule(MakeChainConfigAddress(1)), rig.Chains().GetChain(1).get());
    EXPECT_EQ(rig.Chains().GetPlanCount(), 1u);
}

// While blocks run on another thread, a plan is freed only once no block holds
// it (the sanitizers catch one freed under a block); a plan kept by a block that
// ran during the last change goes at the next idle reclaim.
TEST(ChainPlans, PlansHeldByTheAudioThreadGoOnceItLetsThemGo)
{
    ProgramRig rig;
    rig.AddContent(0);
    rig.AddChain(0, "Input", 0, {0}, {0}, {1.0f}, {});
    ASSERT_EQ(rig.Build(), 0);

    std::atomic<bool> stop{false};
    // Runs blocks nonstop, so plans can be held by a block while the test thread applies changes.
    std::thread audio([&] {
        while (!stop.load())
            rig.RunBlock();
    });
    std::vector<boost::weak_ptr<CVTXChain>> removed;
    // Adds and removes chain 1 in each of 200 rounds; while blocks run, at most the current plan
    // and one still held by a block may exist.
    for (int round = 0; round < 200; ++round) {
        rig.AddChain(1, "Input", 0, {1}, {0}, {1.0f}, {});
        rig.program->ApplyConfig(rig.RecordPtr());
        removed.push_back(rig.Chains().GetChain(1));
        rig.Record().ChainConfigs().chains.erase(1);
        rig.program->ApplyConfig(rig.RecordPtr());
        EXPECT_LE(rig.Chains().GetPlanCount(), 2u);
    }
    stop = true;
    audio.join();

    // With the audio thread stopped, reclaiming leaves only the current plan, and every chain
    // removed during the rounds is freed.
    rig.Chains().ReclaimRetiredPlans();
    EXPECT_EQ(rig.Chains().GetPlanCount(), 1u);
    for (const auto& chain : removed)
        EXPECT_TRUE(chain.expired());
}

}  // namespace
}  // namespace Veltrix
