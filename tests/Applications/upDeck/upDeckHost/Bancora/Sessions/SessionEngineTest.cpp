// A session program in the real engine: the GUI side as the main program has
// it, no audio server, and the own plug-ins from the build's program folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <QRegularExpression>
#include <QTimer>

#include "SessionsManagerDoubles.h"
#include "EngineHarness.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "PluginHosting/VTXVSTHost.h"
#include "VTXAudioHashing.h"
#include "VTXBancoraSessionManager.h"
#include "VTXChainCfg.h"
#include "VTXConfigAddress.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXProcessUtils.h"
#include "VTXProgramCfg.h"

using namespace Veltrix;
namespace fs = std::filesystem;

namespace {

// Exposes the manager's protected state, so the tests set name, channel count, root folder and
// finish timeout directly.
class SessionManager4 : public CVTXBancoraSessionManager {
public:
    using CVTXBancoraSessionManager::CVTXBancoraSessionManager;
    void Set(const QString& name, int channels)
    {
        m_sessionName = name;
        m_channelCount = channels;
    }
    // Also sets the close pause to zero, so closing in these tests does not wait on it.
    void SetRoot(const std::string& root)
    {
        m_exporterWorkingFolder = QString::fromStdString(root);
        m_closePauseMs = 0;
    }
    void SetFinishTimeout(int ms) { m_finishTimeoutMs = ms; }
    // Marks a session as open without opening one, so that finishing can run against the given
    // timeout.
    void Open(int finishTimeoutMs)
    {
        m_sessionOpen = true;
        m_finishTimeoutMs = finishTimeoutMs;
        m_closePauseMs = 0;
    }
};

// Returns the whole file as text. A missing file yields an empty string, which callers check.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file's text with each "State" shown as the text it holds and the
// session folder as "@SESSION@", so that the expected file can be read.
std::string Readable(const std::string& fileText, const std::string& sessionFolder)
{
    // Each <data> block's base64 is decoded as UTF-8 and written back in place. The next search
    // starts one character past the block's start, because every replacement changes the text's
    // length.
    QString text = QString::fromStdString(fileText);
    const QRegularExpression data("<data>([^<]*)</data>");
    for (auto m = data.match(text); m.hasMatch(); m = data.match(text, m.capturedStart() + 1)) {
        const QString state = QString::fromUtf8(QByteArray::fromBase64(m.captured(1).toLatin1()));
        text.replace(m.capturedStart(), m.capturedLength(), "<data>" + state + "</data>");
    }
    // Every occurrence of the session folder is replaced, so the expected file does not depend on
    // where the test runs.
    return text.replace(QString::fromStdString(sessionFolder), "@SESSION@").toStdString();
}

class SessionEngineTest : public EngineTest {
protected:
    // Plug-in probing uses the build's probe program for this fixture. The destructor resets the
    // path so that other tests do not inherit it.
    SessionEngineTest() { CVTXVSTHost::SetProbeProgramPath(KALX_PROBE_PROGRAM); }
    ~SessionEngineTest() override { CVTXVSTHost::SetProbeProgramPath(""); }

    // Text of every error event the GUI side has received so far.
    std::vector<std::string> Errors(LinkedEngine& linked)
    {
        std::vector<std::string> out;
        for (const auto& r : linked.gui.Received())
            if (auto* e = dynamic_cast<CVTXDataEvent<std::string>*>(r.message.get()))
                if (e->GetEventID() == EventID::ErrorMEssage)
                    out.push_back(e->GetData());
        return out;
    }
};

TEST_F(SessionEngineTest, FourChannelSessionProgramLoadsTheOwnPlugIns)
{
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    auto host = boost::dynamic_pointer_cast<CVTXHostController>(linked.gui.GetController());
    ASSERT_TRUE(host);

    // The plug-in path at the build's bundles, scanned after the start's own scan.
    ASSERT_TRUE(linked.ScanPlugIns(KALX_PROGRAM_DIR));

    SessionManager4 manager(host);
    manager.Set("N", 4);
    const std::string work = root / "sessions";
    fs::create_directories(work);
    ASSERT_EQ(manager.CreateSessionFolders(false, QString(), QString::fromStdString(work)), 0);
    CVTXSessionPropertiesCfg properties;
    properties.sessionName = "N";
    properties.author = "Clerk";
    properties.transcriptionEnabled = false;
    // The program is built from the properties alone. Saved as a main file and passed through
    // Readable, it must equal the hand-written file.
    const auto program = manager.BuildSessionProgram(properties);

    // The program as its main file, against the file written by hand.
    const std::string file = root / "N.ntJednani";
    ASSERT_EQ(program->getDictionary()->SaveToFile(file), 0);
    const std::string expected = ReadText(std::string(KALX_TEST_DATA_DIR) + "/sessions/FourChannels.ntJednani");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Readable(ReadText(file), work + "/N"), expected);

    // Without an audio server the driver has complained already; what counts comes from here on.
    linked.gui.Clear();
    // Sent as the current program, so the engine loads the plug-ins into their slots.
    host->SendMessage(boost::make_shared<CVTXConfigMessage>(kGUIConnection, "Session Manager", kCurrentProgramAddress,
                                                            "", CmdUpdate, program));
    auto loaded = [&](VTXLong content, VTXLong effect) {
        auto record = boost::dynamic_pointer_cast<CVTXEffectModuleCfg>(
            host->GetConfig(MakeEffectModuleAddress(content, effect)));
        return record && record->loaded == true;
    };
    // The seven slots the program fills. DrainUntil pumps GUI messages until all of them report
    // loaded or it gives up. Each slot is then checked on its own, so a failure names the slot.
    const std::vector<std::pair<VTXLong, VTXLong>> placed = {{0, 1}, {1, 0}, {2, 3}, {0, 2}, {1, 1}, {1, 3}, {2, 2}};
    const bool all = linked.gui.DrainUntil([&] {
        return std::all_of(placed.begin(), placed.end(), [&](const auto& s) { return loaded(s.first, s.second); });
    });
    for (const auto& s : placed)
        EXPECT_TRUE(loaded(s.first, s.second)) << s.first << "/" << s.second;
    // Any error left over must begin with "Cannot load plug-in: "; rfind at position 0 tests that
    // prefix.
    EXPECT_TRUE(all);
    auto recorder = boost::dynamic_pointer_cast<CVTXEffectModuleCfg>(host->GetConfig(MakeEffectModuleAddress(0, 1)));
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->name, "Carvelle U");
    // Only plug-ins this build does not make may be missing.
    for (const auto& error : Errors(linked))
        EXPECT_EQ(error.rfind("Cannot load plug-in: ", 0), 0u) << error;
}

TEST_F(SessionEngineTest, FinishingDoesNotWaitForAnExporterThatIsNotLoaded)
{
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    auto host = boost::dynamic_pointer_cast<CVTXHostController>(linked.gui.GetController());
    ASSERT_TRUE(host);
    SessionManager4 manager(host);
    manager.Set("N", 2);
    const std::string work = root / "sessions";
    fs::create_directories(work);
    ASSERT_EQ(manager.CreateSessionFolders(false, QString(), QString::fromStdString(work)), 0);

    // No plug-in path was scanned: the program's slots stay without plug-ins.
    CVTXSessionPropertiesCfg properties;
    properties.sessionName = "N";
    // With no plug-in scan, slot (3,0) gets the name Exporter but stays unloaded.
    host->SendMessage(boost::make_shared<CVTXConfigMessage>(kGUIConnection, "Session Manager", kCurrentProgramAddress,
                                                            "", CmdUpdate, manager.BuildSessionProgram(properties)));
    ASSERT_TRUE(linked.gui.DrainUntil([&] {
        auto stereo = boost::dynamic_pointer_cast<CVTXEffectModuleCfg>(host->GetConfig(MakeEffectModuleAddress(3, 0)));
        return stereo && stereo->name == "Exporter";
    }));
    auto stereo = boost::dynamic_pointer_cast<CVTXEffectModuleCfg>(host->GetConfig(MakeEffectModuleAddress(3, 0)));
    ASSERT_FALSE(bool(stereo->loaded));

    // The finish timeout is 60 s, and finishing must return sooner than that, since an unloaded
    // exporter cannot answer.
    const std::chrono::seconds bound(60);
    manager.Open(int(std::chrono::milliseconds(bound).count()));
    const auto start = std::chrono::steady_clock::now();
    manager.FinishLiveExportFiles();
    EXPECT_LT(std::chrono::steady_clock::now() - start, bound) << "waited for an answer that cannot come";
}

TEST_F(SessionEngineTest, CreatedSessionIsSavedAndOpensFromItsNewPlace)
{
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    auto host = boost::dynamic_pointer_cast<CVTXHostController>(linked.gui.GetController());
    ASSERT_TRUE(host);
    const std::string work = root / "sessions";
    fs::create_directories(work);
    // A slot's plug-in state as text, or empty if the slot has no record; the tests search it for
    // file paths.
    auto stateOf = [&](VTXLong content, VTXLong effect) {
        auto record = boost::dynamic_pointer_cast<CVTXEffectModuleCfg>(
            host->GetConfig(MakeEffectModuleAddress(content, effect)));
        return record ? std::string(record->state.begin(), record->state.end()) : std::string();
    };
    {
        SessionManager4 manager(host);
        manager.SetRoot(work);
        CVTXSessionPropertiesCfg properties;
        properties.setDefaults();
        properties.sessionName = "N";
        // The recorder at (0,1) is ready once its state names the session's recording file.
        ASSERT_EQ(manager.CreateSession(properties), 0);
        ASSERT_TRUE(linked.gui.DrainUntil([&] {
            return stateOf(0, 1).find(work + "/N/Audio/N.w64") != std::string::npos;
        }));
        ASSERT_EQ(manager.SaveSession(), 0);
        manager.CloseSession();
        Veltrix::SessionsTest::RunWhileWaiting(manager);
    }
    const std::string file = work + "/N/N.ntJednani";
    ASSERT_TRUE(fs::exists(file));
    // Writes one byte at the recording's path before the folder moves.
    std::ofstream(work + "/N/Audio/N.w64") << "x";

    const std::string moved = root / "moved";
    fs::create_directories(moved);
    // The whole session folder moves. Opening it from the new root must put the new recording path
    // into both the recorder (0,1) and the player (1,0) states.
    fs::rename(work + "/N", moved + "/N");
    SessionManager4 manager(host);
    manager.SetRoot(moved);
    ASSERT_EQ(manager.OpenSession("N", QString::fromStdString(moved)), 0);
    const std::string recording = moved + "/N/Audio/N.w64";
    EXPECT_TRUE(linked.gui.DrainUntil([&] {
        return stateOf(0, 1).find(recording) != std::string::npos && stateOf(1, 0).find(recording) != std::string::npos;
    }));
    EXPECT_EQ(boost::dynamic_pointer_cast<CVTXProgramCfg>(host->GetConfig(kCurrentProgramAddress))->programName, "N");
    manager.CloseSession();
    Veltrix::SessionsTest::RunWhileWaiting(manager);
}

// Opening a session reads its recording with the real recorder and player and
// changes nothing in it, also when it is damaged: cut short, it keeps its
// bytes through opening and closing, and its hash record still matches.
TEST_F(SessionEngineTest, OpeningASessionChangesNothingInItsRecording)
{
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    auto host = boost::dynamic_pointer_cast<CVTXHostController>(linked.gui.GetController());
    ASSERT_TRUE(host);
    ASSERT_TRUE(linked.ScanPlugIns(KALX_PROGRAM_DIR));
    const std::string work = root / "sessions";
    fs::create_directories(work);
    auto loaded = [&](VTXLong content, VTXLong effect) {
        auto record = boost::dynamic_pointer_cast<CVTXEffectModuleCfg>(
            host->GetConfig(MakeEffectModuleAddress(content, effect)));
        // True only for a loaded slot whose state names a path under the work folder.
        return record && record->loaded == true &&
               std::string(record->state.begin(), record->state.end()).find(work) != std::string::npos;
    };
    {
        SessionManager4 manager(host);
        manager.SetRoot(work);
        manager.SetFinishTimeout(1000);
        CVTXSessionPropertiesCfg properties;
        properties.setDefaults();
        properties.sessionName = "N";
        ASSERT_EQ(manager.CreateSession(properties), 0);
        ASSERT_TRUE(linked.gui.DrainUntil([&] { return loaded(0, 1) && loaded(1, 0); }, std::chrono::seconds(20)));
        ASSERT_EQ(manager.SaveSession(), 0);
        manager.CloseSession();
        Veltrix::SessionsTest::RunWhileWaiting(manager);
    }
    const std::string recording = work + "/N/Audio/N.w64";
    const std::string record = work + "/N/Audio/N.xml";
    std::string ignored;
    // sox writes 2 s of a 1000 Hz sine at 48000 Hz, two channels, 16 bits, as w64. That is 2 x
    // 48000 x 2 x 2 = 384000 sample bytes, well over the 100000 checked.
    ASSERT_TRUE(RunAndCaptureErrors("sox", {"-n", "-r", "48000", "-c", "2", "-b", "16", "-t", "w64", recording,
                                            "synth", "2", "sine", "1000"},
                                    20000, ignored));
    std::ifstream whole(recording, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 100000u);

    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        // An emptied one is kept by the recorder's and the manager's own tests.
        {"cut to 70 %", bytes.substr(0, bytes.size() * 7 / 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recording is overwritten with the case content, and its hash record is made from
        // that content before opening.
        std::ofstream(recording, std::ios::binary | std::ios::trunc) << c.content;
        ASSERT_TRUE(HashAudioFile(QString::fromStdString(recording), QString::fromStdString(record), std::string()));
        const std::string hashRecord = ReadText(record);
        linked.gui.Clear();
        {
            SessionManager4 manager(host);
            manager.SetRoot(work);
            manager.SetFinishTimeout(1000);
            ASSERT_EQ(manager.OpenSession("N", QString::fromStdString(work)), 0);
            EXPECT_TRUE(linked.gui.DrainUntil([&] { return loaded(0, 1) && loaded(1, 0); }, std::chrono::seconds(20)));
            // The recorder's writer and the player have read the file by now.
            linked.gui.DrainUntil([] { return false; }, std::chrono::milliseconds(1500));
            std::ifstream opened(recording, std::ios::binary);
            EXPECT_EQ(std::string((std::istreambuf_iterator<char>(opened)), std::istreambuf_iterator<char>()),
                      c.content);
            // The damaged recording is not reported as whole.
            EXPECT_NE(manager.GetRecordingCondition(), kRecordingWhole);
            manager.CloseSession();
            Veltrix::SessionsTest::RunWhileWaiting(manager);
            linked.gui.DrainUntil([] { return false; }, std::chrono::milliseconds(500));
        }
        std::ifstream after(recording, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), c.content);
        EXPECT_EQ(ReadText(record), hashRecord);
        std::string digest;
        ASSERT_TRUE(RunAndCapture("sha256sum", {recording}, 20000, digest));
        // The first 64 characters of sha256sum's output are the hex digest, and the unchanged hash
        // record must still contain it.
        EXPECT_NE(hashRecord.find(digest.substr(0, 64)), std::string::npos);
    }
}

// The real player decides whether an audio file opens: a short sine made by
// sox plays, a file that only looks like a WAV does not.
TEST_F(SessionEngineTest, TheRealPlayerDecidesWhetherAnAudioFileOpens)
{
    LinkedEngine linked;
    ASSERT_EQ(linked.Start(ProgramPath()), 0);
    auto host = boost::dynamic_pointer_cast<CVTXHostController>(linked.gui.GetController());
    ASSERT_TRUE(host);
    ASSERT_TRUE(linked.ScanPlugIns(KALX_PROGRAM_DIR));

    const std::string folder = root / "hearing";
    fs::create_directories(folder);
    std::string ignored;
    ASSERT_TRUE(RunAndCaptureErrors("sox", {"-n", "-r", "48000", "-c", "2", "-b", "16", folder + "/Case.wav", "synth",
                                            "0.5", "sine", "1000"},
                                    20000, ignored));
    // Starts with RIFF but holds nothing an audio reader could use.
    std::ofstream(folder + "/Broken.wav") << "RIFF, but nothing after it";
    for (const char* name : {"Case", "Broken"}) {
        // Each file gets its own single-file description naming one two-channel WAV beside it.
        CVTXExportedSessionDesc description;
        description.setDefaults();
        description.files = {std::string(name) + ".wav"};
        description.filesChannels = {2};
        description.SessionProperties().sessionName = name;
        ASSERT_EQ(description.getDictionary()->SaveToFile(folder + "/" + name + ".ntSingleFile"), 0);
    }

    CVTXBancoraSessionManager manager(host);
    // The main window's listener: the player's track answers reach the manager.
    std::size_t seen = 0;
    QTimer listener;
    listener.setInterval(2);
    // Every 2 ms, handles the messages received since the last run. Config messages carried to the
    // track address are parsed into a fresh track record and handed to the manager. seen keeps any
    // message from being handled twice.
    QObject::connect(&listener, &QTimer::timeout, [&] {
        const auto received = linked.gui.Received();
        for (; seen < received.size(); ++seen) {
            auto* event = dynamic_cast<CVTXMessageEvent*>(received[seen].message.get());
            auto* config = event ? dynamic_cast<CVTXConfigMessage*>(event->GetCarriedMessage().get()) : nullptr;
            if (!config || config->GetAddress() != "<dict><dict><key>Track</key></dict></dict>")
                continue;
            boost::shared_ptr<CVTXAudioTrackCfg> track(new CVTXAudioTrackCfg());
            track->setDefaults();
            if (track->getDictionary()->LoadFromString(config->GetConfigText()) == 0)
                manager.SetTrackCfg(track);
        }
    });
    listener.start();

    // The sine opens with 0, the track reports two channels, and the current program holds chain
    // contents 1 and 4 only.
    ASSERT_EQ(Veltrix::SessionsTest::OpenAudioFileAndWait(manager, folder + "/Case.ntSingleFile", 0), 0) << manager.GetOpenErrors().join("; ").toStdString();
    EXPECT_EQ(manager.GetTrackCfg()->channels, 2);
    auto program = boost::dynamic_pointer_cast<CVTXProgramCfg>(host->GetConfig(kCurrentProgramAddress));
    ASSERT_TRUE(program);
    std::vector<VTXLong> contents;
    for (const auto& c : program->ChainContents().contents)
        contents.push_back(c.first);
    EXPECT_EQ(contents, (std::vector<VTXLong>{1, 4}));
    manager.CloseSession();
    Veltrix::SessionsTest::RunWhileWaiting(manager);

    linked.gui.Clear();
    // seen is reset together with the cleared list, so the listener starts again from the first
    // new message.
    seen = 0;
    // The broken file fails with 1 and exactly one error text.
    EXPECT_EQ(Veltrix::SessionsTest::OpenAudioFileAndWait(manager, folder + "/Broken.ntSingleFile", 0), 1);
    EXPECT_EQ(manager.GetOpenErrors(), QStringList{"Invalid or unsupported audio file"});
    const auto events = linked.gui.EventLines();
    ASSERT_FALSE(events.empty());
    int stops = 0, starts = 0;
    for (const auto& line : events) {
        stops += line.find(" DriverStop ") != std::string::npos;
        starts += line.find(" DriverStart ") != std::string::npos;
    }
    // Every DriverStop line must have a matching DriverStart line.
    EXPECT_EQ(stops, starts) << "the driver runs again";
}

}  // namespace
