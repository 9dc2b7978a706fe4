// The end of a hearing against the fake engine: the export job, the export
// descriptions and phases, the live exporters finishing their files, saving,
// and the close in its order. Files are read back with Python's plist reader.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "HashAndLogConfigs/VTXAudioHashedFileInfo.h"
#include "PlayingRecording/VTXAudioExporterCfg.h"
#include "PlayingRecording/VTXAudioPlayerCfg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "SessionsTestSupport.h"
#include "VTXBancoraJobCfg.h"
#include "VTXChainCfg.h"
#include "VTXConfigAddress.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXDiscImage.h"
#include "VTXFileUtils.h"
#include "VTXLauncher.h"
#include "VTXModule.h"
#include "VTXProgramCfg.h"
#include "VTXSessionHistoryCfg.h"

using namespace Veltrix;
using namespace Veltrix::SessionsTest;

namespace {

namespace fs = std::filesystem;
using boost::logic::indeterminate;
using boost::logic::tribool;
using Clock = std::chrono::steady_clock;

// Factor between the recorder's elapsed-time parameter and the lengths the manager reports. The
// tests expect a reported 0.25 back as 0.25 * kTwo53 in the session length and in each track's
// duration.
constexpr double kTwo53 = 9007199254740992.0;
// The exact error text expected when the finish wait reaches its bound. It is compared whole
// against Errors(), so the wording here and in the manager must stay the same.
const char kTimeOut[] = "Live export files were not finished in time!";

// Builds an effect-module address from content c and effect e. In OpenSession's chain, Slot(2, 0)
// is the multi-mono exporter and Slot(3, 0) the stereo exporter. Slot(2, 3) is where the close
// sends its disconnection.
std::string Slot(VTXLong c, VTXLong e) { return MakeEffectModuleAddress(c, e); }

// Reads the whole file in binary. A file that cannot be opened gives an empty string rather than
// an error, so a comparison against it fails instead of throwing.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A Python expression over the plist file `d`, as JSON.
QJsonValue PlistValue(const std::string& path, const std::string& expression)
{
    // Runs Python with the plist path as argv[1]. The expression is wrapped in a one-element JSON
    // list, so a string, number, list or dict all come back as a JSON array, and element 0 is the
    // value asked for.
    const std::string out = Tool(KALX_PYTHON, {"-c",
                                               "import json, plistlib, sys\n"
                                               "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
                                               "print(json.dumps([" + expression + "]))",
                                               path});
    return QJsonDocument::fromJson(QByteArray::fromStdString(out)).array().at(0);
}

// The top-level keys of a plist file in their order.
std::vector<std::string> PlistKeys(const std::string& path)
{
    // list(d) gives the dict's keys in the order plistlib read them, so callers can check the
    // order in which keys were written, not just which keys exist.
    std::vector<std::string> keys;
    for (const auto& v : PlistValue(path, "list(d)").toArray())
        keys.push_back(v.toString().toStdString());
    return keys;
}

// Turns a JSON array into strings. toArray gives an empty array for a missing or non-array value,
// so an absent key yields an empty vector that fails the comparison.
std::vector<std::string> Strings(const QJsonValue& value)
{
    std::vector<std::string> out;
    for (const auto& v : value.toArray())
        out.push_back(v.toString().toStdString());
    return out;
}

// Same as Strings but for integers; toInt gives 0 for any element that is not a number.
std::vector<int> Ints(const QJsonValue& value)
{
    std::vector<int> out;
    for (const auto& v : value.toArray())
        out.push_back(v.toInt());
    return out;
}

// The recorder's elapsed time as the engine reports it (parameter 1 of 0/01).
class RecorderModule : public TestModule {
public:
    // Registered at 0/01 on the engine connection. It is built once before a test's cases, so
    // every case's manager reads the same fixed time.
    RecorderModule(boost::shared_ptr<IVTXController> engine, double time)
        : TestModule(std::move(engine), MakeEffectModuleAddress(0, 1), kEngineConnection), m_time(time)
    {
    }
    // Answers only index 1 and returns 0. Any other index returns 1 and leaves *value untouched,
    // so a query for another parameter gets no value.
    int GetParameter(int index, double* value) override
    {
        if (index != 1)
            return 1;
        *value = m_time;
        return 0;
    }

private:
    // Fixed for the object's life. The tests use 0.125, 0.25 and 0.5, whose products with kTwo53
    // are exact, so EXPECT_EQ on doubles works.
    double m_time;
};

// A folder nothing can be created in, also for root; undone when it goes.
class ImmutableFolder {
public:
    // Opens the folder read-only as a directory, reads its inode flags and writes them back with
    // the immutable flag added. m_set becomes true only if both ioctls succeed; that needs a file
    // system that supports the flag and the right to change it.
    explicit ImmutableFolder(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY))
    {
        // The flags read here stay in m_flags, so the destructor restores exactly the folder's
        // earlier flags rather than just clearing the immutable bit.
        if (m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &m_flags) == 0) {
            int flags = m_flags | FS_IMMUTABLE_FL;
            m_set = ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    // Restores the saved flags only when the immutable flag was actually set, then closes the
    // descriptor. Destroying the object, whether at scope end or through std::optional::reset, is
    // what unlocks the folder in the tests.
    ~ImmutableFolder()
    {
        if (m_set)
            ::ioctl(m_fd, FS_IOC_SETFLAGS, &m_flags);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // When false the folder stays writable and the failure paths would not be reached, so the
    // tests skip in that case.
    bool Set() const { return m_set; }

private:
    // -1 when the open failed; the ioctls and the close are all guarded on it being non-negative.
    int m_fd;
    int m_flags = 0;
    bool m_set = false;
};

// Fixture whose helpers put an open session N, its program and its exporters into place. They also
// read the FinishExpFiles requests the engine received and answer them from another thread, as the
// engine would.
class CloseTest : public ManagerTest {
protected:
    // KALX_PYTHON is a build-time string. When it is empty every test is skipped, because
    // PlistValue, PlistKeys and the read-backs need an interpreter.
    void SetUp() override
    {
        if (std::string(KALX_PYTHON).empty())
            GTEST_SKIP() << "python3 is needed to read the files back";
    }

public:
    using ManagerTest::ClearState;

    // The current program in the application's preferences. The helpers edit it in place, so the
    // manager sees the changes on its next read.
    CVTXProgramCfg& Program() { return app->Preferences().CurrentProgram(); }

    // The room and every transfer switch off, then the case's changes.
    void SetSwitches(const std::function<void(CVTXBancoraStateCfg&)>& edit)
    {
        SetState([&](CVTXBancoraStateCfg& s) {
            s.roomName = "Sal 3";
            // These are eleven tribools. All are set to false before edit runs, so no switch is
            // left indeterminate for its default to decide, and nothing carries over from an
            // earlier case.
            for (tribool* b : {&s.stereoSubmixToLocal, &s.stereoSubmixToRemote, &s.stereoSubmixBurnIt,
                               &s.stereoSubmixCreateISO, &s.stereoSubmixMakeHash, &s.stereoSubmixCopyMarkers,
                               &s.export4TSubmix, &s.submix4TToLocal, &s.submix4TToRemote, &s.submix4TMakeHash,
                               &s.submix4TCopyMarkers})
                *b = false;
            edit(s);
        });
    }

    // An open session N in the room's working folder, its program in the
    // engine: the player with two markers, both exporters writing into Export.
    std::string OpenSession(TestManager& manager, bool stereoLoaded = true)
    {
        // Creating the folders must return 0. SetOpen(true) then marks the session open, which the
        // description, save and finish calls all require.
        manager.Set("N", 2);
        EXPECT_EQ(manager.CreateSessionFolders(false), 0);
        manager.SetOpen(true);
        const std::string folder = Room() + "/N";
        // Name N, senate 7 and register T are what the descriptions and saved files carry; the
        // save-as tests compare the copy's values against these.
        Program().Properties().sessionName = "N";
        Program().Properties().cisloSenatu = "7";
        Program().Properties().rejstrik = "T";

        CVTXAudioPlayerLiteCfg player;
        player.setDefaults();
        // Adds two markers keyed 1 and 2, at times 1000 and 2000. The description test finds
        // Verdict exactly once; the finish test expects both on the stereo track when tags are on.
        for (const auto& m : {std::make_pair(1, "Start"), std::make_pair(2, "Verdict")}) {
            boost::shared_ptr<CVTXAudioMarkerCfg> marker(new CVTXAudioMarkerCfg());
            marker->setDefaults();
            marker->name = m.second;
            marker->time = 1000.0 * m.first;
            player.AudioTrack().Markers().markers[m.first] = marker;
        }
        // Content 1 is the player, content 2 the multi-mono exporter writing two files, and
        // content 3 the stereo exporter, whose loaded flag the caller chooses.
        SetEffect(1, PlugInState(player));
        SetExporter(2, {folder + "/Export/01 Judge.mp3", folder + "/Export/02 Witness.mp3"});
        SetExporter(3, {folder + "/Export/N.mp3"}, stereoLoaded);
        // Registers only the stereo file, with no multi-mono files. Tests that need the multi-mono
        // files call SetExportFiles again with them.
        manager.SetExportFiles(folder + "/Export/N.mp3", {});
        return folder;
    }

    // Serializes a config record to dictionary text and returns its bytes, the form an effect
    // module keeps as its state. SetEffect stores these bytes unchanged.
    static std::vector<char> PlugInState(CVTXSerializableClass& record)
    {
        std::string text;
        record.getDictionary()->SaveToString(text);
        return std::vector<char>(text.begin(), text.end());
    }

    void SetEffect(VTXLong content, const std::vector<char>& state, tribool loaded = true)
    {
        // operator[] creates an empty slot for a new content index, and reset fills it, so the
        // static_cast below always has a chain-content object to write into.
        CVTXSerializablePtr& slot = Program().ChainContents().contents[content];
        if (!slot)
            slot.reset(new CVTXChainContentCfg());
        // Each call replaces effect 0 of the content. A second SetExporter for the same content
        // keeps only the last outputs, which is how tests override OpenSession's exporters.
        boost::shared_ptr<CVTXEffectModuleCfg> effect(new CVTXEffectModuleCfg());
        effect->state = state;
        // A false value here is how the tests model a slot holding no plug-in; the finish tests
        // then expect that slot to need no answer.
        effect->loaded = loaded;
        static_cast<CVTXChainContentCfg&>(*slot).effectModules[0] = effect;
    }

    // Builds a default exporter config whose only change is its output paths, serializes it and
    // stores it as effect 0 of content.
    void SetExporter(VTXLong content, const std::vector<std::string>& outputs, tribool loaded = true)
    {
        CVTXAudioExporterCfg exporter;
        exporter.setDefaults();
        exporter.outputFilePaths = outputs;
        SetEffect(content, PlugInState(exporter), loaded);
    }

    // The "FinishExpFiles" events the engine got, by slot.
    std::map<std::string, boost::shared_ptr<CVTXAudioTrackCfg>> FinishEvents()
    {
        // Scans everything the engine received and keeps only module events carrying a config
        // message addressed to FinishExpFiles. Each kept event must be an FxConfigMessageSent from
        // the Session Manager with command 2048. A later event for the same slot overwrites an
        // earlier one, so the map holds one entry per slot.
        std::map<std::string, boost::shared_ptr<CVTXAudioTrackCfg>> out;
        for (const auto& m : engine.Messages()) {
            auto* event = dynamic_cast<CVTXMessageEvent*>(m.message.get());
            auto carried = event ? boost::dynamic_pointer_cast<CVTXConfigMessage>(event->GetCarriedMessage())
                                 : boost::shared_ptr<CVTXConfigMessage>();
            if (!carried || carried->GetAddress() != "FinishExpFiles")
                continue;
            EXPECT_EQ(m.eventType, EventType::FxModuleEvent);
            EXPECT_EQ(m.eventID, EventID::FxConfigMessageSent);
            EXPECT_EQ(m.sender, "Session Manager");
            EXPECT_EQ(carried->GetCommand(), 2048);
            // dynamic_pointer_cast gives null when the carried config is not an audio track; the
            // tests assert both entries are non-null before reading them.
            out[m.address] = boost::dynamic_pointer_cast<CVTXAudioTrackCfg>(carried->GetConfig());
        }
        return out;
    }

    // From another thread, as the engine would: once the finish requests
    // were sent, the exporters in `contents` answer 256 "FinishExpFiles".
    std::thread AnswerFinish(std::vector<VTXLong> contents)
    {
        // Polls every 5 ms, for at most 10 s, until a request for the stereo slot appears. The
        // close sends the multi-mono request before the stereo one, so by then both have gone out.
        // Past the bound it answers anyway. The thread captures this, so the caller must join it
        // before the fixture ends.
        return std::thread([this, contents] {
            const auto until = Clock::now() + std::chrono::seconds(10);
            while (Clock::now() < until && !FinishEvents().count(Slot(3, 0)))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            for (const VTXLong content : contents) {
                // Each answer is an empty default audio track serialized as text, sent with CmdSet
                // as a FinishExpFiles config message. It is wrapped in a module event that appears
                // to come from the content's effect 0 slot on the engine connection.
                boost::shared_ptr<CVTXAudioTrackCfg> track(new CVTXAudioTrackCfg());
                std::string text;
                track->getDictionary()->SaveToString(text);
                IVTXMessagePtr answer(new CVTXConfigMessage("", "", "FinishExpFiles", "", CmdSet, text));
                engine.Send(IVTXMessagePtr(new CVTXMessageEvent(kEngineConnection, "Engine", Slot(content, 0),
                                                                EventType::FxModuleEvent,
                                                                EventID::FxConfigMessageSent, answer)));
            }
        });
    }
};

// ------------------------------------------------------------- export job

TEST_F(CloseTest, ExportJobKeepsItsKeysAndCourtFoldersInsideTheRoot)
{
    // senate is written into the properties; local and remote are the expected folders under the
    // work path. %js% becomes the room R12 in every case. Without properties, the senate and
    // register placeholders stay exactly as written, case included. A senate of ../7 becomes .._7,
    // so the folder stays inside the root.
    struct Case {
        const char* what;
        bool properties, mainFile;
        std::string senate, local, remote;
    } cases[] = {
        {"court values", true, true, "7", "/R12/7/T", "/remote/R12/T"},
        {"no session properties", false, false, "7", "/R12/%CISLOSENATU%/%rejstrik%",
         "/remote/R12/%REJSTRIK%"},
        {"a senate from a foreign main file", true, true, "../7", "/R12/.._7/T", "/remote/R12/T"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetState([](CVTXBancoraStateCfg& s) { s.roomName = "R12"; });
        // Reset before the branch, so a case without properties has none, rather than the object
        // left by the previous case.
        Program().properties.reset();
        if (c.properties) {
            Program().properties.reset(new CVTXSessionPropertiesCfg());
            Program().Properties().cisloSenatu = c.senate;
            Program().Properties().rejstrik = "T";
        }
        TestManager manager(gui.Controller());
        manager.Set("N", 1);
        ASSERT_EQ(manager.CreateSessionFolders(false), 0);
        const std::string folder = work.path() + "/R12/N";
        // The main file's presence decides Project Path: with the file, the key holds its full
        // path; without it, the key is absent.
        if (c.mainFile)
            std::ofstream(folder + "/N.ntJednani") << "x";

        CVTXBancoraExportFileCfg job;
        job.setDefaults();
        job.Settings().localFolderPath = work.path() + "/%js%/%CISLOSENATU%/%rejstrik%";
        job.Settings().remoteFolderPath = work.path() + "/remote/%js%/%REJSTRIK%";
        // A password is set so the test can check that it is left out of the written state
        // dictionary.
        job.Settings().password = "0123abcd";
        job.trackLength = 125.5;
        job.exportStartPos = 10.0;
        job.exportEndPos = 125.5;
        job.forceRender = true;
        // PrepareExportCfg returns the path it wrote: N.exportCfg in the session folder, beside
        // the main file.
        const std::string path = manager.PrepareExportCfg(job);
        ASSERT_EQ(path, folder + "/N.exportCfg");

        // An empty text is not written; the reader takes the missing key as empty.
        std::vector<std::string> keys = {"Notavi State", "Project Path", "Track Length", "Export Start Pos",
                                         "Export End Pos", "Force Render"};
        // Index 1 is Project Path. When there is no main file it is removed, and the expected key
        // order is otherwise unchanged.
        if (!c.mainFile)
            keys.erase(keys.begin() + 1);
        EXPECT_EQ(PlistKeys(path), keys);
        const QJsonObject written = ReadPlist(path);
        const QJsonObject state = written["Notavi State"].toObject();
        EXPECT_FALSE(state.contains("Password"));
        EXPECT_EQ(state["Local Folder Path"].toString().toStdString(), work.path() + c.local);
        EXPECT_EQ(state["Remote Folder Path"].toString().toStdString(), work.path() + c.remote);
        EXPECT_EQ(written["Project Path"].toString().toStdString(), c.mainFile ? folder + "/N.ntJednani" : "");
        EXPECT_DOUBLE_EQ(written["Track Length"].toDouble(), 125.5);
        EXPECT_DOUBLE_EQ(written["Export Start Pos"].toDouble(), 10.0);
        EXPECT_TRUE(written["Force Render"].toBool());
        // Removing the session folder lets the next case create it from scratch, with or without a
        // main file.
        fs::remove_all(folder);
    }
}

// ------------------------------------------------------ export descriptions

TEST_F(CloseTest, DescriptionsListTheLiveExportFiles)
{
    // export4T false and indeterminate both give no multi-mono description, so an unset switch
    // counts as off here.
    struct Case {
        const char* what;
        tribool export4T;
        bool multiMono;
    } cases[] = {{"with the multi-mono export", true, true},
                 {"multi-mono export off", false, false},
                 {"multi-mono export unset", indeterminate, false}};
    RecorderModule recorder(engine.Controller(), 0.25);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetState([&](CVTXBancoraStateCfg& s) {
            s.roomName = "Sal 3";
            s.export4TSubmix = c.export4T;
        });
        TestManager manager(gui.Controller());
        const std::string folder = OpenSession(manager);
        // Only the first of the stereo exporter's files is the export.
        SetExporter(3, {folder + "/Export/N.mp3", folder + "/Export/N-2.mp3", folder + "/Export/N-3.mp3"});
        manager.WriteExportDescriptions();

        const QJsonObject single = ReadPlist(folder + "/Export/N.ntSingleFile");
        EXPECT_EQ(PlistKeys(folder + "/Export/N.ntSingleFile"),
                  (std::vector<std::string>{"Files", "Files Channels", "Markers", "Session Properties"}));
        EXPECT_EQ(Strings(single["Files"]), std::vector<std::string>{"N.mp3"});
        // The stereo file is described as two channels; the multi-mono files below are one channel
        // each.
        EXPECT_EQ(Ints(single["Files Channels"]), std::vector<int>{2});
        // The recorder reports 0.25, so DelkaJednani must be 0.25 * kTwo53.
        EXPECT_EQ(single["Session Properties"].toObject()["DelkaJednani"].toDouble(), 0.25 * kTwo53);
        EXPECT_EQ(single["Session Properties"].toObject()["SessionName"].toString(), "N");
        const QJsonObject markers = single["Markers"].toObject();
        // Counting Verdict in the serialized JSON checks that the second marker appears exactly
        // once, whatever the markers' layout.
        EXPECT_EQ(QJsonDocument(markers).toJson().count("Verdict"), 1) << QJsonDocument(markers).toJson().data();

        ASSERT_EQ(fs::exists(folder + "/Export/N.ntMMono"), c.multiMono);
        if (c.multiMono) {
            const QJsonObject mono = ReadPlist(folder + "/Export/N.ntMMono");
            EXPECT_EQ(Strings(mono["Files"]), (std::vector<std::string>{"01 Judge.mp3", "02 Witness.mp3"}));
            EXPECT_EQ(Ints(mono["Files Channels"]), (std::vector<int>{1, 1}));
            // The multi-mono description must carry exactly the same markers as the stereo one.
            EXPECT_EQ(mono["Markers"].toObject(), markers);
        }
        // Closing before removal means the next case's manager starts without an open session in
        // the folder being recreated.
        manager.SetOpen(false);
        fs::remove_all(folder);
    }
}

TEST_F(CloseTest, DescriptionsNeedAnOpenSessionAndEveryRecord)
{
    struct Case {
        const char* what;
        std::function<void(CloseTest&, TestManager&)> spoil;
    } cases[] = {
        {"no session open", [](CloseTest&, TestManager& m) { m.SetOpen(false); }},
        {"no state record", [](CloseTest& t, TestManager&) { t.ClearState(); }},
        {"no session properties", [](CloseTest& t, TestManager&) { t.Program().properties.reset(); }},
        {"no multi-mono exporter", [](CloseTest& t, TestManager&) { t.Program().ChainContents().contents.erase(2); }},
        {"unreadable stereo state", [](CloseTest& t, TestManager&) { t.SetEffect(3, {'x'}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetState([](CVTXBancoraStateCfg& s) {
            s.roomName = "Sal 3";
            s.export4TSubmix = true;
        });
        TestManager manager(gui.Controller());
        const std::string folder = OpenSession(manager);
        c.spoil(*this, manager);
        manager.WriteExportDescriptions();
        EXPECT_FALSE(fs::exists(folder + "/Export/N.ntSingleFile"));
        manager.SetOpen(false);
        fs::remove_all(folder);
    }
}

// ------------------------------------------------------------ export phases

TEST_F(CloseTest, ExportPhasesFollowTheSwitches)
{
    // skip is passed in and read back; phases holds indices into names. Worked row: multi-mono
    // copy with its hash goes in with skip 7, comes back as 1, and yields hashing then transfer,
    // {1, 2}. Every row with a nonzero skip lacks phase 0, rendering. Burning without an image
    // yields no burn phase.
    struct Case {
        const char* what;
        std::function<void(CVTXBancoraStateCfg&)> set;
        int skip;
        std::vector<int> phases;
    } cases[] = {
        {"nothing on", [](CVTXBancoraStateCfg&) {}, 0, {0}},
        {"everything", [](CVTXBancoraStateCfg& s) {
             s.stereoSubmixMakeHash = true;
             s.stereoSubmixToLocal = true;
             s.stereoSubmixCreateISO = true;
             s.stereoSubmixBurnIt = true;
         }, 0, {0, 1, 2, 3, 4}},
        {"burn without an image", [](CVTXBancoraStateCfg& s) { s.stereoSubmixBurnIt = true; }, 0, {0}},
        {"stereo to a remote folder that is empty", [](CVTXBancoraStateCfg& s) {
             s.stereoSubmixToRemote = true;
             s.remoteFolderPath.clear();
         }, 1, {}},
        {"multi-mono copy with its hash", [](CVTXBancoraStateCfg& s) {
             s.export4TSubmix = true;
             s.submix4TToRemote = true;
             s.submix4TMakeHash = true;
         }, 7, {1, 2}},
        {"multi-mono hash without a copy", [](CVTXBancoraStateCfg& s) {
             s.export4TSubmix = true;
             s.submix4TMakeHash = true;
         }, 1, {}},
        {"multi-mono copy with its export off", [](CVTXBancoraStateCfg& s) {
             s.export4TSubmix = false;
             s.submix4TToLocal = true;
         }, -3, {}},
        {"image only, rendering skipped", [](CVTXBancoraStateCfg& s) { s.stereoSubmixCreateISO = true; }, 1, {3}},
    };
    const char* names[] = {"Audio Rendering", "Hashing Files", "Transfering Rendering", "Creating ISO File",
                           "Burning Execution"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boost::shared_ptr<CVTXBancoraStateCfg> state(new CVTXBancoraStateCfg());
        state->setDefaults();
        // All nine flags start indeterminate, so in these cases any switch a row does not set
        // behaves as off.
        for (auto* flag : {&state->stereoSubmixMakeHash, &state->stereoSubmixToLocal, &state->stereoSubmixToRemote,
                           &state->stereoSubmixCreateISO, &state->stereoSubmixBurnIt, &state->export4TSubmix,
                           &state->submix4TToLocal, &state->submix4TToRemote, &state->submix4TMakeHash})
            *flag = indeterminate;
        // Both archive folders are set, so a phase disappears only through a switch or through the
        // remote path that one row clears.
        state->localFolderPath = "/archive/local";
        state->remoteFolderPath = "/archive/remote";
        c.set(*state);
        int skip = c.skip;
        // skip goes in by reference. Every nonzero input, including -3 and 7, comes back as 1; 0
        // stays 0.
        const auto phases = CVTXBancoraSessionManager::GetExportPhases(state, skip);
        EXPECT_EQ(skip, c.skip != 0 ? 1 : 0);
        std::vector<int> ids;
        for (const auto& p : phases) {
            ids.push_back(p.first);
            // Each phase carries its display name, and the id indexes names[]; the ids returned
            // here all lie in 0 to 4.
            EXPECT_EQ(p.second.toStdString(), names[p.first]);
        }
        EXPECT_EQ(ids, c.phases);
    }
    // A null state yields no phases, yet still sets skip, here from 5 to 1.
    int skip = 5;
    EXPECT_TRUE(CVTXBancoraSessionManager::GetExportPhases(nullptr, skip).empty());
    EXPECT_EQ(skip, 1);
}

// ------------------------------------------------------- finishing exports

TEST_F(CloseTest, FinishingSendsBothTracksAndWaitsForTheStereoAnswer)
{
    // year and markers are what the stereo track must carry. Tags on give 1970 and both markers;
    // tags off give 1971 and none. With no state record the track gets 1970 and the markers, the
    // same as tags on.
    struct Case {
        const char* what;
        bool state;
        tribool tags;
        int year;
        bool markers;
    } cases[] = {{"tags on", true, true, 1970, true},
                 {"tags off", true, false, 1971, false},
                 {"no state record counts as on", false, true, 1970, true}};
    RecorderModule recorder(engine.Controller(), 0.5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetState([&](CVTXBancoraStateCfg& s) {
            s.roomName = "Sal 3";
            s.stereoSubmixInsertID3tags = c.tags;
            s.stereoSubmixMakeHash = true;
        });
        // Clearing after SetState removes the record entirely, including the hash switch just set,
        // so this case expects no hash record.
        if (!c.state)
            ClearState();
        TestManager manager(gui.Controller());
        FinishListener listener(gui.Controller(), manager);
        const std::string folder = OpenSession(manager);
        // The stereo file must exist so the hashing after the wait has something to read.
        std::ofstream(folder + "/Export/N.mp3") << "stereo export";
        // Clearing here makes FinishEvents see only this case's requests, not those of an earlier
        // case.
        engine.Clear();

        // Started before FinishLiveExportFiles, so it is already polling when the requests go out;
        // it answers contents 2 and 3.
        std::thread answer = AnswerFinish({2, 3});
        manager.FinishLiveExportFiles();
        SessionsTest::RunWhileWaiting(manager);
        // Joined after the wait has been run, so the thread has finished sending before the checks
        // read the engine's messages.
        answer.join();
        EXPECT_TRUE(listener.onGuiThread);
        EXPECT_TRUE(Errors().empty());

        const auto events = FinishEvents();
        ASSERT_EQ(events.size(), 2u);
        const auto& mono = events.at(Slot(2, 0));
        const auto& stereo = events.at(Slot(3, 0));
        ASSERT_TRUE(mono && stereo);
        // Both tracks carry 0.5 * kTwo53 from the recorder's 0.5. The multi-mono track never gets
        // markers; the stereo track gets the case's year and markers.
        EXPECT_EQ(mono->duration, 0.5 * kTwo53);
        EXPECT_EQ(stereo->duration, 0.5 * kTwo53);
        EXPECT_TRUE(mono->Markers().markers.empty());
        EXPECT_EQ(stereo->year, c.year);
        EXPECT_EQ(stereo->Markers().markers.size(), c.markers ? 2u : 0u);
        // Then the export files are hashed, without waiting for it.
        if (c.state) {
            const auto until = Clock::now() + std::chrono::seconds(10);
            while (!fs::exists(folder + "/Export/N.xml") && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // The record's Hash Value must equal Sha256Of the export, so the record is computed
            // from the file itself.
            EXPECT_EQ(ReadPlist(folder + "/Export/N.xml")["Hash Value"].toString().toStdString(),
                      Sha256Of(folder + "/Export/N.mp3"));
        }
        manager.SetOpen(false);
        fs::remove_all(folder);
    }
}

// Every loaded exporter must confirm its files; the wait is a state of the
// manager (the call returns at once), bounded, and a command that comes
// meanwhile runs only after it.
TEST_F(CloseTest, EveryLoadedExporterMustAnswerAndTheWaitIsBounded)
{
    // waits says whether FinishLiveExportFiles starts a wait, and timedOut that the 300 ms bound
    // is reached and kTimeOut reported. confirmed is the value LiveExportFilesEnded gives. When a
    // slot holds no plug-in it needs no answer: stereo alone confirms when multi-mono is unloaded.
    // Without a stereo plug-in nothing is confirmed, and with neither plug-in no wait begins.
    struct Case {
        const char* what;
        std::vector<VTXLong> answering;
        tribool multiMonoLoaded, stereoLoaded;
        bool waits, timedOut, confirmed;
    } cases[] = {{"both answer", {2, 3}, true, true, true, false, true},
                 {"multi-mono answer alone", {2}, true, true, true, true, false},
                 {"stereo answer alone", {3}, true, true, true, true, false},
                 {"no answer", {}, true, true, true, true, false},
                 {"only the stereo slot holds a plug-in", {3}, false, true, true, false, true},
                 {"no plug-in in the stereo slot", {2}, true, false, true, false, false},
                 {"no plug-in in either slot", {}, false, false, false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestManager manager(gui.Controller());
        FinishListener listener(gui.Controller(), manager);
        const std::string folder = OpenSession(manager);
        std::ofstream(folder + "/Export/N.mp3") << "stereo export";
        // These override OpenSession's two exporters with the case's loaded flags, stereo keeping
        // its single output.
        SetExporter(2, {folder + "/Export/01 Judge.mp3"}, c.multiMonoLoaded);
        SetExporter(3, {folder + "/Export/N.mp3"}, c.stereoLoaded);
        // A wait that should end by the answers must not reach its bound.
        manager.SetWaits(c.timedOut ? 300 : 60000, 0);
        std::vector<std::string> order;
        // The slot runs in the manager's context. order must show the end first and the queued
        // command second, which proves RunWhenIdle defers the command until the wait is over.
        QObject::connect(&manager, &CVTXBancoraSessionManager::LiveExportFilesEnded, &manager,
                         [&](bool confirmed) { order.push_back(confirmed ? "confirmed" : "not confirmed"); });
        engine.Clear();
        std::thread answer = AnswerFinish(c.answering);
        // The return value says whether a wait began, and it must match IsWaiting right after,
        // since the call does not block.
        EXPECT_EQ(manager.FinishLiveExportFiles(), c.waits);
        EXPECT_EQ(manager.IsWaiting(), c.waits);
        // Queued while the wait may still be running. In the row without a wait it still lands
        // after the ended signal, as the order check below requires.
        manager.RunWhenIdle([&] { order.push_back("queued command"); });
        SessionsTest::RunWhileWaiting(manager);
        answer.join();
        // Both requests go out in every row, even to a slot whose plug-in is not loaded.
        EXPECT_EQ(FinishEvents().size(), 2u);
        EXPECT_EQ(Errors(), c.timedOut ? std::vector<std::string>{kTimeOut} : std::vector<std::string>{});
        EXPECT_EQ(order, (std::vector<std::string>{c.confirmed ? "confirmed" : "not confirmed", "queued command"}));
        EXPECT_EQ(manager.LiveExportFilesConfirmed(), c.confirmed);
        manager.SetOpen(false);
        // The end of the wait hashes the exports on the pool; their records land in the folder.
        QThreadPool::globalInstance()->waitForDone();
        fs::remove_all(folder);
    }
    // Nothing open: nothing is sent.
    TestManager manager(gui.Controller());
    engine.Clear();
    EXPECT_FALSE(manager.FinishLiveExportFiles());
    EXPECT_TRUE(engine.Messages().empty());
}

// A close that ends a recording goes on once the window has the recorder's
// stop and the recorder has let its file go (closed with its final header),
// or at the wait's bound, or as soon as the stop is known not to come (the
// audio is held); commands that came meanwhile follow.
TEST_F(CloseTest, TheEndOfARecordingIsAwaitedBeforeTheClose)
{
    // givenUp defaults to false, so only the last row sets it. The timed-out rows use a 300 ms
    // bound and must take at least 250 ms.
    struct Case {
        const char* what;
        bool stopSeen, released, timedOut, givenUp = false;
    } cases[] = {{"stop seen, file let go", true, true, false},
                 {"file still held", true, false, true},
                 {"stop not seen", false, true, true},
                 {"stop cannot come, file held", false, false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestManager manager(gui.Controller());
        const std::string folder = OpenSession(manager);
        const std::string recording = folder + "/Audio/N.w64";
        std::ofstream(recording) << "recording";
        // Keeps the recording held, modelling a recorder that has not yet let its file go; a
        // negative value means the hold failed and the case stops.
        int hold = HoldWrittenFile(recording);
        ASSERT_GE(hold, 0);
        manager.SetRecordingEndWait(c.timedOut ? 300 : 60000);
        bool seen = false, givenUp = false;
        std::vector<std::string> order;
        QElapsedTimer waited;
        waited.start();
        // Takes three callbacks: whether the stop was seen, what runs when the wait ends, and
        // whether the stop can no longer come. The call returns true when a wait began.
        ASSERT_TRUE(manager.AwaitRecordingEnd([&] { return seen; }, [&] { order.push_back("ended"); },
                                              [&] { return givenUp; }));
        EXPECT_TRUE(manager.IsWaiting());
        manager.RunWhenIdle([&] { order.push_back("queued command"); });
        // After 100 ms the timer on the manager's thread changes the conditions, so the wait must
        // notice a change rather than find them already met at the start.
        QTimer::singleShot(100, &manager, [&] {
            seen = c.stopSeen;
            givenUp = c.givenUp;
            if (c.released)
                ReleaseWrittenFile(hold);
        });
        SessionsTest::RunWhileWaiting(manager);
        EXPECT_EQ(order, (std::vector<std::string>{"ended", "queued command"}));
        if (c.timedOut)
            EXPECT_GE(waited.elapsed(), 250);  // coarse timers fire up to 5 % early
        else
            EXPECT_LT(waited.elapsed(), 5000);
        // Released again so that every row lets the file go, including the rows whose timer never
        // released it.
        ReleaseWrittenFile(hold);
        manager.SetOpen(false);
        fs::remove_all(folder);
    }
    // Nothing open, nothing awaited.
    TestManager manager(gui.Controller());
    // Passes an empty stop check. With no session open the call returns false and starts no wait.
    EXPECT_FALSE(manager.AwaitRecordingEnd({}, [] {}));
    EXPECT_FALSE(manager.IsWaiting());
}

// ---------------------------------------------------------------- saving

TEST_F(CloseTest, SaveWritesTheLastRecordingLength)
{
    TestManager manager(gui.Controller());
    // SaveSession returns 1 when no session is open and 0 once one is.
    EXPECT_EQ(manager.SaveSession(), 1) << "no session";
    const std::string folder = OpenSession(manager);
    // Two lengths are set; only the last, 3725.25, must reach DelkaJednani in the main file.
    manager.SetRecordingLength(12.5);
    manager.SetRecordingLength(3725.25);
    ASSERT_EQ(manager.SaveSession(), 0);
    EXPECT_EQ(PlistValue(folder + "/N.ntJednani", "d['Properties']['DelkaJednani']").toDouble(), 3725.25);
    // A successful save also writes the report N.html beside the main file.
    EXPECT_TRUE(fs::exists(folder + "/N.html"));
    EXPECT_TRUE(Errors().empty());

    // An opened audio file has nothing to save.
    fs::remove(folder + "/N.ntJednani");
    fs::remove(folder + "/N.html");
    // After both files are removed, reopening as an audio file makes the save return 0 while
    // writing neither file.
    manager.SetOpen(true, true);
    EXPECT_EQ(manager.SaveSession(), 0);
    EXPECT_FALSE(fs::exists(folder + "/N.ntJednani"));
    EXPECT_FALSE(fs::exists(folder + "/N.html"));
    manager.SetOpen(false);
}

TEST_F(CloseTest, FailedSaveIsReportedAndKeepsThePreviousFile)
{
    TestManager manager(gui.Controller());
    const std::string folder = OpenSession(manager);
    manager.SetRecordingLength(60.0);
    // A first save leaves a known main file. Its bytes are kept so the failed save can be shown to
    // leave them untouched.
    ASSERT_EQ(manager.SaveSession(), 0);
    const std::string previous = ReadText(folder + "/N.ntJednani");
    {
        ImmutableFolder locked(folder);
        // GTEST_SKIP leaves the test body, so the session is closed first rather than left open
        // for teardown.
        if (!locked.Set()) {
            manager.SetOpen(false);
            GTEST_SKIP() << "the file system here cannot lock a folder";
        }
        manager.SetRecordingLength(120.0);
        // The save still returns 0; its failure shows only as the message in Errors().
        EXPECT_EQ(manager.SaveSession(), 0);
    }
    // The lock ended with the scope above, so these checks run on a folder that is writable again.
    EXPECT_EQ(Errors(), std::vector<std::string>{"Can't save session file: " + folder + "/N.ntJednani!"});
    EXPECT_EQ(ReadText(folder + "/N.ntJednani"), previous);
    manager.SetOpen(false);
}

// ---------------------------------------------------------------- closing

// Everything the GUI side sends, in order, with what lay on disc then.
class Timeline : public IVTXMessageSink {
public:
    // One entry per message the GUI side sends. It records whether the message was a parameter
    // change (code 0x100001) and its text, which of the single-file description, main file and
    // report existed at that moment, how many hasher launches had been recorded, and when it
    // arrived.
    struct Step {
        bool parameter;
        std::string text;
        bool descriptions, mainFile, report;
        std::size_t hasherStarts;
        Clock::time_point at;
    };
    Timeline(const std::string& folder, const GuiTest::CLauncherRecorder& launcher)
        : m_folder(folder), m_launcher(launcher)
    {
    }
    void OnSinkMessage(sSinkMessage& message) override
    {
        // The files are checked as each message arrives, so a step's flags show what was on disc
        // at that point in the close.
        steps.push_back({message.code == 0x100001, message.text, fs::exists(m_folder + "/Export/N.ntSingleFile"),
                         fs::exists(m_folder + "/N.ntJednani"), fs::exists(m_folder + "/N.html"),
                         m_launcher.Starts().size(), Clock::now()});
    }
    // "M" for each message, "P" for each parameter change.
    std::string Kinds() const
    {
        std::string kinds;
        for (const auto& s : steps)
            kinds += s.parameter ? 'P' : 'M';
        return kinds;
    }
    // The manager's close, recorded.
    void Close(CVTXHostController& gui, CVTXBancoraSessionManager& manager)
    {
        // The sink is installed only around the close and its waits, so steps holds exactly the
        // close's traffic, and none of what came before or after.
        gui.SetMessageSink(this);
        manager.CloseSession();
        SessionsTest::RunWhileWaiting(manager);
        gui.SetMessageSink(nullptr);
    }
    std::vector<Step> steps;

private:
    std::string m_folder;
    const GuiTest::CLauncherRecorder& m_launcher;
};

TEST_F(CloseTest, CloseRunsItsStepsInOrder)
{
    SetState([](CVTXBancoraStateCfg& s) {
        s.roomName = "Sal 3";
        s.keepHashForMainFile = true;
    });
    RecorderModule recorder(engine.Controller(), 0.125);
    GuiTest::CLauncherRecorder launcher;
    TestManager manager(gui.Controller());
    FinishListener listener(gui.Controller(), manager);
    const std::string folder = OpenSession(manager);
    // 60 s finish bound so the answers end the wait, and a pause checked below as at least 1000 ms
    // between the last two steps.
    manager.SetWaits(60000, 1000);
    Timeline timeline(folder, launcher);
    engine.Clear();

    std::thread answer = AnswerFinish({2, 3});
    timeline.Close(*gui.Controller(), manager);
    answer.join();

    // DriverStop, two finish requests, five stop parameters, the streamer's
    // disconnection and the unload.
    const auto& steps = timeline.steps;
    ASSERT_EQ(timeline.Kinds(), "MMMPPPPPMM");
    const auto sent = engine.Messages();
    // The engine gets five messages: the driver stop, the finish requests to slots 2 then 3, the
    // disconnection carried to 2/3, and the program at kCurrentProgramAddress with command 256.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0].eventID, EventID::DriverStop);
    EXPECT_EQ(sent[0].address, kASIOHostAddress);
    EXPECT_EQ(sent[1].address, Slot(2, 0));
    EXPECT_EQ(sent[2].address, Slot(3, 0));
    EXPECT_EQ(sent[3].address, Slot(2, 3));
    auto disconnect = static_cast<CVTXMessageEvent&>(*sent[3].message).GetCarriedMessage();
    EXPECT_EQ(disconnect->GetAddress(), "DisconnectByMessage");
    EXPECT_EQ(sent[4].address, kCurrentProgramAddress);
    EXPECT_EQ(sent[4].command, 256);
    auto program = boost::dynamic_pointer_cast<CVTXProgramCfg>(static_cast<CVTXConfigMessage&>(*sent[4].message).GetConfig());
    ASSERT_TRUE(program);
    // The program sent last must serialize exactly like a default one, so the close leaves an
    // empty program in the engine.
    CVTXProgramCfg empty;
    empty.setDefaults();
    std::string sentText, emptyText;
    program->getDictionary()->SaveToString(sentText);
    empty.getDictionary()->SaveToString(emptyText);
    EXPECT_EQ(sentText, emptyText);
    EXPECT_EQ(engine.Parameters().size(), 5u);

    // The descriptions before the stop, the save and the hasher after the
    // disconnection, then the pause.
    EXPECT_FALSE(steps[2].descriptions);
    EXPECT_TRUE(steps[3].descriptions);
    // steps[8] is the disconnection and steps[9] the unload. The main file, the report and the
    // single hasher launch appear only after the disconnection, and the unload follows at least
    // the 1000 ms pause later.
    EXPECT_FALSE(steps[8].mainFile || steps[8].report);
    EXPECT_EQ(steps[8].hasherStarts, 0u);
    EXPECT_TRUE(steps[9].mainFile && steps[9].report);
    ASSERT_EQ(steps[9].hasherStarts, 1u);
    // The hasher is launched with the recording Audio/N.w64 as its first argument.
    EXPECT_EQ(launcher.Starts()[0].argv[1], folder + "/Audio/N.w64");
    EXPECT_GE(steps[9].at - steps[8].at, std::chrono::milliseconds(1000));
    EXPECT_TRUE(Errors().empty());

    // After the close no session remains: the name is empty, SaveSession returns 1, and both
    // export lists are empty.
    EXPECT_TRUE(manager.GetSessionName().isEmpty());
    EXPECT_EQ(manager.SaveSession(), 1);
    EXPECT_TRUE(manager.GetStereoExportFile().empty());
    EXPECT_TRUE(manager.GetMultiMonoExportFiles().empty());
    manager.SetWaits(60000, 0);
}

TEST_F(CloseTest, CloseWithNothingOpenFinishesNothingAndSavesNothing)
{
    GuiTest::CLauncherRecorder launcher;
    TestManager manager(gui.Controller());
    manager.SetWaits(60000, 200);
    Timeline timeline(Room() + "/N", launcher);
    timeline.Close(*gui.Controller(), manager);
    // The driver stops, the plug-ins are told to stop, the pause, the unload.
    const auto& steps = timeline.steps;
    // With nothing open there are no finish requests and no save: one message before the five
    // parameters and two after.
    ASSERT_EQ(timeline.Kinds(), "MPPPPPMM");
    const auto sent = engine.Messages();
    // The engine gets three: the driver stop, the disconnection at 2/3 and the program.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].eventID, EventID::DriverStop);
    EXPECT_EQ(sent[1].address, Slot(2, 3));
    EXPECT_EQ(sent[2].address, kCurrentProgramAddress);
    // The pause set to 200 ms must separate the last two steps.
    EXPECT_GE(steps[7].at - steps[6].at, std::chrono::milliseconds(200));
    EXPECT_TRUE(launcher.Starts().empty());
    // The close never creates the room folder.
    EXPECT_FALSE(fs::exists(Room()));
}

// The transport control as closing sees it.
class PositionSource : public QObject, public IVTXPlayPositionSource {
public:
    // Fixed answers: position 600 of duration 725. The history text shows this as 125 s left,
    // 00:02:05 of 00:12:05.
    double GetLastNonZeroPosition(double& duration) const override
    {
        duration = 725.0;
        return 600.0;
    }
};

TEST_F(CloseTest, ClosingAnAudioFileRemembersHowFarItWasHeard)
{
    // remembered means both the position file and a history entry are expected. With the
    // working-folder switch on, neither is. Making lastPositionWritable false puts a plain file
    // where the lastpos folder belongs.
    struct Case {
        const char* what;
        bool inWorkingFolder;
        bool lastPositionWritable;
        bool remembered;
    } cases[] = {{"working-folder switch off", false, true, true},
                 {"last-position file cannot be written", false, false, true},
                 {"working-folder switch on", true, true, false}};
    PositionSource owner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string lastpos = work.file("user/lastpos/0011223344556677/Case_wav_lastpos.ini");
        // Removing user gives each case a fresh tree, so an earlier case's file cannot satisfy the
        // check.
        fs::remove_all(work.file("user"));
        if (!c.lastPositionWritable) {
            fs::create_directories(work.file("user"));
            std::ofstream(work.file("user/lastpos")) << "a file where a folder belongs";
        }
        TestManager manager(gui.Controller());
        // Clearing the history makes the later count exact for this case.
        manager.ClearSessionHistory();
        manager.Set("Case.wav", 2);
        manager.SetOpen(true, true);
        manager.SetCacheInWorkingFolder(c.inWorkingFolder);
        // The owner is the PositionSource whose fixed answers are written to the file and the
        // history.
        manager.SetOwnerObject(&owner);
        manager.SetSourcePath("/recordings/Case.wav");
        manager.SetLastPosition(lastpos, "/recordings");
        engine.Clear();
        manager.CloseSession();

        // No export finishing and no save for a file that was only played.
        EXPECT_TRUE(FinishEvents().empty());
        // The file exists only when remembering is on and its folder could be made.
        EXPECT_EQ(fs::exists(lastpos), c.remembered && c.lastPositionWritable);
        if (fs::exists(lastpos)) {
            QSettings ini(QString::fromStdString(lastpos), QSettings::IniFormat);
            EXPECT_EQ(ini.value("position").toDouble(), 600.0);
            EXPECT_EQ(ini.value("duration").toDouble(), 725.0);
            EXPECT_EQ(ini.value("sourcefolder").toString(), "/recordings");
            // The lastpos folder the manager creates must have exactly owner read, write and
            // execute permissions.
            EXPECT_EQ(fs::status(fs::path(lastpos).parent_path()).permissions() & fs::perms::all,
                      fs::perms::owner_all);
        }
        const auto history = manager.GetSessionHistory();
        // The history entry is kept even when the position file could not be written.
        ASSERT_EQ(history.size(), c.remembered ? 1u : 0u);
        if (c.remembered) {
            const auto& entry = *history.begin()->second;
            EXPECT_EQ(entry.name, "Case.wav");
            EXPECT_EQ(entry.filePath, "/recordings/Case.wav");
            EXPECT_EQ(entry.processedPartDescription, "Time left: 00:02:05/00:12:05");
        }
    }
}

}  // namespace

// ------------------------------------------------- archive copies, disc image

namespace {

// Sorted names of a folder's direct entries. A missing folder gives an empty list, so comparisons
// fail rather than throw.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (fs::is_directory(folder))
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}


// The job's signals as "S1 F1+ ..." and the error lists of the finished phases.
struct TransferRun {
    // Space-separated tokens. S<n> marks a phase start; F<n> marks its end, followed by + when the
    // phase succeeded and - when it failed.
    std::string phases;
    std::map<int, QStringList> errors;
};

// Spies on both phase signals, starts the transfer with 0, and sleeps up to 60 s until phase 5
// ends the job. This thread never runs the event loop, so signals are seen only as they are
// emitted on the job's own thread. A functor connected without a context object runs in the
// emitting thread.
TransferRun RunTransfer(CVTXBancoraSessionManager& manager)
{
    QSignalSpy started(&manager, &CVTXBancoraSessionManager::ExportPhaseStarted);
    QSignalSpy finished(&manager, &CVTXBancoraSessionManager::ExportPhaseFinished);
    std::atomic<bool> done{false};
    QMetaObject::Connection end = QObject::connect(
        &manager, &CVTXBancoraSessionManager::ExportPhaseFinished, [&done](int phase, bool, QStringList) {
            if (phase == 5)
                done = true;
        });
    manager.StartExportTransfer(0);
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (!done && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    QObject::disconnect(end);
    EXPECT_TRUE(done) << "the transfer job did not end";
    // Started and finished signals come from one thread, each start before its end.
    TransferRun run;
    // Walks the finished signals in order, pairing each with the next unused start of the same
    // phase. A phase that ends without a start shows only its F token; in "S1 F1+ S2 F2+ F5+",
    // phase 5 ends without a start.
    int s = 0;
    for (const auto& f : finished) {
        const int phase = f[0].toInt();
        if (s < started.size() && started[s][0].toInt() == phase)
            run.phases += "S" + std::to_string(started[s++][0].toInt()) + " ";
        run.phases += "F" + std::to_string(phase) + (f[1].toBool() ? "+ " : "- ");
        run.errors[phase] = f[2].toStringList();
    }
    // Every start must have been paired. A start without its end, or one out of order, leaves s
    // short of the count.
    EXPECT_EQ(s, started.size());
    // Drops the trailing space left by the last token.
    if (!run.phases.empty())
        run.phases.pop_back();
    return run;
}

}  // namespace

TEST_F(CloseTest, TransferWithEverySwitchOffOnlyReportsItsPhases)
{
    SetSwitches([](CVTXBancoraStateCfg&) {});
    TestManager manager(gui.Controller());
    const std::string folder = OpenSession(manager);
    // With every switch off the job still reports phases 1 and 2 and the end 5. Only the
    // single-file description appears beside the export.
    WriteFile(folder + "/Export/N.mp3", "stereo");
    TransferRun run = RunTransfer(manager);
    EXPECT_EQ(run.phases, "S1 F1+ S2 F2+ F5+");
    for (const auto& e : run.errors)
        EXPECT_TRUE(e.second.isEmpty()) << e.first;
    EXPECT_EQ(FilesIn(folder + "/Export"), (std::vector<std::string>{"N.mp3", "N.ntSingleFile"}));
    manager.SetOpen(false);
}

TEST_F(CloseTest, TransferCopiesWhatTheSwitchesListIntoBothArchives)
{
    using Names = std::vector<std::string>;
    // hash sets both hash switches, and the two report flags set the copy-markers switches. mono
    // turns on the multi-mono export and both its copies.
    struct Case {
        const char* what;
        bool hash, stereoReport, monoReport, mono;
        Names local, remote;
    } cases[] = {
        {"stereo with hash and report", true, true, false, false,
         {"N.html", "N.mp3", "N.ntSingleFile", "N.xml"}, {"N.html", "N.mp3", "N.ntSingleFile", "N.xml"}},
        {"stereo alone", false, false, false, false, {"N.mp3", "N.ntSingleFile"}, {"N.mp3", "N.ntSingleFile"}},
        // The multi-mono switch alone writes the report; the stereo copies go without it.
        {"multi-mono beside stereo", true, false, true, true,
         {"01 Judge.mp3", "01 Judge.xml", "02 Witness.mp3", "02 Witness.xml", "N.html", "N.mp3", "N.ntMMono",
          "N.ntSingleFile", "N.xml"},
         {"01 Judge.mp3", "01 Judge.xml", "02 Witness.mp3", "02 Witness.xml", "N.html", "N.mp3", "N.ntMMono",
          "N.ntSingleFile", "N.xml"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetSwitches([&](CVTXBancoraStateCfg& s) {
            // %un% becomes clerk and %js% the room Sal 3, so the copies land in clerk_backup/N and
            // remote/Sal 3/N.
            s.localFolderPath = work.path() + "/%un%_backup";
            s.remoteFolderPath = work.path() + "/remote/%js%";
            s.stereoSubmixToLocal = s.stereoSubmixToRemote = true;
            s.stereoSubmixMakeHash = s.submix4TMakeHash = c.hash;
            s.stereoSubmixCopyMarkers = c.stereoReport;
            s.submix4TCopyMarkers = c.monoReport;
            s.export4TSubmix = s.submix4TToLocal = s.submix4TToRemote = c.mono;
        });
        TestManager manager(gui.Controller());
        const std::string folder = OpenSession(manager);
        WriteFile(folder + "/Export/N.mp3", "stereo export");
        WriteFile(folder + "/Export/01 Judge.mp3", "judge");
        WriteFile(folder + "/Export/02 Witness.mp3", "witness");
        // Registers the two multi-mono files, so a case with mono on has them to copy and hash.
        manager.SetExportFiles(folder + "/Export/N.mp3", {folder + "/Export/01 Judge.mp3", folder + "/Export/02 Witness.mp3"});

        TransferRun run = RunTransfer(manager);
        EXPECT_EQ(run.phases, "S1 F1+ S2 F2+ F5+");
        EXPECT_TRUE(run.errors[2].isEmpty()) << run.errors[2].join("|").toStdString();
        const std::string local = work.path() + "/clerk_backup/N";
        const std::string remote = work.path() + "/remote/Sal 3/N";
        EXPECT_EQ(FilesIn(local), c.local);
        EXPECT_EQ(FilesIn(remote), c.remote);
        // Each copy must match its source byte for byte. N.html comes from the session folder,
        // every other file from Export.
        for (const auto& name : FilesIn(local)) {
            const std::string source = (name == "N.html" ? folder : folder + "/Export") + "/" + name;
            EXPECT_EQ(Sha256Of(local + "/" + name), Sha256Of(source)) << name;
            EXPECT_EQ(Sha256Of(remote + "/" + name), Sha256Of(source)) << name;
        }
        manager.SetOpen(false);
        fs::remove_all(work.path() + "/clerk_backup");
        fs::remove_all(work.path() + "/remote");
        fs::remove_all(folder);
    }
}

// Closing after a hearing hands the finished live exports to the transfer, as
// the main window does; the job holds all it needs once the session is gone.
TEST_F(CloseTest, CloseHandsTheFinishedLiveExportsToTheTransfer)
{
    // answer decides whether the exporters confirm. Without it the 200 ms bound passes, and
    // LiveExportFilesFinished must not fire.
    struct Case {
        const char* what;
        bool answer;
        bool transferred;
    } cases[] = {{"stereo exporter confirms", true, true}, {"no confirmation", false, false}};
    RecorderModule recorder(engine.Controller(), 0.5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetSwitches([&](CVTXBancoraStateCfg& s) {
            s.localFolderPath = work.path() + "/archive";
            s.stereoSubmixToLocal = true;
            s.stereoSubmixMakeHash = true;
        });
        TestManager manager(gui.Controller());
        FinishListener listener(gui.Controller(), manager);
        const std::string folder = OpenSession(manager);
        manager.SetWaits(c.answer ? 60000 : 200, 0);
        // 1 MiB, so the copy runs on after the close returns.
        WriteFile(folder + "/Export/N.mp3", std::string(1 << 20, 'a'));
        int handed = 0;
        // The slot starts the transfer while the session is still loaded. The job must take what
        // it needs then, because the close empties the session afterwards.
        QMetaObject::Connection transfer =
            QObject::connect(&manager, &CVTXBancoraSessionManager::LiveExportFilesFinished, [&] {
                ++handed;
                // Still loaded: the session's name and files are there to take.
                EXPECT_EQ(manager.GetSessionName(), "N");
                manager.StartExportTransfer(0);
            });
        QSignalSpy finished(&manager, &CVTXBancoraSessionManager::ExportPhaseFinished);
        engine.Clear();
        // A default-constructed thread is not joinable, which is why the join below is guarded.
        std::thread answer = c.answer ? AnswerFinish({2, 3}) : std::thread();
        manager.CloseSession();
        SessionsTest::RunWhileWaiting(manager);
        if (answer.joinable())
            answer.join();
        QObject::disconnect(transfer);
        EXPECT_EQ(handed, c.transferred ? 1 : 0);
        EXPECT_TRUE(manager.GetSessionName().isEmpty());
        if (c.transferred) {
            // The transfer runs after the close, so this waits up to 30 s for phase 5 to appear in
            // the spy.
            const auto until = Clock::now() + std::chrono::seconds(30);
            while (Clock::now() < until &&
                   std::none_of(finished.begin(), finished.end(), [](const QList<QVariant>& f) { return f[0].toInt() == 5; }))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const std::string copy = work.path() + "/archive/N";
            // The archive holds the export, its single-file description and its hash record, which
            // must equal the export's SHA-256.
            EXPECT_EQ(FilesIn(copy), (std::vector<std::string>{"N.mp3", "N.ntSingleFile", "N.xml"}));
            EXPECT_EQ(Sha256Of(copy + "/N.mp3"), Sha256Of(folder + "/Export/N.mp3"));
            EXPECT_EQ(ReadPlist(copy + "/N.xml")["Hash Value"].toString().toStdString(), Sha256Of(folder + "/Export/N.mp3"));
        } else {
            EXPECT_FALSE(fs::exists(work.path() + "/archive"));
        }
        fs::remove_all(work.path() + "/archive");
        fs::remove_all(folder);
    }
}

// The manager going (the program's end) waits for the job that works on it:
// the archive gets whole copies.
TEST_F(CloseTest, TheManagerEndsOnlyAfterItsTransferJob)
{
    // The manager is destroyed at the end of the block, just after a 32 MiB copy starts. The
    // checks below need the whole file in the archive, so destruction must wait for the job.
    SetSwitches([&](CVTXBancoraStateCfg& s) {
        s.localFolderPath = work.path() + "/archive";
        s.stereoSubmixToLocal = true;
        s.stereoSubmixMakeHash = true;
    });
    std::string folder;
    {
        TestManager manager(gui.Controller());
        folder = OpenSession(manager);
        WriteFile(folder + "/Export/N.mp3", std::string(32 << 20, 'x'));
        manager.StartExportTransfer(0);
        manager.SetOpen(false);
    }
    EXPECT_EQ(FilesIn(work.path() + "/archive/N"), (std::vector<std::string>{"N.mp3", "N.ntSingleFile", "N.xml"}));
    EXPECT_EQ(fs::file_size(work.path() + "/archive/N/N.mp3"), std::uintmax_t(32) << 20);
}

TEST_F(CloseTest, TransferFailuresAreReportedAndKeepTheEarlierCopy)
{
    // A plain file used as a parent folder makes the first case's folder creation fail.
    const std::string blocker = work.path() + "/a file";
    WriteFile(blocker, "x");
    const std::string archive = work.path() + "/archive";
    struct Case {
        const char* what;
        std::string local;
        bool lockArchive, missingMono;
        // The exact error list of phase 2: a heading, then the paths that failed.
        QStringList errors;
    } cases[] = {
        {"a file where the folder should be", blocker + "/sub", false, false,
         {QString::fromStdString("Can't create local folder subfolder for stereo export files - " + blocker +
                                 "/sub/N")}},
        {"a target that cannot be replaced", archive, true, false,
         {"Can't copy stereo export files to local folder - ", QString::fromStdString(archive + "/N/N.mp3"),
          QString::fromStdString(archive + "/N/N.ntSingleFile")}},
        {"a listed file that is missing", archive, false, true,
         {"Can't copy mono export files to local folder - ", QString::fromStdString(archive + "/N/02 Witness.mp3")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetSwitches([&](CVTXBancoraStateCfg& s) {
            s.localFolderPath = c.local;
            // The first two cases copy stereo. The third copies multi-mono, where 02 Witness.mp3
            // is listed but never written.
            s.stereoSubmixToLocal = !c.missingMono;
            s.export4TSubmix = s.submix4TToLocal = c.missingMono;
        });
        TestManager manager(gui.Controller());
        const std::string folder = OpenSession(manager);
        WriteFile(folder + "/Export/N.mp3", "new export");
        WriteFile(folder + "/Export/01 Judge.mp3", "judge");
        manager.SetExportFiles(folder + "/Export/N.mp3", {folder + "/Export/01 Judge.mp3", folder + "/Export/02 Witness.mp3"});
        fs::create_directories(archive + "/N");
        WriteFile(archive + "/N/N.mp3", "earlier copy");

        // The lock is held in an optional, so it exists only in its case and can be lifted with
        // reset before the checks.
        std::optional<ImmutableFolder> locked;
        if (c.lockArchive && !locked.emplace(archive + "/N").Set()) {
            manager.SetOpen(false);
            GTEST_SKIP() << "the file system here cannot lock a folder";
        }
        TransferRun run = RunTransfer(manager);
        // Unlocked right after the run, so cleanup can delete the archive.
        locked.reset();
        // Phase 2 ends with - while the job's end, 5, still ends with +.
        EXPECT_EQ(run.phases, "S1 F1+ S2 F2- F5+");
        EXPECT_EQ(run.errors[2], c.errors);
        // The earlier copy of N.mp3 survives each failure, and no .copying temporary is left
        // behind.
        EXPECT_EQ(ReadText(archive + "/N/N.mp3"), "earlier copy");
        for (const auto& name : FilesIn(archive + "/N"))
            EXPECT_EQ(name.find(".copying"), std::string::npos) << name;
        manager.SetOpen(false);
        fs::remove_all(archive);
        fs::remove_all(folder);
    }
}

TEST_F(CloseTest, CopyingKeepsAFileAlreadyInPlaceAndNeedsTheFolder)
{
    TestManager manager(gui.Controller());
    const std::string folder = work.path() + "/archive";
    fs::create_directories(folder);
    WriteFile(folder + "/N.mp3", "in place");
    const QStringList list{QString::fromStdString(folder + "/N.mp3")};
    // Copying a file into its own folder succeeds, leaves its bytes as they were, and lists no
    // failed target.
    EXPECT_TRUE(manager.CopyFilesToFolder(list, QString::fromStdString(folder), 1));
    EXPECT_EQ(ReadText(folder + "/N.mp3"), "in place");
    EXPECT_TRUE(manager.FailedCopyTargets().isEmpty());
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"N.mp3"});

    // A target folder that does not exist makes the copy fail, and the folder is not created.
    EXPECT_FALSE(manager.CopyFilesToFolder(list, QString::fromStdString(work.path() + "/missing"), 1));
    EXPECT_FALSE(fs::exists(work.path() + "/missing"));
}

// An archive copy reaches the disc before its rename, and its new name after.
TEST_F(CloseTest, ArchiveCopiesAreSyncedBeforeAndAfterTheirRename)
{
    TestManager manager(gui.Controller());
    const std::string folder = work.path() + "/archive";
    fs::create_directories(folder);
    WriteFile(work.path() + "/N.mp3", "recording");
    // The trace may be called from the copy's thread, so the recorded events are guarded by a
    // mutex.
    std::mutex lock;
    std::vector<std::string> events;
    SetFileSyncTrace([&](const std::string& e) {
        std::lock_guard<std::mutex> hold(lock);
        events.push_back(e);
    });
    const QStringList list{QString::fromStdString(work.path() + "/N.mp3")};
    EXPECT_TRUE(manager.CopyFilesToFolder(list, QString::fromStdString(folder), 1));
    SetFileSyncTrace(nullptr);
    EXPECT_EQ(ReadText(folder + "/N.mp3"), "recording");
    const std::string temporary = folder + "/.N.mp3.copying";
    // In order: the temporary .N.mp3.copying is synced, renamed to its final name, and then the
    // folder itself is synced.
    EXPECT_EQ(events, (std::vector<std::string>{"fsync " + temporary, "rename " + temporary + " " + folder + "/N.mp3",
                                                "fsync-folder " + folder}));
}

TEST_F(CloseTest, TransferBuildsTheImageOfTheStereoListAndBurnsIt)
{
    if (!fs::exists("/usr/bin/xorriso"))
        GTEST_SKIP() << "xorriso missing";
    const std::string disc = work.path() + "/disc";
    // Registers a stdio: pseudo-drive, a file in the work folder, as an extra burn drive, so the
    // burn writes to a file and not to hardware.
    settings.WriteMachineRegistry("[Software\\Veltrona\\Notavi KALX]\nExtraBurnDrives=\"stdio:" + disc + "\"\n");
    std::mutex lock;
    std::vector<std::vector<std::string>> runs;
    // Wraps the real runner to record each argv. Exactly two runs are expected, and the second,
    // the burn, must name both the drive and the image.
    SetDiscToolRunner([&](const std::vector<std::string>& argv, int timeoutMs) {
        {
            std::lock_guard<std::mutex> hold(lock);
            runs.push_back(argv);
        }
        return RunDiscTool(argv, timeoutMs);
    });
    SetSwitches([&](CVTXBancoraStateCfg& s) {
        s.stereoSubmixMakeHash = s.stereoSubmixCopyMarkers = true;
        s.stereoSubmixCreateISO = s.stereoSubmixBurnIt = true;
        s.stereoSubmixBurnDrive = "stdio:" + disc;
    });
    TestManager manager(gui.Controller());
    const std::string folder = OpenSession(manager);
    WriteFile(folder + "/Export/N.mp3", "stereo export");
    TransferRun run = RunTransfer(manager);
    SetDiscToolRunner(nullptr);

    // Every phase through 4 must start and succeed, and then the job ends.
    EXPECT_EQ(run.phases, "S1 F1+ S2 F2+ S3 F3+ S4 F4+ F5+");
    const std::string image = folder + "/Export/N-burniso.iso";
    // xorriso lists the image's entries with quoted names, so each expected file is searched for
    // in quotes.
    const std::string listing = Tool("/usr/bin/xorriso", {"-indev", image, "-ls"});
    for (const char* name : {"N.mp3", "N.ntSingleFile", "N.xml", "N.html"})
        EXPECT_NE(listing.find(std::string("'") + name + "'"), std::string::npos) << name << "\n" << listing;
    ASSERT_EQ(runs.size(), 2u);
    const std::string burn = [&] {
        std::string line;
        for (const auto& a : runs[1])
            line += a + " ";
        return line;
    }();
    EXPECT_NE(burn.find("stdio:" + disc), std::string::npos) << burn;
    EXPECT_NE(burn.find(image), std::string::npos) << burn;
    manager.SetOpen(false);
}

TEST_F(CloseTest, ManualTransferCopiesTheStereoExportOrSaysWhy)
{
    const std::string chosen = work.path() + "/chosen";
    fs::create_directories(chosen);
    // Methods 1 and 3 show nothing and copy nothing. Method 0 first checks that something was
    // exported and that the target folder exists. When the stored folder is empty, it asks for one
    // through the chooser.
    struct Case {
        const char* what;
        int method;
        bool exported;
        std::string local;
        QStringList boxes;
        std::string copiedTo;
    } cases[] = {
        {"method 1 does nothing", 1, true, "", {}, ""},
        {"method 3 does nothing", 3, true, "", {}, ""},
        {"nothing exported", 0, false, work.path() + "/local", {"There is nothing to transfer."}, ""},
        {"an unreachable local folder", 0, true, work.path() + "/missing",
         {"Target folder is not accessible. Operation aborted."}, ""},
        {"the stored local folder", 0, true, work.path() + "/local", {}, work.path() + "/local/N"},
        {"a chosen folder", 0, true, "", {}, chosen + "/N"},
    };
    fs::create_directories(work.path() + "/local");
    QString caption;
    // The chooser hook records its caption and always answers the chosen folder.
    CVTXBancoraSessionManager::SetFolderChooser([&](const QString& text, const QString&) {
        caption = text;
        return QString::fromStdString(chosen);
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetSwitches([&](CVTXBancoraStateCfg& s) {
            s.localFolderPath = c.local;
            s.stereoSubmixMakeHash = true;
            // The live exports are written as mp3 whatever this says.
            s.exportAudioFormat = ".wav";
        });
        TestManager manager(gui.Controller());
        const std::string folder = OpenSession(manager);
        if (c.exported) {
            WriteFile(folder + "/Export/N.mp3", "stereo export");
            WriteFile(folder + "/Export/N.xml", "hash record");
        }
        GuiTest::CBoxResponder boxes;
        // TransferExports returns false in every case, including those that copy.
        EXPECT_FALSE(manager.TransferExports(c.method));
        QStringList shown;
        for (const auto& b : boxes.Shown()) {
            EXPECT_EQ(b.title, "Notavi KALX");
            EXPECT_EQ(b.icon, QMessageBox::Information);
            shown << b.text;
        }
        EXPECT_EQ(shown, c.boxes);
        if (!c.copiedTo.empty()) {
            // The manual copies are not waited for; a copy still under way
            // shows under its temporary name.
            const std::vector<std::string> copied{"N.mp3", "N.xml"};
            const auto until = Clock::now() + std::chrono::seconds(20);
            while (FilesIn(c.copiedTo) != copied && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_EQ(FilesIn(c.copiedTo), copied);
            EXPECT_EQ(ReadText(c.copiedTo + "/N.mp3"), "stereo export");
            fs::remove_all(c.copiedTo);
        }
        // The chosen folder must be empty after every case. The case that copies there removes its
        // copy above, and no other case may touch it.
        EXPECT_EQ(FilesIn(chosen), std::vector<std::string>{});
        manager.SetOpen(false);
        fs::remove_all(folder);
    }
    // caption holds the text of the chooser's last call.
    EXPECT_EQ(caption, "Target directory not set. Please choose it:");
    CVTXBancoraSessionManager::SetFolderChooser(nullptr);
}

// ----------------------------------------------------------------- save as

namespace {

// Writes a hash record with the fixed value 00ff, which matches no file. A record copied unchanged
// can then be told apart from one hashed again.
void WriteHashRecord(const std::string& path, const std::string& fileName)
{
    CVTXAudioHashedFileInfo record;
    record.setDefaults();
    record.fileName = fileName;
    record.hashValue = "00ff";
    record.SessionInfo().senateNumber = "7";
    record.SessionInfo().caseRegister = "T";
    ASSERT_EQ(record.getDictionary()->SaveToFile(path), 0);
}

// Every file under the folder with its digest.
std::map<std::string, QByteArray> Digests(const std::string& folder)
{
    // Maps the relative path of each regular file under folder to its SHA-256, leaving out files
    // that fail to open. Comparing two maps shows whether anything under folder changed.
    std::map<std::string, QByteArray> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        QFile file(QString::fromStdString(e.path().string()));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (e.is_regular_file() && file.open(QIODevice::ReadOnly) && hash.addData(&file))
            out[fs::relative(e.path(), folder).string()] = hash.result();
    }
    return out;
}

}  // namespace

TEST_F(CloseTest, ManualTransferTellsFailedCopiesAndWhereTheImageIs)
{
    SetSwitches([&](CVTXBancoraStateCfg& s) {
        s.localFolderPath = work.path() + "/local";
        s.stereoSubmixMakeHash = true;
    });
    TestManager manager(gui.Controller());
    const std::string folder = OpenSession(manager);
    WriteFile(folder + "/Export/N.mp3", "stereo export");
    WriteFile(folder + "/Export/N.xml", "hash record");
    // A folder where the copy of the recording's export should go.
    fs::create_directories(work.path() + "/local/N/N.mp3");
    // The copies run in the background, so this runs the event loop up to 30 s until a box
    // appears.
    auto boxesAfter = [&](int method) {
        GuiTest::CBoxResponder boxes;
        EXPECT_FALSE(manager.TransferExports(method));
        const auto until = Clock::now() + std::chrono::seconds(30);
        while (boxes.Shown().empty() && Clock::now() < until)
            QTest::qWait(10);
        return boxes.Shown();
    };
    auto shown = boxesAfter(0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, QMessageBox::Warning);
    EXPECT_EQ(shown[0].text,
              QString::fromStdString("Can't copy stereo export files to local folder - \n" + work.path() + "/local/N/N.mp3"));
    EXPECT_TRUE(fs::exists(work.path() + "/local/N/N.xml"));

    if (fs::exists("/usr/bin/xorriso")) {
        // Method 2 builds the disc image and reports where it is.
        shown = boxesAfter(2);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].icon, QMessageBox::Information);
        EXPECT_EQ(shown[0].text, QString::fromStdString("The disc image is ready: " + folder + "/Export/N-burniso.iso"));
        EXPECT_GT(fs::file_size(folder + "/Export/N-burniso.iso"), 0u);
    }
    manager.SetOpen(false);
}

class SaveAsTest : public CloseTest {
public:
    // Session N open in `root` (the room's working folder when empty) with a
    // recording, its hash record, a data file and exports of two names.
    std::string OpenWithFiles(TestManager& manager, const std::string& root = std::string())
    {
        // keepHashForMainFile is turned off, so the close during save-as launches no hasher for
        // the main file.
        SetSwitches([](CVTXBancoraStateCfg& s) {
            s.keepHashForMainFile = false;
        });
        std::string folder = OpenSession(manager);
        if (!root.empty()) {
            // With a root given, the folders are created again under it and the stereo exporter is
            // pointed there, so the session lives outside the room.
            EXPECT_EQ(manager.CreateSessionFolders(false, "N", QString::fromStdString(root)), 0);
            folder = root + "/N";
            SetExporter(3, {folder + "/Export/N.mp3"});
        }
        manager.SetExportFiles(folder + "/Export/N.mp3", {});
        // A 10 ms finish bound, so the close inside save-as does not wait long for exporters that
        // never answer.
        manager.SetWaits(10, 0);
        WriteFile(folder + "/Audio/N.w64", std::string(4096, 'r'));
        WriteHashRecord(folder + "/Audio/N.xml", "N.w64");
        WriteFile(folder + "/Audio/peaks.dat", "peaks");
        // notes.txt and N.wav must not be copied; Other.MP3 and its record are.
        WriteFile(folder + "/Audio/notes.txt", "not copied");
        WriteFile(folder + "/Export/N.mp3", "stereo export");
        WriteHashRecord(folder + "/Export/N.xml", "N.mp3");
        WriteFile(folder + "/Export/Other.MP3", "other export");
        WriteHashRecord(folder + "/Export/Other.xml", "Other.MP3");
        WriteFile(folder + "/Export/N.wav", "wave export");
        return folder;
    }

    // The save under a new name, its close's wait for the exporters included.
    static int SaveAs(TestManager& manager, const CVTXSessionPropertiesCfg& properties)
    {
        // Returns the immediate result unless the command is pending. Then it runs the wait and
        // returns what the callback received, which stays -1 if the callback never ran.
        int result = -1;
        const int started = manager.SaveSessionAs(properties, [&result](int r) { result = r; });
        if (started != CVTXBancoraSessionManager::kCommandPending)
            return started;
        SessionsTest::RunWhileWaiting(manager);
        return result;
    }

    static CVTXSessionPropertiesCfg NewProperties()
    {
        CVTXSessionPropertiesCfg p;
        p.setDefaults();
        p.sessionName = "N2";
        p.cisloSenatu = "12";
        p.rejstrik = "C";
        p.rok = "2025";
        p.bezneCisVeci = "345";
        p.jednaciSin = "Sal 9";
        return p;
    }
};

TEST_F(SaveAsTest, CopiesTheSessionUnderTheNewNameAndLeavesTheOldOne)
{
    struct Case {
        const char* what;
        bool otherRoot;
    } cases[] = {{"from the working folder", false}, {"opened from another folder", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestManager manager(gui.Controller());
        const std::string folder = OpenWithFiles(manager, c.otherRoot ? work.path() + "/elsewhere" : std::string());
        // The close rewrites what the save and the descriptions write anyway.
        ASSERT_EQ(manager.SaveSession(), 0);
        manager.WriteExportDescriptions();
        const auto before = Digests(folder);

        GuiTest::CBoxResponder boxes;
        ASSERT_EQ(SaveAs(manager, NewProperties()), 0);
        // The copy's record is written beside it on the pool.
        manager.SaveAsHashTask().waitForFinished();
        EXPECT_TRUE(boxes.Shown().empty());
        EXPECT_TRUE(manager.GetSessionName().isEmpty()) << "the old session is closed";
        // The old session's files must be byte for byte what they were before the save-as.
        EXPECT_EQ(Digests(folder), before);

        const std::string n2 = Room() + "/N2";
        // Names starting with N become N2, Other.* keeps its names, and notes.txt and N.wav are
        // left out.
        EXPECT_EQ(FilesIn(n2 + "/Audio"), (std::vector<std::string>{"N2.w64", "N2.xml", "peaks.dat"}));
        EXPECT_EQ(FilesIn(n2 + "/Export"), (std::vector<std::string>{"N2.mp3", "N2.ntSingleFile", "N2.xml",
                                                                     "Other.MP3", "Other.xml"}));
        EXPECT_EQ(Sha256Of(n2 + "/Audio/N2.w64"), Sha256Of(folder + "/Audio/N.w64"));
        EXPECT_EQ(Sha256Of(n2 + "/Export/N2.mp3"), Sha256Of(folder + "/Export/N.mp3"));
        EXPECT_EQ(Sha256Of(n2 + "/Export/Other.xml"), Sha256Of(folder + "/Export/Other.xml"));
        EXPECT_EQ(Sha256Of(n2 + "/N2.html"), Sha256Of(folder + "/N.html"));

        const std::string main = n2 + "/N2.ntJednani";
        EXPECT_EQ(PlistValue(main, "d['Program Name']").toString(), "N2");
        EXPECT_EQ(PlistValue(main, "d['Properties']['SessionName']").toString(), "N2");
        EXPECT_EQ(PlistValue(main, "d['Properties']['CisloSenatu']").toString(), "12");
        // The old main file keeps senate 7 while the copy has 12.
        EXPECT_EQ(PlistValue(folder + "/N.ntJednani", "d['Properties']['CisloSenatu']").toString(), "7");
        // The copy's record is hashed from the copy, not taken from a source
        // record that may be stale (here it is: it does not match the file).
        const QJsonObject recordingRecord = ReadPlist(n2 + "/Audio/N2.xml");
        EXPECT_EQ(recordingRecord["File Name"].toString(), "N2.w64");
        EXPECT_EQ(recordingRecord["Hash Value"].toString().toStdString(), Sha256Of(n2 + "/Audio/N2.w64"));
        EXPECT_EQ(recordingRecord["Session Info"].toObject()["Cislo senatu"].toString(), "12");
        const QJsonObject exportRecord = ReadPlist(n2 + "/Export/N2.xml");
        EXPECT_EQ(exportRecord["File Name"].toString(), "N2.mp3");
        const QJsonObject info = exportRecord["Session Info"].toObject();
        EXPECT_EQ(info["Cislo senatu"].toString(), "12");
        EXPECT_EQ(info["Rejstrik"].toString(), "C");
        EXPECT_EQ(info["Rok"].toString(), "2025");
        EXPECT_EQ(info["Bezne cislo veci"].toString(), "345");
        EXPECT_EQ(info["Jednaci sin"].toString(), "Sal 9");
        const QJsonObject single = ReadPlist(n2 + "/Export/N2.ntSingleFile");
        EXPECT_EQ(Strings(single["Files"]), std::vector<std::string>{"N2.mp3"});
        EXPECT_EQ(single["Session Properties"].toObject()["SessionName"].toString(), "N2");
        fs::remove_all(n2);
        fs::remove_all(folder);
    }
}

TEST_F(SaveAsTest, RefusalsAndFailedCopiesAreTold)
{
    // stillOpen means the refusal comes before anything is touched, so the session stays open and
    // the work folder is unchanged. A failed copy closes the old session instead.
    struct Case {
        const char* what;
        std::string name;
        bool unreadableRecording;
        bool stillOpen;
        QString title, text;
    } cases[] = {
        {"an existing name", "N", false, true, "Solution with this name already exists.",
         "Solution with this name already exists. Please retry with different name."},
        {"a name that is a path", "../N2", false, true, "Can not make the directory.",
         "Can not create the target directory."},
        {"a recording that cannot be copied", "N2", true, false, "Something is wrong!",
         "Some of the files cannot be copied."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestManager manager(gui.Controller());
        const std::string folder = OpenWithFiles(manager);
        if (c.unreadableRecording) {
            // A folder in place of the recording makes its copy fail.
            fs::remove(folder + "/Audio/N.w64");
            fs::create_directory(folder + "/Audio/N.w64");
        }
        const auto before = Digests(work.path());
        CVTXSessionPropertiesCfg properties = NewProperties();
        properties.sessionName = c.name;

        GuiTest::CBoxResponder boxes;
        // SaveAs returns 1 in each case and shows exactly one warning box.
        EXPECT_EQ(SaveAs(manager, properties), 1);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].icon, QMessageBox::Warning);
        EXPECT_EQ(boxes.Shown()[0].title, c.title);
        EXPECT_EQ(boxes.Shown()[0].text, c.text);
        EXPECT_EQ(manager.GetSessionName().isEmpty(), !c.stillOpen);
        if (c.stillOpen)
            EXPECT_EQ(Digests(work.path()), before);
        manager.SetOpen(false);
        fs::remove_all(Room());
    }
}

TEST_F(CloseTest, FailedBurnSaysWhyInItsPhase)
{
    if (!fs::exists("/usr/bin/xorriso"))
        GTEST_SKIP() << "xorriso missing";
    const std::string refusing = "stdio:" + work.path() + "/no such folder/disc";
    struct Case {
        const char* name;
        std::string drives, chosen, part;
    };
    // Two drives with none chosen must fail phase 4 with a hint to choose one. A drive under a
    // missing folder must fail with the drive not being acquired.
    const std::vector<Case> cases = {
        {"two drives, none chosen", "stdio:" + work.path() + "/a;stdio:" + work.path() + "/b", "",
         "Choose the drive beside \"Burn to CD/DVD\" in the export preferences."},
        {"the drive refuses", refusing, refusing, "Cannot acquire drive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The drive list is separated by semicolons; the first case registers two drives.
        settings.WriteMachineRegistry("[Software\\Veltrona\\Notavi KALX]\nExtraBurnDrives=\"" + c.drives + "\"\n");
        SetSwitches([&](CVTXBancoraStateCfg& s) {
            s.stereoSubmixCreateISO = s.stereoSubmixBurnIt = true;
            s.stereoSubmixBurnDrive = c.chosen;
        });
        TestManager manager(gui.Controller());
        const std::string folder = OpenSession(manager);
        WriteFile(folder + "/Export/N.mp3", "stereo export");
        TransferRun run = RunTransfer(manager);
        // Phase 4 must end with -, and its errors must contain the case's text.
        EXPECT_NE(run.phases.find("F4-"), std::string::npos) << run.phases;
        EXPECT_NE(run.errors[4].join("\n").toStdString().find(c.part), std::string::npos)
            << run.errors[4].join("\n").toStdString();
        manager.SetOpen(false);
    }
}

