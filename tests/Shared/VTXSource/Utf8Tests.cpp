/*
 * Tests the conversions between UTF-8 and UTF-16 in utf8util. The strict Utf8ToWide throws
 * utf8_conversion_error on malformed input, while AnsiToWide and WideToAnsi replace bad input with
 * U+FFFD and are expected not to throw. Each converter is called both with a sized string and with
 * a zero-terminated pointer, which stops at the first zero. IsValidUtf8 is also checked with plain
 * text added before and after the bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VTXUtf8.h"

using namespace utf8util;

namespace {

// The message that every strict decoding failure in these tests is expected to carry.
const char kInvalid[] = "Invalid UTF-8 sequence found in input string.";

// Runs the conversion and returns the error it threw; fails when none.
template <class F>
utf8_conversion_error ErrorOf(F convert)
{
    // The caught error is returned by value, so the caller checks a copy; the dummy returned after
    // ADD_FAILURE only lets the caller go on running.
    try {
        convert();
    } catch (const utf8_conversion_error& e) {
        return e;
    }
    ADD_FAILURE() << "no utf8_conversion_error";
    return utf8_conversion_error("", -1, -1);
}

}  // namespace

TEST(Utf8, InvalidSequencesThrowTheInvalidSequenceError)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Covers truncated sequences, overlong forms, encoded surrogates, values above U+10FFFF and
    // lead bytes that can never start a sequence.
    const std::vector<Case> cases = {
        {"LoneContinuation", "\x80"},
        {"ContinuationAfterText", "ab\xBF"},
        {"TruncatedTwoBytes", "\xC3"},
        {"TruncatedThreeBytes", "\xE2\x82"},
        {"TruncatedFourBytes", "\xF0\x9F\x98"},
        {"TruncatedBeforeText", "\xC5" "abc"},
        {"TruncatedAfterCzech", "P\xC5\x99\xC3\xAD\xC5"},
        {"OverlongSlashTwoBytes", "\xC0\xAF"},
        {"OverlongNul", std::string("\xC0\x80", 2)},
        {"OverlongLastTwoByte", "\xC1\xBF"},
        {"OverlongThreeBytes", "\xE0\x80\xAF"},
        {"OverlongFourBytes", "\xF0\x80\x80\xAF"},
        {"HighSurrogate", "\xED\xA0\x80"},
        {"LowSurrogate", "\xED\xBF\xBF"},
        {"SurrogatePairAsCesu", "\xED\xA0\xBD\xED\xB8\x80"},
        {"AboveUnicode", "\xF4\x90\x80\x80"},
        {"LeadF5", "\xF5\x80\x80\x80"},
        {"LeadFE", "\xFE"},
        {"LeadFF", "\xFF"},
        {"FiveByteForm", "\xF8\x88\x80\x80\x80"},
        {"ContinuationMissingInMiddle", "\xE2(\xA1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool zeroTerminated : {false, true}) {
            // A case that holds a zero byte skips the pointer form, because c_str would end the
            // input at the zero before the bad bytes.
            if (zeroTerminated && c.bytes.find('\0') != std::string::npos)
                continue;
            const utf8_conversion_error e = ErrorOf([&] {
                if (zeroTerminated)
                    Utf8ToWide(c.bytes.c_str());
                else
                    Utf8ToWide(c.bytes);
            });
            EXPECT_STREQ(e.what(), kInvalid);
            // The direction Utf8ToUtf16 is checked both by name and as the number 1.
            EXPECT_EQ(e.ConversionType(), Utf8ToUtf16);
            EXPECT_EQ(e.ConversionType(), 1);
            EXPECT_EQ(e.ErrorCode(), 1113);
        }
        EXPECT_FALSE(IsValidUtf8(c.bytes));
        // Plain text of every length around the checker's eight-byte steps on
        // either side does not hide the fault.
        for (std::size_t pad = 0; pad < 18; ++pad)
            EXPECT_FALSE(IsValidUtf8(std::string(pad, 'a') + c.bytes + std::string(pad % 9, 'b'))) << pad;
        EXPECT_NO_THROW(AnsiToWide(c.bytes));  // the lenient side never throws
    }
}

TEST(Utf8, ValidTextConvertsAndComesBack)
{
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    // Each case sits at an edge of the one- to four-byte encodings or just outside the surrogate
    // range, and must convert both ways through both argument forms.
    const std::vector<Case> cases = {
        {"Ascii", "Recording Started", u"Recording Started"},
        {"Czech", "Příliš žluťoučký kůň úpěl ďábelské ódy",
         u"P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148 \u00FAp\u011Bl \u010F\u00E1belsk\u00E9 "
         u"\u00F3dy"},
        {"CzechCapitals", "ŘEŠENÍ ČÁSTI Ů", u"\u0158E\u0160EN\u00CD \u010C\u00C1STI \u016E"},
        {"Polish", "Zażółć gęślą jaźń", u"Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144"},
        {"PolishCapitals", "ŻÓŁĆ ĘŚĄŹŃ", u"\u017B\u00D3\u0141\u0106 \u0118\u015A\u0104\u0179\u0143"},
        {"LastOneByte", "\x7F", u"\x7F"},
        {"FirstTwoByte", "\xC2\x80", u"\u0080"},
        {"LastTwoByte", "\xDF\xBF", u"\u07FF"},
        {"FirstThreeByte", "\xE0\xA0\x80", u"\u0800"},
        {"BeforeSurrogates", "\xED\x9F\xBF", u"\uD7FF"},
        {"AfterSurrogates", "\xEE\x80\x80", u"\uE000"},
        {"LastThreeByte", "\xEF\xBF\xBF", u"\uFFFF"},
        {"FirstFourByte", "\xF0\x90\x80\x80", u"\U00010000"},
        {"Emoji", "\xF0\x9F\x8E\x99", u"\U0001F399"},
        {"LastCodePoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToWide(c.utf8), c.utf16);
        EXPECT_EQ(Utf8ToWide(c.utf8.c_str()), c.utf16);
        EXPECT_EQ(WideToUtf8(c.utf16), c.utf8);
        EXPECT_EQ(WideToUtf8(c.utf16.c_str()), c.utf8);
        // On valid input the lenient pair gives the same results as the strict one.
        EXPECT_EQ(AnsiToWide(c.utf8), c.utf16);
        EXPECT_EQ(WideToAnsi(c.utf16), c.utf8);
        EXPECT_TRUE(IsValidUtf8(c.utf8));
        for (std::size_t pad = 0; pad < 18; ++pad)
            EXPECT_TRUE(IsValidUtf8(std::string(pad, 'a') + c.utf8 + std::string(pad % 9, 'b'))) << pad;
    }
}

TEST(Utf8, EmptyAndNullGiveEmpty)
{
    EXPECT_EQ(Utf8ToWide(std::string()), u"");
    // A null pointer is read as empty text rather than refused.
    EXPECT_EQ(Utf8ToWide(static_cast<const char*>(nullptr)), u"");
    EXPECT_EQ(Utf8ToWide(""), u"");
    EXPECT_EQ(WideToUtf8(std::u16string()), "");
    EXPECT_EQ(WideToUtf8(static_cast<const char16_t*>(nullptr)), "");
    EXPECT_EQ(AnsiToWide(std::string()), u"");
    EXPECT_EQ(WideToAnsi(std::u16string()), "");
}

TEST(Utf8, EmbeddedZeroBytes)
{
    const std::string bytes("a\0\xC5\x99", 4);
    const std::u16string wide(u"a\0\u0159", 3);
    EXPECT_EQ(Utf8ToWide(bytes), wide);              // the byte string's own length
    EXPECT_EQ(Utf8ToWide(bytes.c_str()), u"a");      // up to the terminator
    EXPECT_EQ(WideToUtf8(wide), bytes);
    EXPECT_EQ(WideToUtf8(wide.c_str()), "a");
    EXPECT_EQ(AnsiToWide(bytes), u"a");              // the lenient ones stop at the zero
    EXPECT_EQ(WideToAnsi(wide), "a");
    // An invalid byte behind the zero is still seen by the length-taking form.
    EXPECT_THROW(Utf8ToWide(std::string("a\0\x80", 3)), utf8_conversion_error);
    EXPECT_EQ(Utf8ToWide(std::string("a\0\x80", 3).c_str()), u"a");
}

TEST(Utf8, UnpairedSurrogatesBecomeReplacementCharacters)
{
    struct Case {
        const char* name;
        std::u16string utf16;
        std::string utf8;
    };
    // Each unpaired surrogate is written as U+FFFD, three bytes in UTF-8. In TwoHighs the first
    // high unit is followed by another high unit and is replaced, while the second pairs with the
    // low unit and becomes one four-byte character.
    const std::string fffd = "\xEF\xBF\xBD";
    const std::vector<Case> cases = {
        {"LoneHigh", std::u16string(1, char16_t(0xD800)), fffd},
        {"LoneLow", std::u16string(1, char16_t(0xDC00)), fffd},
        {"HighAtEnd", u"ab" + std::u16string(1, char16_t(0xDBFF)), "ab" + fffd},
        {"HighBeforeText", std::u16string(1, char16_t(0xD83C)) + u"x", fffd + "x"},
        {"ReversedPair", std::u16string{char16_t(0xDC00), char16_t(0xD800)}, fffd + fffd},
        {"TwoHighs", std::u16string{char16_t(0xD83C), char16_t(0xD83C), char16_t(0xDF99)}, fffd + "\xF0\x9F\x8E\x99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WideToUtf8(c.utf16), c.utf8);
        EXPECT_EQ(WideToAnsi(c.utf16), c.utf8);
    }
}

TEST(Utf8, LenientAnsiSideReplacesInvalidBytes)
{
    // An invalid byte becomes one U+FFFD and decoding goes on with the next byte; a lead byte cut
    // off at the end also gives a single replacement.
    EXPECT_EQ(AnsiToWide("a\x80" "b"), u"a\uFFFDb");
    EXPECT_EQ(AnsiToWide("\xC5"), u"\uFFFD");
}

TEST(Utf8, ErrorCarriesDirectionAndCode)
{
    // Builds the error directly for the other direction, Utf16ToUtf8, whose value is 0, then
    // checks that a copy keeps the message, direction and code, and that the message can be read
    // through std::runtime_error.
    const utf8_conversion_error e(std::string("Can't get length of UTF-8 string (WideCharToMultiByte failed)."),
                                  Utf16ToUtf8, 87);
    const utf8_conversion_error copy(e);
    EXPECT_STREQ(copy.what(), "Can't get length of UTF-8 string (WideCharToMultiByte failed).");
    EXPECT_EQ(copy.ConversionType(), 0);
    EXPECT_EQ(copy.ErrorCode(), 87);
    const std::runtime_error& base = copy;
    EXPECT_STREQ(base.what(), e.what());
}
