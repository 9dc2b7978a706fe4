// Listing the sessions and the exported sessions of a folder, and the cache
// files that spare reading unchanged sessions again.

#include <gtest/gtest.h>

#include <QDateTime>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <chrono>
#include <thread>

#include "FileAge.h"
#include "HashAndLogConfigs/VTXLogDescription.h"
#include "NestingTexts.h"
#include "SessionsTestSupport.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXFileUtils.h"
#include "VTXProgramCfg.h"
#include "VTXSessionHistoryCfg.h"

using namespace Veltrix;
using namespace Veltrix::SessionsTest;

namespace {

namespace fs = std::filesystem;

// The temporary stream is closed at the end of the statement, so the file is complete before the
// scan reads it.
void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Cancels at the n-th poll of the scan-cancel flag (1 is the first).
class CancellingManager : public TestManager {
public:
    using TestManager::TestManager;
    // The poll number at which cancelling starts; 0 never cancels.
    int cancelAt = 0;
    int polls = 0;

protected:
    // Counts every poll and stays cancelled from poll cancelAt on. With cancelAt 3, polls 1 and 2
    // give false and polls 3, 4 and later give true. With cancelAt 0 the count never matches and
    // the second test is false.
    bool ScanCancelled() override { return ++polls == cancelAt || (cancelAt && polls > cancelAt); }
};

class ScanTest : public ManagerTest {
protected:
    // Keeps the order the scan returns, so comparisons also check the sort order.
    static std::vector<std::string> Names(const std::vector<ScannedSessionInfo>& entries)
    {
        std::vector<std::string> names;
        for (const auto& e : entries)
            names.push_back(e.Name);
        return names;
    }

    // The default cache lives in the room's cacheDB folder, as the last test checks.
    std::string Cache() const { return Room() + "/cacheDB/cacheDB.xml"; }

    // Without xmllint configured, only the file's existence is checked. Otherwise xmllint must
    // parse the file and exit with 0 within the 10000 limit passed.
    static bool XmlIsValid(const std::string& path)
    {
        if (std::string(KALX_XMLLINT).empty())
            return fs::exists(path);
        std::string out;
        int code = -1;
        return RunAndCapture(KALX_XMLLINT, {"--noout", path}, 10000, out, &code) && code == 0;
    }

    QString Q(const std::string& path) const { return QString::fromStdString(path); }
};

TEST_F(ScanTest, ListsValidSessionsSortedByPathWithTheirFacts)
{
    // A gets an export result file. C lacks an Export folder and E is only an export, so neither
    // counts as a session. D's unreadable main file still gets a row.
    const std::string a = MakeSession(Room(), "A", "Clerk A");
    CVTXLogDescription result(1);
    result.setDefaults();
    result.logName = "Offline Export Finished";
    ASSERT_EQ(result.getDictionary()->SaveToFile(a + "/A.exportResult"), 0);
    MakeSession(Room(), "B");
    MakeSession(Room(), "C", "Clerk", false);  // no Export folder: not a session
    const std::string d = MakeSession(Room(), "D");
    Write(d + "/D.ntJednani", "not a session");  // unreadable
    MakeExport(Room(), "E", true);               // an export folder, no session

    TestManager manager(gui.Controller());
    // -1 sets no age limit; ScanFolderSizes asks for each session folder's size.
    const auto entries = manager.ScanSessions(Q(Room()), ScanFolderSizes, -1);
    ASSERT_EQ(entries.size(), 3u);
    const ScannedSessionInfo& first = entries[0];
    EXPECT_EQ(first.Name, "A");
    EXPECT_EQ(first.Author, "Clerk A");
    EXPECT_EQ(first.Path, a + "/A.ntJednani");
    EXPECT_EQ(first.Created, QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
    EXPECT_DOUBLE_EQ(first.Length, 3600.5);
    EXPECT_EQ(first.ExportResult, "Offline Export Finished");
    // The size is that of the whole session folder, matching GetDirectorySize.
    EXPECT_EQ(first.SizeOrKind, qint64(GetDirectorySize(Q(a))));
    EXPECT_GT(first.SizeOrKind, 100);
    EXPECT_EQ(entries[1].Name, "B");
    EXPECT_TRUE(entries[1].ExportResult.empty());
    // The unreadable session is listed by its name with the reason, and
    // nothing else is taken from it.
    EXPECT_EQ(entries[2].Name, "D");
    EXPECT_EQ(entries[2].Path, d + "/D.ntJednani");
    EXPECT_EQ(entries[2].Problem, kSessionFileNotASession);
    EXPECT_TRUE(entries[2].Author.empty());
    EXPECT_EQ(entries[2].SizeOrKind, 0);
    // A readable session carries kSessionFileRead as its problem code.
    EXPECT_EQ(entries[0].Problem, kSessionFileRead);

    ASSERT_TRUE(XmlIsValid(Cache()));
    CVTXCachedSessionsDBCfg cache;
    ASSERT_EQ(cache.getDictionary()->LoadFromFile(Cache()), 0);
    std::vector<std::string> keys;
    for (const auto& c : cache.sessions)
        keys.push_back(c.first);
    // Only readable sessions get cache records, keyed by main-file path, so D has none.
    EXPECT_EQ(keys, (std::vector<std::string>{a + "/A.ntJednani", Room() + "/B/B.ntJednani"}));

    // Without folder sizes nothing is measured; from the cache the same facts.
    const auto again = manager.ScanSessions(Q(Room()), 0, -1);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0].SizeOrKind, 0);
    EXPECT_EQ(again[0].Created, first.Created);
    EXPECT_EQ(again[0].ExportResult, "Offline Export Finished");
}

// A longer list is read on several threads: every row keeps its own
// session's facts, in path order, and the cache gets every readable one;
// folders that are no sessions, among them, are left out.
TEST_F(ScanTest, ManySessionsKeepTheirOwnFacts)
{
    const int count = 40;
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[8];
        // Zero-padded names keep path order equal to index order, so S09 sorts before S10.
        std::snprintf(name, sizeof name, "S%02d", i);
        names.push_back(name);
        const std::string folder = MakeSession(Room(), name, "Clerk " + std::to_string(i));
        if (i % 5 == 0) {
            CVTXLogDescription result(1);
            result.setDefaults();
            result.logName = "Export " + std::to_string(i);
            ASSERT_EQ(result.getDictionary()->SaveToFile(folder + "/" + name + ".exportResult"), 0);
        }
        // Every seventh session from 3 is unreadable: 3, 10, 17, 24, 31 and 38.
        if (i % 7 == 3)
            Write(folder + "/" + name + ".ntJednani", "not a session");
        // Namesakes with an x suffix lack an Export folder, and those with y hold only Audio.
        // Neither may appear, so the count stays 40.
        if (i % 4 == 1)
            MakeSession(Room(), std::string(name) + "x", "Clerk", false);  // no Export folder
        if (i % 6 == 2)
            fs::create_directories(Room() + "/" + name + "y/Audio");  // no main file either
    }
    TestManager manager(gui.Controller());
    // The first pass reads every file and measures sizes. The second runs from the cache the first
    // pass wrote.
    for (int flags : {int(ScanFolderSizes), 0}) {  // read, then from the cache
        const auto entries = manager.ScanSessions(Q(Room()), flags, -1);
        ASSERT_EQ(entries.size(), std::size_t(count));
        for (int i = 0; i < count; ++i) {
            const ScannedSessionInfo& e = entries[std::size_t(i)];
            const bool unreadable = i % 7 == 3;
            EXPECT_EQ(e.Name, names[std::size_t(i)]);
            EXPECT_EQ(e.Path, Room() + "/" + names[std::size_t(i)] + "/" + names[std::size_t(i)] + ".ntJednani");
            EXPECT_EQ(e.Problem, unreadable ? kSessionFileNotASession : kSessionFileRead) << i;
            EXPECT_EQ(e.Author, unreadable ? "" : "Clerk " + std::to_string(i));
            // A result shows only on readable sessions. Session 10 has a result file on disk but
            // reads as no session, so its row shows none.
            EXPECT_EQ(e.ExportResult, i % 5 == 0 && !unreadable ? "Export " + std::to_string(i) : "") << i;
            if (flags == ScanFolderSizes && !unreadable)
                EXPECT_EQ(e.SizeOrKind, qint64(GetDirectorySize(Q(Room() + "/" + names[std::size_t(i)]))));
        }
    }
    CVTXCachedSessionsDBCfg cache;
    ASSERT_EQ(cache.getDictionary()->LoadFromFile(Cache()), 0);
    // 34 records remain, because the six unreadable sessions get none.
    EXPECT_EQ(cache.sessions.size(), std::size_t(count - 6));  // 3, 10, 17, 24, 31, 38 do not read
}

// Main files crafted to nest without end (quoted "/>", stray closing tags)
// are unreadable sessions; the scan goes on.
TEST_F(ScanTest, DeeplyNestedMainFilesAreUnreadable)
{
    const std::string good = MakeSession(Room(), "Good");
    // Both crafted main files are built with a nesting count of 40000; the scan must finish and
    // list them as unreadable.
    Write(MakeSession(Room(), "X") + "/X.ntJednani", AttributeTrickPlistFile(40000));
    Write(MakeSession(Room(), "Y") + "/Y.ntJednani",
          "<?xml version=\"1.0\" ?><plist version=\"1.0\">" + StrayClosingNesting(40000) + "</plist>");

    TestManager manager(gui.Controller());
    const auto entries = manager.ScanSessions(Q(Room()), ScanFolderSizes, -1);
    // Good sorts first by path, ahead of X and Y.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Name, "Good");
    EXPECT_EQ(entries[0].Path, good + "/Good.ntJednani");
    // Listed by name with a reason, nothing else taken from them.
    for (std::size_t i = 1; i < entries.size(); ++i) {
        EXPECT_NE(entries[i].Problem, kSessionFileRead) << entries[i].Name;
        EXPECT_TRUE(entries[i].Author.empty()) << entries[i].Name;
    }
}

TEST_F(ScanTest, MissingOrEmptyFolderLeavesTheCacheAlone)
{
    TestManager manager(gui.Controller());
    fs::create_directories(Room() + "/empty");
    // A missing folder, an empty one and an empty path each give an empty list, with or without
    // subfolders, and no cache file is made.
    for (const std::string& folder : {Room() + "/missing", Room() + "/empty", std::string()})
        for (int flags : {0, int(ScanSubfolders)})
            EXPECT_TRUE(manager.ScanSessions(Q(folder), flags, -1).empty()) << folder;
    EXPECT_FALSE(fs::exists(Cache()));
}

TEST_F(ScanTest, CacheStandsForAFileWhoseTimeMovedAtMostTwoSeconds)
{
    const std::string a = MakeSession(Room(), "A", "First");
    const std::string main = a + "/A.ntJednani";
    TestManager manager(gui.Controller());
    // The first scan caches the record with the file's time. st keeps that time, so every case is
    // set relative to the same stamp.
    ASSERT_EQ(manager.ScanSessions(Q(Room()), 0, -1).at(0).Author, "First");
    struct stat st {};
    ASSERT_EQ(stat(main.c_str(), &st), 0);

    struct Case {
        int offset;
        const char* expected;
    } cases[] = {{0, "First"}, {2, "First"}, {-2, "First"}, {3, "Changed 3"}, {3, "Changed 3"}};
    for (const auto& c : cases) {
        // The main file is rewritten with a new author, then its access and modification times are
        // set to the first stamp plus the offset.
        WriteMainFile(main, "Changed " + std::to_string(c.offset));
        timespec times[2] = {st.st_atim, st.st_mtim};
        times[0].tv_sec += c.offset;
        times[1].tv_sec += c.offset;
        ASSERT_EQ(utimensat(AT_FDCWD, main.c_str(), times, 0), 0);
        // Within two seconds either way, the cached record still stands and the old author shows.
        // At an offset of 3 the file is read again. The repeated 3 then matches the refreshed
        // record, so the new author comes from the cache.
        EXPECT_EQ(manager.ScanSessions(Q(Room()), 0, -1).at(0).Author, c.expected) << c.offset;
    }
}

// The cache file is replaced (a new file renamed over it) only when a record
// was made or refreshed, or when the file was missing or damaged.
TEST_F(ScanTest, CacheIsWrittenOnlyWhenARecordChanged)
{
    const std::string a = MakeSession(Room(), "A", "First");
    MakeSession(Room(), "B");
    TestManager manager(gui.Controller());
    // Identity is the inode plus the modification time in nanoseconds. A new file renamed over the
    // old one changes it; an untouched file does not.
    auto identity = [&] {
        struct stat st {};
        return stat(Cache().c_str(), &st) == 0 ? std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_sec) +
                                                     "." + std::to_string(st.st_mtim.tv_nsec)
                                               : std::string("missing");
    };
    ASSERT_EQ(manager.ScanSessions(Q(Room()), 0, -1).size(), 2u);
    std::string last = identity();
    ASSERT_NE(last, "missing");

    struct Case {
        const char* what;
        std::function<void()> change;
        bool rewritten;
        std::size_t listed;
    } cases[] = {
        {"nothing changed", [] {}, false, 2},
        {"folder sizes asked for", [] {}, false, 2},
        {"a session's main file changed",
         [&] {
             WriteMainFile(a + "/A.ntJednani", "Second");
             // Aging the file by 60 seconds puts its time far outside the two-second tolerance.
             // The change is then seen even if it was written in the same second as the last scan.
             ASSERT_TRUE(SetFileAge(a + "/A.ntJednani", 60));
         },
         true, 2},
        {"a session gone", [&] { fs::remove_all(Room() + "/B"); }, false, 1},
        {"a new session", [&] { MakeSession(Room(), "C"); }, true, 2},
        {"the cache file damaged", [&] { Write(Cache(), "<plist><dict><key>Sessions"); }, true, 2},
        {"the cache file gone", [&] { fs::remove(Cache()); }, true, 2},
    };
    // A session gone from disk is listed one fewer but leaves the file untouched; its record stays
    // until pruning.
    for (const auto& c : cases) {
        c.change();
        // Only the second case asks for sizes, and that must not force a rewrite either.
        const int flags = std::string(c.what) == "folder sizes asked for" ? int(ScanFolderSizes) : 0;
        EXPECT_EQ(manager.ScanSessions(Q(Room()), flags, -1).size(), c.listed) << c.what;
        const std::string now = identity();
        EXPECT_EQ(now != last, c.rewritten) << c.what;
        EXPECT_TRUE(XmlIsValid(Cache())) << c.what;
        last = now;
    }
    // After all the changes, the cache holds A's second author.
    EXPECT_EQ(manager.ScanSessions(Q(Room()), 0, -1).at(0).Author, "Second");
}

TEST_F(ScanTest, AgeLimitCountsWholeDays)
{
    const std::string old = MakeSession(Room(), "Old");
    MakeSession(Room(), "New");
    // Both the main file and its folder are made 31 days old.
    ASSERT_TRUE(SetFileAge(old + "/Old.ntJednani", 31 * 86400));
    ASSERT_TRUE(SetFileAge(old, 31 * 86400));

    struct Case {
        int flags;
        // -1 means no limit and 0 drops Old. A 31-day-old session is dropped by a 30-day limit and
        // kept by a 40-day one, with or without subfolders.
        int days;
        std::vector<std::string> expected;
    } cases[] = {{0, -1, {"New", "Old"}},
                 {0, 0, {"New"}},
                 {0, 30, {"New"}},
                 {0, 40, {"New", "Old"}},
                 {ScanSubfolders, -1, {"New", "Old"}},
                 {ScanSubfolders, 30, {"New"}}};
    TestManager manager(gui.Controller());
    for (const auto& c : cases)
        EXPECT_EQ(Names(manager.ScanSessions(Q(Room()), c.flags, c.days)), c.expected) << c.flags << " " << c.days;
}

TEST_F(ScanTest, SubfolderWalkFindsDeepSessionsButFollowsNoLinks)
{
    const std::string deep = MakeSession(Room() + "/2024/March", "Deep");
    MakeSession(Room(), "Top");
    // The link points back at 2024; if it were followed, Deep would be found a second time.
    fs::create_directory_symlink(Room() + "/2024", Room() + "/link");

    TestManager manager(gui.Controller());
    const auto entries = manager.ScanSessions(Q(Room()), ScanSubfolders, -1);
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"Deep", "Top"}));
    EXPECT_EQ(entries.at(0).Path, deep + "/Deep.ntJednani");
    // Without subfolders, only sessions directly in the room are listed.
    EXPECT_EQ(Names(manager.ScanSessions(Q(Room()), 0, -1)), std::vector<std::string>{"Top"});
}

TEST_F(ScanTest, CancelEndsTheListingEmptyAndTheAnalysisPartly)
{
    for (const char* name : {"A", "B", "C"})
        MakeSession(Room(), name);
    struct Case {
        int flags;
        int cancelAt;  // poll 1 is before the listing
        std::vector<std::string> expected;
    } cases[] = {{0, 1, {}},
                 {0, 3, {}},      // while listing the folders
                 {0, 7, {"A"}},   // 1 + 4 listed (A, B, C, cacheDB), A analysed
                 {ScanSubfolders, 2, {}},                // while walking
                 {ScanSubfolders, 1 + 3 + 3, {"A", "B"}}};
    // Per the case notes, polls 1 to 5 cover the start and the four listed entries, the cacheDB
    // folder among them. Cancelling at poll 7 therefore falls after A's analysis and keeps A.
    for (const auto& c : cases) {
        CancellingManager manager(gui.Controller());
        manager.cancelAt = c.cancelAt;
        // Cancelling while listing yields nothing; cancelling while analysing yields the sessions
        // analysed so far.
        EXPECT_EQ(Names(manager.ScanSessions(Q(Room()), c.flags, -1)), c.expected) << c.flags << " " << c.cancelAt;
        EXPECT_FALSE(fs::exists(Cache())) << "a cancelled scan writes no cache";
    }
    TestManager manager(gui.Controller());
    // Setting the scan-cancel flag from outside empties the result. Clearing it lets the same
    // manager list all three again.
    manager.SetScanCancelled(true);
    EXPECT_TRUE(manager.ScanSessions(Q(Room()), 0, -1).empty());
    manager.SetScanCancelled(false);
    EXPECT_EQ(manager.ScanSessions(Q(Room()), 0, -1).size(), 3u);
}

TEST_F(ScanTest, CacheOnlyListsTheFolderItselfNotItsNamesakes)
{
    // Sessions2 begins with the name Sessions, so matching on a path prefix alone would mix their
    // records.
    MakeSession(Room() + "/Sessions", "A");
    MakeSession(Room() + "/Sessions2", "B");
    TestManager manager(gui.Controller());
    ASSERT_EQ(manager.ScanSessions(Q(Room()), ScanSubfolders, -1).size(), 2u);

    // Gone from disk, still listed from the cache until the pruning job runs.
    fs::remove_all(Room() + "/Sessions/A/Audio");
    const int cacheOnly = ScanSubfolders | ScanCacheOnly;
    EXPECT_EQ(Names(manager.ScanSessions(Q(Room() + "/Sessions"), cacheOnly, -1)), std::vector<std::string>{"A"});
    EXPECT_TRUE(manager.ScanSessions(Q(Room() + "/Sessions"), cacheOnly | ScanIgnoreCacheOnly, -1).empty());

    fs::remove_all(Room() + "/Sessions/A");
    // Pruning drops A's record once its folder is gone. The folder is then recreated holding only
    // a plain file.
    manager.PruneSessionCaches();
    fs::create_directories(Room() + "/Sessions");
    Write(Room() + "/Sessions/keep", "");
    EXPECT_TRUE(manager.ScanSessions(Q(Room() + "/Sessions"), cacheOnly, -1).empty());
    // B, under the namesake folder, survives the pruning and the listing of Sessions.
    EXPECT_EQ(Names(manager.ScanSessions(Q(Room() + "/Sessions2"), cacheOnly, -1)), std::vector<std::string>{"B"});
}

// Stopping with no job running (as the window's end does) must not keep a
// later job from pruning.
TEST_F(ScanTest, StoppingWithoutAJobLeavesTheNextOnePruning)
{
    MakeSession(Room(), "A");
    MakeSession(Room(), "B");
    TestManager manager(gui.Controller());
    ASSERT_EQ(manager.ScanSessions(Q(Room()), 0, -1).size(), 2u);
    fs::remove_all(Room() + "/A");
    // StopBackgroundJob with nothing running must still leave the next worker able to prune.
    manager.StopBackgroundJob();
    manager.StartCacheWorker();
    std::size_t left = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 10 ms for up to 10 s. A cache that fails to load counts as 0 and the loop goes
    // on, so a file caught mid-replace does not end it.
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        CVTXCachedSessionsDBCfg cache;
        left = cache.getDictionary()->LoadFromFile(Cache()) == 0 ? cache.sessions.size() : 0;
    } while (left != 1 && std::chrono::steady_clock::now() < until);
    EXPECT_EQ(left, 1u);
}

TEST_F(ScanTest, PruningWhileScanningLeavesAValidCache)
{
    for (int i = 0; i < 12; ++i)
        MakeSession(Room(), "S" + std::to_string(i));
    TestManager manager(gui.Controller());
    ASSERT_EQ(manager.ScanSessions(Q(Room()), 0, -1).size(), 12u);
    fs::remove_all(Room() + "/S0");

    std::atomic<bool> done{false};
    // The scanner thread runs five scans, each expecting the 11 remaining sessions.
    std::thread scanner([&] {
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(manager.ScanSessions(Q(Room()), 0, -1).size(), 11u);
        done = true;
    });
    // Pool jobs beside the scans, then one that surely runs after a scan.
    do {
        // Each round, the cache must still parse as XML even while the other thread may be writing
        // it.
        manager.StartCacheWorker();
        manager.PruneSessionCaches();
        EXPECT_TRUE(XmlIsValid(Cache()));
    } while (!done);
    scanner.join();
    // No temporary file is left beside the cache once both sides have finished.
    EXPECT_FALSE(fs::exists(Cache() + "TMP"));
    CVTXCachedSessionsDBCfg cache;
    ASSERT_EQ(cache.getDictionary()->LoadFromFile(Cache()), 0);
    // The cache ends with 11 records, S0's having been pruned.
    EXPECT_EQ(cache.sessions.size(), 11u);
}

TEST_F(ScanTest, ExportedSessionsTellTheirKindAndRefreshOldRecords)
{
    // E1 and E2 are exports made with true and false, and their kinds come back as 3 and 1.
    MakeExport(Room(), "E1", true);
    MakeExport(Room(), "E2", false);
    MakeSession(Room(), "NotExported");
    TestManager manager(gui.Controller());
    for (int flags : {0, int(ScanSubfolders)}) {
        const auto entries = manager.ListExportedSessions(Q(Room()), flags, -1);
        ASSERT_EQ(entries.size(), 2u) << flags;
        // Exported sessions get a "Session " prefix and are listed by their .ntMMono description.
        EXPECT_EQ(Names(entries), (std::vector<std::string>{"Session E1", "Session E2"}));
        EXPECT_EQ(entries[0].SizeOrKind, 3);
        EXPECT_EQ(entries[1].SizeOrKind, 1);
        EXPECT_EQ(entries[0].Author, "Exporter");
        EXPECT_EQ(entries[0].Created, QDateTime(QDate(2024, 3, 6), QTime(14, 5)));
        EXPECT_EQ(entries[0].Path, Room() + "/E1/E1.ntMMono");
    }
    // Exported sessions keep their own cache in the user data folder.
    const std::string cache = GetUserDataFolder(false) + "/cacheDBexported.xml";
    EXPECT_TRUE(XmlIsValid(cache));

    // An old description is not listed, but its record is refreshed.
    MakeExport(Room(), "E2", true);
    ASSERT_TRUE(SetFileAge(Room() + "/E2/E2.ntMMono", 40 * 86400));
    EXPECT_EQ(Names(manager.ListExportedSessions(Q(Room()), ScanSubfolders, 30)),
              std::vector<std::string>{"Session E1"});
    EXPECT_EQ(manager.ListExportedSessions(Q(Room()), ScanSubfolders, -1).at(1).SizeOrKind, 3);
}

TEST_F(ScanTest, CacheLivesInTheUserDataFolderWithTheSwitchOff)
{
    TestManager manager(gui.Controller());
    // By default the cache path is in the room, and its cacheDB folder exists once the manager is
    // made.
    EXPECT_EQ(manager.GetCacheDbFilePath(), Cache());
    EXPECT_TRUE(fs::is_directory(Room() + "/cacheDB"));
    // With the switch off, both caches use the user data folder.
    manager.SetCacheInWorkingFolder(false);
    EXPECT_EQ(manager.GetCacheDbFilePath(), GetUserDataFolder(false) + "/cacheDB.xml");
    EXPECT_EQ(manager.GetExportedCacheDbFilePath(), GetUserDataFolder(false) + "/cacheDBexported.xml");
}

}  // namespace
