// What a session leaves beside its recording, read back with outside tools:
// the HTML report, the hash records, the history file and the first-start
// master state.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QTextDocument>
#include <QTranslator>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "HashAndLogConfigs/VTXAudioHashedFileInfo.h"
#include "PlayingRecording/VTXAudioPlayerCfg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "SessionsTestSupport.h"
#include "VTXChainCfg.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXLauncher.h"
#include "VTXProgramCfg.h"
#include "VTXSessionHistoryCfg.h"

using namespace Veltrix;
using namespace Veltrix::SessionsTest;

namespace {

namespace fs = std::filesystem;

// "1", "0" or "?" for messages.
const char* Text(boost::logic::tribool value) { return value ? "1" : !value ? "0" : "?"; }

// Opens the file truncated and in binary mode. The temporary stream closes at the end of the
// statement, so the bytes are on disk before the next line reads or hashes the file.
void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Fixture for the files a session leaves behind. Each helper writes through the app's current
// program or the Bancora state, and the TestManager under test reads from there.
class RecordsTest : public ManagerTest {
protected:
    void SetUp() override
    {
        // Every test here reads its results back with python3, so with no interpreter path given
        // at build time the whole suite is skipped rather than failed.
        if (std::string(KALX_PYTHON).empty())
            GTEST_SKIP() << "python3 is needed to read the files back";
    }

    // The track player of the running program holds these markers.
    void SetMarkers(const std::vector<std::pair<VTXLong, std::pair<std::string, double>>>& markers)
    {
        // Markers reach the manager in serialised form. A default lite player is filled and saved
        // to dictionary text, and that text becomes the byte state of effect module 0 in chain
        // content 1 of the current program.
        CVTXAudioPlayerLiteCfg player;
        player.setDefaults();
        auto& list = static_cast<CVTXAudioMarkersCfg&>(*player.AudioTrack().markers);
        for (const auto& m : markers) {
            boost::shared_ptr<CVTXAudioMarkerCfg> marker(new CVTXAudioMarkerCfg());
            marker->setDefaults();
            marker->name = m.second.first;
            marker->time = m.second.second;
            // Markers are stored under the given number, so a repeated number replaces the earlier
            // marker under that key.
            list.markers[m.first] = marker;
        }
        std::string text;
        player.getDictionary()->SaveToString(text);
        boost::shared_ptr<CVTXEffectModuleCfg> effect(new CVTXEffectModuleCfg());
        effect->state.assign(text.begin(), text.end());
        boost::shared_ptr<CVTXChainContentCfg> content(new CVTXChainContentCfg());
        content->effectModules[0] = effect;
        // Slot 1 is the chain content that the report test later erases to take every marker away
        // again.
        app->Preferences().CurrentProgram().ChainContents().contents[1] = content;
    }

    void KeepHash(boost::logic::tribool keep)
    {
        // Sets the room name and the keep-hash switch together. The switch is a tribool, and the
        // hashing tests pass indeterminate as well as true and false.
        SetState([&](CVTXBancoraStateCfg& s) {
            s.roomName = "Sal 3";
            s.keepHashForMainFile = keep;
        });
    }

    // Returns a reference into the running program's session properties. The manager reads these
    // values at the time of each call, as the program-info test shows by changing them between
    // calls to one manager.
    CVTXSessionPropertiesCfg& RunningProperties() { return app->Preferences().CurrentProgram().Properties(); }

    // The texts of the HTML file in document order, style and head left out.
    std::vector<std::string> HtmlTexts(const std::string& path)
    {
        // Runs an inline python script on the file. A nesting counter skips style and title
        // elements, every other stripped non-empty text run is kept in document order, and the
        // list is printed as JSON. The parser decodes entities, so an escaped ampersand in the
        // file comes back as a plain '&'.
        const std::string out = Tool(
            KALX_PYTHON,
            {"-c",
             "import html.parser, json, sys\n"
             "class P(html.parser.HTMLParser):\n"
             "    skip = 0\n"
             "    texts = []\n"
             "    def handle_starttag(self, tag, a):\n"
             "        if tag in ('style', 'title'): self.skip += 1\n"
             "    def handle_endtag(self, tag):\n"
             "        if tag in ('style', 'title'): self.skip -= 1\n"
             "    def handle_data(self, d):\n"
             "        if not self.skip and d.strip(): self.texts.append(d.strip())\n"
             "p = P()\n"
             "p.feed(open(sys.argv[1], encoding='utf-8').read())\n"
             "print(json.dumps(p.texts))",
             path});
        // Output that is not a JSON array parses to an empty array, so a failed tool run shows up
        // as an empty list in the comparison.
        std::vector<std::string> texts;
        for (const auto& v : QJsonDocument::fromJson(QByteArray::fromStdString(out)).array())
            texts.push_back(v.toString().toStdString());
        return texts;
    }

    // Names the manager's session, expects its folders to be created with result 0, and returns
    // the session folder under the room, e.g. Room() + "/Hearing 7".
    std::string MakeSession(TestManager& manager, const std::string& name)
    {
        manager.Set(QString::fromStdString(name), 1);
        EXPECT_EQ(manager.CreateSessionFolders(false), 0);
        return Room() + "/" + name;
    }
};

// ------------------------------------------------------------------ report

TEST_F(RecordsTest, ReportHoldsSessionAndMarkersInOrderWithNotesLast)
{
    // Markers are given out of key order and with a markup-like name. The report must list them by
    // key (1, 3, 10) and show the name as text; written raw, the parser would take <b> as a tag
    // and return "A & B". The expected times read as milliseconds: 3725400 is 3725.4 s, shown
    // truncated as 01:02:05, and 999 shows as 00:00:00.
    SetMarkers({{10, {"<b>A & B", 0.0}}, {3, {"Witness", 3725400.0}}, {1, {"Start", 999.0}}});
    TestManager manager(gui.Controller());
    const std::string folder = MakeSession(manager, "Hearing 7");
    // The expected texts put the notes after the marker table, under their own heading.
    manager.Notes()->setPlainText("Defendant absent");

    QString path;
    // Returns 0 when written. The path comes back through the out-parameter and is also remembered
    // for GetSessionReportPath.
    ASSERT_EQ(manager.WriteSessionReport(path), 0);
    EXPECT_EQ(path.toStdString(), folder + "/Hearing 7.html");
    EXPECT_EQ(manager.GetSessionReportPath(), path);
    EXPECT_EQ(HtmlTexts(path.toStdString()),
              (std::vector<std::string>{"Session Info", "Name", "Hearing 7", "Markers", "#", "Marker Name",
                                        "Marker Time", "1", "Start", "00:00:00", "3", "Witness", "01:02:05", "10",
                                        "<b>A & B", "00:00:00", "Session Notes", "Defendant absent"}));

    // Without notes the report ends with the markers; without markers the
    // table keeps its header row.
    manager.Notes()->clear();
    // Removing chain content 1 takes every marker away, so the second report has an empty table
    // that keeps its header row.
    app->Preferences().CurrentProgram().ChainContents().contents.erase(1);
    ASSERT_EQ(manager.WriteSessionReport(path), 0);
    EXPECT_EQ(HtmlTexts(path.toStdString()),
              (std::vector<std::string>{"Session Info", "Name", "Hearing 7", "Markers", "#", "Marker Name",
                                        "Marker Time"}));
}

TEST_F(RecordsTest, ReportIsWrittenOnlyWhereItCanBe)
{
    TestManager manager(gui.Controller());
    QString path;
    // With no session named yet, the call returns 1 and no report path is remembered.
    EXPECT_EQ(manager.WriteSessionReport(path), 1) << "no session";
    EXPECT_TRUE(manager.GetSessionReportPath().isEmpty());

    const std::string folder = MakeSession(manager, "N");
    // A directory sitting at the report's path makes the write fail with 1 instead of being
    // replaced.
    fs::create_directory(folder + "/N.html");  // a folder where the report goes
    EXPECT_EQ(manager.WriteSessionReport(path), 1);

    // Markers of an opened export go only into a report that exists.
    CVTXAudioMarkersCfg markers;
    markers.setDefaults();
    boost::shared_ptr<CVTXAudioMarkerCfg> marker(new CVTXAudioMarkerCfg());
    marker->setDefaults();
    marker->name = "Verdict";
    markers.markers[2] = marker;
    // WriteMarkersHtml only writes into a report that exists. A missing path stays missing, a
    // directory stays a directory, and an existing file is rewritten with the markers.
    manager.WriteMarkersHtml(QString::fromStdString(work.file("missing.html")), markers);
    EXPECT_FALSE(fs::exists(work.file("missing.html")));
    manager.WriteMarkersHtml(QString::fromStdString(folder + "/N.html"), markers);
    EXPECT_TRUE(fs::is_directory(folder + "/N.html"));
    Write(work.file("export.html"), "old");
    manager.WriteMarkersHtml(QString::fromStdString(work.file("export.html")), markers);
    const auto texts = HtmlTexts(work.file("export.html"));
    // Only the last three texts are checked. They form the single marker's row: key 2, its name,
    // and the default time shown as 00:00:00.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(texts.end() - 3, texts.end()),
              (std::vector<std::string>{"2", "Verdict", "00:00:00"}));
}

TEST_F(RecordsTest, CzechReportHasCzechHeadings)
{
    QTranslator czech;
    // The Czech catalogue comes from the built program's translations folder. A load failure stops
    // the test before anything is installed.
    ASSERT_TRUE(czech.load("NotaviKALX_cs", QString(KALX_PROGRAM_DIR) + "/translations"));
    // The translator is installed application-wide. Only non-fatal checks run until it is removed,
    // so removal happens on every path and later tests get English text.
    QCoreApplication::installTranslator(&czech);
    std::vector<std::string> texts;
    {
        // The manager lives in its own block, so it is gone before the translator is removed.
        TestManager manager(gui.Controller());
        MakeSession(manager, "N");
        manager.Notes()->setPlainText("x");
        QString path;
        EXPECT_EQ(manager.WriteSessionReport(path), 0);
        texts = HtmlTexts(path.toStdString());
    }
    QCoreApplication::removeTranslator(&czech);
    // No markers are set here, so only the table's header row appears between the headings and the
    // notes.
    EXPECT_EQ(texts, (std::vector<std::string>{"Informace o jednání", "Název", "N", "Značky", "#", "Název značky",
                                               "Čas značky", "Poznámky k jednání", "x"}));
}

// ----------------------------------------------------------------- history

TEST_F(RecordsTest, HistoryKeepsFifteenNewestAndOneEntryPerFile)
{
    // The history file lives in the user data folder. The test seeds it on disk before any manager
    // loads it.
    const std::string file = GetUserDataFolder(true) + "/history.xml";
    // Fifteen older closes, the oldest first.
    {
        CVTXBancoraHistoryFileCfg old;
        for (int i = 0; i < 15; ++i) {
            CVTXSessionHistoryCfg entry;
            entry.filePath = "/rec/" + std::to_string(i) + ".w64";
            // Close times differ only in the seconds, zero-padded so that entry 9 gets ":09" and
            // sorts before entry 10's ":10". Entry 0 is the oldest.
            AddSessionHistoryEntry(old, entry, "2024-01-01T10:00:" + std::string(i < 10 ? "0" : "") +
                                                   std::to_string(i));
        }
        // The file is written straight to disk without the manager, so LoadSessionHistory must
        // pick up all fifteen entries.
        ASSERT_EQ(SavePrivateRecordFile(old, file), 0);
    }
    TestManager manager(gui.Controller());
    // Loading first makes the fifteen seeded entries the base that the new one is added to.
    manager.LoadSessionHistory();
    CVTXSessionHistoryCfg entry;
    entry.name = "New";
    entry.filePath = "/rec/new.w64";
    entry.processedPartDescription = "Time left: 00:10:00/01:00:00";
    // The same file path is added twice. The first add makes sixteen entries, so the oldest,
    // /rec/0, is dropped to keep fifteen. The second add replaces the entry for that path, which
    // keeps the count at fifteen and the later description.
    manager.AddToSessionHistory(entry);
    entry.processedPartDescription = "Time left: 00:05:00/01:00:00";
    manager.AddToSessionHistory(entry);

    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // Only the owner may read and write the history file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Sessions are keyed by file path in the saved plist.
    const QJsonObject sessions = ReadPlist(file)["Sessions"].toObject();
    EXPECT_EQ(sessions.size(), 15);
    EXPECT_FALSE(sessions.contains("/rec/0.w64")) << "the oldest goes";
    EXPECT_TRUE(sessions.contains("/rec/1.w64"));
    const QJsonObject added = sessions["/rec/new.w64"].toObject();
    EXPECT_EQ(added["Processed part description"].toString(), "Time left: 00:05:00/01:00:00");
    EXPECT_EQ(added["Name"].toString(), "New");

    // Ordered by close time, the new one last.
    const auto ordered = manager.GetSessionHistory();
    ASSERT_EQ(ordered.size(), 15u);
    EXPECT_EQ(ordered.begin()->second->filePath, "/rec/1.w64");
    EXPECT_EQ(ordered.rbegin()->second->filePath, "/rec/new.w64");

    // Each removal and the clearing are saved at once, as the file read right afterwards shows.
    // Clearing leaves an empty Sessions dictionary, not a missing file.
    manager.RemoveFromSessionHistory("/rec/1.w64");
    EXPECT_EQ(ReadPlist(file)["Sessions"].toObject().size(), 14);
    manager.ClearSessionHistory();
    EXPECT_TRUE(ReadPlist(file)["Sessions"].toObject().isEmpty());
}

// ----------------------------------------------------------------- hashing

TEST_F(RecordsTest, MainRecordingHashRecordIsWrittenInProcess)
{
    // The switch must be true for the main recording to be hashed, as the switch test below shows.
    KeepHash(true);
    CVTXSessionPropertiesCfg& p = RunningProperties();
    p.idSoudu = "OS Brno";
    p.cisloSenatu = "12";
    p.rejstrik = "T";
    p.bezneCisVeci = "7";
    p.rok = "2024";
    p.jednaciSin = "Sal 3";
    // The domain written into the record comes from USERDNSDOMAIN when it is set and non-empty.
    settings.SetEnv("USERDNSDOMAIN", "court.example");
    TestManager manager(gui.Controller());
    const std::string folder = MakeSession(manager, "N");
    const std::string audio = folder + "/Audio/N.w64";
    // The audio file sits in the session's Audio folder. Its record takes the same name with .xml.
    Write(audio, "recorded hearing\n");

    // With argument 1 the record is made inside this process, so it can be read at once. With 0,
    // as in the next test, a hasher program is started instead.
    ASSERT_TRUE(manager.HashMainRecording(1));
    const QJsonObject record = ReadPlist(folder + "/Audio/N.xml");
    EXPECT_EQ(record["File Name"].toString(), "N.w64");
    EXPECT_EQ(record["Hash Algorithm Name"].toString(), "SHA-256");
    // The stored hash must equal an independent SHA-256 of the same bytes.
    EXPECT_EQ(record["Hash Value"].toString().toStdString(), Sha256Of(audio));
    const QJsonObject info = record["Session Info"].toObject();
    EXPECT_EQ(info["User domain"].toString(), "court.example");
    // Each session property set above appears in the record's Session Info under its own key.
    EXPECT_EQ(info["Identifikace soudu"].toString(), "OS Brno");
    EXPECT_EQ(info["Cislo senatu"].toString(), "12");
    EXPECT_EQ(info["Rejstrik"].toString(), "T");
    EXPECT_EQ(info["Bezne cislo veci"].toString(), "7");
    EXPECT_EQ(info["Rok"].toString(), "2024");
    EXPECT_EQ(info["Jednaci sin"].toString(), "Sal 3");
}

TEST_F(RecordsTest, MainRecordingHashStartsTheHasherBesideTheProgram)
{
    KeepHash(true);
    RunningProperties().idSoudu = "OS Brno";
    // The recorder collects every program start asked for while it lives; the test reads them back
    // from it.
    GuiTest::CLauncherRecorder launcher;
    TestManager manager(gui.Controller());
    const std::string folder = MakeSession(manager, "N");

    // The program is not looked for: a missing one is not noticed.
    ASSERT_TRUE(manager.HashMainRecording(0));
    const auto starts = launcher.Starts();
    ASSERT_EQ(starts.size(), 1u);
    const auto& argv = starts[0].argv;
    // The hasher gets four arguments: its own path beside this program, the audio path, the record
    // path, and the session info as one line of plist text.
    ASSERT_EQ(argv.size(), 4u);
    EXPECT_EQ(argv[0], ProgramBesideSelf("Hasher").toStdString());
    EXPECT_EQ(argv[1], folder + "/Audio/N.w64");
    EXPECT_EQ(argv[2], folder + "/Audio/N.xml");
    EXPECT_EQ(argv[3].find('\n'), std::string::npos);
    // ReadPlist with true parses its argument as text, not as a file path.
    EXPECT_EQ(ReadPlist(argv[3], true)["Identifikace soudu"].toString(), "OS Brno");
    // The start is not waited for.
    EXPECT_FALSE(starts[0].wait);
}

TEST_F(RecordsTest, MainRecordingIsHashedOnlyWithTheSwitchOnAndAnAudioFolder)
{
    GuiTest::CLauncherRecorder launcher;
    // Only the first case, switch true with an Audio folder, hashes the main recording;
    // indeterminate counts as off.
    struct Case {
        boost::logic::tribool keep;
        bool audioFolder;
        bool expected;
    } cases[] = {{true, true, true},
                 {boost::logic::indeterminate, true, false},
                 {false, true, false},
                 {true, false, false}};
    for (const auto& c : cases) {
        KeepHash(c.keep);
        TestManager manager(gui.Controller());
        const std::string folder = MakeSession(manager, "N");
        // Removing the Audio folder makes main-recording hashing fail even with the switch on.
        if (!c.audioFolder)
            fs::remove_all(folder + "/Audio");
        EXPECT_EQ(manager.HashMainRecording(0), c.expected) << Text(c.keep) << c.audioFolder;
        // No export files are set here. Export hashing succeeds exactly when the Audio folder
        // exists, whatever the switch says.
        EXPECT_EQ(manager.HashExportFiles(0), c.audioFolder);
    }
    // With the state cleared, both calls fail. Across all runs, only the first case started the
    // hasher.
    ClearState();
    TestManager manager(gui.Controller());
    MakeSession(manager, "N");
    EXPECT_FALSE(manager.HashMainRecording(0)) << "no state";
    EXPECT_FALSE(manager.HashExportFiles(0)) << "no state";
    EXPECT_EQ(launcher.Starts().size(), 1u);
}

TEST_F(RecordsTest, ExportFilesAreHashedByTheirSwitches)
{
    using boost::logic::indeterminate;
    using boost::logic::tribool;
    // A stereo record appears only when its switch is true. A multi-mono record needs both the 4T
    // export switch and its own hash switch true; indeterminate counts as off.
    struct Case {
        tribool stereoHash, export4T, multiMonoHash;
        bool stereo, multiMono;
    } cases[] = {{true, true, true, true, true},
                 {false, true, true, false, true},
                 {true, false, true, true, false},  // no multi-mono export, nothing to hash
                 {false, true, indeterminate, false, false}};
    for (const auto& c : cases) {
        SetState([&](CVTXBancoraStateCfg& s) {
            s.roomName = "Sal 3";
            s.stereoSubmixMakeHash = c.stereoHash;
            s.export4TSubmix = c.export4T;
            s.submix4TMakeHash = c.multiMonoHash;
        });
        TestManager manager(gui.Controller());
        const std::string folder = MakeSession(manager, "N");
        // Both exports lie in the Export folder, and each record takes its file's name with .xml.
        const std::string stereo = folder + "/Export/N.mp3", mono = folder + "/Export/01 Judge.wav";
        Write(stereo, "stereo");
        Write(mono, "mono");
        manager.SetExportFiles(stereo, {mono});
        // The call returns true in every case, whether or not any record was written.
        EXPECT_TRUE(manager.HashExportFiles(1));
        EXPECT_EQ(fs::exists(folder + "/Export/N.xml"), c.stereo) << Text(c.stereoHash);
        EXPECT_EQ(fs::exists(folder + "/Export/01 Judge.xml"), c.multiMono) << Text(c.export4T);
        // The session folder is removed so the next case starts with no records left over.
        fs::remove_all(folder);
    }
}

TEST_F(RecordsTest, ProgramInfoCombinesMacroSwitchesAndDomain)
{
    using boost::logic::indeterminate;
    using boost::logic::tribool;
    struct Case {
        // The expectations follow a three-valued AND of enabled and value. False with anything
        // gives false, true with true gives true, and otherwise an indeterminate stays
        // indeterminate.
        tribool enabled, value, expected;
    } cases[] = {{true, true, true},   {true, false, false},          {false, indeterminate, false},
                 {indeterminate, true, indeterminate}, {indeterminate, indeterminate, indeterminate}};
    TestManager manager(gui.Controller());
    for (const auto& c : cases) {
        CVTXSessionMacrosSetupCfg& macros = RunningProperties().MacrosSetup();
        macros.etrEnabled = c.enabled;
        macros.etrValue = c.value;
        // The dum switches take the two values the other way round. That AND gives the same result
        // in either order, so both outputs expect the same: enabled false with value indeterminate
        // gives false for both.
        macros.dumEnabled = c.value;
        macros.dumValue = c.enabled;
        const auto info = manager.BuildHashProgramInfo();
        // TriboolSame is needed because == on two indeterminate tribools yields indeterminate, not
        // true.
        EXPECT_TRUE(TriboolSame(info->multiTrackRecording, c.expected)) << Text(c.enabled) << Text(c.value);
        EXPECT_TRUE(TriboolSame(info->smallHearing, c.expected)) << Text(c.enabled) << Text(c.value);
    }

    struct Domain {
        const char* dns;  // null: not set
        const char* plain;
        std::string expected;
    } domains[] = {{"dns.example", "PLAIN", "dns.example"},
                   {"", "PLAIN", "PLAIN"},
                   {nullptr, "PLAIN", "PLAIN"},
                   {nullptr, nullptr, ""}};
    for (const auto& d : domains) {
        // A null entry unsets the variable, so the manager sees it as absent rather than as an
        // empty string.
        d.dns ? settings.SetEnv("USERDNSDOMAIN", d.dns) : (void)unsetenv("USERDNSDOMAIN");
        d.plain ? settings.SetEnv("USERDOMAIN", d.plain) : (void)unsetenv("USERDOMAIN");
        EXPECT_EQ(manager.BuildHashProgramInfo()->userDomain, d.expected) << (d.dns ? d.dns : "unset");
    }
}

TEST_F(RecordsTest, MultiMonoExportHashesEveryFile)
{
    TestManager manager(gui.Controller());
    // With no multi-mono files set there is nothing to hash, and the call reports success.
    EXPECT_TRUE(manager.HashMultiMonoExport(1, std::string())) << "no files";

    std::vector<std::string> files;
    for (int i = 1; i <= 4; ++i) {
        files.push_back(work.file("0" + std::to_string(i) + " Channel.wav"));
        // Each file gets its own size (1001 to 1004 bytes) and its own fill character, so every
        // hash differs.
        Write(files.back(), std::string(1000 + i, char('a' + i)));
    }
    manager.SetExportFiles(std::string(), files);
    ASSERT_TRUE(manager.HashMultiMonoExport(1, std::string()));
    for (const auto& f : files) {
        // The record name drops the four-character ".wav" and adds ".xml".
        const std::string record = f.substr(0, f.size() - 4) + ".xml";
        EXPECT_EQ(ReadPlist(record)["Hash Value"].toString().toStdString(), Sha256Of(f)) << f;
    }

    // One missing file fails the whole, the others are hashed all the same.
    fs::remove(work.file("02 Channel.xml"));
    fs::remove(files[0]);
    EXPECT_FALSE(manager.HashMultiMonoExport(1, std::string()));
    EXPECT_TRUE(fs::exists(work.file("02 Channel.xml")));
}

// ------------------------------------------------------------- first start

TEST_F(RecordsTest, FirstStartMakesTheUserFoldersAndDefaults)
{
    // A stub executable in a private folder, put first on PATH, is what the default state must
    // pick up as the browser path.
    const std::string bin = work.file("bin");
    fs::create_directory(bin);
    Write(bin + "/google-chrome", "#!/bin/sh\n");
    // owner_all includes execute permission for the stub.
    fs::permissions(bin + "/google-chrome", fs::perms::owner_all);
    settings.SetEnv("PATH", bin + ":" + getenv("PATH"));

    std::string text;
    // Static call: it makes the user folders, returns the default state, and fills text with the
    // state's saved form.
    const auto state = CVTXBancoraSessionManager::InitDefaultStateCfg(text);
    ASSERT_TRUE(state);
    const std::string user = settings.Documents() + "/Veltrona/Notavi KALX";
    for (const char* sub : {"/Logs", "/Exports", "/Imports"})
        EXPECT_TRUE(fs::is_directory(user + sub)) << sub;

    // The saved text is a single line, and ReadPlist with true reads it as text.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    const QJsonObject s = ReadPlist(text, true);
    EXPECT_EQ(s["Log Auto Delete Months"].toInt(), 6);
    // Disk thresholds are in seconds: 172800 is 48 hours and 86400 is 24.
    EXPECT_EQ(s["Disk Space Target Space Secs"].toInt(), 172800);
    EXPECT_EQ(s["Disk Space Warning Threshold Secs"].toInt(), 86400);
    EXPECT_DOUBLE_EQ(s["No Signal Warning Threshold Level"].toDouble(), -35.0);
    EXPECT_EQ(s["Logs Folder Path"].toString().toStdString(), user + "/Logs");
    EXPECT_EQ(s["Local Folder Path"].toString().toStdString(), user + "/Exports");
    EXPECT_EQ(s["Import Folder"].toString().toStdString(), user + "/Imports");
    EXPECT_EQ(s["Chrome Browser Path"].toString().toStdString(), bin + "/google-chrome");
    EXPECT_EQ(s["Export Sample Rate"].toInt(), 1);
    EXPECT_TRUE(s["4T Submix To Remote"].toBool());
    EXPECT_FALSE(s["Stereo Submix Insert ID3tags"].toBool());

    const QJsonArray pans = s["Downmix Pans"].toArray();
    ASSERT_EQ(pans.size(), 4);
    const double expectedPans[] = {0.3, 0.7, 0.0, 1.0};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(pans[i].toDouble(), expectedPans[i], 1e-6);

    const QJsonArray colors = s["Default Channel Colors"].toArray();
    const QJsonArray groups = s["Default Group Channel Colors"].toArray();
    ASSERT_GE(colors.size(), 3);
    // Expected hue, saturation and brightness per channel. The index is capped at 6, so the
    // seventh row serves that channel and every later one.
    const double table[][3] = {{0.651, 0.693, 0.8}, {0.158, 1.0, 1.0}, {0.0181, 0.993, 0.92}, {0.3, 0.97, 0.69},
                               {0.3, 0.97, 0.69},   {0.3, 0.97, 0.69}, {0.014, 0.993, 0.92}};
    auto expectColor = [](const QJsonValue& v, const double* hsb, const std::string& what) {
        const QJsonObject c = v.toObject();
        EXPECT_NEAR(c["Hue"].toDouble(), hsb[0], 1e-9) << what;
        EXPECT_NEAR(c["Saturation"].toDouble(), hsb[1], 1e-9) << what;
        EXPECT_NEAR(c["Brightness"].toDouble(), hsb[2], 1e-9) << what;
    };
    // The last channel color belongs to the output and is checked separately, so this loop stops
    // one short.
    for (int i = 0; i + 1 < colors.size(); ++i)
        expectColor(colors[i], table[std::min(i, 6)], "channel " + std::to_string(i));
    for (int i = 0; i < groups.size(); ++i)
        expectColor(groups[i], table[std::min(i, 6)], "group " + std::to_string(i));
    const double output[] = {0.5, 1.0, 1.0};
    expectColor(colors[colors.size() - 1], output, "output");

    // Nothing on PATH: the record's own default stays.
    settings.SetEnv("PATH", work.file("nothing"));
    CVTXBancoraStateCfg defaults;
    defaults.setDefaults();
    EXPECT_EQ(CVTXBancoraSessionManager::InitDefaultStateCfg(text)->chromeBrowserPath, defaults.chromeBrowserPath);
}

}  // namespace
