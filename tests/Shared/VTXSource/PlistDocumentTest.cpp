/*
 * Exercises whole plist documents: saving and loading files through a record's dictionary, exact
 * indented file text, encodings and non-ASCII paths, failure statuses with their stderr lines,
 * replacement of existing files, attribute lists, record merge and copy, subtree extraction by
 * address, and masking of registered secret values in echoed text. Records come from
 * AllKindsRecord and a local record with no attributes. TempDir supplies a scratch folder and
 * StderrCapture collects what a call prints. Each load or save is checked for 0 on success or 1 on
 * failure, paired with the single error line expected, or with silence.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <tinyxml.h>

#include "AllKindsRecord.h"
#include "StderrCapture.h"
#include "TempDir.h"
#include "VTXRecordHelpers.h"

using namespace Veltrix;

namespace {

// The exact prologue written before the root dict; golden comparisons put it in front of the
// expected body.
const char kHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

// Reads in binary mode, so line endings and bytes are compared exactly as saved.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes raw bytes with no newline translation, so tests can plant byte order marks, CRLF endings
// or malformed content.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A record with no attributes at all.
class NoKeysRecord : public CVTXRecord<NoKeysRecord> {
public:
    // Registers no attributes at all; used to show that a dictionary with no attributes reads and
    // writes an empty dict.
    NoKeysRecord() { resetToUnset(); }
    void resetToUnset() override {}
    void setDefaults() override {}
    void mergeMembers(const NoKeysRecord&) {}
};

TEST(PlistFile, EmptyRecordGolden)
{
    TempDir dir;
    AllKindsRecord r;
    ASSERT_EQ(r.getDictionary()->SaveToFile(dir.file("a.plist")), 0);
    // A record with nothing set writes a self-closing empty dict, indented four spaces inside
    // plist.
    EXPECT_EQ(ReadFile(dir.file("a.plist")), std::string(kHeader) + "    <dict />\n</plist>\n");
}

TEST(PlistFile, NestedIndentationGolden)
{
    TempDir dir;
    AllKindsRecord r;
    r.i = 1;
    r.t = true;
    r.child = MakeChild("c", 2);
    r.doubles = {1, 0.5};
    r.strings = {""};
    // A child whose members write nothing still gets its key, zero-padded to three digits,
    // followed by an empty dict.
    r.numbered[1] = MakeChild("", kVTXUnsetLong);
    ASSERT_EQ(r.getDictionary()->SaveToFile(dir.file("b.plist")), 0);
    // Each nesting level adds four spaces, empty strings and dicts are self-closing, and the
    // double 1 is written without a decimal point.
    const std::string expected = std::string(kHeader) +
                                 "    <dict>\n"
                                 "        <key>Integer</key>\n"
                                 "        <integer>1</integer>\n"
                                 "        <key>Tribool</key>\n"
                                 "        <true />\n"
                                 "        <key>Child</key>\n"
                                 "        <dict>\n"
                                 "            <key>Name</key>\n"
                                 "            <string>c</string>\n"
                                 "            <key>Value</key>\n"
                                 "            <integer>2</integer>\n"
                                 "        </dict>\n"
                                 "        <key>Doubles</key>\n"
                                 "        <array>\n"
                                 "            <real>1</real>\n"
                                 "            <real>0.5</real>\n"
                                 "        </array>\n"
                                 "        <key>Strings</key>\n"
                                 "        <array>\n"
                                 "            <string />\n"
                                 "        </array>\n"
                                 "        <key>Numbered 001</key>\n"
                                 "        <dict />\n"
                                 "    </dict>\n"
                                 "</plist>\n";
    EXPECT_EQ(ReadFile(dir.file("b.plist")), expected);

    // Loading the file and saving it again must reproduce the golden text byte for byte.
    AllKindsRecord back;
    ASSERT_EQ(back.getDictionary()->LoadFromFile(dir.file("b.plist")), 0);
    ASSERT_EQ(back.getDictionary()->SaveToFile(dir.file("c.plist")), 0);
    EXPECT_EQ(ReadFile(dir.file("c.plist")), expected);
}

TEST(PlistFile, CrlfAndByteOrderMarkLoad)
{
    TempDir dir;
    // The file begins with a UTF-8 byte order mark and uses CRLF line endings; both must be
    // accepted, and the multibyte characters in the string must come through intact.
    WriteFile(dir.file("w.plist"),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<plist version=\"1.0\">\r\n    <dict>\r\n"
              "        <key>String</key>\r\n        <string>S\xC3\xAD\xC5\x88</string>\r\n    </dict>\r\n</plist>\r\n");
    AllKindsRecord r;
    ASSERT_EQ(r.getDictionary()->LoadFromFile(dir.file("w.plist")), 0);
    EXPECT_EQ(r.s, "Síň");
}

TEST(PlistFile, NonAsciiPath)
{
    TempDir dir;
    // A file name with blanks and non-ASCII characters must work for both save and load.
    const std::string path = dir.file("Jednání č. 1.plist");
    AllKindsRecord r;
    r.i = 3;
    ASSERT_EQ(r.getDictionary()->SaveToFile(path), 0);
    AllKindsRecord back;
    ASSERT_EQ(back.getDictionary()->LoadFromFile(path), 0);
    EXPECT_EQ(back.i, 3);
}

// One failure scenario. run makes the call and may store in subject the path or text that the
// error line must end with; message is the expected prefix, or empty for silence.
struct FailureCase {
    const char* name;
    std::function<int(CVTXDictionary&, const TempDir&, std::string& subject)> run;
    const char* message;  // empty: no error line
};

class PlistFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(PlistFailures, StatusAndErrorLine)
{
    TempDir dir;
    AllKindsRecord r;
    std::string subject;
    StderrCapture err;
    EXPECT_EQ(GetParam().run(*r.getDictionary(), dir, subject), 1);
    const std::string message = GetParam().message;
    // Expected stderr is the prefix plus the subject, or nothing at all; a status of 1 is required
    // in every case.
    EXPECT_EQ(err.Take(), message.empty() ? std::string() : message + subject);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlistFailures,
    testing::Values(
        FailureCase{"missingFile",
                    [](CVTXDictionary& d, const TempDir& t, std::string& s) { s = t.file("none.plist"); return d.LoadFromFile(s); },
                    "Error when deserializing from the file: "},
        FailureCase{"invalidUtf8Path",
                    [](CVTXDictionary& d, const TempDir& t, std::string& s) { s = t.file("bad\xC3.plist"); return d.LoadFromFile(s); },
                    "Error when deserializing from the file: "},
        FailureCase{"invalidUtf8PathSave",
                    [](CVTXDictionary& d, const TempDir& t, std::string& s) { s = t.file("bad\xFF.plist"); return d.SaveToFile(s); },
                    "Error when serializing to the file: "},
        FailureCase{"unwritableFolder",
                    [](CVTXDictionary& d, const TempDir& t, std::string&) { return d.SaveToFile(t.file("no/such/folder/x.plist")); },
                    ""},
        FailureCase{"fileWithoutPlist",
                    [](CVTXDictionary& d, const TempDir& t, std::string& s) {
                        // A root dict without the plist wrapper is refused when read from a file,
                        // with the path echoed.
                        s = t.file("x.plist");
                        WriteFile(s, "<dict><key>Integer</key><integer>1</integer></dict>");
                        return d.LoadFromFile(s);
                    },
                    "Error when deserializing from the file: "},
        FailureCase{"fileWithoutKnownKeys",
                    [](CVTXDictionary& d, const TempDir& t, std::string&) {
                        // A well-formed file whose keys match no attribute still returns 1, but
                        // prints nothing.
                        WriteFile(t.file("y.plist"), "<plist><dict><key>Other</key><integer>1</integer></dict></plist>");
                        return d.LoadFromFile(t.file("y.plist"));
                    },
                    ""},
        FailureCase{"truncatedText",
                    [](CVTXDictionary& d, const TempDir&, std::string& s) {
                        // Text cut off in the middle of a tag fails to parse, and the whole text
                        // is echoed after the prefix.
                        s = "<dict><key>Integer</key><integer>1</integ";
                        return d.LoadFromString(s);
                    },
                    "Error when deserializing from the String: "},
        FailureCase{"emptyText", [](CVTXDictionary& d, const TempDir&, std::string& s) { s = ""; return d.LoadFromString(s); },
                    "Error when deserializing from the String: "},
        FailureCase{"emptyDict", [](CVTXDictionary& d, const TempDir&, std::string&) { return d.LoadFromString("<dict />"); }, ""},
        FailureCase{"plistRoot",
                    [](CVTXDictionary& d, const TempDir&, std::string&) {
                        // When loading from a string, a plist root is refused silently; string
                        // input is expected to be a bare dict.
                        return d.LoadFromString("<plist version=\"1.0\"><dict><key>Integer</key><integer>1</integer></dict></plist>");
                    },
                    ""}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(PlistFile, FailedSaveKeepsOldFileAndLeavesNoTemporary)
{
    TempDir dir;
    const std::string path = dir.file("keep.plist");
    AllKindsRecord r;
    r.i = 1;
    ASSERT_EQ(r.getDictionary()->SaveToFile(path), 0);
    const std::string before = ReadFile(path);
    // A read-only folder makes the second save fail. Root ignores the permission, so the status
    // and the unchanged content are checked only when not running as root.
    chmod(dir.path().c_str(), 0500);
    r.i = 2;
    const bool rootCanWrite = geteuid() == 0;
    const int status = r.getDictionary()->SaveToFile(path);
    chmod(dir.path().c_str(), 0700);
    if (!rootCanWrite) {
        EXPECT_EQ(status, 1);
        EXPECT_EQ(ReadFile(path), before);
    }
    // Whether or not the save failed, the folder must hold only the one plist, so no leftover file
    // may remain.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(PlistFile, SavingKeepsPermissionsOfExistingFile)
{
    TempDir dir;
    const std::string path = dir.file("perm.plist");
    AllKindsRecord r;
    ASSERT_EQ(r.getDictionary()->SaveToFile(path), 0);
    // Saving over an existing file must keep its mode bits, here 0640.
    chmod(path.c_str(), 0640);
    ASSERT_EQ(r.getDictionary()->SaveToFile(path), 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(PlistString, RecordWithoutAttributesLoadsEmptyDict)
{
    NoKeysRecord r;
    // With no attributes, an empty dict loads with status 0, whereas the same text loaded into
    // AllKindsRecord (the emptyDict case) returns 1.
    EXPECT_EQ(r.getDictionary()->LoadFromString("<dict />"), 0);
    EXPECT_EQ(ToLine(r), "<dict />");
}

TEST(PlistString, CopyConstructedRecordHasNoAttributes)
{
    AllKindsRecord a;
    a.i = 5;
    // The copy constructor copies member values but not the attribute list, so the copy writes an
    // empty dict and ignores loaded values, keeping i at 5.
    AllKindsRecord copy(a);
    EXPECT_EQ(copy.i, 5);
    EXPECT_EQ(ToLine(copy), "<dict />");
    EXPECT_EQ(copy.getDictionary()->LoadFromString("<dict><key>Integer</key><integer>6</integer></dict>"), 0);
    EXPECT_EQ(copy.i, 5);
}

TEST(PlistString, TextWhitespaceSurvives)
{
    // Leading, trailing and inner whitespace, control characters, text that looks like entity
    // references and non-ASCII letters must all survive a write and read unchanged.
    const std::string texts[] = {"  a  b ", "\ttab", "line\nbreak\r\n", "&#x41;", "&amp;", "ünïcödé ąćęłńóśźż",
                                 "   ", "\n", " \t\r\n "};
    for (const auto& text : texts) {
        AllKindsRecord a;
        a.s = text;
        AllKindsRecord b;
        ASSERT_EQ(b.getDictionary()->LoadFromString(ToLine(a)), 0) << text;
        EXPECT_EQ(b.s, text);
    }
}

TEST(Dictionary, AttributeListOperations)
{
    CVTXDictionary d;
    VTXLong a = 1, b = 2, c = 3;
    // Attributes are kept in the order they were added, and a key may appear more than once;
    // NextAttribute walks a cursor through them.
    d.AddAttribute(new CVTXAttribute<VTXLong>("K", &a));
    d.AddAttribute(new CVTXAttribute<VTXLong>("K", &b));
    d.AddAttribute(new CVTXAttribute<VTXLong>("L", &c));
    EXPECT_EQ(d.NextAttribute()->GetMember(), &a);
    // RemoveAttribute drops only the first K, leaving b and c, and the following NextAttribute
    // yields b.
    d.RemoveAttribute("K");
    ASSERT_EQ(d.GetAttributes().size(), 2u);
    EXPECT_EQ(d.NextAttribute()->GetMember(), &b);
    EXPECT_EQ(d.NextAttribute()->GetMember(), &c);
    // Past the end, NextAttribute keeps returning null until ResetCursor starts again from the
    // first remaining attribute.
    EXPECT_EQ(d.NextAttribute(), nullptr);
    EXPECT_EQ(d.NextAttribute(), nullptr);
    d.ResetCursor();
    EXPECT_EQ(d.NextAttribute()->GetMember(), &b);

    // A key declared twice goes to the attributes in order of appearance.
    CVTXDictionary twice;
    twice.AddAttribute(new CVTXAttribute<VTXLong>("K", &a));
    twice.AddAttribute(new CVTXAttribute<VTXLong>("K", &b));
    std::string line;
    twice.SaveToString(line);
    EXPECT_EQ(line, "<dict><key>K</key><integer>1</integer><key>K</key><integer>2</integer></dict>");
    // On reading, each K in the text fills the next attribute declared with that key, so 10 goes
    // to a and 20 goes to b.
    EXPECT_EQ(twice.LoadFromString("<dict><key>K</key><integer>10</integer><key>K</key><integer>20</integer></dict>"), 0);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 20);
}

TEST(RecordContract, MergeAndCopy)
{
    AllKindsRecord target;
    target.i = 1;
    target.s = "kept";
    target.child = MakeChild("child", 1);
    AllKindsRecord source;
    source.i = 2;
    source.child = MakeChild("", 9);
    // Merge copies members the source has set (i becomes 2) and keeps those it leaves unset (s
    // stays kept). It merges into the existing child, taking value 9 but keeping the name; the
    // target's child remains a different object from the source's.
    EXPECT_EQ(target.mergeFrom(&source), 0);
    EXPECT_EQ(target.i, 2);
    EXPECT_EQ(target.s, "kept");
    auto child = boost::dynamic_pointer_cast<TestChild>(target.child);
    EXPECT_EQ(child->name, "child");
    EXPECT_EQ(child->value, 9);
    EXPECT_NE(target.child, source.child);

    TestChild other;
    // A record of another type, or a null pointer, gives 1; merging a record with itself returns 0
    // and changes nothing.
    EXPECT_EQ(target.mergeFrom(&other), 1);
    EXPECT_EQ(target.copyFrom(&other), 1);
    EXPECT_EQ(target.mergeFrom(nullptr), 1);
    EXPECT_EQ(target.mergeFrom(&target), 0);
    EXPECT_EQ(target.i, 2);

    AllKindsRecord fresh;
    // Copying from a fresh record makes every member unset, so the target writes an empty dict.
    EXPECT_EQ(target.copyFrom(&fresh), 0);
    EXPECT_EQ(ToLine(target), "<dict />");
}

TEST(AddressedSubtree, FindsNamedParts)
{
    TiXmlDocument tree;
    // An address is a dict of keys nested along a path; the result is the text of the dict found
    // at the end of that path.
    tree.Parse("<dict><key>Preferences</key><dict><key>A</key><integer>1</integer></dict>"
               "<key>Program</key><dict><key>Chain Contents</key><dict><key>Content 001</key><dict><key>X</key><true /></dict></dict></dict></dict>");
    struct Case {
        const char* address;
        int status;
        const char* text;
    } cases[] = {
        {"<dict><key>Preferences</key></dict>", 0, "<dict><key>A</key><integer>1</integer></dict>"},
        {"<dict></dict>", 0, nullptr},
        {"<dict><key>Program</key><dict><key>Chain Contents</key><dict><key>Content 001</key></dict></dict></dict>", 0,
         "<dict><key>X</key><true /></dict>"},
        {"<dict><array /></dict>", 1, nullptr},
    };
    // An address that is just an empty dict selects the whole tree, and an array in the address is
    // refused with 1.
    for (const auto& c : cases) {
        // Pre-filled so the test can see that a failed lookup leaves the output untouched.
        std::string out = "untouched";
        EXPECT_EQ(ExtractAddressedSubtreeText(tree, c.address, out), c.status) << c.address;
        if (c.text) {
            EXPECT_EQ(out, c.text);
        }
        if (c.status) {
            EXPECT_EQ(out, "untouched");
        }
    }
    std::string whole;
    ASSERT_EQ(ExtractAddressedSubtreeText(tree, "<dict></dict>", whole), 0);
    // rfind with start position 0 checks that the whole tree's text begins with the Preferences
    // entry.
    EXPECT_EQ(whole.rfind("<dict><key>Preferences</key>", 0), 0u);
}

TEST(SecretMasking, ErrorLinesHideRegisteredValues)
{
    // After a key name is registered, the string value that follows it is shown as asterisks in
    // MaskSecrets output and in load error lines.
    RegisterSecretKey("Test Secret");
    const std::string text = "<dict><key>Test Secret</key><string>hunter2</string><key>Integer</key><integer>x</integer></dict>";
    EXPECT_EQ(MaskSecrets(text),
              "<dict><key>Test Secret</key><string>********</string><key>Integer</key><integer>x</integer></dict>");
    AllKindsRecord r;
    StderrCapture err;
    // The non-numeric integer makes the load fail, and the error line must not contain the
    // registered value.
    EXPECT_EQ(r.getDictionary()->LoadFromString(text), 1);
    const std::string line = err.Take();
    EXPECT_EQ(line.find("hunter2"), std::string::npos);

    // The same record escaped into a message's string value.
    std::string nested = "<string>&lt;key&gt;Test Secret&lt;/key&gt;&lt;string&gt;hunter2&lt;/string&gt;</string>";
    // Masking must also find the key and value when they appear escaped inside another string
    // value.
    EXPECT_EQ(MaskSecrets(nested).find("hunter2"), std::string::npos);
}

// Text from outside is named by its first bytes, escaped, and its length.
TEST(ShortEcho, NamesOutsideTextByAnEscapedPrefixAndItsLength)
{
    // ShortEcho quotes at most the first 64 bytes and escapes quote, backslash, control bytes and
    // bytes 0x7f and above as \x followed by two hex digits. It marks a cut with ..., ends with
    // the full byte count, and masks registered values.
    RegisterSecretKey("Test Secret");
    const struct {
        std::string text;
        std::string echo;
    } cases[] = {
        {"", "\"\" (0 bytes)"},
        {"<dict>", "\"<dict>\" (6 bytes)"},
        {std::string("a\x01\n\"\\\xc3\xa9\x7f", 8), "\"a\\x01\\x0a\\\"\\\\\\xc3\\xa9\\x7f\" (8 bytes)"},
        {std::string(64, 'x'), "\"" + std::string(64, 'x') + "\" (64 bytes)"},
        {std::string(65, 'x'), "\"" + std::string(64, 'x') + "\"... (65 bytes)"},
        {"<key>Test Secret</key><string>hunter2</string>",
         "\"<key>Test Secret</key><string>********</string>\" (46 bytes)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortEcho(c.text), c.echo);

    // One line of its own per refusal, nothing for a text that reads.
    std::string garbage = "<dict><key>Integer</key><integer>x</integer>";
    // 1 << 20 appends 1,048,576 control bytes after a bad value, so the echo has to shorten the
    // text.
    garbage.append(1 << 20, '\x01');
    AllKindsRecord r;
    {
        StderrCapture err;
        // The outside-string load and ApplyConfigText each print exactly one identical line, built
        // from ShortEcho and kept under 200 bytes.
        EXPECT_EQ(r.getDictionary()->LoadFromOutsideString(garbage), 1);
        EXPECT_EQ(ApplyConfigText(r, true, garbage), 1);
        const std::string lines = err.Take();
        const std::string line = "Error when deserializing from the String: " + ShortEcho(garbage) + "\n";
        EXPECT_EQ(lines, line + line);
        EXPECT_LT(line.size(), 200u);
    }
    StderrCapture quiet;
    // Valid outside text loads with status 0 and prints nothing.
    EXPECT_EQ(r.getDictionary()->LoadFromOutsideString("<dict><key>Integer</key><integer>5</integer></dict>"), 0);
    EXPECT_EQ(r.i, 5);
    EXPECT_EQ(quiet.Take(), "");
}

}  // namespace
