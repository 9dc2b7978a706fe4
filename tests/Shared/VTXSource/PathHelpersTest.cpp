/*
 * Tests the path string helpers, in their UTF-8 and UTF-16 forms, and the file helpers: opening,
 * existence and size checks, directory creation, copying files into a folder, and opening a path
 * with the shell. Narrow and Wide send one case table through both forms of each splitting helper,
 * converting wide results back to UTF-8 so that one expected string serves both. File tests work
 * in a TempDir scratch folder. The shell test swaps in a recording process runner so that nothing
 * is launched.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "TestEnv.h"
#include "VTXPathHelpers.h"
#include "VTXPlatformProcess.h"
#include "VTXUtf8.h"

using namespace Veltrix;
using utf8util::Utf8ToWide;
using utf8util::WideToUtf8;

namespace {

// Selects which splitting helper a table row exercises.
enum class Fn { Extension, HasExtension, RemoveExtension, BaseName, Directory, FirstComponent };

// The boolean helper is mapped to yes or no so every result compares as a string; the final return
// only covers values outside the enum.
std::string Narrow(Fn fn, const std::string& p)
{
    switch (fn) {
    case Fn::Extension: return GetFileExtension(p);
    case Fn::HasExtension: return HasFileExtension(p) ? "yes" : "no";
    case Fn::RemoveExtension: return RemoveFileExtension(p);
    case Fn::BaseName: return GetFileBaseName(p);
    case Fn::Directory: return GetDirectoryPart(p);
    case Fn::FirstComponent: return GetFirstPathComponent(p);
    }
    return {};
}

// The input is converted to UTF-16, the W variant is called, and the result is converted back to
// UTF-8.
std::string Wide(Fn fn, const std::string& p)
{
    const std::u16string w = Utf8ToWide(p);
    switch (fn) {
    case Fn::Extension: return WideToUtf8(GetFileExtensionW(w));
    case Fn::HasExtension: return HasFileExtensionW(w) ? "yes" : "no";
    case Fn::RemoveExtension: return WideToUtf8(RemoveFileExtensionW(w));
    case Fn::BaseName: return WideToUtf8(GetFileBaseNameW(w));
    case Fn::Directory: return WideToUtf8(GetDirectoryPartW(w));
    case Fn::FirstComponent: return WideToUtf8(GetFirstPathComponentW(w));
    }
    return {};
}

TEST(PathSplitting, NarrowAndWideAgree)
{
    struct Case {
        Fn fn;
        const char* path;
        const char* expected;
    } cases[] = {
        {Fn::Extension, "C:\\dir.old\\readme", "old\\readme"},
        {Fn::Extension, "/rec/S1.w64", "w64"},
        {Fn::Extension, "/rec/noext", ""},
        {Fn::Extension, "name.", ""},
        {Fn::HasExtension, "a/b.wav", "yes"},
        {Fn::HasExtension, "a/b.", "no"},
        {Fn::HasExtension, "a/b", "no"},
        {Fn::RemoveExtension, "/rec/S1.w64", "/rec/S1"},
        {Fn::RemoveExtension, "/rec/S1", "/rec/S1"},
        {Fn::RemoveExtension, "a.b.c", "a.b"},
        {Fn::BaseName, "C:\\dir.old\\readme", "readme"},
        {Fn::BaseName, "C:/data\\file.wav", "data\\file"},
        {Fn::BaseName, "/x/name.", "name"},
        {Fn::BaseName, "/x/.cfg", ""},
        {Fn::BaseName, "plain.txt", "plain"},
        {Fn::BaseName, "/x/y/", ""},
        {Fn::BaseName, "/J\xC3\xAD" "dlo/Jedn\xC3\xA1n\xC3\xAD.ntJednani", "Jedn\xC3\xA1n\xC3\xAD"},
        {Fn::Directory, "C:\\dir.old\\readme", "C:\\dir.old\\"},
        {Fn::Directory, "C:/data\\file.wav", "C:/"},
        {Fn::Directory, "file.wav", ""},
        {Fn::Directory, "/", "/"},
        {Fn::FirstComponent, "D:\\Recordings\\2026", "D:"},
        {Fn::FirstComponent, "file.wav", "file.wav"},
        {Fn::FirstComponent, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Narrow(c.fn, c.path), c.expected) << int(c.fn) << " " << c.path;
        // The wide first component looks for back-slashes only.
        if (c.fn == Fn::FirstComponent)
            continue;
        EXPECT_EQ(Wide(c.fn, c.path), c.expected) << "wide " << int(c.fn) << " " << c.path;
    }
    EXPECT_EQ(GetFirstPathComponent("/home/clerk"), "");
    EXPECT_EQ(WideToUtf8(GetFirstPathComponentW(u"/home/clerk")), "/home/clerk");
    EXPECT_EQ(WideToUtf8(GetFirstPathComponentW(u"D:\\Recordings")), "D:");
}

// A file path and its folder with a trailing separator give the same parent. A path that has only
// one level under the root, or no separator at all, gives an empty string.
TEST(PathSplitting, ParentOfFolder)
{
    struct Case {
        std::u16string path;
        std::u16string expected;
    } cases[] = {
        {u"C:\\a\\b\\file.txt", u"C:\\a\\"},
        {u"C:\\a\\b\\", u"C:\\a\\"},
        {u"C:\\file.txt", u""},
        {u"/srv/a/b/c", u"/srv/a/"},
        {u"/srv/a\\b/c", u"/srv/"},
        {u"noseparator", u""},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetParentOfFolderW(c.path), c.expected) << WideToUtf8(c.path);
}

TEST(PathSplitting, TrailingSeparatorAndSlashes)
{
    struct Case {
        std::string path;
        std::string expected;
    } cases[] = {
        {"C:\\a\\\\", "C:\\a\\"}, {"/a/b/", "/a/b"}, {"/a/b", "/a/b"}, {"a\\/", "a\\"}, {"", ""}, {"/", ""},
    };
    for (const auto& c : cases) {
        std::string n = c.path;
        RemoveTrailingSeparator(n);
        EXPECT_EQ(n, c.expected) << c.path;
        std::u16string w = Utf8ToWide(c.path);
        RemoveTrailingSeparatorW(w);
        EXPECT_EQ(WideToUtf8(w), c.expected) << c.path;
    }
    EXPECT_EQ(ToForwardSlashes("C:\\a\\b/c"), "C:/a/b/c");
}

// A null or empty input leaves out untouched. Otherwise each back-slash is doubled: 400 repeats of
// a back-slash and x make 800 characters, and doubling the 400 back-slashes gives 1200.
TEST(PathSplitting, EscapeBackslashesHasNoLengthLimit)
{
    std::u16string out = u"unchanged";
    EscapeBackslashes(nullptr, out);
    EXPECT_EQ(out, u"unchanged");
    EscapeBackslashes(u"", out);
    EXPECT_EQ(out, u"unchanged");
    EscapeBackslashes(u"C:\\a\\b", out);
    EXPECT_EQ(out, u"C:\\\\a\\\\b");

    std::u16string longPath;
    for (int i = 0; i < 400; ++i)
        longPath += u"\\x";
    EscapeBackslashes(longPath.c_str(), out);
    EXPECT_EQ(out.size(), 1200u);
    EXPECT_EQ(out.substr(0, 6), u"\\\\x\\\\x");
}

TEST(Files, OpenExistsAndSize)
{
    TempDir dir;
    const std::string file = dir.Write("\xC5\xBE" "aloba.bin", "0123456789");
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(dir / "missing"));
    EXPECT_FALSE(FileExists(dir.Path()));  // a folder is no file

    std::FILE* f = OpenFileUtf8(file, "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 4, SEEK_SET);
    // GetFileSize returns the whole length whatever the current position, and leaves the position
    // at the start rather than at the 4 it was moved to.
    EXPECT_EQ(GetFileSize(f), 10);
    EXPECT_EQ(std::ftell(f), 0);
    std::fclose(f);
    EXPECT_EQ(GetFileSize(nullptr), 0);
    EXPECT_EQ(OpenFileUtf8(dir / "missing", "rb"), nullptr);

    // Invalid UTF-8 in either the path or the mode string throws rather than returning null.
    EXPECT_THROW(OpenFileUtf8(dir / "bad\xC3", "rb"), utf8util::utf8_conversion_error);
    EXPECT_THROW(OpenFileUtf8(file, "r\xFF"), utf8util::utf8_conversion_error);
    EXPECT_THROW(FileExists("\xC0\xAF"), utf8util::utf8_conversion_error);
}

// EnsureDirectory returns -1 for an existing folder, 3 for a missing one when creation is off, 0
// after creating it along with its parents, and an errno value on failure. A file in the way is
// left untouched.
TEST(Files, EnsureDirectory)
{
    TempDir dir;
    const std::string file = dir.Write("plain", "x");
    const std::string nested = dir / "a/b/\xC4\x8D";
    struct Case {
        const char* what;
        std::string path;
        bool create;
        int expected;
    } cases[] = {
        {"existing folder", dir.Path(), true, -1},
        {"existing folder, no create", dir.Path(), false, -1},
        {"missing, no create", nested, false, 3},
        {"missing with parents", nested, true, 0},
        {"now it exists", nested, true, -1},
        {"a file is in the way", file, true, ENOTDIR},
        {"a file is in the way of a parent", file + "/sub", true, ENOTDIR},
        {"empty path", "", true, ENOENT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EnsureDirectory(Utf8ToWide(c.path), c.create), c.expected) << c.what;
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    EXPECT_EQ(ReadWholeFile(file), "x");
}

TEST(Files, CopyFilesToFolderNamesAndNumbers)
{
    TempDir dir;
    std::vector<std::string> sources = {dir.Write("src/a.wav", "AAA"), dir.Write("src/b.wav", "BB")};
    std::filesystem::create_directories(dir / "plain");
    std::filesystem::create_directories(dir / "numbered");
    std::filesystem::create_directories(dir / "late");

    // Returns 1 on success. With numbering on, each copy gets a three-digit prefix that starts at
    // the given number plus 10: 0 gives 010 and 011, and 89 gives 099 and 100. An empty list
    // succeeds even for a folder that does not exist.
    EXPECT_EQ(CopyFilesToFolder(sources, dir / "plain", 0, false), 1);
    EXPECT_EQ(ReadWholeFile(dir / "plain/a.wav"), "AAA");
    EXPECT_EQ(ReadWholeFile(dir / "plain/b.wav"), "BB");

    EXPECT_EQ(CopyFilesToFolder(sources, dir / "numbered", 0, true), 1);
    EXPECT_TRUE(FileExists(dir / "numbered/010_a.wav"));
    EXPECT_TRUE(FileExists(dir / "numbered/011_b.wav"));
    EXPECT_EQ(CopyFilesToFolder(sources, dir / "late", 89, true), 1);
    EXPECT_TRUE(FileExists(dir / "late/099_a.wav"));
    EXPECT_TRUE(FileExists(dir / "late/100_b.wav"));

    EXPECT_EQ(CopyFilesToFolder({}, dir / "nowhere", 0, false), 1);
}

TEST(Files, CopyFilesToFolderStopsAtFirstFailure)
{
    TempDir dir;
    const std::string a = dir.Write("src/a.wav", "AAA");
    const std::string c = dir.Write("src/c.wav", "CCC");
    std::filesystem::create_directories(dir / "out");
    // Copying stops at the first source that cannot be read and returns -1: a.wav is already
    // copied, and c.wav is never attempted.
    EXPECT_EQ(CopyFilesToFolder({a, dir / "src/missing.wav", c}, dir / "out", 0, false), -1);
    EXPECT_TRUE(FileExists(dir / "out/a.wav"));
    EXPECT_FALSE(FileExists(dir / "out/c.wav"));
    EXPECT_EQ(CopyFilesToFolder({a}, dir / "no/such/folder", 0, false), -1);
}

TEST(Files, CopyIntoTheSourceFolderKeepsTheSource)
{
    TempDir dir;
    const std::string a = dir.Write("a.wav", "recording");
    // Copying a file onto itself is refused with -1, and the source keeps its contents.
    EXPECT_EQ(CopyFilesToFolder({a}, dir.Path(), 0, false), -1);
    EXPECT_EQ(ReadWholeFile(a), "recording");
}

TEST(Files, CopyReportsAWriteErrorAndRemovesThePartialCopy)
{
    TempDir dir;
    const std::string big = dir.Write("src/big.wav", std::string(200 * 1024, 'x'));
    std::filesystem::create_directories(dir / "out");
    // A file size limit makes the writes fail the way a full disk does.
    rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = CopyFilesToFolder({big}, dir / "out", 0, false);
    // The limit and the handler are restored before any expectation, so a failing check cannot
    // leave them in place for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(std::filesystem::exists(dir / "out/big.wav"));
}

TEST(Files, OpenWithShellPassesThePathAsOneArgument)
{
    std::vector<std::vector<std::string>> calls;
    // The replacement runner records each argv and requires that OpenWithShell does not wait;
    // returning 0 reports success.
    Platform::SetProcessRunner([&](const std::vector<std::string>& argv, bool wait) {
        calls.push_back(argv);
        EXPECT_FALSE(wait);
        return 0;
    });
    // The whole path, spaces and semicolon included, must arrive as a single argument after the
    // opener.
    EXPECT_TRUE(OpenWithShell("/srv/a b; rm -rf ~/x.html"));
    EXPECT_TRUE(OpenWithShell("-x.html"));
    // An empty path fails before the runner is called, which is why only two calls are recorded.
    EXPECT_FALSE(OpenWithShell(""));
    Platform::SetProcessRunner([](const std::vector<std::string>&, bool) { return -1; });
    EXPECT_FALSE(OpenWithShell("/srv/x.html"));
    Platform::SetProcessRunner(nullptr);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"xdg-open", "/srv/a b; rm -rf ~/x.html"}));
    // A path beginning with a dash gets ./ in front, so the opener cannot take it as an option.
    EXPECT_EQ(calls[1], (std::vector<std::string>{"xdg-open", "./-x.html"}));
}

}  // namespace
