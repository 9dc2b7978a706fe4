// A hearing from end to end with real components: a JACK server with the
// dummy backend, the engine on "JackRouter" with the build's plug-ins, a sine
// on the first microphone, the new-session dialog typed into, three seconds
// recorded, markers set, the session closed and opened again.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <tuple>

#include "Engine/VTXHostPreferences.h"
#include "Engine/VTXupDeckHostApp.h"
#include "EngineHarness.h"
#include "JackSineSource.h"
#include "JackTestServer.h"
#include "PlayingRecording/VTXAudioPlayerCfg.h"
#include "PlayingRecording/VTXAudioRecorderCfg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "PluginHosting/VTXVSTHost.h"
#include "SessionsManagerDoubles.h"
#include "VTXApplicationCfg.h"
#include "VTXBancoraNewSessionDlg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraStateCfg.h"
#include "VTXChainCfg.h"
#include "VTXConfigAddress.h"
#include "VTXCourtCfg.h"
#include "VTXEventTypes.h"
#include "VTXMessage.h"
#include "VTXPluginParameter.h"
#include "VTXProcessUtils.h"
#include "VTXProgramCfg.h"
#include "VTXSignalsTranscriptionCfg.h"

using namespace Veltrix;
namespace fs = std::filesystem;

namespace {

using SessionsTest::Tool;

double Number(const std::string& text, const std::string& label)
{
    std::smatch m;
    const std::regex pattern(label + R"(\s*:?\s*(-?[0-9.]+))");
    return std::regex_search(text, m, pattern) ? std::stod(m[1]) : std::nan("");
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SessionMainRoadTest : public EngineTest {
protected:
    SessionMainRoadTest() { CVTXVSTHost::SetProbeProgramPath(KALX_PROBE_PROGRAM); }
    ~SessionMainRoadTest() override { CVTXVSTHost::SetProbeProgramPath(""); }

    // The engine uses the test's server as one it found running.
    void UseServer(const std::string& name)
    {
        std::ofstream(root / "registry/machine.ini")
            << "[Software\\Veltrona\\Notavi KALX]\nJackServerName=" << name << "\nJackStartCommand=true\n";
    }

    // The engine on a JACK server of the test's own, named after `name`, with
    // the build's plug-ins and the sessions under "<root>/sessions"; `host` is
    // the GUI side's. The server outlives the engine.
    void StartEngine(LinkedEngine& linked, const char* name, CVTXHostControllerPtr& host)
    {
        m_server = std::make_unique<JackTestServer>(UniqueJackServerName(name));
        ASSERT_TRUE(m_server->Start());
        UseServer(m_server->Name());
        ASSERT_EQ(linked.Start(ProgramPath()), 0);
        host = boost::dynamic_pointer_cast<CVTXHostController>(linked.gui.GetController());
        ASSERT_TRUE(host);
        ASSERT_TRUE(linked.ScanPlugIns(KALX_PROGRAM_DIR));
        fs::create_directories(root / "sessions");
        Preferences(linked).GeneralPreferences().audioDirectory = root / "sessions";
    }
    static CVTXPreferencesCfg& Preferences(LinkedEngine& linked)
    {
        return *linked.engine->GetRootModule()->GetHostPreferences()->GetPreferences();
    }

    std::unique_ptr<JackTestServer> m_server;

    static std::string StateOf(const CVTXHostControllerPtr& host, VTXLong content, VTXLong effect)
    {
        auto record =
            boost::dynamic_pointer_cast<CVTXEffectModuleCfg>(host->GetConfig(MakeEffectModuleAddress(content, effect)));
        return record ? std::string(record->state.begin(), record->state.end()) : std::string();
    }
    static boost::shared_ptr<CVTXAudioPlayerLiteCfg> Player(const CVTXHostControllerPtr& host)
    {
        boost::shared_ptr<CVTXAudioPlayerLiteCfg> player(new CVTXAudioPlayerLiteCfg());
        player->setDefaults();
        player->getDictionary()->LoadFromString(StateOf(host, 1, 0));
        return player;
    }
    static std::vector<std::string> MarkerNames(const boost::shared_ptr<CVTXAudioPlayerLiteCfg>& player)
    {
        std::vector<std::string> names;
        if (auto markers = boost::dynamic_pointer_cast<CVTXAudioMarkersCfg>(player->AudioTrack().markers))
            for (const auto& entry : markers->markers)
                if (auto marker = boost::dynamic_pointer_cast<CVTXAudioMarkerCfg>(entry.second))
                    names.push_back(marker->name);
        return names;
    }
};

TEST_F(SessionMainRoadTest, DialogSessionRecordsTheMicrophoneAndReopensWithItsMarkers)
{
    if (!JackdInstalled())
        GTEST_SKIP() << "jackd is not installed";
    LinkedEngine linked;
    CVTXHostControllerPtr host;
    ASSERT_NO_FATAL_FAILURE(StartEngine(linked, "road", host));

    // The clerk's settings: sessions under the test's folder, room 103,
    // transcription on against a closed port of this machine.
    const std::string work = root / "sessions";
    CVTXPreferencesCfg& preferences = Preferences(linked);
    boost::shared_ptr<CVTXBancoraStateCfg> state(new CVTXBancoraStateCfg());
    state->setDefaults();
    state->roomName = "103";
    state->Transcription().globalEnabled = true;
    state->Transcription().newSessionEnabledDefault = true;
    state->Transcription().serverAddress = "127.0.0.1";
    state->Transcription().serverPort = 9;
    ASSERT_EQ(StoreBancoraState(*state, preferences.ApplicationState()), 0);
    auto setups = boost::dynamic_pointer_cast<CVTXTwoSetupsDescCfg>(host->GetConfig(kTwoModesDescriptionAddress));
    ASSERT_TRUE(setups);
    const long channels = static_cast<long>(setups->Setup1().channelsNumber);

    SessionsTest::TestManager manager(host);
    SessionsTest::FinishListener finishListener(linked.gui.GetController(), manager);
    // A box that should not come takes the answer that changes nothing.
    env.Set("KALX_NONINTERACTIVE", "1");
    int created = -1;
    {
        CVTXBancoraNewSessionDlg dialog(host, state);
        dialog.SetClock([] { return QDateTime(QDate(2024, 3, 5), QTime(9, 7)); });
        QObject::connect(&dialog, &CVTXBancoraNewSessionDlg::SessionNameSelectedNew,
                         [&](const CVTXSessionPropertiesCfg& p) { created = manager.CreateSession(p); });
        for (auto [name, text] : {std::pair{"lineEdit_cisloSenatu", "12"}, {"lineEdit_rejstrik", "T"},
                                  {"lineEdit_beznecisloveci", "345"}, {"lineEdit_rok", "2023"}}) {
            auto* edit = dialog.findChild<QLineEdit*>(name);
            ASSERT_TRUE(edit) << name;
            QTest::keyClicks(edit, text);
        }
        QTest::mouseClick(dialog.findChild<QPushButton*>("okButton"), Qt::LeftButton);
        EXPECT_TRUE(bool(dialog.GetSessionProperties().transcriptionEnabled));
    }
    ASSERT_EQ(created, 0);
    const std::string name = "12_T_345_2023_103_2024-03-05_09-07";
    const std::string folder = work + "/" + name;
    const std::string recording = folder + "/Audio/" + name + ".w64";
    for (const char* sub : {"Audio", "Export", "Beey"})
        EXPECT_TRUE(fs::is_directory(folder + "/" + sub)) << sub;

    auto loaded = [&](VTXLong content, VTXLong effect) {
        auto record = boost::dynamic_pointer_cast<CVTXEffectModuleCfg>(
            host->GetConfig(MakeEffectModuleAddress(content, effect)));
        return record && record->loaded == true;
    };
    ASSERT_TRUE(linked.gui.DrainUntil([&] { return loaded(0, 1) && loaded(1, 0); }, std::chrono::seconds(20)))
        << "the recorder and the player load";
    ASSERT_EQ(manager.SaveSession(), 0);

    // The main file as Python's plist reader sees it.
    const std::string mainFile = folder + "/" + name + ".ntJednani";
    const std::string facts =
        Tool(KALX_PYTHON, {"-c",
                          "import plistlib, sys\n"
                          "p = plistlib.load(open(sys.argv[1], 'rb'))\n"
                          "r = p['Chain Contents']['Chain Content 000']['Effect Module 001']\n"
                          "print(p['Program Name'], p['Properties']['SessionName'], len(p['Chain Configs']), sep='|')\n"
                          "print(r['Name'], sys.argv[2].encode() in r['State'], sep='|')\n",
                          mainFile, recording});
    EXPECT_EQ(facts, name + "|" + name + "|5\nCarvelle U|True");

    // The microphone: the engine's first input, once the driver runs again.
    JackSineSource sine(m_server->Name());
    ASSERT_TRUE(sine.Activate());
    ASSERT_TRUE(linked.gui.DrainUntil([&] { return sine.ConnectTo("Notavi KALX:in_1"); }, std::chrono::seconds(10)));

    auto transport = [&](double value) {
        host->SendParameterChange(sParameterChange(MakeEffectModuleAddress(0, 1), kGUIConnection, "Transport", 0, value));
    };
    transport(1.0);
    const auto start = std::chrono::steady_clock::now();
    linked.gui.DrainUntil([&] { return std::chrono::steady_clock::now() - start >= std::chrono::seconds(3); },
                          std::chrono::seconds(4));
    transport(0.0);
    linked.gui.Drain();

    // Two markers, sent to the player as the marker list sends its track.
    // Assigned, not copy-constructed: a copy-constructed record writes no keys.
    auto track = boost::make_shared<CVTXAudioTrackCfg>();
    *track = Player(host)->AudioTrack();
    for (auto [key, label, ms] : {std::tuple{0, "Opening", 500.0}, {1, "Witness", 2000.0}}) {
        auto marker = boost::make_shared<CVTXAudioMarkerCfg>();
        marker->setDefaults();
        marker->name = label;
        marker->time = ms;
        marker->locked = false;
        track->Markers().markers[key] = marker;
    }
    host->SendMessage(boost::make_shared<CVTXMessageEvent>(
                          kGUIConnection, "Markers", MakeEffectModuleAddress(1, 0), EventType::FxModuleEvent,
                          EventID::FxConfigMessageSent,
                          boost::make_shared<CVTXConfigMessage>("", "", "<dict><dict><key>Track</key></dict></dict>",
                                                                "", CmdUpdate, CVTXSerializablePtr(track))),
                      std::vector<std::string>());
    EXPECT_TRUE(linked.gui.DrainUntil([&] { return MarkerNames(Player(host)).size() == 2; }))
        << "the player keeps the markers";
    manager.CloseSession();
    Veltrix::SessionsTest::RunWhileWaiting(manager);
    sine.Deactivate();

    // The recording as independent readers see it.
    const std::string info = Tool("sndfile-info", {recording});
    // W64 with 16-bit PCM.
    EXPECT_NE(info.find("Format      : 0x000B0002"), std::string::npos) << info;
    EXPECT_EQ(Number(info, "Channels"), channels) << info;
    EXPECT_EQ(Number(info, "Sample Rate"), 48000) << info;
    const double seconds = Number(info, "Frames") / 48000.0;
    EXPECT_GT(seconds, 2.5);
    EXPECT_LT(seconds, 4.5);
    std::string first, second;
    RunAndCaptureErrors("sox", {recording, "-n", "remix", "1", "stat"}, 20000, first);
    RunAndCaptureErrors("sox", {recording, "-n", "remix", "2", "stat"}, 20000, second);
    EXPECT_GT(Number(first, "RMS     amplitude"), 0.05) << first;
    EXPECT_NEAR(Number(first, "Rough   frequency"), 1000.0, 50.0) << first;
    EXPECT_LT(Number(second, "Maximum amplitude"), 1e-3) << second;

    // Opened again: the recording, the markers and the report that lists them.
    ASSERT_EQ(manager.OpenSession(QString::fromStdString(name), QString()), 0);
    EXPECT_TRUE(linked.gui.DrainUntil([&] {
        return StateOf(host, 0, 1).find(recording) != std::string::npos && Player(host)->AudioTrack().path == recording;
    }));
    EXPECT_EQ(MarkerNames(Player(host)), (std::vector<std::string>{"Opening", "Witness"}));
    const std::string report = ReadText(folder + "/" + name + ".html");
    EXPECT_NE(report.find("Opening"), std::string::npos);
    EXPECT_NE(report.find("Witness"), std::string::npos);
    manager.CloseSession();
    Veltrix::SessionsTest::RunWhileWaiting(manager);
}

// The values creation sends to the plug-ins, read back from the plug-ins
// themselves: the export mix's automatic mixer (levels, routes, downmix
// switches, headroom; its meters left out), the compressor's threshold and
// switch, the playback mixer and the player's tempo.
std::vector<double> CreationValues(const CVTXHostControllerPtr& host)
{
    std::vector<double> values;
    auto read = [&](VTXLong content, VTXLong effect, int from, int to) {
        for (int i = from; i <= to; ++i) {
            double value = -1.0;
            if (host->GetModuleParameter(MakeEffectModuleAddress(content, effect), i, &value) != 0)
                value = -1.0;
            values.push_back(value);
        }
    };
    read(2, 1, 0, 27);
    read(2, 1, 40, 40);
    read(0, 0, 1, 2);
    read(1, 2, 0, 27);
    read(1, 0, 4, 4);
    return values;
}

// The export mixer's part of CreationValues: levels 0-7, routes 8-15,
// downmix switches 16-19, headroom 20 (mixer indexes 0-7, 16-23, 24-27, 40).
std::vector<double> ExportMixer(const std::vector<double>& values)
{
    std::vector<double> out(values.begin(), values.begin() + 8);
    out.insert(out.end(), values.begin() + 16, values.begin() + 29);
    return out;
}

// A main file as the version before wrote it: the export mixer's record kept
// the plug-in's defaults for what creation had sent it.
void StoreMixerDefaults(const std::string& mainFile)
{
    CVTXProgramCfg program;
    ASSERT_EQ(program.getDictionary()->LoadFromFile(mainFile), 0);
    const auto content = program.ChainContents().GetContent(2);
    const auto mixer = content ? content->GetEffect(1) : boost::shared_ptr<CVTXEffectModuleCfg>();
    ASSERT_TRUE(mixer);
    ASSERT_EQ(mixer->parameters.size(), 41u);
    for (std::size_t i = 0; i < mixer->parameters.size(); ++i)
        mixer->GetParameter(i)->value = i < 8 ? 60.0 / 78.0 : i == 40 ? 0.6 : 0.0;
    ASSERT_EQ(program.getDictionary()->SaveToFile(mainFile), 0);
}

TEST_F(SessionMainRoadTest, OpenedSessionMixesAsCreated)
{
    if (!JackdInstalled())
        GTEST_SKIP() << "jackd is not installed";
    LinkedEngine linked;
    CVTXHostControllerPtr host;
    ASSERT_NO_FATAL_FAILURE(StartEngine(linked, "mix", host));

    // Stored export levels and downmix switches that differ from the mixer's own defaults.
    const std::string work = root / "sessions";
    CVTXBancoraStateCfg state;
    state.setDefaults();
    state.exportLevels[1] = static_cast<float>(ValueToNormalized(-6.0, 5, -60.0, 18.0));
    state.downmixAMs = {0, 1};
    ASSERT_EQ(StoreBancoraState(state, Preferences(linked).ApplicationState()), 0);
    env.Set("KALX_NONINTERACTIVE", "1");

    SessionsTest::TestManager manager(host);
    SessionsTest::FinishListener finishListener(linked.gui.GetController(), manager);
    CVTXSessionPropertiesCfg properties;
    properties.setDefaults();
    properties.sessionName = "N";
    properties.transcriptionEnabled = false;
    ASSERT_EQ(manager.CreateSession(properties), 0);
    std::vector<double> mixer;
    for (int i = 0; i < 8; ++i)
        mixer.push_back(i == 1 ? double(state.exportLevels[1]) : double(state.exportLevels[0]));
    for (int i = 0; i < 8; ++i)
        mixer.push_back(double(state.exportRoutes[std::size_t(i)]));
    for (double on : {0.0, 1.0, 0.0, 0.0, 0.2})
        mixer.push_back(on);
    ASSERT_TRUE(linked.gui.DrainUntil([&] { return ExportMixer(CreationValues(host)) == mixer; },
                                      std::chrono::seconds(20)))
        << "creation sets the export mixer";
    const std::vector<double> created = CreationValues(host);
    ASSERT_EQ(manager.SaveSession(), 0);
    manager.CloseSession();
    SessionsTest::RunWhileWaiting(manager);
    const std::string folder = work + "/N";
    // Nothing was recorded: a second of silence stands for the recording.
    std::string ignored;
    ASSERT_TRUE(RunAndCaptureErrors("sox", {"-n", "-r", "48000", "-c", "2", "-b", "16", "-t", "w64",
                                            folder + "/Audio/N.w64", "trim", "0", "1"},
                                    20000, ignored));

    // Opened after each change of the folder, from where it lies then: the
    // values reach the plug-ins a little after the open returns.
    const auto openAndRead = [&](const std::string& from) {
        EXPECT_EQ(manager.OpenSession("N", QString::fromStdString(from)), 0);
        linked.gui.DrainUntil([&] { return CreationValues(host) == created; }, std::chrono::seconds(10));
        const std::vector<double> opened = CreationValues(host);
        manager.CloseSession();
        SessionsTest::RunWhileWaiting(manager);
        return opened;
    };
    const std::string copies = root / "copies";
    struct Case {
        const char* name;
        std::function<void()> change;
        std::string from;
    } cases[] = {
        {"as saved", [] {}, work},
        {"copied", [&] {
             fs::create_directories(copies + "/N");
             fs::copy(folder, copies + "/N", fs::copy_options::recursive);
         }, copies},
        {"written before the mixer's values were kept", [&] { StoreMixerDefaults(copies + "/N/N.ntJednani"); },
         copies},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(openAndRead(c.from), created);
    }

    // What the clerk set in the session stays: a level and a route changed
    // as the export levels dialog changes them.
    ASSERT_EQ(manager.OpenSession("N", QString::fromStdString(work)), 0);
    const std::string exportMixer = MakeEffectModuleAddress(2, 1);
    const double level = ValueToNormalized(-12.0, 5, -60.0, 18.0);
    host->SendParameterChange(sParameterChange(exportMixer, kGUIConnection, "Export Levels", 2, level));
    host->SendParameterChange(sParameterChange(exportMixer, kGUIConnection, "Export Levels", 18, 0.0));
    std::vector<double> changed = created;
    changed[2] = level;
    changed[18] = 0.0;
    ASSERT_TRUE(linked.gui.DrainUntil([&] { return CreationValues(host) == changed; }));
    ASSERT_EQ(manager.SaveSession(), 0);
    manager.CloseSession();
    SessionsTest::RunWhileWaiting(manager);
    EXPECT_EQ(openAndRead(work), changed);
}

}  // namespace

