// The host preferences: stored preferences, path repairs, the profile folder,
// broken files, the module order and the writes.
#include <gtest/gtest.h>

#include "EngineHarness.h"
#include "StderrCapture.h"
#include "AudioIO/VTXAsioInterface.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXConfigAddress.h"
#include "VTXCourtCfg.h"
#include "Engine/VTXHostPreferences.h"
#include "VTXMIDICfg.h"
#include "VTXNetworkCfg.h"
#include "VTXProgramCfg.h"
#include "Engine/VTXProgramManager.h"
#include "VTXVSTHostCfg.h"
#include "Engine/VTXupDeckHostApp.h"

using namespace Veltrix;

namespace {

// The fixture writes preference and machine-setting files under the test root and reaches into a
// started engine's live preferences.
class HostPreferencesTest : public EngineTest {
protected:
    // Writes "Preferences.plist": the defaults, changed by `edit`.
    void StorePreferences(const std::function<void(CVTXPreferencesCfg&)>& edit)
    {
        CVTXPreferencesCfg stored;
        stored.setDefaults();
        edit(stored);
        // The profile folder is created first so the file lands where the engine looks for it.
        std::filesystem::create_directories(ProfileFolder());
        ASSERT_EQ(stored.getDictionary()->SaveToFile(PreferencesFile()), 0);
    }
    // The live preferences of a started engine.
    static CVTXPreferencesCfg& Live(LinkedEngine& linked)
    {
        // A reference to the running engine's preferences object, so changes made through it
        // affect that engine.
        return *linked.engine->GetRootModule()->GetHostPreferences()->GetPreferences();
    }
    static boost::shared_ptr<CVTXVSTPathCfg> VSTPath(const CVTXPreferencesCfg& prefs, std::size_t i)
    {
        // at() throws on a bad index, and the cast yields null if the entry is of another type.
        return boost::dynamic_pointer_cast<CVTXVSTPathCfg>(prefs.VSTHost().vstPaths.at(i));
    }
    static void AddVSTPath(CVTXPreferencesCfg& prefs, bool isDefault, const std::string& path)
    {
        auto p = boost::make_shared<CVTXVSTPathCfg>();
        p->isDefaultPath = isDefault;
        p->vstPath = path;
        prefs.VSTHost().vstPaths.push_back(p);
    }
    // The master settings text with a court room, as the state record holds it.
    static void SetCourtRoom(CVTXPreferencesCfg& prefs, const std::string& room)
    {
        const std::string text = "<dict><key>Room Name</key><string>" + room + "</string></dict>";
        // The state record is a byte sequence and is filled from the text's characters unchanged.
        prefs.ApplicationState().state.assign(text.begin(), text.end());
    }
    void StoreProfilesSetting(const std::string& value)
    {
        // The machine-wide setting that names the profile folder, written as an ini file under the
        // root's etc/xdg.
        root.Write("etc/xdg/Veltrona/Notavi KALX/UserProfilesFolder.ini", "[General]\nUserProfilesFolder=" + value + "\n");
    }
};

// ------------------------------------------------------- stored preferences

TEST_F(HostPreferencesTest, StoredPreferencesAreKeptAndRepaired)
{
    const std::string banks = root / "banks";
    std::filesystem::create_directories(banks);
    StorePreferences([&](CVTXPreferencesCfg& p) {
        p.ASIOHost().currentDriverName = "Dummy";
        p.HWNetwork().serverIPAddress = "10.0.0.7";
        p.GeneralPreferences().programBanksDirectory = banks;
        // The stored bank path comes back as the program manager's bank path, not only as a
        // preference.
        p.GeneralPreferences().lastProgramBankPath = root / "banks/bank.plist";
        p.CurrentProgram().programName = "Hearing";
        p.TwoSetups().Setup1().name = "Small";
        p.TwoSetups().Setup2().name = "Large";
        // Two entries are flagged default, but only the first one is moved to the program folder;
        // the second keeps its stored path.
        AddVSTPath(p, true, "/old/first");
        AddVSTPath(p, false, "/opt/other");
        AddVSTPath(p, true, "/old/second");
    });
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    CVTXPreferencesCfg& live = Live(linked);

    EXPECT_EQ(live.ASIOHost().currentDriverName, "Dummy");
    EXPECT_EQ(live.HWNetwork().serverIPAddress, "10.0.0.7");
    EXPECT_EQ(live.GeneralPreferences().programBanksDirectory, banks);
    EXPECT_EQ(linked.engine->GetRootModule()->GetProgramManager()->GetBankPath(), root / "banks/bank.plist");
    // A program with a name comes back reset to its defaults.
    EXPECT_EQ(live.CurrentProgram().programName, "");
    EXPECT_EQ(live.TwoSetups().Setup1().name, "Small");
    EXPECT_EQ(live.TwoSetups().Setup2().name, "Large");
    // Only the first default plug-in folder follows the program folder.
    ASSERT_EQ(live.VSTHost().vstPaths.size(), 3u);
    EXPECT_EQ(VSTPath(live, 0)->vstPath, ProgramFolder());
    EXPECT_EQ(VSTPath(live, 1)->vstPath, "/opt/other");
    EXPECT_EQ(VSTPath(live, 2)->vstPath, "/old/second");
}

// Gaps are repaired at start. A default plug-in folder is appended after the stored non-default
// one, an empty setup name gets its default, and a bank folder that does not exist and an empty
// audio folder fall back to the defaults under home.
TEST_F(HostPreferencesTest, MissingPiecesAreFilledIn)
{
    StorePreferences([&](CVTXPreferencesCfg& p) {
        AddVSTPath(p, false, "/opt/other");
        p.TwoSetups().Setup2().name = "";
        p.GeneralPreferences().programBanksDirectory = root / "no/such/folder";
        p.GeneralPreferences().audioDirectory = "";
    });
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    CVTXPreferencesCfg& live = Live(linked);

    ASSERT_EQ(live.VSTHost().vstPaths.size(), 2u);
    EXPECT_EQ(VSTPath(live, 0)->vstPath, "/opt/other");
    EXPECT_TRUE(static_cast<bool>(VSTPath(live, 1)->isDefaultPath));
    EXPECT_EQ(VSTPath(live, 1)->vstPath, ProgramFolder());
    EXPECT_EQ(live.TwoSetups().Setup1().name, "Normal");
    EXPECT_EQ(live.TwoSetups().Setup2().name, "Multitrack Defense");
    EXPECT_EQ(live.GeneralPreferences().programBanksDirectory, root / "home/Documents/Veltrona/NotaviKALX/");
    EXPECT_EQ(live.GeneralPreferences().audioDirectory, root / "home/Music/NotaviKALX");
    // The missing bank folder is replaced, not created.
    EXPECT_FALSE(std::filesystem::exists(root / "no/such/folder"));
}

TEST_F(HostPreferencesTest, CourtListComesFromTheProgramFolder)
{
    CVTXCourtsDescriptionsCfg courts;
    auto court = boost::make_shared<CVTXCourtDescCfg>();
    court->abbreviation = "OSTA";
    court->fullName = "Okresní soud v Táboře";
    courts.courts.push_back(court);
    // The court list file holds a single court.
    ASSERT_EQ(courts.getDictionary()->SaveToFile(CourtsListFile()), 0);

    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    const CVTXCourtsDescriptionsCfg& live = Live(linked).CourtsDescriptions();
    // The live list has two entries: the first carries the default list's first abbreviation, and
    // the second is the court read from the file.
    ASSERT_EQ(live.courts.size(), 2u);
    EXPECT_EQ(live.GetCourt(0)->abbreviation, "NEPR");
    EXPECT_EQ(live.GetCourt(1)->fullName, "Okresní soud v Táboře");
    // A list that was read is not rewritten.
    EXPECT_EQ(PlistValue(ReadWholeFile(CourtsListFile()), {"Courts"}), "array:1");
}

// ------------------------------------------------------------ audio folder

TEST_F(HostPreferencesTest, AudioFolderTemplates)
{
    // The stored template is kept as written, and only the folder made from it is expanded. %js%
    // becomes the court room from the state record, or nothing without one, so "%js%x" makes "x".
    // %un% becomes the user name, and %NAME% becomes an environment variable.
    const std::string audio = root / "audio";
    // A plain file named "blocked" makes any folder below it impossible to create, so the setting
    // falls back to the default audio folder.
    root.Write("blocked", "a file where a folder should be");
    struct Case {
        const char* name;
        std::string audioDirectory;
        const char* room;  // nullptr: no master settings stored
        std::string expectedDirectory;
        std::string createdFolder;
    };
    // A separator in the room name is replaced by '_', so "../../etc" becomes the single folder
    // ".._.._etc".
    const std::vector<Case> cases = {
        {"court room", audio + "/%js%", "Síň 12", audio + "/%js%", audio + "/Síň 12"},
        {"no settings", audio + "/%js%x", nullptr, audio + "/%js%x", audio + "/x"},
        {"user and variable", audio + "/%un%/%KALX_TEST_SUB%", "A", audio + "/%un%/%KALX_TEST_SUB%",
         audio + "/tester/sub"},
        // A court room is one folder name: it cannot climb out of the template.
        {"room with separators", audio + "/%js%", "../../etc", audio + "/%js%", audio + "/.._.._etc"},
        {"folder cannot be made", root / "blocked/%js%", "A", root / "home/Music/NotaviKALX", ""},
    };
    env.Set("KALX_TEST_SUB", "sub");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StorePreferences([&](CVTXPreferencesCfg& p) {
            p.GeneralPreferences().audioDirectory = c.audioDirectory;
            if (c.room)
                SetCourtRoom(p, c.room);
        });
        LinkedEngine linked;
        ASSERT_EQ(linked.Start(ProgramPath()), 0);
        EXPECT_EQ(Live(linked).GeneralPreferences().audioDirectory, c.expectedDirectory);
        if (!c.createdFolder.empty()) {
            EXPECT_TRUE(std::filesystem::is_directory(c.createdFolder)) << c.createdFolder;
        }
    }
    // Confirms that the climbing room name created nothing outside the audio folder.
    EXPECT_FALSE(std::filesystem::exists(root / "etc/passwd"));
}

// ---------------------------------------------------------- profile folder

TEST_F(HostPreferencesTest, ProfileFolderSettingIsExpandedButStoredAsWritten)
{
    // The stored template expands to profiles/tester/desk, where the preferences are written
    // instead of the default profile folder, while the machine setting keeps the unexpanded text.
    const std::string stored = root / "profiles/%un%/%KALX_TEST_SUB%";
    StoreProfilesSetting(stored);
    env.Set("KALX_TEST_SUB", "desk");
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    const auto& prefs = linked.engine->GetRootModule()->GetHostPreferences();
    EXPECT_EQ(prefs->GetProfileFolder(), root / "profiles/tester/desk");
    EXPECT_TRUE(std::filesystem::exists(root / "profiles/tester/desk/Preferences.plist"));
    EXPECT_FALSE(std::filesystem::exists(PreferencesFile()));
    EXPECT_NE(ReadWholeFile(MachineSettingsFile()).find("UserProfilesFolder=" + stored), std::string::npos);
}

TEST_F(HostPreferencesTest, UserNameIsOneFolderName)
{
    StoreProfilesSetting(root / "profiles/%un%");
    // %un% takes the "username" variable here, and its separator becomes '_', so "../x" yields the
    // single folder ".._x".
    env.Set("username", "../x");
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    EXPECT_EQ(linked.engine->GetRootModule()->GetHostPreferences()->GetProfileFolder(), root / "profiles/.._x");
}

TEST_F(HostPreferencesTest, EmptyProfileSettingIsReplacedByTheApplicationDataFolder)
{
    // An empty setting is replaced by the data-folder template in the machine file, and the
    // default profile folder is used.
    StoreProfilesSetting("");
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    EXPECT_TRUE(std::filesystem::exists(PreferencesFile()));
    EXPECT_NE(ReadWholeFile(MachineSettingsFile()).find("UserProfilesFolder=%XDG_DATA_HOME%/Veltrona/Notavi KALX"),
              std::string::npos);
}

// Two accounts share the machine-wide setting: the first start stores a
// template, so the second account works in its own folder and reads nothing
// of the first; the data folder holds also where XDG_DATA_HOME is not set.
TEST_F(HostPreferencesTest, SecondUserReadsNothingOfTheFirst)
{
    StoreProfilesSetting("");
    {
        LinkedEngine first;
        ASSERT_EQ(first.Start(ProgramPath()), 0);
        // Changed in memory only; the first engine's teardown at the end of this block writes it
        // into the first profile.
        Live(first).HWNetwork().serverIPAddress = "10.9.9.9";
    }
    ASSERT_TRUE(std::filesystem::exists(PreferencesFile()));
    const std::string firstFile = PreferencesFile();

    const std::string second = root / "home2";
    env.Set("HOME", second);
    env.Unset("XDG_DATA_HOME");
    env.Set("username", "other");
    // With XDG_DATA_HOME unset, the template resolves under HOME/.local/share.
    const std::string profile = second + "/.local/share/Veltrona/Notavi KALX";
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    EXPECT_EQ(linked.engine->GetRootModule()->GetHostPreferences()->GetProfileFolder(), profile);
    EXPECT_TRUE(std::filesystem::exists(profile + "/Preferences.plist"));
    // The second account reads its own new file, so the first account's change is absent.
    EXPECT_NE(Live(linked).HWNetwork().serverIPAddress, "10.9.9.9");
    EXPECT_NE(ReadWholeFile(MachineSettingsFile()).find("UserProfilesFolder=%XDG_DATA_HOME%/Veltrona/Notavi KALX"),
              std::string::npos);

    // A folder that an earlier version stored stays as it is.
    StoreProfilesSetting(root / "home/.local/share/Veltrona/Notavi KALX");
    LinkedEngine again;
    ASSERT_EQ(again.Start(ProgramPath()), 0);
    EXPECT_EQ(again.engine->GetRootModule()->GetHostPreferences()->GetProfileFolder(), ProfileFolder());
    EXPECT_NE(ReadWholeFile(MachineSettingsFile()).find("UserProfilesFolder=" + ProfileFolder()), std::string::npos);
}

// ----------------------------------------------------------- broken files

TEST_F(HostPreferencesTest, BrokenPreferencesAreKeptAsideAndDefaultsUsed)
{
    // A valid file is saved once, and its first half serves as the truncated case.
    std::string valid;
    {
        CVTXPreferencesCfg stored;
        stored.setDefaults();
        stored.ASIOHost().currentDriverName = "Dummy";
        std::filesystem::create_directories(ProfileFolder());
        ASSERT_EQ(stored.getDictionary()->SaveToFile(PreferencesFile()), 0);
        valid = ReadWholeFile(PreferencesFile());
    }
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<plist version=\"1.0\">\n";
    struct Case {
        const char* name;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"empty", ""},
        {"not XML", "Current Driver Name = Dummy\n"},
        {"root of another kind", head + "<array><string>Dummy</string></array>\n</plist>\n"},
        // The first section is read before the second turns out to be no
        // dictionary; nothing of the first may stay.
        {"section of another kind",
         head + "<dict><key>General Preferences</key><dict><key>Last Program Bank Path</key><string>/x/bank.plist"
                "</string></dict><key>ASIO Host Configuration</key><string>Dummy</string></dict>\n</plist>\n"},
        {"no known key", head + "<dict><key>Colour</key><string>blue</string></dict>\n</plist>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole profile is removed each time so an earlier case's .bad file cannot push this
        // one to .bad.1.
        std::filesystem::remove_all(ProfileFolder());
        root.Write("home/.local/share/Veltrona/Notavi KALX/Preferences.plist", c.content);

        StderrCapture err;
        LinkedEngine linked;
        ASSERT_EQ(linked.Start(ProgramPath()), 0);
        // Everything written to stderr during the start is taken for the message check below.
        const std::string said = err.Take();

        CVTXPreferencesCfg& live = Live(linked);
        EXPECT_EQ(live.ASIOHost().currentDriverName, "JackRouter");
        EXPECT_EQ(live.HWNetwork().serverPort, 5379);
        // An empty bank path shows that nothing from a partly read file survives.
        EXPECT_EQ(live.GeneralPreferences().lastProgramBankPath, "");
        // The broken content is kept byte for byte beside the new default file.
        EXPECT_EQ(ReadWholeFile(PreferencesFile() + ".bad"), c.content);
        EXPECT_EQ(PlistValue(ReadWholeFile(PreferencesFile()), {"ASIO Host Configuration", "Current Driver Name"}),
                  "string:JackRouter");
        EXPECT_NE(said.find("The preferences " + PreferencesFile() + " could not be read; they are kept as " +
                            PreferencesFile() + ".bad"),
                  std::string::npos)
            << said;
        // A broken file still leads to a normal start with a single whole-configuration message.
        EXPECT_EQ(linked.gui.ConfigMessages(kWholeConfigAddress).size(), 1u);
    }
}

// An existing .bad file is never overwritten; the next broken file goes to .bad.1.
TEST_F(HostPreferencesTest, SecondBrokenFileDoesNotReplaceTheFirstKeptOne)
{
    root.Write("home/.local/share/Veltrona/Notavi KALX/Preferences.plist.bad", "first");
    root.Write("home/.local/share/Veltrona/Notavi KALX/Preferences.plist", "second");
    StderrCapture err;
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    EXPECT_EQ(ReadWholeFile(PreferencesFile() + ".bad"), "first");
    EXPECT_EQ(ReadWholeFile(PreferencesFile() + ".bad.1"), "second");
}

// --------------------------------------------------------------- writing

TEST_F(HostPreferencesTest, CommandsToThePreferencesAreWrittenAtOnceAndSectionCommandsLater)
{
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    auto send = [&](const std::string& address, int command, const std::string& text) {
        linked.gui.GetController()->SendMessage(
            boost::make_shared<CVTXConfigMessage>(kGUIConnection, "test", address, std::string(), command, text));
    };
    auto driverInFile = [&] {
        return PlistValue(ReadWholeFile(PreferencesFile()), {"ASIO Host Configuration", "Current Driver Name"});
    };

    // A set command to one section changes the live value but does not write the file.
    send(kASIOHostAddress, CmdSet, "<dict><key>Current Driver Name</key><string>Dummy</string></dict>");
    EXPECT_EQ(Live(linked).ASIOHost().currentDriverName, "Dummy");
    EXPECT_EQ(driverInFile(), "string:JackRouter");

    // An update to the preferences address writes the file, including the earlier section change.
    send(kPreferencesAddress, CmdUpdate,
         "<dict><key>General Preferences</key><dict><key>Knob Mode</key><integer>3</integer></dict></dict>");
    EXPECT_EQ(driverInFile(), "string:Dummy");
    EXPECT_EQ(PlistValue(ReadWholeFile(PreferencesFile()), {"General Preferences", "Knob Mode"}), "integer:3");
    // The engine answers with the whole preferences.
    const auto answers = linked.gui.ConfigMessages(kPreferencesAddress);
    // Only one answer reaches the GUI, a set command that carries the live preferences object
    // itself.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->GetCommand(), CmdSet);
    EXPECT_EQ(answers[0]->GetConfig(), linked.engine->GetRootModule()->GetHostPreferences()->GetConfig());
}

TEST_F(HostPreferencesTest, FailedWriteIsReportedToTheUser)
{
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    const auto& prefs = linked.engine->GetRootModule()->GetHostPreferences();
    // A folder in the file's place cannot be replaced by a file.
    std::filesystem::remove(PreferencesFile());
    std::filesystem::create_directory(PreferencesFile());
    // Earlier GUI messages are cleared so only the reports from these two applies are counted.
    linked.gui.Clear();

    StderrCapture err;
    // Both the preferences' apply and the root module's apply return 1, and each sends the error
    // text once, for two reports.
    EXPECT_EQ(prefs->ApplyConfig(prefs->GetConfig()), 1);
    EXPECT_EQ(linked.engine->GetRootModule()->ApplyConfig(linked.engine->GetApplicationConfig()), 1);
    // Applying the whole configuration also reapplies the audio interface, whose
    // driver does not start here; only the preferences' own reports count.
    const std::string text = "Can't save preferences: " + PreferencesFile() + "!";
    int reports = 0;
    for (const auto& received : linked.gui.Received()) {
        auto event = boost::dynamic_pointer_cast<CVTXDataEvent<std::string>>(received.message);
        if (event && event->GetEventID() == EventID::ErrorMEssage && event->GetData() == text)
            ++reports;
    }
    EXPECT_EQ(reports, 2);
    // Removes the empty directory so later tests can write the file.
    std::filesystem::remove(PreferencesFile());
}

TEST_F(HostPreferencesTest, TeardownStoresModuleParametersBeforeWriting)
{
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    CVTXPreferencesCfg& live = Live(linked);
    SpyModule plugIn(linked.Controller(), MakeEffectModuleAddress(0, 0), kEngineConnection);
    // onStore runs while the engine stores module parameters at teardown; the change appears in
    // the file, so storing comes before writing.
    plugIn.onStore = [&] { live.GeneralPreferences().knobMode = 2; };
    linked.Stop();
    EXPECT_EQ(PlistValue(ReadWholeFile(PreferencesFile()), {"General Preferences", "Knob Mode"}), "integer:2");
}

// ------------------------------------------------------------ module order

// Host preferences that log every module call and can make one fail.
class LoggingPreferences : public CVTXHostPreferences {
public:
    using CVTXHostPreferences::CVTXHostPreferences;
    // Each logged call pairs the module's name, which is its address here, with the section it
    // received.
    std::vector<std::pair<std::string, CVTXSerializablePtr>> calls;
    int failingInitialize = 0;  // 1-based; 0: none fails

protected:
    int InitializeModule(IVTXModule& module, const CVTXSerializablePtr& section) override
    {
        calls.emplace_back("Initialize " + module.GetName(), section);
        // Calls are counted from 1, and the chosen call returns 7 without running the base
        // initialize, so the test can see Initialize pass that code through.
        if (++m_initialized == failingInitialize)
            return 7;
        return CVTXHostPreferences::InitializeModule(module, section);
    }
    void ApplyModuleConfig(IVTXModule& module, const CVTXSerializablePtr& section) override
    {
        calls.emplace_back("ApplyConfig " + module.GetName(), section);
        CVTXHostPreferences::ApplyModuleConfig(module, section);
    }

private:
    int m_initialized = 0;
};

// Initialize registers and initializes seven modules in a fixed order, then applies each module's
// section exactly once in the preferences' key order.
TEST_F(HostPreferencesTest, ModulesAreInitializedInOrderThenConfiguredOnce)
{
    CVTXApplicationConnection engine;
    auto prefs = boost::make_shared<CVTXPreferencesCfg>();
    LoggingPreferences host(engine.GetController(), kPreferencesAddress, kEngineConnection);
    host.SetApplicationPath(ProgramPath());
    ASSERT_EQ(host.Initialize(prefs), 0);

    const std::vector<std::pair<std::string, CVTXSerializablePtr>> creation = {
        {kVSTHostAddress, prefs->vstHost},
        {kTrackingToolAddress, prefs->trackingTool},
        {kMIDIInterfaceAddress, prefs->midiInterface},
        {kASIOHostAddress, prefs->asioHost},
        {kCurrentProgramAddress, prefs->currentProgram},
        {kOfflineProcessorAddress, prefs->offlineProcessor},
        {kApplicationStateAddress, prefs->applicationState},
    };
    // The sections are handed on in the order of the preferences' keys.
    const std::vector<std::size_t> applyOrder = {0, 3, 2, 4, 1, 5, 6};
    std::vector<std::pair<std::string, CVTXSerializablePtr>> expected;
    for (const auto& c : creation)
        expected.emplace_back("Initialize " + c.first, c.second);
    for (std::size_t i : applyOrder)
        expected.emplace_back("ApplyConfig " + creation[i].first, creation[i].second);
    EXPECT_EQ(host.calls, expected);

    // Each module is registered under its address and holds its section.
    for (const auto& c : creation) {
        IVTXModule* module = engine.GetController()->FindModule(c.first);
        ASSERT_NE(module, nullptr) << c.first;
        // The tracking tool is inert and keeps no configuration.
        const bool inert = c.first == std::string(kTrackingToolAddress);
        EXPECT_EQ(module->GetConfig(), inert ? CVTXSerializablePtr() : c.second) << c.first;
        EXPECT_EQ(module->GetConnectionName(), kEngineConnection);
    }
    // The host preferences object is itself the owner of the audio interface.
    EXPECT_EQ(host.GetAsioInterface()->GetOwner(), static_cast<IVTXAsioInterfaceOwner*>(&host));
    // The program is made after the audio interface: the callback has it once the start is over.
    ASSERT_TRUE(host.GetCurrentProgram());
    // The audio interface holds the same program object the host exposes.
    EXPECT_EQ(host.GetAsioInterface()->Program(), host.GetCurrentProgram());
    // A successful start writes the preferences file.
    EXPECT_TRUE(std::filesystem::exists(PreferencesFile()));
}

// With the third initialize failing, Initialize returns its 7 after three calls. The MIDI module
// is already registered, later modules are not, and no file is written.
TEST_F(HostPreferencesTest, FailingModuleEndsTheStartWithoutWriting)
{
    LinkedEngine linked;
    auto prefs = boost::make_shared<CVTXPreferencesCfg>();
    auto host =
        std::make_unique<LoggingPreferences>(linked.Controller(), kPreferencesAddress, kEngineConnection);
    host->SetApplicationPath(ProgramPath());
    host->failingInitialize = 3;
    EXPECT_EQ(host->Initialize(prefs), 7);

    ASSERT_EQ(host->calls.size(), 3u);
    EXPECT_EQ(host->calls.back().first, std::string("Initialize ") + kMIDIInterfaceAddress);
    EXPECT_NE(linked.Controller()->FindModule(kMIDIInterfaceAddress), nullptr);
    EXPECT_EQ(linked.Controller()->FindModule(kASIOHostAddress), nullptr);
    EXPECT_EQ(linked.Controller()->FindModule(kApplicationStateAddress), nullptr);
    EXPECT_FALSE(std::filesystem::exists(PreferencesFile()));
}

TEST_F(HostPreferencesTest, RunningFlagsAreClearedBeforeTheInterfacesStart)
{
    // A stored running flag is true only for the audio interface, yet both flags read false after
    // the start.
    StorePreferences([](CVTXPreferencesCfg& p) {
        p.ASIOHost().running = true;
    });
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    EXPECT_FALSE(static_cast<bool>(Live(linked).ASIOHost().running));
    EXPECT_FALSE(static_cast<bool>(Live(linked).MIDIInterface().running));
}

}  // namespace
