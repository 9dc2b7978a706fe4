// The session folder and its paths: placeholders, folder creation, the path
// getters with their error events, and the small file checks.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QCoreApplication>
#include <QTranslator>

#include <sndfile.h>

#include "SessionsTestSupport.h"
#include "VTXChainCfg.h"
#include "VTXProgramCfg.h"

using namespace Veltrix;
using namespace Veltrix::SessionsTest;
namespace fs = std::filesystem;

namespace {

using FolderTest = ManagerTest;

TEST_F(FolderTest, PlaceholdersBecomeSinglePathComponents)
{
    // Sets the environment value that the %KALX_SHARE% placeholder takes in the second case.
    settings.SetEnv("KALX_SHARE", "share");
    const QString root = QString::fromStdString(work.path());
    // Each case pairs a template and a room text with the expected path. In these cases %js% takes
    // the room text and %un% gives "clerk" under this fixture.
    struct Case {
        QString pathTemplate, room, expected;
    } cases[] = {
        {root + "/%js%/%un%", "Sal 3", root + "/Sal 3/clerk"},
        {root + "/%KALX_SHARE%/%js%", "Sal 3", root + "/share/Sal 3"},
        // A room text never moves the path nor brings references of its own.
        {root + "/%js%/x", "../..", root + "/.._../x"},
        {root + "/%js%", "%KALX_SHARE%", root + "/_KALX_SHARE_"},
    };
    // Worked case: the room "../.." has its "/" turned to "_" and becomes ".._..", so it stays a
    // single folder under root. The room "%KALX_SHARE%" has its "%" signs turned to "_", so it is
    // not expanded a second time.
    for (const auto& c : cases)
        EXPECT_EQ(CVTXBancoraSessionManager::ExpandPathPlaceholders(c.pathTemplate, c.room), c.expected)
            << c.pathTemplate.toStdString();
}

// The cases share Room() and run in order. "check of the existing one" relies on H1 from the first
// case, and check-only on the absent H3 returns 1 and makes nothing.
TEST_F(FolderTest, CreatesTheSessionFolderWithAudioExportAndBeeyOnlyForTranscription)
{
    struct Case {
        const char* what;
        QString name;
        bool transcription, checkOnly;
        int result;
        std::vector<std::string> made, absent;
    } cases[] = {
        {"plain session", "H1", false, false, 0, {"H1", "H1/Audio", "H1/Export"}, {"H1/Beey"}},
        {"with transcription", "H2", true, false, 0, {"H2/Audio", "H2/Export", "H2/Beey"}, {}},
        {"check only makes nothing", "H3", true, true, 1, {}, {"H3"}},
        {"check of the existing one", "H1", true, true, 0, {"H1/Audio"}, {"H1/Beey"}},
        {"empty name", "", false, false, 1, {}, {}},
        {"dot dot", "..", false, false, 1, {}, {"Audio"}},
        {"separator", "a/b", false, false, 1, {}, {"a"}},
        {"back-slash", "a\\b", false, false, 1, {}, {"a\\b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh manager per case, so no session state carries over between cases.
        TestManager manager(gui.Controller());
        // The third argument is the transcription switch; the cases show it alone decides whether
        // Beey is made.
        manager.Set("", 2, c.transcription);
        // The result is 0 on success. It is 1 for an empty name, a name with "/" or "\\", "..", or
        // a check-only call on a folder that is not there.
        EXPECT_EQ(manager.CreateSessionFolders(c.checkOnly, c.name), c.result);
        for (const auto& p : c.made)
            EXPECT_TRUE(fs::is_directory(Room() + "/" + p)) << p;
        for (const auto& p : c.absent)
            EXPECT_FALSE(fs::exists(Room() + "/" + p)) << p;
    }
    // Nothing but the sessions above was made in the working folder.
    std::vector<std::string> entries;
    // The listing covers the whole working folder, so rejected names such as "a/b" or ".." must
    // have left no entry at all.
    for (const auto& e : fs::directory_iterator(Room()))
        entries.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before the compare.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"H1", "H2"}));
}

TEST_F(FolderTest, MissingParentOfTheWorkingFolderMakesNothing)
{
    TestManager manager(gui.Controller());
    manager.Set("N", 2);
    const QString root = QString::fromStdString(work.file("missing/W"));
    // The parent "missing" does not exist and is not created along the way. The call fails and the
    // path getters stay empty.
    EXPECT_EQ(manager.CreateSessionFolders(false, QString(), root), 1);
    EXPECT_FALSE(fs::exists(work.file("missing")));
    EXPECT_TRUE(manager.GetSessionMainFilePath().isEmpty());
    EXPECT_TRUE(manager.GetExistingSessionFolderPath().isEmpty());

    // A file where the session folder should be.
    std::ofstream(work.file("N")) << "x";
    // The session folder "N" would land on a regular file. The call returns 1 and leaves the file
    // as it was.
    EXPECT_EQ(manager.CreateSessionFolders(false, QString(), QString::fromStdString(work.path())), 1);
    EXPECT_TRUE(fs::is_regular_file(work.file("N")));

    // Without the general preferences there is no working folder.
    app->Preferences().generalPreferences.reset();
    // With the general preferences reset there is no working folder to fall back on, so creation
    // fails.
    EXPECT_EQ(manager.CreateSessionFolders(false), 1);
    // None of the three failures raises an error event.
    EXPECT_TRUE(Errors().empty());
}

// The folder getters return paths that end in "/". The file getters return empty and raise an
// error on each call that finds their file missing. After a close, all getters go quiet.
TEST_F(FolderTest, GettersReportMissingFilesUntilTheSessionIsClosed)
{
    TestManager manager(gui.Controller());
    // Before any folder is worked out: empty, nothing reported.
    EXPECT_TRUE(manager.GetSessionMainFilePath().isEmpty());
    EXPECT_TRUE(manager.GetSessionAudioFilePath().isEmpty());
    EXPECT_TRUE(manager.GetAudioFolderPath().isEmpty());
    EXPECT_TRUE(manager.GetExportFolderPath().isEmpty());
    EXPECT_TRUE(Errors().empty());

    manager.Set("Hearing 1", 4);
    ASSERT_EQ(manager.CreateSessionFolders(false), 0);
    const QString folder = QString::fromStdString(Room() + "/Hearing 1");
    EXPECT_EQ(manager.GetExistingSessionFolderPath(), folder + "/");
    EXPECT_EQ(manager.GetAudioFolderPath(), folder + "/Audio/");
    EXPECT_EQ(manager.GetExportFolderPath(), folder + "/Export/");
    EXPECT_TRUE(manager.GetSessionMainFilePath().isEmpty());
    EXPECT_TRUE(manager.GetSessionAudioFilePath().isEmpty());
    // Errors come in call order: the main file getter first, then the audio getter.
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Cannot find Session Configuration file!",
                                                   "Cannot find Session Audio file!"}));

    // The main file is "<name>.ntJednani" in the session folder, and the audio is "<name>.w64"
    // under Audio. Their content is not checked.
    std::ofstream((folder + "/Hearing 1.ntJednani").toStdString()) << "<plist/>";
    std::ofstream((folder + "/Audio/Hearing 1.w64").toStdString()) << "";
    EXPECT_EQ(manager.GetSessionMainFilePath(), folder + "/Hearing 1.ntJednani");
    EXPECT_EQ(manager.GetSessionAudioFilePath(), folder + "/Audio/Hearing 1.w64");
    EXPECT_TRUE(CVTXBancoraSessionManager::IsValidSessionFolder(folder, "Hearing 1"));

    // The audio file is deleted before closing. The silence after the close then shows that a
    // closed session checks for no file.
    fs::remove((folder + "/Audio/Hearing 1.w64").toStdString());
    manager.CloseSession();
    Veltrix::SessionsTest::RunWhileWaiting(manager);
    engine.Clear();
    EXPECT_TRUE(manager.GetSessionAudioFilePath().isEmpty());
    EXPECT_TRUE(manager.GetAudioFolderPath().isEmpty());
    EXPECT_TRUE(manager.GetSessionName().isEmpty());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(FolderTest, TextsAreTranslated)
{
    QTranslator czech;
    ASSERT_TRUE(czech.load("NotaviKALX_cs", QString(KALX_PROGRAM_DIR) + "/translations"));
    // The manager lives in the inner block, so it is gone before the translator is removed.
    QCoreApplication::installTranslator(&czech);
    {
        TestManager manager(gui.Controller());
        manager.Set("N", 1);
        ASSERT_EQ(manager.CreateSessionFolders(false), 0);
        // Called only to raise the missing-audio error, which must come out translated.
        manager.GetSessionAudioFilePath();
        ClearState();
        const auto program = BuildSessionChains(gui.Controller(), 1);
        // Chain 0 carries the input channel names, and chain 4 carries the two output channel
        // names.
        EXPECT_EQ(program->ChainConfigs().GetChain(0)->channelNames, std::vector<std::string>{"Kanál 1"});
        EXPECT_EQ(program->ChainConfigs().GetChain(4)->channelNames,
                  (std::vector<std::string>{"Výstupní kanál 1", "Výstupní kanál 2"}));
    }
    QCoreApplication::removeTranslator(&czech);
    // Only the audio getter was called, so exactly one translated message is recorded.
    EXPECT_EQ(Errors(), std::vector<std::string>{"Nelze najít zvukový soubor jednání!"});
}

// A folder counts as a session when it has Audio, Export and "<name>.ntJednani". The folder's own
// name does not have to match the given name.
TEST_F(FolderTest, AFolderIsASessionOnlyWithAudioExportAndItsOwnMainFile)
{
    const std::string folder = work.file("Case");
    fs::create_directories(folder + "/Audio");
    fs::create_directories(folder + "/Export");
    std::ofstream(folder + "/Other.ntJednani") << "<plist/>";
    const QString path = QString::fromStdString(folder);
    EXPECT_FALSE(CVTXBancoraSessionManager::IsValidSessionFolder(path, "Case"));
    EXPECT_TRUE(CVTXBancoraSessionManager::IsValidSessionFolder(path, "Other"));
    fs::remove(folder + "/Export");
    // With Export gone, the same folder no longer qualifies.
    EXPECT_FALSE(CVTXBancoraSessionManager::IsValidSessionFolder(path, "Other"));
    EXPECT_FALSE(CVTXBancoraSessionManager::IsValidSessionFolder(QString::fromStdString(work.file("none")), "Other"));
}

// The writable probe creates "writeTest.notavi" and removes it again. A path to a regular file
// also counts as writable.
TEST_F(FolderTest, WritableProbeLeavesNothingAndEmptyAudioFilesAreFound)
{
    EXPECT_TRUE(IsPathWritable(work.path()));
    EXPECT_FALSE(fs::exists(work.file("writeTest.notavi")));
    EXPECT_FALSE(IsPathWritable(work.file("missing")));
    std::ofstream(work.file("f.txt")) << "x";
    EXPECT_TRUE(IsPathWritable(work.file("f.txt")));
    // A file in the probe's place: the folder cannot be written to.
    fs::create_directory(work.file("d"));
    // A folder sitting where the probe file would go makes the probe fail, and that folder is left
    // in place.
    fs::create_directory(work.file("d/writeTest.notavi"));
    EXPECT_FALSE(IsPathWritable(work.file("d")));
    EXPECT_TRUE(fs::is_directory(work.file("d/writeTest.notavi")));

    // Missing parents are made along the way. An existing folder still gives true, and a regular
    // file in the path gives false.
    EXPECT_TRUE(MakeFolderPath(work.file("a/b/c")));
    EXPECT_TRUE(fs::is_directory(work.file("a/b/c")));
    EXPECT_TRUE(MakeFolderPath(work.file("a/b/c")));
    EXPECT_FALSE(MakeFolderPath(work.file("f.txt/sub")));

    std::ofstream(work.file("empty.w64")) << "";
    EXPECT_TRUE(IsAudioFileEmpty(work.file("empty.w64")));
    // A file that does not exist also counts as empty audio.
    EXPECT_TRUE(IsAudioFileEmpty(work.file("missing.w64")));
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_W64 | SF_FORMAT_PCM_16;
    // One stereo 16-bit frame is written, so the file holds audio and is not empty.
    SNDFILE* file = sf_open(work.file("one.w64").c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    const short frame[2] = {1, 2};
    sf_writef_short(file, frame, 1);
    sf_close(file);
    EXPECT_FALSE(IsAudioFileEmpty(work.file("one.w64")));
}

TEST_F(FolderTest, StateRecordOnlyWhenOneIsStored)
{
    // The fixture stores a state record with room "Sal 3" and the working folder Room().
    EXPECT_EQ(GetRoomName(gui.Controller()), "Sal 3");
    EXPECT_EQ(GetWorkingDirectory(gui.Controller()), Room());
    ClearState();
    EXPECT_FALSE(GetBancoraStateCfg(gui.Controller()));
    EXPECT_EQ(GetRoomName(gui.Controller()), "");
    // A null controller yields no record.
    EXPECT_FALSE(GetBancoraStateCfg(CVTXHostControllerPtr()));
    // The user data folder is private and made on request only.
    const std::string folder = GetUserDataFolder(false);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(GetUserDataFolder(true), folder);
    // Only the owner may read, write or enter the folder (owner_all, no group or other bits).
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
}

}  // namespace
