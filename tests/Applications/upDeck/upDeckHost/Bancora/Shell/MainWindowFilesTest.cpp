// The main window's commands that reach outside it, offscreen against the fake
// engine: files handed over, dragged and opened, marker write-back, the
// export and recording error boxes, the dictation converter (a fake script
// placed beside this test program), the log reader, the video link and the
// About box.

#include <algorithm>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "GuiFixtures.h"
#include "ShellTestSupport.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "TempDir.h"
#include "DSSConfigs.h"
#include "DSSDialog.h"
#include "FakeHttpServer.h"
#include "VTXApplicationCfg.h"
#include "VTXBancoraAboutDlg.h"
#include "VTXBancoraMainWnd.h"
#include "VTXBancoraMarkerEditDlg.h"
#include "VTXBancoraMarkersControlWdg.h"
#include "VTXBancoraJobCfg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXBancoraTransportControlWdg.h"
#include "VTXExportPrefsDlg.h"
#include "VTXHWNetworkPrefsDlg.h"
#include "VTXNetworkCfg.h"
#include "VTXPrefsDlg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraTrackControlWdg.h"
#include "VTXConfigAddress.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXEventTypes.h"
#include "VTXExportLevelsDlg.h"
#include "VTXLogMachine.h"
#include "VTXMessage.h"
#include "VTXPluginParameter.h"
#include "ui_DSSDialog.h"
#include "ui_ExportPrefsDlg.h"
#include "ui_aboutDlg.h"
#include "ui_bancoraMainWnd.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

namespace fs = std::filesystem;

// Tests the main window's outward-facing commands, offscreen against the fake engine, by checking
// the boxes, log files, launched command lines and files on disk that each command leaves behind.
// The MainWindowFilesTest fixture fills one application config, points its audio folder at a
// temporary folder and shares that config with the fake engine and GUI side. Each test then builds
// the window with Make, which always sets the log folder and level. The fixture reads the written
// logs back through LogEntries and Logged, and AnswerTrackQueries plays the player's side of
// opening a file. CFakeConverter writes a shell script at the converter's fixed path beside this
// program and records its arguments; CConverterPlace serialises every use of that path with a file
// lock. ExportCommandTest adds a created session with a recorded audio file and reads back the
// driver events the export command sends.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Reads the whole file as bytes. A missing or unreadable file gives an empty string, because the
// failed stream yields an empty iterator range; Arguments relies on this to read "" before the
// script has run.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The converter's place beside this test program is one for every run of it:
// two runs at once would replace or remove each other's stand-in. Held while
// a test puts one there or counts on there being none.
class CConverterPlace {
public:
    // Opens or creates the lock file in the program's folder and blocks in flock until any other
    // holder lets go. If open fails, m_fd is negative and the object goes on without any lock.
    CConverterPlace()
        : m_fd(::open((QCoreApplication::applicationDirPath().toStdString() + "/Valtrane.lock").c_str(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        // The empty loop body retries only when a signal interrupted the wait; any other flock
        // failure leaves the holder running unlocked.
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    // Closing the descriptor drops the flock lock; the lock file itself stays in place for later
    // runs.
    ~CConverterPlace()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice and drop the lock while the original still
    // counts on it.
    CConverterPlace(const CConverterPlace&) = delete;
    CConverterPlace& operator=(const CConverterPlace&) = delete;

private:
    // Negative when the lock file could not be opened.
    int m_fd;
};

// A converter stand-in beside this test program: the body runs as a shell
// script and its arguments are kept in "<program>.args", one a line.
class CFakeConverter {
public:
    // The script's first line overwrites "<program>.args" with every argument, one per line, and
    // the body follows it. The permissions call replaces the mode with read, write and execute for
    // the owner only. m_place is declared before m_path, so the lock is already held when the
    // script is written.
    explicit CFakeConverter(const std::string& body)
    {
        WriteText(m_path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n" + body + "\n");
        fs::permissions(m_path, fs::perms::owner_all);
    }
    // Members are destroyed after this body runs, so both files are gone before m_place releases
    // the lock.
    ~CFakeConverter()
    {
        fs::remove(m_path);
        fs::remove(m_path + ".args");
    }
    // Returns an empty string until the script has run, or after a test has removed the ".args"
    // file.
    std::string Arguments() const { return ReadText(m_path + ".args"); }

private:
    CConverterPlace m_place;
    // Every instance uses this same fixed path, which is why the lock in m_place is needed.
    std::string m_path = QCoreApplication::applicationDirPath().toStdString() + "/Valtrane";
};

class MainWindowFilesTest : public testing::Test {
protected:
    // Sets the audio folder to the temporary work folder so that conversions and opened files land
    // there. Engine and GUI side share the same config object that Make later passes to
    // SetupModules.
    MainWindowFilesTest()
    {
        app->setDefaults();
        app->Preferences().GeneralPreferences().audioDirectory = work.path();
        engine.config = app;
        gui.config = app;
    }
    // The window is destroyed first, then anything on Qt's global pool is waited for. Only after
    // that does member destruction remove the temporary folders and the fakes.
    ~MainWindowFilesTest() override
    {
        window.reset();
        QThreadPool::globalInstance()->waitForDone();
    }
    // With setup false the window is built without SetupModules, which is enough for tests of
    // boxes and launches. In both cases the log machine writes into the fixture's logs folder at
    // level 2.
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
        // The log machine's timer handler runs before the folder is read, so whatever it writes on
        // a tick is on disk without waiting for its own timer. Subdirectories are searched because
        // the log folder can hold per-room folders.
        window->GetLogMachine()->onTimer();
        std::vector<std::string> out;
        QDirIterator it(QString::fromStdString(logs.path()), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out.push_back(ReadText(it.next().toStdString()));
        return out;
    }
    // Both strings must occur in the same entry. The default empty text matches any entry that
    // contains the name.
    bool Logged(const std::string& name, const std::string& text = std::string())
    {
        for (const std::string& entry : LogEntries())
            if (entry.find(name) != std::string::npos && entry.find(text) != std::string::npos)
                return true;
        return false;
    }
    // The player's answer to each track query that opening a file sends.
    void AnswerTrackQueries(VTXLong channels)
    {
        answer.disconnect();
        answer.setInterval(2);
        QObject::connect(&answer, &QTimer::timeout, [this, channels, answered = std::size_t(0)]() mutable {
            std::size_t queries = 0;
            for (const auto& m : engine.Messages())
                if (m.address == MakeEffectModuleAddress(1, 0) && m.text.find("Track") != std::string::npos)
                    ++queries;
            // With no new query nothing is answered. The track is installed only on growth, so a
            // count that has fallen after engine.Clear just lowers the mark without an answer.
            if (queries == answered)
                return;
            if (queries > answered) {
                auto track = boost::make_shared<CVTXAudioTrackCfg>();
                track->setDefaults();
                track->channels = channels;
                track->path = "/any.wav";
                window->GetSessionManager()->SetTrackCfg(track);
            }
            answered = queries;
        });
        answer.start();
    }

    // Declared first so the settings sandbox is in place before any member reads QSettings, and is
    // removed last.
    CSettingsSandbox settings;
    CGuiSide gui;
    // Depends on gui, which is declared and built before it.
    CFakeEngine engine{gui};
    CBoxResponder boxes;
    TempDir work;
    TempDir logs;
    QTimer answer;
    // The one config object that the engine, the GUI side and the window all read.
    boost::shared_ptr<CVTXApplicationCfg> app{new CVTXApplicationCfg()};
    // Declared last, so it would be destroyed first even without the reset in the destructor.
    std::unique_ptr<CVTXBancoraMainWnd> window;
};

// What a second start of the program hands over.
void HandOver(CVTXBancoraMainWnd& window, const std::string& path)
{
    // The marker word and the path are joined with no separator between them.
    window.HandleMessageFromOtherInstance(QString::fromStdString("externalDnD" + path));
}

// A drag that enters the window and is dropped there.
void DragAndDrop(QWidget& target, const QMimeData& data)
{
    // Both events use the same point and copy action. The drop is sent whatever the window decided
    // about the enter event.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
}

// A track with the one marker "Witness" at 5 s, as the player reports it.
boost::shared_ptr<CVTXAudioTrackCfg> TrackWithOneMarker()
{
    // The marker is stored under key 1, the key that GetMarker(1) reads back in the tests.
    auto track = boost::make_shared<CVTXAudioTrackCfg>();
    track->setDefaults();
    auto marker = boost::make_shared<CVTXAudioMarkerCfg>();
    marker->setDefaults();
    marker->name = "Witness";
    marker->time = 5000;
    track->Markers().markers[1] = marker;
    return track;
}

// Keeps processing events while it polls. Returns false when the time runs out before done holds.
bool WaitFor(const std::function<bool()>& done, int ms) { return QTest::qWaitFor(done, ms); }

// Each path becomes a local file URL without any check that the file exists; the missing-file case
// depends on this.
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
    // Built without modules, since only the box texts are checked.
    CVTXBancoraMainWnd& w = Make(false);
    using Show = void (CVTXBancoraMainWnd::*)(int, double);
    const std::string disconnected = "An error occurred during the export, disc has been disconnected!";
    const std::string full = "An error occurred during the export, disc is full!";
    // Nothing tells the cause of a refused write: the text guesses none.
    const std::string cannotWrite = "An error occurred during the export, cannot write to an export file!";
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
    // Each case calls its member through the pointer with 0 as the first argument. Codes 1, 2 and
    // 3 pick the export texts, and any other code, including 1.5, gives the unspecified one. For
    // the recording error, 3 has no text of its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing first means each case counts only its own box.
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
    // Built without modules.
    Make(false);
    int shown = 0;
    bool passed = false;
    // The first box stays up until the second notice has come.
    SetBoxResponder([&shown, &passed](const sBoxRequest& request) {
        EXPECT_EQ(request.text, "Export in progress, please wait.");
        // Only the first box blocks; a second box, if one were shown, would return at once and
        // raise shown to 2.
        if (++shown == 1)
            EXPECT_TRUE(QTest::qWaitFor([&passed] { return passed; }, 10000));
        return int(QMessageBox::Ok);
    });
    window->ShowExportInProgressMessage();
    window->ShowExportInProgressMessage();
    // Each notice comes 100 ms later; a timer started after both fires after them.
    QTimer::singleShot(300, window.get(), [&passed] { passed = true; });
    EXPECT_TRUE(QTest::qWaitFor([&passed] { return passed; }, 10000));
    // Restores the default answering of boxes before the count is checked.
    SetBoxResponder(nullptr);
    EXPECT_EQ(shown, 1);
}

TEST_F(MainWindowFilesTest, ExportErrorsThatComeWhileTheirBoxIsUpShowNoOtherBox)
{
    // Built without modules.
    Make(false);
    int shown = 0;
    // More reports of the same run come while the first box is up.
    SetBoxResponder([&](const sBoxRequest&) {
        if (++shown == 1)
            for (int i = 0; i < 66; ++i)
                window->ShowLiveExportError(4, 3.0);
        return int(QMessageBox::Ok);
    });
    // Called synchronously: the responder runs, with its nested reports, before this call returns.
    window->ShowLiveExportError(4, 3.0);
    EXPECT_EQ(shown, 1);
    // A later run of errors gets its own box.
    window->ShowOfflineExportError(4, 2.0);
    SetBoxResponder(nullptr);
    // The offline error comes after the first box closed, so it is shown and the count reaches 2.
    EXPECT_EQ(shown, 2);
}

TEST_F(MainWindowFilesTest, OnlyOneOpenableDraggedFileIsAccepted)
{
    // Built without modules. The three files exist; "gone.wav" is never written.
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
    // Both events start unaccepted, so isAccepted shows only what the window decided. Acceptance
    // is expected only for one existing file with an audio extension; a missing ".wav" is refused
    // as well.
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
    // The dictation name holds a space. Since the script prints each argument on its own line, the
    // expected text also shows that the path went as one argument.
    CVTXBancoraMainWnd& w = Make(false);
    const std::string dss = work.file("Dictation 1.dss");
    WriteText(dss, "x");
    CFakeConverter converter("exit 0");

    // The "openFile" prefix is not the marker word, and the 400 ms wait gives time to show that it
    // starts nothing.
    w.HandleMessageFromOtherInstance(QString::fromStdString("openFile" + dss));
    QTest::qWait(400);
    EXPECT_EQ(converter.Arguments(), "") << "a message without the marker word is ignored";

    QElapsedTimer handed;
    handed.start();
    HandOver(w, dss);
    QTest::qWait(150);
    // The "not yet" check is made only when less than 190 ms have really passed. A slow machine
    // could otherwise have reached the open after the pause.
    if (handed.elapsed() < 190)  // a stalled machine may have waited past the pause
        EXPECT_EQ(converter.Arguments(), "") << "opened only after the pause";
    const std::string analysed = "analyze\n" + dss + "\n";
    EXPECT_TRUE(WaitFor([&] { return converter.Arguments() == analysed; }, 3000)) << converter.Arguments();

    // Removing the first run's record makes the next wait depend on a fresh run started by the
    // drop.
    fs::remove(QCoreApplication::applicationDirPath().toStdString() + "/Valtrane.args");
    DragAndDrop(w, *Urls({QString::fromStdString(dss)}));
    EXPECT_TRUE(WaitFor([&] { return converter.Arguments() == analysed; }, 3000)) << converter.Arguments();
}

TEST_F(MainWindowFilesTest, DictationAnalysisOpensTheImportDialogOrReportsTheFailure)
{
    // Built without modules.
    CVTXBancoraMainWnd& w = Make(false);
    const std::string dss = work.file("d.dss");
    WriteText(dss, "x");
    {
        // An empty body exits 0 and prints nothing, so the analysis returns no description. Both
        // the log and the box report "Unknown error".
        CFakeConverter converter("");
        HandOver(w, dss);
        EXPECT_TRUE(WaitFor([&] { return Logged("Import DSS/DS2 file failed", "Unknown error"); }, 3000));
        EXPECT_TRUE(Logged("Import DSS/DS2 file failed", dss));
        // Exactly one critical box is shown for the failed import.
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].icon, QMessageBox::Critical);
        EXPECT_EQ(boxes.Shown()[0].text, "Importing DSS/DS2 file failed with error:\nUnknown error");
        // The inner scope destroys this converter, releasing its lock, before the next one is
        // made. A second flock from this same process would otherwise wait forever.
        boxes.Clear();
    }
    // An encrypted dictation: the clerk's password goes to the conversion on its input.
    CVTXDSSFileDescConfig analysed;
    // The description printed here marks the dictation as encrypted, which makes the dialog take a
    // password.
    analysed.setDefaults();
    analysed.fileName = "d.dss";
    analysed.isEncrypted = true;
    std::string description;
    ASSERT_EQ(analysed.getDictionary()->SaveToString(description), 0);
    // The quoted heredoc stops the shell from expanding anything in the description. A convert
    // call reads one line of its input and appends it to the argument record.
    CFakeConverter converter("if [ \"$1\" = analyze ]; then cat <<'END'\n" + description +
                             "\nEND\nelse read line; echo \"input:[$line]\" >> \"$0.args\"; fi");
    QSignalSpy finished(&w, &CVTXBancoraMainWnd::ValtraneFinished);
    QString dialogName, target;
    bool autoStart = true;
    // The responder types the password, starts the conversion and waits for the finished signal
    // before it rejects, so the conversion ends while the dialog is still up.
    boxes.AnswerDialog([&](QDialog& dialog) {
        dialogName = dialog.objectName();
        auto& import = dynamic_cast<DSSDialog&>(dialog);
        autoStart = import.IsAutoStart();
        target = import.Form()->lineEdit_2->text();
        import.Form()->lineEdit_passwd->setText("tajne heslo");
        import.OnStartConversion();
        EXPECT_TRUE(WaitFor([&] { return !finished.isEmpty(); }, 5000));
        return int(QDialog::Rejected);
    });
    HandOver(w, dss);
    ASSERT_TRUE(WaitFor([&] { return dialogName == "DSSDlg"; }, 3000));
    // The dialog's target folder is the audio folder the fixture set.
    EXPECT_EQ(target, QString::fromStdString(work.path()));
    const std::string wav = QDir(target).filePath("d.wav").toStdString();
    // The output is the dictation's name with ".wav" in the target folder. The password is never
    // an argument: only the "passwordFromStdin" word is, and the password arrives on input.
    EXPECT_EQ(converter.Arguments(), "convert\n" + dss + "\n" + wav + "\npasswordFromStdin\ninput:[tajne heslo]\n");
    // Automatic start is off when the setting has not been written.
    EXPECT_FALSE(autoStart);

    // With the clerk's automatic import the dialog converts on its own.
    QSettings().setValue("AutoStartDSSImportEnabled", true);
    dialogName.clear();
    // The converter from above is still in scope and still answers the analysis.
    boxes.AnswerDialog([&](QDialog& dialog) {
        dialogName = dialog.objectName();
        autoStart = dynamic_cast<DSSDialog&>(dialog).IsAutoStart();
        return int(QDialog::Rejected);
    });
    HandOver(w, dss);
    ASSERT_TRUE(WaitFor([&] { return dialogName == "DSSDlg"; }, 3000));
    EXPECT_TRUE(autoStart);
}

// Without a converter the import dialog is told at once instead of waiting for an end that never comes.
TEST_F(MainWindowFilesTest, ConverterThatCannotStartEndsTheConversion)
{
    // The lock is held while no converter exists, so no parallel run can place one during this
    // test.
    CConverterPlace none;
    // Built without modules.
    CVTXBancoraMainWnd& w = Make(false);
    std::vector<std::pair<int, QString>> finished;
    QObject::connect(&w, &CVTXBancoraMainWnd::ValtraneFinished,
                     [&finished](int code, QString& text) { finished.emplace_back(code, text); });
    QStringList list{"in.dss", "out.wav"};
    w.StartDSSConversion(list);
    // The extra 50 ms after the first signal gives a second finished signal time to show up;
    // exactly one is expected.
    ASSERT_TRUE(WaitFor([&] { return !finished.empty(); }, 5000));
    QTest::qWait(50);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].first, -1);
    // The code is -1 and the text names the fixed path that could not be started.
    EXPECT_EQ(finished[0].second, "Cannot start the program: " + QCoreApplication::applicationDirPath() + "/Valtrane");
}

TEST_F(MainWindowFilesTest, ConverterLinesGiveProgressAndFailures)
{
    // Built without modules.
    CVTXBancoraMainWnd& w = Make(false);
    // Traced lines: "Progress:  42" gives 42 despite two spaces, 7 and 100 pass, and 101 and "x"
    // are dropped. "55 ERROR! ignored" gives 55 without failing. "some line" is ignored. "ERROR!
    // cannot decode" sends finished(-1, that line), and exit 1 then sends finished(1, "").
    CFakeConverter converter("printf 'Progress:  42\\nProgress: 7\\nProgress: 100\\nProgress: 101\\nProgress: x\\n"
                             "Progress: 55 ERROR! ignored\\nsome line\\nERROR! cannot decode\\n'\nexit 1");
    QSignalSpy progress(&w, &CVTXBancoraMainWnd::ValtraneProgress);
    std::vector<std::pair<int, QString>> finished;
    QObject::connect(&w, &CVTXBancoraMainWnd::ValtraneFinished,
                     [&finished](int code, QString& text) { finished.emplace_back(code, text); });
    QStringList list{"in.dss", "out.wav"};
    w.StartDSSConversion(list);
    // Two finished signals are expected: one for the error line and one for the exit.
    ASSERT_TRUE(WaitFor([&] { return finished.size() == 2u; }, 5000));
    std::vector<int> values;
    for (const auto& p : progress)
        values.push_back(p[0].toInt());
    EXPECT_EQ(values, (std::vector<int>{42, 7, 100, 55}));
    EXPECT_EQ(finished[0].first, -1);
    EXPECT_EQ(finished[0].second, "ERROR! cannot decode");
    EXPECT_EQ(finished[1].first, 1);
    EXPECT_EQ(finished[1].second, "");
    // With only two list entries the arguments are the word "convert" and the two paths, without
    // the password word.
    EXPECT_EQ(converter.Arguments(), "convert\nin.dss\nout.wav\n");
}

TEST_F(MainWindowFilesTest, PasswordGoesToTheConverterOnItsInputNeverAsAnArgument)
{
    // Built without modules.
    CVTXBancoraMainWnd& w = Make(false);
    CFakeConverter converter("read line; echo \"input:[$line]\" >> \"$0.args\"");
    QSignalSpy finished(&w, &CVTXBancoraMainWnd::ValtraneFinished);
    // A third entry "passwordFromStdin" makes the password go to the converter's input.
    QStringList list{"in.dss", "out.wav", "passwordFromStdin"};
    w.StartDSSConversion(list);
    ASSERT_TRUE(WaitFor([&] { return finished.size() == 1; }, 5000));
    // No password was typed, so the single line the script read is empty.
    EXPECT_EQ(converter.Arguments(), "convert\nin.dss\nout.wav\npasswordFromStdin\ninput:[]\n");
}

// The whole road of a password: typed into the import dialog of an encrypted
// dictation, handed to the converter on its input, never among its arguments.
TEST_F(MainWindowFilesTest, ImportDialogPasswordReachesTheConverterOnlyOnItsInput)
{
    // Built without modules.
    CVTXBancoraMainWnd& w = Make(false);
    const std::string dss = work.file("secret.dss");
    WriteText(dss, "x");
    CVTXDSSFileDescConfig analysed;
    analysed.setDefaults();
    analysed.fileName = "secret.dss";
    analysed.isEncrypted = true;
    std::string description;
    ASSERT_EQ(analysed.getDictionary()->SaveToString(description), 0);
    // Here a convert call reads its input line, prints an error with no newline and exits 1. Every
    // other call prints the encrypted description.
    CFakeConverter converter("if [ \"$1\" = convert ]; then read line; echo \"input:[$line]\" >> \"$0.args\"; "
                             "printf 'ERROR! Wrong Password'; exit 1; fi\ncat <<'END'\n" + description + "\nEND");
    const std::string folder = work.file("imports");
    bool failed = false;
    // Cancel answers the failure box, so the test goes on.
    boxes.Answer(QMessageBox::Cancel);
    // Fields are found by object name and the slot is called by name. The responder waits for the
    // failure box before it rejects the dialog.
    boxes.AnswerDialog([&](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("lineEdit_passwd")->setText("Tajne heslo");
        dialog.findChild<QLineEdit*>("lineEdit_2")->setText(QString::fromStdString(folder));
        QMetaObject::invokeMethod(&dialog, "OnStartConversion");
        failed = WaitFor([&] { return !boxes.Shown().empty(); }, 10000);
        return int(QDialog::Rejected);
    });
    HandOver(w, dss);
    ASSERT_TRUE(WaitFor([&] { return failed; }, 10000));
    // The output is "secret.wav" in the folder typed into the dialog, not in the audio folder.
    EXPECT_EQ(converter.Arguments(), "convert\n" + dss + "\n" + folder +
                                         "/secret.wav\npasswordFromStdin\ninput:[Tajne heslo]\n");
    // The error text without a trailing newline still becomes the box text.
    EXPECT_EQ(boxes.Shown()[0].text, "Importing DSS/DS2 file failed with error:\nERROR! Wrong Password");
}

TEST_F(MainWindowFilesTest, HangingConverterIsStoppedAfterThirtySeconds)
{
    // Built without modules.
    CVTXBancoraMainWnd& w = Make(false);
    const std::string dss = work.file("slow.dss");
    WriteText(dss, "x");
    // exec replaces the shell with sleep, so stopping that one process ends the script.
    CFakeConverter converter("exec sleep 120");
    QElapsedTimer took;
    took.start();
    HandOver(w, dss);
    // The 40 s wait covers the stop plus the failure that is then logged.
    ASSERT_TRUE(WaitFor([&] { return Logged("Import DSS/DS2 file failed", "Unknown error"); }, 40000));
    // The window is 29 to 39 s: the stop must not come early, and must come within about 9 s of
    // thirty.
    EXPECT_GE(took.elapsed(), 29000);
    EXPECT_LT(took.elapsed(), 39000);
}

TEST_F(MainWindowFilesTest, LogReaderGetsTheWritersFolderAndTheAddresses)
{
    // Built without modules, so the link page's addresses are empty.
    CVTXBancoraMainWnd& w = Make(false);
    w.GetLogMachine()->SetRoomName("Sal 2");
    // "%js%" in the folder is replaced by the room name, which is why the reader gets "logs/Sal
    // 2".
    w.GetLogMachine()->SetLogFolderAndLevel(logs.path() + "/%js%", 1);
    CLauncherRecorder launcher;
    w.ShowLogsInExternalApp();
    ASSERT_EQ(launcher.Starts().size(), 1u);
    // Program path, log folder, then two empty address arguments.
    const std::vector<std::string> expected{
        QCoreApplication::applicationDirPath().toStdString() + "/NotaviLogReader", logs.path() + "/Sal 2", "", ""};
    EXPECT_EQ(launcher.Starts()[0].argv, expected);
    EXPECT_TRUE(boxes.Shown().empty());

    // A launch result of -1 makes the start fail, and a critical box names the program.
    launcher.SetResult(-1);
    w.ShowLogsInExternalApp();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.Shown()[0].text.toStdString(), "Cannot start the program: " + expected[0]);
}

// With the link page the log reader also gets the unit's address and the backup recorder's that the unit named.
TEST_F(MainWindowFilesTest, LogReaderGetsTheLinkPagesAddresses)
{
    // Fully set up, so the preferences dialog and its network page exist.
    CVTXBancoraMainWnd& w = Make();
    CVTXHWNetworkPrefsDlg* page = w.GetPreferencesDialog()->networkPage;
    ASSERT_NE(page, nullptr);
    FakeHttpServer unit, recorder;
    // The unit's fake server answers "/backup/ip" with JSON that names the recorder server's
    // address.
    unit.Script("/backup/ip", QByteArray(R"({"ip":")") + recorder.Address().toUtf8() + "\"}");
    auto config = boost::make_shared<CVTXNetworkCfg>();
    config->serverIPAddress = "127.0.0.1";
    config->serverEnabled = true;
    page->Initialize(config);
    page->SetUnitHttpPort(unit.Port());
    page->AskKALXforBRIP();
    // The question is answered asynchronously, so the test waits until the page holds the
    // recorder's address.
    ASSERT_TRUE(WaitFor([&] { return page->GetBackupRecorderAddress() == recorder.Address(); }, 5000));

    CLauncherRecorder launcher;
    w.ShowLogsInExternalApp();
    ASSERT_EQ(launcher.Starts().size(), 1u);
    // The log folder is taken as the log machine reports it, followed by the unit's IP and the
    // recorder's address.
    const std::vector<std::string> expected{QCoreApplication::applicationDirPath().toStdString() + "/NotaviLogReader",
                                            w.GetLogMachine()->GetLogFolder(), "127.0.0.1",
                                            recorder.Address().toStdString()};
    EXPECT_EQ(launcher.Starts()[0].argv, expected);
}

TEST_F(MainWindowFilesTest, VideoLinkOpensOnlyWhenTheMachineNamesOne)
{
    // Built without modules.
    CVTXBancoraMainWnd& w = Make(false);
    CUrlOpenerRecorder opener;
    // With no value in the machine registry, nothing is opened.
    w.OpenVideosLink();
    EXPECT_TRUE(opener.Opened().empty());
    // After the value is written, exactly that URL is opened.
    settings.WriteMachineRegistry("[Software\\Veltrona\\Notavi KALX]\nVideosLink=https://videos.example/kalx\n");
    w.OpenVideosLink();
    ASSERT_EQ(opener.Opened().size(), 1u);
    EXPECT_EQ(opener.Opened()[0], QUrl("https://videos.example/kalx"));

    // The manual is not shipped: the entry opens the file the translation names beside the program.
    w.Form()->actionBancora_Manual->trigger();
    ASSERT_EQ(opener.Opened().size(), 2u);
    EXPECT_EQ(opener.Opened()[1],
              QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + "/Tribunex Manual en.pdf"));
}

TEST_F(MainWindowFilesTest, AboutShowsTheVersionAndOpensTheLicencePages)
{
    const QString program = QCoreApplication::applicationFilePath();
    CVTXBancoraAboutDlg about(nullptr, program, Qt::WindowFlags());
    // The date is the program file's modification date, in the system locale's long format.
    const QString date = QFileInfo(program).lastModified().date().toString(
        QLocale::system().dateFormat(QLocale::LongFormat));
    EXPECT_EQ(about.Form()->labelProgramVersion->text(), "Notavi KALX, Version: 4.0.0    " + date);
    // For a program that does not exist, the line keeps its trailing spaces and has no date.
    EXPECT_EQ(CVTXBancoraAboutDlg::VersionLine("/no/such/program"), "Notavi KALX, Version: 4.0.0    ");
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    EXPECT_EQ(about.windowTitle(), "About Notavi");

    CUrlOpenerRecorder opener;
    // The link text is ignored: each label opens its own local page beside the program.
    emit about.Form()->label_lgpl2->linkActivated("www");
    emit about.Form()->label_lgpl3->linkActivated("www");
    const QString dir = QCoreApplication::applicationDirPath();
    ASSERT_EQ(opener.Opened().size(), 2u);
    EXPECT_EQ(opener.Opened()[0], QUrl::fromLocalFile(dir + "/LGPL v 2.1.html"));
    EXPECT_EQ(opener.Opened()[1], QUrl::fromLocalFile(dir + "/LGPL v 3.html"));

    // The build puts both pages beside the program, made from the system's licence texts.
    const std::pair<const char*, const char*> pages[] = {{"/LGPL v 2.1.html", "Version 2.1, February 1999"},
                                                         {"/LGPL v 3.html", "Version 3, 29 June 2007"}};
    // The pages are read from the build's program folder macro, not from the test program's
    // folder.
    for (const auto& [page, version] : pages) {
        const std::string text = ReadText(std::string(KALX_PROGRAM_DIR) + page);
        EXPECT_NE(text.find("GNU LESSER GENERAL PUBLIC LICENSE"), std::string::npos) << page;
        EXPECT_NE(text.find(version), std::string::npos) << page;
    }
}

// ------------------------------------------------- files opened as sessions

TEST_F(MainWindowFilesTest, DroppedMonoWavOpensReadOnlyAndKeepsItsMarkersBeside)
{
    // Fully set up.
    CVTXBancoraMainWnd& w = Make();
    const std::string wav = work.file("Hearing 7.wav");
    WriteText(wav, "x");
    // The player answers with one channel, so the session is mono.
    AnswerTrackQueries(1);
    // As a stereo session would show them.
    const TrackControlMap strips = w.GetTrackControls();
    // Both strips start visible so that hiding strip 1 is the opened file's doing.
    strips.at(0)->show();
    strips.at(1)->show();
    QSignalSpy opened(&w, &CVTXBancoraMainWnd::SessionOpened);
    QElapsedTimer sinceDrop;
    sinceDrop.start();
    DragAndDrop(w, *Urls({QString::fromStdString(wav)}));
    // Right after the drop nothing is open yet, because the drop is handled after a pause.
    EXPECT_FALSE(w.IsSessionOpen());
    ASSERT_TRUE(WaitFor([&] { return w.IsSessionOpen(); }, 5000));
    EXPECT_GE(sinceDrop.elapsed(), 200) << "the drop is taken up only after its pause";
    ASSERT_EQ(opened.size(), 1);
    // SessionOpened is sent once, carrying true.
    EXPECT_TRUE(opened[0][0].toBool());
    EXPECT_TRUE(Logged("Audio File Opened", wav));
    // Read-only: nothing to save and nothing of its own to export.
    EXPECT_TRUE(w.IsReadOnlySession());
    for (QAction* action : {w.Form()->actionSave, w.Form()->actionSaveAs, w.Form()->actionExport})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    // Mono keeps strip 0 and hides strip 1.
    EXPECT_FALSE(strips.at(0)->isHidden());
    EXPECT_TRUE(strips.at(1)->isHidden());

    // A marker change is written beside the file.
    w.GetMarkersControl()->RefreshMarkerTable(TrackWithOneMarker());
    // The signal starts the write-back. It may finish later, so the file is polled for up to 2 s.
    emit w.GetMarkersControl()->MarkersUpdatedInExportedSession();
    // The marker file is the audio file's name with ".ntMarks" in place of ".wav", in the same
    // folder.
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
    // Made before the window so that every start from the window's creation on is recorded.
    CLauncherRecorder launcher;
    CVTXBancoraMainWnd& w = Make();
    const std::string wav = work.file("Hearing 8.wav");
    WriteText(wav, "x");
    // A stereo answer here.
    AnswerTrackQueries(2);
    w.OpenSessionFromAudioFile(QString::fromStdString(wav));
    ASSERT_TRUE(WaitFor([&] { return w.IsSessionOpen(); }, 5000));
    ASSERT_TRUE(w.IsReadOnlySession());

    // A default job, which the read-only session must still not hand to the exporter.
    auto job = boost::make_shared<CVTXBancoraExportFileCfg>();
    job->setDefaults();
    w.CloseSession(job);
    EXPECT_FALSE(w.IsSessionOpen());
    // No start may be of the exporter, whatever arguments it has.
    for (const auto& start : launcher.Starts())
        EXPECT_NE(fs::path(start.argv.at(0)).filename(), "NotaviExporter");
    // Any export job file found anywhere under the work folder fails the test with its path.
    for (QDirIterator it(QString::fromStdString(work.path()), {"*.exportCfg"}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        ADD_FAILURE() << it.next().toStdString();
}

TEST_F(MainWindowFilesTest, EachOpenedFileFixesTheWindowWidthAnew)
{
    // Fully set up, and shown so the window has a real size to fix.
    CVTXBancoraMainWnd& w = Make();
    AnswerTrackQueries(2);
    w.show();
    for (const char* name : {"Hearing 8.wav", "Hearing 9.wav"}) {
        const std::string wav = work.file(name);
        WriteText(wav, "x");
        // The opening ends after the player's answer, with events run meanwhile:
        // the flag is read as the window tells of the opened file.
        bool sizedWhenOpened = true;
        // The connection uses the window as context, and it is cut after each file. The second
        // pass's handler must not write through the first pass's local flag.
        const auto heard = QObject::connect(&w, &CVTXBancoraMainWnd::SessionOpened, &w, [&](bool open) {
            if (open)
                sizedWhenOpened = w.IsSized();
        });
        w.OpenSessionFromAudioFile(QString::fromStdString(wav));
        ASSERT_TRUE(WaitFor([&] { return w.IsSessionOpen(); }, 5000)) << name;
        QObject::disconnect(heard);
        // The flag must be cleared by opening the file; a width fixed for the last session would
        // otherwise stay.
        EXPECT_FALSE(sizedWhenOpened) << name << ": the last session's width would stay";
        w.updateWindowSize();
        EXPECT_TRUE(w.IsSized()) << name;
    }
    w.hide();
}

// The clerk must never believe markers were saved when they were not.
TEST_F(MainWindowFilesTest, MarkerWriteFailureIsReportedWithTheFile)
{
    // Fully set up.
    CVTXBancoraMainWnd& w = Make();
    const std::string wav = work.file("Hearing 8.wav");
    WriteText(wav, "x");
    // A folder where the marker file should be: unreadable and unwritable, even for root.
    fs::create_directories(work.file("Hearing 8.ntMarks"));
    AnswerTrackQueries(2);
    w.OpenSessionFromAudioFile(QString::fromStdString(wav));
    ASSERT_TRUE(WaitFor([&] { return w.IsSessionOpen(); }, 5000));
    boxes.Clear();
    // Called directly, so the box has been counted when the call returns.
    w.OnUpdateMarkersForExportedSession();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // The box text must name the marker file's full path.
    EXPECT_TRUE(boxes.Shown()[0].text.contains(QString::fromStdString(work.file("Hearing 8.ntMarks"))))
        << boxes.Shown()[0].text.toStdString();
}

// A file handed over by a second start or dropped while a session is open.
TEST_F(MainWindowFilesTest, AvoidDndConfirmDialogDecidesWhetherTheClerkIsAsked)
{
    // Fully set up; one file is opened first so that every case meets an open session.
    CVTXBancoraMainWnd& w = Make();
    AnswerTrackQueries(2);
    const std::string first = work.file("one.wav");
    WriteText(first, "x");
    w.OpenSessionFromAudioFile(QString::fromStdString(first));
    ASSERT_TRUE(WaitFor([&] { return w.IsSessionOpen(); }, 5000));

    // Both functions outlive the cases array, which holds only references to them.
    const std::function<void(const std::string&)> handOver = [&w](const std::string& path) { HandOver(w, path); };
    const std::function<void(const std::string&)> drop = [&w](const std::string& path) {
        DragAndDrop(w, *Urls({QString::fromStdString(path)}));
    };
    struct Case {
        const char* what;
        const std::function<void(const std::string&)>& give;
        bool avoid;
    } cases[] = {
        {"handed over, asked", handOver, false},
        {"handed over, not asked", handOver, true},
        {"dropped, asked", drop, false},
        {"dropped, not asked", drop, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new name for each case, so Logged finds this case's file and not an earlier one.
        const std::string next = work.file("next " + std::to_string(++n) + ".wav");
        WriteText(next, "x");
        QSettings().setValue("AvoidDndConfirmDialog", c.avoid);
        boxes.Clear();
        // Answering No when asked keeps the open session.
        if (!c.avoid)
            boxes.Answer(QMessageBox::No);
        c.give(next);
        if (c.avoid) {
            // Without the question, the file opens and no box is shown.
            EXPECT_TRUE(WaitFor([&] { return Logged("Audio File Opened", next); }, 3000));
            EXPECT_TRUE(boxes.Shown().empty());
        } else {
            ASSERT_TRUE(WaitFor([&] { return !boxes.Shown().empty(); }, 3000));
            ASSERT_EQ(boxes.Shown().size(), 1u);
            EXPECT_EQ(boxes.Shown()[0].text, "Session is opened. Are you sure to close it and open the new one?");
            // Waits 250 ms, past the pause, before checking that the file did not open.
            QTest::qWait(250);
            EXPECT_FALSE(Logged("Audio File Opened", next)) << "No keeps the open session";
        }
        // In every case a session stays open: either the old one or the new one.
        EXPECT_TRUE(w.IsSessionOpen());
    }
}

// "<folder>/<name>.ntSingleFile" and "<folder>/<name>.ntMMono" without markers, and the
// marker page beside them.
void WriteExportPair(const std::string& folder, const std::string& name)
{
    // Writes the audio file, then two identical descriptions that name it with 2 channels and no
    // markers. An ASSERT here ends only this helper; the calling test goes on.
    fs::create_directories(folder);
    WriteText(folder + "/" + name + ".wav", "x");
    for (const char* suffix : {".ntSingleFile", ".ntMMono"}) {
        CVTXExportedSessionDesc description;
        description.setDefaults();
        description.files = {name + ".wav"};
        description.filesChannels = {2};
        description.SessionProperties().sessionName = name;
        ASSERT_EQ(description.getDictionary()->SaveToFile(folder + "/" + name + suffix), 0);
    }
    // "old page" lets the test see that the page was rewritten.
    WriteText(folder + "/" + name + ".html", "old page");
}

TEST_F(MainWindowFilesTest, MarkerChangeInAnExportRewritesDescriptionPageAndTwin)
{
    // Fully set up.
    CVTXBancoraMainWnd& w = Make();
    AnswerTrackQueries(2);
    // Whichever of the two is opened, the other is its twin.
    for (const std::string opened : {".ntSingleFile", ".ntMMono"}) {
        SCOPED_TRACE(opened);
        const std::string folder = work.file("Case" + opened);
        WriteExportPair(folder, "Case 5");
        w.OpenSessionFromExport(QString::fromStdString(folder + "/Case 5" + opened));
        ASSERT_TRUE(WaitFor([&] { return w.IsSessionOpen(); }, 5000));
        EXPECT_TRUE(Logged("Exported Session Opened", folder + "/Case 5" + opened));

        w.GetMarkersControl()->RefreshMarkerTable(TrackWithOneMarker());
        // Called directly. Both descriptions and the page must hold the marker when it returns.
        w.OnUpdateMarkersForExportedSession();
        for (const char* suffix : {".ntSingleFile", ".ntMMono"}) {
            SCOPED_TRACE(suffix);
            CVTXExportedSessionDesc written;
            ASSERT_EQ(written.getDictionary()->LoadFromFile(folder + "/Case 5" + suffix), 0);
            ASSERT_EQ(written.Markers().markers.size(), 1u);
            EXPECT_EQ(written.Markers().GetMarker(1)->name, "Witness");
        }
        // The page was rewritten and now holds the marker's name.
        EXPECT_NE(ReadText(folder + "/Case 5.html"), "old page");
        EXPECT_NE(ReadText(folder + "/Case 5.html").find("Witness"), std::string::npos);
        // A write-back that works shows no box.
        EXPECT_TRUE(boxes.Shown().empty());
    }
}

// Each file of an export that keeps the markers: one that cannot take them is named to the clerk.
TEST_F(MainWindowFilesTest, MarkerWriteFailureInAnExportNamesTheFile)
{
    // Fully set up.
    CVTXBancoraMainWnd& w = Make();
    AnswerTrackQueries(2);
    // A folder where a file should be cannot be written, even by root.
    const auto replaceByFolder = [](const std::string& path) {
        fs::remove(path);
        fs::create_directories(path);
    };
    struct Case {
        const char* spoiled;
        std::function<void(const std::string&)> spoil;
    } cases[] = {
        {".ntSingleFile", replaceByFolder},
        {".html", replaceByFolder},
        {".ntMMono", [](const std::string& path) { WriteText(path, "not a description"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spoiled);
        const std::string folder = work.file(std::string("Spoiled") + c.spoiled);
        WriteExportPair(folder, "Case 6");
        // The ".ntSingleFile" is always opened, so ".ntMMono" is its twin.
        w.OpenSessionFromExport(QString::fromStdString(folder + "/Case 6.ntSingleFile"));
        ASSERT_TRUE(WaitFor([&] { return w.IsSessionOpen(); }, 5000));
        const std::string spoiled = folder + "/Case 6" + c.spoiled;
        // The file is spoiled after opening, so the open works and only the write-back fails.
        c.spoil(spoiled);
        boxes.Clear();
        w.GetMarkersControl()->RefreshMarkerTable(TrackWithOneMarker());
        w.OnUpdateMarkersForExportedSession();
        // Exactly one critical box, naming the spoiled file's path.
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].icon, QMessageBox::Critical);
        EXPECT_TRUE(boxes.Shown()[0].text.contains(QString::fromStdString(spoiled)))
            << boxes.Shown()[0].text.toStdString();
    }
}

// ------------------------------------------------------------ export command

// The recorder as the engine reports it: parameter 0 is its state.
class CRecorderState : public CVTXModule {
public:
    // A module at the recorder's address on the engine connection by default; a player's address
    // can be passed instead.
    CRecorderState(boost::shared_ptr<IVTXController> controller, double value,
                   const std::string& address = MakeEffectModuleAddress(0, 1))
        : CVTXModule(std::move(controller), address, kEngineConnection), m_value(value)
    {
    }
    ~CRecorderState() override { Shutdown(); }
    int Initialize(CVTXSerializablePtr) override { return 0; }
    int ApplyConfig(CVTXSerializablePtr) override { return 0; }
    // The value is written for any index, but only index 0 returns 0; every other index returns 1.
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
    // Writes little-endian integers. The header gives a RIFF size of 36 plus the data, a 16-byte
    // fmt chunk, PCM format 1, one channel, 48000 Hz, 96000 bytes per second, 2-byte frames and 16
    // bits. For example, 480 frames give 960 data bytes, a RIFF size of 996 and 10 ms of audio.
    auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    const std::uint32_t bytes = frames * 2;
    WriteText(path, "RIFF" + u32(36 + bytes) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(48000) + u32(96000) +
                        u16(2) + u16(16) + "data" + u32(bytes) + std::string(bytes, '\0'));
}

class ExportCommandTest : public MainWindowFilesTest {
protected:
    // A created session, open in the window, with `frames` recorded.
    void OpenRecordedSession(std::uint32_t frames, const std::string& name = "N")
    {
        // Standard setups and a stored state with room, export rate position and password, then a
        // created session and its audio file.
        app->Preferences().TwoSetups().SetStandardSetups();
        CVTXBancoraStateCfg state;
        state.setDefaults();
        state.roomName = "Sal 3";
        // As installed: the position of "48 kHz" in the export page's list.
        state.exportSampleRate = 1;
        // A 64-character password that must never reach the export job.
        state.password = std::string(64, 'a');
        StoreBancoraState(state, app->Preferences().ApplicationState());
        CVTXSessionPropertiesCfg properties;
        properties.setDefaults();
        properties.sessionName = name;
        properties.author = "Clerk";
        ASSERT_EQ(window->GetSessionManager()->CreateSession(properties), 0);
        WriteWav(AudioFile(name), frames);
        // Marks the session as open without going through the player.
        window->SetSessionOpened(true);
        // Clearing the engine's messages makes DriverEvents count only what the command under test
        // sends.
        engine.Clear();
    }
    std::string AudioFile(const std::string& name = "N") const
    {
        // The audio file is "<name>.w64" in the session's audio folder, whatever WriteWav puts in
        // it.
        return window->GetSessionManager()->GetAudioFolderPath().toStdString() + "/" + name + ".w64";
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
    // Fully set up, with 0 frames: the empty audio file is refused before the driver is touched.
    CVTXBancoraMainWnd& w = Make();
    OpenRecordedSession(0);
    w.ShowExportDialog();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "There is no audio to export, the session audio file is empty.");
    EXPECT_TRUE(DriverEvents().empty());

    boxes.Clear();
    // With audio present, the refusal now comes from the recorder's state.
    WriteWav(AudioFile(), 480);
    const std::string mainFile = w.GetSessionManager()->GetSessionMainFilePath().toStdString();
    fs::remove(mainFile);
    // The recorder module reports its state for as long as it exists.
    CRecorderState recording(engine.Controller(), ValueToNormalized(2.0, 3, 0.0, 2.0));
    w.ShowExportDialog();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Recording in progress, cannot start export.");
    EXPECT_EQ(boxes.Shown()[0].icon, QMessageBox::Information);
    // The missing main file reappears, so the session is saved before the refusal.
    EXPECT_TRUE(fs::exists(mainFile)) << "the session is saved first";
    EXPECT_TRUE(DriverEvents().empty()) << "the driver keeps running";
}

TEST_F(ExportCommandTest, CancelRestartsTheDriverAcceptLeavesItStopped)
{
    // Fully set up, with 480 frames so the export page opens.
    CVTXBancoraMainWnd& w = Make();
    OpenRecordedSession(480);
    QString title;
    boxes.AnswerDialog([&title](QDialog& dialog) {
        title = dialog.metaObject()->className();
        return int(QDialog::Rejected);
    });
    w.ShowExportDialog();
    EXPECT_EQ(title, "Veltrix::CVTXExportPrefsDlg");
    // Rejecting the page stops the driver and then starts it again, exactly once each.
    EXPECT_EQ(DriverEvents(), (std::vector<std::string>{"DriverStop", "DriverStart"}));
    EXPECT_TRUE(w.IsSessionOpen());

    // Clears so the accept pass counts only its own events.
    engine.Clear();
    boxes.AnswerDialog([](QDialog&) { return int(QDialog::Accepted); });
    w.ShowExportDialog();
    // Closing the session for the export may stop the driver again; nothing starts it.
    const auto events = DriverEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "DriverStop");
    EXPECT_EQ(std::count(events.begin(), events.end(), "DriverStart"), 0);
}

// Ctrl+E, as the File menu shows it, opens the export dialog of the open
// session with the focus on the session's name, under X as on the clerk's
// desktop (there the name field took Ctrl+E to the end of its line).
TEST_F(ExportCommandTest, CtrlEOpensTheExportDialog)
{
    // When the helper answers true, this run ends at once.
    if (ShellTest::RerunUnderX("ExportCommandTest.CtrlEOpensTheExportDialog"))
        return;
    CVTXBancoraMainWnd& w = Make();
    OpenRecordedSession(480);
    QString title;
    boxes.AnswerDialog([&title](QDialog& dialog) {
        title = dialog.metaObject()->className();
        return int(QDialog::Rejected);
    });
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Makes the window active so the key click goes through the window's shortcuts.
    QApplication::setActiveWindow(&w);
    QLineEdit* name = w.GetTransportControl()->GetSessionNameField();
    name->setFocus();
    // The click is sent to the name field that has the focus, not to the window.
    QTest::keyClick(name, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(title, "Veltrix::CVTXExportPrefsDlg");
}

// The export description as the exporter gets it, for each way "Force Render" comes about.
TEST_F(ExportCommandTest, AcceptHandsTheClosedSessionToTheExporter)
{
    // Fully set up.
    CVTXBancoraMainWnd& w = Make();
    // The start links the recorded time to closing.
    ASSERT_EQ(w.ApplyConfig(app), 0);
    // Lives across all cases, so its starts add up from case to case.
    CLauncherRecorder launcher;
    struct Case {
        const char* name;
        bool levelsChanged;
        bool forceRenderChecked;
        bool forceRender;
    } cases[] = {
        {"E1", false, false, false},
        {"E2", true, false, true},
        // The levels change went with the last export.
        {"E3", false, false, false},
        {"E4", false, true, true},
    };
    // E2's levels change forces a render; E3, after that change went with E2's export, does not.
    // E4 forces it through the check box.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenRecordedSession(480, c.name);
        // The recorder reports 3 s recorded.
        w.GetTransportControl()->SessionOpen(true);
        // The existing note gives the resulting time of 3 s, which the job's end and length below
        // check.
        w.GetTransportControl()->SetRecordParameter(1, 3.0 / 9007199254740992.0);
        if (c.levelsChanged) {
            // Accepting the levels dialog counts as a change of levels.
            boxes.AnswerDialog([](QDialog& levels) {
                levels.accept();
                return levels.result();
            });
            w.ShowExportLevelsDialog();
        }
        bool accepted = false;
        boxes.AnswerDialog([&](QDialog& dialog) {
            auto& prefs = dynamic_cast<CVTXExportPrefsDlg&>(dialog);
            // The check box is set before accepting; the job's flag may still come from a levels
            // change.
            prefs.Form()->checkBox_ForceRender->setChecked(c.forceRenderChecked);
            prefs.accept();
            accepted = prefs.result() == QDialog::Accepted;
            return prefs.result();
        });
        engine.Clear();
        w.ShowExportDialog();
        ASSERT_TRUE(accepted);
        // Accepting the page closes the session.
        EXPECT_FALSE(w.IsSessionOpen());
        const auto events = DriverEvents();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front(), "DriverStop");
        EXPECT_EQ(std::count(events.begin(), events.end(), "DriverStart"), 0);

        const std::string exporter = QCoreApplication::applicationDirPath().toStdString() + "/NotaviExporter";
        std::vector<std::vector<std::string>> exporterStarts;
        for (const auto& start : launcher.Starts())
            if (!start.argv.empty() && start.argv[0] == exporter)
                exporterStarts.push_back(start.argv);
        // One exporter start per accepted export so far: for example, the third case expects 3.
        ASSERT_EQ(exporterStarts.size(), std::size_t(&c - cases) + 1);
        const std::vector<std::string>& argv = exporterStarts.back();
        ASSERT_EQ(argv.size(), 2u);
        // The job file is named after the session, and it is the only argument.
        EXPECT_EQ(fs::path(argv[1]).filename(), std::string(c.name) + ".exportCfg");
        CVTXBancoraExportFileCfg job;
        job.setDefaults();
        ASSERT_EQ(job.getDictionary()->LoadFromFile(argv[1]), 0);
        // The state's password is cleared in the job, and the room name stays.
        EXPECT_EQ(job.Settings().password, "");
        EXPECT_EQ(job.Settings().roomName, "Sal 3");
        EXPECT_EQ(bool(job.forceRender), c.forceRender);
        EXPECT_DOUBLE_EQ(double(job.exportStartPos), 0.0);
        EXPECT_DOUBLE_EQ(double(job.exportEndPos), 3.0);
        EXPECT_DOUBLE_EQ(double(job.trackLength), 3.0);
    }
}

// The start and end chosen on the export page reach the exporter's job;
// sliders at their ends mean the whole recording, to its last fraction.
TEST_F(ExportCommandTest, TheChosenRangeReachesTheExportJob)
{
    // Fully set up.
    CVTXBancoraMainWnd& w = Make();
    ASSERT_EQ(w.ApplyConfig(app), 0);
    CLauncherRecorder launcher;
    struct Case {
        const char* name;
        int startStep, endStep;  // -1: the slider's end
        double start, end;
    } cases[] = {{"R1", 5, 20, 0.5, 2.0}, {"R2", 0, -1, 0.0, 3.05}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenRecordedSession(480, c.name);
        w.GetTransportControl()->SessionOpen(true);
        w.GetTransportControl()->SetRecordParameter(1, 3.05 / 9007199254740992.0);
        boxes.AnswerDialog([&](QDialog& dialog) {
            auto& prefs = dynamic_cast<CVTXExportPrefsDlg&>(dialog);
            prefs.Form()->horizontalSliderStart->setValue(c.startStep);
            // -1 in the table means the slider's own maximum.
            prefs.Form()->horizontalSliderEnd->setValue(c.endStep < 0 ? prefs.Form()->horizontalSliderEnd->maximum()
                                                                        : c.endStep);
            prefs.accept();
            return prefs.result();
        });
        w.ShowExportDialog();
        // The last start is this case's exporter launch, because the launcher keeps earlier cases'
        // starts.
        const auto starts = launcher.Starts();
        ASSERT_FALSE(starts.empty());
        const auto argv = starts.back().argv;
        ASSERT_EQ(argv.size(), 2u);
        CVTXBancoraExportFileCfg job;
        job.setDefaults();
        ASSERT_EQ(job.getDictionary()->LoadFromFile(argv[1]), 0);
        EXPECT_NEAR(double(job.exportStartPos), c.start, 1e-9);
        EXPECT_NEAR(double(job.exportEndPos), c.end, 1e-9);
        EXPECT_NEAR(double(job.trackLength), 3.05, 1e-9);
    }
}

// "No" to the playback question after the export page was accepted keeps the
// session: its driver runs again and no export starts.
TEST_F(ExportCommandTest, RefusedCloseAfterTheExportPageRestartsTheDriver)
{
    // Fully set up.
    CVTXBancoraMainWnd& w = Make();
    CLauncherRecorder launcher;
    OpenRecordedSession(480);
    // The module sits at the player's address and reports the player's state, so a close after the
    // page asks about playback.
    CRecorderState player(engine.Controller(), ValueToNormalized(2.0, 3, 0.0, 2.0), MakeEffectModuleAddress(1, 0));
    boxes.AnswerDialog([](QDialog&) { return int(QDialog::Accepted); });
    // No answers that question, so the session stays open.
    boxes.Answer(QMessageBox::No);
    w.ShowExportDialog();
    EXPECT_TRUE(w.IsSessionOpen());
    EXPECT_TRUE(launcher.Starts().empty());
    const auto events = DriverEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "DriverStop");
    // The driver is stopped first and started again last; no exporter is launched.
    EXPECT_EQ(events.back(), "DriverStart");
}

}  // namespace
