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
    JackTestServer server(UniqueJackServerName("road"));
    ASSERT_TRUE(server.Start());
    UseServer(server.Name());

    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    auto host = boost::dynamic_pointer_cast<CVTXHostController>(linked.gui.GetController());
    ASSERT_TRUE(host);
    ASSERT_TRUE(linked.ScanPlugIns(KALX_PROGRAM_DIR));

    // The clerk's settings: sessions under the test's folder, room 103,
    // transcription on against a closed port of this machine.
    const std::string work = root / "sessions";
    fs::create_directories(work);
    CVTXPreferencesCfg& preferences = *linked.engine->GetRootModule()->GetHostPreferences()->GetPreferences();
    preferences.GeneralPreferences().audioDirectory = work;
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
    JackSineSource sine(server.Name());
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

}  // namespace

