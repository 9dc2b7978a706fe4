/*
 * Tests the serialized line form, defaults, reset, merge and copy of the audio export job, the
 * streamer settings and message, and the gain-indicator settings. Golden dict strings pin the
 * exact keys, their order and what unset fields write. LineForm writes a record and LoadLine reads
 * one back, so each round trip must reproduce the same text. Merge tests fill a target, merge a
 * partly set record into it and check that only the other record's set fields are taken. The
 * streamer tests also check that the API token is left out of stored text and masked in error
 * output.
 */
#include <gtest/gtest.h>

#include <limits>

#include "PlayingRecording/VTXAMGainIndicatorsCfg.h"
#include "PlayingRecording/VTXAudioExporterCfg.h"
#include "PlayingRecording/VTXAudioStreamerCfg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "RecordForms.h"
#include "StderrCapture.h"

using namespace Veltrix;

namespace {

// The text of a constructed or defaulted job: an empty marker dict, both integers at their unset
// value 2147483647, and live mode true.
const char* kFreshJob =
    "<dict><key>Markers</key><dict /><key>Export Quality Index</key><integer>2147483647</integer>"
    "<key>Channels Number</key><integer>2147483647</integer><key>LiveMode</key><true /></dict>";

void AddMarker(CVTXAudioExporterCfg& job, VTXLong number, const std::string& name, double time)
{
    boost::shared_ptr<CVTXAudioMarkerCfg> m(new CVTXAudioMarkerCfg());
    m->name = name;
    m->time = time;
    m->locked = false;
    // Marker number 0 is written under the key "Marker 000", as kStereoJob shows.
    job.Markers().markers[number] = m;
}

// A stereo export job as the session manager builds it.
void FillStereoJob(CVTXAudioExporterCfg& job)
{
    job.outputFilePaths = {"/home/clerk/Jednani/S1/Export/S1.mp3"};
    AddMarker(job, 0, "Recording Started 10:15:00", 1500.5);
    job.name = "S1";
    job.author = "Clerk";
    job.notes = "Pozn\xC3\xA1mka";
    job.exportQualityIndex = 2;
    job.channelsNumber = 2;
    job.liveMode = true;
}

// The exact text of the job that FillStereoJob builds; its key order is the order in which the
// writer emits the fields.
const char* kStereoJob =
    "<dict><key>Output File Paths</key><array><string>/home/clerk/Jednani/S1/Export/S1.mp3</string></array>"
    "<key>Markers</key><dict><key>Marker 000</key><dict><key>Name</key><string>Recording Started 10:15:00</string>"
    "<key>Time</key><real>1500.5</real><key>Locked</key><false /></dict></dict>"
    "<key>Name</key><string>S1</string><key>Author</key><string>Clerk</string>"
    "<key>Notes</key><string>Pozn\xC3\xA1mka</string><key>Export Quality Index</key><integer>2</integer>"
    "<key>Channels Number</key><integer>2</integer><key>LiveMode</key><true /></dict>";

TEST(ExporterJob, GoldenTexts)
{
    CVTXAudioExporterCfg job;
    EXPECT_EQ(LineForm(job), kFreshJob);
    // setDefaults writes the same text as a constructed job.
    job.setDefaults();
    EXPECT_EQ(LineForm(job), kFreshJob);

    FillStereoJob(job);
    EXPECT_EQ(LineForm(job), kStereoJob);
    CVTXAudioExporterCfg read;
    // LoadLine returns 0 on success, and reading the golden text back reproduces it.
    ASSERT_EQ(LoadLine(read, kStereoJob), 0);
    EXPECT_EQ(LineForm(read), kStereoJob);

    // setDefaults turns a filled job back into the fresh text, dropping its markers too.
    job.setDefaults();
    EXPECT_EQ(LineForm(job), kFreshJob);
    FillStereoJob(job);
    job.resetToUnset();
    // The markers child is kept with its markers.
    EXPECT_EQ(job.Markers().markers.size(), 1u);
    EXPECT_NE(LineForm(job).find("<key>Marker 000</key>"), std::string::npos);
}

TEST(ExporterJob, MergeTreatsItsOwnUnsetValues)
{
    // Each case starts from the stereo job with live mode switched off, merges a record filled by
    // the case into it, and returns the merged text.
    auto merged = [](const std::function<void(CVTXAudioExporterCfg&)>& fillOther) {
        CVTXAudioExporterCfg target;
        FillStereoJob(target);
        target.liveMode = false;
        CVTXAudioExporterCfg other;
        fillOther(other);
        EXPECT_EQ(target.mergeFrom(&other), 0);
        return LineForm(target);
    };
    // The expected text when a merge changes nothing: the stereo job with live mode false, where 8
    // is the length of "<true />".
    const std::string offline = [] {
        std::string s = kStereoJob;
        return s.replace(s.find("<true />"), 8, "<false />");
    }();
    struct Case {
        const char* what;
        std::function<void(CVTXAudioExporterCfg&)> fill;
        std::string expected;
    } cases[] = {
        {"a new job changes nothing", [](CVTXAudioExporterCfg&) {}, offline},
        {"live true never switches live mode back", [](CVTXAudioExporterCfg& o) { o.liveMode = true; }, offline},
        {"indeterminate live mode is unset too",
         [](CVTXAudioExporterCfg& o) { o.liveMode = boost::logic::indeterminate; }, offline},
        {"the integers' unset value is not taken",
         [](CVTXAudioExporterCfg& o) { o.exportQualityIndex = o.channelsNumber = 0x7fffffff; }, offline},
        {"a set integer is taken",
         [](CVTXAudioExporterCfg& o) { o.channelsNumber = 1; },
         [&] {
             std::string s = offline;
             // 36 is the length of the found text, which ends in the digit 2, so only that digit
             // changes to 1.
             return s.replace(s.find("<key>Channels Number</key><integer>2"), 36, "<key>Channels Number</key><integer>1");
         }()},
        {"one path replaces the whole list",
         [](CVTXAudioExporterCfg& o) { o.outputFilePaths = {"/x/01 Judge.mp3"}; },
         [&] {
             std::string s = offline;
             // 36 is the length of the stereo job's output path, so the one list entry is replaced
             // by the other's path.
             return s.replace(s.find("/home/clerk/Jednani/S1/Export/S1.mp3"), 36, "/x/01 Judge.mp3");
         }()},
        {"a set text is taken",
         [](CVTXAudioExporterCfg& o) { o.author = "__"; },
         [&] {
             std::string s = offline;
             // 22 is the length of "<string>Clerk</string>".
             return s.replace(s.find("<string>Clerk</string>"), 22, "<string>__</string>");
         }()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(merged(c.fill), c.expected) << c.what;

    CVTXAudioExporterCfg live;
    CVTXAudioExporterCfg off;
    off.liveMode = false;
    ASSERT_EQ(live.mergeFrom(&off), 0);
    // A fresh job has live mode true, and a false from the other job is taken.
    EXPECT_FALSE(bool(live.liveMode));
}

TEST(ExporterJob, MarkersAreMergedAndCopiedIntoTheJobsOwnChild)
{
    CVTXAudioExporterCfg target;
    FillStereoJob(target);
    CVTXAudioExporterCfg other;
    AddMarker(other, 5, "Dictate Started", 2000);
    ASSERT_EQ(target.mergeFrom(&other), 0);
    // The other job's marker 5 is added beside the target's marker 0, while target.markers stays a
    // child object distinct from other's.
    EXPECT_EQ(target.Markers().markers.size(), 2u);
    EXPECT_NE(target.markers, other.markers);

    CVTXAudioExporterCfg copy;
    // copyFrom copies deeply: the markers child and each marker are new objects, so renaming the
    // copy's marker leaves the target's unchanged.
    ASSERT_EQ(copy.copyFrom(&target), 0);
    EXPECT_EQ(LineForm(copy), LineForm(target));
    EXPECT_NE(copy.markers, target.markers);
    EXPECT_NE(copy.Markers().markers[0], target.Markers().markers[0]);
    copy.Markers().GetMarker(0)->name = "changed";
    EXPECT_EQ(target.Markers().GetMarker(0)->name, "Recording Started 10:15:00");

    // Assignment copies everything, an empty marker list included.
    CVTXAudioExporterCfg fresh;
    ASSERT_EQ(copy.copyFrom(&fresh), 0);
    EXPECT_EQ(LineForm(copy), kFreshJob);

    CVTXAudioStreamerCfg notAJob;
    // A record of another type is refused with 1 by both mergeFrom and copyFrom.
    EXPECT_EQ(copy.mergeFrom(&notAJob), 1);
    EXPECT_EQ(copy.copyFrom(&notAJob), 1);
}

// Fills every streamer field, the API token included.
void FillStreamer(CVTXAudioStreamerCfg& s)
{
    s.serverAddress = "transcribe.example";
    s.serverPort = "443";
    s.apiToken = "token_kind 0123abcd";
    s.sessionName = "S1";
    s.userIdentification = "clerk";
    s.workFolder = "/home/clerk/Jednani/S1/Beey";
    s.enabled = true;
    s.channelsNames = {"Judge", "Witness"};
    s.projectIds = {"101", "102"};
}

TEST(StreamerSettings, TextsAndTheTokenKeptOutOfStoredState)
{
    CVTXAudioStreamerCfg s;
    // A constructed streamer writes no keys, and setDefaults only sets Enabled to false.
    EXPECT_EQ(LineForm(s), "<dict />");
    s.setDefaults();
    EXPECT_EQ(LineForm(s), "<dict><key>Enabled</key><false /></dict>");

    FillStreamer(s);
    const std::string withoutToken =
        "<dict><key>ServerAddress</key><string>transcribe.example</string><key>ServerPort</key><string>443</string>"
        "<key>SessionName</key><string>S1</string><key>UserIdentification</key><string>clerk</string>"
        "<key>WorkFolder</key><string>/home/clerk/Jednani/S1/Beey</string><key>Enabled</key><true />"
        "<key>ChannelsNames</key><array><string>Judge</string><string>Witness</string></array>"
        "<key>BeeyProjectsIds</key><array><string>101</string><string>102</string></array></dict>";
    std::string stored;
    // SaveToStringWithoutToken leaves out the BeeyAPItoken key and returns 0, while apiToken keeps
    // its value in memory.
    ASSERT_EQ(s.SaveToStringWithoutToken(stored), 0);
    EXPECT_EQ(stored, withoutToken);
    EXPECT_EQ(s.apiToken, "token_kind 0123abcd");

    // In memory the plug-in still gets the token, in its place after the port.
    std::string full = withoutToken;
    full.insert(full.find("<key>SessionName</key>"), "<key>BeeyAPItoken</key><string>token_kind 0123abcd</string>");
    EXPECT_EQ(LineForm(s), full);
    CVTXAudioStreamerCfg read;
    // Reading the full form back reproduces it, token key included.
    ASSERT_EQ(LoadLine(read, full), 0);
    EXPECT_EQ(LineForm(read), full);
}

TEST(StreamerSettings, ErrorLinesNeverShowTheToken)
{
    CVTXAudioStreamerCfg s;
    StderrCapture err;
    // The text ends inside a dict, so LoadLine fails with 1 and writes an error line to stderr.
    // The line quotes the input but replaces the token's value with asterisks.
    EXPECT_EQ(LoadLine(s, "<dict><key>BeeyAPItoken</key><string>token_kind secret42</string><key>Enabled"), 1);
    const std::string line = err.Take();
    EXPECT_NE(line.find("Error when deserializing from the String: "), std::string::npos);
    EXPECT_EQ(line.find("secret42"), std::string::npos) << line;
    EXPECT_NE(line.find("<key>BeeyAPItoken</key><string>********</string>"), std::string::npos) << line;
}

TEST(StreamerSettings, MergeReplacesListsWhole)
{
    CVTXAudioStreamerCfg target;
    FillStreamer(target);
    CVTXAudioStreamerCfg other;
    other.projectIds = {"103"};
    other.workFolder = "/elsewhere";
    // The other record's set fields replace the target's: a list is replaced whole rather than
    // extended, while fields it leaves unset (channel names, enabled, token) keep the target's
    // values.
    ASSERT_EQ(target.mergeFrom(&other), 0);
    EXPECT_EQ(target.projectIds, std::vector<std::string>{"103"});
    EXPECT_EQ(target.channelsNames, (std::vector<std::string>{"Judge", "Witness"}));
    EXPECT_EQ(target.workFolder, "/elsewhere");
    EXPECT_TRUE(bool(target.enabled));
    EXPECT_EQ(target.apiToken, "token_kind 0123abcd");

    other.enabled = false;
    // A set false for enabled is taken as well.
    ASSERT_EQ(target.mergeFrom(&other), 0);
    EXPECT_FALSE(bool(target.enabled));
}

TEST(StreamerMessage, TextsAndMerge)
{
    CVTXAudioStreamerCommunicationMsg m;
    EXPECT_EQ(LineForm(m), "<dict />");
    m.setDefaults();
    // setDefaults sets only the two codes, each to 0.
    EXPECT_EQ(LineForm(m), "<dict><key>iCode1</key><integer>0</integer><key>iCode2</key><integer>0</integer></dict>");

    // A project status as the plug-in sends it.
    m.messages = {"transcribe.example", "443", "101"};
    m.iCode1 = 2;
    m.iCode2 = 200;
    const char* status =
        "<dict><key>Messages</key><array><string>transcribe.example</string><string>443</string>"
        "<string>101</string></array><key>iCode1</key><integer>2</integer><key>iCode2</key><integer>200</integer></dict>";
    EXPECT_EQ(LineForm(m), status);
    CVTXAudioStreamerCommunicationMsg read;
    ASSERT_EQ(LoadLine(read, status), 0);
    EXPECT_EQ(LineForm(read), status);

    CVTXAudioStreamerCommunicationMsg connect;
    connect.messages = {"/home/clerk/Jednani/S1/Beey"};
    // Merging a message with only messages set replaces that list and keeps both codes, and
    // merging an empty message changes nothing.
    ASSERT_EQ(read.mergeFrom(&connect), 0);
    EXPECT_EQ(read.messages, connect.messages);
    EXPECT_EQ(read.iCode1, 2);
    EXPECT_EQ(read.iCode2, 200);
    CVTXAudioStreamerCommunicationMsg empty;
    ASSERT_EQ(read.mergeFrom(&empty), 0);
    EXPECT_EQ(read.messages, connect.messages);
}

TEST(GainIndicators, TextsAndMerge)
{
    CVTXAMGainIndicatorsCfg sent;
    sent.num2Indicate = 4;
    sent.allowSending = true;
    EXPECT_EQ(LineForm(sent), "<dict><key>Num2Indicate</key><integer>4</integer><key>AllowSending</key><true /></dict>");

    CVTXAMGainIndicatorsCfg mixer;
    mixer.setDefaults();
    EXPECT_EQ(LineForm(mixer),
              "<dict><key>Update Rate</key><real>1</real><key>Num2Indicate</key><integer>0</integer>"
              "<key>AllowSending</key><false /></dict>");
    mixer.updateRate = 5.0;
    // Only the set fields of sent are taken: it has no rate, so the mixer keeps 5.0.
    ASSERT_EQ(mixer.mergeFrom(&sent), 0);
    EXPECT_EQ(mixer.updateRate, 5.0);
    EXPECT_EQ(mixer.num2Indicate, 4);
    EXPECT_TRUE(bool(mixer.allowSending));
}

TEST(GainIndicators, ComparisonIgnoresAnUnsetSwitch)
{
    const double inf = std::numeric_limits<double>::infinity();
    const auto ind = boost::logic::indeterminate;
    struct Side {
        double rate;
        VTXLong num;
        boost::logic::tribool allow;
    };
    struct Case {
        Side a, b;
        bool differ;
    } cases[] = {
        {{1.0, 4, ind}, {1.0, 4, true}, false},
        {{1.0, 4, false}, {1.0, 4, ind}, false},
        {{1.0, 4, true}, {1.0, 4, false}, true},
        {{inf, 4, true}, {inf, 4, true}, false},
        {{inf, 4, true}, {1.0, 4, true}, true},
        {{1.0, 4, true}, {1.0, 5, true}, true},
        {{1.0, kVTXUnsetLong, ind}, {1.0, kVTXUnsetLong, ind}, false},
    };
    for (const auto& c : cases) {
        CVTXAMGainIndicatorsCfg a, b;
        a.updateRate = c.a.rate;
        a.num2Indicate = c.a.num;
        a.allowSending = c.a.allow;
        b.updateRate = c.b.rate;
        b.num2Indicate = c.b.num;
        b.allowSending = c.b.allow;
        // Both operand orders and == are checked, so the comparison must be symmetric and == must
        // be its negation.
        EXPECT_EQ(a != b, c.differ);
        EXPECT_EQ(b != a, c.differ);
        EXPECT_EQ(a == b, !c.differ);
    }
}

}  // namespace
