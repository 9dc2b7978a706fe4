// One thread runs blocks while the configuring thread rebuilds the program,
// adds and removes chains and contents, replaces buses and changes parameters.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

#include "TestEnv.h"
#include "AllocationCounter.h"
#include "ProgramRig.h"
#include "VTXDictionary.h"
#include "VTXEventTypes.h"

namespace Veltrix {
namespace {

using programtest::kChainsModule;
using programtest::kProgramModule;
using programtest::ProgramRig;

const char kCrossPoint2x2[] = "Crosspoint 2 x 2";

void BaseProgram(ProgramRig& rig, bool twoOutputsFromGroup)
{
    rig.Record().ChainConfigs().chains.clear();
    rig.Record().ChainContents().contents.clear();
    rig.AddContent(0, {{kCrossPoint2x2, 1.0}});
    if (twoOutputsFromGroup)
        rig.AddContent(1, {{kCrossPoint2x2, 2.0}, {kCrossPoint2x2, 3.0}});
    else
        rig.AddContent(1, {{kCrossPoint2x2, 2.0}});
    rig.AddContent(2);
    rig.AddChain(0, "Input", 0, {0, 1}, {0, 1}, {1.0f, 0.5f}, {});
    rig.AddChain(4, "Input", 0, {2, 3}, {0, 1}, {1.0f, 1.0f}, {});
    rig.AddChain(1, "Group", 1, {0, 1}, {0, 1}, {1.0f, 1.0f}, {});
    rig.AddChain(2, "Output", 2, {0, 1}, {0, 1}, {}, {1.0f, 1.0f});
    rig.AddChain(3, "Output", 2, {0, 1}, {0, 1}, {}, {0.5f, 0.5f});
}

std::string InputChainText()
{
    CVTXChainCfg chain;
    chain.setDefaults();
    chain.chainType = "Input";
    chain.contentID = 0;
    chain.inputChannelsSetup = {4, 5};
    chain.outputChannelsSetup = {0, 1};
    chain.inputLevels = {1.0f, 1.0f};
    std::string text;
    chain.getDictionary()->SaveToString(text);
    return text;
}

TEST(ProgramStress, AudioThreadRunsWhileConfigurationChanges)
{
    ProgramRig rig(64, 8, 2);
    TempDir dir;
    const std::string saved = dir / "program.plist";
    BaseProgram(rig, true);
    ASSERT_EQ(rig.Build(), 0);
    rig.FillInputs();
    rig.program->OnProgramSave(saved);
    // The GUI side's takers of the answers.
    TestModule guiChains(rig.sides.gui, kChainsModule);
    TestModule guiProgram(rig.sides.gui, kProgramModule);
    rig.sides.Drain();

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<long> badBlocks{0};
    std::thread audio([&] {
        // The same engine buses every block, as a driver hands them over.
        while (!stop.load()) {
            rig.Controller()->ProcessQueues();  // parameter changes only, off the creating thread
            rig.RunBlock();
            for (size_t c = 0; c < rig.output.GetChannelCount(); ++c) {
                const float* d = rig.output.GetChannel(c).GetData();
                // Constant inputs and per-block gains give a constant block;
                // anything else is a block that saw two states.
                bool good = std::isfinite(d[0]) && std::fabs(d[0]) < 100.0f;
                for (VTXLong k = 1; k < rig.output.GetFrames(); ++k)
                    good = good && d[k] == d[0];
                if (!good)
                    badBlocks.fetch_add(1);
            }
            blocks.fetch_add(1);
        }
    });

    std::mt19937 random(1234);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto gui = rig.sides.gui.GetController();
    // Three seconds, and on a slow machine on until both sides did enough to count.
    const auto start = std::chrono::steady_clock::now();
    const auto least = start + std::chrono::seconds(3);
    const auto most = start + std::chrono::seconds(60);
    long operations = 0;
    bool twoOutputs = true;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= most || (now >= least && operations > 100 && blocks.load() > 100))
            break;
        ++operations;
        switch (pick(11)) {
        case 0: {  // an output chain comes and goes
            auto& chains = rig.Record().ChainConfigs().chains;
            if (chains.count(5))
                chains.erase(5);
            else
                rig.AddChain(5, "Output", 2, {0, 1}, {1, 0}, {}, {0.25f, 0.25f});
            rig.program->ApplyConfig(rig.RecordPtr());
            break;
        }
        case 1: {  // new levels in the record, applied as a whole
            auto chain = rig.Record().ChainConfigs().GetChain(0);
            if (chain) {
                chain->inputLevels = {0.25f * static_cast<float>(pick(5)), 1.0f};
                rig.program->ApplyConfig(rig.RecordPtr());
            }
            break;
        }
        case 2: {  // a chain added by command, and the added ones removed again
            if (rig.Record().ChainConfigs().chains.size() < 9) {
                gui->SendMessage(boost::make_shared<CVTXConfigMessage>(kGUIConnection, "test", kChainsModule, "",
                                                                      CmdRequest, InputChainText()));
            } else {
                auto& chains = rig.Record().ChainConfigs().chains;
                for (auto it = chains.begin(); it != chains.end();)
                    it = it->first > 5 ? chains.erase(it) : std::next(it);
                rig.program->ApplyConfig(rig.RecordPtr());
            }
            break;
        }
        case 3:  // every chain cleared, then the whole program rebuilt
            gui->SendMessage(
                boost::make_shared<CVTXConfigMessage>(kGUIConnection, "test", kChainsModule, "", CmdDelete, ""));
            twoOutputs = !twoOutputs;
            BaseProgram(rig, twoOutputs);
            rig.program->ApplyConfig(rig.RecordPtr());
            break;
        case 4: {  // parameter changes queued for the processing thread
            static const int indexes[] = {0, 2, 3, 35, 36, 51, 52, 68, 100};
            const int index = indexes[pick(9)];
            const double value = index == 0 ? pick(3) : index == 3 ? pick(8) : 0.25 * pick(5);
            gui->SendParameterChange(sParameterChange(MakeChainConfigAddress(pick(6)), kGUIConnection, "gui", index, value));
            break;
        }
        case 5:  // parameter changes on the configuring thread
            if (auto chain = rig.Chains().GetChain(pick(5)))
                chain->OnParameterChange(kGUIConnection, 2 + pick(2) * 33, pick(2) ? 1.0 : 0.0);
            break;
        case 6: {  // new buses
            boost::shared_ptr<CVTXAudioPropertiesCfg> props(new CVTXAudioPropertiesCfg());
            props->setDefaults();
            props->sampleRate = 48000.0;
            props->bufferSize = 64;
            props->outputChannels = {{0, "A"}, {1, "B"}};
            auto event = boost::make_shared<CVTXDataEvent<CVTXSerializablePtr>>(
                kEngineConnection, "test", kBroadcastAddress, EventType::AudioInterfaceEvent,
                EventID::DriverPropsChanged);
            event->SetData(props);
            rig.Controller()->SendMessage(event);
            break;
        }
        case 7:  // the group's content gains or loses a cross-point
            twoOutputs = !twoOutputs;
            rig.AddContent(1, twoOutputs ? std::vector<std::pair<std::string, double>>{{kCrossPoint2x2, 2.0},
                                                                                        {kCrossPoint2x2, 3.0}}
                                         : std::vector<std::pair<std::string, double>>{{kCrossPoint2x2, 2.0}});
            rig.program->ApplyConfig(rig.RecordPtr());
            break;
        case 8: {  // the program file opened again
            auto event = boost::make_shared<CVTXDataEvent<std::string>>(kGUIConnection, "test", kProgramModule,
                                                                          EventType::ProgramEvent, EventID::ProgramOpen);
            event->SetData(saved);
            gui->SendMessage(event);
            break;
        }
        case 9:
            rig.Controller()->ProcessQueues();  // competes with the processing thread for parameters
            break;
        default:
            rig.sides.gui.GetController()->ProcessQueues();  // level reports
            break;
        }
        rig.sides.gui.GetController()->ProcessQueues();
    }
    stop.store(true);
    audio.join();

    EXPECT_GT(operations, 100);
    EXPECT_GT(blocks.load(), 100);
    EXPECT_EQ(badBlocks.load(), 0);

    // Afterwards the program is exactly what its record says.
    rig.sides.Drain();  // parameter changes still queued land first
    gui->SendMessage(boost::make_shared<CVTXConfigMessage>(kGUIConnection, "test", kChainsModule, "", CmdDelete, ""));
    BaseProgram(rig, true);
    rig.program->ApplyConfig(rig.RecordPtr());
    rig.sides.Drain();
    rig.RunBlock();
    // Inputs 0.1, 0.2 (x 1.0, 0.5) and 0.3, 0.4 into the group, which feeds
    // output 2 at full and output 3 at half level.
    EXPECT_TRUE(rig.OutputConstant(0, 1.5f * (0.1f + 0.3f)));
    EXPECT_TRUE(rig.OutputConstant(1, 1.5f * (0.1f + 0.4f)));
}

// What the driver's callback does per block (parameter changes, then the
// program, with level reports to the GUI side) allocates nothing, also in the
// blocks that take up a new plan made beside them.
TEST(ProgramStress, AudioThreadBlocksAllocateNothing)
{
    ProgramRig rig(64, 8, 2);
    BaseProgram(rig, true);
    ASSERT_EQ(rig.Build(), 0);
    rig.FillInputs();
    rig.sides.Drain();

    std::atomic<bool> done{false};
    long allocations = 0;
    std::thread audio([&] {
        auto gui = rig.sides.gui.GetController();
        // More blocks than the GUI queue has slots for level reports.
        for (int block = 0; block < 600; ++block) {
            if (block % 5 == 0)
                gui->SendParameterChange(
                    sParameterChange(MakeChainConfigAddress(block % 4), kGUIConnection, "gui", 35 + block % 2, 0.5));
            {
                AllocationScope scope;
                rig.Controller()->ProcessQueues();
                rig.RunBlock();
                allocations += scope.Count();
            }
            gui->ProcessQueues();
        }
        done.store(true);
    });
    for (int change = 0; !done.load(); ++change) {
        rig.Record().ChainConfigs().GetChain(0)->inputLevels = {change % 2 ? 0.5f : 1.0f, 1.0f};
        rig.program->ApplyConfig(rig.RecordPtr());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    audio.join();
    EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace Veltrix
