// The session program and the player-only program as records: chains,
// names, slots, levels, and the plug-in records in the slots' state bytes.

#include <gtest/gtest.h>

#include "PlayingRecording/VTXAudioExporterCfg.h"
#include "PlayingRecording/VTXAudioPlayerCfg.h"
#include "PlayingRecording/VTXAudioStreamerCfg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "SessionsTestSupport.h"
#include "VTXChainCfg.h"
#include "VTXColorCfg.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXProgramCfg.h"

using namespace Veltrix;
using namespace Veltrix::SessionsTest;

namespace {

using ProgramTest = ManagerTest;

CVTXChainCfg& Chain(const CVTXProgramCfg& program, VTXLong k)
{
    auto chain = program.ChainConfigs().GetChain(k);
    EXPECT_TRUE(chain) << k;
    return *chain;
}

std::vector<std::string> EffectNames(const CVTXProgramCfg& program, VTXLong k)
{
    std::vector<std::string> names;
    if (auto content = program.ChainContents().GetContent(k))
        for (const auto& e : content->effectModules)
            names.push_back(std::to_string(e.first) + " " + static_cast<CVTXEffectModuleCfg&>(*e.second).name);
    return names;
}

std::string StateText(const CVTXProgramCfg& program, VTXLong content, VTXLong effect)
{
    auto c = program.ChainContents().GetContent(content);
    auto e = c ? c->GetEffect(effect) : boost::shared_ptr<CVTXEffectModuleCfg>();
    return e ? std::string(e->state.begin(), e->state.end()) : std::string("missing");
}

template <class Record>
void Load(Record& record, const std::string& text)
{
    ASSERT_EQ(record.getDictionary()->LoadFromString(text), 0) << text;
}

CVTXSessionPropertiesCfg Properties(bool transcription)
{
    CVTXSessionPropertiesCfg p;
    p.sessionName = "N";
    p.author = "Clerk";
    p.transcriptionUserName = "clerk@court";
    p.transcriptionEnabled = transcription;
    return p;
}

// Each case sets or clears the stored state, builds the session chains for a channel count, and
// checks channel setups, names, colours and the plug-ins in every slot from 0 to 4.
TEST_F(ProgramTest, ChannelCountsAndNamesFollowTheState)
{
    struct Case {
        const char* what;
        int channels;
        std::vector<std::string> stateNames;
        std::vector<std::string> inputNames, outputNames;
        std::string crossPoint;
    } cases[] = {
        {"defaults", 2, {}, {"Channel 1", "Channel 2"}, {"Output Channel 1", "Output Channel 2"}, "Crosspoint 2 x 2"},
        {"three state names",
         4,
         {"Judge", "Witness", "Room"},
         {"Judge", "Witness", "Room", "Channel 4"},
         {"Room", "Room"},
         "Crosspoint 4 x 4"},
        {"twelve channels", 12, {}, {}, {}, "Crosspoint 8 x 8"},
        {"none", 0, {}, {}, {"Output Channel 1", "Output Channel 2"}, "Crosspoint 0 x 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty list of state names clears the stored state, so the build uses default names
        // such as "Channel 1" and "Output Channel 1".
        if (c.stateNames.empty())
            ClearState();
        else
            SetState([&](CVTXBancoraStateCfg& s) { s.defaultChannelNames = c.stateNames; });
        const auto program = BuildSessionChains(gui.Controller(), c.channels);
        // Channel setups are capped at eight. The "twelve channels" case expects eight input
        // setups and a "Crosspoint 8 x 8", and the "none" case expects zero setups and "Crosspoint
        // 0 x 0".
        const int n = std::min(c.channels, 8);
        for (VTXLong k : {0, 1}) {
            EXPECT_EQ(Chain(*program, k).inputChannelsSetup.size(), std::size_t(n));
            // A case with no expected input names skips this check. The "twelve channels" and
            // "none" cases rely on that.
            if (!c.inputNames.empty())
                EXPECT_EQ(Chain(*program, k).channelNames, c.inputNames);
        }
        EXPECT_EQ(Chain(*program, 2).inputChannelsSetup.size(), std::size_t(n));
        // Per-channel colours are expected on chain 1 only. Chain 0 gets the same number of input
        // setups but no colours.
        EXPECT_EQ(Chain(*program, 1).channelColors.size(), std::size_t(n));
        EXPECT_TRUE(Chain(*program, 0).channelColors.empty());
        // With three state names, both output channels are expected to be named "Room", the last
        // state name. The "none" case still expects the two default output names.
        if (!c.outputNames.empty())
            EXPECT_EQ(Chain(*program, 4).channelNames, c.outputNames);
        // The crosspoint sized by the capped channel count sits in slot 2 of content 0 and slot 1
        // of content 1. Content 2 always ends with a 4 x 2 crosspoint, whatever the channel count.
        EXPECT_EQ(EffectNames(*program, 0), (std::vector<std::string>{"0 Kestrin U", "2 " + c.crossPoint}));
        EXPECT_EQ(EffectNames(*program, 1),
                  (std::vector<std::string>{"1 " + c.crossPoint, "2 Orbanix U", "3 Crosspoint 1 x 2"}));
        EXPECT_EQ(EffectNames(*program, 2), (std::vector<std::string>{"1 Orbanix U", "2 Crosspoint 4 x 2"}));
        EXPECT_TRUE(EffectNames(*program, 3).empty());
        EXPECT_TRUE(EffectNames(*program, 4).empty());
    }
}

// Builds the chains once without a stored state and once with stored downmix levels, pans, group
// names and colours. It then compares the mix group chain 2 and the chains that take channel
// colours.
TEST_F(ProgramTest, MixGroupTakesDownmixLevelsGroupNamesAndColours)
{
    // Without a stored state: 0 dB and the middle, four times.
    ClearState();
    auto program = BuildSessionChains(gui.Controller(), 3);
    // The level the test expects for 0 dB. The ratio is formed in double and narrowed to float so
    // that the exact EXPECT_EQ compares floats.
    const float zeroDb = float(60.0 / 78.0);
    // Output levels interleave a level and a pan for each of four groups, giving eight values. The
    // default pan is 0.5.
    EXPECT_EQ(Chain(*program, 2).outputLevels,
              (std::vector<float>{zeroDb, 0.5f, zeroDb, 0.5f, zeroDb, 0.5f, zeroDb, 0.5f}));
    EXPECT_EQ(Chain(*program, 2).channelNames, (std::vector<std::string>{"Group 1", "Group 2", "Group 3", "Group 4"}));
    EXPECT_EQ(Chain(*program, 3).channelNames, (std::vector<std::string>{"Channel 1", "Channel 2"}));
    // The input levels and mutes of chain 2 follow the channel count, three here, while its
    // outputs stay at four groups.
    EXPECT_TRUE(Chain(*program, 2).inputLevels.size() == 3u && Chain(*program, 2).channelsMute.size() == 3u);
    // Only output chain 4 is muted. Chains 0 to 3 leave the tribool mute indeterminate.
    EXPECT_EQ(Chain(*program, 4).mute, true);
    for (VTXLong k : {0, 1, 2, 3})
        EXPECT_TRUE(boost::logic::indeterminate(Chain(*program, k).mute)) << k;

    SetState([](CVTXBancoraStateCfg& s) {
        s.downmixLevels = {0.1f, 0.2f, 0.3f, 0.4f};
        s.downmixPans = {0.0f, 0.5f, 0.25f, 1.0f};
        s.defaultGroupChannelNames = {"Judge", "A", "B", "C"};
        boost::shared_ptr<CVTXColorCfg> red(new CVTXColorCfg());
        red->setDefaults();
        red->hue = 0.0;
        s.defaultGroupChannelColors = {red};
        s.defaultChannelColors = {red};
    });
    program = BuildSessionChains(gui.Controller(), 1);
    // Traced pairwise from the state: group 1 gives 0.1 and 0.0, group 2 gives 0.2 and 0.5, group
    // 3 gives 0.3 and 0.25, and group 4 gives 0.4 and 1.0.
    EXPECT_EQ(Chain(*program, 2).outputLevels,
              (std::vector<float>{0.1f, 0.0f, 0.2f, 0.5f, 0.3f, 0.25f, 0.4f, 1.0f}));
    EXPECT_EQ(Chain(*program, 2).channelNames, (std::vector<std::string>{"Judge", "A", "B", "C"}));
    const auto hue = [&](VTXLong k, std::size_t i) {
        return static_cast<CVTXColorCfg&>(*Chain(*program, k).channelColors.at(i)).hue;
    };
    // Only one group colour is stored. Group 0 takes its hue of 0, and group 1 gets a colour with
    // hue 0.33. Chains 1 and 4 take the stored channel colour, and both output channels of chain 4
    // have hue 0.
    EXPECT_EQ(hue(2, 0), 0.0);
    EXPECT_EQ(hue(2, 1), 0.33);
    EXPECT_EQ(hue(1, 0), 0.0);
    EXPECT_EQ(hue(4, 0), 0.0);
    EXPECT_EQ(hue(4, 1), 0.0);
    // The program holds its own colours, not the state's.
    EXPECT_NE(Chain(*program, 4).channelColors[0], Chain(*program, 4).channelColors[1]);
}

// Builds the full session program through the manager and parses the record in each plug-in slot:
// recorder, player, multi-mono and stereo exporters, and streamer.
TEST_F(ProgramTest, SessionProgramCarriesThePlugInRecords)
{
    TestManager manager(gui.Controller());
    manager.Set("N", 2, true);
    // Session folders are created before the build, and a non-zero result stops the test.
    ASSERT_EQ(manager.CreateSessionFolders(false), 0);
    SetState([](CVTXBancoraStateCfg& s) {
        // The name "../x" checks that a channel name cannot leave the Export folder: its label
        // becomes ".._x".
        s.defaultChannelNames = {"Judge", "../x"};
        s.defaultGroupChannelNames = {"G1"};
        s.exportQualityIndexMP3 = 5;
    });
    // Stores an API token in the machine registry, so the test can check where the token does and
    // does not end up.
    settings.WriteMachineRegistry("[Software\\Veltrona\\Notavi KALX]\nBeeyAPIToken=secret-token\n");
    const auto program = manager.BuildSessionProgram(Properties(true));
    const std::string session = Room() + "/N";

    EXPECT_EQ(program->programName, "N");
    EXPECT_EQ(program->Properties().author, "Clerk");
    // Content 0, slot 1 holds the recorder state as a dictionary. It names the session's Audio
    // file and the channel count of 2.
    EXPECT_EQ(StateText(*program, 0, 1),
              "<dict><key>Current File Path</key><string>" + session +
                  "/Audio/N.w64</string><key>Current Channels Number</key><integer>2</integer></dict>");
    CVTXAudioPlayerLiteCfg player;
    // The player in content 1, slot 0 plays the same file the recorder writes.
    Load(player, StateText(*program, 1, 0));
    EXPECT_EQ(player.AudioTrack().path, session + "/Audio/N.w64");

    // Multi-mono labels from the program being built, each one file name in "Export".
    CVTXAudioExporterCfg multi;
    Load(multi, StateText(*program, 2, 0));
    // The two channel labels are numbered and padded with dummy1 and dummy2 to four files. The
    // manager reports the same list afterwards.
    EXPECT_EQ(multi.outputFilePaths,
              (std::vector<std::string>{session + "/Export/01 Judge.mp3", session + "/Export/02 .._x.mp3",
                                        session + "/Export/dummy1.mp3", session + "/Export/dummy2.mp3"}));
    // The multi-mono exporter writes one channel per file. The stereo exporter in content 3 writes
    // two.
    EXPECT_EQ(multi.channelsNumber, 1);
    EXPECT_EQ(multi.exportQualityIndex, 5);
    EXPECT_EQ(multi.liveMode, true);
    EXPECT_EQ(multi.name, "N");
    EXPECT_EQ(multi.author, "Clerk");
    EXPECT_EQ(manager.GetMultiMonoExportFiles(), multi.outputFilePaths);

    CVTXAudioExporterCfg stereo;
    Load(stereo, StateText(*program, 3, 0));
    EXPECT_EQ(stereo.outputFilePaths, std::vector<std::string>{session + "/Export/N.mp3"});
    EXPECT_EQ(stereo.channelsNumber, 2);
    EXPECT_EQ(manager.GetStereoExportFile(), session + "/Export/N.mp3");

    // The streamer record kept in the program must not contain the registry token. The token is
    // expected only in the configuration that CreateStreamerCfg returns.
    const std::string streamerText = StateText(*program, 2, 3);
    EXPECT_EQ(streamerText.find("BeeyAPItoken"), std::string::npos);
    EXPECT_EQ(streamerText.find("secret-token"), std::string::npos);
    CVTXAudioStreamerCfg streamer;
    Load(streamer, streamerText);
    EXPECT_EQ(streamer.enabled, true);
    EXPECT_EQ(streamer.workFolder, session + "/Beey");
    EXPECT_EQ(streamer.sessionName, "N");
    EXPECT_EQ(streamer.userIdentification, "clerk@court");
    // The streamer's channel names are the group names, so one stored group name gives one channel
    // name.
    EXPECT_EQ(streamer.channelsNames, std::vector<std::string>{"G1"});
    std::vector<char> bytes;
    EXPECT_EQ(manager.CreateStreamerCfg(bytes, Properties(true))->apiToken, "secret-token");
}

// Covers the streamer and exporter records with transcription off and no stored state, then shows
// how ID3 tags and the live flag change the exporter's name.
TEST_F(ProgramTest, RecordsWithoutStateOrTranscription)
{
    TestManager manager(gui.Controller());
    manager.Set("N", 1);
    ASSERT_EQ(manager.CreateSessionFolders(false), 0);
    ClearState();
    std::vector<char> bytes;
    // With transcription off, the streamer bytes hold only the user identification and Enabled set
    // to false.
    manager.CreateStreamerCfg(bytes, Properties(false));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "<dict><key>UserIdentification</key><string>clerk@court</string><key>Enabled</key><false /></dict>");
    // Without a state, the stereo exporter uses quality index 2 and the session name.
    auto exporter = manager.CreateExporterCfg(3, bytes, false);
    EXPECT_EQ(exporter->exportQualityIndex, 2);
    EXPECT_EQ(exporter->name, "N");

    // Offline with ID3 tags off hides name and author; live keeps them.
    SetState([](CVTXBancoraStateCfg& s) { s.stereoSubmixInsertID3tags = false; });
    // An offline exporter with ID3 tags off gets "__" as its name, while a live one keeps "N".
    EXPECT_EQ(manager.CreateExporterCfg(3, bytes, false)->name, "__");
    EXPECT_EQ(manager.CreateExporterCfg(3, bytes, true)->name, "N");

    // Later refreshes read the engine's program: none there, no multi-mono files.
    EXPECT_TRUE(manager.CreateExporterCfg(2, bytes, true)->outputFilePaths.empty());
    EXPECT_TRUE(manager.GetMultiMonoExportFiles().empty());
}

// Puts a session program into the engine and checks that refreshed exporters take their labels and
// markers from that running program.
TEST_F(ProgramTest, RefreshedExportersReadTheEnginesProgram)
{
    TestManager manager(gui.Controller());
    manager.Set("N", 2);
    ASSERT_EQ(manager.CreateSessionFolders(false), 0);
    // The engine runs a session program whose player holds two markers.
    CVTXProgramCfg& running = app->Preferences().CurrentProgram();
    // Replaces the engine's current program and renames the channels of chain 0. The labels below
    // come from these names, not from the stored state.
    running = *BuildSessionChains(gui.Controller(), 2);
    running.ChainConfigs().GetChain(0)->channelNames = {"Judge", "Witness"};
    CVTXAudioPlayerLiteCfg player;
    // Markers are stored under keys 0 and 3, at times 0 and 3000.
    for (VTXLong n : {0, 3}) {
        boost::shared_ptr<CVTXAudioMarkerCfg> marker(new CVTXAudioMarkerCfg());
        marker->name = "M" + std::to_string(n);
        marker->time = 1000.0 * n;
        player.AudioTrack().Markers().markers[n] = marker;
    }
    boost::shared_ptr<CVTXEffectModuleCfg> module(new CVTXEffectModuleCfg());
    module->name = "Solvane U";
    std::string text;
    // The player record, saved as text, becomes the state of content 1, slot 0, where the session
    // program keeps its player.
    player.getDictionary()->SaveToString(text);
    module->state.assign(text.begin(), text.end());
    running.ChainContents().GetContent(1)->effectModules[0] = module;

    std::vector<char> bytes;
    const std::string exportFolder = Room() + "/N/Export/";
    EXPECT_EQ(manager.CreateExporterCfg(2, bytes, true)->outputFilePaths,
              (std::vector<std::string>{exportFolder + "01 Judge.mp3", exportFolder + "02 Witness.mp3",
                                        exportFolder + "dummy1.mp3", exportFolder + "dummy2.mp3"}));
    // The stereo export takes the player's markers only with ID3 tags on.
    for (bool tags : {false, true}) {
        // Each pass sets the tag flag and rebuilds the stereo exporter into bytes. The markers are
        // copied only when tags are on.
        SetState([&](CVTXBancoraStateCfg& s) { s.stereoSubmixInsertID3tags = tags; });
        CVTXAudioExporterCfg stereo;
        manager.CreateExporterCfg(3, bytes, true);
        Load(stereo, std::string(bytes.begin(), bytes.end()));
        std::vector<std::string> names;
        for (const auto& m : stereo.Markers().markers)
            names.push_back(std::to_string(m.first) + " " + static_cast<CVTXAudioMarkerCfg&>(*m.second).name);
        EXPECT_EQ(names, tags ? (std::vector<std::string>{"0 M0", "3 M3"}) : std::vector<std::string>{}) << tags;
    }
}

// Labels get a two-digit number and have "/", "\" and ":" replaced by "_". Short lists are padded
// to four with dummy entries, and long lists are cut at eight.
TEST(ChannelFileLabels, NumberedSafeAndFilledToFour)
{
    struct Case {
        std::vector<std::string> names, labels;
    } cases[] = {
        {{"Judge", "Witness"}, {"01 Judge", "02 Witness", "dummy1", "dummy2"}},
        {{"A", "B", "C", "D", "E"}, {"01 A", "02 B", "03 C", "04 D", "05 E"}},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
         {"01 1", "02 2", "03 3", "04 4", "05 5", "06 6", "07 7", "08 8"}},
        {{"../x", "a\\b:c"}, {"01 .._x", "02 a_b_c", "dummy1", "dummy2"}},
    };
    for (const auto& c : cases) {
        CVTXProgramCfg program;
        // Only chain 0 is set, so the labels come from its channel names. A program with no chain
        // 0 gives no labels.
        boost::shared_ptr<CVTXChainCfg> input(new CVTXChainCfg());
        input->channelNames = c.names;
        program.ChainConfigs().chains[0] = input;
        EXPECT_EQ(ChannelFileLabelsOf(&program), c.labels);
    }
    CVTXProgramCfg empty;
    EXPECT_TRUE(ChannelFileLabelsOf(&empty).empty());
}

TEST_F(ProgramTest, PlayerProgramNamesChannelsAfterTheFiles)
{
    // The expected names show the extension removed. "0123" gives "3", while "123" and "1234" stay
    // whole, and " 7 x" gives "x". One two-channel file names the channels Left and Right. An
    // empty or missing file falls back to "Channel n".
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::vector<VTXLong> channels;
        int count;
        std::vector<std::string> names;
    } cases[] = {
        {"multi-mono export", {"/e/01 Judge.mp3", "/e/02 Witness.mp3"}, {1, 1}, 2, {"Judge", "Witness"}},
        {"prefix rules",
         {"0123.mp3", "123.mp3", "1234.mp3", "Court.mp3", " 7 x.mp3"},
         {1, 1, 1, 1, 1},
         5,
         {"3", "123", "1234", "Court", "x"}},
        {"one stereo file", {"/e/N.mp3"}, {2}, 2, {"Left Channel", "Right Channel"}},
        {"fewer files than channels", {"a.mp3", ""}, {1, 1}, 3, {"a", "Channel 2", "Channel 3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CVTXExportedSessionDesc description;
        description.files = c.files;
        description.filesChannels = c.channels;
        description.SessionProperties().sessionName = "Exported";
        TestManager manager(gui.Controller());
        // The channel count comes from Set, so three channels with two files leaves the third
        // named by default.
        manager.Set("", c.count);
        const auto program = manager.BuildPlayerProgram(description);
        EXPECT_EQ(Chain(*program, 1).channelNames, c.names);
        EXPECT_EQ(program->programName, "Exported");
        EXPECT_EQ(EffectNames(*program, 1),
                  (std::vector<std::string>{"0 Solvane U", "2 Orbanix U", "3 Crosspoint 1 x 2"}));
        // No recorder, exporter or streamer.
        for (VTXLong k : {0, 2, 3}) {
            // The player program has no recorder, exporter or streamer chain. Only chains 1 and 4
            // are built.
            EXPECT_FALSE(program->ChainContents().GetContent(k));
            EXPECT_FALSE(program->ChainConfigs().GetChain(k));
        }
        EXPECT_EQ(Chain(*program, 4).channelNames, (std::vector<std::string>{"Output Channel 1", "Output Channel 2"}));
        CVTXAudioPlayerLiteCfg player;
        Load(player, StateText(*program, 1, 0));
        // A single file becomes the track path. Several files go into multiMonoFiles, including an
        // empty name, and the path stays empty.
        if (c.files.size() == 1) {
            EXPECT_EQ(player.AudioTrack().path, c.files[0]);
            EXPECT_TRUE(player.AudioTrack().multiMonoFiles.empty());
        } else {
            EXPECT_EQ(player.AudioTrack().multiMonoFiles, c.files);
            EXPECT_EQ(player.AudioTrack().path, "");
        }
    }
}

}  // namespace
