/*
 * Checks the text helpers from VTXTimeText.h against fixed tables: durations as hours, minutes and
 * seconds with and without a fraction, splitting seconds into parts, UTC and local time stamps,
 * float printing and parsing, decimal rounding, four-character codes, single-bit masks and
 * placeholder replacement. Each table test loops over its cases under SCOPED_TRACE, so a failing
 * row names its input. The time stamp checks run under ScopedTimeZone, which changes the process
 * environment for the length of one test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "VTXTimeText.h"

using namespace Veltrix;

namespace {

// Non-finite inputs shared by the duration and split tables, where both are expected to read as
// zero.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Sets the time zone for one test and puts the old one back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz)
    {
        // The old value is copied into m_old at once, because the pointer from getenv may not stay
        // valid after setenv changes the environment.
        const char* old = std::getenv("TZ");
        m_hadOld = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", tz, 1);
        // tzset makes the C library read TZ again; without it local time could still follow the
        // earlier zone.
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_hadOld)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Tells the destructor whether to put the saved value back or to remove TZ entirely.
    bool m_hadOld = false;
    std::string m_old;
};

// Builds a broken-down time from calendar numbers: tm_year counts from 1900 and tm_mon from 0, so
// Date(2026, 3, 5, 9, 7) stores 126 and 2, and seconds and all other fields stay zero.
std::tm Date(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return t;
}

}  // namespace

TEST(TimeText, Durations)
{
    struct Case {
        double seconds;
        const char* text;
    };
    // Whole seconds are cut, not rounded: 3723.9 keeps 3723, which is 1 hour (3600), 2 minutes
    // (120) and 3 seconds, giving 01:02:03. Hours do not wrap at 24 and grow past two digits. The
    // 1e30 row is held at the unsigned 64-bit maximum: 5124095576030431 hours times 3600 plus 15
    // seconds is 18446744073709551615.
    const std::vector<Case> cases = {
        {0, "00:00:00"},
        {0.999, "00:00:00"},
        {59.999, "00:00:59"},
        {60, "00:01:00"},
        {3599.5, "00:59:59"},
        {3600, "01:00:00"},
        {3723.9, "01:02:03"},
        {86399, "23:59:59"},
        {360000, "100:00:00"},
        {4294967296.0, "1193046:28:16"},  // past 32 bits
        {1e12, "277777777:46:40"},
        {1e30, "5124095576030431:00:15"},  // held at 64 bits
        // Negative, unset (+infinity) and NaN durations read as none.
        {-0.5, "00:00:00"},
        {-3723, "00:00:00"},
        {-kInf, "00:00:00"},
        {kInf, "00:00:00"},
        {kNaN, "00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(FormatDurationHMS(c.seconds), c.text);
    }
}

TEST(TimeText, DurationsWithFraction)
{
    struct Case {
        double milliseconds;
        int digits;
        const char* text;
    };
    // The fraction is the millisecond part cut to the digit count, not rounded: 456 ms gives ,4
    // with one digit and ,45 with two, and 59999.99999999999 ms stays below the next minute. The
    // 1e16 row is 1e13 seconds, which is 2777777777 hours with 2800 seconds, or 46:40, left over.
    const std::vector<Case> cases = {
        {3723456, 1, "01:02:03,4"},
        {3723456, 2, "01:02:03,45"},
        {3723456, 3, "01:02:03,456"},
        {3723456.9, 3, "01:02:03,456"},
        {0, 2, "00:00:00,00"},
        {5, 1, "00:00:00,0"},
        {5, 2, "00:00:00,00"},
        {5, 3, "00:00:00,005"},
        {59999.99999999999, 3, "00:00:59,999"},
        {360000000, 2, "100:00:00,00"},
        {1e16, 3, "2777777777:46:40,000"},
        {-1, 3, "00:00:00,000"},
        {kInf, 1, "00:00:00,0"},
        // Digit counts outside 1..3 are held to that range.
        {3723456, 0, "01:02:03,4"},
        {3723456, 7, "01:02:03,456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.milliseconds << " ms, " << c.digits << " digits");
        EXPECT_EQ(FormatTimeWithFraction(c.milliseconds, c.digits), c.text);
    }
}

TEST(TimeText, SplitSeconds)
{
    struct Case {
        double seconds;
        std::int32_t h, m, s, ms;
    };
    const std::int32_t maxHours = std::numeric_limits<std::int32_t>::max();
    // Milliseconds come from the fraction, so 360000.25 gives 250, and negative or non-finite
    // input sets all four parts to zero.
    const std::vector<Case> cases = {
        {3723.456, 1, 2, 3, 456},
        {0, 0, 0, 0, 0},
        {59.999, 0, 0, 59, 999},
        {3600, 1, 0, 0, 0},
        {360000.25, 100, 0, 0, 250},
        {-1.5, 0, 0, 0, 0},
        {kNaN, 0, 0, 0, 0},
        {kInf, 0, 0, 0, 0},
        {1e20, maxHours, 59, 59, 0},  // held so the hours fit 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // Each output starts at -7, so a case that leaves any part unwritten fails.
        std::int32_t h = -7, m = -7, s = -7, ms = -7;
        SplitSeconds(c.seconds, h, m, s, ms);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(ms, c.ms);
    }
}

TEST(TimeText, TimeStamps)
{
    const std::time_t when = 1797062703;  // 2026-12-12 08:05:03 UTC
    // The POSIX zone string CET-1 lies one hour east of UTC, so the local stamp reads one hour
    // later than the UTC stamp for the same instant.
    ScopedTimeZone zone("CET-1");
    EXPECT_EQ(FormatUtcTimeStamp(when), "2026-12-12T08:05:03Z");
    // The local form uses underscores inside the date and inside the time, with a spaced dash
    // between the two.
    EXPECT_EQ(FormatLocalTimeStamp(when), "2026_12_12 - 09_05_03");

    // The overloads without an argument use the current time, so only the length and the fixed
    // separator positions are checked.
    const std::string now = FormatUtcTimeStamp();
    ASSERT_EQ(now.size(), 20u);
    EXPECT_EQ(now[4], '-');
    EXPECT_EQ(now[10], 'T');
    EXPECT_EQ(now.back(), 'Z');
    EXPECT_EQ(FormatLocalTimeStamp().size(), 21u);
}

TEST(NumberText, FloatTexts)
{
    // FloatToText writes the float's stored binary value rather than the shortest decimal, so 0.1f
    // shows its error, while whole values print with no decimal point.
    EXPECT_EQ(FloatToText(0.1f), "0.10000000149011611938");
    EXPECT_EQ(FloatToText(1.0f), "1");
    EXPECT_EQ(FloatToText(-2.5f), "-2.5");

    struct Case {
        const char* text;
        float value;
    };
    // ParseFloat skips leading white space, ignores text after the number and returns -2 when no
    // number starts the text, so the -2 row looks the same as a failed parse.
    const std::vector<Case> cases = {
        {"abc", -2.0f}, {"", -2.0f},      {" 1.5kg", 1.5f}, {"-3.25", -3.25f},
        {"1e3", 1000},  {"\t 42 ", 42.0f}, {"-2", -2.0f},    {"kg1.5", -2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseFloat(c.text), c.value);
    }
    float v = 0;
    // FromString reports success as a bool and, like ParseFloat, leaves trailing text unread, but
    // it refuses text that has no leading number.
    EXPECT_TRUE(FromString(v, "  7.25 rest", std::dec));
    EXPECT_EQ(v, 7.25f);
    EXPECT_FALSE(FromString(v, "rest", std::dec));
}

TEST(NumberText, RoundToDecimals)
{
    struct Case {
        float value;
        int digits;
        float rounded;
        std::int64_t scaled;
    };
    // RoundToDecimals rounds the float in place, with halves going away from zero, and returns the
    // rounded value times ten to the digit count: 1.25 at one digit becomes 1.3 and returns 13.
    const std::vector<Case> cases = {
        {1.25f, 1, 1.3f, 13},
        // Halves of negative values go away from zero as well.
        {-1.25f, 1, -1.3f, -13},
        {-1.27f, 1, -1.3f, -13},
        {-1.21f, 1, -1.2f, -12},
        {1.234f, 2, 1.23f, 123},
        {2.5f, 0, 3.0f, 3},
        {-2.5f, 0, -3.0f, -3},
        {0.0f, 3, 0.0f, 0},
        {7.5f, -2, 8.0f, 8},  // negative digit counts count as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " to " << c.digits);
        float v = c.value;
        EXPECT_EQ(RoundToDecimals(v, c.digits), c.scaled);
        EXPECT_FLOAT_EQ(v, c.rounded);
    }
    // RoundValuesToDecimals gives each element the same rounding; 0.04 at one digit falls to zero.
    std::vector<float> list = {1.25f, -1.25f, 0.04f};
    RoundValuesToDecimals(list, 1);
    EXPECT_FLOAT_EQ(list[0], 1.3f);
    EXPECT_FLOAT_EQ(list[1], -1.3f);
    EXPECT_FLOAT_EQ(list[2], 0.0f);
}

TEST(NumberText, FourCharacterCodes)
{
    // FourCCFromText puts the first character in the lowest byte and fills missing characters with
    // one fixed byte, which the empty text shows four times. Characters past the fourth are
    // dropped, and a high byte stays unsigned.
    EXPECT_EQ(FourCCFromText("ab"), 0x78786261u);
    EXPECT_EQ(FourCCFromText(""), 0x78787878u);
    EXPECT_EQ(FourCCFromText("abcd"), 0x64636261u);
    EXPECT_EQ(FourCCFromText("abcdef"), 0x64636261u);
    EXPECT_EQ(FourCCFromText("\xFF"), 0x787878FFu);
    // FourCCToText reads from the highest byte down and stops at the first zero byte, so a zero
    // top byte gives empty text.
    EXPECT_EQ(FourCCToText(0x61626364u), "abcd");
    EXPECT_EQ(FourCCToText(0x61620000u), "ab");
    EXPECT_EQ(FourCCToText(0x00616263u), "");
    EXPECT_EQ(FourCCToText(0u), "");
    // The two are not inverses of each other.
    EXPECT_EQ(FourCCToText(FourCCFromText("abcd")), "dcba");
}

TEST(NumberText, BitMask)
{
    // BitMask64 gives one shifted left by n for n from 0 to 63, treats a negative n as 0, and
    // returns 0 for 64 and above instead of shifting out of range.
    EXPECT_EQ(BitMask64(0), 1u);
    EXPECT_EQ(BitMask64(-3), 1u);
    EXPECT_EQ(BitMask64(1), 2u);
    EXPECT_EQ(BitMask64(15), 0x8000u);
    EXPECT_EQ(BitMask64(63), 0x8000000000000000u);
    EXPECT_EQ(BitMask64(64), 0u);
    EXPECT_EQ(BitMask64(1000), 0u);
    EXPECT_EQ(BitMask64(16) - 1, 0xFFFFu);  // the low n bits of a speaker arrangement
}

TEST(Placeholders, ReplacedInListOrderWithoutSecondPass)
{
    struct Case {
        const char* name;
        PlaceholderList list;
        std::string text;
        std::string result;
    };
    // Pairs are applied in list order, each replacing every match in the current text. Inserted
    // text is not searched again by the same pair, but later pairs do see it, so A to B and then B
    // to C turns AB into CC. Matching is case sensitive and an empty placeholder is skipped.
    const std::vector<Case> cases = {
        {"NoSecondPass", {{"%un%", "a%un%b"}}, "x%un%y", "xa%un%by"},
        {"EveryOccurrence", {{"%js%", "12"}}, "%js%/%js%%js%", "12/1212"},
        {"LaterPairsSeeEarlierResults", {{"A", "B"}, {"B", "C"}}, "AB", "CC"},
        {"CaseSensitive", {{"%UN%", "x"}}, "%un%", "%un%"},
        {"EmptyReplacement", {{"%un%", ""}}, "a%un%%un%b", "ab"},
        {"NoMatch", {{"%un%", "x"}}, "plain", "plain"},
        {"EmptyPlaceholderIgnored", {{"", "x"}, {"a", "b"}}, "aa", "bb"},
        {"EmptyList", {}, "%un%", "%un%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReplacePlaceholders(c.list, c.text), c.result);
    }
}

TEST(Placeholders, DatePairs)
{
    PlaceholderList list = {{"%un%", "clerk"}};
    // BuildDatePlaceholders appends six pairs after those already in the list and pads month, day,
    // hour and minute to two digits.
    BuildDatePlaceholders(list, Date(2026, 3, 5, 9, 7));
    // The four-digit year comes before the two-digit one; with list-order replacement the other
    // order would turn %RRRR into 26RR.
    const PlaceholderList expected = {{"%un%", "clerk"}, {"%RRRR", "2026"}, {"%RR", "26"}, {"%MM", "03"},
                                      {"%DD", "05"},     {"%hh", "09"},     {"%mm", "07"}};
    EXPECT_EQ(list, expected);
    EXPECT_EQ(ReplacePlaceholders(list, "%RRRR_%RR"), "2026_26");
    EXPECT_EQ(ReplacePlaceholders(list, "%un%/%RRRR/%MM/%DD %hh-%mm"), "clerk/2026/03/05 09-07");

    struct Case {
        int year;
        const char* full;
        const char* shortYear;
    };
    // Years with other than four digits, negative ones included, are written in full for both the
    // long and the short form.
    for (const Case& c : std::vector<Case>{{999, "999", "999"}, {10000, "10000", "10000"}, {-5, "-5", "-5"}}) {
        PlaceholderList years;
        BuildDatePlaceholders(years, Date(c.year, 1, 1, 0, 0));
        EXPECT_EQ(years[0].second, c.full);
        EXPECT_EQ(years[1].second, c.shortYear);
    }

    PlaceholderList now;
    // The overload without a date uses the current time, so only the count and the names are
    // checked.
    BuildDatePlaceholders(now);
    ASSERT_EQ(now.size(), 6u);
    EXPECT_EQ(now[0].first, "%RRRR");
    EXPECT_EQ(now[5].first, "%mm");
}
