/*
 * Tests that the hashed-audio-file record writes the expected plist text, reads that text back,
 * and keeps its nested session child separate from other records. FillLikeTheHashWriter sets every
 * field, including the session part. kGoldenHashRecord holds the exact text that this state must
 * produce, and the tests compare FileForm or LineForm output against literal strings. Loading from
 * text overwrites only the keys the text names. copyFrom and mergeFrom give each record its own
 * session child and return 1 when handed a session-info object instead of a record.
 */
#include <gtest/gtest.h>

#include "HashAndLogConfigs/VTXAudioHashedFileInfo.h"
#include "RecordForms.h"
#include "TestEnv.h"

using namespace Veltrix;

namespace {

// Wraps dictionary lines in the shared plist header and closing tag, so the golden text matches
// what FileForm emits for a whole file.
std::string PlistFile(const std::string& dictLines) { return PlistHead() + dictLines + "</plist>\n"; }

const char* kEmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Sets each top-level field and each session field, with both tribools given definite values, so
// every key, including the two booleans, appears in the golden text.
void FillLikeTheHashWriter(CVTXAudioHashedFileInfo& r)
{
    r.fileName = "S1.w64";
    r.fileDate = "2024-03-05";
    r.fileTime = "14:07:09";
    r.hashDate = "2024-03-05";
    r.hashTime = "14:10:00";
    r.hashValue = kEmptyDigest;
    r.hashAlgorithm = "SHA-256";
    auto& s = r.SessionInfo();
    s.courtId = "ABCD";
    s.senateNumber = "12";
    s.caseRegister = "T";
    s.caseNumber = "345";
    s.caseYear = "2024";
    s.courtRoom = "Room 12";
    s.multiTrackRecording = false;
    s.smallHearing = true;
}

// Expected output byte for byte, including indentation, so any change to key names, key order or
// whitespace in the writer fails the first test.
const std::string kGoldenHashRecord = PlistFile(
    "    <dict>\n"
    "        <key>File Name</key>\n"
    "        <string>S1.w64</string>\n"
    "        <key>File Date</key>\n"
    "        <string>2024-03-05</string>\n"
    "        <key>File Time</key>\n"
    "        <string>14:07:09</string>\n"
    "        <key>Hash Date</key>\n"
    "        <string>2024-03-05</string>\n"
    "        <key>Hash Time</key>\n"
    "        <string>14:10:00</string>\n"
    "        <key>Hash Value</key>\n"
    "        <string>e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855</string>\n"
    "        <key>Hash Algorithm Name</key>\n"
    "        <string>SHA-256</string>\n"
    "        <key>Session Info</key>\n"
    "        <dict>\n"
    "            <key>Identifikace soudu</key>\n"
    "            <string>ABCD</string>\n"
    "            <key>Cislo senatu</key>\n"
    "            <string>12</string>\n"
    "            <key>Rejstrik</key>\n"
    "            <string>T</string>\n"
    "            <key>Bezne cislo veci</key>\n"
    "            <string>345</string>\n"
    "            <key>Rok</key>\n"
    "            <string>2024</string>\n"
    "            <key>Jednaci sin</key>\n"
    "            <string>Room 12</string>\n"
    "            <key>Vicestopy zaznam</key>\n"
    "            <false />\n"
    "            <key>Male jednani</key>\n"
    "            <true />\n"
    "        </dict>\n"
    "    </dict>\n");

TEST(HashRecord, GoldenFileOfAnEmptyRecordingAndItsRoundTrip)
{
    CVTXAudioHashedFileInfo r;
    FillLikeTheHashWriter(r);
    EXPECT_EQ(FileForm(r), kGoldenHashRecord);

    TempDir dir;
    const std::string path = dir.Write("S1.xml", kGoldenHashRecord);
    CVTXAudioHashedFileInfo read;
    // LoadFromFile returns 0 on success; ASSERT stops the test here so the later checks never
    // inspect a record that failed to load.
    ASSERT_EQ(read.getDictionary()->LoadFromFile(path), 0);
    EXPECT_EQ(read.hashValue, kEmptyDigest);
    EXPECT_TRUE(read.SessionInfo().smallHearing);
    // Writing the loaded record again must give identical text, which shows the read restored
    // every field, including the tribool.
    EXPECT_EQ(FileForm(read), kGoldenHashRecord);
}

TEST(HashRecord, FreshRecordAndSessionPartStrings)
{
    CVTXAudioHashedFileInfo fresh;
    // An unset record prints only the session key with an empty child dict: unset top-level fields
    // are omitted, but the child is still written, and setDefaults leaves this output unchanged.
    EXPECT_EQ(LineForm(fresh), "<dict><key>Session Info</key><dict /></dict>");
    fresh.setDefaults();
    EXPECT_EQ(LineForm(fresh), "<dict><key>Session Info</key><dict /></dict>");

    // Each case sets the two tribools and the domain. Indeterminate values and an empty domain are
    // omitted, so the first case prints an empty dict, and the third shows "User domain" written
    // before "Male jednani".
    struct Case {
        boost::logic::tribool multiTrack, small;
        std::string domain;
        const char* expected;
    } cases[] = {
        {boost::logic::indeterminate, boost::logic::indeterminate, "", "<dict />"},
        {false, boost::logic::indeterminate, "",
         "<dict><key>Vicestopy zaznam</key><false /></dict>"},
        {boost::logic::indeterminate, false, "CORP.EXAMPLE",
         "<dict><key>User domain</key><string>CORP.EXAMPLE</string><key>Male jednani</key><false /></dict>"},
    };
    for (const auto& c : cases) {
        CVTXAudioHashedFileProgramInfo s;
        s.multiTrackRecording = c.multiTrack;
        s.smallHearing = c.small;
        s.userDomain = c.domain;
        EXPECT_EQ(LineForm(s), c.expected);
    }
}

TEST(HashRecord, RecordingInformationArrivesAsOneLineText)
{
    // The hash writers read the session part from text and assign it to the child.
    CVTXAudioHashedFileProgramInfo info;
    // Parses a one-line session dict into a standalone info object, the way the hash writers
    // receive it, before assigning it into a record.
    ASSERT_EQ(info.getDictionary()->LoadFromString(
                  "<dict><key>Identifikace soudu</key><string>OSPHA</string><key>Rok</key><string>2026</string>"
                  "<key>Male jednani</key><true /></dict>"),
              0);
    CVTXAudioHashedFileInfo r;
    // Assigning through SessionInfo() replaces the child's contents, so the record's line form
    // nests exactly the parsed keys.
    r.SessionInfo() = info;
    EXPECT_EQ(LineForm(r),
              "<dict><key>Session Info</key><dict><key>Identifikace soudu</key><string>OSPHA</string>"
              "<key>Rok</key><string>2026</string><key>Male jednani</key><true /></dict></dict>");
    // Keys absent from the parsed text stay unset in the child.
    EXPECT_TRUE(r.SessionInfo().caseNumber.empty());
}

TEST(HashRecord, ReadingKeepsWhatTheTextLacks)
{
    CVTXAudioHashedFileInfo r;
    FillLikeTheHashWriter(r);
    // Loading text over a filled record replaces only the keys the text names: File Name changes
    // while the session child keeps its courtId.
    ASSERT_EQ(r.getDictionary()->LoadFromString("<dict><key>File Name</key><string>S2.w64</string></dict>"), 0);
    EXPECT_EQ(r.fileName, "S2.w64");
    EXPECT_EQ(r.SessionInfo().courtId, "ABCD");

    CVTXAudioHashedFileInfo fresh;
    ASSERT_EQ(fresh.getDictionary()->LoadFromString(
                  "<dict><key>Session Info</key><dict><key>Rok</key><string>2024</string></dict></dict>"),
              0);
    EXPECT_EQ(fresh.SessionInfo().caseYear, "2024");
    EXPECT_TRUE(fresh.SessionInfo().courtId.empty());
    // On a fresh record, a partial session dict sets only caseYear; the untouched tribool stays
    // indeterminate rather than becoming false.
    EXPECT_TRUE(boost::logic::indeterminate(fresh.SessionInfo().smallHearing));
}

TEST(HashRecord, ResetCopyAndMergeKeepChildrenApart)
{
    CVTXAudioHashedFileInfo filled;
    FillLikeTheHashWriter(filled);

    CVTXAudioHashedFileInfo reset;
    FillLikeTheHashWriter(reset);
    // sessionInfo is compared by identity here, so the check shows that the same child object
    // survives the reset.
    const auto child = reset.sessionInfo;
    // resetToUnset clears the top-level fields but keeps the child and its values, so the output
    // equals a bare record wrapping the filled session text.
    reset.resetToUnset();
    EXPECT_EQ(reset.sessionInfo, child);
    EXPECT_EQ(LineForm(reset), "<dict><key>Session Info</key>" + LineForm(filled.SessionInfo()) + "</dict>");

    CVTXAudioHashedFileInfo copy;
    // copyFrom returns 0 and gives the copy its own child, a different object with equal contents,
    // so editing the copy's court room leaves the source untouched.
    ASSERT_EQ(copy.copyFrom(&filled), 0);
    EXPECT_NE(copy.sessionInfo, filled.sessionInfo);
    EXPECT_EQ(LineForm(copy), LineForm(filled));
    copy.SessionInfo().courtRoom = "Room 7";
    EXPECT_EQ(filled.SessionInfo().courtRoom, "Room 12");

    CVTXAudioHashedFileInfo partial;
    partial.hashTime = "15:00:00";
    partial.SessionInfo().multiTrackRecording = true;
    // mergeFrom overlays only the fields set in partial: hashTime and multiTrackRecording change,
    // while fileName and the earlier "Room 7" stay and the child remains the copy's own.
    ASSERT_EQ(copy.mergeFrom(&partial), 0);
    EXPECT_EQ(copy.hashTime, "15:00:00");
    EXPECT_EQ(copy.fileName, "S1.w64");
    EXPECT_TRUE(copy.SessionInfo().multiTrackRecording);
    EXPECT_EQ(copy.SessionInfo().courtRoom, "Room 7");
    EXPECT_NE(copy.sessionInfo, partial.sessionInfo);

    CVTXAudioHashedFileProgramInfo other;
    // A session-info object is not a whole record, so both calls return 1 and the target keeps its
    // fields.
    EXPECT_EQ(copy.mergeFrom(&other), 1);
    EXPECT_EQ(copy.copyFrom(&other), 1);
    EXPECT_EQ(copy.fileName, "S1.w64");
}

}  // namespace
