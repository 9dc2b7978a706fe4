/*
 * Tests the court list, the two-setups record, session macros, session properties and the exported
 * session description. Small helpers build court entries, read back their codes and write
 * court-list plist text. The court tests cover the 20-row built-in table, insertion of the
 * unassigned entry, and loading the list file. Loading includes moving an unreadable file aside
 * under a free ".bad" name. The remaining tests pin down assignment, equality, merge and default
 * rules, and check written forms through Line and LoadLine round trips.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>

#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "RecordTestHelpers.h"
#include "StderrCapture.h"
#include "VTXCourtCfg.h"

using namespace Veltrix;
using namespace Veltrix::test;

namespace {

// Each call makes a new entry object, which matters because court lists compare their entries as
// objects.
boost::shared_ptr<CVTXCourtDescCfg> Court(const std::string& code, const std::string& name)
{
    boost::shared_ptr<CVTXCourtDescCfg> c(new CVTXCourtDescCfg());
    c->abbreviation = code;
    c->fullName = name;
    return c;
}

// Goes through GetCourt by index, so it also exercises GetCourt, and returns the abbreviations in
// list order.
std::vector<std::string> Codes(const CVTXCourtsDescriptionsCfg& list)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list.courts.size(); ++i)
        out.push_back(list.GetCourt(i)->abbreviation);
    return out;
}

// Writes a Courts array of dicts with Abbreviation and Full Name keys. The texts are pasted in
// unescaped, so test values must not hold XML special characters.
std::string CourtsFile(const std::vector<std::pair<std::string, std::string>>& courts)
{
    std::string text = std::string(kPlistHead) + "    <dict>\n        <key>Courts</key>\n        <array>\n";
    for (const auto& c : courts)
        text += "            <dict>\n                <key>Abbreviation</key>\n                <string>" + c.first +
                "</string>\n                <key>Full Name</key>\n                <string>" + c.second +
                "</string>\n            </dict>\n";
    return text + "        </array>\n    </dict>\n</plist>\n";
}

// The first built-in row is the unassigned entry the tests expect at the front of a list.
const std::string kUnassignedCode = BuiltInCourts()[0].code;
const std::string kUnassignedName = BuiltInCourts()[0].name;

}  // namespace

TEST(CourtsDescriptionsCfg, BuiltInTableShape)
{
    const auto& table = BuiltInCourts();
    // Requires exactly 20 rows. Each code must be four letters A to Z, the codes must be distinct
    // (the set must reach 20), and each name must contain a non-ASCII byte.
    ASSERT_EQ(table.size(), 20u);
    std::set<std::string> codes;
    for (const auto& row : table) {
        const std::string code = row.code, name = row.name;
        ASSERT_EQ(code.size(), 4u) << code;
        for (char c : code)
            EXPECT_TRUE(c >= 'A' && c <= 'Z') << code;
        codes.insert(code);
        bool accented = false;
        // The loop uses unsigned char so that bytes of 0x80 and above stay positive in the
        // comparison.
        for (unsigned char c : name)
            accented = accented || c >= 0x80;
        EXPECT_TRUE(accented) << name;
    }
    EXPECT_EQ(codes.size(), 20u);

    CVTXCourtsDescriptionsCfg list;
    // The stray "X" entry shows that SetStandardCourts replaces the list: the size is 20, not 21.
    list.courts.push_back(Court("X", "Y"));
    list.SetStandardCourts();
    ASSERT_EQ(list.courts.size(), 20u);
    EXPECT_EQ(list.GetCourt(0)->abbreviation, kUnassignedCode);
    EXPECT_EQ(list.GetCourt(19)->fullName, table[19].name);
}

TEST(CourtsDescriptionsCfg, EnsureUnassignedCourt)
{
    // A list already holds the unassigned entry only if both code and name match exactly, and the
    // code match is case-sensitive. Otherwise the entry is inserted at the front and the others
    // keep their order. Where it already exists, as in "already third", the list is left as it is.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> before;
        std::vector<std::string> after;
    } cases[] = {
        {"empty list", {}, {kUnassignedCode}},
        {"only real courts", {{"KSBR", "Brno"}, {"KSOS", "Ostrava"}}, {kUnassignedCode, "KSBR", "KSOS"}},
        {"already third",
         {{"KSBR", "Brno"}, {"KSOS", "Ostrava"}, {kUnassignedCode, kUnassignedName}},
         {"KSBR", "KSOS", kUnassignedCode}},
        {"same code, other name", {{kUnassignedCode, "Jiný"}}, {kUnassignedCode, kUnassignedCode}},
        {"same name, other code", {{"ABCD", kUnassignedName}}, {kUnassignedCode, "ABCD"}},
        {"code in other case", {{"nepr", kUnassignedName}}, {kUnassignedCode, "nepr"}},
    };
    for (const Case& c : cases) {
        CVTXCourtsDescriptionsCfg list;
        for (const auto& e : c.before)
            list.courts.push_back(Court(e.first, e.second));
        list.EnsureUnassignedCourt();
        EXPECT_EQ(Codes(list), c.after) << c.what;
        // Expects the exact unassigned pair at index 0 in every case except "already third", where
        // index 0 holds KSBR.
        EXPECT_EQ(list.GetCourt(0)->abbreviation == kUnassignedCode &&
                      list.GetCourt(0)->fullName == kUnassignedName,
                  std::string(c.what) != "already third")
            << c.what;
    }
}

TEST(CourtsDescriptionsCfg, LoadingTheCourtListFile)
{
    // The text a 20-row built-in list writes, which is expected on disk whenever the file was
    // missing or unreadable.
    const std::string builtIn = [] {
        CVTXCourtsDescriptionsCfg b;
        b.SetStandardCourts();
        return FileText(b);
    }();
    const std::string emptyArray = std::string(kPlistHead) +
                                   "    <dict>\n        <key>Courts</key>\n        <array />\n    </dict>\n</plist>\n";
    const std::string real = CourtsFile({{"KSBR", "Krajský soud v Brně"}, {"KSOS", "Krajský soud v Ostravě"}});
    const std::string third =
        CourtsFile({{"KSBR", "B"}, {"KSOS", "O"}, {kUnassignedCode, kUnassignedName}, {"OSZL", "Z"}});
    const std::string noCourts = std::string(kPlistHead) +
                                 "    <dict>\n        <key>Other</key>\n        <string>x</string>\n    </dict>\n</plist>\n";
    // Cutting the file text in half leaves a plist with unclosed elements.
    const std::string broken = real.substr(0, real.size() / 2);

    struct Case {
        const char* what;
        bool exists;
        std::string content;
        int result;
        std::vector<std::string> codes;  // empty: the 20 built-in rows
        std::string fileAfter;           // the court list file afterwards
        std::string asideAfter;          // "CourtsList.plist.bad" afterwards, empty when none
    } cases[] = {
        {"missing", false, "", 1, {}, builtIn, ""},
        {"empty Courts array", true, emptyArray, 0, {kUnassignedCode}, emptyArray, ""},
        {"only real courts", true, real, 0, {kUnassignedCode, "KSBR", "KSOS"}, real, ""},
        {"unassigned entry third", true, third, 0, {"KSBR", "KSOS", kUnassignedCode, "OSZL"}, third, ""},
        {"not a plist", true, "garbage", 1, {}, builtIn, "garbage"},
        {"truncated", true, broken, 1, {}, builtIn, broken},
        {"no Courts key", true, noCourts, 1, {}, builtIn, noCourts},
    };
    // The cases set three rules. A missing file returns 1 and gets the built-in text written.
    // Readable files return 0 and are left untouched, with the unassigned entry added in memory
    // only. Unreadable files return 1, are kept under the ".bad" name and are replaced by the
    // built-in text. The pre-set "OLD" entry shows that each load replaces the list.
    for (const Case& c : cases) {
        ScratchDir dir;
        const std::string path = dir.File("CourtsList.plist");
        if (c.exists)
            WriteFileBytes(path, c.content);
        CVTXCourtsDescriptionsCfg list;
        list.courts.push_back(Court("OLD", "old"));
        StderrCapture err;
        EXPECT_EQ(list.LoadCourtsListFile(path), c.result) << c.what;
        const std::string said = err.Take();
        // An empty codes list means the list must have been reset to the 20 built-in rows.
        if (c.codes.empty()) {
            ASSERT_EQ(list.courts.size(), 20u) << c.what;
            EXPECT_EQ(list.GetCourt(0)->abbreviation, kUnassignedCode) << c.what;
        } else {
            EXPECT_EQ(Codes(list), c.codes) << c.what;
        }
        EXPECT_EQ(ReadFileBytes(path), c.fileAfter) << c.what;
        const std::string aside = dir.File("CourtsList.plist.bad");
        EXPECT_EQ(std::filesystem::exists(aside), !c.asideAfter.empty()) << c.what;
        if (!c.asideAfter.empty()) {
            EXPECT_EQ(ReadFileBytes(aside), c.asideAfter) << c.what;
            // The message on stderr must name the path the file was kept under, after "kept as ".
            EXPECT_NE(said.find("kept as " + aside), std::string::npos) << c.what << ": " << said;
        }
        // Successful loads print nothing at all to stderr.
        if (c.result == 0) {
            EXPECT_EQ(said, "") << c.what;
        }
    }
}

TEST(CourtsDescriptionsCfg, UnreadableFileIsNeverOverwritten)
{
    ScratchDir dir;
    const std::string path = dir.File("CourtsList.plist");
    WriteFileBytes(path, "old admin list");
    // An earlier bad copy is not overwritten either: the next free name is used.
    WriteFileBytes(path + ".bad", "first bad copy");
    CVTXCourtsDescriptionsCfg list;
    {
        StderrCapture err;
        EXPECT_EQ(list.LoadCourtsListFile(path), 1);
    }
    EXPECT_EQ(ReadFileBytes(path + ".bad"), "first bad copy");
    // The unreadable content moved to the next free name, ".bad.1", without touching the existing
    // ".bad".
    EXPECT_EQ(ReadFileBytes(path + ".bad.1"), "old admin list");

    // With no name left to keep it under, the file stays where it is.
    WriteFileBytes(path, "second admin list");
    // Takes ".bad.1" through ".bad.999"; together with ".bad" this leaves the loader no free name
    // in this test.
    for (int n = 1; n < 1000; ++n)
        WriteFileBytes(path + ".bad." + std::to_string(n), "taken");
    StderrCapture err;
    EXPECT_EQ(list.LoadCourtsListFile(path), 1);
    EXPECT_NE(err.Take().find("left as it is"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(path), "second admin list");
    // Even when the file stays in place, the in-memory list falls back to the 20 built-in rows.
    EXPECT_EQ(list.courts.size(), 20u);
}

// Merging works index by index. A non-empty field from the other list overwrites, and an empty one
// keeps the target's value. Here AAAA/a and BBBB/b merged with ""/a2 and XXXX/"" give AAAA/a2 and
// XXXX/b, while CCCC stays because the other list is shorter.
TEST(CourtsDescriptionsCfg, MergeAssignCompare)
{
    CVTXCourtsDescriptionsCfg target, other;
    target.courts = {Court("AAAA", "a"), Court("BBBB", "b"), Court("CCCC", "c")};
    other.courts = {Court("", "a2"), Court("XXXX", "")};
    EXPECT_EQ(target.mergeFrom(&other), 0);
    EXPECT_EQ(Codes(target), (std::vector<std::string>{"AAAA", "XXXX", "CCCC"}));
    EXPECT_EQ(target.GetCourt(0)->fullName, "a2");
    EXPECT_EQ(target.GetCourt(1)->fullName, "b");

    // A longer other list appends copies, empty texts included.
    CVTXCourtsDescriptionsCfg shortList, longer;
    longer.courts = {Court("AAAA", ""), Court("", "only name")};
    EXPECT_EQ(shortList.mergeFrom(&longer), 0);
    ASSERT_EQ(shortList.courts.size(), 2u);
    // Appended entries are new objects (different pointers) whose values equal their sources.
    EXPECT_NE(shortList.courts[1], longer.courts[1]);
    EXPECT_EQ(*shortList.GetCourt(1), *longer.GetCourt(1));

    // Entries are compared as objects, so a copy is not equal to its source.
    CVTXCourtsDescriptionsCfg copy;
    copy = target;
    EXPECT_EQ(Line(copy), Line(target));
    // Assignment made new entry objects, so the copy compares unequal even though its text
    // matches. Sharing the very same pointers, as with b, compares equal.
    EXPECT_FALSE(copy == target);
    CVTXCourtsDescriptionsCfg a, b;
    EXPECT_TRUE(a == b);
    b.courts = target.courts;
    EXPECT_TRUE(b == target);

    CVTXCourtsDescriptionsCfg back;
    EXPECT_EQ(LoadLine(back, Line(target)), 0);
    EXPECT_EQ(Line(back), Line(target));
    // setDefaults empties the list instead of loading the built-in rows.
    target.setDefaults();
    EXPECT_TRUE(target.courts.empty());
}

TEST(TwoSetupsDescCfg, StandardSetupsAndDefaults)
{
    CVTXTwoSetupsDescCfg setups;
    // A fresh record writes both setups as empty dicts. setDefaults sets only Channels Number 4 on
    // each. SetStandardSetups overwrites names and counts with Normal/4 and Multitrack Defense/6.
    EXPECT_EQ(Line(setups), "<dict><key>Setup1</key><dict /><key>Setup2</key><dict /></dict>");
    setups.setDefaults();
    EXPECT_EQ(Line(setups), "<dict><key>Setup1</key><dict><key>Channels Number</key><integer>4</integer></dict>"
                            "<key>Setup2</key><dict><key>Channels Number</key><integer>4</integer></dict></dict>");
    setups.Setup1().name = "Other";
    setups.Setup2().channelsNumber = 12;
    setups.SetStandardSetups();
    EXPECT_EQ(Line(setups),
              "<dict><key>Setup1</key><dict><key>Name</key><string>Normal</string><key>Channels Number</key>"
              "<integer>4</integer></dict><key>Setup2</key><dict><key>Name</key><string>Multitrack Defense</string>"
              "<key>Channels Number</key><integer>6</integer></dict></dict>");

    CVTXTwoSetupsDescCfg copy;
    // Assignment copies into the existing child objects, so setup1 keeps its pointer. Equality
    // still holds here, so these children compare by value.
    auto child = copy.setup1;
    copy = setups;
    EXPECT_EQ(copy.setup1, child);
    EXPECT_TRUE(copy == setups);
    copy.Setup2().name = "x";
    EXPECT_FALSE(copy == setups);
    CVTXTwoSetupsDescCfg partial;
    partial.Setup2().channelsNumber = 8;
    // The merge takes only the channel count set in partial; the unset name leaves "x" in place.
    EXPECT_EQ(copy.mergeFrom(&partial), 0);
    EXPECT_EQ(copy.Setup2().name, "x");
    EXPECT_EQ(copy.Setup2().channelsNumber, 8);
}

TEST(SessionMacrosSetupCfg, AssignmentCopiesEvenWhenEqual)
{
    CVTXSessionMacrosSetupCfg unset, allTrue;
    allTrue.etrEnabled = allTrue.etrValue = allTrue.dumEnabled = allTrue.dumValue = true;
    allTrue.swtnEnabled = allTrue.swtnValue = allTrue.swtnModulation = true;
    unset.setDefaults();
    // After setDefaults every switch is still unset, and unset switches write nothing.
    EXPECT_EQ(Line(unset), "<dict />");

    // Unset switches match set ones, yet assignment still copies every value:
    // set switches reach a fresh record, and an unset record empties them.
    EXPECT_TRUE(unset == allTrue);
    CVTXSessionMacrosSetupCfg fresh;
    fresh = allTrue;
    EXPECT_EQ(Line(fresh), Line(allTrue));
    allTrue = unset;
    EXPECT_TRUE(boost::logic::indeterminate(allTrue.etrEnabled));
    EXPECT_EQ(Line(allTrue), "<dict />");

    // The rate is compared strictly: an unset rate no longer matches 1.5.
    allTrue.swtnRate = 1.5;
    EXPECT_FALSE(unset == allTrue);

    CVTXSessionMacrosSetupCfg some;
    some.dumValue = false;
    some.swtnRate = 0.25;
    // The merge copies only the fields set in some, so DUM Value false and the 0.25 rate are the
    // only entries written.
    EXPECT_EQ(allTrue.mergeFrom(&some), 0);
    EXPECT_EQ(Line(allTrue), "<dict><key>DUM Value</key><false /><key>SWTN Rate</key><real>0.25</real></dict>");
}

TEST(SessionPropertiesCfg, WrittenFormsAndRoundTrip)
{
    CVTXSessionPropertiesCfg props;
    // DelkaJednani and MacrosSetup are always written, even on a fresh record. setDefaults adds
    // TranscriptionEnabled false. Keys follow a fixed order.
    EXPECT_EQ(Line(props), "<dict><key>DelkaJednani</key><real>0</real><key>MacrosSetup</key><dict /></dict>");
    props.setDefaults();
    EXPECT_EQ(Line(props), "<dict><key>DelkaJednani</key><real>0</real><key>TranscriptionEnabled</key><false />"
                           "<key>MacrosSetup</key><dict /></dict>");

    props.sessionName = "S1";
    props.author = "clerk";
    props.date = "2024-03-05";
    props.time = "14-07";
    props.idSoudu = "KSBR";
    props.cisloSenatu = "12";
    props.rejstrik = "T";
    props.bezneCisVeci = "345";
    props.rok = "2024";
    props.upresneni = "rozšířené";
    props.jednaciSin = "Room 12";
    // The written form has 17 significant digits, "3723.4560000000001", so reading it back gives
    // the same double.
    props.delkaJednani = 3723.456;
    props.transcriptionUserName = "user@example.org";
    props.transcriptionProjectIDs = {"p1", "p2"};
    props.transcriptionEnabled = true;
    props.MacrosSetup().etrEnabled = true;
    props.MacrosSetup().swtnRate = 2.5;
    const std::string text = Line(props);
    EXPECT_EQ(text,
              "<dict><key>SessionName</key><string>S1</string><key>Author</key><string>clerk</string><key>Date</key>"
              "<string>2024-03-05</string><key>Time</key><string>14-07</string><key>IdSoudu</key><string>KSBR</string>"
              "<key>CisloSenatu</key><string>12</string><key>Rejstrik</key><string>T</string><key>BezneCisVeci</key>"
              "<string>345</string><key>Rok</key><string>2024</string><key>Upresneni</key><string>rozšířené</string>"
              "<key>JednaciSin</key><string>Room 12</string><key>DelkaJednani</key><real>3723.4560000000001</real>"
              "<key>TranscriptionUserName</key><string>user@example.org</string><key>TranscriptionProjectIDs</key>"
              "<array><string>p1</string><string>p2</string></array><key>TranscriptionEnabled</key><true />"
              "<key>MacrosSetup</key><dict><key>ETR Enabled</key><true /><key>SWTN Rate</key><real>2.5</real></dict>"
              "</dict>");
    CVTXSessionPropertiesCfg back;
    EXPECT_EQ(LoadLine(back, text), 0);
    EXPECT_EQ(Line(back), text);
}

TEST(SessionPropertiesCfg, CopyConstructorSharesMacros)
{
    CVTXSessionPropertiesCfg props;
    props.sessionName = "S1";
    props.delkaJednani = 12.5;
    props.MacrosSetup().dumValue = true;
    CVTXSessionPropertiesCfg copy(props);
    EXPECT_EQ(copy.macrosSetup, props.macrosSetup);
    EXPECT_EQ(copy.sessionName, "S1");
    EXPECT_EQ(copy.delkaJednani, 12.5);
    EXPECT_TRUE(copy == props);
    EXPECT_EQ(Line(copy), "<dict />");

    // Assignment copies into the own macros child, so the records differ then.
    CVTXSessionPropertiesCfg assigned;
    auto own = assigned.macrosSetup;
    assigned = props;
    // Assignment keeps the record's own macros child and copies values into it. Because children
    // compare as objects, the two records differ while their text matches.
    EXPECT_EQ(assigned.macrosSetup, own);
    EXPECT_TRUE(assigned.MacrosSetup().dumValue == true);
    EXPECT_FALSE(assigned == props);
    EXPECT_EQ(Line(assigned), Line(props));
}

TEST(SessionPropertiesCfg, MergeKeepsTheRecordedLength)
{
    CVTXSessionPropertiesCfg session;
    session.sessionName = "S1";
    session.delkaJednani = 3600.0;
    session.transcriptionProjectIDs = {"p1"};

    // An update from a new record that knows only one switch.
    CVTXSessionPropertiesCfg update;
    update.transcriptionEnabled = true;
    // The update's length is 0, its default as the written form shows, and that keeps 3600. Empty
    // strings and an empty ID list likewise keep the session's values.
    EXPECT_EQ(session.mergeFrom(&update), 0);
    EXPECT_EQ(session.delkaJednani, 3600.0);
    EXPECT_EQ(session.sessionName, "S1");
    EXPECT_EQ(session.transcriptionProjectIDs, std::vector<std::string>{"p1"});
    EXPECT_TRUE(session.transcriptionEnabled == true);

    update.delkaJednani = 4000.0;
    update.transcriptionProjectIDs = {"p2", "p3"};
    // A non-zero length replaces the old one, and a non-empty ID list replaces the whole list.
    EXPECT_EQ(session.mergeFrom(&update), 0);
    EXPECT_EQ(session.delkaJednani, 4000.0);
    EXPECT_EQ(session.transcriptionProjectIDs, (std::vector<std::string>{"p2", "p3"}));

    // Reset leaves the length alone.
    session.resetToUnset();
    EXPECT_EQ(session.delkaJednani, 4000.0);
    EXPECT_TRUE(session.sessionName.empty());
}

TEST(ExportedSessionDesc, WrittenFormsAndIdentity)
{
    CVTXExportedSessionDesc desc;
    // An empty description still writes an empty Markers dict and the default session properties.
    EXPECT_EQ(Line(desc), "<dict><key>Markers</key><dict /><key>Session Properties</key><dict><key>DelkaJednani"
                          "</key><real>0</real><key>MacrosSetup</key><dict /></dict></dict>");
    desc.files = {"S1.mp3"};
    desc.filesChannels = {2};
    boost::shared_ptr<CVTXAudioMarkerCfg> m(new CVTXAudioMarkerCfg());
    m->setDefaults();
    m->name = "Dictate Started";
    desc.Markers().markers[0] = m;
    desc.SessionProperties().sessionName = "S1";

    ScratchDir dir;
    const std::string path = dir.File("S1.ntSingleFile");
    // Saving to a file and loading it back must reproduce the file bytes exactly.
    ASSERT_EQ(desc.getDictionary()->SaveToFile(path), 0);
    CVTXExportedSessionDesc back;
    ASSERT_EQ(back.getDictionary()->LoadFromFile(path), 0);
    EXPECT_EQ(FileText(back), ReadFileBytes(path));
    // Children are compared as objects.
    EXPECT_FALSE(back == desc);
    EXPECT_TRUE(desc == desc);

    CVTXExportedSessionDesc copy;
    auto markers = copy.markers;
    copy = desc;
    // Assignment copies into the existing markers child instead of sharing desc's.
    EXPECT_EQ(copy.markers, markers);
    EXPECT_EQ(Line(copy), Line(desc));

    CVTXExportedSessionDesc partial;
    partial.files = {"a.wav", "b.wav"};
    // The files list is replaced, while filesChannels and the session name survive because partial
    // leaves them empty.
    EXPECT_EQ(copy.mergeFrom(&partial), 0);
    EXPECT_EQ(copy.files, partial.files);
    EXPECT_EQ(copy.filesChannels, std::vector<VTXLong>{2});
    EXPECT_EQ(copy.SessionProperties().sessionName, "S1");

    // setDefaults clears files and markers and sets transcriptionEnabled to false rather than
    // leaving it unset.
    copy.setDefaults();
    EXPECT_TRUE(copy.files.empty());
    EXPECT_TRUE(copy.Markers().markers.empty());
    EXPECT_TRUE(copy.SessionProperties().transcriptionEnabled == false);
}
