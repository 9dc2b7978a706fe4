// A hearing from start to finish through the main window, as a clerk does it:
// a JACK server with the dummy backend, the real engine with the build's
// plug-ins, a 1 kHz sine on the first microphone and on the unit's pilot input,
// the window built and linked to the engine as the program does it, Quick
// Start -> Create -> New Session, the record and stop buttons held, the
// session closed and the window closed.

#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "AudioIO/VTXClock.h"
#include "Engine/VTXApplicationConnection.h"
#include "GuiFixtures.h"
#include "JackSineSource.h"
#include "JackTestServer.h"
#include "PlayingRecording/VTXAudioPlayerCfg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "PluginHosting/VTXVSTHost.h"
#include "VTXApplicationCfg.h"
#include "VTXBancoraMainWnd.h"
#include "VTXBancoraMainWndMini.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraStateCfg.h"
#include "VTXBancoraTransportControlWdg.h"
#include "VTXChainCfg.h"
#include "VTXLogMachine.h"
#include "VTXNetworkCfg.h"
#include "VTXProcessUtils.h"
#include "VTXProgramCfg.h"
#include "VTXQtApplicationBancora.h"
#include "ui_bancoraMainWnd.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

namespace fs = std::filesystem;

// The GUI side as the application object is: dispatched at once on the GUI
// thread, queued from the engine's threads and drained every 50 ms.
class CRoadGuiSide : public IVTXConnection {
public:
    CRoadGuiSide()
        : m_controller(boost::make_shared<CVTXHostController>(this, kGUIController, 0, false)),
          m_thread(std::this_thread::get_id())
    {
        QObject::connect(&m_idle, &QTimer::timeout, [this] { m_controller->ProcessQueues(); });
    }
    ~CRoadGuiSide() override
    {
        m_idle.stop();
        m_controller->RemoveAllConnections();
    }

    boost::shared_ptr<CVTXHostController> Controller() { return m_controller; }
    void StartIdle() { m_idle.start(50); }
    int ScansFinished() const { return m_scansFinished; }

    std::string GetName() override { return kGUIConnection; }
    void DeliverMessage(boost::shared_ptr<IVTXMessage> message) override
    {
        if (auto event = boost::dynamic_pointer_cast<CVTXEvent>(message))
            if (event->GetEventID() == EventID::PlugInScanFinished)
                ++m_scansFinished;
        DeliverToGuiSide(*m_controller, m_thread, std::move(message));
    }
    void DeliverParameterChange(const sParameterChange& change) override
    {
        DeliverToGuiSide(*m_controller, m_thread, change);
    }
    int Connect(const std::string&, CVTXSerializablePtr) override { return 0; }
    void AddConnection(IVTXConnection* peer) override { m_controller->AddConnection(peer); }
    boost::shared_ptr<IVTXController> GetController() override { return m_controller; }
    CVTXSerializablePtr GetApplicationConfig() override { return CVTXSerializablePtr(); }

private:
    boost::shared_ptr<CVTXHostController> m_controller;
    std::thread::id m_thread;
    QTimer m_idle;
    std::atomic<int> m_scansFinished{0};
};

class InstantClock : public IVTXClock {
public:
    void Sleep(int) override {}
};

// Processes events until `done` holds; false when it still does not after `ms`.
bool WaitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// A press held past the hold time, as the record buttons want it.
void Hold(QWidget* button)
{
    QTest::mousePress(button, Qt::LeftButton);
    QTest::qWait(600);
    QTest::mouseRelease(button, Qt::LeftButton);
}

double Number(const std::string& text, const std::string& label)
{
    std::smatch m;
    const std::regex pattern(label + R"(\s*:?\s*(-?[0-9.]+))");
    return std::regex_search(text, m, pattern) ? std::stod(m[1]) : std::nan("");
}

// What a program prints on its standard output, or with `errors` on its standard error.
std::string Tool(const std::string& program, const std::vector<std::string>& arguments, bool errors = false)
{
    std::string out;
    if (errors)
        RunAndCaptureErrors(program, arguments, 20000, out);
    else
        RunAndCapture(program, arguments, 20000, out);
    return out;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The string value of a key in a court log file.
std::string LogKey(const std::string& text, const std::string& key)
{
    const auto at = text.find("<key>" + key + "</key>");
    const auto open = at == std::string::npos ? at : text.find("<string>", at);
    const auto close = open == std::string::npos ? open : text.find("</string>", open);
    return close == std::string::npos ? std::string() : text.substr(open + 8, close - open - 8);
}

struct sLogFile {
    std::string stamp;  // "yyyy-MM-dd-hh-mm-ss"
    std::string name;
    std::string level1;
};

std::vector<sLogFile> CourtLog(const std::string& folder)
{
    std::vector<sLogFile> out;
    if (!fs::exists(folder))
        return out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string file = entry.path().stem().string();
        const auto dash = file.find(" - ");
        if (dash == std::string::npos)
            continue;
        out.push_back({file.substr(0, dash), file.substr(dash + 3), LogKey(ReadText(entry.path()), "Level 1")});
    }
    std::stable_sort(out.begin(), out.end(), [](const sLogFile& a, const sLogFile& b) { return a.stamp < b.stamp; });
    return out;
}

// Names and lock flags of the markers the player keeps in a session's main file.
std::vector<std::pair<std::string, bool>> StoredMarkers(const std::string& mainFile)
{
    std::vector<std::pair<std::string, bool>> out;
    CVTXProgramCfg program;
    program.setDefaults();
    if (program.getDictionary()->LoadFromFile(mainFile) != 0)
        return out;
    const auto content = program.ChainContents().GetContent(1);
    const auto player = content ? content->GetEffect(0) : nullptr;
    if (!player)
        return out;
    CVTXAudioPlayerLiteCfg state;
    state.setDefaults();
    state.getDictionary()->LoadFromString(std::string(player->state.begin(), player->state.end()));
    if (auto markers = boost::dynamic_pointer_cast<CVTXAudioMarkersCfg>(state.AudioTrack().markers))
        for (const auto& entry : markers->markers)
            if (auto marker = boost::dynamic_pointer_cast<CVTXAudioMarkerCfg>(entry.second))
                out.emplace_back(marker->name, bool(marker->locked));
    return out;
}

// JACK servers started by this process other than the test's own.
std::vector<pid_t> OwnJackServersBut(pid_t keep)
{
    std::vector<pid_t> out;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos || std::stoi(pid) == keep)
            continue;
        const std::string stat = ReadText(entry.path() / "stat");
        const auto close = stat.rfind(')');
        const auto open = stat.find('(');
        if (close == std::string::npos || open == std::string::npos || stat.substr(open + 1, close - open - 1) != "jackd")
            continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        if (parent == getpid() && state != 'Z')
            out.push_back(std::stoi(pid));
    }
    return out;
}

bool RedPixels(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 100 && c.blue() < 100)
                return true;
        }
    return false;
}

TEST(MainRoad, ClerkRecordsAHearingThroughTheWindow)
{
    if (!JackdInstalled())
        GTEST_SKIP() << "jackd is not installed";
    CSettingsSandbox settings;
    CBoxResponder boxes;
    // The exporter and the hashing program are recorded, not started.
    CLauncherRecorder launcher;
    const std::string work = settings.Root() + "/work";
    const std::string sessions = work + "/sessions";
    const std::string logs = work + "/logs";
    fs::create_directories(sessions);

    JackTestServer server(UniqueJackServerName("shell-road"));
    ASSERT_TRUE(server.Start());
    // The engine takes the test's server as one it found running.
    settings.WriteMachineRegistry("[Software\\Veltrona\\Notavi KALX]\nJackServerName=" + server.Name() +
                                  "\nJackStartCommand=true\n");
    SetEngineClock(std::make_shared<InstantClock>());
    CVTXVSTHost::SetProbeProgramPath(KALX_PROBE_PROGRAM);
    struct sRestore {
        ~sRestore()
        {
            SetEngineClock(nullptr);
            CVTXVSTHost::SetProbeProgramPath("");
        }
    } restore;

    // The clerk's preferences: sessions and court log in the test's folder,
    // marks at the recording's start and end, the automatic export on close,
    // no control unit.
    {
        CVTXPreferencesCfg preferences;
        preferences.setDefaults();
        preferences.ASIOHost().currentDriverName = "JackRouter";
        preferences.GeneralPreferences().audioDirectory = sessions;
        preferences.HWNetwork().serverEnabled = false;
        CVTXBancoraStateCfg state;
        state.setDefaults();
        state.roomName = "103";
        state.logsFolderPath = logs;
        state.logLevel = 2;
        state.logAutoDeleteMonths = 0;
        state.autoInsertMarks = true;
        state.autoExportOnClose = true;
        state.keepPCAwake = false;
        ASSERT_EQ(StoreBancoraState(state, preferences.ApplicationState()), 0);
        const std::string profile = settings.Home() + "/.local/share/Veltrona/Notavi KALX";
        fs::create_directories(profile);
        ASSERT_EQ(preferences.getDictionary()->SaveToFile(profile + "/Preferences.plist"), 0);
    }

    // Built and linked in the program's order: the window's module setup, the
    // engine's start with its configuration to the window, the start dialog.
    const std::string program = std::string(KALX_PROGRAM_DIR) + "/NotaviKALX";
    CRoadGuiSide gui;
    auto engine = std::make_unique<CVTXApplicationConnection>();
    engine->AddConnection(&gui);
    const Qt::WindowFlags flags = Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    auto window = std::make_unique<CVTXBancoraMainWnd>(nullptr, flags, gui.Controller(), kWholeConfigAddress,
                                                       kGUIConnection, QString::fromStdString(program));
    auto mini = boost::make_shared<CVTXBancoraMainWndMini>(nullptr, flags);
    window->SetMiniWindow(mini);
    auto unset = boost::make_shared<CVTXApplicationCfg>();
    unset->resetToUnset();
    ASSERT_EQ(window->SetupModules(unset), 0);
    mini->SetMainWindow(window.get());
    window->show();
    window->ShowInitDialog();
    window->EnterRecorderMode();
    gui.AddConnection(engine.get());
    ASSERT_EQ(engine->Connect(program, CVTXSerializablePtr()), 0);
    gui.StartIdle();
    ASSERT_TRUE(WaitFor([&] { return window->IsApplicationStarted() && gui.ScansFinished() >= 1; }, 60000))
        << "the engine's configuration reaches the window and its plug-in scan ends";

    Ui::bancoraMainWnd& ui = *window->Form();
    auto* transport = window->GetTransportControl().get();
    auto* record = transport->findChild<QPushButton*>("recordButton");
    auto* stop = transport->findChild<QPushButton*>("stopRecordingButton");
    auto* markersTable = window->findChild<QTableWidget*>("MarkersTable");
    QLineEdit* sessionName = transport->GetSessionNameField();
    ASSERT_TRUE(record && stop && markersTable && sessionName);

    // Quick Start -> Create -> New Session -> OK.
    QString startDialog;
    boxes.AnswerDialog([&](QDialog& dialog) {
        startDialog = dialog.objectName();
        auto* create = dialog.findChild<QPushButton*>("pushButtonCreate");
        if (create)
            QTest::mouseClick(create, Qt::LeftButton);
        return dialog.result();
    });
    QString newDialog;
    boxes.AnswerDialog([&](QDialog& dialog) {
        newDialog = dialog.objectName();
        for (auto [field, text] : {std::pair{"lineEdit_cisloSenatu", "12"}, {"lineEdit_rejstrik", "T"},
                                   {"lineEdit_beznecisloveci", "345"}, {"lineEdit_rok", "2023"}})
            if (auto* edit = dialog.findChild<QLineEdit*>(field))
                QTest::keyClicks(edit, text);
        if (auto* ok = dialog.findChild<QPushButton*>("okButton"))
            QTest::mouseClick(ok, Qt::LeftButton);
        return dialog.result();
    });
    window->HandleCommandLineFiles(QStringList());
    EXPECT_EQ(startDialog, "startDlg");
    EXPECT_EQ(newDialog, "dialogNewSession");
    ASSERT_TRUE(window->IsSessionOpen());
    const std::string name = sessionName->toolTip().toStdString();
    EXPECT_EQ(name.rfind("12_T_345_2023_103_", 0), 0u) << name;
    EXPECT_TRUE(sessionName->text().toStdString() == name || sessionName->text().endsWith("..."));
    const std::string folder = sessions + "/" + name;
    const std::string mainFile = folder + "/" + name + ".ntJednani";
    const std::string recording = folder + "/Audio/" + name + ".w64";
    EXPECT_TRUE(fs::is_regular_file(mainFile));
    for (QAction* action : {ui.actionClose, ui.actionProperties, ui.actionSaveAs, ui.actionExport})
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
    EXPECT_TRUE(ui.menuTransport->isEnabled());
    // One strip per input of the session's setup, and the master section.
    const int channels = window->VisibleChannels();
    EXPECT_EQ(channels, 4);
    for (int i = 0; i < kInputStripCount; ++i)
        EXPECT_EQ(window->findChild<QWidget*>(QString("inputStrip%1").arg(i))->isHidden(), i >= channels) << i;
    EXPECT_FALSE(window->findChild<QWidget*>("chobot")->isHidden());
    // Without the unit's pilot signal the stream is not confirmed and nothing records.
    EXPECT_TRUE(ui.jackButton->isVisible());
    EXPECT_NE(ui.jackButton->text(), "Stream OK");
    EXPECT_FALSE(record->isEnabled());

    // The microphone and the pilot signal the stream check listens for.
    JackSineSource sine(server.Name());
    ASSERT_TRUE(sine.Activate());
    ASSERT_TRUE(WaitFor([&] { return sine.ConnectTo("Notavi KALX:in_1") && sine.ConnectTo("Notavi KALX:in_8"); },
                        10000));
    ASSERT_TRUE(WaitFor([&] { return ui.jackButton->text() == "Stream OK" && record->isEnabled(); }, 20000))
        << ui.jackButton->text().toStdString();
    EXPECT_NE(ui.jackButton->styleSheet().indexOf("rgb(0, 255, 0)"), -1);

    Hold(record);
    ASSERT_TRUE(WaitFor([&] { return stop->isEnabled(); }, 10000)) << "the recorder reports recording";
    EXPECT_TRUE(record->isChecked());
    EXPECT_FALSE(record->isEnabled());
    QElapsedTimer recorded;
    recorded.start();
    EXPECT_TRUE(WaitFor([&] { return transport->findChild<QLabel*>("labelTime")->text() != "00:00:00"; }, 10000))
        << "the recorded time counts";
    const QImage shot = window->grab().toImage();
    EXPECT_TRUE(shot.save(QStringLiteral(KALX_TEST_OUTPUT_DIR "/MainRoadRecording.png")));
    EXPECT_TRUE(RedPixels(record->grab().toImage())) << "the record button's picture is drawn";
    QTest::qWait(std::max<int>(0, 3000 - static_cast<int>(recorded.elapsed())));
    Hold(stop);
    ASSERT_TRUE(WaitFor([&] { return record->isEnabled() && !record->isChecked() && !stop->isEnabled(); }, 10000));

    ASSERT_EQ(markersTable->rowCount(), 2);
    EXPECT_TRUE(markersTable->item(0, 2)->text().startsWith("Recording Started "));
    EXPECT_TRUE(markersTable->item(1, 2)->text().startsWith("Recording Stopped "));

    // Close: no question with nothing running, the automatic export handed on.
    boxes.Clear();
    ui.actionClose->trigger();
    EXPECT_FALSE(window->IsSessionOpen());
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(sessionName->text(), "");
    EXPECT_EQ(sessionName->toolTip(), "Session Name");
    EXPECT_EQ(markersTable->rowCount(), 0);
    EXPECT_FALSE(ui.actionClose->isEnabled());
    EXPECT_FALSE(ui.jackButton->isVisible());
    std::vector<std::string> exporter;
    for (const auto& start : launcher.Starts())
        if (!start.argv.empty() && fs::path(start.argv[0]).filename() == "NotaviExporter")
            exporter = start.argv;
    ASSERT_EQ(exporter.size(), 2u);
    EXPECT_EQ(exporter[1], folder + "/" + name + ".exportCfg");
    EXPECT_TRUE(fs::is_regular_file(exporter[1]));
    EXPECT_EQ(ReadText(exporter[1]).find("<key>Password</key><string>"), std::string::npos);

    // Exit: the window closes without a question and goes after the engine.
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(boxes.Shown().empty());
    sine.Deactivate();
    // As the program ends: the engine first, then the GUI side's links, then the window.
    engine.reset();
    gui.Controller()->RemoveAllConnections();
    window.reset();
    mini.reset();
    EXPECT_TRUE(OwnJackServersBut(server.Pid()).empty()) << "no JACK server of the program's own is left";

    // The recording as independent readers see it: 16-bit W64, about 3 s,
    // the sine in channel 1 and nothing in channel 2.
    const std::string info = Tool("sndfile-info", {recording});
    EXPECT_NE(info.find("Format      : 0x000B0002"), std::string::npos) << info;
    const double seconds = Number(info, "Frames") / Number(info, "Sample Rate");
    EXPECT_GT(seconds, 2.5) << info;
    EXPECT_LT(seconds, 4.5) << info;
    EXPECT_NE(Tool("sox", {"--i", recording}).find("16-bit"), std::string::npos);
    const std::string first = Tool("sox", {recording, "-n", "remix", "1", "stat"}, true);
    const std::string second = Tool("sox", {recording, "-n", "remix", "2", "stat"}, true);
    EXPECT_GT(Number(first, "RMS     amplitude"), 0.05) << first;
    EXPECT_NEAR(Number(first, "Rough   frequency"), 1000.0, 50.0) << first;
    EXPECT_LT(Number(second, "Maximum amplitude"), 1e-3) << second;

    // The main file keeps the two marks, locked.
    const auto stored = StoredMarkers(mainFile);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].first.rfind("Recording Started ", 0), 0u) << stored[0].first;
    EXPECT_EQ(stored[1].first.rfind("Recording Stopped ", 0), 0u) << stored[1].first;
    EXPECT_TRUE(stored[0].second && stored[1].second);

    // The court log, in order of time.
    const std::vector<std::string> road = {"Application Start", "New Session Created", "Recording started",
                                           "Recording stopped", "Close Session",       "Application Closed"};
    std::vector<sLogFile> found;
    for (const auto& entry : CourtLog(logs))
        if (std::find(road.begin(), road.end(), entry.name) != road.end())
            found.push_back(entry);
    std::vector<std::string> names;
    for (const auto& entry : found)
        names.push_back(entry.name);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), std::set<std::string>(road.begin(), road.end()));
    ASSERT_EQ(found.size(), road.size());
    for (size_t i = 1; i < road.size(); ++i) {
        const auto at = [&](const std::string& n) {
            return std::find_if(found.begin(), found.end(), [&](const sLogFile& e) { return e.name == n; })->stamp;
        };
        EXPECT_LE(at(road[i - 1]), at(road[i])) << road[i - 1] << " before " << road[i];
    }
    for (const auto& entry : found) {
        if (entry.name == "Application Start")
            EXPECT_EQ(entry.level1, "103");
        if (entry.name == "New Session Created" || entry.name == "Close Session")
            EXPECT_EQ(entry.level1, name) << entry.name;
    }
}

}  // namespace
