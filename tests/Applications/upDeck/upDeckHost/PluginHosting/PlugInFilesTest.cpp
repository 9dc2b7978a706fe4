// Which files are plug-ins of which kind, folder containment, and the file
// facts a scan records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PluginHosting/VTXPlugInFiles.h"

using namespace Veltrix;

namespace {

// Each case checks that PlugInKindOfFile, IsVST2File and IsVST3File agree, so each predicate must
// be true exactly when the kind is its own. A .so inside a .vst3 bundle counts as VST3 only under
// Contents/<arch>-linux, and any other placement falls back to VST2. Extensions are matched
// case-sensitively, so .SO and .VST3 give None.
TEST(PlugInFiles, KindFollowsExtensionAndBundleLayout)
{
    struct Case {
        const char* path;
        EVTXPlugInKind kind;
    } cases[] = {
        {"/vst/Gain.so", EVTXPlugInKind::VST2},
        {"/vst/Gain.vst/Gain.so", EVTXPlugInKind::VST2},
        {"/vst/Gain.SO", EVTXPlugInKind::None},  // case matters
        {"/vst/libGain.so.1", EVTXPlugInKind::None},
        {"/vst/Gain.dll", EVTXPlugInKind::None},
        {"/vst/Gain", EVTXPlugInKind::None},
        {"/vst/Gain.vst3", EVTXPlugInKind::VST3},
        {"/vst/Gain.VST3", EVTXPlugInKind::None},
        {"/vst/Gain.vst3/Contents/x86_64-linux/Gain.so", EVTXPlugInKind::VST3},
        {"/vst/Gain.vst3/Contents/aarch64-linux/Gain.so", EVTXPlugInKind::VST3},
        {"/vst/Gain.vst3/Contents/x86_64-win/Gain.so", EVTXPlugInKind::VST2},
        {"/vst/Gain.vst3/Contents/Resources/Gain.so", EVTXPlugInKind::VST2},
        {"/vst/Gain.vst3/Gain.so", EVTXPlugInKind::VST2},
        {"Gain.vst3/Contents/x86_64-linux/Other.so", EVTXPlugInKind::VST3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PlugInKindOfFile(c.path), c.kind);
        EXPECT_EQ(IsVST2File(c.path), c.kind == EVTXPlugInKind::VST2);
        EXPECT_EQ(IsVST3File(c.path), c.kind == EVTXPlugInKind::VST3);
    }
}

// Containment is expected per whole path component, so /opt/vst2 is not inside /opt/vst. A folder
// contains itself, the root contains every path, and an empty path or empty folder gives false.
TEST(PlugInFiles, InsideComparesWholeComponents)
{
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
    } cases[] = {
        {"/opt/vst", "/opt/vst", true},
        {"/opt/vst/a.so", "/opt/vst", true},
        {"/opt/vst/sub/a.so", "/opt/vst", true},
        {"/opt/vst2", "/opt/vst", false},
        {"/opt/vst2/a.so", "/opt/vst", false},
        {"/opt/vs", "/opt/vst", false},
        {"/opt", "/opt/vst", false},
        {"/anything", "/", true},
        {"", "/opt/vst", false},
        {"/opt/vst", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " in " + c.folder);
        EXPECT_EQ(IsPathInsideFolder(c.path, c.folder), c.inside);
    }
    // True when any folder in the list matches, and false for an empty list.
    EXPECT_TRUE(IsPathInsideAnyFolder("/b/x.so", {"/a", "/b"}));
    EXPECT_FALSE(IsPathInsideAnyFolder("/c/x.so", {"/a", "/b"}));
    EXPECT_FALSE(IsPathInsideAnyFolder("/c/x.so", {}));
}

TEST(PlugInFiles, CanonicalPathResolvesDotsAndTrailingSeparators)
{
    // The expectation is built from CanonicalPath("/tmp") rather than a literal, so it holds
    // whatever /tmp canonicalises to. The ./ and .. parts and the trailing separator must all
    // vanish.
    EXPECT_EQ(CanonicalPath("/tmp/../tmp/./x/"), CanonicalPath("/tmp") + "/x");
    EXPECT_EQ(CanonicalPath("/"), "/");
    // An empty path is expected to come back empty.
    EXPECT_EQ(CanonicalPath(""), "");
}

TEST(PlugInFiles, ScanDateIsUtcWithUnpaddedYear)
{
    struct Case {
        std::time_t when;
        const char* text;
    } cases[] = {
        {0, "1970-01-01, 00:00:00"},
        {1709647629, "2024-03-05, 14:07:09"},
        {951782400, "2000-02-29, 00:00:00"},
        {-62135596800, "1-01-01, 00:00:00"},
    };
    // Times are formatted in UTC as year-month-day, a comma, then the time. The epoch maps to
    // midnight on its first day, and the year is not zero-padded, so the earliest case prints a
    // one-digit year.
    for (const Case& c : cases)
        EXPECT_EQ(FormatScanDate(c.when), c.text) << c.when;
}

// LowSizeWord keeps the low 32 bits of a 64-bit size as a signed VTXLong. For example, 0xFFFFFFFF
// wraps to -1 and 2^32 + 5 becomes 5.
TEST(PlugInFiles, SizeKeepsTheLow32Bits)
{
    struct Case {
        std::uint64_t size;
        VTXLong stored;
    } cases[] = {
        {0, 0},
        {123456, 123456},
        {0x7FFFFFFFu, 0x7FFFFFFF},
        {0x80000000u, static_cast<VTXLong>(0x80000000u)},
        {0xFFFFFFFFu, -1},
        {(1ull << 32) + 5, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LowSizeWord(c.size), c.stored) << c.size;
}

}  // namespace
