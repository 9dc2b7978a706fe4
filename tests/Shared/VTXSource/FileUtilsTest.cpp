/*
 * Tests the file helpers on real files in temporary folders: suffix checks and replacement, folder
 * size, copies that never overwrite, data copies, string hashing and durable saves. Where a tool
 * gives a reference value, results are compared with find(1) or sha256sum output. A callback
 * installed with SetFileSyncTrace records the fsync, rename and folder-sync events, so the tests
 * can check the order of those steps, and each test removes it with nullptr when done.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXFileUtils.h"
#include "VTXProcessUtils.h"

using namespace Veltrix;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Writes count bytes of 'x', replacing any earlier content.
void WriteBytes(const std::string& path, std::size_t count)
{
    std::ofstream f(path, std::ios::binary);
    f << std::string(count, 'x');
}

// What find(1) counts for the folder: regular files only, links not followed.
std::uint64_t FindTotal(const std::string& folder)
{
    std::string out;
    // -printf "%s\n" prints one file size per line.
    EXPECT_TRUE(RunAndCapture("find", {folder, "-type", "f", "-printf", "%s\\n"}, 5000, out));
    std::uint64_t total = 0;
    std::size_t start = 0;
    // Each newline-ended line is parsed as one size; text after the last newline is ignored.
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        total += std::stoull(out.substr(start, end - start));
    return total;
}

}  // namespace

TEST(FileUtils, SuffixTestsAndReplacement)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("x.xml"));
    WriteBytes(dir.file("rec.W64"), 1);
    WriteBytes(dir.file("odd.."), 1);

    const struct {
        std::string path;
        QString suffix;
        bool has;
        bool existingFile;
    } suffixes[] = {
        {dir.file("rec.W64"), "w64", true, true},
        {dir.file("rec.W64"), ".W64", true, true},
        {dir.file("rec.W64"), "..w64", false, false},  // only one dot is dropped
        {dir.file("rec.W64"), "xml", false, false},
        {dir.file("x.xml"), "XML", true, false},        // a folder is no file
        {dir.file("missing.xml"), ".xml", true, false},
        {dir.file("odd.."), "..", false, false},        // ".." compares with "."
        {dir.file("odd.."), "", true, true},
        {dir.file("a.b.w64"), "b.w64", false, false},
    };
    for (const auto& c : suffixes) {
        EXPECT_EQ(HasFileSuffix(Q(c.path), c.suffix), c.has) << c.path << " " << c.suffix.toStdString();
        // IsExistingFileWithSuffix also needs a regular file on disk, so the folder x.xml and
        // missing.xml fail it even where the suffix matches.
        EXPECT_EQ(IsExistingFileWithSuffix(Q(c.path), c.suffix), c.existingFile)
            << c.path << " " << c.suffix.toStdString();
    }

    const struct {
        QString path, suffix, result;
    } replacements[] = {
        {"/rec/a.b.w64", ".xml", "/rec/a.b.xml"},
        {"/rec/a.w64", ".xml", "/rec/a.xml"},
        {"/rec/noext", ".xml", "/rec/noext.xml"},
        {"/rec/Nahrávka 1.w64", ".ntSingleFile", "/rec/Nahrávka 1.ntSingleFile"},
        {"a.w64", ".xml", "./a.xml"},
    };
    // Only the last suffix is replaced, a name without one gets the suffix appended, and a bare
    // file name gains a "./" prefix.
    for (const auto& c : replacements)
        EXPECT_EQ(ReplaceFileSuffix(c.path, c.suffix), c.result) << c.path.toStdString();
}

TEST(FileUtils, DirectorySizeCountsEveryFileOnceAndFollowsNoLink)
{
    TempDir dir;
    const std::string root = dir.file("session");
    std::filesystem::create_directories(root + "/Audio/.hidden");
    std::filesystem::create_directories(root + "/Export");
    WriteBytes(root + "/S.ntJednani", 1234);
    WriteBytes(root + "/.cache", 77);
    WriteBytes(root + "/Audio/S.w64", 50000);
    WriteBytes(root + "/Audio/.hidden/x", 3);
    WriteBytes(root + "/Export/empty", 0);
    WriteBytes(dir.file("outside"), 99999);
    std::filesystem::create_symlink(dir.file("outside"), root + "/Export/link-to-file");
    // The two folder links lead back to the root and to its parent, so a size that followed links
    // would count files again or outside the root.
    std::filesystem::create_directory_symlink(root, root + "/Audio/loop");
    std::filesystem::create_directory_symlink(dir.path(), root + "/up");

    EXPECT_EQ(GetDirectorySize(Q(root)), FindTotal(root));
    // Only the four regular files are counted; the link to the 99999-byte file outside adds
    // nothing.
    EXPECT_EQ(GetDirectorySize(Q(root)), 1234u + 77 + 50000 + 3);

    std::filesystem::create_directory(dir.file("empty"));
    EXPECT_EQ(GetDirectorySize(Q(dir.file("empty"))), 0u);
    // A missing path and a plain file both give 0.
    EXPECT_EQ(GetDirectorySize(Q(dir.file("missing"))), 0u);
    EXPECT_EQ(GetDirectorySize(Q(dir.file("outside"))), 0u);  // a file is no folder
}

TEST(FileUtils, CopyFileTaskNeverOverwrites)
{
    TempDir dir;
    WriteBytes(dir.file("a"), 10);
    WriteBytes(dir.file("b"), 3);
    EXPECT_TRUE(CopyFileTask(Q(dir.file("a")), Q(dir.file("c"))));
    EXPECT_EQ(std::filesystem::file_size(dir.file("c")), 10u);
    // An existing target is left at its 3 bytes and the call fails.
    EXPECT_FALSE(CopyFileTask(Q(dir.file("a")), Q(dir.file("b"))));
    EXPECT_EQ(std::filesystem::file_size(dir.file("b")), 3u);
    // A missing source fails and creates no target.
    EXPECT_FALSE(CopyFileTask(Q(dir.file("missing")), Q(dir.file("d"))));
    EXPECT_FALSE(std::filesystem::exists(dir.file("d")));
}

// Within one file system the kernel copies; from another (a tmpfs) the bytes
// are read and written. Either way the copy is whole, keeps the source's mode,
// is synced once when asked, and a failed copy leaves nothing behind.
TEST(FileUtils, CopyFileDataInTheKernelOrByReadingGivesTheWholeFile)
{
    constexpr std::size_t kMiB = std::size_t(1) << 20;
    TempDir dir;
    TempDir other("/dev/shm");
    struct stat here {}, there {};
    // Cases from the other file system run only when the temporary folder and /dev/shm sit on
    // different devices.
    const bool twoFileSystems = ::stat(dir.path().c_str(), &here) == 0 && ::stat(other.path().c_str(), &there) == 0 &&
                                here.st_dev != there.st_dev;
    std::string bytes(5 * kMiB + 3, '\0');
    // A multiply-add sequence fills the bytes, so a lost, repeated or misplaced piece changes the
    // content.
    unsigned state = 11;
    for (char& c : bytes)
        c = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);

    const struct {
        const char* what;
        bool fromOtherFileSystem;
        std::size_t size;
        bool sync;
    } cases[] = {
        {"empty", false, 0, true},
        {"one byte", false, 1, false},
        {"beyond a read piece", false, kMiB + 3, true},
        {"several pieces", false, bytes.size(), true},
        {"other file system, beyond a read piece", true, kMiB + 3, false},
        {"other file system, several pieces", true, bytes.size(), true},
    };
    for (const auto& c : cases) {
        if (c.fromOtherFileSystem && !twoFileSystems)
            continue;
        const std::string source = (c.fromOtherFileSystem ? other : dir).file("in.w64");
        std::ofstream(source, std::ios::binary) << bytes.substr(0, c.size);
        ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
        const std::string target = dir.file("out.w64");
        std::vector<std::string> events;
        SetFileSyncTrace([&](const std::string& e) { events.push_back(e); });
        bool inKernel = !c.fromOtherFileSystem;
        const bool copied = CopyFileData(source, target, c.sync, &inKernel);
        SetFileSyncTrace(nullptr);
        ASSERT_TRUE(copied) << c.what;
        EXPECT_EQ(inKernel, !c.fromOtherFileSystem) << c.what;
        std::ifstream in(target, std::ios::binary);
        const std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(back == bytes.substr(0, c.size)) << c.what;
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        // The copy keeps the source's mode 0640.
        EXPECT_EQ(st.st_mode & 07777, 0640u) << c.what;
        // Asking for sync gives exactly one fsync event for the target, and no sync gives none.
        EXPECT_EQ(events, c.sync ? std::vector<std::string>{"fsync " + target} : std::vector<std::string>{})
            << c.what;
    }

    // A file size limit makes the writes fail the way a full disk does, in
    // the kernel's copy and in the written one.
    rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ is ignored, so exceeding the limit makes the write fail instead of ending the
    // process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // A 64 KiB limit against a 200 KiB source makes the copy fail partway.
    small.rlim_cur = 64 * 1024;
    for (const bool fromOther : {false, true}) {
        if (fromOther && !twoFileSystems)
            continue;
        const std::string source = (fromOther ? other : dir).file("big.w64");
        std::ofstream(source, std::ios::binary) << bytes.substr(0, 200 * 1024);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool copied = CopyFileData(source, dir.file("cut.w64"), true);
        // The limit is restored right after the call so that later writes in the test are not cut
        // off.
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_FALSE(copied) << fromOther;
        // The failed copy must not leave a partial target behind.
        EXPECT_FALSE(std::filesystem::exists(dir.file("cut.w64"))) << fromOther;
    }
    std::signal(SIGXFSZ, oldHandler);

    // No file to copy: a missing source, a folder.
    EXPECT_FALSE(CopyFileData(dir.file("missing"), dir.file("x"), true));
    // A folder as the source fails and creates no target.
    EXPECT_FALSE(CopyFileData(dir.path(), dir.file("x"), true));
    EXPECT_FALSE(std::filesystem::exists(dir.file("x")));
}

TEST(FileUtils, HashStringHexMatchesSha256sum)
{
    const struct {
        QString text;
        std::string bytes;  // what sha256sum is given
    } cases[] = {
        {"abc", "abc"},
        {"", ""},
        {QString::fromUtf8("Nahrávka č. 1"), "Nahrávka č. 1"},
        {QString::fromUtf8("cut\0here", 8), "cut"},  // up to the first null character
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::string file = dir.file("in");
        std::ofstream(file, std::ios::binary) << c.bytes;
        std::string out;
        ASSERT_TRUE(RunAndCapture("sha256sum", {file}, 5000, out));
        // sha256sum prints the 64 hex characters first, so only those are compared.
        EXPECT_EQ(HashStringHex(c.text, QCryptographicHash::Sha256).toStdString(), out.substr(0, 64)) << c.bytes;
    }
    EXPECT_EQ(HashStringHex("abc", QCryptographicHash::Md5), "900150983cd24fb0d6963f7d28e17f72");
}

// A record file, saved as a session's main file is, reaches the disc under its
// temporary name, is renamed, and the folder holding the new name is synced.
TEST(FileUtils, SavedFilesAreSyncedAndTheirFolderAfterTheRename)
{
    TempDir dir;
    std::vector<std::string> events;
    SetFileSyncTrace([&](const std::string& e) { events.push_back(e); });
    CVTXCourtDescCfg record;
    record.setDefaults();
    const std::string path = dir.file("S.ntJednani");
    ASSERT_EQ(record.getDictionary()->SaveToFile(path), 0);
    // The file is saved twice so that the second rename replaces an existing file, and each save
    // gives three events.
    ASSERT_EQ(record.getDictionary()->SaveToFile(path), 0);
    SetFileSyncTrace(nullptr);
    ASSERT_EQ(events.size(), 6u);
    for (std::size_t i = 0; i < events.size(); i += 3) {
        const std::string temporary = events[i].substr(std::string("fsync ").size());
        // The temporary file is written in the target's own folder under a name that starts with
        // ".plist-".
        EXPECT_EQ(events[i].rfind("fsync " + dir.path() + "/.plist-", 0), 0u) << events[i];
        EXPECT_EQ(events[i + 1], "rename " + temporary + " " + path);
        EXPECT_EQ(events[i + 2], "fsync-folder " + dir.path());
    }
    // A folder that cannot be synced is no failure of the write (EINVAL); a
    // file that cannot be opened to be synced is.
    EXPECT_TRUE(SyncFolder(dir.path()));
    // A missing folder, a missing file and a missing rename source each fail.
    EXPECT_FALSE(SyncFolder(dir.file("missing")));
    EXPECT_FALSE(SyncFile(dir.file("missing")));
    EXPECT_FALSE(RenameDurably(dir.file("missing"), dir.file("other")));
}
