/*
 * Tests the colour record, whose four double components (alpha, brightness, hue, saturation) may
 * each hold the unset marker. The cases check the plist output against golden text and that a line
 * form loads back equal. They check that mergeFrom takes only components set in the source while
 * copyFrom takes all four, that both refuse null or another class, and how == treats unset, NaN
 * and signed zero. Set fills all four fields so each table row states a whole colour.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AllKindsRecord.h"
#include "RecordForms.h"
#include "VTXColorCfg.h"

using namespace Veltrix;

namespace {

// A component holding this marker is left out of the written dictionary and skipped by mergeFrom.
const double kUnset = kVTXUnsetDouble;
// Used only in comparisons, to show that a NaN component never compares equal, not even to NaN.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

void Set(CVTXColorCfg& c, double a, double b, double h, double s)
{
    c.alpha = a;
    c.brightness = b;
    c.hue = h;
    c.saturation = s;
}

}  // namespace

TEST(ColorCfg, DefaultColourFileForm)
{
    CVTXColorCfg c;
    c.setDefaults();
    // Reals are written with 17 significant digits, so the default brightness 0.61 appears as
    // 0.60999999999999999 and hue 0.33 as 0.33000000000000002; the text must match byte for byte.
    const std::string golden = std::string(PlistHead()) +
                               "    <dict>\n"
                               "        <key>Alpha</key>\n"
                               "        <real>1</real>\n"
                               "        <key>Brightness</key>\n"
                               "        <real>0.60999999999999999</real>\n"
                               "        <key>Hue</key>\n"
                               "        <real>0.33000000000000002</real>\n"
                               "        <key>Saturation</key>\n"
                               "        <real>0.75</real>\n"
                               "    </dict>\n"
                               "</plist>\n";
    EXPECT_EQ(FileForm(c), golden);
}

TEST(ColorCfg, UnsetColourWritesEmptyDict)
{
    CVTXColorCfg c;
    // A freshly constructed colour has every component unset and writes nothing, and resetToUnset
    // must bring a defaulted colour back to that same state.
    EXPECT_EQ(LineForm(c), "<dict />");
    c.setDefaults();
    c.resetToUnset();
    EXPECT_EQ(LineForm(c), "<dict />");
}

TEST(ColorCfg, FullySetColourRoundTrips)
{
    CVTXColorCfg c;
    // The tiny saturation is compared exactly after loading, so the line form must keep enough
    // digits for a lossless round trip.
    Set(c, 0.5, -0.25, 359.9, 1e-7);
    CVTXColorCfg back;
    ASSERT_EQ(LoadLine(back, LineForm(c)), 0);
    EXPECT_TRUE(back == c);
    EXPECT_EQ(back.saturation, 1e-7);
}

TEST(ColorCfg, MergeTakesOnlySetComponents)
{
    struct Case {
        const char* name;
        double src[4];
        double expected[4];
    };
    // Target before each merge: 0.1, 0.2, 0.3, 0.4.
    const Case cases[] = {
        {"only alpha", {0.9, kUnset, kUnset, kUnset}, {0.9, 0.2, 0.3, 0.4}},
        {"alpha and brightness", {0.9, 0.8, kUnset, kUnset}, {0.9, 0.8, 0.3, 0.4}},
        {"only hue", {kUnset, kUnset, 0.7, kUnset}, {0.1, 0.2, 0.7, 0.4}},
        {"nothing set", {kUnset, kUnset, kUnset, kUnset}, {0.1, 0.2, 0.3, 0.4}},
        {"all set", {0.5, 0.6, 0.7, 0.8}, {0.5, 0.6, 0.7, 0.8}},
        {"minus infinity is a value", {-kUnset, kUnset, kUnset, kUnset}, {-kUnset, 0.2, 0.3, 0.4}},
    };
    // Example, row "only hue": target 0.1, 0.2, 0.3, 0.4 merged with a source whose only set
    // component is hue 0.7 gives 0.1, 0.2, 0.7, 0.4. The negated marker is not the marker, so it
    // counts as a value and overwrites alpha.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVTXColorCfg target, src;
        Set(target, 0.1, 0.2, 0.3, 0.4);
        Set(src, c.src[0], c.src[1], c.src[2], c.src[3]);
        EXPECT_EQ(target.mergeFrom(&src), 0);
        EXPECT_EQ(target.alpha, c.expected[0]);
        EXPECT_EQ(target.brightness, c.expected[1]);
        EXPECT_EQ(target.hue, c.expected[2]);
        EXPECT_EQ(target.saturation, c.expected[3]);
    }
}

TEST(ColorCfg, CopyTakesUnsetComponentsToo)
{
    CVTXColorCfg target, src;
    target.setDefaults();
    src.hue = 0.5;
    // The target's defaulted alpha, brightness and saturation become unset, so only Hue appears in
    // the written line.
    EXPECT_EQ(target.copyFrom(&src), 0);
    EXPECT_EQ(target.hue, 0.5);
    EXPECT_EQ(target.alpha, kUnset);
    EXPECT_EQ(LineForm(target), "<dict><key>Hue</key><real>0.5</real></dict>");
}

TEST(ColorCfg, OtherClassOrNullIsRefused)
{
    CVTXColorCfg target;
    target.setDefaults();
    TestChild other;
    other.value = 3;
    // Both methods return 1 for another class or null, and the comparison with a fresh default
    // colour shows the target was left untouched.
    EXPECT_EQ(target.mergeFrom(&other), 1);
    EXPECT_EQ(target.copyFrom(&other), 1);
    EXPECT_EQ(target.mergeFrom(nullptr), 1);
    EXPECT_EQ(target.copyFrom(nullptr), 1);
    CVTXColorCfg defaults;
    defaults.setDefaults();
    EXPECT_TRUE(target == defaults);
}

TEST(ColorCfg, Comparison)
{
    struct Case {
        const char* name;
        double a[4];
        double b[4];
        bool equal;
    };
    const Case cases[] = {
        {"same values", {1, 0.5, 0.25, 0}, {1, 0.5, 0.25, 0}, true},
        {"both unset", {kUnset, kUnset, kUnset, kUnset}, {kUnset, kUnset, kUnset, kUnset}, true},
        {"alpha differs", {1, 0.5, 0.25, 0}, {0.9, 0.5, 0.25, 0}, false},
        {"brightness differs", {1, 0.5, 0.25, 0}, {1, 0.4, 0.25, 0}, false},
        {"hue differs", {1, 0.5, 0.25, 0}, {1, 0.5, 0.2, 0}, false},
        {"saturation differs", {1, 0.5, 0.25, 0}, {1, 0.5, 0.25, 0.1}, false},
        {"unset against set", {kUnset, 0.5, 0.25, 0}, {1, 0.5, 0.25, 0}, false},
        {"NaN on both sides", {kNaN, 0.5, 0.25, 0}, {kNaN, 0.5, 0.25, 0}, false},
        {"NaN on one side", {1, 0.5, kNaN, 0}, {1, 0.5, 0.25, 0}, false},
        {"minus zero equals zero", {1, 0.5, 0.25, -0.0}, {1, 0.5, 0.25, 0.0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVTXColorCfg x, y;
        Set(x, c.a[0], c.a[1], c.a[2], c.a[3]);
        Set(y, c.b[0], c.b[1], c.b[2], c.b[3]);
        // Each row is checked both ways round and through !=, so == must be symmetric and != its
        // exact negation.
        EXPECT_EQ(x == y, c.equal);
        EXPECT_EQ(y == x, c.equal);
        EXPECT_EQ(x != y, !c.equal);
    }
}
