// The current program: built from its record, running blocks, program files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestEnv.h"
#include "ProgramRig.h"
#include "VTXDictionary.h"
#include "VTXEventTypes.h"

namespace Veltrix {
namespace {

using programtest::kProgramModule;
using programtest::ProgramRig;

// The plug-in name given to AddContent together with a number. In these tests the number is the id
// of the chain that the cross-point feeds: content 0 with 3.0 feeds group chain 3.
const char kCrossPoint2x2[] = "Crosspoint 2 x 2";

// Pre-fills every channel so that a block which left the output untouched would still show the old
// value instead of the expected one.
void FillOutputs(CVTXAudioBus<float>& bus, float value)
{
    for (size_t c = 0; c < bus.GetChannelCount(); ++c)
        std::fill(bus.GetChannel(c).GetData(), bus.GetChannel(c).GetData() + bus.GetFrames(), value);
}

// A program that never became built still writes silence, every block.
TEST(ProgramTest, UnbuiltProgramZeroesEveryOutputChannel)
{
    // One entry for each way a program can stay unbuilt: without a controller, or without a
    // configuration.
    struct Case {
        const char* what;
        bool controller;
        bool config;
    };
    for (const Case& c : {Case{"no configuration", true, false}, Case{"no controller", false, true}}) {
        SCOPED_TRACE(c.what);
        ProgramRig rig;
        // An empty controller pointer builds the program with no controller at all.
        CVTXProgram program(c.controller ? rig.Controller() : boost::shared_ptr<IVTXController>(), "unbuilt",
                            kEngineConnection);
        // Initialize returns 1 when either part is absent, and the program then has no chains.
        EXPECT_EQ(program.Initialize(c.config ? rig.RecordPtr() : CVTXSerializablePtr()), 1);
        EXPECT_FALSE(program.IsBuilt());
        EXPECT_FALSE(program.GetChains());
        // Two blocks, each starting from 0.7, show that silence is written on every block and not
        // only on the first.
        for (int block = 0; block < 2; ++block) {
            FillOutputs(rig.output, 0.7f);
            program.Process(rig.input, rig.output);
            EXPECT_TRUE(rig.OutputConstant(0, 0.0f));
            EXPECT_TRUE(rig.OutputConstant(1, 0.0f));
        }
    }
}

// Initialize with a record builds the program but leaves its chains and contents empty.
// ApplyConfig with an empty pointer then fills them from the record the program already holds.
TEST(ProgramTest, InitializeMakesTheThreeContainersEmptyAndApplyConfigFillsThem)
{
    ProgramRig rig;
    rig.AddContent(0);
    rig.AddChain(0, "Input", 0, {0}, {0}, {1.0f}, {1.0f});
    EXPECT_EQ(rig.program->Initialize(rig.RecordPtr()), 0);
    ASSERT_TRUE(rig.program->IsBuilt());
    EXPECT_EQ(rig.program->GetChains()->GetName(),
              "<dict><key>Program</key><dict><key>Chain Configs</key></dict></dict>");
    EXPECT_EQ(rig.program->GetChainContents()->GetName(),
              "<dict><key>Program</key><dict><key>Chain Contents</key></dict></dict>");
    ASSERT_TRUE(rig.program->GetMIDIRoutes());
    EXPECT_EQ(rig.program->GetMIDIRoutes()->GetName(), kMIDIRoutesAddress);
    EXPECT_TRUE(rig.program->GetChains()->GetInputChains().empty());
    EXPECT_FALSE(rig.program->GetChainContent(0));

    // The empty pointer reapplies the record given to Initialize, which gives one input chain and
    // content 0.
    rig.program->ApplyConfig(CVTXSerializablePtr());
    EXPECT_EQ(rig.program->GetChains()->GetInputChains().size(), 1u);
    ASSERT_TRUE(rig.program->GetChainContent(0));
    // The chain holds the same content object that the program looks up by id. Content 1 was never
    // added, so it stays absent.
    EXPECT_EQ(rig.program->GetChains()->GetChain(0)->GetContent(), rig.program->GetChainContent(0));
    EXPECT_FALSE(rig.program->GetChainContent(1));
}

// The signal path of one block: engine inputs by set-up and level into an input
// chain, its cross-point into the group chain's input bus, the group's
// cross-points into two output chains, both summed into the engine outputs.
// All of it in the first block, which needs the kinds to run in this order.
TEST(ProgramTest, OneBlockCarriesInputsThroughGroupIntoTwoSummedOutputs)
{
    ProgramRig rig;
    rig.AddContent(0, {{kCrossPoint2x2, 1.0}});
    rig.AddContent(1, {{kCrossPoint2x2, 2.0}, {kCrossPoint2x2, 3.0}});
    rig.AddContent(2);
    rig.AddContent(3);
    // Four bus channels from the longer set-up, two of them fed.
    rig.AddChain(0, "Input", 0, {2, 3}, {0, 1, 2, 3}, {1.0f, 0.5f}, {});
    rig.AddChain(1, "Group", 1, {0, 1}, {0, 1}, {1.0f, 1.0f}, {});
    rig.AddChain(2, "Output", 2, {0, 1}, {0, 1}, {}, {1.0f, 1.0f});
    // Both output chains write engine outputs 0 and 1, and their results are summed: 0.3 + 0.15
    // and 0.2 + 0.1.
    rig.AddChain(3, "Output", 3, {0, 1}, {0, 1}, {}, {0.5f, 0.5f});
    ASSERT_EQ(rig.Build(), 0);

    TestModule guiInput(rig.sides.gui, MakeChainConfigAddress(0));
    TestModule guiOutput(rig.sides.gui, MakeChainConfigAddress(2));
    // Stays at zero when every level report goes to the GUI side only.
    TestModule engineInput(rig.sides.engine, MakeChainConfigAddress(0));  // sees any report kept on the engine side

    rig.FillInputs();  // input 2 = 0.3, input 3 = 0.4
    for (int block = 0; block < 3; ++block) {
        // Refilling with 0.9 before each block checks that the outputs are overwritten rather than
        // added to what was left in them.
        FillOutputs(rig.output, 0.9f);
        rig.RunBlock();
        // Output 2 gets the group's [0.3, 0.2], output 3 half of it.
        EXPECT_TRUE(rig.OutputConstant(0, 0.3f + 0.15f)) << "block " << block;
        EXPECT_TRUE(rig.OutputConstant(1, 0.2f + 0.1f)) << "block " << block;
    }

    rig.sides.Drain();
    // Three blocks of four reports each: parameters 83 to 86, one for each input bus channel, with
    // the two unfed channels reporting 0.
    ASSERT_EQ(guiInput.parameters.size(), 12u);
    const char* inputBlock[] = {"Engine Connection,83,0.300000", "Engine Connection,84,0.200000",
                                "Engine Connection,85,0.000000", "Engine Connection,86,0.000000"};
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(guiInput.parameters[i], inputBlock[i % 4]);
    // Three blocks of two reports each, on parameters 99 and 100.
    ASSERT_EQ(guiOutput.parameters.size(), 6u);
    EXPECT_EQ(guiOutput.parameters[0], "Engine Connection,99,0.300000");
    EXPECT_EQ(guiOutput.parameters[1], "Engine Connection,100,0.200000");
    EXPECT_EQ(engineInput.parameterCount.load(), 0);
}

// Chains run input, group, output whatever their ids; within a kind in
// ascending id (seen in the order in which the level reports leave).
TEST(ProgramTest, KindsRunInOrderWhateverTheIds)
{
    ProgramRig rig;
    rig.AddContent(0, {{kCrossPoint2x2, 3.0}});  // inputs feed group 3
    rig.AddContent(1, {{kCrossPoint2x2, 1.0}});  // group feeds output 1
    rig.AddContent(2);
    rig.AddChain(1, "Output", 2, {0, 1}, {0, 1}, {}, {1.0f, 1.0f});
    rig.AddChain(3, "Group", 1, {0, 1}, {0, 1}, {1.0f, 1.0f}, {});
    // Input chains are added out of id order. Chain 5 reads 0.1 and 0.2, chain 2 reads 0.3 and
    // 0.4, and the group sums these to 0.4 and 0.6, which output chain 1 passes at full level.
    rig.AddChain(5, "Input", 0, {0, 1}, {0, 1}, {1.0f, 1.0f}, {});
    rig.AddChain(2, "Input", 0, {2, 3}, {0, 1}, {1.0f, 1.0f}, {});
    ASSERT_EQ(rig.Build(), 0);

    RecordingSink sink;
    // The sink records the reports in the order they leave during the single block. It is detached
    // before the checks so that later messages do not land in it.
    rig.sides.engine.controller()->SetMessageSink(&sink);
    rig.FillInputs();
    rig.RunBlock();
    rig.sides.engine.controller()->SetMessageSink(nullptr);
    EXPECT_TRUE(rig.OutputConstant(0, 0.1f + 0.3f));
    EXPECT_TRUE(rig.OutputConstant(1, 0.2f + 0.4f));

    std::vector<std::string> reports;
    for (const auto& m : sink.messages)
        reports.push_back(m.text);
    // Input chain 2 comes before input chain 5, then output chain 1. The group chain adds no
    // report to this list.
    const std::vector<std::string> expected = {
        MakeChainConfigAddress(2) + ",83,0.3", MakeChainConfigAddress(2) + ",84,0.4",
        MakeChainConfigAddress(5) + ",83,0.1", MakeChainConfigAddress(5) + ",84,0.2",
        MakeChainConfigAddress(1) + ",99,0.4", MakeChainConfigAddress(1) + ",100,0.6",
    };
    EXPECT_EQ(reports, expected);
}

TEST(ProgramTest, ProcessWithoutOutputChannelsStillRunsTheChains)
{
    // The last argument gives the engine output bus no channels. The input chain must still run
    // and report 0.1 on parameter 83.
    ProgramRig rig(16, 8, 0);
    rig.AddContent(0);
    rig.AddChain(0, "Input", 0, {0}, {0}, {1.0f}, {});
    ASSERT_EQ(rig.Build(), 0);
    TestModule gui(rig.sides.gui, MakeChainConfigAddress(0));
    rig.FillInputs();
    rig.RunBlock();
    rig.sides.Drain();
    ASSERT_EQ(gui.parameters.size(), 1u);
    EXPECT_EQ(gui.parameters[0], "Engine Connection,83,0.100000");
}

// ------------------------------------------------------------------ program files

struct ProgramFiles : ::testing::Test {
    // Declared before the two modules because their initializers use rig.sides.gui.
    ProgramRig rig;
    TempDir dir;
    TestModule guiRoot{rig.sides.gui, kWholeConfigAddress};
    TestModule guiProgram{rig.sides.gui, kProgramModule};

    void SetUp() override
    {
        // Set before Build so that a saved file carries "Hearing", which the tests later expect to
        // come back.
        rig.Record().programName = "Hearing";
        rig.AddContent(0);
        rig.AddChain(0, "Input", 0, {0, 1}, {0, 1}, {1.0f, 1.0f}, {});
        ASSERT_EQ(rig.Build(), 0);
    }

    // Sends a program event from the GUI side, then drains so that every reply has arrived before
    // the test looks at it.
    void Send(const char* eventID, const std::string& path)
    {
        auto event = boost::make_shared<CVTXDataEvent<std::string>>(kGUIConnection, "test", kProgramModule,
                                                                      EventType::ProgramEvent, eventID);
        event->SetData(path);
        rig.sides.gui.GetController()->SendMessage(event);
        rig.sides.Drain();
    }

    // Texts of the ErrorMEssage events that reached the whole-configuration address, in the order
    // they arrived.
    std::vector<std::string> Errors()
    {
        std::vector<std::string> texts;
        for (const auto& m : guiRoot.received)
            if (auto* e = dynamic_cast<CVTXDataEvent<std::string>*>(m.get()))
                if (e->GetEventID() == EventID::ErrorMEssage)
                    texts.push_back(e->GetData());
        return texts;
    }

    // Command codes of the configuration messages that reached the program module, for example one
    // CmdSet after a successful open.
    std::vector<int> ProgramCommands()
    {
        std::vector<int> commands;
        for (const auto& m : guiProgram.received)
            if (auto* c = dynamic_cast<CVTXConfigMessage*>(m.get()))
                commands.push_back(c->GetCommand());
        return commands;
    }
};

TEST_F(ProgramFiles, SaveCreatesTheMissingFolderChainAndOpenReadsItBack)
{
    // Save must first create the three folders, none of which exists yet.
    const std::string path = dir / "a/b/c/program.plist";
    Send(EventID::ProgramSave, path);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(Errors().empty());

    // The name is changed and the chains are removed, so a successful open shows up as both being
    // restored.
    rig.Record().programName = "Changed";
    rig.Record().ChainConfigs().chains.clear();
    rig.program->ApplyConfig(rig.RecordPtr());
    EXPECT_TRUE(rig.Chains().GetInputChains().empty());

    Send(EventID::ProgramOpen, path);
    EXPECT_EQ(rig.Record().programName, "Hearing");
    EXPECT_EQ(rig.Chains().GetInputChains().size(), 1u);
    EXPECT_EQ(ProgramCommands(), std::vector<int>{CmdSet});
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ProgramFiles, OpenOfAFileWithOnlyTheNameKeepsChainsAndReportsTheWholeRecord)
{
    const std::string path = dir.Write("name.plist",
                                       "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                                       "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                       "<plist version=\"1.0\">\n<dict>\n    <key>Program Name</key>\n"
                                       "    <string>Other</string>\n</dict>\n</plist>\n");
    auto chain = rig.Chains().GetChain(0);
    Send(EventID::ProgramOpen, path);
    EXPECT_EQ(rig.Record().programName, "Other");
    // The chain is the same object, so opening a file that holds only a name does not rebuild the
    // existing chains.
    EXPECT_EQ(rig.Chains().GetChain(0), chain);
    ASSERT_EQ(ProgramCommands(), std::vector<int>{CmdSet});
    CVTXConfigMessage* sent = nullptr;
    for (const auto& m : guiProgram.received)
        if (auto* c = dynamic_cast<CVTXConfigMessage*>(m.get()))
            sent = c;
    ASSERT_NE(sent, nullptr);
    // The CmdSet carries the program's own record pointer and comes from the engine connection.
    EXPECT_EQ(sent->GetConfig(), rig.RecordPtr());
    EXPECT_EQ(sent->GetConnectionID(), kEngineConnection);
}

TEST_F(ProgramFiles, FailuresAreOneErrorEventNamingThePath)
{
    const std::string missing = dir / "missing.plist";
    // Write creates a plain file, so a path beneath it cannot be created as a folder.
    const std::string inFile = dir.Write("file", "x") + "/program.plist";  // a file where a folder must be
    struct Case {
        const char* eventID;
        std::string path;
        std::string text;
    };
    const Case cases[] = {
        {EventID::ProgramOpen, missing, "Can't open program: " + missing + "!"},
        {EventID::ProgramSave, inFile, "Can't save program: " + inFile + "!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        guiRoot.received.clear();
        guiProgram.received.clear();
        ::testing::internal::CaptureStderr();
        Send(c.eventID, c.path);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(Errors(), std::vector<std::string>{c.text});
        EXPECT_TRUE(ProgramCommands().empty());
        // After either failure the record's name and its single input chain are unchanged.
        EXPECT_EQ(rig.Record().programName, "Hearing");
        EXPECT_EQ(rig.Chains().GetInputChains().size(), 1u);
    }
}

TEST_F(ProgramFiles, EmptyPathDoesNothing)
{
    // With an empty path, neither save nor open reports an error or sends a command.
    Send(EventID::ProgramSave, "");
    Send(EventID::ProgramOpen, "");
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(ProgramCommands().empty());
}

}  // namespace
}  // namespace Veltrix
