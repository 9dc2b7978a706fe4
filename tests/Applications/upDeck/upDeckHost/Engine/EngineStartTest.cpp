// Engine start and teardown through the engine connection, as main does it,
// with the files checked on disk.
#include <algorithm>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "EngineHarness.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXConfigAddress.h"
#include "Engine/VTXHostPreferences.h"
#include "Engine/VTXProgramManager.h"
#include "PluginHosting/VTXVST3PlugIn.h"
#include "PluginHosting/VTXVSTHost.h"
#include "Engine/VTXupDeckHostApp.h"

using namespace Veltrix;

namespace {

using Path = std::vector<std::string>;

// A key path into the property list and the text PlistValue renders for it, such as "integer:512",
// "array:2" for an array's length, "dict", or "missing" where the path is absent.
struct Expected {
    Path path;
    std::string value;
};

class EngineStartTest : public EngineTest {};

// With no files on disk, the start writes default preferences and a separate court list file.
TEST_F(EngineStartTest, FreshStartWritesDefaultPreferencesAndCourtList)
{
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);

    const std::string home = root / "home";
    const std::string prefs = ReadWholeFile(PreferencesFile());
    ASSERT_FALSE(prefs.empty());
    // A "#n" step in a path selects element n of an array.
    const std::vector<Expected> table = {
        {{"ASIO Host Configuration", "Current Driver Name"}, "string:JackRouter"},
        {{"ASIO Host Configuration", "Running"}, "false"},
        {{"ASIO Host Configuration", "Audio Properties", "Sample Rate"}, "real:44100"},
        {{"ASIO Host Configuration", "Audio Properties", "Buffer Size"}, "integer:512"},
        {{"ASIO Host Configuration", "Audio Properties", "Preview Channels"}, "array:2"},
        {{"ASIO Host Configuration", "Audio Properties", "Preview Channels", "#0"}, "integer:0"},
        {{"ASIO Host Configuration", "Audio Properties", "Preview Channels", "#1"}, "integer:1"},
        {{"HW Network Configuration", "Server Enabled"}, "true"},
        {{"HW Network Configuration", "Server IP Address"}, "string:192.168.1.100"},
        {{"HW Network Configuration", "Server Port"}, "integer:5379"},
        {{"Network Configuration", "Server Enabled"}, "false"},
        {{"Network Configuration", "Server IP Address"}, "string:127.0.0.1"},
        {{"Network Configuration", "Server Port"}, "integer:5001"},
        {{"VST Host Configuration", "Auto VST Scan Enabled"}, "true"},
        {{"VST Host Configuration", "VST Paths"}, "array:1"},
        {{"VST Host Configuration", "VST Paths", "#0", "Is Default Path"}, "true"},
        {{"VST Host Configuration", "VST Paths", "#0", "VST Path"}, "string:" + ProgramFolder()},
        {{"USB Configuration", "Supported"}, "array:6"},
        {{"USB Configuration", "Supported", "#0", "Name"}, "string:Phillips_LFH_2330"},
        {{"USB Configuration", "Supported", "#2", "Name"}, "string:Phillips_LFH_6220"},
        {{"USB Configuration", "Supported", "#5", "Name"}, "string:Infinity USB2"},
        {{"USB Configuration", "Enabled"}, "false"},
        {{"General Preferences", "Knob Mode"}, "integer:0"},
        {{"General Preferences", "Start Processing"}, "false"},
        {{"General Preferences", "Program Banks Directory"}, "string:" + home + "/Documents/Veltrona/NotaviKALX/"},
        {{"General Preferences", "Audio Directory"}, "string:" + home + "/Music/NotaviKALX"},
        {{"MIDI Interface Configuration", "Tempo"}, "real:120"},
        {{"TwoStatesDescription", "Setup1", "Name"}, "string:Normal"},
        {{"TwoStatesDescription", "Setup1", "Channels Number"}, "integer:4"},
        {{"TwoStatesDescription", "Setup2", "Name"}, "string:Multitrack Defense"},
        {{"TwoStatesDescription", "Setup2", "Channels Number"}, "integer:6"},
        {{"Courts Descriptions", "Courts"}, "array:20"},
        {{"Courts Descriptions", "Courts", "#0", "Abbreviation"}, "string:NEPR"},
        // The offline processor's record is held beside the file, never in it.
        {{"Offline Processor"}, "missing"},
    };
    for (const auto& row : table) {
        // Builds a "/Section/Key" label so a failing row names its path.
        std::string where;
        for (const auto& step : row.path)
            where += "/" + step;
        EXPECT_EQ(PlistValue(prefs, row.path), row.value) << where;
    }

    const std::string courts = ReadWholeFile(CourtsListFile());
    EXPECT_EQ(PlistValue(courts, {"Courts"}), "array:20");
    EXPECT_EQ(PlistValue(courts, {"Courts", "#1", "Abbreviation"}), "string:NSCR");

    // The machine-wide setting names each user's application-data folder, not this user's.
    const std::string settings = ReadWholeFile(MachineSettingsFile());
    // The check is a substring search, so other lines in the settings file do not matter.
    EXPECT_NE(settings.find("UserProfilesFolder=%XDG_DATA_HOME%/Veltrona/Notavi KALX"), std::string::npos) << settings;

    // A new preferences file is readable by its owner only.
    struct stat st;
    ASSERT_EQ(::stat(PreferencesFile().c_str(), &st), 0);
    // Masking with 0777 keeps only the permission bits; 0600 is read and write for the owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // At exit the preferences are written again, without the court list.
    linked.Stop();
    const std::string atExit = ReadWholeFile(PreferencesFile());
    // The written section is still a dict, but without the Courts array, which stays only in its
    // own file with all 20 entries.
    EXPECT_EQ(PlistValue(atExit, {"Courts Descriptions"}), "dict");
    EXPECT_EQ(PlistValue(atExit, {"Courts Descriptions", "Courts"}), "missing");
    EXPECT_EQ(PlistValue(atExit, {"HW Network Configuration", "Server Port"}), "integer:5379");
    EXPECT_EQ(PlistValue(ReadWholeFile(CourtsListFile()), {"Courts"}), "array:20");
}

TEST_F(EngineStartTest, GUIReceivesTheWholeConfigurationAfterConnect)
{
    LinkedEngine linked;
    // Before Start the connection holds no application config.
    EXPECT_FALSE(linked.engine->GetApplicationConfig());
    ASSERT_EQ(linked.Start(ProgramPath()), 0);

    const CVTXSerializablePtr config = linked.engine->GetApplicationConfig();
    ASSERT_TRUE(boost::dynamic_pointer_cast<CVTXApplicationCfg>(config));
    // Pointer equality: the application config and the root module's config are one object.
    EXPECT_EQ(config, linked.engine->GetRootModule()->GetConfig());

    const auto messages = linked.gui.ConfigMessages(kWholeConfigAddress);
    // Exactly one whole-configuration message reaches the GUI per start.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->GetMessageType(), 262144);
    EXPECT_EQ(messages[0]->GetCommand(), 256);
    EXPECT_EQ(messages[0]->GetConnectionID(), "Engine Connection");
    EXPECT_EQ(messages[0]->GetConfig(), config);
    // It is the last thing the start sends, after the login request.
    const auto received = linked.gui.Received();
    EXPECT_EQ(received.back().message, messages[0]);
    // The first event is the login request, with an empty address dict.
    EXPECT_EQ(linked.gui.EventLines().front(), "GeneralEvent ApplicationLoginRequest <dict></dict>");

    // The GUI side fetches its configuration from the engine controller.
    linked.gui.LoadApplicationCfg();
    // The GUI side ends up holding the very object the engine built, compared by pointer.
    EXPECT_EQ(linked.gui.GetApplicationConfig(), config);
}

TEST_F(EngineStartTest, RootModuleHoldsItsPartsAtTheirAddresses)
{
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    auto controller = linked.Controller();
    const auto& root = linked.engine->GetRootModule();
    // The cast is to a reference, so a config of another type throws instead of yielding null.
    auto& config = dynamic_cast<CVTXApplicationCfg&>(*root->GetConfig());

    // FindModule returns raw pointers, so they are compared with the get() of the owning pointers.
    EXPECT_EQ(controller->FindModule(kWholeConfigAddress), root.get());
    EXPECT_EQ(controller->FindModule(kPreferencesAddress), root->GetHostPreferences().get());
    EXPECT_EQ(controller->FindModule(kProgramBankAddress), root->GetProgramManager().get());
    EXPECT_EQ(root->GetHostPreferences()->GetConfig(), config.preferences);
    EXPECT_EQ(root->GetProgramManager()->GetConfig(), config.programBank);
    // The controller answers configuration lookups from this very record.
    EXPECT_EQ(controller->GetConfig("<dict><key>General Preferences</key></dict>"),
              config.Preferences().generalPreferences);
    EXPECT_EQ(controller->GetConfig(kApplicationStateAddress), config.Preferences().applicationState);
    EXPECT_EQ(controller->GetConfig(kOfflineProcessorAddress), config.Preferences().offlineProcessor);
}

TEST_F(EngineStartTest, ThePlugInHostLoadsVST3PlugIns)
{
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    // FindModule returns the base type; the cast gives null if no module or another kind sits at
    // the address, which the assert catches.
    auto* host = dynamic_cast<CVTXVSTHost*>(linked.Controller()->FindModule(kVSTHostAddress));
    ASSERT_TRUE(host);
    const VTXAudioPlugInPtr plugIn =
        host->LoadVST3PlugIn(std::string(KALX_TEST_PLUGIN_DIR) + "/KalxTestGain.vst3", MakeEffectModuleAddress(0, 0));
    EXPECT_TRUE(dynamic_cast<CVTXVST3PlugIn*>(plugIn.get()));
}

TEST_F(EngineStartTest, KALXUnitAddressIsAMachineSetting)
{
    std::filesystem::create_directories(root / "registry");
    // The machine-wide registry is stood in by an ini file under the test root, and its unit
    // address overrides the server address written to the preferences.
    root.Write("registry/machine.ini", "[Software\\Veltrona\\Notavi KALX]\nKALXUnitAddress=10.20.30.40\n");
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    EXPECT_EQ(PlistValue(ReadWholeFile(PreferencesFile()), {"HW Network Configuration", "Server IP Address"}),
              "string:10.20.30.40");
}

// A second Start on the same link tears the first engine down before building a new one.
TEST_F(EngineStartTest, SecondConnectTearsTheFirstEngineDownAndBuildsANewOne)
{
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    const CVTXSerializablePtr first = linked.engine->GetApplicationConfig();
    auto& prefs = dynamic_cast<CVTXApplicationCfg&>(*first).Preferences();
    // The change is made only in memory, so it can reach the second engine only through the first
    // one's teardown write.
    prefs.GeneralPreferences().knobMode = 2;

    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    const CVTXSerializablePtr second = linked.engine->GetApplicationConfig();
    EXPECT_NE(second, first);
    // The first engine wrote its preferences at teardown; the second read them.
    EXPECT_EQ(dynamic_cast<CVTXApplicationCfg&>(*second).Preferences().GeneralPreferences().knobMode, 2);
    EXPECT_EQ(linked.Controller()->FindModule(kWholeConfigAddress), linked.engine->GetRootModule().get());
    // One whole-configuration message per start, two in all.
    EXPECT_EQ(linked.gui.ConfigMessages(kWholeConfigAddress).size(), 2u);
}

// Preferences stored with start-processing on make the start send MIDI start and driver start
// events after the login request, in that order.
TEST_F(EngineStartTest, StartProcessingStartsMIDIAndTheDriver)
{
    {
        CVTXPreferencesCfg stored;
        stored.setDefaults();
        stored.GeneralPreferences().startProcessing = true;
        std::filesystem::create_directories(ProfileFolder());
        ASSERT_EQ(stored.getDictionary()->SaveToFile(PreferencesFile()), 0);
    }
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    const std::vector<std::string> expected = {
        "GeneralEvent ApplicationLoginRequest <dict></dict>",
        "MIDIInterfaceEvent MIDIStart <dict><key>MIDI Interface Configuration</key></dict>",
        "AudioInterfaceEvent DriverStart <dict><key>ASIO Host Configuration</key></dict>",
    };
    // The audio interface announces its driver's properties and the plug-in host
    // scans its folders in between; where no JACK server can start here, the
    // clerk is told why.
    std::vector<std::string> lines = linked.gui.EventLines();
    // Erase-remove drops the noise events; rfind(prefix, 0) == 0 is a prefix test.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& l) {
                                   return l == "AudioInterfaceEvent DriverPropsChanged Broadcast" ||
                                          l.rfind("PlugInHostEvent ", 0) == 0 ||
                                          l.rfind("ApplicationEvent ErrorMEssage ", 0) == 0;
                               }),
                lines.end());
    EXPECT_EQ(lines, expected);
}

}  // namespace
