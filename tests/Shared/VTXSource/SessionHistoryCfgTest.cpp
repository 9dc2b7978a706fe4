/*
 * Tests for session history and cached-session records and their private storage.
 * AddSessionHistoryEntry keys entries by file path, replaces an entry whose path is already
 * present, and keeps 15 entries by dropping the ones with the earliest close time. Other tests
 * cover the file form and round trip, the copy and merge rules for each record type, how the
 * cached-entry freshness check reads timestamps, and the private user-data folder and record
 * files, which refuse symbolic links.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "RecordForms.h"
#include "RecordTestHelpers.h"
#include "TestEnv.h"
#include "VTXSessionHistoryCfg.h"

using namespace Veltrix;

namespace {

// The entry a closed session makes.
const CVTXSessionHistoryCfg& Closed(const std::string& path, const std::string& name = "Session")
{
    // One static entry serves every call: each call overwrites its fields and clears the close
    // time, so callers pass it on before calling Closed again.
    static CVTXSessionHistoryCfg e;
    e.name = name;
    e.filePath = path;
    e.processedPartDescription = "Time left: 00:10:00/01:00:00";
    e.lastClosedDatetime.clear();
    return e;
}

const CVTXSessionHistoryCfg& HistoryAt(const CVTXBancoraHistoryFileCfg& h, const std::string& key)
{
    // at throws if the key is absent; the cast assumes the stored record is a session history
    // entry.
    return static_cast<const CVTXSessionHistoryCfg&>(*h.sessions.at(key));
}

// Stamp(5) gives "2026-03-05T14:05:00"; padding to two digits keeps string order equal to time
// order for minutes 0 to 59.
std::string Stamp(int minute) { return "2026-03-05T14:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":00"; }

int Mode(const std::string& path)
{
    struct stat st;
    // lstat reports a symbolic link itself, not its target; only the permission bits are kept, and
    // -1 means the path does not exist.
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

}  // namespace

TEST(SessionHistory, AddingAPathThatIsPresentReplacesItsEntry)
{
    CVTXBancoraHistoryFileCfg h;
    AddSessionHistoryEntry(h, Closed("/s/a.ntJednani", "first"), Stamp(1));
    AddSessionHistoryEntry(h, Closed("/s/b.ntJednani"), Stamp(2));
    AddSessionHistoryEntry(h, Closed("/s/a.ntJednani", "again"), Stamp(3));
    // Adding the same path again replaces its entry, so there are still two, and the name and time
    // come from the latest call.
    ASSERT_EQ(h.sessions.size(), 2u);
    EXPECT_EQ(HistoryAt(h, "/s/a.ntJednani").name, "again");
    EXPECT_EQ(HistoryAt(h, "/s/a.ntJednani").lastClosedDatetime, Stamp(3));
}

TEST(SessionHistory, TheSixteenthPathEvictsTheOldest)
{
    CVTXBancoraHistoryFileCfg h;
    // Keys and times in different orders, so key order cannot pass for time order.
    for (int i = 0; i < 15; ++i)
        AddSessionHistoryEntry(h, Closed("/s/" + std::to_string(i)), Stamp(30 - i));
    // i runs from 0 to 14 with close times 14:30 down to 14:16, so /s/14 is the oldest entry.
    ASSERT_EQ(h.sessions.size(), 15u);
    // A sixteenth path pushes the count past 15, so the entry with the earliest close time goes.
    AddSessionHistoryEntry(h, Closed("/s/new"), Stamp(40));
    EXPECT_EQ(h.sessions.size(), 15u);
    EXPECT_EQ(h.sessions.count("/s/14"), 0u);  // closed at 14:16, the oldest
    EXPECT_EQ(h.sessions.count("/s/new"), 1u);

    // A history read from a longer file is cut down to 15 at the next close.
    for (int i = 0; i < 5; ++i) {
        // Entries put straight into the map skip the limit, making 20 in all, with times 14:00 to
        // 14:04, older than every other entry.
        CVTXSerializablePtr extra(CVTXSessionHistoryCfg::create());
        static_cast<CVTXSessionHistoryCfg&>(*extra).lastClosedDatetime = Stamp(i);
        h.sessions["/old/" + std::to_string(i)] = extra;
    }
    // The total reaches 21 and is cut to 15: the five /old entries go, and so does /s/13 (14:17),
    // the oldest one left.
    AddSessionHistoryEntry(h, Closed("/s/newest"), Stamp(50));
    EXPECT_EQ(h.sessions.size(), 15u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(h.sessions.count("/old/" + std::to_string(i)), 0u);
    EXPECT_EQ(h.sessions.count("/s/13"), 0u);
}

TEST(SessionHistory, TheEntryJustAddedStaysWhenTimesAreEqual)
{
    CVTXBancoraHistoryFileCfg h;
    for (int i = 0; i < 15; ++i)
        AddSessionHistoryEntry(h, Closed("/s/" + std::to_string(i)), Stamp(1));
    // All 16 entries share one time; /s/0 is dropped, and the entry just added stays even though
    // the ties go against the others.
    AddSessionHistoryEntry(h, Closed("/s/00 first in key order"), Stamp(1));
    EXPECT_EQ(h.sessions.size(), 15u);
    EXPECT_EQ(h.sessions.count("/s/00 first in key order"), 1u);
    EXPECT_EQ(h.sessions.count("/s/0"), 0u);
}

TEST(SessionHistory, FileFormAndKeysWithBackslashesAndNonAsciiLetters)
{
    CVTXBancoraHistoryFileCfg empty;
    // An empty history still writes its empty dict, indented four blanks inside the plist.
    EXPECT_EQ(FileForm(empty), std::string(PlistHead()) + "    <dict />\n</plist>\n");

    CVTXBancoraHistoryFileCfg h;
    const std::string key = "C:\\Jednání\\Příliš žluťoučký.ntJednani";
    // The key appears in the file text with its backslashes and UTF-8 letters unescaped, both as a
    // key and as File Path.
    AddSessionHistoryEntry(h, Closed(key, "Jednání 1"), "2026-03-05T14:07:09");
    EXPECT_EQ(FileForm(h), std::string(PlistHead()) +
                               "    <dict>\n"
                               "        <key>Sessions</key>\n"
                               "        <dict>\n"
                               "            <key>" + key + "</key>\n"
                               "            <dict>\n"
                               "                <key>Name</key>\n"
                               "                <string>Jednání 1</string>\n"
                               "                <key>File Path</key>\n"
                               "                <string>" + key + "</string>\n"
                               "                <key>Processed part description</key>\n"
                               "                <string>Time left: 00:10:00/01:00:00</string>\n"
                               "                <key>Last closed datetime</key>\n"
                               "                <string>2026-03-05T14:07:09</string>\n"
                               "            </dict>\n"
                               "        </dict>\n"
                               "    </dict>\n"
                               "</plist>\n");

    test::ScratchDir dir;
    // Round trip through a real file: the key comes back byte for byte.
    ASSERT_EQ(h.getDictionary()->SaveToFile(dir.File("history.xml")), 0);
    CVTXBancoraHistoryFileCfg back;
    ASSERT_EQ(back.getDictionary()->LoadFromFile(dir.File("history.xml")), 0);
    ASSERT_EQ(back.sessions.size(), 1u);
    EXPECT_EQ(back.sessions.begin()->first, key);
    EXPECT_EQ(HistoryAt(back, key).name, "Jednání 1");
}

TEST(SessionHistory, EntryCopyAndMerge)
{
    CVTXSessionHistoryCfg a;
    a.copyFrom(&Closed("/a", "A"));
    CVTXSessionHistoryCfg b;
    // On a history entry, merge changes nothing and still reports success; copy takes every
    // member.
    EXPECT_EQ(b.mergeFrom(&a), 0);
    EXPECT_EQ(LineForm(b), "<dict />");
    EXPECT_EQ(b.copyFrom(&a), 0);
    EXPECT_EQ(LineForm(b), LineForm(a));
    CVTXCachedSessionCfg other;
    // copyFrom refuses a record of another type and returns 1.
    EXPECT_EQ(b.copyFrom(&other), 1);
    b.resetToUnset();
    b.setDefaults();
    EXPECT_EQ(b.name, "A");  // both do nothing
}

TEST(SessionCache, EntryDefaultsAndMerge)
{
    CVTXCachedSessionCfg e;
    // A new cache entry has no members set, so it writes an empty dict; setDefaults fills only
    // unset members, which keeps the name.
    EXPECT_EQ(LineForm(e), "<dict />");
    e.name = "kept";
    e.setDefaults();
    EXPECT_EQ(LineForm(e), "<dict><key>Name</key><string>kept</string><key>Length</key><real>0</real>"
                           "<key>HasStereoExport</key><false /></dict>");

    CVTXCachedSessionCfg partial;
    partial.author = "Novák";
    partial.length = 12.5;
    // Merge takes only the members set in partial: the name stays, and the stereo flag keeps its
    // default false.
    EXPECT_EQ(e.mergeFrom(&partial), 0);
    EXPECT_EQ(e.name, "kept");
    EXPECT_EQ(e.author, "Novák");
    EXPECT_EQ(e.length, 12.5);
    EXPECT_FALSE(e.hasStereoExport);
    CVTXSessionHistoryCfg history;
    EXPECT_EQ(e.mergeFrom(&history), 1);
    EXPECT_EQ(e.copyFrom(&history), 1);
    // Copy replaces every member, so the name set earlier is now unset, as it is in partial.
    EXPECT_EQ(e.copyFrom(&partial), 0);
    EXPECT_EQ(LineForm(e), LineForm(partial));
}

TEST(SessionCache, CopyBetweenDatabasesGivesSeparateEqualEntries)
{
    CVTXCachedSessionsDBCfg a;
    for (const char* path : {"/s/one.ntJednani", "/s/two.ntJednani"}) {
        CVTXSerializablePtr e(CVTXCachedSessionCfg::create());
        e->setDefaults();
        static_cast<CVTXCachedSessionCfg&>(*e).name = path;
        a.sessions[path] = e;
    }
    CVTXCachedSessionsDBCfg b;
    // The stale entry in b must be gone after the copy, which leaves exactly a's two entries.
    b.sessions["/stale"].reset(CVTXCachedSessionCfg::create());
    EXPECT_EQ(b.copyFrom(&a), 0);
    EXPECT_EQ(LineForm(b), LineForm(a));
    ASSERT_EQ(b.sessions.size(), 2u);
    for (const auto& e : a.sessions)
        EXPECT_NE(b.sessions.at(e.first), e.second);
    // Copying onto itself keeps both entries.
    EXPECT_EQ(b.copyFrom(&b), 0);
    EXPECT_EQ(b.sessions.size(), 2u);

    CVTXBancoraHistoryFileCfg history;
    EXPECT_EQ(b.copyFrom(&history), 1);
    EXPECT_EQ(history.copyFrom(&b), 1);
    // The database's merge reports success even for another type, unlike its copy, and merging a
    // into an empty c brings in no entries.
    EXPECT_EQ(b.mergeFrom(&history), 0);
    CVTXCachedSessionsDBCfg c;
    EXPECT_EQ(c.mergeFrom(&a), 0);
    EXPECT_TRUE(c.sessions.empty());
}

TEST(SessionCache, EntryIsUsedOnlyWithinTwoSeconds)
{
    std::time_t file;
    ASSERT_TRUE(ParseIsoDateTime("2026-03-05T14:07:09", file));
    struct Case {
        const char* stored;
        bool current;
    };
    // An entry is current when its stored time is within two seconds of the file's time either
    // way: :11 and :07 pass, :12 and :06 fail, and fractional seconds are accepted. Empty,
    // space-separated, seconds-less, trailing-character and month-13 texts fail.
    const Case cases[] = {
        {"2026-03-05T14:07:09", true},   {"2026-03-05T14:07:11", true},  {"2026-03-05T14:07:07", true},
        {"2026-03-05T14:07:12", false},  {"2026-03-05T14:07:06", false}, {"2026-03-05T14:07:10.900", true},
        {"2026-03-06T14:07:09", false},  {"", false},                    {"2026-03-05 14:07:09", false},
        {"2026-03-05T14:07", false},     {"2026-03-05T14:07:09+", false}, {"2026-13-05T14:07:09", false},
    };
    for (const Case& c : cases) {
        CVTXCachedSessionCfg e;
        e.lastModTime = c.stored;
        // Streaming c.stored names the failing case in the test output.
        EXPECT_EQ(IsCachedSessionCurrent(e, file), c.current) << c.stored;
    }
    // Formatting the parsed time gives back the input text, so parsing and formatting agree on the
    // time zone.
    EXPECT_EQ(FormatIsoLocalDateTime(file), "2026-03-05T14:07:09");
}

TEST(SessionFiles, UserDataFolderIsPrivate)
{
    test::ScratchDir dir;
    ScopedEnv env;
    // The user-data folder is built two levels below XDG_CACHE_HOME, which here points into the
    // scratch folder.
    env.Set("XDG_CACHE_HOME", dir.File("cache"));
    const std::string expected = dir.File("cache") + "/Veltrona/Notavi KALX";
    EXPECT_EQ(PrepareUserDataFolder(), expected);
    // Both levels are created owner-only, 0700.
    EXPECT_EQ(Mode(dir.File("cache/Veltrona")), 0700);
    EXPECT_EQ(Mode(expected), 0700);

    // A folder left open by an earlier version is closed.
    ::chmod(dir.File("cache/Veltrona").c_str(), 0755);
    // A level left at 0755 is set back to 0700 on the next call.
    EXPECT_EQ(PrepareUserDataFolder(), expected);
    EXPECT_EQ(Mode(dir.File("cache/Veltrona")), 0700);

    // A symbolic link in place of a level is refused, wherever it points.
    std::filesystem::create_directories(dir.File("elsewhere/Notavi KALX"));
    std::filesystem::remove_all(dir.File("cache/Veltrona"));
    // A symbolic link in place of the first level gives an empty path, even though its target
    // holds the expected subfolder.
    std::filesystem::create_directory_symlink(dir.File("elsewhere"), dir.File("cache/Veltrona"));
    EXPECT_EQ(PrepareUserDataFolder(), "");

    std::filesystem::remove(dir.File("cache/Veltrona"));
    // A regular file where a folder should be also gives an empty path.
    test::WriteFileBytes(dir.File("cache/Veltrona"), "a file");
    EXPECT_EQ(PrepareUserDataFolder(), "");
}

TEST(SessionFiles, PrivateFilesAreWrittenForTheUserOnlyAndSymlinksAreNotRead)
{
    test::ScratchDir dir;
    CVTXBancoraHistoryFileCfg h;
    AddSessionHistoryEntry(h, Closed("/s/a"), Stamp(1));
    const std::string path = dir.File("history.xml");
    // The saved file is readable and writable by the owner only, 0600.
    ASSERT_EQ(SavePrivateRecordFile(h, path), 0);
    EXPECT_EQ(Mode(path), 0600);

    CVTXBancoraHistoryFileCfg back;
    ASSERT_EQ(LoadPrivateRecordFile(back, path), 0);
    EXPECT_EQ(LineForm(back), LineForm(h));

    const std::string link = dir.File("link.xml");
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    CVTXBancoraHistoryFileCfg viaLink;
    // Loading through a link returns 1 and leaves the record empty; saving through the link is
    // refused too.
    EXPECT_EQ(LoadPrivateRecordFile(viaLink, link), 1);
    EXPECT_TRUE(viaLink.sessions.empty());
    EXPECT_EQ(SavePrivateRecordFile(h, link), 1);

    CVTXBancoraHistoryFileCfg missing;
    // A missing file returns 1.
    EXPECT_EQ(LoadPrivateRecordFile(missing, dir.File("none.xml")), 1);
    test::WriteFileBytes(dir.File("bad.xml"), "not a plist");
    // The parse error for the malformed file goes to stderr, captured here so it stays out of the
    // test output; the record stays empty.
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadPrivateRecordFile(missing, dir.File("bad.xml")), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(missing.sessions.empty());
}
