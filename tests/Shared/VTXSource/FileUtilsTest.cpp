#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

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

void WriteBytes(const std::string& path, std::size_t count)
{
    std::ofstream f(path, std::ios::binary);
    f << std::string(count, 'x');
}

// What find(1) counts for the folder: regular files only, links not followed.
std::uint64_t FindTotal(const std::string& folder)
{
    std::string out;
    EXPECT_TRUE(RunAndCapture("find", {folder, "-type", "f", "-printf", "%s\\n"}, 5000, out));
    std::uint64_t total = 0;
    std::size_t start = 0;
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
    std::filesystem::create_directory_symlink(root, root + "/Audio/loop");
    std::filesystem::create_directory_symlink(dir.path(), root + "/up");

    EXPECT_EQ(GetDirectorySize(Q(root)), FindTotal(root));
    EXPECT_EQ(GetDirectorySize(Q(root)), 1234u + 77 + 50000 + 3);

    std::filesystem::create_directory(dir.file("empty"));
    EXPECT_EQ(GetDirectorySize(Q(dir.file("empty"))), 0u);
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
    EXPECT_FALSE(CopyFileTask(Q(dir.file("a")), Q(dir.file("b"))));
    EXPECT_EQ(std::filesystem::file_size(dir.file("b")), 3u);
    EXPECT_FALSE(CopyFileTask(Q(dir.file("missing")), Q(dir.file("d"))));
    EXPECT_FALSE(std::filesystem::exists(dir.file("d")));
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
    ASSERT_EQ(record.getDictionary()->SaveToFile(path), 0);
    SetFileSyncTrace(nullptr);
    ASSERT_EQ(events.size(), 6u);
    for (std::size_t i = 0; i < events.size(); i += 3) {
        const std::string temporary = events[i].substr(std::string("fsync ").size());
        EXPECT_EQ(events[i].rfind("fsync " + dir.path() + "/.plist-", 0), 0u) << events[i];
        EXPECT_EQ(events[i + 1], "rename " + temporary + " " + path);
        EXPECT_EQ(events[i + 2], "fsync-folder " + dir.path());
    }
    // A folder that cannot be synced is no failure of the write (EINVAL); a
    // file that cannot be opened to be synced is.
    EXPECT_TRUE(SyncFolder(dir.path()));
    EXPECT_FALSE(SyncFolder(dir.file("missing")));
    EXPECT_FALSE(SyncFile(dir.file("missing")));
    EXPECT_FALSE(RenameDurably(dir.file("missing"), dir.file("other")));
}
