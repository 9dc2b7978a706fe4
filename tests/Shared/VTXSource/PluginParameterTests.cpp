/*
 * Tests the conversions between a parameter's plain value and its normalised position in 0..1 for
 * each curve kind, and CVTXPluginParameter's constructors, copying constructors and setters that
 * keep the two forms together. Expected values are compared exactly, so each one is the exact
 * floating-point result of its formula, including last-place errors. The cases use kind 4 as
 * logarithmic, 6 as square law, 1 as rounded to whole values, and 0, 2, 3 and 5 as linear. Kinds 7
 * and -1 appear only in the unit-range sweep.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "VTXPluginParameter.h"

using namespace Veltrix;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Chooses which of the two conversion functions a case calls.
enum Direction { ToValue, ToNormalized };

// curve is the kind number; minimum and maximum are the plain range's bounds.
struct ConversionCase {
    Direction direction;
    double input;
    int curve;
    double minimum;
    double maximum;
    double expected;  // compared exactly
};

}  // namespace

TEST(ParameterConversion, PlainAndNormalisedByCurveKind)
{
    // Worked numbers: 632.4555… is the square root of 20 × 20000, the ratio midpoint of 20..20000,
    // giving 0.5 plus one last-place error. 2000 is two of the three decades, giving 2/3. Square
    // law: 25 of 0..100 is 0.5 because 0.5² × 100 = 25, and 0.5 in -60..0 gives -60 + 0.25 × 60 =
    // -45. Integer: 3.4 rounds to 3, giving 0.3, and 3.5 rounds to 4, giving 0.4. Linear: 0 in
    // -120..12 is 120/132, and 0.25 gives -120 + 0.25 × 132 = -87.
    const std::vector<ConversionCase> cases = {
        // Logarithmic: equal ratios, exactly the maximum at 1 but not the minimum at 0.
        {ToNormalized, 632.4555320336759, 4, 20, 20000, 0.5000000000000001},
        {ToValue, 0.5, 4, 20, 20000, 632.4555320336755},
        {ToValue, 1, 4, 20, 20000, 20000},
        {ToValue, 0, 4, 20, 20000, 19.999999999999996},
        {ToNormalized, 2000, 4, 20, 20000, 0.6666666666666667},
        {ToNormalized, 10, 4, 20, 20000, 0},
        {ToNormalized, 40000, 4, 20, 20000, 1},
        {ToNormalized, 0, 4, 20, 20000, 0},
        // Square law.
        {ToNormalized, 25, 6, 0, 100, 0.5},
        {ToValue, 0.5, 6, 0, 100, 25},
        {ToValue, 0.5, 6, -60, 0, -45},
        // Integer: the normalised position of the nearest whole value, halves away from zero.
        {ToNormalized, 3.4, 1, 0, 10, 0.3},
        {ToNormalized, 3.5, 1, 0, 10, 0.4},
        {ToValue, 0.34, 1, 0, 10, 3},
        {ToValue, 0.35, 1, 0, 10, 4},
        {ToValue, 0.375, 1, -10, 10, -3},
        {ToValue, 0.625, 1, -10, 10, 3},
        {ToNormalized, -2.5, 1, -10, 10, 0.35},
        {ToNormalized, 2.5, 1, -10, 10, 0.65},
        {ToNormalized, 7, 1, 5, 5, 0},
        {ToValue, 0, 1, -1, 8, -1},  // the router's "Target Chain Id"
        // Linear kinds (0, 2, 3 and 5 alike): the plain value is limited to the range.
        {ToNormalized, 0, 0, -120, 12, 0.9090909090909091},
        {ToValue, 0.25, 0, -120, 12, -87},
        {ToNormalized, 20, 0, -120, 12, 1},
        {ToNormalized, -200, 0, -120, 12, 0},
        {ToNormalized, 5, 0, 5, 5, 0},
        {ToValue, 0.7, 0, 5, 5, 5},
        {ToValue, 0.5, 3, 0, 2, 1},
        {ToValue, 0.25, 3, 0, 3, 0.75},  // kind 3 is not rounded here
        {ToNormalized, 2, 3, 0, 2, 1},
        {ToValue, 0.5, 5, 0, 10, 5},
        {ToNormalized, -1, 5, 0, 10, 0},
        {ToValue, 0.5, 2, 0, 10, 5},
        // The normalised value is not limited when turned into a plain value.
        {ToValue, 1.5, 0, 0, 10, 15},
        {ToValue, -0.5, 1, 0, 10, -5},
        // Undefined formulas give 0, never NaN, and results stay within 0..1.
        {ToNormalized, -1, 6, 0, 100, 0},
        {ToNormalized, 400, 6, 0, 100, 1},
        {ToNormalized, 3, 6, 3, 3, 0},
        {ToNormalized, -5, 4, 20, 20000, 0},
        {ToNormalized, 50, 4, 20, 20, 0},
        {ToNormalized, kNaN, 0, 0, 10, 0},
        {ToNormalized, kNaN, 1, 0, 10, 0},
        {ToNormalized, kNaN, 4, 20, 20000, 0},
        {ToNormalized, kInf, 0, 0, 10, 1},
        {ToNormalized, -5, 1, -0.6, 2, 0},  // the nearest whole value lies below the range
        {ToValue, kNaN, 0, 2, 10, 2},
        {ToValue, kNaN, 4, 20, 20000, 19.999999999999996},
        // A logarithmic kind without positive bounds is a straight line.
        {ToNormalized, 5, 4, 0, 10, 0.5},
        {ToValue, 0.5, 4, -10, 10, 0},
        // Whole values beyond 32 bits are held at the ends.
        {ToValue, 1, 1, 0, 1e12, 2147483647},
        {ToValue, 1, 1, 0, -1e12, -2147483648.0},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.direction == ToValue ? "NormalizedToValue(" : "ValueToNormalized(")
                                        << c.input << ", " << c.curve << ", " << c.minimum << ", " << c.maximum
                                        << ")");
        // The trace printed above names the function and arguments, so a failing case can be found
        // without an index.
        const double got = c.direction == ToValue ? NormalizedToValue(c.input, c.curve, c.minimum, c.maximum)
                                                  : ValueToNormalized(c.input, c.curve, c.minimum, c.maximum);
        EXPECT_EQ(got, c.expected);
    }
}

// Sweeps every kind, including unknown ones, over reversed ranges (10..0), empty ranges (3..3,
// 0..0), infinities and NaN. The check is written so that a NaN result fails both comparisons.
TEST(ParameterConversion, NormalisedResultsNeverLeaveTheUnitRange)
{
    const std::vector<double> values = {-kInf, -1e300, -20, -1, -0.5, 0, 1e-300, 0.5, 1, 2, 19, 20, 1000,
                                        20000, 1e300, kInf, kNaN};
    const std::vector<int> curves = {0, 1, 2, 3, 4, 5, 6, 7, -1};
    const std::vector<std::pair<double, double>> ranges = {{0, 1}, {20, 20000}, {-60, 0}, {3, 3}, {0, 0},
                                                           {-1, 8}, {10, 0}, {-5, -1}};
    for (int curve : curves)
        for (const auto& range : ranges)
            for (double v : values) {
                const double n = ValueToNormalized(v, curve, range.first, range.second);
                EXPECT_TRUE(n >= 0.0 && n <= 1.0) << "curve " << curve << " range " << range.first << ".."
                                                  << range.second << " value " << v << " gave " << n;
            }
}

// The checks show the eighth constructor argument is the curve kind, the tenth the group and the
// eleventh sets flag.
TEST(PluginParameter, ConstructorsDeriveTheNormalisedValues)
{
    const CVTXPluginParameter gain(7, "Gain", std::vector<std::string>{"dB"}, -120, 12, 0.5, 0, 0, false, 2, true);
    EXPECT_EQ(gain.id, 7);
    EXPECT_EQ(gain.value, 0);
    EXPECT_EQ(gain.defaultValue, 0);
    // The default 0 in -120..12 lies 120/132 of the way up, and value and default share it.
    EXPECT_EQ(gain.normalizedValue, 0.9090909090909091);
    EXPECT_EQ(gain.normalizedDefault, 0.9090909090909091);
    EXPECT_EQ(gain.step, 0.5);
    EXPECT_EQ(gain.group, 2);
    EXPECT_TRUE(gain.flag);
    EXPECT_FALSE(gain.readOnly);

    // A default outside the range is kept as given; the normalised ones are limited.
    const CVTXPluginParameter above(1, "Level", std::vector<std::string>{}, 0, 10, 1, 15, 0, true, 0, false);
    EXPECT_EQ(above.value, 15);
    EXPECT_EQ(above.defaultValue, 15);
    EXPECT_EQ(above.normalizedValue, 1);
    EXPECT_EQ(above.normalizedDefault, 1);
    EXPECT_TRUE(above.valueNames.empty());

    // The cross-point router's routing parameter, with its single empty label.
    const CVTXPluginParameter target(0, "Target Chain Id", std::string(), -1, 8, 1, -1, 1, false, 0, true);
    EXPECT_EQ(target.valueNames, std::vector<std::string>{""});
    EXPECT_EQ(target.value, -1);
    EXPECT_EQ(target.normalizedValue, 0);
    EXPECT_EQ(target.name, "Target Chain Id");
}

// Copying under a new id rounds kind 3 values to whole numbers as the cases list, e.g. 1.6 becomes
// 2. Kinds 0 and 1 copy the value unchanged.
TEST(PluginParameter, CopiesUnderANewIdRoundListValues)
{
    struct Case {
        int curve;
        double value;
        double expected;
    };
    const std::vector<Case> cases = {
        {3, 1.6, 2}, {3, 2.6, 3}, {3, -1.7, -1}, {3, -2.5, -2}, {3, 1.4, 1}, {0, 1.6, 1.6}, {1, 1.6, 1.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "curve " << c.curve << " value " << c.value);
        CVTXPluginParameter original(4, "Mode", std::vector<std::string>{"a", "b", "c"}, -3, 3, 1, 0, c.curve, false,
                                     1, false);
        original.SetValue(c.value);
        const double normalized = original.normalizedValue;

        const CVTXPluginParameter copy(11, original);
        EXPECT_EQ(copy.id, 11);
        EXPECT_EQ(copy.value, c.expected);
        // The copy takes the original's normalised value even when its plain value was rounded.
        EXPECT_EQ(copy.normalizedValue, normalized);  // not recomputed
        EXPECT_EQ(copy.name, "Mode");
        EXPECT_EQ(copy.valueNames, original.valueNames);

        // The prefix is joined with no separator, so "Ch 2 " and "Mode" make "Ch 2 Mode".
        const CVTXPluginParameter named(12, "Ch 2 ", original);
        EXPECT_EQ(named.id, 12);
        EXPECT_EQ(named.name, "Ch 2 Mode");
        EXPECT_EQ(named.value, c.expected);
        // Copying leaves the original's id unchanged.
        EXPECT_EQ(original.id, 4);
    }
}

TEST(PluginParameter, SettersKeepBothFormsInStep)
{
    CVTXPluginParameter p(0, "Level", std::vector<std::string>{}, 0, 10, 0, 5, 0, false, 0, false);
    // The plain value keeps 12 beyond the maximum 10, while the normalised one is limited to 1.
    p.SetValue(12);  // kept as given
    EXPECT_EQ(p.value, 12);
    EXPECT_EQ(p.normalizedValue, 1);
    p.SetNormalized(0.25);
    EXPECT_EQ(p.value, 2.5);
    EXPECT_EQ(p.normalizedValue, 0.25);
    // SetNormalized limits its input first: 1.5 becomes 1, giving 10. NaN becomes 0, giving the
    // minimum 0.
    p.SetNormalized(1.5);
    EXPECT_EQ(p.normalizedValue, 1);
    EXPECT_EQ(p.value, 10);
    p.SetNormalized(kNaN);
    EXPECT_EQ(p.normalizedValue, 0);
    EXPECT_EQ(p.value, 0);
    // A NaN plain value also leaves the normalised value at 0.
    p.SetValue(kNaN);
    EXPECT_EQ(p.normalizedValue, 0);

    // Integer kind: the normalised value stays as given, the plain one is whole.
    CVTXPluginParameter steps(0, "Steps", std::vector<std::string>{}, 0, 10, 1, 0, 1, false, 0, false);
    // 0.35 of 0..10 is 3.5, rounded away from zero to 4, while the normalised value keeps 0.35
    // rather than snapping to 0.4.
    steps.SetNormalized(0.35);
    EXPECT_EQ(steps.value, 4);
    EXPECT_EQ(steps.normalizedValue, 0.35);
}

TEST(PluginParameter, ZeroAtMinimumKindStoresExactZero)
{
    // Kind 5 from -60 to 0: the normalised value 0 gives the minimum -60.
    CVTXPluginParameter p(0, "Send", std::vector<std::string>{}, -60, 0, 0, -60, 5, false, 0, false);
    p.SetNormalized(0);
    EXPECT_EQ(p.value, -60);
    EXPECT_EQ(p.normalizedValue, 0);
    EXPECT_FALSE(std::signbit(p.normalizedValue));
    // A negative zero is stored as positive zero, so the sign bit stays clear.
    p.SetNormalized(-0.0);
    EXPECT_FALSE(std::signbit(p.normalizedValue));
    // Halfway is linear, giving -60 + 0.5 × 60 = -30.
    p.SetNormalized(0.5);
    EXPECT_EQ(p.value, -30);
    EXPECT_EQ(p.normalizedValue, 0.5);

    // With an empty range every normalised value gives the minimum.
    CVTXPluginParameter empty(0, "Fixed", std::vector<std::string>{}, 3, 3, 0, 3, 5, false, 0, false);
    for (double n : {0.0, 0.3, 1.0}) {
        empty.SetNormalized(n);
        EXPECT_EQ(empty.normalizedValue, 0);
        EXPECT_EQ(empty.value, 3);
    }
    // Other linear kinds keep the normalised value even then.
    CVTXPluginParameter linear(0, "Fixed", std::vector<std::string>{}, 3, 3, 0, 3, 0, false, 0, false);
    // Kind 0 with the same empty range keeps 0.3, where kind 5 forced it to 0.
    linear.SetNormalized(0.3);
    EXPECT_EQ(linear.normalizedValue, 0.3);
}
