// The exporter program's export and burn jobs: the check of exports already
// there, the end of an export (log, result marker, report), burn-only jobs
// with the real xorriso (Cancel included), and one whole offline render of a
// small session by the real program, its window on a virtual X display,
// checked with outside tools.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThreadPool>
#include <QTranslator>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <limits>
#include <set>
#include <sstream>

#include <boost/make_shared.hpp>

#include "ExporterSessionManager.h"
#include "GuiFixtures.h"
#include "OwnProcesses.h"
#include "VTXMp3File.h"
#include "NotaviExporter.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXBancoraExportDlg.h"
#include "VTXBancoraJobCfg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXDiscImage.h"
#include "VTXProcessUtils.h"
#include "VTXProgramCfg.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;
namespace fs = std::filesystem;

// Outside any namespace: the resources' functions are global.
static void InitExporterTranslations() { Q_INIT_RESOURCE(NotaviExporterLib_translations); }

namespace {

// Reads the whole file as raw bytes by streaming its buffer into a string. A path that cannot be
// opened gives an empty string, so the callers' find() checks then report npos instead of
// throwing.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A plist file's text without the layout between its elements.
std::string ReadPlist(const std::string& path)
{
    // Any whitespace run between '>' and '<' is removed. For example "<key>A</key>\n
    // <string>B</string>" becomes "<key>A</key><string>B</string>", which lets callers look for a
    // key and its value as one adjacent string whatever the indentation. Whitespace inside element
    // text is kept.
    return QString::fromStdString(ReadText(path)).replace(QRegularExpression(">\\s+<"), "><").toStdString();
}

// Runs the program with a 120000 ms limit and returns what RunAndCapture captured. The exit code
// starts at -1 and is handed back only when `code` is non-null. Many callers ignore both and only
// look at the files the tool wrote.
std::string Tool(const std::string& program, const std::vector<std::string>& arguments, int* code = nullptr)
{
    std::string output;
    int exitCode = -1;
    RunAndCapture(program, arguments, 120000, output, &exitCode);
    if (code)
        *code = exitCode;
    return output;
}

// The session manager with a session folder of its own making.
class CTestSessionManager : public CVTXExporterSessionManager {
public:
    using CVTXExporterSessionManager::CVTXExporterSessionManager;
    // The protected fields are set first, so the CreateSessionFolders call at the end runs with
    // this working folder, session name and channel count.
    void MakeSession(const std::string& working, const QString& name, int channels)
    {
        SetWorkingFolder(QString::fromStdString(working));
        m_sessionName = name;
        m_channelCount = channels;
        m_closePauseMs = 0;
        CreateSessionFolders(false);
    }
    // The channel labels of the mono exports come from this program.
    void UseProgram(const CVTXProgramCfg* program) { m_programBeingBuilt = program; }
};

// A session "Case 12" with two channels, made by the sessions code; its main
// file is the program the session manager builds for it.
std::string MakeCaseSession(CTestSessionManager& manager, const std::string& working,
                            boost::shared_ptr<CVTXProgramCfg>* programOut = nullptr)
{
    // Makes a two-channel session folder named "Case 12" in `working`; the properties below
    // describe the same name.
    manager.MakeSession(working, "Case 12", 2);
    CVTXSessionPropertiesCfg properties;
    properties.setDefaults();
    properties.sessionName = "Case 12";
    properties.author = "Clerk";
    properties.transcriptionEnabled = false;
    // The program the manager builds from these properties is saved as the session's main file.
    // Its path is always "<working>/Case 12/Case 12.ntJednani", which later tests rebuild by hand.
    const auto program = manager.BuildSessionProgram(properties);
    const std::string main = working + "/Case 12/Case 12.ntJednani";
    program->getDictionary()->SaveToFile(main);
    if (programOut)
        *programOut = program;
    return main;
}

// The number of different colours in the picture, counted up to `cap`.
int ColoursIn(const QImage& picture, int cap)
{
    // Both loops stop once `cap` colours are found, so the result never exceeds `cap`. A
    // one-colour picture gives 1, and any picture with three or more colours gives exactly 3 when
    // cap is 3.
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height() && int(colours.size()) < cap; ++y)
        for (int x = 0; x < picture.width() && int(colours.size()) < cap; ++x)
            colours.insert(picture.pixel(x, y));
    return int(colours.size());
}

double Mp3Duration(const std::string& path)
{
    // The length is measured with the program's own MP3 reader, at 44100 and 1024. A zero return
    // from Open counts as success and yields the duration it stored in the track. Any other return
    // gives -1, which no real duration equals.
    auto track = boost::make_shared<CVTXAudioTrackCfg>();
    track->path = path;
    CVTXMp3File reader(track, 44100.0, 1024);
    return reader.Open(1, 0, true) == 0 ? double(track->duration) : -1.0;
}

// ---------------------------------------------------- existing exports

class ExistingExports : public ::testing::Test {
protected:
    // m_manager is built from m_gui's controller. This works only because m_sandbox and m_gui are
    // declared above m_manager and so are constructed before it.
    ExistingExports() : m_manager(m_gui.Controller())
    {
        m_working = m_sandbox.Root() + "/sessions";
        fs::create_directories(m_working);
        // The program is kept so that UseProgram and ChannelFileLabelsOf can name the mono
        // exports.
        MakeCaseSession(m_manager, m_working, &m_program);
        m_manager.UseProgram(m_program.get());
        m_export = m_working + "/Case 12/Export/";
        // Two seconds of tone as WAV, and as stereo and mono MP3 made by lame.
        m_wav = m_sandbox.Root() + "/tone.wav";
        // Two seconds of a 1 kHz sine: stereo, 16 bit, 44100 Hz.
        Tool("/usr/bin/sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", m_wav, "synth", "2", "sine", "1000"});
        m_mp3 = m_sandbox.Root() + "/tone.mp3";
        Tool("/usr/bin/lame", {"--quiet", "--cbr", "-b", "128", "-m", "s", m_wav, m_mp3});
        // The reader's measured length, not the nominal 2 s, is the reference the duration cases
        // add to and subtract from.
        m_real = Mp3Duration(m_mp3);
        m_task = boost::make_shared<CVTXBancoraExportFileCfg>();
        m_task->setDefaults();
    }

    CSettingsSandbox m_sandbox;
    CGuiSide m_gui;
    CTestSessionManager m_manager;
    boost::shared_ptr<CVTXProgramCfg> m_program;
    std::string m_working, m_export, m_wav, m_mp3;
    double m_real = 0.0;
    boost::shared_ptr<CVTXBancoraExportFileCfg> m_task;
};

// Each case puts something, or nothing, at the stereo export's path and sets the task's length. It
// then expects VerifyRenderedFiles to say whether a render is needed and to give at most one
// failure line.
TEST_F(ExistingExports, StereoFileTable)
{
    // Guards that sox and lame produced a usable file; otherwise every duration case below would
    // be meaningless.
    ASSERT_GT(m_real, 1.9);
    const std::string stereo = m_export + "Case 12.mp3";
    // "6.0 s short" exactly, whatever the rounding of the sum.
    double sixShort = m_real + 6.0;
    // m_real + 6.0 can round down, so that subtracting 6.0 again gives less than m_real. Each
    // nextafter step raises the sum by one ulp until the difference is at least 6.0, so the case
    // sits on the 6.0 s boundary and not just under it.
    while (sixShort - 6.0 < m_real)
        sixShort = std::nextafter(sixShort, 1e9);

    struct Case {
        const char* name;
        std::function<void()> make;
        double trackLength;
        bool renderNeeded;
        QString line;  // pattern of the one failure line; empty: none
    };
    // The sandbox path is escaped because it holds at least a space and a '.', and may hold other
    // regex metacharacters.
    const QString path = QRegularExpression::escape(QString::fromStdString(stereo));
    const std::vector<Case> cases = {
        {"5.9 s short", [&] { fs::copy_file(m_mp3, stereo); }, m_real + 5.9, false, ""},
        {"5.9 s long", [&] { fs::copy_file(m_mp3, stereo); }, m_real - 5.9, false, ""},
        {"6.0 s short", [&] { fs::copy_file(m_mp3, stereo); }, sixShort, true,
         "^Stereo file: " + path +
             " Wrong duration: [0-9.]+ real vs [0-9.]+ estimated; [0-9]+, 44100, 2, 128$"},
        {"missing", [] {}, m_real, true, "^Stereo file: " + path + " Does not exist$"},
        {"a folder", [&] { fs::create_directory(stereo); }, m_real, true, "^Stereo file: " + path + " Does not exist$"},
        {"garbage", [&] { std::ofstream(stereo) << std::string(5000, 'x'); }, m_real, true,
         "^Stereo file: " + path + " Exists but can not read it$"},
    };
    // The cases place the tolerance between 5.9 s and 6.0 s in both directions. A folder at the
    // file's path counts as "Does not exist", and 5000 bytes of 'x' count as existing but
    // unreadable.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, whether a file or a folder, before this case makes
        // its own.
        fs::remove_all(stereo);
        c.make();
        m_task->trackLength = c.trackLength;
        // A fresh list per case, so a failure line from an earlier case cannot be counted here.
        QStringList failures;
        EXPECT_EQ(m_manager.VerifyRenderedFiles(m_task, failures), c.renderNeeded);
        if (c.line.isEmpty()) {
            EXPECT_TRUE(failures.isEmpty()) << failures.join("|").toStdString();
        } else {
            ASSERT_EQ(failures.size(), 1) << failures.join("|").toStdString();
            EXPECT_TRUE(QRegularExpression(c.line).match(failures[0]).hasMatch()) << failures[0].toStdString();
        }
    }
}

// The 12 s stereo file passes because trackLength is set to its own measured length. The mono
// files then cover three outcomes: unreadable bytes, a 2 s file against a 12 s track, and missing.
TEST_F(ExistingExports, MonoFilesCountOnlyWithTheFourTrackExportAndEachGetsItsLine)
{
    // A stereo file of 12 s that passes; the mono files are not there or wrong.
    const std::string longWav = m_sandbox.Root() + "/long.wav";
    Tool("/usr/bin/sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", longWav, "synth", "12", "sine", "1000"});
    Tool("/usr/bin/lame", {"--quiet", "--cbr", "-b", "128", "-m", "s", longWav, m_export + "Case 12.mp3"});
    m_task->trackLength = Mp3Duration(m_export + "Case 12.mp3");
    const auto labels = ChannelFileLabelsOf(m_program.get());
    // Four labels are expected even though the session has two channels; the mono lines below come
    // one per label, in label order.
    ASSERT_EQ(labels.size(), 4u);
    std::ofstream(m_export + labels[0] + ".mp3") << std::string(3000, 'x');
    fs::copy_file(m_mp3, m_export + labels[1] + ".mp3");

    m_task->Settings().export4TSubmix = false;
    QStringList failures;
    // With the four-track export off, the mono files are not looked at, so their bad state neither
    // asks for a render nor adds lines.
    EXPECT_FALSE(m_manager.VerifyRenderedFiles(m_task, failures)) << failures.join("|").toStdString();
    EXPECT_TRUE(failures.isEmpty());

    m_task->Settings().export4TSubmix = true;
    // `failures` is not cleared between the two calls; it is still empty from the first, so all
    // four lines come from this call.
    EXPECT_TRUE(m_manager.VerifyRenderedFiles(m_task, failures));
    ASSERT_EQ(failures.size(), 4) << failures.join("|").toStdString();
    EXPECT_EQ(failures[0].toStdString(), "Mono file: " + m_export + labels[0] + ".mp3 Exists but can not read it");
    // No ": " after "Wrong duration" in a mono line.
    EXPECT_TRUE(QRegularExpression("^Mono file: .*" + QRegularExpression::escape(QString::fromStdString(labels[1])) +
                                   "\\.mp3 Wrong duration[0-9.]+ real vs [0-9.]+ estimated; [0-9]+, 44100, 2, 128$")
                    .match(failures[1])
                    .hasMatch())
        << failures[1].toStdString();
    EXPECT_EQ(failures[2].toStdString(), "Mono file: " + m_export + labels[2] + ".mp3 Does not exist");
    EXPECT_EQ(failures[3].toStdString(), "Mono file: " + m_export + labels[3] + ".mp3 Does not exist");
}

// GetExportPhases plans the phase ids and may clear the caller's `rendered` flag. Phase 0 appears
// only when the render cannot be skipped. Phases 3 and 4 appear in every case because the ISO and
// burn settings are on.
TEST_F(ExistingExports, PhasePlanLeavesTheRenderOutOnlyForPassingFilesWithTheFlagSet)
{
    fs::copy_file(m_mp3, m_export + "Case 12.mp3");
    m_task->trackLength = m_real;
    m_task->Settings().stereoSubmixCreateISO = true;
    m_task->Settings().stereoSubmixBurnIt = true;
    struct Case {
        bool flagIn;
        bool filePasses;
        bool flagOut;
        bool phase0;
    };
    for (const Case& c : {Case{true, true, true, false}, Case{false, true, false, true}, Case{true, false, false, true},
                          Case{false, false, false, true}}) {
        SCOPED_TRACE(std::to_string(c.flagIn) + std::to_string(c.filePasses));
        // A track 20 s longer than the file is well past the 6 s tolerance shown above, so the
        // file fails.
        m_task->trackLength = c.filePasses ? m_real : m_real + 20.0;
        // The flag goes in as the case says and comes out true only when it went in true and the
        // file passed.
        bool rendered = c.flagIn;
        QStringList failures;
        const auto phases = m_manager.GetExportPhases(m_task, rendered, failures);
        EXPECT_EQ(rendered, c.flagOut);
        EXPECT_EQ(phases.count(0), c.phase0 ? 1u : 0u);
        EXPECT_EQ(phases.count(3), 1u);
        EXPECT_EQ(phases.count(4), 1u);
        EXPECT_EQ(failures.isEmpty(), c.filePasses);
    }
    bool rendered = true;
    QStringList failures;
    // A null task gives an empty plan.
    EXPECT_TRUE(m_manager.GetExportPhases(nullptr, rendered, failures).empty());
}

// ------------------------------------------------------ the export's end

class ExportEnd : public ::testing::Test {
protected:
    ExportEnd()
    {
        // Set before Connect so the window exists with the variable already in place for every
        // test of this fixture.
        m_sandbox.SetEnv("KALX_NONINTERACTIVE", "1");
        m_window.Connect("/opt/kalx/NotaviExporter", CVTXSerializablePtr());
    }
    CSettingsSandbox m_sandbox;
    NotaviExporter m_window;
};

// The session's name holds '.', '<' and '>' to check suffix handling and escaping. The main file
// does not exist, so the export cannot open a session.
TEST_F(ExportEnd, UnopenableSessionFailsWithALogEntryAndWritesNothing)
{
    const std::string session = m_sandbox.Root() + "/a.b <Case>";
    fs::create_directories(session);
    const std::string logs = m_sandbox.Root() + "/logs";
    auto task = boost::make_shared<CVTXBancoraExportFileCfg>();
    task->setDefaults();
    task->projectPath = session + "/a.b <Case>.ntJednani";  // no such file
    task->Settings().logsFolderPath = logs;
    task->Settings().logLevel = 2;

    EXPECT_FALSE(m_window.InitExport(task));
    // The window hides by itself within 5 s; the exit code it leaves is 1.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_window.isVisible(); }, 5000));
    EXPECT_EQ(m_window.ExitCode(), 1);
    // No session was opened: no marker, no report beside the path.
    EXPECT_TRUE(m_window.SessionFolder().isEmpty());
    EXPECT_TRUE(fs::is_empty(session));

    bool started = false, failed = false;
    // The log folder is polled for up to 5 s rather than read once, so entries written after the
    // window hides are still found. Both the start entry and the failure entry must be there.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        if (fs::exists(logs))
            for (const auto& f : fs::recursive_directory_iterator(logs)) {
                const std::string name = f.path().filename().string();
                started = started || name.find(" - Offline Exporter Started.xml") != std::string::npos;
                failed = failed || name.find(" - Offline Export Failed.xml") != std::string::npos;
            }
        return started && failed;
    }, 5000));
}

// The session folder and phase list are set by hand, and FailRender ends the export with an error
// text holding '<' and '>'. USERNAME holds '&' to check that the report escapes it too.
TEST_F(ExportEnd, FailedExportLeavesMarkerAndReportInItsSessionFolder)
{
    const std::string session = m_sandbox.Root() + "/a.b <Case>";
    fs::create_directories(session);
    auto task = boost::make_shared<CVTXBancoraExportFileCfg>();
    task->setDefaults();
    task->projectPath = session + "/a.b <Case>.ntJednani";
    m_window.SetExportTask(task);
    m_window.SetSessionFolder(QString::fromStdString(session));
    // One phase, id 0, which the failure then shows in red in the report.
    m_window.ExportDialog()->SetExportPhases({{0, "Audio Rendering"}});
    m_sandbox.SetEnv("USERNAME", "clerk & co");
    m_window.FailRender({"no <render>"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_window.isVisible(); }, 5000));
    EXPECT_EQ(m_window.ExitCode(), 1);

    // Only the last suffix goes; the marker says the export failed.
    const std::string marker = session + "/a.b <Case>.exportResult";
    const std::string text = ReadPlist(marker);
    // These sources are expected untranslated, since this fixture loads no translation.
    EXPECT_NE(text.find("<key>Log Name</key><string>Offline Export Failed</string>"), std::string::npos) << text;
    EXPECT_NE(text.find("<key>Internal App Log</key><false />"), std::string::npos) << text;
    // A failure with no phase results writes no "Level 2" entry into the marker.
    EXPECT_EQ(text.find("Level 2"), std::string::npos) << text;

    // The report: names and errors escaped, the phase in red with its reason.
    const std::string report = ReadText(session + "/Export.html");
    EXPECT_NE(report.find("a.b &lt;Case&gt;"), std::string::npos) << report;
    EXPECT_EQ(report.find("<Case>"), std::string::npos);
    EXPECT_NE(report.find("no &lt;render&gt;"), std::string::npos);
    EXPECT_NE(report.find("clerk &amp; co"), std::string::npos);
    EXPECT_NE(report.find("Audio Rendering"), std::string::npos);
    EXPECT_NE(report.find("#ff0000"), std::string::npos);
    // The report carries a date and time in the form 2024-01-31T12:00:00.
    EXPECT_TRUE(QRegularExpression("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d")
                    .match(QString::fromStdString(report))
                    .hasMatch());
}

// Phases 0, 2 and 4 are listed. Phase 0 succeeds, phase 2 fails with two errors, and phase 4 is
// never started. Finishing id 5, which is not in the list, ends the run, and the report and marker
// are read straight after it.
TEST_F(ExportEnd, ReportShowsEveryErrorOfAFailedPhaseAndPhasesThatNeverRanAsFailed)
{
    const std::string session = m_sandbox.Root() + "/Case 12";
    fs::create_directories(session);
    auto task = boost::make_shared<CVTXBancoraExportFileCfg>();
    task->setDefaults();
    task->projectPath = session + "/Case 12.ntJednani";
    m_window.SetExportTask(task);
    m_window.SetSessionFolder(QString::fromStdString(session));
    CVTXBancoraExportDlg* dialog = m_window.ExportDialog();
    dialog->SetExportPhases({{0, "Audio Rendering"}, {2, "Transfering Rendering"}, {4, "Burning Execution"}});
    dialog->OnExportPhaseStarted(0);
    dialog->OnExportPhaseFinished(0, true, {});
    dialog->OnExportPhaseStarted(2);
    dialog->OnExportPhaseFinished(2, false, {"copy <one> failed", "copy two failed"});
    // An empty USERNAME must not stop the report from being written.
    m_sandbox.SetEnv("USERNAME", "");
    dialog->OnExportPhaseFinished(5, true, {});

    const std::string report = ReadText(session + "/Export.html");
    EXPECT_NE(report.find("copy &lt;one&gt; failed"), std::string::npos) << report;
    EXPECT_NE(report.find("copy two failed"), std::string::npos);
    // Phase 0's row shows OK.
    EXPECT_NE(report.find(">OK<"), std::string::npos);
    // Rows in id order; the burn never ran.
    const auto transfer = report.find("Transfering Rendering"), burn = report.find("Burning Execution");
    ASSERT_NE(transfer, std::string::npos);
    ASSERT_NE(burn, std::string::npos);
    EXPECT_LT(report.find("Audio Rendering"), transfer);
    EXPECT_LT(transfer, burn);
    // No OK after the burn row's name: a listed phase that never ran is shown as failed, not as
    // passed.
    EXPECT_EQ(report.find(">OK<", burn), std::string::npos);

    const std::string marker = ReadPlist(session + "/Case 12.exportResult");
    EXPECT_NE(marker.find("<string>Offline Export Failed</string>"), std::string::npos) << marker;
    // The marker's "Level 1" entry names every failed phase in id order, the one that ran and
    // failed and the one that never ran, joined by "; ".
    EXPECT_NE(marker.find("<key>Level 1</key><string>Transfering Rendering: Fail; Burning Execution: Fail</string>"),
              std::string::npos)
        << marker;
}

// ProgressDivisor gives the share of the recording that the range covers. For example start 0, end
// 30, length 60 gives 30 / 60 = 0.5. A negative start counts from 0, so -10..30 also gives 0.5. An
// empty or reversed range, an end at or past the length, and a zero or negative length all give
// 1.0. The divisor therefore stays in (0, 1] and never makes a division by zero.
TEST(ExportProgress, DivisorStaysAPositiveShareOfTheRecording)
{
    struct Case {
        double start, end, length, divisor;
    };
    for (const Case& c : {Case{0, 30, 60, 0.5}, Case{-10, 30, 60, 0.5}, Case{20, 20, 60, 1.0}, Case{30, 20, 60, 1.0},
                          Case{0, 60, 60, 1.0}, Case{0, 70, 60, 1.0}, Case{0, -5, 0, 1.0}, Case{0, 10, -60, 1.0}}) {
        const double d = NotaviExporter::ProgressDivisor(c.start, c.end, c.length);
        EXPECT_DOUBLE_EQ(d, c.divisor) << c.start << " " << c.end << " " << c.length;
    }
}

// ------------------------------------------------------- burn-only jobs

class BurnOnly : public ::testing::Test {
protected:
    // TMPDIR points into the sandbox so that LeftInTemp can see what a job leaves. The machine
    // registry lists a plain file as a "stdio:" burn drive, so xorriso writes the disc into
    // disc.img.
    BurnOnly()
    {
        m_sandbox.SetEnv("KALX_NONINTERACTIVE", "1");
        m_sandbox.SetEnv("TMPDIR", m_sandbox.Root() + "/tmp");
        fs::create_directories(m_sandbox.Root() + "/tmp");
        m_disc = m_sandbox.Root() + "/disc.img";
        m_sandbox.WriteMachineRegistry("[Software\\Veltrona\\Notavi KALX]\nExtraBurnDrives=\"stdio:" + m_disc +
                                       "\"\n");
        m_logs = m_sandbox.Root() + "/logs";
        // One file name holds blanks, to check that names reach the image whole.
        for (const char* name : {"a.mp3", "with blanks in it.mp3"}) {
            m_files.push_back(m_sandbox.Root() + "/" + name);
            std::ofstream(m_files.back()) << "content of " << name;
        }
    }

    // Starts the job in a shown window.
    std::unique_ptr<NotaviExporter> StartJob(const std::string& sessionName, const std::string& drive,
                                             const std::vector<std::string>& files)
    {
        // The burn job is described by the config with this exact type name; log level 2 makes the
        // job write the log entries that Logged looks for.
        auto job = boost::make_shared<CVTXBancoraBrunProcessFileCfg>();
        job->setDefaults();
        job->sessionName = sessionName;
        job->driveLetter = drive;
        job->filesToBurn = files;
        job->logFolder = m_logs;
        job->logLevel = 2;
        auto window = std::make_unique<NotaviExporter>();
        window->InitBurnOnly(job);
        window->show();
        return window;
    }

    // Runs the job in a window until the window closes by itself.
    std::unique_ptr<NotaviExporter> RunJob(const std::string& sessionName, const std::string& drive,
                                           const std::vector<std::string>& files)
    {
        // Waits up to 60 s for the job to close its window; the window is returned either way, so
        // the caller can read its phases and errors.
        auto window = StartJob(sessionName, drive, files);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 60000));
        return window;
    }

    bool Logged(const std::string& name)
    {
        // Log entries are file names of the form "<time> - <name>.xml". The folder is polled for
        // up to 5 s because entries can appear after the window has closed.
        return QTest::qWaitFor([&] {
            if (fs::exists(m_logs))
                for (const auto& f : fs::recursive_directory_iterator(m_logs))
                    if (f.path().filename().string().find(" - " + name + ".xml") != std::string::npos)
                        return true;
            return false;
        }, 5000);
    }

    // What the job leaves in the temporary folder: nothing, when it cleaned up.
    std::vector<std::string> LeftInTemp() const
    {
        std::vector<std::string> left;
        // A non-empty result lists leftovers, which then show in the failure message when it is
        // compared with an empty vector.
        for (const auto& f : fs::recursive_directory_iterator(m_sandbox.Root() + "/tmp"))
            left.push_back(f.path().string());
        return left;
    }

    CSettingsSandbox m_sandbox;
    std::string m_disc, m_logs;
    std::vector<std::string> m_files;
};

TEST_F(BurnOnly, ImageOfTheFilesIsBurntToTheListedDrive)
{
    // The drive named in the job is the one listed in the registry.
    const auto window = RunJob("Case 12", "stdio:" + m_disc, m_files);
    EXPECT_EQ(window->ExitCode(), 0) << window->BurnErrorText();
    // The pseudo-disc holds the image, which went with its folder after the burn.
    EXPECT_NE(Tool("/usr/bin/isoinfo", {"-d", "-i", m_disc}).find("Volume id: Case 12"), std::string::npos);
    // The Joliet listing shows the long, blank-holding name as it was given.
    const std::string listing = Tool("/usr/bin/isoinfo", {"-J", "-l", "-i", m_disc});
    EXPECT_NE(listing.find(" a.mp3"), std::string::npos) << listing;
    EXPECT_NE(listing.find(" with blanks in it.mp3"), std::string::npos) << listing;
    EXPECT_EQ(LeftInTemp(), std::vector<std::string>());

    // Every phase the job kept is finished and successful.
    for (const auto& [id, phase] : window->BurnPhases())
        EXPECT_TRUE(phase.finished && phase.success) << id;
    EXPECT_TRUE(Logged("Burning Process Started"));
    EXPECT_TRUE(Logged("Burning Succeeded"));
}

// Each case ends with exit code 1, and phase 4 finished but failed. Phase 3, building the image,
// succeeds only when there are files. The error text holds each listed part.
TEST_F(BurnOnly, FailuresEndTheJobAsFailed)
{
    struct Case {
        const char* name;
        std::string drive;
        std::vector<std::string> files;
        bool isoBuilt;
        std::vector<std::string> errors;  // parts of the error text
    };
    const std::vector<Case> cases = {
        {"unlisted drive", "stdio:" + m_sandbox.Root() + "/other.img", m_files, true, {"stdio:"}},
        {"no files", "stdio:" + m_disc, {}, false,
         {"No files to be added to ISO found", "Could not create ISO file in temp folder!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto window = RunJob("Case 12", c.drive, c.files);
        EXPECT_EQ(window->ExitCode(), 1);
        const auto& phases = window->BurnPhases();
        EXPECT_EQ(phases.at(3).success, c.isoBuilt);
        EXPECT_TRUE(phases.at(4).finished);
        EXPECT_FALSE(phases.at(4).success);
        for (const std::string& part : c.errors)
            EXPECT_NE(window->BurnErrorText().find(part), std::string::npos) << window->BurnErrorText();
        // A drive outside the registry's list is never written to.
        EXPECT_FALSE(fs::exists(m_sandbox.Root() + "/other.img"));
    }
    EXPECT_TRUE(Logged("Burning Failed"));
}

// TMPDIR names a regular file, so the job's private folder cannot be made under it.
TEST_F(BurnOnly, MissingTemporaryFolderEndsTheJobWithItsPath)
{
    // A file where the temporary folder should be.
    const std::string notAFolder = m_sandbox.Root() + "/tmp-file";
    std::ofstream(notAFolder) << "x";
    m_sandbox.SetEnv("TMPDIR", notAFolder);
    const auto window = RunJob("Case 12", "stdio:" + m_disc, m_files);
    EXPECT_EQ(window->ExitCode(), 1);
    // Compared whole, trailing newline included: the template is shown as given, "XXXXXX" and all.
    EXPECT_EQ(window->BurnErrorText(),
              "Could not create target temp folder: " + notAFolder + "/NotaviKALX-burn-XXXXXX\n");
    EXPECT_TRUE(window->BurnPhases().at(3).finished);
    EXPECT_FALSE(window->BurnPhases().at(3).success);
}

// Each name must stay one file name in the burn folder. "../x" must not climb out of it, a name
// that a shell would run as a command must run nothing, and an empty name must still burn. Each
// run succeeds and leaves the temporary folder empty.
TEST_F(BurnOnly, SessionNameStaysOneFileNameInTheBurnFolder)
{
    const std::string marker = m_sandbox.Root() + "/p";
    for (const std::string& name : {std::string("../x"), "$(touch " + marker + ")", std::string()}) {
        SCOPED_TRACE(name);
        const auto window = RunJob(name, "stdio:" + m_disc, m_files);
        EXPECT_EQ(window->ExitCode(), 0) << window->BurnErrorText();
        EXPECT_FALSE(fs::exists(marker));
        // Neither the sandbox root nor, through LeftInTemp, the temporary folder may hold an image
        // named after "../x".
        EXPECT_FALSE(fs::exists(m_sandbox.Root() + "/x-burniso.iso"));
        EXPECT_EQ(LeftInTemp(), std::vector<std::string>());
    }
}

TEST_F(BurnOnly, WithoutAChosenDriveTheOnlyListedOneIsTakenAndFailuresSayWhy)
{
    // A stdio drive inside a folder that does not exist, which xorriso cannot acquire.
    const std::string refusing = "stdio:" + m_sandbox.Root() + "/no such folder/disc";
    auto drives = [&](const std::string& list) {
        // Rewrites the machine registry's list of extra drives; several drives are separated by
        // ';'.
        m_sandbox.WriteMachineRegistry("[Software\\Veltrona\\Notavi KALX]\nExtraBurnDrives=\"" + list + "\"\n");
    };
    // Drives the kernel reports count alongside the listed ones. When there are any, the listed
    // drive is not the only one, so the single-drive case is skipped. A missing info file reads as
    // empty text.
    const bool kernelDrives = !ParseCdromInfo(QString::fromStdString(ReadText("/proc/sys/dev/cdrom/info"))).isEmpty();
    if (!kernelDrives) {
        // The only listed drive is taken.
        drives("stdio:" + m_disc);
        const auto window = RunJob("Case 12", "", m_files);
        EXPECT_EQ(window->ExitCode(), 0) << window->BurnErrorText();
        EXPECT_NE(Tool("/usr/bin/isoinfo", {"-d", "-i", m_disc}).find("Volume id: Case 12"), std::string::npos);
    }
    struct Case {
        const char* name;
        std::string list, drive, part;
    };
    const std::vector<Case> cases = {
        {"several drives, none chosen", "stdio:" + m_disc + ";stdio:" + m_sandbox.Root() + "/second", "",
         "Choose the drive beside \"Burn to CD/DVD\" in the export preferences."},
        {"xorriso refuses the drive", refusing, refusing, "Cannot acquire drive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drives(c.list);
        const auto window = RunJob("Case 12", c.drive, m_files);
        EXPECT_EQ(window->ExitCode(), 1);
        // In both cases the image was built; only the burn fails, and its reason is in the error
        // text and in phase 4's errors.
        EXPECT_TRUE(window->BurnPhases().at(3).success);
        EXPECT_FALSE(window->BurnPhases().at(4).success);
        EXPECT_NE(window->BurnErrorText().find(c.part), std::string::npos) << window->BurnErrorText();
        EXPECT_NE(window->BurnPhases().at(4).errors.join("\n").toStdString().find(c.part), std::string::npos);
    }
    EXPECT_TRUE(Logged("Burning Failed"));
}

// A world-writable folder at the old shared path, owned by another user, must not be used: the
// image goes into a fresh folder of the job's own.
TEST_F(BurnOnly, ImageIsBuiltInAPrivateFolderOfItsOwn)
{
    // Another user got the old shared folder first, open to everybody.
    const std::string shared = m_sandbox.Root() + "/tmp/Veltrona/Notavi KALX Burnings";
    fs::create_directories(shared);
    ASSERT_EQ(chown(shared.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);

    // Zero-initialised, so the mode checks cannot read stale values should the hook not run (burnt
    // is checked first anyway).
    struct stat folder {}, image {};
    std::string burnt;
    // The hook recognises the burn call by "cdrecord" among its arguments, and takes its last
    // argument as the image. It stats the folder and image while they still exist, because they
    // are gone once the job ends. Every call is then run as usual.
    SetDiscToolRunner([&](const std::vector<std::string>& argv, int timeoutMs) {
        if (std::find(argv.begin(), argv.end(), "cdrecord") != argv.end()) {
            burnt = argv.back();
            stat(fs::path(burnt).parent_path().c_str(), &folder);
            stat(burnt.c_str(), &image);
        }
        return RunDiscTool(argv, timeoutMs);
    });
    const auto window = RunJob("Case 12", "stdio:" + m_disc, m_files);
    // Restores the default runner so that later tests run the tools directly.
    SetDiscToolRunner({});
    EXPECT_EQ(window->ExitCode(), 0) << window->BurnErrorText();
    ASSERT_FALSE(burnt.empty());
    // The image does not lie under the shared folder: rfind from position 0 finds no such prefix.
    EXPECT_EQ(burnt.rfind(shared, 0), std::string::npos) << burnt;
    // The folder is open to its owner only, that owner is this process's user, and the image is
    // readable and writable by its owner only.
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_EQ(folder.st_uid, getuid());
    EXPECT_EQ(image.st_mode & 07777, 0600u);
    EXPECT_TRUE(fs::is_empty(shared));
    // The private folder is removed once the burn is over.
    EXPECT_FALSE(fs::exists(fs::path(burnt).parent_path()));
}

// The process this test started, directly or not, whose command line holds
// `part`, zombie or not; 0 when there is none.
pid_t ProcessWith(const std::string& part)
{
    // Returns the first match, so the part must be specific enough to name one process.
    for (const auto& p : kalxtest::OwnProcesses())
        if (p.commandLine.find(part) != std::string::npos)
            return p.pid;
    return 0;
}

TEST_F(BurnOnly, CancelStopsTheBurningToolAndTheWindowWaitsForTheJob)
{
    // A pseudo-drive nobody reads: xorriso writes into it until it is stopped.
    const std::string slow = m_sandbox.Root() + "/slow-disc";
    // A FIFO with no reader stands in for a drive that never finishes.
    ASSERT_EQ(mkfifo(slow.c_str(), 0600), 0);
    m_sandbox.WriteMachineRegistry("[Software\\Veltrona\\Notavi KALX]\nExtraBurnDrives=\"stdio:" + slow + "\"\n");

    // The job is held after the burning tool's run until the test lets it go.
    std::promise<void> release;
    // Shared so the hook, which runs on the job's worker thread, can wait on it while the test
    // holds the promise.
    std::shared_future<void> released = release.get_future().share();
    // Atomic because the worker sets it and the test's thread polls it.
    std::atomic<bool> burnRunEnded{false};
    // The burn tool runs first; only afterwards is the worker held until the test releases it. The
    // window's state between the tool's end and the job's end is thus fixed for as long as the
    // test needs.
    SetDiscToolRunner([&](const std::vector<std::string>& argv, int timeoutMs) {
        const DiscToolRun run = RunDiscTool(argv, timeoutMs);
        if (std::find(argv.begin(), argv.end(), "cdrecord") != argv.end()) {
            burnRunEnded = true;
            released.wait();
        }
        return run;
    });
    std::unique_ptr<NotaviExporter> window;
    // Runs on every exit, including ASSERT failures, which return from the test early. It is
    // declared after `window`, so it is destroyed first and the worker is done before the window
    // is deleted.
    struct Cleanup {
        std::promise<void>& release;
        bool done = false;
        ~Cleanup()
        {
            // `done` keeps set_value from being called a second time, which std::promise answers
            // with an exception.
            if (!done)
                release.set_value();
            StopDiscTools(true);
            // The worker uses the window until it returns.
            QThreadPool::globalInstance()->waitForDone();
            SetDiscToolRunner({});
            StopDiscTools(false);
        }
    } cleanup{release};

    window = StartJob("Case 12", "stdio:" + slow, m_files);
    pid_t tool = 0;
    // The tool is found by its drive argument, "dev=stdio:" followed by the FIFO's path.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (tool = ProcessWith("dev=stdio:" + slow)) != 0; }, 30000));
    // The tool runs in a group of its own, not in ours.
    EXPECT_EQ(getpgid(tool), tool);
    EXPECT_NE(getpgid(tool), getpgrp());

    auto* cancel = window->findChild<QPushButton*>("pushButtonClose");
    ASSERT_NE(cancel, nullptr);
    // While the job runs, the close button reads "Cancel".
    EXPECT_EQ(cancel->text().toStdString(), "Cancel");
    cancel->click();
    // Cancel does not close the window at once; the window waits for the job.
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return burnRunEnded.load(); }, 30000));
    // Its whole group is gone, and the window still waits for the job.
    const int groupGone = kill(-tool, 0) == -1 ? errno : 0;
    EXPECT_EQ(groupGone, ESRCH);
    // After 100 ms the window still waits, because the worker is held in the hook.
    QTest::qWait(100);
    EXPECT_TRUE(window->isVisible());

    release.set_value();
    // Marks the promise as set so that Cleanup does not set it again.
    cleanup.done = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 30000));
    // Cancelling leaves the burn phase finished but failed, and the exit code 1.
    EXPECT_TRUE(window->BurnPhases().at(4).finished);
    EXPECT_FALSE(window->BurnPhases().at(4).success);
    EXPECT_EQ(window->ExitCode(), 1);
    // Nothing with the FIFO's drive argument is left, zombie or not.
    EXPECT_EQ(ProcessWith("dev=stdio:" + slow), 0);
}

}  // namespace

namespace {

// ---------------------------------------------- the whole offline render

// The real program renders a session made by the sessions code; the exports,
// the marker, the report and the log are read with outside tools.
TEST(ExporterProgramRun, RendersASessionOfflineAndSkipsTheRenderNextTime)
{
    // The real program's binary runs on a session made here. Its environment comes from the
    // sandbox, so each SetEnv below reaches the child processes.
    CSettingsSandbox sandbox;
    sandbox.SetEnv("QT_QPA_PLATFORM", "offscreen");
    sandbox.SetEnv("KALX_NONINTERACTIVE", "1");
    sandbox.SetEnv("USERNAME", "clerk");
    // Log entries, the marker and the report's phases carry the names of the translation the program ships.
    InitExporterTranslations();
    QTranslator shipped;
    ASSERT_TRUE(shipped.load(":/NotaviExporter/notaviexporter_cs.qm"));
    // The expected name is the shipped translation of `source` in `context`, or the source text
    // itself when the translation has no entry for it.
    auto shippedName = [&](const char* source, const char* context = "NotaviExporter") {
        const QString name = shipped.translate(context, source);
        return (name.isEmpty() ? QString(source) : name).toStdString();
    };
    const std::string renderPhase = shippedName("Audio Rendering", "CVTXBancoraSessionManager");
    // Qt's offscreen platform keeps its screen to the end of the process.
    const std::string suppressions = sandbox.Root() + "/lsan.supp";
    // Leaks reported from these two libraries are ignored by the sanitizer's leak check.
    std::ofstream(suppressions) << "leak:libqoffscreen.so\nleak:libdbus-1.so\n";
    sandbox.SetEnv("LSAN_OPTIONS", "suppressions=" + suppressions);
    const std::string working = sandbox.Root() + "/sessions";
    fs::create_directories(working);
    std::string main;
    {
        // The block destroys the GUI side and the manager before the program is started.
        CGuiSide gui;
        CTestSessionManager manager(gui.Controller());
        main = MakeCaseSession(manager, working);
    }
    const std::string session = working + "/Case 12";
    // 60 s of a 1 kHz sine at one tenth of full volume, 48 kHz, 24 bit, stereo, written as the
    // session's recording; sox reports failures with "FAIL".
    ASSERT_EQ(Tool("/usr/bin/sox", {"-n", "-r", "48000", "-c", "2", "-b", "24", "-t", "w64",
                                   session + "/Audio/Case 12.w64", "synth", "60", "sine", "1000", "vol", "0.1"})
                  .find("FAIL"),
              std::string::npos);

    const std::string logs = sandbox.Root() + "/logs";
    auto task = boost::make_shared<CVTXBancoraExportFileCfg>();
    task->setDefaults();
    task->projectPath = main;
    task->trackLength = 60.0;
    task->exportStartPos = 0.0;
    task->exportEndPos = 60.0;
    // Forces the render even if exports that pass were already there.
    task->forceRender = true;
    // A reference: the settings changed here are the task's own.
    CVTXBancoraStateCfg& state = task->Settings();
    state.exportSampleRate = 1;  // 48000 Hz
    // The probe below expects 128 kbit/s from quality index 2.
    state.exportQualityIndexMP3 = 2;
    state.export4TSubmix = true;
    state.logsFolderPath = logs;
    state.logLevel = 2;
    const std::string taskFile = session + "/task.exportCfg";
    ASSERT_EQ(task->getDictionary()->SaveToFile(taskFile), 0);

    // The first run on a virtual X display, its window photographed while it works
    // (KALX_SCREENSHOT_DIR keeps the picture); offscreen without xvfb-run or the driver.
    const bool underX = *KALX_XVFB_RUN && *KALX_WINDOW_DRIVER;
    const char* keep = std::getenv("KALX_SCREENSHOT_DIR");
    const std::string shot = (keep && *keep ? std::string(keep) : sandbox.Root()) + "/NotaviExporter-export.ppm";
    std::string program = KALX_NOTAVI_EXPORTER;
    std::vector<std::string> arguments = {taskFile};
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions = asan ? asan : "";
    if (underX) {
        sandbox.SetEnv("QT_QPA_PLATFORM", "xcb");
        // The sanitizer's leak check can crash in the X platform's loaded GL libraries at
        // exit; the offscreen runs below keep the leak check.
        sandbox.SetEnv("ASAN_OPTIONS", asanOptions + (asanOptions.empty() ? "" : ":") + "detect_leaks=0");
        program = KALX_XVFB_RUN;
        // xvfb-run picks a free display (-a) and gives the server a 1280x1024, 24-bit screen. The
        // window driver then starts the program and writes the picture to `shot`.
        arguments = {"-a", "-s", "-screen 0 1280x1024x24", KALX_WINDOW_DRIVER, "--leave-open", shot, "1000",
                     KALX_NOTAVI_EXPORTER, taskFile};
    }
    const auto start = std::chrono::steady_clock::now();
    int code = -1;
    const std::string output = Tool(program, arguments, &code);
    EXPECT_EQ(code, 0) << output;
    // The whole run, start and close included, stays within 90 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(90));
    // Restores the platform and sanitizer options for the offscreen runs that follow.
    sandbox.SetEnv("QT_QPA_PLATFORM", "offscreen");
    sandbox.SetEnv("ASAN_OPTIONS", asanOptions);
    if (underX) {
        // More than a plain area: the window had painted its content.
        const QImage picture(QString::fromStdString(shot));
        ASSERT_FALSE(picture.isNull()) << output;
        EXPECT_GE(picture.width(), 200);
        // At least three colours, so more than a plain background.
        EXPECT_GT(ColoursIn(picture, 3), 2);
    }

    const std::string stereo = session + "/Export/Case 12.mp3";
    const std::string probe =
        Tool("/usr/bin/ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels,bit_rate",
                                 "-show_entries", "format=duration", "-of", "default=noprint_wrappers=1", stereo});
    // The stereo export is an MP3 at 48000 Hz, with two channels and 128 kbit/s.
    EXPECT_NE(probe.find("codec_name=mp3"), std::string::npos) << probe;
    EXPECT_NE(probe.find("sample_rate=48000"), std::string::npos) << probe;
    EXPECT_NE(probe.find("channels=2"), std::string::npos) << probe;
    EXPECT_NE(probe.find("bit_rate=128000"), std::string::npos) << probe;
    const auto at = probe.find("duration=");
    ASSERT_NE(at, std::string::npos) << probe;
    // The render ends at the recording's end, not blocks of silence later.
    EXPECT_NEAR(std::stod(probe.substr(at + 9)), 60.0, 0.2) << probe;
    // The tone comes through: sox's rough frequency of a decoded second.
    const std::string second = sandbox.Root() + "/second.wav";
    // One second from 20 s in, decoded to mono so that sox measures one signal.
    Tool("/usr/bin/ffmpeg", {"-v", "error", "-y", "-ss", "20", "-t", "1", "-i", stereo, "-ac", "1", second});
    std::string stat;
    // sox prints stat on its error output, hence RunAndCaptureErrors.
    RunAndCaptureErrors("/usr/bin/sox", {second, "-n", "stat"}, 60000, stat);
    const auto freq = stat.find("Rough   frequency:");
    ASSERT_NE(freq, std::string::npos) << stat;
    // "Rough   frequency:" is 18 characters long, so the number follows directly.
    EXPECT_NEAR(std::stod(stat.substr(freq + 18)), 1000.0, 50.0);

    int mono = 0;
    for (const auto& f : fs::directory_iterator(session + "/Export")) {
        const std::string name = f.path().filename().string();
        // The mono exports are the files named with "01 " or "02 " at their start; the two-channel
        // session gives exactly two, each with one channel.
        if (name.rfind("01 ", 0) == 0 || name.rfind("02 ", 0) == 0) {
            ++mono;
            EXPECT_NE(Tool("/usr/bin/ffprobe", {"-v", "error", "-show_entries", "stream=channels", "-of",
                                               "default=noprint_wrappers=1", f.path().string()})
                          .find("channels=1"),
                      std::string::npos)
                << name;
        }
    }
    EXPECT_EQ(mono, 2);

    const std::string marker = ReadPlist(session + "/Case 12.exportResult");
    // The marker, report and log use the shipped names, not the source texts.
    EXPECT_NE(marker.find("<key>Log Name</key><string>" + shippedName("Offline Export Finished") + "</string>"),
              std::string::npos)
        << marker;
    EXPECT_NE(marker.find("<key>Internal App Log</key><false />"), std::string::npos) << marker;
    const std::string report = ReadText(session + "/Export.html");
    EXPECT_NE(report.find("Case 12"), std::string::npos);
    EXPECT_NE(report.find("clerk"), std::string::npos);
    // The rendering phase's row shows OK somewhere after its name.
    EXPECT_TRUE(QRegularExpression(QRegularExpression::escape(QString::fromStdString(renderPhase)) + ".*OK",
                                   QRegularExpression::DotMatchesEverythingOption)
                    .match(QString::fromStdString(report))
                    .hasMatch())
        << report;
    // The entries carry the names of the translation the program ships.
    for (const char* source : {"Offline Exporter Started", "Offline Export Finished"}) {
        const QString name = QString::fromStdString(shippedName(source));
        bool found = false;
        for (const auto& f : fs::recursive_directory_iterator(logs))
            found = found || QRegularExpression("^\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d - " +
                                                QRegularExpression::escape(name) + "\\.xml$")
                                 .match(QString::fromStdString(f.path().filename().string()))
                                 .hasMatch();
        EXPECT_TRUE(found) << source;
    }

    // Again without forcing: the exports stay as they are.
    const auto written = fs::last_write_time(stereo);
    task->forceRender = false;
    ASSERT_EQ(task->getDictionary()->SaveToFile(taskFile), 0);
    Tool(KALX_NOTAVI_EXPORTER, {taskFile}, &code);
    EXPECT_EQ(code, 0);
    // Without forcing, exports that pass are kept unchanged.
    EXPECT_EQ(fs::last_write_time(stereo), written);
    // No rendering phase at all this time.
    EXPECT_EQ(ReadText(session + "/Export.html").find(renderPhase), std::string::npos);
    EXPECT_NE(ReadText(session + "/Case 12.exportResult").find(shippedName("Offline Export Finished")),
              std::string::npos);

    // The stereo export's place taken by a folder: the rendered file cannot take
    // its place. The mono exports stay as they were, and the render's files go.
    fs::remove(stereo);
    fs::create_directory(stereo);
    // Maps each entry of the export folder to its content, or to "<folder>" for a folder.
    // Comparing the maps therefore shows any file that was added, removed or changed.
    auto exportFolder = [&] {
        std::map<std::string, std::string> files;
        for (const auto& f : fs::directory_iterator(session + "/Export"))
            files[f.path().filename().string()] = f.is_regular_file() ? ReadText(f.path().string()) : "<folder>";
        return files;
    };
    const auto before = exportFolder();
    task->forceRender = true;
    ASSERT_EQ(task->getDictionary()->SaveToFile(taskFile), 0);
    Tool(KALX_NOTAVI_EXPORTER, {taskFile}, &code);
    // The forced render fails with exit code 1 and a failed marker when the stereo export's path
    // is a folder.
    EXPECT_EQ(code, 1);
    EXPECT_NE(ReadText(session + "/Case 12.exportResult").find(shippedName("Offline Export Failed")), std::string::npos);
    // Equality also means that no temporary file of the render is left behind.
    EXPECT_TRUE(exportFolder() == before);
}

}  // namespace

namespace {

// ------------------------------------------- every run ends with a result

// The real program on sessions that cannot render, and on ranges of one that
// can: each run ends within its bound with its exit code, marker, report line
// and log entry.
TEST(ExporterProgramRun, EveryRunEndsWithAResultWithinItsBound)
{
    // Each case below builds its own session in its own working folder, runs the program, and
    // checks the exit code, time bound, marker, report line and log entry.
    CSettingsSandbox sandbox;
    sandbox.SetEnv("QT_QPA_PLATFORM", "offscreen");
    sandbox.SetEnv("KALX_NONINTERACTIVE", "1");
    InitExporterTranslations();
    QTranslator shipped;
    ASSERT_TRUE(shipped.load(":/NotaviExporter/notaviexporter_cs.qm"));
    auto shippedName = [&](const char* source, const char* context = "NotaviExporter") {
        const QString name = shipped.translate(context, source);
        return (name.isEmpty() ? QString(source) : name).toStdString();
    };
    const std::string suppressions = sandbox.Root() + "/lsan.supp";
    std::ofstream(suppressions) << "leak:libqoffscreen.so\nleak:libdbus-1.so\n";
    sandbox.SetEnv("LSAN_OPTIONS", "suppressions=" + suppressions);

    // The program alone in a folder: its plug-ins beside it, but for the exporter.
    const fs::path bin = fs::path(KALX_NOTAVI_EXPORTER).parent_path();
    const fs::path lonely = fs::path(sandbox.Root()) / "no-exporter";
    fs::create_directories(lonely);
    // Symlinks save copying the whole build folder; only the two named entries are left out.
    for (const auto& entry : fs::directory_iterator(bin)) {
        const std::string name = entry.path().filename().string();
        if (name == "Exporter.vst3" || name == "NotaviExporter")
            continue;
        fs::create_symlink(entry.path(), lonely / name);
    }
    // Copied, not linked, so that the running program's own file lies in this folder and not
    // beside the real plug-in.
    fs::copy_file(KALX_NOTAVI_EXPORTER, lonely / "NotaviExporter");

    enum class Audio { Random, Empty, Silence };
    struct Case {
        const char* name;
        Audio audio;
        double start, end;
        bool fourTrack;
        std::string program;
        int exitCode;
        std::string reportLine;  // in the report; for a success the rendering phase's "OK"
        double seconds;          // of the stereo export; 0: none is checked
    };
    // Expected in the report of both unreadable-recording cases.
    const std::string failedRead = shippedName("Cannot read the session's recording:");
    const std::vector<Case> cases = {
        // First: no earlier run has seen the exporter anywhere.
        {"no exporter plug-in", Audio::Silence, 0, 60, false, (lonely / "NotaviExporter").string(), 1,
         shippedName("Cannot load the exporter plug-in."), 0},
        {"random bytes", Audio::Random, 0, 60, false, KALX_NOTAVI_EXPORTER, 1, failedRead, 0},
        {"zero bytes", Audio::Empty, 0, 60, false, KALX_NOTAVI_EXPORTER, 1, failedRead, 0},
        {"0-20 s", Audio::Silence, 0, 20, false, KALX_NOTAVI_EXPORTER, 0, "OK", 20},
        {"30-60 s, four-track too", Audio::Silence, 30, 60, true, KALX_NOTAVI_EXPORTER, 0, "OK", 30},
        // The whole range: RendersASessionOfflineAndSkipsTheRenderNextTime.
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string working = sandbox.Root() + "/sessions" + std::to_string(index++);
        fs::create_directories(working);
        std::string main;
        {
            CGuiSide gui;
            CTestSessionManager manager(gui.Controller());
            main = MakeCaseSession(manager, working);
        }
        const std::string session = working + "/Case 12";
        const std::string audio = session + "/Audio/Case 12.w64";
        // 1 MiB of random bytes in place of the recording.
        if (c.audio == Audio::Random) {
            std::ifstream random("/dev/urandom", std::ios::binary);
            std::string bytes(1 << 20, '\0');
            random.read(&bytes[0], std::streamsize(bytes.size()));
            std::ofstream(audio, std::ios::binary) << bytes;
        } else if (c.audio == Audio::Empty) {
            // A recording of zero bytes.
            std::ofstream(audio, std::ios::binary).flush();
        } else {
            // 60 s of silence at 48 kHz, 16 bit, stereo.
            Tool("/usr/bin/sox", {"-n", "-r", "48000", "-c", "2", "-b", "16", "-t", "w64", audio, "trim", "0", "60"});
        }

        const std::string logs = working + "/logs";
        auto task = boost::make_shared<CVTXBancoraExportFileCfg>();
        task->setDefaults();
        task->projectPath = main;
        task->trackLength = 60.0;
        task->exportStartPos = c.start;
        task->exportEndPos = c.end;
        task->forceRender = true;
        CVTXBancoraStateCfg& state = task->Settings();
        state.exportSampleRate = 1;
        // Quality index 0 here; only durations are checked, not the bit rate.
        state.exportQualityIndexMP3 = 0;
        state.export4TSubmix = c.fourTrack;
        state.logsFolderPath = logs;
        state.logLevel = 2;
        const std::string taskFile = session + "/task.exportCfg";
        ASSERT_EQ(task->getDictionary()->SaveToFile(taskFile), 0);

        const auto start = std::chrono::steady_clock::now();
        int code = -1;
        const std::string output = Tool(c.program, {taskFile}, &code);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(code, c.exitCode) << output;
        // The render's own bound, and the start and close around it.
        EXPECT_LT(took, std::chrono::milliseconds(NotaviExporter::RenderBoundMs(c.end - c.start) + 15000));

        // A run that should succeed must say "Finished" in the marker and log; one that should
        // fail must say "Failed".
        const std::string result = shippedName(c.exitCode == 0 ? "Offline Export Finished" : "Offline Export Failed");
        EXPECT_NE(ReadPlist(session + "/Case 12.exportResult").find("<key>Log Name</key><string>" + result),
                  std::string::npos);
        const std::string report = ReadText(session + "/Export.html");
        // Escaped as the report escapes its text, so a '<', '>', '&' or '"' in the translation
        // still matches.
        EXPECT_NE(report.find(QString::fromStdString(c.reportLine).toHtmlEscaped().toStdString()), std::string::npos)
            << report;
        bool logged = false;
        if (fs::exists(logs))
            for (const auto& f : fs::recursive_directory_iterator(logs))
                logged = logged || f.path().filename().string().find(" - " + result + ".xml") != std::string::npos;
        EXPECT_TRUE(logged);

        if (c.seconds > 0) {
            const std::string probe =
                Tool("/usr/bin/ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                                         "default=noprint_wrappers=1:nokey=1", session + "/Export/Case 12.mp3"});
            // The stereo export lasts as long as the range, within 0.3 s.
            EXPECT_NEAR(std::atof(probe.c_str()), c.seconds, 0.3) << probe;
        }
        if (c.fourTrack) {
            int mono = 0;
            for (const auto& f : fs::directory_iterator(session + "/Export"))
                if (f.path().filename().string().rfind("01 ", 0) == 0) {
                    ++mono;
                    EXPECT_NEAR(Mp3Duration(f.path().string()), c.seconds, 0.3);
                }
            EXPECT_EQ(mono, 1);
        }
    }
}

TEST(ExportProgress, RenderBoundGrowsWithTheRenderedLength)
{
    // The bound is 60000 ms plus 1000 ms per rendered second: 20 s gives 80000. A negative or
    // infinite length counts as zero, and a huge one is clamped to INT_MAX instead of overflowing.
    EXPECT_EQ(NotaviExporter::RenderBoundMs(0), 60000);
    EXPECT_EQ(NotaviExporter::RenderBoundMs(20), 80000);
    EXPECT_EQ(NotaviExporter::RenderBoundMs(-5), 60000);
    EXPECT_EQ(NotaviExporter::RenderBoundMs(std::numeric_limits<double>::infinity()), 60000);
    EXPECT_EQ(NotaviExporter::RenderBoundMs(1e12), std::numeric_limits<int>::max());

    struct Case {
        double length, start, end, seconds;
    };
    // RenderedSeconds is the range's length when the end is after the start, and otherwise runs
    // from the start to the track's end: 0/0 gives 60 and 30/20 gives 30. A negative start counts
    // from 0, and an end past the track stops at it, so 0/90 gives 60.
    for (const Case& c : {Case{60, 0, 20, 20}, Case{60, 30, 60, 30}, Case{60, 0, 60, 60}, Case{60, 0, 0, 60},
                          Case{60, -5, 20, 20}, Case{60, 30, 20, 30}, Case{60, 0, 90, 60}}) {
        CVTXBancoraExportFileCfg task;
        task.setDefaults();
        task.trackLength = c.length;
        task.exportStartPos = c.start;
        task.exportEndPos = c.end;
        EXPECT_DOUBLE_EQ(CVTXExporterSessionManager::RenderedSeconds(task), c.seconds) << c.start << " " << c.end;
    }
}

}  // namespace


namespace {

// ------------------------------ what a run writes, keeps and renders

// Every file and folder under `root`, with a digest of each file's bytes.
std::map<std::string, std::size_t> Snapshot(const std::string& root)
{
    std::map<std::string, std::size_t> entries;
    // Folders map to 0, files to a hash of their bytes. Comparing two snapshots shows entries that
    // were added or removed and files whose content changed.
    for (const auto& f : fs::recursive_directory_iterator(root))
        entries[f.path().string()] = f.is_regular_file() ? std::hash<std::string>()(ReadText(f.path().string())) : 0;
    return entries;
}

// The program's runs, all at once: they spend most of their time waiting.
std::vector<int> RunExporters(const std::vector<std::string>& taskFiles)
{
    std::vector<std::future<int>> runs;
    for (const std::string& task : taskFiles)
        runs.push_back(std::async(std::launch::async, [task] {
            int code = -1;
            Tool(KALX_NOTAVI_EXPORTER, {task}, &code);
            return code;
        }));
    std::vector<int> codes;
    // Results are collected in task order, so codes[i] belongs to taskFiles[i] whatever order the
    // runs end in.
    for (auto& run : runs)
        codes.push_back(run.get());
    return codes;
}

class ExporterProgramFiles : public ::testing::Test {
protected:
    ExporterProgramFiles()
    {
        m_sandbox.SetEnv("QT_QPA_PLATFORM", "offscreen");
        m_sandbox.SetEnv("KALX_NONINTERACTIVE", "1");
        const std::string suppressions = m_sandbox.Root() + "/lsan.supp";
        std::ofstream(suppressions) << "leak:libqoffscreen.so\nleak:libdbus-1.so\n";
        m_sandbox.SetEnv("LSAN_OPTIONS", "suppressions=" + suppressions);
        InitExporterTranslations();
        // Every test of this fixture expects the shipped names through ShippedName and Shipped.
        m_shipped.load(":/NotaviExporter/notaviexporter_cs.qm");
    }

    // A session "Case 12" in `working` whose recording is `seconds` long:
    // silence up to 3 s, then a tone. Its main file.
    std::string MakeSession(const std::string& working, double seconds)
    {
        fs::create_directories(working);
        std::string main;
        {
            CGuiSide gui;
            CTestSessionManager manager(gui.Controller());
            main = MakeCaseSession(manager, working);
        }
        // sox makes (seconds - 3) s of a 1 kHz tone and pads 3 s of silence before it. A 12 s
        // session thus has silence from 0 to 3 s and a tone from 3 to 12 s, 48 kHz, 24 bit,
        // stereo.
        Tool("/usr/bin/sox", {"-n", "-r", "48000", "-c", "2", "-b", "24", "-t", "w64", Recording(main), "synth",
                              std::to_string(seconds - 3.0), "sine", "1000", "vol", "0.3", "pad", "3", "0"});
        return main;
    }
    // Path helpers derived from the main file: its folder, the recording in Audio, and the stereo
    // export in Export.
    static std::string SessionFolder(const std::string& main) { return fs::path(main).parent_path().string(); }
    static std::string Recording(const std::string& main) { return SessionFolder(main) + "/Audio/Case 12.w64"; }
    static std::string Stereo(const std::string& main) { return SessionFolder(main) + "/Export/Case 12.mp3"; }

    // A forced render of start..end of a recording the task says lasts 12 s.
    std::string WriteTask(const std::string& file, const std::string& projectPath, double start, double end,
                          const std::string& logs)
    {
        auto task = boost::make_shared<CVTXBancoraExportFileCfg>();
        task->setDefaults();
        task->projectPath = projectPath;
        task->trackLength = 12.0;
        task->exportStartPos = start;
        task->exportEndPos = end;
        task->forceRender = true;
        task->Settings().exportSampleRate = 1;
        task->Settings().exportQualityIndexMP3 = 0;
        task->Settings().logsFolderPath = logs;
        task->Settings().logLevel = 2;
        // The task file's folder is made first, so that a path under a new folder can be saved.
        fs::create_directories(fs::path(file).parent_path());
        EXPECT_EQ(task->getDictionary()->SaveToFile(file), 0);
        return file;
    }

    // The shipped translation of a text of the window.
    QString ShippedName(const char* source)
    {
        // The window's context; the source text stands in when the translation has no entry.
        const QString name = m_shipped.translate("NotaviExporter", source);
        return name.isEmpty() ? QString(source) : name;
    }
    // The same as the report shows it, up to its first argument.
    std::string Shipped(const char* source)
    {
        // Keeps only the text before "%1", so the changing numbers drop out. For example "The
        // session's recording lasts %1 s, the task describes %2 s:" becomes "The session's
        // recording lasts ", HTML-escaped as the report shows it.
        return ShippedName(source).section("%1", 0, 0).toHtmlEscaped().toStdString();
    }

    static bool Logged(const std::string& logs, const std::string& part)
    {
        // Looked at once, with no waiting: the callers run it after the program has exited.
        if (fs::exists(logs))
            for (const auto& f : fs::recursive_directory_iterator(logs))
                if (f.path().filename().string().find(part) != std::string::npos)
                    return true;
        return false;
    }

    // Seconds of audio a decoder gets out of the file.
    double DecodedSeconds(const std::string& mp3)
    {
        const std::string wav = m_sandbox.Root() + "/decoded.wav";
        // The same decoded.wav is overwritten (-y) on each call, and soxi -D prints its length in
        // seconds.
        Tool("/usr/bin/ffmpeg", {"-v", "error", "-y", "-i", mp3, wav});
        return std::atof(Tool("/usr/bin/soxi", {"-D", wav}).c_str());
    }

    // What a render leaves beside the exports.
    static std::vector<std::string> RenderLeftovers(const std::string& main)
    {
        std::vector<std::string> left;
        // Only names starting with ".render-" count.
        for (const auto& f : fs::directory_iterator(SessionFolder(main) + "/Export"))
            if (f.path().filename().string().rfind(".render-", 0) == 0)
                left.push_back(f.path().string());
        return left;
    }

    CSettingsSandbox m_sandbox;
    QTranslator m_shipped;
};

// Tasks whose "Project Path" names no session write nothing anywhere; tasks
// whose recording is not the one described fail before any export is touched.
TEST_F(ExporterProgramFiles, FailedRunsWriteOnlyIntoTheirSessionAndKeepItsExports)
{
    // Runs go side by side: a folder of others' files that no run may touch.
    const std::string world = m_sandbox.Root() + "/world";
    // No run's project path lies inside this folder's sessions, and none may write into `world`.
    const std::string elsewhere = world + "/elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere + "/notes.txt") << "notes of the clerk\n";
    std::ofstream(elsewhere + "/Export.html") << "somebody else's report\n";

    // Sessions with exports of an earlier render in place.
    const std::string longer = MakeSession(m_sandbox.Root() + "/longer", 30.0);
    const std::string appended = MakeSession(m_sandbox.Root() + "/appended", 12.0);
    {
        // Ten seconds of zero bytes after the recording's data.
        std::ofstream(Recording(appended), std::ios::binary | std::ios::app) << std::string(10 * 48000 * 2 * 3, '\0');
    }
    // Grown to 2 GB without being written (a hole): no render of it is waited for.
    const std::string grown = MakeSession(m_sandbox.Root() + "/grown", 12.0);
    // 2 << 30 bytes is 2 GiB; resize_file extends the file without writing the new bytes.
    fs::resize_file(Recording(grown), std::uintmax_t(2) << 30);
    const std::string earlier = m_sandbox.Root() + "/earlier.wav";
    // An earlier export of 12 s of 440 Hz at 64 kbit/s, distinct from anything a render here would
    // make.
    Tool("/usr/bin/sox", {"-n", "-r", "48000", "-c", "2", "-b", "16", earlier, "synth", "12", "sine", "440"});
    for (const std::string& main : {longer, appended, grown}) {
        Tool("/usr/bin/lame", {"--quiet", "--cbr", "-b", "64", earlier, Stereo(main)});
        std::ofstream(SessionFolder(main) + "/Export/01 Soud.mp3") << "an earlier mono export";
    }

    struct Case {
        const char* name;
        std::string projectPath;
        std::string watched;  // nothing under it may change
        std::string reason;   // in the session's report; empty: no session, no report
    };
    const std::string wrongLength = Shipped("The session's recording lasts %1 s, the task describes %2 s:");
    // The first three cases name no session, so `world` is watched and no report is expected. The
    // last three are sessions whose recording disagrees with the task's 12 s, and their Export
    // folder must stay as it was.
    const std::vector<Case> cases = {
        {"a text file in another folder", elsewhere + "/notes.txt", world, ""},
        {"a folder", elsewhere, world, ""},
        {"a path that does not exist", elsewhere + "/missing/Case 12.ntJednani", world, ""},
        {"a recording longer than its task", longer, SessionFolder(longer) + "/Export", wrongLength},
        {"a recording with bytes appended", appended, SessionFolder(appended) + "/Export", wrongLength},
        {"a recording grown to 2 GB", grown, SessionFolder(grown) + "/Export", wrongLength},
    };
    std::vector<std::string> tasks, logs;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        logs.push_back(m_sandbox.Root() + "/logs" + std::to_string(i));
        // The task files lie outside the watched folders.
        tasks.push_back(WriteTask(m_sandbox.Root() + "/tasks/" + std::to_string(i) + ".exportCfg",
                                  cases[i].projectPath, 0.0, 12.0, logs.back()));
    }
    // Taken before any run, so each case's folder is compared with its state before all six runs.
    std::vector<std::map<std::string, std::size_t>> before;
    for (const Case& c : cases)
        before.push_back(Snapshot(c.watched));

    const auto start = std::chrono::steady_clock::now();
    // All six run at once. A run that wrote outside its own session, or into another's, would show
    // in a snapshot.
    const std::vector<int> codes = RunExporters(tasks);
    // Each fails before any render.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(40));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codes[i], 1);
        EXPECT_TRUE(Snapshot(c.watched) == before[i]);
        EXPECT_TRUE(Logged(logs[i], " - " + ShippedName("Offline Export Failed").toStdString() + ".xml"));
        if (c.reason.empty())
            continue;
        const std::string report = ReadText(SessionFolder(c.projectPath) + "/Export.html");
        EXPECT_NE(report.find(c.reason), std::string::npos) << report;
        // A failed run still writes its marker beside the session, but leaves no render files in
        // Export.
        EXPECT_TRUE(fs::exists(SessionFolder(c.projectPath) + "/Case 12.exportResult"));
        EXPECT_EQ(RenderLeftovers(c.projectPath), std::vector<std::string>());
    }
    // The missing session's folder is not created.
    EXPECT_FALSE(fs::exists(elsewhere + "/missing"));
}

// The same task renders the same frames every run: the range, or from its
// start to the recording's end when its end is not after its start. A range
// that starts past the recording fails with its reason.
TEST_F(ExporterProgramFiles, RangesRenderTheSameLengthEveryRun)
{
    struct Case {
        const char* name;
        double start, end;
        double seconds;  // 0: the render fails
        double toneAt;   // where the recording's tone (from 3 s on) starts in the export
    };
    // The recording is 12 s, with its tone from 3 s. 6/6 renders 6..12 (6 s, tone at once). 9/3
    // renders 9..12 (3 s). 0/6 is 6 s with the tone at 3 s. 3/9 starts on the tone. 20/30 starts
    // past the end and fails.
    const std::vector<Case> cases = {
        {"6/6", 6, 6, 6.0, 0.0},   {"9/3", 9, 3, 3.0, 0.0}, {"0/6", 0, 6, 6.0, 3.0},
        {"3/9", 3, 9, 6.0, 0.0},   {"20/30", 20, 30, 0.0, 0.0},
    };
    std::vector<std::string> mains, tasks;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Each case has a session of its own, since the three rounds run all tasks at once and
        // each writes its own exports.
        mains.push_back(MakeSession(m_sandbox.Root() + "/sessions" + std::to_string(i), 12.0));
        tasks.push_back(WriteTask(SessionFolder(mains.back()) + "/task.exportCfg", mains.back(), cases[i].start,
                                  cases[i].end, m_sandbox.Root() + "/logs"));
    }
    std::vector<std::vector<double>> lengths(cases.size());
    // Three rounds of the same tasks; each round's lengths are kept to compare across rounds.
    for (int run = 0; run < 3; ++run) {
        const std::vector<int> codes = RunExporters(tasks);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(std::string(c.name) + " run " + std::to_string(run));
            EXPECT_EQ(codes[i], c.seconds > 0 ? 0 : 1);
            EXPECT_EQ(RenderLeftovers(mains[i]), std::vector<std::string>());
            if (c.seconds > 0) {
                lengths[i].push_back(DecodedSeconds(Stereo(mains[i])));
                // The decoded length is within 0.03 s of the range.
                EXPECT_NEAR(lengths[i].back(), c.seconds, 0.03);
                continue;
            }
            // A range that fails leaves no stereo export behind.
            EXPECT_FALSE(fs::exists(Stereo(mains[i])));
            const std::string report = ReadText(SessionFolder(mains[i]) + "/Export.html");
            EXPECT_NE(report.find(Shipped("The export starts at %1 s, at or past the recording's end at %2 s.")),
                      std::string::npos)
                << report;
        }
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].seconds <= 0 || lengths[i].empty())
            continue;
        SCOPED_TRACE(cases[i].name);
        const auto [shortest, longest] = std::minmax_element(lengths[i].begin(), lengths[i].end());
        // All three rounds decode to lengths within 0.03 s of each other.
        EXPECT_LE(*longest - *shortest, 0.03);
        // The export starts with the range's first frame: the tone where the range has it.
        std::string detected;
        // ffmpeg's silencedetect writes to the error output. A silence counts when it stays under
        // -40 dB for at least 0.05 s.
        RunAndCaptureErrors("/usr/bin/ffmpeg",
                            {"-i", Stereo(mains[i]), "-af", "silencedetect=n=-40dB:d=0.05", "-f", "null", "-"}, 60000,
                            detected);
        const auto end = detected.find("silence_end: ");
        // "silence_end: " is 13 characters. With no silence found the export starts on the tone,
        // so 0 is taken.
        const double toneAt = end == std::string::npos ? 0.0 : std::atof(detected.c_str() + end + 13);
        // For 0/6 the first silence ends at 3 s, where the recording's tone begins; the other
        // ranges start on the tone.
        EXPECT_NEAR(toneAt, cases[i].toneAt, 0.03) << detected;
    }
}

}  // namespace
