// The main window's commands that reach outside it, offscreen against the fake
// engine: files handed over, dragged and opened, marker write-back, the
// export and recording error boxes, the dictation converter (a fake script
// placed beside this test program), the log reader, the video link and the
// About box.

#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <filesystem>
#include <functional>
#include <fstream>

#include "GuiFixtures.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "TempDir.h"
#include "DSSConfigs.h"
#include "VTXApplicationCfg.h"
#include "VTXBancoraAboutDlg.h"
#include "VTXBancoraMainWnd.h"
#include "VTXBancoraMarkerEditDlg.h"
#include "VTXBancoraMarkersControlWdg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraTrackControlWdg.h"
#include "VTXConfigAddress.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXEventTypes.h"
#include "VTXLogMachine.h"
#include "VTXMessage.h"
#include "VTXPluginParameter.h"
#include "ui_aboutDlg.h"
#include "ui_bancoraMainWnd.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

namespace fs = std::filesystem;

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A converter stand-in beside this test program: the body runs as a shell
// script and its arguments are kept in "<program>.args", one a line.
class CFakeConverter {
public:
    explicit CFakeConverter(const std::string& body)
    {
        WriteText(m_path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n" + body + "\n");
        fs::permissions(m_path, fs::perms::owner_all);
    }
    ~CFakeConverter()
    {
        fs::remove(m_path);
        fs::remove(m_path + ".args");
    }
    std::string Arguments() const { return ReadText(m_path + ".args"); }

private:
    std::string m_path = QCoreApplication::applicationDirPath().toStdString() + "/Valtrane";
};

class MainWindowFilesTest : public testing::Test {
protected:
    MainWindowFilesTest()
    {
        app->setDefaults();
        app->Preferences().GeneralPreferences().audioDirectory = work.path();
        engine.config = app;
        gui.config = app;
    }
    ~MainWindowFilesTest() override
    {
        window.reset();
        QThreadPool::globalInstance()->waitForDone();
    }
    CVTXBancoraMainWnd& Make(bool setup = true)
    {
        window = std::make_unique<CVTXBancoraMainWnd>(nullptr, Qt::WindowFlags(), gui.Controller(),
                                                      kWholeConfigAddress, kGUIConnection,
                                                      QCoreApplication::applicationFilePath());
        if (setup) {
            EXPECT_EQ(window->SetupModules(app), 0);
        }
        window->GetLogMachine()->SetLogFolderAndLevel(logs.path(), 2);
        return *window;
    }
    // The court log entries written so far, each file's text.
    std::vector<std::string> LogEntries()
    {
        window->GetLogMachine()->onTimer();
        std::vector<std::string> out;
        QDirIterator it(QString::fromStdString(logs.path()), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out.push_back(ReadText(it.next().toStdString()));
        return out;
    }
    bool Logged(const std::string& name, const std::string& text = std::string())
    {
        for (const std::string& entry : LogEntries())
            if (entry.find(name) != std::string::npos && entry.find(text) != std::string::npos)
                return true;
        return false;
    }
    // The error report (an internal log entry and a box) comes with the start
    // of the window's engine messages; a check of its box waits for that.
    bool ErrorReportShowsBoxes()
    {
        boxes.Clear();
        window->OnErrorMessage("probe");
        const bool shown = !boxes.Shown().empty();
        boxes.Clear();
        return shown;
    }
    // The player's answer to the track query that opening a file sends.
    void AnswerTrackQueries(VTXLong channels)
    {
        answer.disconnect();
        answer.setInterval(2);
        QObject::connect(&answer, &QTimer::timeout, [this, channels] {
            for (const auto& m : engine.Messages())
                if (m.address == MakeEffectModuleAddress(1, 0) && m.text.find("Track") != std::string::npos) {
                    auto track = boost::make_shared<CVTXAudioTrackCfg>();
                    track->setDefaults();
                    track->channels = channels;
                    track->path = "/any.wav";
                    window->GetSessionManager()->SetTrackCfg(track);
                    answer.stop();
                }
        });
        answer.start();
    }

    CSettingsSandbox settings;
    CGuiSide gui;
    CFakeEngine engine{gui};
    CBoxResponder boxes;
    TempDir work;
    TempDir logs;
    QTimer answer;
    boost::shared_ptr<CVTXApplicationCfg> app{new CVTXApplicationCfg()};
    std::unique_ptr<CVTXBancoraMainWnd> window;
};

// What a second start of the program hands over.
void HandOver(CVTXBancoraMainWnd& window, const std::string& path)
{
    window.HandleMessageFromOtherInstance(QString::fromStdString("externalDnD" + path));
}

// A drag that enters the window and is dropped there.
void DragAndDrop(QWidget& target, const QMimeData& data)
{
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
}

// A track with the one marker "Witness" at 5 s, as the player reports it.
boost::shared_ptr<CVTXAudioTrackCfg> TrackWithOneMarker()
{
    auto track = boost::make_shared<CVTXAudioTrackCfg>();
    track->setDefaults();
    auto marker = boost::make_shared<CVTXAudioMarkerCfg>();
    marker->setDefaults();
    marker->name = "Witness";
    marker->time = 5000;
    track->Markers().markers[1] = marker;
    return track;
}

bool WaitFor(const std::function<bool()>& done, int ms) { return QTest::qWaitFor(done, ms); }

std::unique_ptr<QMimeData> Urls(const QStringList& files)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& f : files)
        urls << QUrl::fromLocalFile(f);
    data->setUrls(urls);
    return data;
}

TEST_F(MainWindowFilesTest, ErrorBoxesOfExportAndRecording)
{
    CVTXBancoraMainWnd& w = Make(false);
    using Show = void (CVTXBancoraMainWnd::*)(int, double);
    const std::string disconnected = "An error occurred during the export, disc has been disconnected!";
    const std::string full = "An error occurred during the export, disc is full!";
    const std::string cannotWrite =
        "An error occurred during the export, cannot write to a file! Please check if some files in the export "
        "folder are not open by another application.";
    const std::string unspecified = "An unspecified error occurred during the export!";
    struct Case {
        const char* what;
        Show show;
        double code;
        std::string text;
    } cases[] = {
        {"live 2", &CVTXBancoraMainWnd::ShowLiveExportError, 2.0, disconnected},
        {"live 1", &CVTXBancoraMainWnd::ShowLiveExportError, 1.0, full},
        {"live 3", &CVTXBancoraMainWnd::ShowLiveExportError, 3.0, cannotWrite},
        {"live 7", &CVTXBancoraMainWnd::ShowLiveExportError, 7.0, unspecified},
        {"live 1.5", &CVTXBancoraMainWnd::ShowLiveExportError, 1.5, unspecified},
        // An offline render that cannot write is shown as well.
        {"offline 3", &CVTXBancoraMainWnd::ShowOfflineExportError, 3.0, cannotWrite},
        {"offline 2", &CVTXBancoraMainWnd::ShowOfflineExportError, 2.0, disconnected},
        {"offline 9", &CVTXBancoraMainWnd::ShowOfflineExportError, 9.0, unspecified},
        {"recording 2", &CVTXBancoraMainWnd::ShowRecordingError, 2.0,
         "An error occurred during the recording, disc has been disconnected!"},
        {"recording 1", &CVTXBancoraMainWnd::ShowRecordingError, 1.0,
         "An error occurred during the recording, disc is full!"},
        {"recording 3", &CVTXBancoraMainWnd::ShowRecordingError, 3.0,
         "An unspecified error occurred during the recording!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Clear();
        (w.*c.show)(0, c.code);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].icon, QMessageBox::Critical);
        EXPECT_EQ(boxes.Shown()[0].title, "Notavi KALX");
        EXPECT_EQ(boxes.Shown()[0].text.toStdString(), c.text);
        EXPECT_EQ(boxes.Shown()[0].buttons, QMessageBox::Ok);
    }
}

TEST_F(MainWindowFilesTest, TwoQuickExportNoticesShowOneBox)
{
    Make(false);
    int shown = 0;
    // The first box stays up long enough for the second notice to come.
    SetBoxResponder([&shown](const sBoxRequest& request) {
        EXPECT_EQ(request.text, "Export in progress, please wait.");
        if (++shown == 1)
            QTest::qWait(300);
        return int(QMessageBox::Ok);
    });
    window->ShowExportInProgressMessage();
    window->ShowExportInProgressMessage();
    QTest::qWait(500);
    SetBoxResponder(nullptr);
    EXPECT_EQ(shown, 1);
}

TEST_F(MainWindowFilesTest, OnlyOneOpenableDraggedFileIsAccepted)
{
    CVTXBancoraMainWnd& w = Make(false);
    WriteText(work.file("a.wav"), "x");
    WriteText(work.file("b.wav"), "x");
    WriteText(work.file("notes.txt"), "x");
    struct Case {
        const char* what;
        QStringList files;
        bool accepted;
    } cases[] = {
        {"one audio file", {QString::fromStdString(work.file("a.wav"))}, true},
        {"two files", {QString::fromStdString(work.file("a.wav")), QString::fromStdString(work.file("b.wav"))},
         false},
        {"a text file", {QString::fromStdString(work.file("notes.txt"))}, false},
        {"a missing file", {QString::fromStdString(work.file("gone.wav"))}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto data = Urls(c.files);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        enter.setAccepted(false);
        QCoreApplication::sendEvent(&w, &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        QCoreApplication::sendEvent(&w, &drop);
        EXPECT_EQ(drop.isAccepted(), c.accepted);
    }
}

// A dictation file reaches the import without the file dialog, whichever way it comes.
TEST_F(MainWindowFilesTest, HandedOverAndDroppedDictationIsAnalysed)
{
    CVTXBancoraMainWnd& w = Make(false);
    const std::string dss = work.file("Dictation 1.dss");
    WriteText(dss, "x");
    CFakeConverter converter("exit 0");

    w.HandleMessageFromOtherInstance(QString::fromStdString("openFile" + dss));
    QTest::qWait(400);
    EXPECT_EQ(converter.Arguments(), "") << "a message without the marker word is ignored";

    HandOver(w, dss);
    QTest::qWait(150);
    EXPECT_EQ(converter.Arguments(), "") << "opened only after the pause";
    const std::string analysed = "analyze\n" + dss + "\n";
    EXPECT_TRUE(WaitFor([&] { return converter.Arguments() == analysed; }, 3000)) << converter.Arguments();

    fs::remove(QCoreApplication::applicationDirPath().toStdString() + "/Valtrane.args");
    DragAndDrop(w, *Urls({QString::fromStdString(dss)}));
    EXPECT_TRUE(WaitFor([&] { return converter.Arguments() == analysed; }, 3000)) << converter.Arguments();
}

TEST_F(MainWindowFilesTest, DictationAnalysisOpensTheImportDialogOrReportsTheFailure)
{
    CVTXBancoraMainWnd& w = Make(false);
    const std::string dss = work.file("d.dss");
    WriteText(dss, "x");
    {
        CFakeConverter converter("");
        HandOver(w, dss);
        EXPECT_TRUE(WaitFor([&] { return Logged("Import DSS/DS2 file failed", "Unknown error"); }, 3000));
        EXPECT_TRUE(Logged("Import DSS/DS2 file failed", dss));
        if (ErrorReportShowsBoxes()) {
            boxes.Clear();
            HandOver(w, dss);
            ASSERT_TRUE(WaitFor([&] { return !boxes.Shown().empty(); }, 3000));
            EXPECT_EQ(boxes.Shown()[0].text, "Importing DSS/DS2 file failed with error:\nUnknown error");
            boxes.Clear();
        }
    }
    CVTXDSSFileDescConfig analysed;
    analysed.setDefaults();
    analysed.fileName = "d.dss";
    std::string description;
    ASSERT_EQ(analysed.getDictionary()->SaveToString(description), 0);
    CFakeConverter converter("cat <<'END'\n" + description + "\nEND");
    QString dialogName;
    boxes.AnswerDialog([&dialogName](QDialog& dialog) {
        dialogName = dialog.objectName();
        return int(QDialog::Rejected);
    });
    HandOver(w, dss);
    EXPECT_TRUE(WaitFor([&] { return dialogName == "DSSDlg"; }, 3000));
}

TEST_F(MainWindowFilesTest, ConverterLinesGiveProgressAndFailures)
{
    CVTXBancoraMainWnd& w = Make(false);
    CFakeConverter converter("printf 'Progress:  42\\nProgress: 7\\nProgress: 100\\nProgress: 101\\nProgress: x\\n"
                             "Progress: 55 ERROR! ignored\\nsome line\\nERROR! cannot decode\\n'\nexit 1");
    QSignalSpy progress(&w, &CVTXBancoraMainWnd::ValtraneProgress);
    std::vector<std::pair<int, QString>> finished;
    QObject::connect(&w, &CVTXBancoraMainWnd::ValtraneFinished,
                     [&finished](int code, QString& text) { finished.emplace_back(code, text); });
    QStringList list{"in.dss", "out.wav"};
    w.StartDSSConversion(list);
    ASSERT_TRUE(WaitFor([&] { return finished.size() == 2u; }, 5000));
    std::vector<int> values;
    for (const auto& p : progress)
        values.push_back(p[0].toInt());
    EXPECT_EQ(values, (std::vector<int>{42, 7, 100, 55}));
    EXPECT_EQ(finished[0].first, -1);
    EXPECT_EQ(finished[0].second, "ERROR! cannot decode");
    EXPECT_EQ(finished[1].first, 1);
    EXPECT_EQ(finished[1].second, "");
    EXPECT_EQ(converter.Arguments(), "convert\nin.dss\nout.wav\n");
}

TEST_F(MainWindowFilesTest, PasswordGoesToTheConverterOnItsInputNeverAsAnArgument)
{
    CVTXBancoraMainWnd& w = Make(false);
    CFakeConverter converter("read line; echo \"input:[$line]\" >> \"$0.args\"");
    QSignalSpy finished(&w, &CVTXBancoraMainWnd::ValtraneFinished);
    QStringList list{"in.dss", "out.wav", "passwordFromStdin"};
    w.StartDSSConversion(list);
    ASSERT_TRUE(WaitFor([&] { return finished.size() == 1; }, 5000));
    EXPECT_EQ(converter.Arguments(), "convert\nin.dss\nout.wav\npasswordFromStdin\ninput:[]\n");
}

TEST_F(MainWindowFilesTest, HangingConverterIsStoppedAfterThirtySeconds)
{
    CVTXBancoraMainWnd& w = Make(false);
    const std::string dss = work.file("slow.dss");
    WriteText(dss, "x");
    CFakeConverter converter("exec sleep 120");
    QElapsedTimer took;
    took.start();
    HandOver(w, dss);
    ASSERT_TRUE(WaitFor([&] { return Logged("Import DSS/DS2 file failed", "Unknown error"); }, 40000));
    EXPECT_GE(took.elapsed(), 29000);
    EXPECT_LT(took.elapsed(), 39000);
}

TEST_F(MainWindowFilesTest, LogReaderGetsTheWritersFolderAndTheAddresses)
{
    CVTXBancoraMainWnd& w = Make(false);
    w.GetLogMachine()->SetRoomName("Sal 2");
    w.GetLogMachine()->SetLogFolderAndLevel(logs.path() + "/%js%", 1);
    CLauncherRecorder launcher;
    w.ShowLogsInExternalApp();
    ASSERT_EQ(launcher.Starts().size(), 1u);
    const std::vector<std::string> expected{
        QCoreApplication::applicationDirPath().toStdString() + "/NotaviLogReader", logs.path() + "/Sal 2", "", ""};
    EXPECT_EQ(launcher.Starts()[0].argv, expected);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(MainWindowFilesTest, VideoLinkOpensOnlyWhenTheMachineNamesOne)
{
    CVTXBancoraMainWnd& w = Make(false);
    CUrlOpenerRecorder opener;
    w.OpenVideosLink();
    EXPECT_TRUE(opener.Opened().empty());
    settings.WriteMachineRegistry("[Software\\Veltrona\\Notavi KALX]\nVideosLink=https://videos.example/kalx\n");
    w.OpenVideosLink();
    ASSERT_EQ(opener.Opened().size(), 1u);
    EXPECT_EQ(opener.Opened()[0], QUrl("https://videos.example/kalx"));
}

TEST_F(MainWindowFilesTest, AboutShowsTheVersionAndOpensTheLicencePages)
{
    const QString program = QCoreApplication::applicationFilePath();
    CVTXBancoraAboutDlg about(nullptr, program, Qt::WindowFlags());
    const QString date = QFileInfo(program).lastModified().date().toString(
        QLocale::system().dateFormat(QLocale::LongFormat));
    EXPECT_EQ(about.Form()->labelProgramVersion->text(), "Notavi KALX, Version: 4.0.0    " + date);
    EXPECT_EQ(CVTXBancoraAboutDlg::VersionLine("/no/such/program"), "Notavi KALX, Version: 4.0.0    ");
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    EXPECT_EQ(about.windowTitle(), "About Notavi");

    CUrlOpenerRecorder opener;
    emit about.Form()->label_lgpl2->linkActivated("www");
    emit about.Form()->label_lgpl3->linkActivated("www");
    const QString dir = QCoreApplication::applicationDirPath();
    ASSERT_EQ(opener.Opened().size(), 2u);
    EXPECT_EQ(opener.Opened()[0], QUrl::fromLocalFile(dir + "/LGPL v 2.1.html"));
    EXPECT_EQ(opener.Opened()[1], QUrl::fromLocalFile(dir + "/LGPL v 3.html"));
}

// ------------------------------------------------- files opened as sessions

TEST_F(MainWindowFilesTest, DroppedMonoWavOpensReadOnlyAndKeepsItsMarkersBeside)
{
    CVTXBancoraMainWnd& w = Make();
    const std::string wav = work.file("Hearing 7.wav");
    WriteText(wav, "x");
    AnswerTrackQueries(1);
    // As a stereo session would show them.
    const TrackControlMap strips = w.GetTrackControls();
    strips.at(0)->show();
    strips.at(1)->show();
    QSignalSpy opened(&w, &CVTXBancoraMainWnd::SessionOpened);
    DragAndDrop(w, *Urls({QString::fromStdString(wav)}));
    EXPECT_FALSE(w.IsSessionOpen());
    ASSERT_TRUE(WaitFor([&] { return w.IsSessionOpen(); }, 5000));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0][0].toBool());
    EXPECT_TRUE(Logged("Audio File Opened", wav));
    EXPECT_FALSE(strips.at(0)->isHidden());
    EXPECT_TRUE(strips.at(1)->isHidden());

    // A marker change is written beside the file.
    w.GetMarkersControl()->RefreshMarkerTable(TrackWithOneMarker());
    emit w.GetMarkersControl()->MarkersUpdatedInExportedSession();
    ASSERT_TRUE(WaitFor([&] { return ReadText(work.file("Hearing 7.ntMarks")).find("Witness") != std::string::npos; },
                        2000));
    CVTXAudioMarkersCfg markers;
    markers.setDefaults();
    // A file of markers alone reads as "nothing consumed": only its markers tell.
    markers.getDictionary()->LoadFromFile(work.file("Hearing 7.ntMarks"));
    ASSERT_EQ(markers.markers.size(), 1u);
    EXPECT_EQ(markers.GetMarker(1)->name, "Witness");
}

// An opened audio file is no recording of this program: closing it never hands
// an export to the exporter program, whatever description comes with it.
TEST_F(MainWindowFilesTest, ReadOnlySessionClosesWithoutExport)
{
    CLauncherRecorder launcher;
    CVTXBancoraMainWnd& w = Make();
    const std::string wav = work.file("Hearing 8.wav");
    WriteText(wav, "x");
    AnswerTrackQueries(2);
    w.OpenSessionFromAudioFile(QString::fromStdString(wav));
    ASSERT_TRUE(WaitFor([&] { return w.IsSessionOpen(); }, 5000));
    ASSERT_TRUE(w.IsReadOnlySession());

    auto job = boost::make_shared<CVTXBancoraExportFileCfg>();
    job->setDefaults();
    w.CloseSession(job);
    EXPECT_FALSE(w.IsSessionOpen());
    for (const auto& start : launcher.Starts())
        EXPECT_NE(fs::path(start.argv.at(0)).filename(), "NotaviExporter");
    for (QDirIterator it(QString::fromStdString(work.path()), {"*.exportCfg"}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        ADD_FAILURE() << it.next().toStdString();
}

// The clerk must never believe markers were saved when they were not.
TEST_F(MainWindowFilesTest, MarkerWriteFailureIsReportedWithTheFile)
{
    CVTXBancoraMainWnd& w = Make();
    if (!ErrorReportShowsBoxes())
        GTEST_SKIP() << "the window's error report shows no box in this build";
    const std::string wav = work.file("Hearing 8.wav");
    WriteText(wav, "x");
    // A folder where the marker file should be: unreadable and unwritable, even for root.
    fs::create_directories(work.file("Hearing 8.ntMarks"));
    AnswerTrackQueries(2);
    w.OpenSessionFromAudioFile(QString::fromStdString(wav));
    ASSERT_TRUE(w.IsSessionOpen());
    boxes.Clear();
    w.OnUpdateMarkersForExportedSession();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(boxes.Shown()[0].text.contains(QString::fromStdString(work.file("Hearing 8.ntMarks"))))
        << boxes.Shown()[0].text.toStdString();
}

TEST_F(MainWindowFilesTest, AvoidDndConfirmDialogDecidesWhetherTheClerkIsAsked)
{
    CVTXBancoraMainWnd& w = Make();
    const std::string first = work.file("one.wav");
    const std::string second = work.file("two.wav");
    WriteText(first, "x");
    WriteText(second, "x");
    AnswerTrackQueries(2);
    w.OpenSessionFromAudioFile(QString::fromStdString(first));
    ASSERT_TRUE(w.IsSessionOpen());

    boxes.Answer(QMessageBox::No);
    HandOver(w, second);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Session is opened. Are you sure to close it and open the new one?");

    boxes.Clear();
    QSettings().setValue("AvoidDndConfirmDialog", true);
    HandOver(w, second);
    QTest::qWait(50);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(MainWindowFilesTest, MarkerChangeInAnExportRewritesDescriptionPageAndTwin)
{
    CVTXBancoraMainWnd& w = Make();
    const std::string folder = work.file("Case 5");
    fs::create_directories(folder);
    WriteText(folder + "/Case 5.wav", "x");
    for (const char* suffix : {".ntSingleFile", ".ntMMono"}) {
        CVTXExportedSessionDesc description;
        description.setDefaults();
        description.files = {"Case 5.wav"};
        description.filesChannels = {2};
        description.SessionProperties().sessionName = "Case 5";
        ASSERT_EQ(description.getDictionary()->SaveToFile(folder + "/Case 5" + suffix), 0);
    }
    WriteText(folder + "/Case 5.html", "old page");
    AnswerTrackQueries(2);
    w.OpenSessionFromExport(QString::fromStdString(folder + "/Case 5.ntSingleFile"));
    ASSERT_TRUE(w.IsSessionOpen());
    EXPECT_TRUE(Logged("Exported Session Opened", folder + "/Case 5.ntSingleFile"));

    w.GetMarkersControl()->RefreshMarkerTable(TrackWithOneMarker());
    w.OnUpdateMarkersForExportedSession();
    for (const char* suffix : {".ntSingleFile", ".ntMMono"}) {
        SCOPED_TRACE(suffix);
        CVTXExportedSessionDesc written;
        ASSERT_EQ(written.getDictionary()->LoadFromFile(folder + "/Case 5" + suffix), 0);
        ASSERT_EQ(written.Markers().markers.size(), 1u);
    }
    EXPECT_NE(ReadText(folder + "/Case 5.html"), "old page");
    EXPECT_NE(ReadText(folder + "/Case 5.html").find("Witness"), std::string::npos);
}

// ------------------------------------------------------------ export command

// The recorder as the engine reports it: parameter 0 is its state.
class CRecorderState : public CVTXModule {
public:
    CRecorderState(boost::shared_ptr<IVTXController> controller, double value)
        : CVTXModule(std::move(controller), MakeEffectModuleAddress(0, 1), kEngineConnection), m_value(value)
    {
    }
    ~CRecorderState() override { Shutdown(); }
    int Initialize(CVTXSerializablePtr) override { return 0; }
    int ApplyConfig(CVTXSerializablePtr) override { return 0; }
    int GetParameter(int index, double* value) override
    {
        *value = m_value;
        return index == 0 ? 0 : 1;
    }

private:
    double m_value;
};

// A 16-bit mono WAV file of `frames` silent frames.
void WriteWav(const std::string& path, std::uint32_t frames)
{
    auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    const std::uint32_t bytes = frames * 2;
    WriteText(path, "RIFF" + u32(36 + bytes) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(48000) + u32(96000) +
                        u16(2) + u16(16) + "data" + u32(bytes) + std::string(bytes, '\0'));
}

class ExportCommandTest : public MainWindowFilesTest {
protected:
    // A created session, open in the window, with `frames` recorded.
    void OpenRecordedSession(std::uint32_t frames)
    {
        app->Preferences().TwoSetups().SetStandardSetups();
        CVTXBancoraStateCfg state;
        state.setDefaults();
        state.roomName = "Sal 3";
        state.password = std::string(64, 'a');
        StoreBancoraState(state, app->Preferences().ApplicationState());
        CVTXSessionPropertiesCfg properties;
        properties.setDefaults();
        properties.sessionName = "N";
        properties.author = "Clerk";
        ASSERT_EQ(window->GetSessionManager()->CreateSession(properties), 0);
        WriteWav(AudioFile(), frames);
        window->SetSessionOpened(true);
        engine.Clear();
    }
    std::string AudioFile() const
    {
        return window->GetSessionManager()->GetAudioFolderPath().toStdString() + "/N.w64";
    }
    std::vector<std::string> DriverEvents() const
    {
        std::vector<std::string> out;
        for (const auto& m : engine.Messages())
            if (m.eventType == EventType::AudioInterfaceEvent) {
                EXPECT_EQ(m.address, "<dict><key>ASIO Host Configuration</key></dict>");
                out.push_back(m.eventID);
            }
        return out;
    }
};

TEST_F(ExportCommandTest, RefusedWhileRecordingOrWithoutAudio)
{
    CVTXBancoraMainWnd& w = Make();
    OpenRecordedSession(0);
    w.ShowExportDialog();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "There is no audio to export, the session audio file is empty.");
    EXPECT_TRUE(DriverEvents().empty());

    boxes.Clear();
    WriteWav(AudioFile(), 480);
    const std::string mainFile = w.GetSessionManager()->GetSessionMainFilePath().toStdString();
    fs::remove(mainFile);
    CRecorderState recording(engine.Controller(), ValueToNormalized(2.0, 3, 0.0, 2.0));
    w.ShowExportDialog();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Recording in progress, cannot start export.");
    EXPECT_EQ(boxes.Shown()[0].icon, QMessageBox::Information);
    EXPECT_TRUE(fs::exists(mainFile)) << "the session is saved first";
    EXPECT_TRUE(DriverEvents().empty()) << "the driver keeps running";
}

TEST_F(ExportCommandTest, CancelRestartsTheDriverAcceptLeavesItStopped)
{
    CVTXBancoraMainWnd& w = Make();
    OpenRecordedSession(480);
    QString title;
    boxes.AnswerDialog([&title](QDialog& dialog) {
        title = dialog.metaObject()->className();
        return int(QDialog::Rejected);
    });
    w.ShowExportDialog();
    EXPECT_EQ(title, "Veltrix::CVTXExportPrefsDlg");
    EXPECT_EQ(DriverEvents(), (std::vector<std::string>{"DriverStop", "DriverStart"}));
    EXPECT_TRUE(w.IsSessionOpen());

    engine.Clear();
    boxes.AnswerDialog([](QDialog&) { return int(QDialog::Accepted); });
    w.ShowExportDialog();
    // Closing the session for the export may stop the driver again; nothing starts it.
    const auto events = DriverEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "DriverStop");
    EXPECT_EQ(std::count(events.begin(), events.end(), "DriverStart"), 0);
}

}  // namespace
