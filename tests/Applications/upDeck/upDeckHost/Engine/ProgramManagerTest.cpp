// The program manager: the bank file at start and teardown, bank events and
// adding programs.
#include <gtest/gtest.h>

#include "EngineHarness.h"
#include "StderrCapture.h"
#include "VTXConfigAddress.h"
#include "VTXProgramCfg.h"
#include "Engine/VTXProgramManager.h"

using namespace Veltrix;

namespace {

// Each test gets a linked engine and a bank that the manager fills in place. Tests put a manager
// inside a block to force its teardown, since teardown is when the bank file is written.
class ProgramManagerTest : public EngineTest {
protected:
    // A bank with the named programs under the given numbers.
    static void WriteBank(const std::string& path, const std::vector<std::pair<VTXLong, std::string>>& programs,
                          const std::string& bankName = "Court")
    {
        CVTXProgramBankCfg bank;
        bank.BankInfo().bankName = bankName;
        for (const auto& p : programs) {
            auto program = boost::make_shared<CVTXProgramCfg>();
            program->programName = p.second;
            bank.programs[p.first] = program;
        }
        // A failed save ends only this helper, because ASSERT returns from the void function it
        // appears in.
        ASSERT_EQ(bank.getDictionary()->SaveToFile(path), 0);
    }
    // Lists the program numbers in the order the bank iterates them.
    static std::vector<VTXLong> Numbers(const CVTXProgramBankCfg& bank)
    {
        std::vector<VTXLong> out;
        for (const auto& p : bank.programs)
            out.push_back(p.first);
        return out;
    }
    std::unique_ptr<CVTXProgramManager> Manager(const std::string& bankPath)
    {
        // The bank path is set before Initialize, which reads the bank file from that path.
        auto manager = std::make_unique<CVTXProgramManager>(linked.Controller(), kProgramBankAddress, kEngineConnection);
        manager->SetBankPath(bankPath);
        return manager;
    }
    void SendFromGUI(const IVTXMessagePtr& message) { linked.gui.GetController()->SendMessage(message); }
    // The path travels as the event's string payload, addressed to the bank.
    void SendBankEvent(const char* eventID, const std::string& path)
    {
        SendFromGUI(boost::make_shared<CVTXDataEvent<std::string>>(kGUIConnection, "test", kProgramBankAddress,
                                                                   EventType::ProgramManagerEvent, eventID, path));
    }

    LinkedEngine linked;
    boost::shared_ptr<CVTXProgramBankCfg> bank = boost::make_shared<CVTXProgramBankCfg>();
};

TEST_F(ProgramManagerTest, EmptyBankPathReadsAndWritesNothing)
{
    {
        auto manager = Manager("");
        // With an empty path, Initialize still succeeds and keeps the given bank object.
        EXPECT_EQ(manager->Initialize(bank), 0);
        EXPECT_EQ(manager->GetProgramBank(), bank);
    }
    // The check runs after the block closed, so teardown wrote nothing either.
    EXPECT_TRUE(std::filesystem::is_empty(root.Path() + "/prog"));
    EXPECT_TRUE(bank->programs.empty());
}

TEST_F(ProgramManagerTest, BankIsReadAtStartAndWrittenAtTeardown)
{
    const std::string path = root / "bank.plist";
    WriteBank(path, {{0, "Hearing"}, {3, "Defense"}});
    {
        auto manager = Manager(path);
        ASSERT_EQ(manager->Initialize(bank), 0);
        EXPECT_EQ(Numbers(*bank), (std::vector<VTXLong>{0, 3}));
        EXPECT_EQ(bank->GetProgram(3)->programName, "Defense");
        // Renaming after Initialize shows that teardown writes the live bank, not the file's
        // earlier state.
        bank->GetProgram(0)->programName = "Renamed";
    }
    CVTXProgramBankCfg written;
    ASSERT_EQ(written.getDictionary()->LoadFromFile(path), 0);
    EXPECT_EQ(written.BankInfo().bankName, "Court");
    EXPECT_EQ(written.GetProgram(0)->programName, "Renamed");
}

TEST_F(ProgramManagerTest, UnreadableBankIsKeptAsideAndTheBankReset)
{
    const std::string path = root / "bank.plist";
    // The plist breaks off mid-dictionary, so it cannot be parsed.
    root.Write("bank.plist", "<plist><dict><key>Program 000</key>");
    StderrCapture err;
    {
        auto manager = Manager(path);
        // An unreadable file does not fail Initialize; the bank is left empty instead.
        EXPECT_EQ(manager->Initialize(bank), 0);
        EXPECT_TRUE(bank->programs.empty());
    }
    // The original bytes are moved unchanged to path + ".bad".
    EXPECT_EQ(ReadWholeFile(path + ".bad"), "<plist><dict><key>Program 000</key>");
    EXPECT_NE(err.Take().find("The program bank " + path + " could not be read; it is kept as " + path + ".bad"),
              std::string::npos);
    // The reset bank was written in its place at teardown.
    CVTXProgramBankCfg written;
    EXPECT_EQ(written.getDictionary()->LoadFromFile(path), 0);
}

TEST_F(ProgramManagerTest, AddingAProgramTakesTheNextNumber)
{
    auto record = boost::make_shared<CVTXProgramCfg>();
    record->programName = "From record";
    struct Case {
        const char* name;
        std::vector<std::pair<VTXLong, std::string>> existing;
        IVTXMessagePtr message;
        VTXLong expectedNumber;
        std::string expectedName;
    };
    auto withText = [](const std::string& text) {
        return boost::make_shared<CVTXConfigMessage>(kGUIConnection, "test", kProgramBankAddress, std::string(),
                                                     CmdRequest, text);
    };
    const std::vector<Case> cases = {
        {"text into an empty bank", {}, withText("<dict><key>Program Name</key><string>New</string></dict>"), 0, "New"},
        {"record after a gap", {{0, "a"}, {1, "b"}, {5, "c"}},
         boost::make_shared<CVTXConfigMessage>(kGUIConnection, "test", kProgramBankAddress, std::string(), CmdRequest,
                                               CVTXSerializablePtr(record)),
         6, "From record"},
        {"text that cannot be read", {{0, "a"}, {1, "b"}, {5, "c"}}, withText("not a program"), 6, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh bank per case keeps numbers from carrying over between cases.
        bank = boost::make_shared<CVTXProgramBankCfg>();
        for (const auto& p : c.existing) {
            auto program = boost::make_shared<CVTXProgramCfg>();
            program->programName = p.second;
            bank->programs[p.first] = program;
        }
        auto manager = Manager("");
        ASSERT_EQ(manager->Initialize(bank), 0);
        // Clearing the GUI spy leaves only the answer to the request to be counted.
        linked.gui.Clear();
        StderrCapture err;

        SendFromGUI(c.message);
        // Each request adds one program at the highest number plus one. For example, {0, 1, 5}
        // gives 6, and an empty bank gives 0. Text that cannot be read still adds a program, with
        // an empty name.
        ASSERT_EQ(bank->programs.size(), c.existing.size() + 1);
        auto added = bank->GetProgram(c.expectedNumber);
        ASSERT_TRUE(added);
        EXPECT_EQ(added->programName, c.expectedName);
        // The stored program is a different object from the record that was sent.
        EXPECT_NE(added, record);
        // The GUI receives the whole bank with the new program.
        const auto answers = linked.gui.ConfigMessages(kProgramBankAddress);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0]->GetCommand(), CmdUpdate);
        // The answer carries the manager's bank object itself, with CmdUpdate.
        EXPECT_EQ(answers[0]->GetConfig(), bank);
    }
}

TEST_F(ProgramManagerTest, BankEvents)
{
    const std::string other = root / "other.plist";
    const std::string start = root / "start.plist";
    WriteBank(start, {{0, "Start"}});
    WriteBank(other, {{2, "Other"}}, "Other bank");
    // This file is well-formed XML, but its Bank Info entry is a string and not a dictionary.
    root.Write("broken.plist", "<?xml version=\"1.0\" ?><plist><dict><key>Program 004</key><dict><key>Program "
                               "Name</key><string>Half</string></dict><key>Bank Info</key><string>x</string></dict>"
                               "</plist>");
    auto manager = Manager(start);
    // After Initialize, the bank holds start.plist's program 0, and the bank name "Court" comes
    // from WriteBank's default.
    ASSERT_EQ(manager->Initialize(bank), 0);
    struct Case {
        const char* name;
        std::string path;
        std::string expectedBankName;
        std::vector<VTXLong> expectedNumbers;
    };
    const std::vector<Case> cases = {
        {"missing file", root / "missing.plist", "Court", {0}},
        // A file that breaks off half way changes nothing.
        {"broken file", root / "broken.plist", "Court", {0}},
        {"bank file", other, "Other bank", {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        linked.gui.Clear();
        StderrCapture err;
        // Every load answers with one CmdSet carrying the bank, even when the file is missing or
        // broken and the bank stays as it was.
        SendBankEvent(EventID::ProgramBankLoad, c.path);
        EXPECT_EQ(bank->BankInfo().bankName, c.expectedBankName);
        EXPECT_EQ(Numbers(*bank), c.expectedNumbers);
        const auto sent = linked.gui.ConfigMessages(kProgramBankAddress);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]->GetCommand(), CmdSet);
        EXPECT_EQ(sent[0]->GetConfig(), bank);
    }

    const std::string saved = root / "saved.plist";
    // Saving writes the current bank, which is the one loaded from other.plist, to the given path.
    SendBankEvent(EventID::ProgramBankSave, saved);
    CVTXProgramBankCfg written;
    ASSERT_EQ(written.getDictionary()->LoadFromFile(saved), 0);
    EXPECT_EQ(written.GetProgram(2)->programName, "Other");
    // Loading and saving elsewhere leave the bank path alone.
    EXPECT_EQ(manager->GetBankPath(), start);
}

}  // namespace
