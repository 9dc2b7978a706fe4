// Audio files and exports opened for listening, against the fake engine: the
// player-only program, the player's answer deciding, the refused
// descriptions, the last play position, and the files of an export.

#include <gtest/gtest.h>

#include <QSettings>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "SessionsTestSupport.h"
#include "VTXChainCfg.h"
#include "VTXConfigAddress.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXPluginParameter.h"
#include "VTXProgramCfg.h"
#include "VTXSessionHistoryCfg.h"

using namespace Veltrix;
using namespace Veltrix::SessionsTest;

namespace {

namespace fs = std::filesystem;

// Writes one byte, so the file exists and is not empty.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// An assert inside this void helper leaves only the helper, so a failed save still lets the
// calling test go on.
void WriteDescription(const std::string& path, const std::vector<std::string>& files,
                      const std::vector<VTXLong>& channels, const std::string& name = "Case")
{
    CVTXExportedSessionDesc description;
    description.setDefaults();
    description.files = files;
    description.filesChannels = channels;
    description.SessionProperties().sessionName = name;
    ASSERT_EQ(description.getDictionary()->SaveToFile(path), 0);
}

// The transport control as closing sees it.
class PositionSource : public QObject, public IVTXPlayPositionSource {
public:
    // Fixed values: 725 s length and 600 s played, so 125 s are left.
    double GetLastNonZeroPosition(double& duration) const override
    {
        duration = 725.0;
        return 600.0;
    }
};

class AudioFileTest : public ManagerTest {
protected:
    // The player's listener of the GUI: when the player was asked for its
    // track (a query on the track's address), its answer reaches the manager.
    void AnswerTrackQueries(CVTXBancoraSessionManager& manager, VTXLong channels)
    {
        // The timer is reused for each new manager; dropping the old connection keeps a lambda
        // bound to a destroyed manager from firing.
        answer.disconnect();
        // Polls every 2 ms, running through the event loop while the manager waits.
        answer.setInterval(2);
        // Each tick rescans every message sent so far. The timer stops once a track query has been
        // answered with a track of the given channel count.
        QObject::connect(&answer, &QTimer::timeout, [this, &manager, channels] {
            for (const auto& m : engine.Messages())
                if (m.address == MakeEffectModuleAddress(1, 0) && m.eventID == EventID::FxConfigMessageSent &&
                    IsTrackQuery(m)) {
                    boost::shared_ptr<CVTXAudioTrackCfg> track(new CVTXAudioTrackCfg());
                    track->setDefaults();
                    track->channels = channels;
                    track->path = "/any";
                    manager.SetTrackCfg(track);
                    answer.stop();
                }
        });
        answer.start();
    }

    static bool IsTrackQuery(const GuiTest::sSentMessage& m)
    {
        // Other message kinds give null, then an empty carried message and false.
        const auto* event = dynamic_cast<const CVTXMessageEvent*>(m.message.get());
        const auto carried = event ? event->GetCarriedMessage() : IVTXMessagePtr();
        return carried && carried->GetCommand() == CmdQuery &&
               carried->GetAddress() == "<dict><dict><key>Track</key></dict></dict>";
    }

    // Only the parameters sent to effect module (1, 0) are kept, in their sending order.
    std::vector<GuiTest::sSentParameter> ToPlayer() const
    {
        std::vector<GuiTest::sSentParameter> out;
        for (const auto& p : engine.Parameters())
            if (p.address == MakeEffectModuleAddress(1, 0))
                out.push_back(p);
        return out;
    }

    QTimer answer;
};

TEST_F(AudioFileTest, ClassifyOpenableFile)
{
    // A folder named x.wav checks that an audio extension alone is not enough; missing.wav is
    // never created.
    fs::create_directories(work.file("x.wav"));
    struct Case {
        const char* name;
        bool accepted;
        int kind;
    } cases[] = {
        {"Case.WAV", true, 0},         {"a.mp3", true, 0},           {"b.flac", true, 0},
        {"d.DS2", true, 1},            {"S.ntJednani", true, 2},     {"E.ntMMono", true, 3},
        {"E.ntSingleFile", true, 3},   {"Case.NTSINGLEFILE", false}, {"S.ntjednani", false},
        {"notes.txt", false},          {"x.wav", false},             {"missing.wav", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = work.file(c.name);
        // Every other name is created as a file, so only the extension and its case decide.
        if (std::string(c.name) != "x.wav" && std::string(c.name) != "missing.wav")
            Touch(path);
        // The sentinel -7 must stay unchanged whenever a file is refused.
        int kind = -7;
        EXPECT_EQ(ClassifyOpenableFile(path, &kind), c.accepted);
        EXPECT_EQ(kind, c.accepted ? c.kind : -7);
        // A null kind pointer is allowed and gives the same answer.
        EXPECT_EQ(ClassifyOpenableFile(path, nullptr), c.accepted);
    }
}

// An export opens from its description file; a single audio file as the
// main window opens it, from a description text naming it by its full path.
// Each keeps its own last position.
TEST_F(AudioFileTest, ExportAndAudioFileOpenInThePlayerAndReopenWhereTheyWereLeft)
{
    const std::string folder = work.file("hearing");
    fs::create_directories(folder);
    Touch(folder + "/Case.wav");
    // The export description names its audio file relative to its own folder.
    WriteDescription(folder + "/Case.ntSingleFile", {"Case.wav"}, {2});
    CVTXExportedSessionDesc single;
    single.setDefaults();
    single.files = {folder + "/Case.wav"};
    single.filesChannels = {2};
    single.SessionProperties().sessionName = "Case.wav";
    std::string singleText;
    // The audio-file mode takes the description as text naming the file by its full path, not as a
    // file.
    ASSERT_EQ(single.getDictionary()->SaveToString(singleText), 0);
    struct Case {
        const char* what;
        std::string source;
        int mode;
        std::string lastpos, name;
    } const cases[] = {
        {"export description", folder + "/Case.ntSingleFile", 0, "Case_ntSingleFile_lastpos.ini", "Case"},
        {"audio file", singleText, 1, "Case_wav_lastpos.ini", "Case.wav"},
    };

    PositionSource owner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine.Clear();
        // The file name comes from the opened name with '.' turned into '_': "Case.ntSingleFile"
        // gives "Case_ntSingleFile_lastpos.ini".
        const std::string lastpos = GetLastPositionFilePath(folder) + "/" + c.lastpos;
        {
            TestManager manager(gui.Controller());
            manager.ClearSessionHistory();
            manager.SetCacheInWorkingFolder(false);
            // The position source is consulted when closing; here it always reports 600 of 725 s.
            manager.SetOwnerObject(&owner);
            // A track left from before never decides.
            boost::shared_ptr<CVTXAudioTrackCfg> stale(new CVTXAudioTrackCfg());
            stale->channels = 2;
            stale->path = "/old.w64";
            // This stale track must not be taken as the player's answer; only the answer to the
            // new query decides.
            manager.SetTrackCfg(stale);
            AnswerTrackQueries(manager, 2);
            // The player's answer comes through the event loop: the opening
            // returns at once and waits as a state, running nothing inside.
            int result = -1;
            ASSERT_EQ(manager.OpenAudioFile(c.source, c.mode, [&result](int r) { result = r; }),
                      CVTXBancoraSessionManager::kCommandPending);
            EXPECT_TRUE(manager.IsWaiting());
            EXPECT_EQ(result, -1);
            // Runs the event loop until the manager stops waiting, letting the answer timer fire.
            Veltrix::SessionsTest::RunWhileWaiting(manager);
            ASSERT_EQ(result, 0);
            EXPECT_TRUE(manager.GetOpenErrors().isEmpty());
            EXPECT_EQ(manager.GetSessionName().toStdString(), c.name);

            boost::shared_ptr<CVTXProgramCfg> program;
            for (const auto& m : engine.Messages())
                if (m.address == kCurrentProgramAddress)
                    program = boost::dynamic_pointer_cast<CVTXProgramCfg>(
                        static_cast<CVTXConfigMessage&>(*m.message).GetConfig());
            ASSERT_TRUE(program);
            std::vector<VTXLong> contents;
            for (const auto& content : program->ChainContents().contents)
                contents.push_back(content.first);
            // The program sent to the engine must chain contents 1 and 4, in that order.
            EXPECT_EQ(contents, (std::vector<VTXLong>{1, 4}));
            // The driver is stopped before anything else is sent and started last.
            EXPECT_EQ(engine.Messages().front().eventID, EventID::DriverStop);
            EXPECT_EQ(engine.Messages().back().eventID, EventID::DriverStart);
            EXPECT_TRUE(ToPlayer().size() == 1u) << "no position to restore yet";
            manager.CloseSession();
            Veltrix::SessionsTest::RunWhileWaiting(manager);
            const auto history = manager.GetSessionHistory();
            ASSERT_EQ(history.size(), 1u);
            // 725 − 600 = 125 s gives 00:02:05 left of 00:12:05.
            EXPECT_EQ(history.begin()->second->processedPartDescription, "Time left: 00:02:05/00:12:05");
        }
        QSettings ini(QString::fromStdString(lastpos), QSettings::IniFormat);
        EXPECT_EQ(ini.value("position").toDouble(), 600.0);
        EXPECT_EQ(ini.value("duration").toDouble(), 725.0);
        // The ini remembers the folder it was written for.
        EXPECT_EQ(ini.value("sourcefolder").toString().toStdString(), folder);

        engine.Clear();
        TestManager manager(gui.Controller());
        manager.SetCacheInWorkingFolder(false);
        AnswerTrackQueries(manager, 2);
        ASSERT_EQ(Veltrix::SessionsTest::OpenAudioFileAndWait(manager, c.source, c.mode), 0);
        const auto sent = ToPlayer();
        // The second open sends two more player parameters: index 1 the 725 s length and index 2
        // the 600 s position, both normalized.
        ASSERT_EQ(sent.size(), 3u);
        const double top = 9007199254740991.0;
        EXPECT_EQ(sent[1].index, 1);
        EXPECT_DOUBLE_EQ(sent[1].value, ValueToNormalized(725.0, 0, 0.0, top));
        EXPECT_EQ(sent[2].index, 2);
        EXPECT_DOUBLE_EQ(sent[2].value, ValueToNormalized(600.0, 0, 0.0, top));
        manager.SetOpen(false);
    }
}

TEST_F(AudioFileTest, RefusedDescriptionsAndFiles)
{
    const std::string folder = work.file("in");
    fs::create_directories(folder);
    Touch(folder + "/a.wav");
    Touch(work.file("x.wav"));
    std::ofstream(folder + "/garbage.ntSingleFile") << "not a description";
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::vector<VTXLong> channels;
        std::string name;
        int code;
        bool error;
    } cases[] = {
        {"a file outside the folder", {"../x.wav"}, {2}, "Case", 1, true},
        {"an absolute path", {work.file("x.wav")}, {2}, "Case", 1, true},
        {"the folder itself", {"."}, {2}, "Case", 1, true},
        {"the parent folder", {".."}, {2}, "Case", 1, true},
        {"uneven files and channels", {"a.wav", "a.wav"}, {1}, "Case", 1, true},
        {"no session name", {"a.wav"}, {2}, "", 1, true},
        {"second file missing", {"a.wav", "b.wav"}, {1, 1}, "Case", 0, false},
    };
    TestManager manager(gui.Controller());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine.Clear();
        WriteDescription(folder + "/d.ntMMono", c.files, c.channels, c.name);
        EXPECT_EQ(Veltrix::SessionsTest::OpenAudioFileAndWait(manager, folder + "/d.ntMMono", 0), 1);
        EXPECT_EQ(manager.GetOpenErrorCode(), c.code);
        EXPECT_EQ(manager.GetOpenErrors(), c.error ? QStringList{"Invalid Description File"} : QStringList{});
        // Every refusal happens before anything is sent to the engine.
        EXPECT_TRUE(engine.Messages().empty());
    }
    EXPECT_EQ(Veltrix::SessionsTest::OpenAudioFileAndWait(manager, folder + "/garbage.ntSingleFile", 0), 1);
    EXPECT_EQ(manager.GetOpenErrorCode(), 1);

    // The player finds nothing it can play: the driver runs again.
    engine.Clear();
    // No answer timer is set up here, so the wait for the player's track runs out.
    manager.SetTrackWait(100);
    WriteDescription(folder + "/d.ntSingleFile", {"a.wav"}, {2});
    EXPECT_EQ(Veltrix::SessionsTest::OpenAudioFileAndWait(manager, folder + "/d.ntSingleFile", 0), 1);
    EXPECT_EQ(manager.GetOpenErrors(), QStringList{"Invalid or unsupported audio file"});
    EXPECT_EQ(manager.GetOpenErrorCode(), 0);
    EXPECT_EQ(manager.GetSessionName(), "");
    // After the failed open, the driver is started again and module 4 in the chain is set to 0.
    EXPECT_EQ(engine.Messages().back().eventID, EventID::DriverStart);
    EXPECT_EQ(engine.Parameters().back().address, MakeChainConfigAddress(4));
    EXPECT_EQ(engine.Parameters().back().value, 0.0);
}

TEST_F(AudioFileTest, ListExportFiles)
{
    const std::string folder = work.file("Export");
    fs::create_directories(folder);
    Touch(folder + "/N.mp3");
    WriteDescription(folder + "/N.ntSingleFile", {"N.mp3"}, {2});
    WriteDescription(folder + "/N.ntMMono", {"01 A.mp3"}, {1});
    WriteDescription(folder + "/Lone.ntMMono", {"N.mp3"}, {1});
    WriteDescription(folder + "/Gone.ntSingleFile", {"Gone.mp3"}, {2});
    WriteDescription(folder + "/Out.ntSingleFile", {"../N.mp3"}, {2});
    Touch(folder + "/N.html");
    TestManager manager(gui.Controller());
    const std::vector<std::string> full{folder + "/N.mp3", folder + "/N.ntSingleFile", folder + "/N.html"};
    struct Case {
        const char* file;
        std::vector<std::string> listed;
    } cases[] = {
        {"N.ntSingleFile", full}, {"N.ntMMono", full},        {"Lone.ntMMono", {}},
        {"Gone.ntSingleFile", {}}, {"Out.ntSingleFile", {}}, {"Missing.ntSingleFile", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(manager.ListExportFiles(folder + "/" + c.file), c.listed);
    }
    // A new N.xml appears between the description and the html, so the listing order is fixed, not
    // alphabetical.
    Touch(folder + "/N.xml");
    EXPECT_EQ(manager.ListExportFiles(folder + "/N.ntMMono"),
              (std::vector<std::string>{folder + "/N.mp3", folder + "/N.ntSingleFile", folder + "/N.xml",
                                        folder + "/N.html"}));
}

TEST_F(AudioFileTest, LastPositionFolderHashesTheTextAsGiven)
{
    const std::string base = GetLastPositionFilePath("");
    // The base folder ends in "/lastpos"; a given folder adds one hashed component below it.
    EXPECT_EQ(base.substr(base.size() - 8), "/lastpos");
    // The first and the last eight hex digits of the digest.
    const std::string digest = Tool("sh", {"-c", "printf %s /recordings | sha256sum"}).substr(0, 64);
    // First 8 plus last 8 of the 64 hex digits make a 16-character folder name.
    EXPECT_EQ(GetLastPositionFilePath("/recordings"), base + "/" + digest.substr(0, 8) + digest.substr(56));
    // The text is hashed exactly as given: neither case nor a trailing slash is normalized.
    EXPECT_NE(GetLastPositionFilePath("/Recordings"), GetLastPositionFilePath("/recordings"));
    EXPECT_NE(GetLastPositionFilePath("/recordings/"), GetLastPositionFilePath("/recordings"));
}

}  // namespace
