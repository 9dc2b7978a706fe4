/*
 * Pins down the one-line plist text written for each member kind of AllKindsRecord, and the rules
 * applied when that text is read back. WriteForms sets one member on a fresh record and compares
 * the ToLine output with an exact string. ReadRules places a body inside a dict and loads it into
 * a record pre-filled with known values. It then checks the status, the single stderr line on
 * failure, and which members changed. Round-trip tests, long-pair entries and the Base64 helpers
 * cover the remaining encoding paths.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include <tinyxml.h>

#include "AllKindsRecord.h"
#include "StderrCapture.h"

using namespace Veltrix;

namespace {

// One write case: set changes a fresh record, and expected is the exact one-line text.
struct WriteCase {
    const char* name;
    std::function<void(AllKindsRecord&)> set;
    const char* expected;
};

class WriteForms : public testing::TestWithParam<WriteCase> {};

// A fresh record writes nothing for unset members, so only what the case sets appears in the text.
TEST_P(WriteForms, OneLineTextOfEachKind)
{
    AllKindsRecord r;
    GetParam().set(r);
    EXPECT_EQ(ToLine(r), GetParam().expected);
}

// Positive infinity. The cases show that as a single double it counts as unset and is omitted,
// while negative infinity and NaN are written as values.
const double kInf = std::numeric_limits<double>::infinity();

// Single unset values are omitted, but inside arrays they are written out, for example -2147483648
// and inf. Floats print with up to nine significant digits and doubles with up to seventeen. Text
// escapes markup characters and newline as references, data is Base64, and an indeterminate
// tribool in an array becomes false. Map entries with unset or empty values are dropped, as are
// null objects. Numbered keys sort by number and are padded to three characters with the sign
// counted, so -1 becomes -01.
INSTANTIATE_TEST_SUITE_P(
    Kinds, WriteForms,
    testing::Values(
        WriteCase{"integer", [](AllKindsRecord& r) { r.i = 5; }, "<dict><key>Integer</key><integer>5</integer></dict>"},
        WriteCase{"negative", [](AllKindsRecord& r) { r.i = -7; }, "<dict><key>Integer</key><integer>-7</integer></dict>"},
        WriteCase{"unsetInteger", [](AllKindsRecord& r) { r.i = kVTXUnsetLong; }, "<dict />"},
        WriteCase{"float", [](AllKindsRecord& r) { r.f = 0.1f; }, "<dict><key>Float</key><real>0.100000001</real></dict>"},
        WriteCase{"floatBig", [](AllKindsRecord& r) { r.f = 1e10f; }, "<dict><key>Float</key><real>1e+10</real></dict>"},
        WriteCase{"double", [](AllKindsRecord& r) { r.d = 0.1; }, "<dict><key>Double</key><real>0.10000000000000001</real></dict>"},
        WriteCase{"doubleWhole", [](AllKindsRecord& r) { r.d = 48000; }, "<dict><key>Double</key><real>48000</real></dict>"},
        WriteCase{"minusInf", [](AllKindsRecord& r) { r.d = -kInf; }, "<dict><key>Double</key><real>-inf</real></dict>"},
        WriteCase{"plusInfIsUnset", [](AllKindsRecord& r) { r.d = kInf; r.f = kVTXUnsetFloat; }, "<dict />"},
        WriteCase{"nan", [](AllKindsRecord& r) { r.d = std::nan(""); }, "<dict><key>Double</key><real>nan</real></dict>"},
        WriteCase{"string", [](AllKindsRecord& r) { r.s = "Jednací síň"; }, "<dict><key>String</key><string>Jednací síň</string></dict>"},
        WriteCase{"escaped", [](AllKindsRecord& r) { r.s = "a<b & 'c' \"d\"\n"; },
                  "<dict><key>String</key><string>a&lt;b &amp; &apos;c&apos; &quot;d&quot;&#x0A;</string></dict>"},
        WriteCase{"charRefKept", [](AllKindsRecord& r) { r.s = "&#x41;"; }, "<dict><key>String</key><string>&amp;#x41;</string></dict>"},
        WriteCase{"true", [](AllKindsRecord& r) { r.t = true; }, "<dict><key>Tribool</key><true /></dict>"},
        WriteCase{"false", [](AllKindsRecord& r) { r.t = false; }, "<dict><key>Tribool</key><false /></dict>"},
        WriteCase{"child", [](AllKindsRecord& r) { r.child = MakeChild("a", 1); },
                  "<dict><key>Child</key><dict><key>Name</key><string>a</string><key>Value</key><integer>1</integer></dict></dict>"},
        WriteCase{"emptyChild", [](AllKindsRecord& r) { r.child.reset(new TestChild()); }, "<dict><key>Child</key><dict /></dict>"},
        WriteCase{"bytes", [](AllKindsRecord& r) { r.bytes = {0, char(0xFF)}; }, "<dict><key>Bytes</key><data>AP8=</data></dict>"},
        WriteCase{"longs", [](AllKindsRecord& r) { r.longs = {1, kVTXUnsetLong}; },
                  "<dict><key>Longs</key><array><integer>1</integer><integer>-2147483648</integer></array></dict>"},
        WriteCase{"floats", [](AllKindsRecord& r) { r.floats = {0.5f, kVTXUnsetFloat}; },
                  "<dict><key>Floats</key><array><real>0.5</real><real>inf</real></array></dict>"},
        WriteCase{"doubles", [](AllKindsRecord& r) { r.doubles = {1.0, 1.0}; },
                  "<dict><key>Doubles</key><array><real>1</real><real>1</real></array></dict>"},
        WriteCase{"strings", [](AllKindsRecord& r) { r.strings = {"x", ""}; },
                  "<dict><key>Strings</key><array><string>x</string><string /></array></dict>"},
        WriteCase{"objects", [](AllKindsRecord& r) { r.objects = {MakeChild("", 2), nullptr}; },
                  "<dict><key>Objects</key><array><dict><key>Value</key><integer>2</integer></dict></array></dict>"},
        WriteCase{"tribools", [](AllKindsRecord& r) { r.tribools = {true, boost::logic::indeterminate, false}; },
                  "<dict><key>Tribools</key><array><true /><false /><false /></array></dict>"},
        WriteCase{"longToLong", [](AllKindsRecord& r) { r.longToLong = {{1, 1}, {2, 0}, {4, 2}}; },
                  "<dict><key>LongToLong</key><dict><key>1</key><integer>1</integer><key>2</key><integer>0</integer><key>4</key><integer>2</integer></dict></dict>"},
        WriteCase{"longToLongAllUnset", [](AllKindsRecord& r) { r.longToLong = {{1, kVTXUnsetLong}}; },
                  "<dict><key>LongToLong</key><dict /></dict>"},
        WriteCase{"longToString", [](AllKindsRecord& r) { r.longToString = {{-1, "m"}, {3, ""}}; },
                  "<dict><key>LongToString</key><dict><key>-1</key><string>m</string></dict></dict>"},
        WriteCase{"numbered", [](AllKindsRecord& r) { r.numbered = {{1, MakeChild("a", kVTXUnsetLong)}, {12, MakeChild("b", kVTXUnsetLong)}, {1000, MakeChild("c", kVTXUnsetLong)}, {-1, MakeChild("d", kVTXUnsetLong)}}; },
                  "<dict><key>Numbered -01</key><dict><key>Name</key><string>d</string></dict>"
                  "<key>Numbered 001</key><dict><key>Name</key><string>a</string></dict>"
                  "<key>Numbered 012</key><dict><key>Name</key><string>b</string></dict>"
                  "<key>Numbered 1000</key><dict><key>Name</key><string>c</string></dict></dict>"},
        WriteCase{"stringToLong", [](AllKindsRecord& r) { r.stringToLong = {{"b", 2}, {"a", 1}}; },
                  "<dict><key>StringToLong</key><dict><key>a</key><integer>1</integer><key>b</key><integer>2</integer></dict></dict>"},
        WriteCase{"stringToObject", [](AllKindsRecord& r) { r.stringToObject = {{"k", MakeChild("", 3)}, {"none", nullptr}}; },
                  "<dict><key>StringToObject</key><dict><key>k</key><dict><key>Value</key><integer>3</integer></dict></dict></dict>"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// One read case: body is placed inside a dict, status is the expected load result, and check
// inspects the record afterwards.
struct ReadCase {
    const char* name;
    const char* body;  // entries inside the record's dict
    int status;
    std::function<void(const AllKindsRecord&)> check;
};

class ReadRules : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadRules, StatusAndMembers)
{
    // Pre-filled values let each check tell whether a failed entry left a member alone or changed
    // it.
    AllKindsRecord r;
    r.i = 99;
    r.d = 2.5;
    r.bytes = {1};
    r.longs = {7};
    StderrCapture err;
    const std::string text = std::string("<dict>") + GetParam().body + "</dict>";
    EXPECT_EQ(r.getDictionary()->LoadFromString(text), GetParam().status);
    const std::string line = err.Take();
    // A failing load may print nothing; when it does print, the line is the prefix followed by the
    // whole text.
    if (GetParam().status == 1 && line.size()) {
        EXPECT_EQ(line, "Error when deserializing from the String: " + text);
    }
    GetParam().check(r);
}

// Integers accept a plus sign but not a leading blank or a value beyond 32 bits, and -2147483648
// reads as unset. The element kind must match the member, and a decimal comma fails. A wrong
// element for data clears the bytes, whereas integers, doubles and arrays keep their old values.
// Arrays skip elements of other kinds, unknown keys are ignored, and a repeated key keeps its
// first value, both for members and for map entries.
INSTANTIATE_TEST_SUITE_P(
    Values, ReadRules,
    testing::Values(
        ReadCase{"plusSign", "<key>Integer</key><integer>+5</integer>", 0, [](const AllKindsRecord& r) { EXPECT_EQ(r.i, 5); }},
        ReadCase{"leadingBlank", "<key>Integer</key><integer> 5</integer>", 1, [](const AllKindsRecord& r) { EXPECT_EQ(r.i, 99); }},
        ReadCase{"outOfRange", "<key>Integer</key><integer>2147483648</integer>", 1, [](const AllKindsRecord& r) { EXPECT_EQ(r.i, 99); }},
        ReadCase{"lowestInteger", "<key>Integer</key><integer>-2147483648</integer>", 0, [](const AllKindsRecord& r) { EXPECT_EQ(r.i, kVTXUnsetLong); }},
        ReadCase{"realForInteger", "<key>Integer</key><real>5</real>", 1, [](const AllKindsRecord& r) { EXPECT_EQ(r.i, 99); }},
        ReadCase{"noValue", "<key>Integer</key>", 1, [](const AllKindsRecord& r) { EXPECT_EQ(r.i, 99); }},
        ReadCase{"upperInfIsUnset", "<key>Double</key><real>-INF</real>", 0, [](const AllKindsRecord& r) { EXPECT_TRUE(IsUnset(r.d)); }},
        ReadCase{"lowerInfIsValue", "<key>Double</key><real>-inf</real>", 0, [](const AllKindsRecord& r) { EXPECT_EQ(r.d, -kInf); }},
        ReadCase{"comma", "<key>Double</key><real>1,5</real>", 1, [](const AllKindsRecord& r) { EXPECT_EQ(r.d, 2.5); }},
        ReadCase{"emptyReal", "<key>Double</key><real />", 1, [](const AllKindsRecord& r) { EXPECT_EQ(r.d, 2.5); }},
        ReadCase{"wrongDataElement", "<key>Bytes</key><string>AP8=</string>", 1, [](const AllKindsRecord& r) { EXPECT_TRUE(r.bytes.empty()); }},
        ReadCase{"dataTail", "<key>Bytes</key><data>AP8=xyz</data>", 0, [](const AllKindsRecord& r) { EXPECT_EQ(r.bytes, std::vector<char>({0, char(0xFF)})); }},
        ReadCase{"dataWrapped", "<key>Bytes</key><data>AAEC\nAwQF</data>", 0, [](const AllKindsRecord& r) { EXPECT_EQ(r.bytes, std::vector<char>({0, 1, 2, 3, 4, 5})); }},
        ReadCase{"arrayWrongName", "<key>Longs</key><dict />", 1, [](const AllKindsRecord& r) { EXPECT_EQ(r.longs, std::vector<VTXLong>({7})); }},
        ReadCase{"arrayBadNumber", "<key>Longs</key><array><integer>x</integer></array>", 1, [](const AllKindsRecord&) {}},
        ReadCase{"arraySkipsOthers", "<key>Longs</key><array><integer>1</integer><string>2</string><integer>3</integer></array>", 0,
                 [](const AllKindsRecord& r) { EXPECT_EQ(r.longs, std::vector<VTXLong>({1, 3})); }},
        ReadCase{"floatListInfIsValue", "<key>Floats</key><array><real>INF</real></array>", 0,
                 [](const AllKindsRecord& r) { ASSERT_EQ(r.floats.size(), 1u); EXPECT_TRUE(std::isinf(r.floats[0])); }},
        ReadCase{"triboolList", "<key>Tribools</key><array><true /><false /><false /></array>", 0,
                 [](const AllKindsRecord& r) { ASSERT_EQ(r.tribools.size(), 3u); EXPECT_TRUE(r.tribools[0] == true); EXPECT_TRUE(r.tribools[1] == false); }},
        ReadCase{"anyOrderAndUnknown", "<key>Nope</key><integer>1</integer><key>Double</key><real>1</real><key>Integer</key><integer>3</integer>", 0,
                 [](const AllKindsRecord& r) { EXPECT_EQ(r.i, 3); EXPECT_EQ(r.d, 1.0); }},
        ReadCase{"keyTwiceFirstWins", "<key>Integer</key><integer>1</integer><key>Integer</key><integer>2</integer>", 0,
                 [](const AllKindsRecord& r) { EXPECT_EQ(r.i, 1); }},
        ReadCase{"mapKeyNotNumber", "<key>LongToLong</key><dict><key>x</key><integer>1</integer></dict>", 1, [](const AllKindsRecord&) {}},
        ReadCase{"mapDuplicateFirstStays", "<key>LongToLong</key><dict><key>1</key><integer>1</integer><key>1</key><integer>2</integer></dict>", 0,
                 [](const AllKindsRecord& r) { EXPECT_EQ(r.longToLong.at(1), 1); }},
        ReadCase{"mapWithoutValue", "<key>LongToString</key><dict><key>1</key></dict>", 1, [](const AllKindsRecord&) {}},
        ReadCase{"childWithoutDict", "<key>Child</key><integer>1</integer>", 1, [](const AllKindsRecord&) {}},
        ReadCase{"onlyNumbered", "<key>Numbered 7</key><dict><key>Value</key><integer>1</integer></dict>", 1,
                 [](const AllKindsRecord& r) { ASSERT_EQ(r.numbered.size(), 1u); EXPECT_EQ(r.numbered.count(7), 1u); }},
        ReadCase{"numberedForms", "<key>Numbered 7</key><dict /><key>Numbered007</key><dict /><key>Numbered 8x</key><dict /><key>Numbereds 001</key><dict /><key>Integer</key><integer>1</integer>", 0,
                 [](const AllKindsRecord& r) {
                     // The prefix must be followed by a blank. A number of any width counts, and
                     // characters after its digits are ignored, so Numbered 8x reads as 8, while
                     // Numbered007 and Numbereds 001 match nothing.
                     EXPECT_EQ(r.numbered.size(), 2u);
                     EXPECT_EQ(r.numbered.count(7), 1u);
                     EXPECT_EQ(r.numbered.count(8), 1u);
                 }},
        ReadCase{"numberedTwiceReadsBoth", "<key>Numbered 1</key><dict><key>Name</key><string>a</string></dict><key>Numbered 001</key><dict><key>Value</key><integer>4</integer></dict>", 1,
                 [](const AllKindsRecord& r) {
                     // Numbered 1 and Numbered 001 name the same slot, so both entries load into
                     // one child, taking the name from the first and the value from the second.
                     // With no other key read, the status is 1, as in onlyNumbered.
                     auto c = boost::dynamic_pointer_cast<TestChild>(r.numbered.at(1));
                     EXPECT_EQ(c->name, "a");
                     EXPECT_EQ(c->value, 4);
                 }},
        ReadCase{"numberedHugeIgnored", "<key>Numbered 99999999999</key><dict /><key>Integer</key><integer>1</integer>", 0,
                 [](const AllKindsRecord& r) { EXPECT_TRUE(r.numbered.empty()); }},
        ReadCase{"emptyString", "<key>String</key><string />", 0, [](const AllKindsRecord& r) { EXPECT_EQ(r.s, ""); }},
        ReadCase{"blankString", "<key>String</key><string>  \t </string>", 0, [](const AllKindsRecord& r) { EXPECT_EQ(r.s, "  \t "); }},
        ReadCase{"blankReferences", "<key>Strings</key><array><string>&#x0A;&#32;</string><string> x </string></array>", 0,
                 [](const AllKindsRecord& r) { EXPECT_EQ(r.strings, std::vector<std::string>({"\n ", " x "})); }},
        ReadCase{"blankMapKeys", "<key>StringToLong</key><dict><key>&#9; </key><integer>1</integer></dict>", 0,
                 [](const AllKindsRecord& r) { EXPECT_EQ(r.stringToLong, (std::map<std::string, VTXLong>{{"\t ", 1}})); }}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Covers every kind with edge values, including negative zero, very small doubles, non-ASCII and
// markup text, unset tribools and numbered slot 0. The reloaded record must write identical text
// and hold equal float and double values.
TEST(PlistRoundTrip, EveryKindReadsBackEqual)
{
    AllKindsRecord a;
    a.i = -12;
    a.f = 0.1f;
    a.d = 1.0 / 3.0;
    a.s = "  a  b \t\n end ";
    a.t = false;
    a.child = MakeChild("child", 5);
    a.bytes = {0, 1, char(0x80), char(0xFF), 'x'};
    a.longs = {1, -1, 2147483647};
    a.floats = {1.5f, -0.0f};
    a.doubles = {1e-300, 123456789.123};
    a.strings = {"", "Łódź", "<&>"};
    a.objects = {MakeChild("o1", 1), MakeChild("o2", 2)};
    a.tribools = {true, false};
    a.longToLong = {{-5, 5}};
    a.longToString = {{1, "one"}};
    a.numbered = {{0, MakeChild("n0", 0)}, {3, MakeChild("n3", 3)}};
    a.stringToLong = {{"key with blank", 1}};
    a.stringToObject = {{"x", MakeChild("sx", 9)}};
    const std::string line = ToLine(a);

    AllKindsRecord b;
    ASSERT_EQ(b.getDictionary()->LoadFromString(line), 0);
    EXPECT_EQ(ToLine(b), line);
    EXPECT_EQ(b.s, a.s);
    EXPECT_EQ(b.f, a.f);
    EXPECT_EQ(b.d, a.d);
}

TEST(PlistRoundTrip, ExistingChildrenAreReusedAndKeepUnmentionedMembers)
{
    AllKindsRecord r;
    auto child = MakeChild("keep", 1);
    auto numbered = MakeChild("keep too", 2);
    r.child = child;
    r.numbered[4] = numbered;
    r.numbered[5] = MakeChild("dropped", 3);
    // Loading reuses the children already in the record, so members missing from the text, such as
    // the names, survive; numbered entries absent from the text are removed, so slot 5 goes.
    ASSERT_EQ(r.getDictionary()->LoadFromString(
                  "<dict><key>Child</key><dict><key>Value</key><integer>7</integer></dict>"
                  "<key>Numbered 004</key><dict><key>Value</key><integer>8</integer></dict></dict>"),
              0);
    EXPECT_EQ(r.child, child);
    EXPECT_EQ(boost::dynamic_pointer_cast<TestChild>(child)->name, "keep");
    EXPECT_EQ(boost::dynamic_pointer_cast<TestChild>(child)->value, 7);
    ASSERT_EQ(r.numbered.size(), 1u);
    EXPECT_EQ(r.numbered[4], numbered);
    EXPECT_EQ(boost::dynamic_pointer_cast<TestChild>(numbered)->name, "keep too");
}

TEST(PlistRoundTrip, PairWithUnsetSecondValueReadsBack)
{
    TiXmlElement dict("dict");
    // A pair whose second value is unset must read back without throwing and give kVTXUnsetLong as
    // its second value, even though p held 1 beforehand.
    WriteLongPairEntry("P", VTXLongPair(3, kVTXUnsetLong), &dict);
    VTXLongPair p(1, 1);
    ASSERT_NO_THROW(ReadLongPairEntry("P", dict.FirstChildElement("key"), p));
    EXPECT_EQ(p.second, kVTXUnsetLong);

    TiXmlElement full("dict");
    WriteLongPairEntry("P", VTXLongPair(3, 4), &full);
    // A fully set pair reads back exactly, replacing the values read before.
    ReadLongPairEntry("P", full.FirstChildElement("key"), p);
    EXPECT_EQ(p, VTXLongPair(3, 4));
}

TEST(Base64, EncodeAndDecode)
{
    struct Case {
        std::vector<char> bytes;
        std::string text;
    } cases[] = {{{}, ""}, {{0}, "AA=="}, {{0, char(0xFF)}, "AP8="}, {{'a', 'b', 'c'}, "YWJj"}, {{'a', 'b', 'c', 'd'}, "YWJjZA=="}};
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(c.bytes), c.text);
        EXPECT_EQ(Base64Decode(c.text), c.bytes);
    }
    // Decoding skips blanks and line breaks, but stops at any other character outside the alphabet
    // and keeps what it decoded before that point.
    EXPECT_EQ(Base64Decode("YW Jj\r\nZA=="), std::vector<char>({'a', 'b', 'c', 'd'}));
    EXPECT_EQ(Base64Decode("YWJj*ZA=="), std::vector<char>({'a', 'b', 'c'}));
}

}  // namespace
