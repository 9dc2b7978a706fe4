// The main window's application start, configuration replies and session
// commands with the real session manager against the fake engine, sessions in
// a temporary working folder, the court log read back from its files.

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <boost/make_shared.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "ShellTestSupport.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXMessage.h"
#include "VTXChainCfg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "PlayingRecording/VTXAudioPlayerCfg.h"
#include "GuiFixtures.h"
#include "OwnProcesses.h"
#include "VTXApplicationCfg.h"
#include "VTXBancoraMainWnd.h"
#include "VTXExportLevelsDlg.h"
#include "VTXBancoraMainWndMini.h"
#include "VTXAudioPrefsDlg.h"
#include "VTXPrefsDlg.h"
#include "VTXFreeDiskSpaceChecker.h"
#include "VTXGeneralPrefsDlg.h"
#include "ui_GeneralPrefsDlg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraStateCfg.h"
#include "VTXBancoraTrackControlWdg.h"
#include "VTXBancoraTransportControlWdg.h"
#include "VTXConfigAddress.h"
#include "VTXChainCfg.h"
#include "VTXCourtCfg.h"
#include "VTXMessage.h"
#include "VTXLogMachine.h"
#include "VTXProcessUtils.h"
#include "VTXProgramCfg.h"
#include "ui_bancoraMainWnd.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

namespace fs = std::filesystem;

using ShellTest::CStateModule;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The exporter's starts among everything started (the hashing program runs as well).
std::vector<sRecordedStart> ExporterStarts(const CLauncherRecorder& launcher)
{
    std::vector<sRecordedStart> out;
    for (const auto& start : launcher.Starts())
        if (!start.argv.empty() && fs::path(start.argv[0]).filename() == "NotaviExporter")
            out.push_back(start);
    return out;
}

class SessionWindow : public testing::Test {
protected:
    SessionWindow()
    {
        settings.SetEnv("username", "");
        settings.SetEnv("USER", "clerk");
        app->setDefaults();
        app->Preferences().GeneralPreferences().audioDirectory = work.path() + "/sessions";
        engine.config = app;
        SetState([](CVTXBancoraStateCfg&) {});
    }
    void SetState(const std::function<void(CVTXBancoraStateCfg&)>& edit)
    {
        CVTXBancoraStateCfg state;
        state.setDefaults();
        state.roomName = "Sal 3";
        state.logsFolderPath = LogFolder();
        state.logLevel = 2;
        state.logAutoDeleteMonths = 0;
        state.keepPCAwake = false;
        edit(state);
        StoreBancoraState(state, app->Preferences().ApplicationState());
    }
    std::string LogFolder() const { return work.path() + "/logs"; }

    // `beforeStart` runs between the module setup and the application start.
    CVTXBancoraMainWnd& Start(const std::function<void()>& beforeStart = {},
                              const QString& program = QStringLiteral("/opt/kalx/bin/NotaviKALX"))
    {
        window = std::make_unique<CVTXBancoraMainWnd>(nullptr, Qt::WindowFlags(), gui.Controller(),
                                                      kWholeConfigAddress, kGUIConnection, program);
        EXPECT_EQ(window->SetupModules(app), 0);
        if (beforeStart)
            beforeStart();
        EXPECT_EQ(window->ApplyConfig(app), 0);
        return *window;
    }

    // "<log name>|<level 1>|<level 2>" of every court log file written so far, oldest first.
    std::vector<std::string> Logs()
    {
        window->GetLogMachine()->onTimer();
        std::vector<std::string> names;
        if (fs::exists(LogFolder()))
            for (const auto& entry : fs::recursive_directory_iterator(LogFolder()))
                if (entry.is_regular_file())
                    names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        std::vector<std::string> out;
        for (const auto& path : names) {
            const std::string file = fs::path(path).stem().string();
            const std::string name = file.substr(file.find(" - ") + 3);
            out.push_back(name + "|" + Key(path, "Level 1") + "|" + Key(path, "Level 2"));
        }
        return out;
    }
    // The text of a plist key's string value in a log file.
    static std::string Key(const std::string& path, const std::string& key)
    {
        const std::string text = ReadText(path);
        const auto at = text.find("<key>" + key + "</key>");
        if (at == std::string::npos)
            return "-";
        const auto open = text.find("<string>", at);
        const auto close = text.find("</string>", open);
        if (open == std::string::npos || close == std::string::npos)
            return "";
        return text.substr(open + 8, close - open - 8);
    }
    bool Logged(const std::string& name)
    {
        for (const auto& entry : Logs())
            if (entry.rfind(name + "|", 0) == 0)
                return true;
        return false;
    }

    CVTXSessionPropertiesCfg Properties(const std::string& name, bool macros = false)
    {
        CVTXSessionPropertiesCfg p;
        p.setDefaults();
        p.sessionName = name;
        p.author = "Clerk";
        p.MacrosSetup().dumEnabled = macros;
        p.MacrosSetup().dumValue = macros;
        p.MacrosSetup().etrEnabled = macros;
        p.MacrosSetup().etrValue = macros;
        return p;
    }

    void NewSession(CVTXBancoraMainWnd& w, const std::string& name)
    {
        w.NewSessionWithCfg(Properties(name));
        ASSERT_TRUE(w.IsSessionOpen());
    }
    // A short recording where the recorder writes the session's.
    void Record(CVTXBancoraMainWnd& w)
    {
        const auto manager = w.GetSessionManager();
        const QString path = manager->GetAudioFolderPath() + "/" +
                             QDir(manager->GetExistingSessionFolderPath()).dirName() + ".w64";
        std::string out;
        ASSERT_TRUE(RunAndCapture("sox", {"-n", "-r", "8000", "-b", "16", path.toStdString(), "synth", "0.2", "sine",
                                          "1000"},
                                  20000, out));
    }

    // The program the window sent last, loaded as the engine would, with the
    // exporters' plug-ins in their slots; the stereo export file written.
    std::string LoadSentProgram(CVTXBancoraMainWnd& w)
    {
        boost::shared_ptr<CVTXProgramCfg> program;
        for (const auto& m : engine.Messages())
            if (m.address == kCurrentProgramAddress && m.command == CmdUpdate)
                program = boost::dynamic_pointer_cast<CVTXProgramCfg>(
                    static_cast<CVTXConfigMessage&>(*m.message).GetConfig());
        EXPECT_TRUE(program);
        if (!program)
            return std::string();
        app->Preferences().CurrentProgram().copyFrom(program.get());
        // Both exporters hold plug-ins: the close waits for the answers of both.
        app->Preferences().CurrentProgram().ChainContents().GetContent(2)->GetEffect(0)->loaded = true;
        app->Preferences().CurrentProgram().ChainContents().GetContent(3)->GetEffect(0)->loaded = true;
        const std::string stereo = w.GetSessionManager()->GetStereoExportFile();
        std::ofstream(stereo, std::ios::binary) << std::string(300000, 's');
        return stereo;
    }

    // A close that waits for the exporters runs on to its end, and what was
    // queued behind it after it.
    void RunWhileWaiting(CVTXBancoraMainWnd& w)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (w.GetSessionManager()->IsWaiting() && std::chrono::steady_clock::now() < until)
            QTest::qWait(5);
        QTest::qWait(1);
    }

    // From another thread, as the engine would: once the window asked the
    // stereo exporter to finish and `ready` holds, the exporter confirms.
    std::thread AnswerFinish(const std::function<bool()>& ready)
    {
        return std::thread([this, ready] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            auto asked = [this] {
                for (const auto& m : engine.Messages()) {
                    auto* event = dynamic_cast<CVTXMessageEvent*>(m.message.get());
                    const auto carried = event ? event->GetCarriedMessage() : IVTXMessagePtr();
                    if (m.address == MakeEffectModuleAddress(3, 0) && carried &&
                        carried->GetAddress() == "FinishExpFiles")
                        return true;
                }
                return false;
            };
            while (std::chrono::steady_clock::now() < until && !(asked() && ready()))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            for (VTXLong content : {2, 3}) {
                IVTXMessagePtr answer(
                    new CVTXConfigMessage("", "", "FinishExpFiles", "", CmdSet, std::string("<dict/>")));
                engine.Send(IVTXMessagePtr(new CVTXMessageEvent(kEngineConnection, "Engine",
                                                                MakeEffectModuleAddress(content, 0),
                                                                EventType::FxModuleEvent,
                                                                EventID::FxConfigMessageSent, answer)));
            }
        });
    }

    CSettingsSandbox settings;
    CGuiSide gui;
    CFakeEngine engine{gui};
    CBoxResponder boxes;
    boost::shared_ptr<CVTXApplicationCfg> app{new CVTXApplicationCfg()};
    TempDir work;
    std::unique_ptr<CVTXBancoraMainWnd> window;
};

}  // namespace

TEST_F(SessionWindow, StartFillsMissingSettings)
{
    Start([this] { app->Preferences().ApplicationState().state.clear(); });

    boost::shared_ptr<CVTXBancoraStateCfg> sent;
    for (const auto& m : engine.Messages())
        if (m.address == kApplicationStateAddress && m.command == CmdUpdate) {
            auto state = boost::dynamic_pointer_cast<CVTXStateCfg>(
                boost::dynamic_pointer_cast<CVTXConfigMessage>(m.message)->GetConfig());
            ASSERT_TRUE(state);
            ASSERT_FALSE(sent);
            sent = ReadBancoraState(*state);
        }
    ASSERT_TRUE(sent);

    // The window runs with the record it sent: the court log writes into the
    // first-start log folder and the transport arms the four-track export.
    ASSERT_FALSE(sent->logsFolderPath.empty());
    EXPECT_TRUE(bool(sent->export4TSubmix));
    EXPECT_EQ(window->GetLogMachine()->GetLogFolder(), sent->logsFolderPath);
    EXPECT_TRUE(window->GetTransportControl()->GetExport4TSubmix());
    window->GetLogMachine()->onTimer();
    bool started = false;
    for (const auto& entry : fs::directory_iterator(sent->logsFolderPath))
        started = started || entry.path().filename().string().find("Application Start") != std::string::npos;
    EXPECT_TRUE(started);
}

TEST_F(SessionWindow, SecondConfigurationLogsNoSecondStartAndConnectsNothingTwice)
{
    // Counts the receivers of a transport signal through a view that may ask.
    struct CView : CVTXBancoraTransportControlWdg {
        static int Receivers(CVTXBancoraTransportControlWdg& t)
        {
            return (t.*(&CView::receivers))(SIGNAL(TrackRecTimeSet(QString)));
        }
    };
    auto mini = boost::make_shared<CVTXBancoraMainWndMini>(nullptr, Qt::WindowFlags());
    CVTXBancoraMainWnd& w = Start([&] { window->SetMiniWindow(mini); });
    const int receivers = CView::Receivers(*w.GetTransportControl());
    // The engine's second 256 for the whole configuration runs the start again.
    w.Form()->actionOpen->setEnabled(false);
    engine.SendConfig(kWholeConfigAddress, app);
    gui.Drain();
    EXPECT_TRUE(w.Form()->actionOpen->isEnabled());
    EXPECT_EQ(CView::Receivers(*w.GetTransportControl()), receivers);
    // The recorded time reaches the mini window once.
    emit w.GetTransportControl()->TrackRecTimeSet("00:00:07");
    EXPECT_EQ(mini->findChild<QLabel*>("labelTimeRec")->text(), "00:00:07");
    std::vector<std::string> starts;
    for (const auto& entry : Logs())
        if (entry.rfind("Application Start|", 0) == 0)
            starts.push_back(entry);
    EXPECT_EQ(starts, std::vector<std::string>({"Application Start|Sal 3|-"}));
}

TEST_F(SessionWindow, StartOpensTheProgramsSession)
{
    // A session of an earlier run, recorded and closed.
    NewSession(Start(), "5 C 1-2024");
    Record(*window);
    window->CloseSession();
    window.reset();
    fs::remove_all(LogFolder());
    boxes.Clear();

    app->Preferences().CurrentProgram().programName = "5 C 1-2024";
    Start();
    EXPECT_TRUE(window->IsSessionOpen());
    EXPECT_TRUE(boxes.Shown().empty());
    const auto logs = Logs();
    EXPECT_NE(std::find(logs.begin(), logs.end(), "Open Session|5 C 1-2024|-"), logs.end());
    EXPECT_EQ(window->GetTransportControl()->GetSessionNameField()->toolTip(), "5 C 1-2024");
    window.reset();
    fs::remove_all(LogFolder());

    app->Preferences().CurrentProgram().programName = "Missing 1";
    Start();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Cannot open session: Missing 1");
    EXPECT_EQ(boxes.Shown()[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(window->IsSessionOpen());
    EXPECT_TRUE(Logged("Opening session failed"));
    EXPECT_TRUE(Logged("OnErrorMessage"));
}

TEST_F(SessionWindow, OldLogsAreDeletedAfterAWeek)
{
    struct Case {
        int daysAgo;
        bool due;
    };
    for (const Case& c : {Case{8, true}, Case{7, false}, Case{-3, false}}) {
        const QString stored = QDate::currentDate().addDays(-c.daysAgo).toString(Qt::ISODate);
        QSettings().setValue("LastOldLogsCheckDate", stored);
        SetState([](CVTXBancoraStateCfg& s) { s.logAutoDeleteMonths = 1; });
        fs::create_directories(LogFolder());
        const std::string old = LogFolder() + "/2020-01-01-10-00-00 - Old.xml";
        std::ofstream(old) << "<plist/>";
        std::filesystem::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(24 * 100));
        Start();
        window.reset();  // waits for a running deletion
        EXPECT_EQ(QSettings().value("LastOldLogsCheckDate").toString(),
                  c.due ? QDate::currentDate().toString(Qt::ISODate) : stored)
            << c.daysAgo;
        EXPECT_EQ(fs::exists(old), !c.due) << c.daysAgo;
        fs::remove_all(LogFolder());
    }
}

TEST_F(SessionWindow, ProgramAnnouncementShowsOneStripPerInput)
{
    CVTXBancoraMainWnd& w = Start();
    app->Preferences().currentProgram = BuildSessionChains(boost::dynamic_pointer_cast<CVTXHostController>(
                                                               gui.Controller()),
                                                           4);
    w.OnConfigReply(kCurrentProgramAddress);
    EXPECT_EQ(w.VisibleChannels(), 4);
    const auto strips = w.GetTrackControls();
    for (const auto& entry : strips)
        EXPECT_EQ(entry.second->isVisibleTo(&w), entry.first < 4) << entry.first;
    EXPECT_TRUE(w.findChild<QWidget*>("chobot")->isVisibleTo(&w));
    // The export levels dialog offers the same channels.
    CVTXExportLevelsDlg* levels = w.GetExportLevelsDialog();
    ASSERT_NE(levels, nullptr);
    for (const auto& entry : levels->GetTrackControls())
        EXPECT_EQ(entry.second->isVisibleTo(levels), entry.first < 4) << entry.first;
    // Its strips follow the export router's levels.
    engine.ReportParameter(MakeEffectModuleAddress(2, 1), 2, 0.25);
    gui.Drain();
    EXPECT_DOUBLE_EQ(levels->GetTrackControls().at(2)->GetLevelNormalized(), 0.25);
}

TEST_F(SessionWindow, DriverChangeStopsTheTransportOnce)
{
    CVTXBancoraMainWnd& w = Start();
    NewSession(w, "4 C 1-2024");
    app->Preferences().ASIOHost().currentDriverName = "JackRouter";
    engine.ReportParameter(MakeEffectModuleAddress(0, 1), 0, 1.0);  // recording
    gui.Drain();
    engine.Clear();
    w.OnConfigReply(kASIOHostAddress);
    gui.Drain();
    // The transport stops: the player is told so.
    const auto parameters = engine.Parameters();
    EXPECT_NE(std::find_if(parameters.begin(), parameters.end(),
                           [](const sSentParameter& p) {
                               return p.address == MakeEffectModuleAddress(1, 0) && p.index == 0 && p.value == 0.0;
                           }),
              parameters.end());
    engine.Clear();
    w.OnConfigReply(kASIOHostAddress);
    gui.Drain();
    EXPECT_TRUE(engine.Parameters().empty());
}

TEST_F(SessionWindow, EngineErrorShowsACriticalBoxAndAnInternalEntry)
{
    Start();
    boxes.Clear();
    engine.Send(boost::make_shared<CVTXDataEvent<std::string>>(kEngineConnection, "Engine", kWholeConfigAddress,
                                                               EventType::ApplicationEvent, EventID::ErrorMEssage,
                                                               std::string("Disk gone")));
    // The box comes once the sender's operation is over, not inside it.
    EXPECT_TRUE(boxes.Shown().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.Shown().empty(); }, 5000));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.Shown()[0].text, "Disk gone");
    const auto logs = Logs();
    EXPECT_NE(std::find(logs.begin(), logs.end(), "OnErrorMessage|Disk gone|-"), logs.end());
    bool internal = false;
    for (const auto& entry : fs::recursive_directory_iterator(LogFolder()))
        if (entry.path().filename().string().find(" - OnErrorMessage") != std::string::npos) {
            const std::string text = ReadText(entry.path().string());
            const auto key = text.find("<key>Internal App Log</key>");
            internal = key != std::string::npos && text.find("<true", key) < text.find("<key>", key + 1);
        }
    EXPECT_TRUE(internal);

}

TEST_F(SessionWindow, NewSessionShowsItsNameAndLogsTheMacros)
{
    CVTXBancoraMainWnd& w = Start();
    const std::string name = "1 T 123-2024 a very long session name that cannot fit the field";
    w.NewSessionWithCfg(Properties(name, true));
    ASSERT_TRUE(w.IsSessionOpen()) << (boxes.Shown().empty() ? "" : boxes.Shown()[0].text.toStdString());
    auto* field = w.GetTransportControl()->GetSessionNameField();
    EXPECT_TRUE(field->text().endsWith("...")) << field->text().toStdString();
    EXPECT_LT(field->text().size(), int(name.size()));
    EXPECT_EQ(field->toolTip().toStdString(), name);
    EXPECT_TRUE(w.Form()->actionClose->isEnabled());
    const auto logs = Logs();
    EXPECT_NE(std::find(logs.begin(), logs.end(),
                        "New Session Created|" + name + "|Disable unused mikes. Multitrack recordings"),
              logs.end());

    w.CloseSession();
    EXPECT_FALSE(w.IsSessionOpen());
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(field->toolTip(), "Session Name");
    EXPECT_TRUE(Logged("Close Session"));
}

// Sessions live in the working folder: the preferences' OK with another
// folder closes the open session, the same folder closes nothing.
// A marker the engine reports is in the session's main file within about a
// second, not only at the five-minute save: a program killed a few seconds
// later leaves it on disk. A burst of changes is one save.
TEST_F(SessionWindow, MarkersReachTheMainFileWithinASecond)
{
    CVTXBancoraMainWnd& w = Start();
    NewSession(w, "K 1");
    boost::shared_ptr<CVTXProgramCfg> program;
    for (const auto& m : engine.Messages())
        if (m.address == kCurrentProgramAddress && m.command == CmdUpdate)
            program = boost::dynamic_pointer_cast<CVTXProgramCfg>(
                static_cast<CVTXConfigMessage&>(*m.message).GetConfig());
    ASSERT_TRUE(program);
    // The engine holds the session's program, as the real one does.
    app->Preferences().currentProgram = program;
    const std::string mainFile = w.GetSessionManager()->GetSessionMainFilePath().toStdString();
    ASSERT_FALSE(mainFile.empty());

    // The markers in the main file on disk, as opening the session reads them.
    auto markersOnDisk = [&] { return ShellTest::MarkersInMainFile(mainFile); };
    // The player's track with these markers, reported by the engine.
    auto report = [&](const std::vector<std::string>& names) {
        CVTXAudioTrackCfg track;
        track.setDefaults();
        for (std::size_t i = 0; i < names.size(); ++i) {
            auto marker = boost::make_shared<CVTXAudioMarkerCfg>();
            marker->setDefaults();
            marker->name = names[i];
            marker->time = 1000.0 * double(i + 1);
            track.Markers().markers[VTXLong(i)] = marker;
        }
        std::string text;
        ASSERT_EQ(track.getDictionary()->SaveToString(text), 0);
        // The player holds the track in its state, and the engine reports it.
        const auto effect = program->ChainContents().GetContent(1)->GetEffect(0);
        ASSERT_TRUE(effect);
        CVTXAudioPlayerLiteCfg player;
        ASSERT_EQ(player.getDictionary()->LoadFromString(std::string(effect->state.begin(), effect->state.end())), 0);
        auto held = boost::make_shared<CVTXAudioTrackCfg>();
        *held = track;
        player.audioTrack = held;
        std::string state;
        ASSERT_EQ(player.getDictionary()->SaveToString(state), 0);
        effect->state.assign(state.begin(), state.end());
        IVTXMessagePtr config(
            new CVTXConfigMessage("", "", "<dict><dict><key>Track</key></dict></dict>", "", CmdSet, text));
        engine.Send(IVTXMessagePtr(new CVTXMessageEvent(kEngineConnection, "Engine", MakeEffectModuleAddress(1, 0),
                                                        EventType::FxModuleEvent, EventID::FxConfigMessageSent,
                                                        config)));
        gui.Drain();
    };
    ASSERT_TRUE(markersOnDisk().empty());

    const auto start = std::chrono::steady_clock::now();
    report({"Witness arrives"});
    report({"Witness arrives", "Recess"});
    EXPECT_TRUE(markersOnDisk().empty()) << "saved at once instead of once for the burst";
    ASSERT_TRUE(QTest::qWaitFor([&] { return markersOnDisk().size() == 2; }, 3000));
    EXPECT_LE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_EQ(markersOnDisk(), (std::vector<std::string>{"Witness arrives", "Recess"}));
}

TEST_F(SessionWindow, PreferencesWithAnotherWorkingFolderCloseTheSession)
{
    CVTXBancoraMainWnd& w = Start();
    NewSession(w, "4 C 1-2024");
    CVTXPrefsDlg* prefs = w.GetPreferencesDialog();
    ASSERT_TRUE(prefs && prefs->generalPage);
    prefs->accept();
    EXPECT_TRUE(w.IsSessionOpen());
    EXPECT_FALSE(Logged("Close Session"));

    prefs->generalPage->Form()->lineEditWorkingDirectory->setText(QString::fromStdString(work.path() + "/other"));
    prefs->accept();
    EXPECT_FALSE(w.IsSessionOpen());
    EXPECT_TRUE(Logged("Close Session"));
}

TEST_F(SessionWindow, CloseWithAutomaticExportHandsTheJobWithoutThePassword)
{
    SetState([](CVTXBancoraStateCfg& s) {
        s.autoExportOnClose = true;
        s.password = "5e884898da28047151d0e56f8dc6292773603d0d6a";
    });
    CLauncherRecorder launcher;
    CVTXBancoraMainWnd& w = Start();
    NewSession(w, "2 C 5-2024");
    Record(w);
    const std::string audio = w.GetSessionManager()->GetSessionAudioFilePath().toStdString();
    const std::string folder = fs::path(audio).parent_path().parent_path().string();
    w.OnCloseSessionAction();

    EXPECT_FALSE(w.IsSessionOpen());
    const std::string job = folder + "/2 C 5-2024.exportCfg";
    ASSERT_TRUE(fs::exists(job));
    const std::string jobText = ReadText(job);
    EXPECT_EQ(jobText.find("5e884898"), std::string::npos);
    ASSERT_EQ(ExporterStarts(launcher).size(), 1u);
    EXPECT_EQ(ExporterStarts(launcher)[0].argv,
              std::vector<std::string>({QCoreApplication::applicationDirPath().toStdString() + "/NotaviExporter", job}));

    // A failed start is told to the clerk and written down.
    launcher.SetResult(-1);
    NewSession(w, "2 C 6-2024");
    Record(w);
    boxes.Clear();
    w.OnCloseSessionAction();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(Logged("Automatic export failed"));

    // An empty recording starts nothing.
    launcher.SetResult(0);
    NewSession(w, "2 C 7-2024");
    w.OnCloseSessionAction();
    EXPECT_EQ(ExporterStarts(launcher).size(), 2u);
}

// With the default settings (no automatic export) closing a hearing archives
// its live export; with the exporter program to come, that program does.
TEST_F(SessionWindow, CloseArchivesTheLiveExportsUnlessTheExporterRenders)
{
    struct Case {
        const char* what;
        bool autoExport;
    } cases[] = {{"default settings", false}, {"automatic export on close", true}};
    CLauncherRecorder launcher;
    CVTXBancoraMainWnd& w = Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string archive = work.path() + "/archive";
        SetState([&](CVTXBancoraStateCfg& s) {
            s.localFolderPath = archive;
            s.stereoSubmixToLocal = true;
            s.stereoSubmixMakeHash = true;
            s.autoExportOnClose = c.autoExport;
        });
        const std::string name = c.autoExport ? "4 C 2-2024" : "4 C 1-2024";
        NewSession(w, name);
        Record(w);
        const std::string stereo = LoadSentProgram(w);
        std::thread answer = AnswerFinish([] { return true; });
        QSignalSpy phases(w.GetSessionManager().get(), &CVTXBancoraSessionManager::ExportPhaseFinished);
        w.OnCloseSessionAction();
        RunWhileWaiting(w);
        answer.join();
        EXPECT_FALSE(w.IsSessionOpen());
        const auto logs = Logs();
        const auto finished = std::count_if(logs.begin(), logs.end(), [](const std::string& entry) {
            return entry.rfind("Export Successfully Finished|", 0) == 0;
        });
        if (c.autoExport) {
            EXPECT_EQ(ExporterStarts(launcher).size(), 1u);
            EXPECT_EQ(finished, 1) << "only the earlier hearing's";
            EXPECT_FALSE(fs::exists(archive + "/" + name));
        } else {
            EXPECT_TRUE(ExporterStarts(launcher).empty());
            EXPECT_EQ(finished, 1);
            const std::string copy = archive + "/" + name + "/" + name + ".mp3";
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (std::chrono::steady_clock::now() < until &&
                   std::none_of(phases.begin(), phases.end(), [](const QList<QVariant>& f) { return f[0].toInt() == 5; }))
                QTest::qWait(10);
            ASSERT_TRUE(fs::exists(copy));
            EXPECT_EQ(ReadText(copy), ReadText(stereo));
            EXPECT_TRUE(fs::exists(archive + "/" + name + "/" + name + ".xml"));
        }
        app->Preferences().CurrentProgram().setDefaults();
        engine.Clear();
    }
}

// A file handed over by a second instance while the close waits for the
// exporters runs after the close, never inside it. The wait is a state: the
// close returns at once and the window's timers and events run meanwhile.
TEST_F(SessionWindow, HandOverDuringTheCloseWaitRunsAfterTheClose)
{
    QSettings().setValue(QStringLiteral("AvoidDndConfirmDialog"), true);
    CVTXBancoraMainWnd& w = Start();
    NewSession(w, "5 C 1-2024");
    Record(w);
    w.OnCloseSessionAction();
    RunWhileWaiting(w);
    const std::string handed = work.path() + "/sessions/5 C 1-2024/5 C 1-2024.ntJednani";
    ASSERT_TRUE(fs::exists(handed));

    NewSession(w, "5 C 2-2024");
    Record(w);
    LoadSentProgram(w);
    std::atomic<bool> delivered{false};
    std::atomic<bool> confirm{false};
    bool passed = false;
    QTimer::singleShot(50, &w, [&] {
        w.HandleMessageFromOtherInstance(QString::fromStdString("externalDnD" + handed));
        delivered = true;
        // Fires after what the hand-over may have set off (a 200 ms pause before an open).
        QTimer::singleShot(350, &w, [&passed] { passed = true; });
    });
    std::thread answer = AnswerFinish([&] { return confirm.load(); });
    w.OnCloseSessionAction();
    const auto manager = w.GetSessionManager();
    EXPECT_TRUE(manager->IsWaiting()) << "the close did not wait for the stereo exporter";
    // Events and timers run while the exporters finish; the hand-over among them.
    EXPECT_TRUE(QTest::qWaitFor([&passed] { return passed; }, 10000));
    EXPECT_TRUE(delivered);
    EXPECT_TRUE(manager->IsWaiting());
    EXPECT_EQ(manager->GetSessionName(), "5 C 2-2024") << "the handed file was opened inside the close";
    EXPECT_TRUE(w.IsSessionOpen()) << "the closing session is shown until its close has ended";
    confirm = true;
    app->Preferences().CurrentProgram().setDefaults();
    RunWhileWaiting(w);
    answer.join();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until && !w.IsSessionOpen())
        QTest::qWait(20);
    EXPECT_TRUE(w.IsSessionOpen());
    EXPECT_EQ(manager->GetSessionName(), "5 C 1-2024");
    std::vector<std::string> closes;
    for (const auto& entry : Logs())
        if (entry.rfind("Close Session|", 0) == 0)
            closes.push_back(entry);
    EXPECT_EQ(closes.size(), 2u);
}

// Quitting while the close waits for the exporters: the window goes only
// after the close has ended, and the files were confirmed.
TEST_F(SessionWindow, QuittingWaitsForTheCloseOfTheSession)
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    CVTXBancoraMainWnd& w = Start();
    NewSession(w, "5 C 3-2024");
    Record(w);
    LoadSentProgram(w);
    std::atomic<bool> confirm{false};
    std::thread answer = AnswerFinish([&] { return confirm.load(); });
    w.show();
    boxes.Answer(QMessageBox::Yes);
    EXPECT_FALSE(w.close()) << "the window went before the exporters had finished";
    EXPECT_TRUE(w.GetSessionManager()->IsWaiting());
    EXPECT_TRUE(w.isVisible());
    confirm = true;
    app->Preferences().CurrentProgram().setDefaults();
    RunWhileWaiting(w);
    answer.join();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until && w.isVisible())
        QTest::qWait(20);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.IsSessionOpen());
    EXPECT_EQ(w.GetSessionManager()->GetSessionName(), "");
}

// The manager tells the clerk that the name is taken (its message comes
// back as the one box); the window adds no second box, only its log entry.
TEST_F(SessionWindow, ATakenNameGivesOneErrorBox)
{
    CVTXBancoraMainWnd& w = Start();
    NewSession(w, "6 C 1-2024");
    w.OnCloseSessionAction();
    engine.Clear();
    boxes.Clear();
    w.NewSessionWithCfg(Properties("6 C 1-2024"));
    EXPECT_FALSE(w.IsSessionOpen());
    std::vector<std::string> errors;
    for (const auto& m : engine.Messages())
        if (m.eventID == EventID::ErrorMEssage)
            errors.push_back(static_cast<CVTXDataEvent<std::string>&>(*m.message).GetData());
    EXPECT_EQ(errors, std::vector<std::string>{"Solution with this name already exists. Please retry with different name."});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.Shown().empty(); }, 5000));
    QCoreApplication::processEvents();  // a second box would be queued right behind the first
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Solution with this name already exists. Please retry with different name.");
    EXPECT_TRUE(Logged("OnErrorMessage"));
}

// Creating or opening a session restarts the driver with the session's
// program: recording is offered again only once the stream of that start is
// reported, never on a signal from before it (the last session's program).
TEST_F(SessionWindow, RecordingWaitsForTheStreamOfEachNewSession)
{
    app->Preferences().ASIOHost().currentDriverName = "JackRouter";
    CVTXBancoraMainWnd& w = Start();
    CVTXAudioPrefsDlg* audio = w.GetPreferencesDialog()->audioPage;
    auto* record = w.GetTransportControl()->findChild<QPushButton*>("recordButton");
    ASSERT_TRUE(audio && record);
    const auto report = [&](int index, double value) {
        audio->OnParameterChange(std::string(), index, value);
        QCoreApplication::processEvents();
    };
    const auto stream = [&w] { return w.Form()->jackButton->text().toStdString(); };
    const auto restartAndSignal = [&] {
        report(4, 1.0);  // queued before the driver stopped
        EXPECT_FALSE(record->isEnabled());
        EXPECT_EQ(stream(), "Checking...");
        report(0, 0.0);
        report(0, 1.0);
        report(4, 1.0);
        EXPECT_TRUE(record->isEnabled());
        EXPECT_EQ(stream(), "Stream OK");
    };

    NewSession(w, "4 C 1-2024");
    EXPECT_FALSE(record->isEnabled());
    restartAndSignal();
    // A second session in the same run: the first one's stream confirms nothing.
    NewSession(w, "4 C 2-2024");
    EXPECT_FALSE(record->isEnabled()) << "the first session's stream is no confirmation of the second";
    restartAndSignal();
}

TEST_F(SessionWindow, RecordingBlocksCloseAndRename)
{
    CVTXBancoraMainWnd& w = Start();
    w.NewSessionWithCfg(Properties("3 C 1-2024"));
    ASSERT_TRUE(w.IsSessionOpen());
    CStateModule recorder(engine.Controller(), MakeEffectModuleAddress(0, 1), 1.0);
    boxes.Clear();
    boxes.Answer(QMessageBox::No);
    w.OnCloseSessionAction();
    EXPECT_TRUE(w.IsSessionOpen());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Recording in progress. Are you sure you want to close the session?");
    EXPECT_FALSE(Logged("Close Session"));

    w.SaveAs();
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[1].text, "Recording in progress, cannot rename the session.");
    EXPECT_TRUE(w.IsSessionOpen());
}

// Quitting from the menu while recording ends the recording as the stop
// button does: the stop marker is set while the session is still open (it is
// saved with it), the recorder is told to stop, and the close goes on once
// the recorder has reported its stop.
TEST_F(SessionWindow, QuittingWhileRecordingSetsTheStopMarker)
{
    CVTXBancoraMainWnd& w = Start();
    NewSession(w, "3 C 2-2024");
    const auto transport = w.GetTransportControl();
    transport->SetAutomarkInsertEnabled(true);
    std::vector<std::pair<QString, bool>> marks;  // name, session open then
    QObject::connect(transport.get(), &CVTXBancoraTransportControlWdg::AutoMarkInsert,
                     [&](const QString& name, double, bool) { marks.emplace_back(name, w.IsSessionOpen()); });
    transport->ClickOnRecPlayButton();
    ASSERT_TRUE(transport->IsRecording());
    ASSERT_EQ(marks.size(), 1u);
    CStateModule recorder(engine.Controller(), MakeEffectModuleAddress(0, 1), 1.0);
    w.show();
    boxes.Clear();
    boxes.Answer(QMessageBox::Yes);
    engine.Clear();
    w.close();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Recording in progress. Are you sure to exit the application?");
    EXPECT_FALSE(transport->IsRecording());
    EXPECT_TRUE(w.IsSessionOpen());
    // The recorder's report of its stop, as its listener hands it on.
    transport->SetRecordParameter(0, 0.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.IsSessionOpen(); }, 3000));
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_TRUE(marks[1].first.startsWith("Recording Stopped ")) << marks[1].first.toStdString();
    EXPECT_TRUE(marks[1].second);
    gui.Drain();
    const auto parameters = engine.Parameters();
    EXPECT_NE(std::find_if(parameters.begin(), parameters.end(),
                           [](const sSentParameter& p) {
                               return p.address == MakeEffectModuleAddress(0, 1) && p.index == 0 && p.value == 0.0;
                           }),
              parameters.end());
}

TEST_F(SessionWindow, QuickNoSessionNoticesGiveOneBox)
{
    CVTXBancoraMainWnd& w = Start();
    boxes.Clear();
    emit w.NoSessionOpen();
    emit w.NoSessionOpen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.Shown().empty(); }, 5000));
    QTest::qWait(250);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "No Session open. Please open or create a session from the Session Menu.");
}

// The disk warning works only from what the start hands the free-space checker.
TEST_F(SessionWindow, StartFeedsTheFreeSpaceChecker)
{
    SetState([](CVTXBancoraStateCfg& s) {
        s.diskSpaceWarningEnable = 1;
        s.diskSpaceWarningThresholdSecs = 4321;
    });
    CVTXBancoraMainWnd& w = Start();
    const sDiskState started = w.GetDiskChecker()->GetDiskState();
    EXPECT_TRUE(started.warningEnabled);
    EXPECT_EQ(started.warningThresholdSecs, 4321);
    EXPECT_GT(started.bytesPerSecond, 0);
}

// A stand-in inhibitor on the search path: it keeps its arguments and becomes
// the held command, as the real one does.
TEST_F(SessionWindow, KeepAwakeHoldsAnInhibitorUntilTheWindowGoes)
{
    const std::string bin = work.path() + "/bin";
    fs::create_directories(bin);
    const std::string inhibit = bin + "/systemd-inhibit";
    std::ofstream(inhibit) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n"
                              "while [ \"${1#--}\" != \"$1\" ]; do shift; done\nexec \"$@\"\n";
    fs::permissions(inhibit, fs::perms::owner_all);
    settings.SetEnv("PATH", bin + ":" + qgetenv("PATH").toStdString());
    SetState([](CVTXBancoraStateCfg& s) { s.keepPCAwake = true; });
    // The held command, found among this process's children.
    const auto held = [] {
        std::vector<pid_t> out;
        for (const auto& p : kalxtest::OwnProcesses())
            if (p.parent == getpid() && p.state != 'Z' && (p.name == "sleep" || p.name == "systemd-inhibit"))
                out.push_back(p.pid);
        return out;
    };

    Start();
    std::string arguments;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !held().empty(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(arguments = ReadText(inhibit + ".args")).empty(); }, 10000));
    EXPECT_EQ(arguments.substr(0, arguments.find('\n')), "--what=idle:sleep");
    EXPECT_NE(arguments.find("\nsleep\ninfinity\n"), std::string::npos) << arguments;
    // A second configuration starts no second one.
    EXPECT_EQ(window->ApplyConfig(app), 0);
    EXPECT_EQ(held().size(), 1u);
    window.reset();
    EXPECT_TRUE(held().empty());

    // Without the inhibitor nothing is started.
    fs::remove(inhibit);
    settings.SetEnv("PATH", bin);
    Start();
    EXPECT_TRUE(held().empty());
}

// The sound signals beside the program are offered on the audio page.
TEST_F(SessionWindow, StartOffersTheSoundSignalsOnTheAudioPage)
{
    CVTXBancoraMainWnd& w = Start({}, QStringLiteral(KALX_PROGRAM_DIR "/NotaviKALX"));
    auto* combo = w.GetPreferencesDialog()->audioPage->findChild<QComboBox*>("comboBox_CallWitness");
    ASSERT_NE(combo, nullptr);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    EXPECT_TRUE(items.contains("Witness")) << items.join(", ").toStdString();
}
