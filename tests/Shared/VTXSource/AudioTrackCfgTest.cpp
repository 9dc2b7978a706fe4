/*
 * Tests the audio marker, marker collection, track and track collection records, along with
 * helpers that build and parse player track and marker addresses. Marker builds a marker in one
 * call, and FillTrack sets every track key, including awkward values, so that round trips cover
 * escaping and number ranges. The tests fix the expected texts, the equality rules for tribools
 * and unset values, how numbered collections merge, copy and load, and which operations keep or
 * replace child objects. Where a child pointer is saved before an operation, the test checks
 * whether the same object is still in place afterwards.
 */
#include <gtest/gtest.h>

#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "RecordTestHelpers.h"
#include "VTXRecordHelpers.h"

using namespace Veltrix;
using namespace Veltrix::test;

namespace {

// locked is a tribool so callers can pass indeterminate, which the written form leaves out.
boost::shared_ptr<CVTXAudioMarkerCfg> Marker(const std::string& name, double time, boost::logic::tribool locked)
{
    boost::shared_ptr<CVTXAudioMarkerCfg> m(new CVTXAudioMarkerCfg());
    m->name = name;
    m->time = time;
    m->locked = locked;
    return m;
}

// A marker with all three members set; the keys come in the order Name, Time, Locked.
const char kMarker0[] =
    "<dict><key>Name</key><string>Recording Started 10:15:00</string><key>Time</key><real>1500.5</real>"
    "<key>Locked</key><false /></dict>";

// The text written for a fresh track after setDefaults: two channels with two volume entries of 1,
// zero sizes and durations, and Markers written last.
const char kNewTrackAfterDefaults[] =
    "<dict><key>Disabled</key><false /><key>Format</key><string>WAV (Microsoft)</string><key>SubFormat</key>"
    "<string>Signed 16 bit PCM</string><key>Year</key><integer>2011</integer><key>Duration</key><real>0</real>"
    "<key>Loop Begin</key><real>0</real><key>Loop End</key><real>0</real><key>Sample Rate</key>"
    "<integer>44100</integer><key>Channels</key><integer>2</integer><key>Bit Rate</key><integer>1411</integer>"
    "<key>Bit Depth</key><integer>16</integer><key>File Size</key><integer>0</integer><key>Samples</key>"
    "<integer>0</integer><key>Channels Volume</key><array><real>1</real><real>1</real></array>"
    "<key>Persistent ID</key><integer>0</integer><key>Markers</key><dict /></dict>";

// Every key of a track set, markers included.
void FillTrack(CVTXAudioTrackCfg& t)
{
    t.fileName = "S1.w64";
    // Non-ASCII text must survive writing and reading unchanged.
    t.title = "Jednání 12 T 345/2024";
    t.path = "/home/clerk/Jednani/S1/Audio/S1.w64";
    t.disabled = true;
    t.format = "W64 (SoundFoundry WAVE 64)";
    t.subFormat = "Signed 24 bit PCM";
    // Ampersand and angle brackets must be escaped on write and restored on read for the round
    // trip to match.
    t.artist = "Court & <Room> 12";
    t.album = "Album";
    t.genre = "Speech";
    t.year = 2024;
    t.duration = 3723.5;
    t.loopBegin = 0.25;
    t.loopEnd = 3723.5;
    t.sampleRate = 48000;
    t.channels = 4;
    t.bitRate = 4608;
    t.bitDepth = 24;
    // The largest signed 32-bit value checks that integers are written without truncation.
    t.fileSize = 2147483647;
    // A negative sample count is still written and read back as given.
    t.samples = -5;
    // The last entry is negative zero.
    t.channelsVolume = {1.0, 0.5, 0.1, -0.0};
    t.persistentID = 77;
    // An embedded newline must survive the one-line and file forms.
    t.notes = "line one\nline two";
    // The round trip checks this member separately with TriboolSame.
    t.isPathValid = false;
    t.Markers().markers[0] = Marker("Recording Started 10:15:00", 1500.5, false);
    // An indeterminate lock means this marker is written without a Locked key.
    t.Markers().markers[12] = Marker("Dictate Started", 2000, boost::logic::indeterminate);
    t.multiMonoFiles = {"/a/S1_1.wav", "/a/S1_2.wav"};
}

}  // namespace

TEST(AudioMarkerCfg, WritesGoldenTexts)
{
    CVTXAudioMarkerCfg fresh;
    // A fresh marker has every member unset, so it writes an empty dict.
    EXPECT_EQ(Line(fresh), "<dict />");

    EXPECT_EQ(Line(*Marker("Recording Started 10:15:00", 1500.5, false)), kMarker0);

    CVTXAudioMarkersCfg markers;
    // Entries are inserted out of order but written by ascending number: 0 first, then 12 as
    // Marker 012, with no Locked key.
    markers.markers[12] = Marker("Dictate Started", 2000, boost::logic::indeterminate);
    markers.markers[0] = Marker("Recording Started 10:15:00", 1500.5, false);
    EXPECT_EQ(Line(markers), std::string("<dict><key>Marker 000</key>") + kMarker0 +
                                 "<key>Marker 012</key><dict><key>Name</key><string>Dictate Started</string>"
                                 "<key>Time</key><real>2000</real></dict></dict>");

    CVTXAudioMarkerCfg defaults;
    defaults.name = "kept";
    // setDefaults fills only unset members: the name stays, time becomes 0 and locked becomes
    // false.
    defaults.setDefaults();
    EXPECT_EQ(Line(defaults),
              "<dict><key>Name</key><string>kept</string><key>Time</key><real>0</real><key>Locked</key><false /></dict>");
}

TEST(AudioMarkerCfg, Equality)
{
    using boost::logic::indeterminate;
    struct Case {
        const char* what;
        boost::shared_ptr<CVTXAudioMarkerCfg> a, b;
        bool equal;
    } cases[] = {
        {"locked true vs unset", Marker("A", 1, true), Marker("A", 1, indeterminate), true},
        {"locked true vs false", Marker("A", 1, true), Marker("A", 1, false), false},
        {"times a thousandth of a ms apart", Marker("A", 1000.0, false), Marker("A", 1000.001, false), false},
        {"names differ", Marker("A", 1, false), Marker("B", 1, false), false},
        {"both times unset", Marker("A", kVTXUnsetDouble, false), Marker("A", kVTXUnsetDouble, false), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(*c.a == *c.b, c.equal) << c.what;
        // != is checked too, so it must always be the negation of ==.
        EXPECT_EQ(*c.a != *c.b, !c.equal) << c.what;
    }
}

// Collections compare entries by number, not by position.
TEST(AudioMarkersCfg, EqualityNeedsTheSameNumbers)
{
    CVTXAudioMarkersCfg a, b;
    a.markers[0] = Marker("A", 1, false);
    a.markers[2] = Marker("B", 2, false);
    b.markers[0] = Marker("A", 1, false);
    b.markers[1] = Marker("B", 2, false);
    // The same marker under number 1 instead of 2 makes the collections unequal.
    EXPECT_FALSE(a == b);
    b.markers.erase(1);
    b.markers[2] = Marker("B", 2, true);
    EXPECT_FALSE(a == b);
    // An indeterminate lock matches a false lock only in this direction of the table; here it
    // makes the entries equal.
    b.markers[2] = Marker("B", 2, boost::logic::indeterminate);
    EXPECT_TRUE(a == b);
    b.markers[3] = Marker("C", 3, false);
    EXPECT_FALSE(a == b);
    // An extra entry on either side breaks equality, so both orders of comparison are checked.
    EXPECT_FALSE(b == a);
}

// Merge matches entries by number: existing ones are merged in place and new numbers are inserted
// as copies.
TEST(AudioMarkersCfg, MergeByNumber)
{
    CVTXAudioMarkersCfg target, other;
    target.markers[0] = Marker("X", 10, false);
    target.markers[1] = Marker("B", 20, true);
    auto keptObject = target.markers[1];
    other.markers[1] = Marker("A", kVTXUnsetDouble, boost::logic::indeterminate);
    other.markers[5] = Marker("New", 50, false);

    EXPECT_EQ(target.mergeFrom(&other), 0);
    ASSERT_EQ(target.markers.size(), 3u);
    EXPECT_EQ(*target.GetMarker(0), *Marker("X", 10, false));
    // Number 1 keeps its object; the name is taken from other, the time stays 20 because other's
    // is unset, and locked stays true because other's is indeterminate.
    EXPECT_EQ(target.markers[1], keptObject);
    EXPECT_EQ(target.GetMarker(1)->name, "A");
    EXPECT_EQ(target.GetMarker(1)->time, 20);
    EXPECT_TRUE(target.GetMarker(1)->locked == true);
    // An inserted marker is a copy, not the other record's object.
    EXPECT_NE(target.markers[5], other.markers[5]);
    EXPECT_EQ(*target.GetMarker(5), *other.GetMarker(5));
}

// copyFrom an empty collection keeps the target's entries, while a non-empty source replaces them
// all; assignment always empties.
TEST(AudioMarkersCfg, CopyFromEmptyKeepsButAssignmentEmpties)
{
    CVTXAudioMarkersCfg target, empty;
    target.markers[3] = Marker("A", 1, false);
    EXPECT_EQ(target.copyFrom(&empty), 0);
    EXPECT_EQ(target.markers.size(), 1u);
    target = empty;
    EXPECT_TRUE(target.markers.empty());

    CVTXAudioMarkersCfg source;
    source.markers[7] = Marker("B", 2, true);
    target.markers[3] = Marker("A", 1, false);
    EXPECT_EQ(target.copyFrom(&source), 0);
    // Number 3 is gone after the copy, so only 7 remains, held as a fresh object.
    ASSERT_EQ(target.markers.size(), 1u);
    EXPECT_NE(target.markers[7], source.markers[7]);
    EXPECT_EQ(*target.GetMarker(7), *source.GetMarker(7));

    CVTXAudioMarkerCfg notMarkers;
    EXPECT_EQ(target.copyFrom(&notMarkers), 1);
    EXPECT_EQ(target.mergeFrom(&notMarkers), 1);
    // A null source or one of the wrong type is refused with 1 and leaves the entries as they
    // were.
    EXPECT_EQ(target.copyFrom(nullptr), 1);
    EXPECT_EQ(target.markers.size(), 1u);
}

TEST(AudioMarkersCfg, LoadedAloneTakesEntriesButReportsFailure)
{
    CVTXAudioMarkersCfg markers;
    // Loaded alone, the collection reads Marker 004 yet still returns 1.
    EXPECT_EQ(LoadLine(markers, std::string("<dict><key>Marker 004</key>") + kMarker0 + "</dict>"), 1);
    ASSERT_TRUE(markers.GetMarker(4));
    EXPECT_EQ(markers.GetMarker(4)->time, 1500.5);

    CVTXTracksCfg tracks;
    // The tracks collection behaves the same way: it returns 1 but still holds track 1 with its
    // year.
    EXPECT_EQ(LoadLine(tracks, "<dict><key>Track 001</key><dict><key>Year</key><integer>1999</integer></dict></dict>"),
              1);
    ASSERT_EQ(tracks.tracks.count(1), 1u);
    EXPECT_EQ(static_cast<CVTXAudioTrackCfg&>(*tracks.tracks[1]).year, 1999);
}

TEST(AudioTrackCfg, WritesGoldenTexts)
{
    CVTXAudioTrackCfg track;
    // An unset track writes only the Markers key, because the markers child always exists.
    EXPECT_EQ(Line(track), "<dict><key>Markers</key><dict /></dict>");

    track.setDefaults();
    EXPECT_EQ(Line(track), kNewTrackAfterDefaults);
    // The file form puts each key and value on its own line, four spaces deeper per level, between
    // the plist header and the closing tag.
    EXPECT_EQ(FileText(track), std::string(kPlistHead) +
                                   "    <dict>\n"
                                   "        <key>Disabled</key>\n"
                                   "        <false />\n"
                                   "        <key>Format</key>\n"
                                   "        <string>WAV (Microsoft)</string>\n"
                                   "        <key>SubFormat</key>\n"
                                   "        <string>Signed 16 bit PCM</string>\n"
                                   "        <key>Year</key>\n"
                                   "        <integer>2011</integer>\n"
                                   "        <key>Duration</key>\n"
                                   "        <real>0</real>\n"
                                   "        <key>Loop Begin</key>\n"
                                   "        <real>0</real>\n"
                                   "        <key>Loop End</key>\n"
                                   "        <real>0</real>\n"
                                   "        <key>Sample Rate</key>\n"
                                   "        <integer>44100</integer>\n"
                                   "        <key>Channels</key>\n"
                                   "        <integer>2</integer>\n"
                                   "        <key>Bit Rate</key>\n"
                                   "        <integer>1411</integer>\n"
                                   "        <key>Bit Depth</key>\n"
                                   "        <integer>16</integer>\n"
                                   "        <key>File Size</key>\n"
                                   "        <integer>0</integer>\n"
                                   "        <key>Samples</key>\n"
                                   "        <integer>0</integer>\n"
                                   "        <key>Channels Volume</key>\n"
                                   "        <array>\n"
                                   "            <real>1</real>\n"
                                   "            <real>1</real>\n"
                                   "        </array>\n"
                                   "        <key>Persistent ID</key>\n"
                                   "        <integer>0</integer>\n"
                                   "        <key>Markers</key>\n"
                                   "        <dict />\n"
                                   "    </dict>\n"
                                   "</plist>\n");
}

// With five volumes and three channels, setDefaults appends two entries of 1.0, giving seven; it
// also removes all markers and keeps the set isPathValid.
TEST(AudioTrackCfg, SetDefaultsAppendsVolumesAndRemovesMarkers)
{
    CVTXAudioTrackCfg track;
    track.channelsVolume = {0.1, 0.2, 0.3, 0.4, 0.5};
    track.channels = 3;
    track.isPathValid = true;
    track.Markers().markers[0] = Marker("A", 1, false);
    track.setDefaults();
    EXPECT_EQ(track.channelsVolume, (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5, 1.0, 1.0}));
    EXPECT_TRUE(track.Markers().markers.empty());
    EXPECT_TRUE(track.isPathValid == true);
}

// The full track must read back equal from a file, and saving it again must give the same bytes.
TEST(AudioTrackCfg, FullTrackRoundTripsInBothForms)
{
    CVTXAudioTrackCfg track;
    FillTrack(track);

    ScratchDir dir;
    const std::string first = dir.File("a.plist"), second = dir.File("b.plist");
    ASSERT_EQ(track.getDictionary()->SaveToFile(first), 0);
    CVTXAudioTrackCfg fromFile;
    ASSERT_EQ(fromFile.getDictionary()->LoadFromFile(first), 0);
    EXPECT_TRUE(fromFile == track);
    EXPECT_TRUE(TriboolSame(fromFile.isPathValid, track.isPathValid));
    ASSERT_EQ(fromFile.getDictionary()->SaveToFile(second), 0);
    EXPECT_EQ(ReadFileBytes(first), ReadFileBytes(second));

    CVTXAudioTrackCfg fromLine;
    // The one-line form must round-trip as well.
    ASSERT_EQ(LoadLine(fromLine, Line(track)), 0);
    EXPECT_EQ(Line(fromLine), Line(track));
}

// Reset keeps the markers child object and both of its markers, so only the Markers key is
// written.
TEST(AudioTrackCfg, ResetKeepsMarkersChild)
{
    CVTXAudioTrackCfg track;
    FillTrack(track);
    auto child = track.markers;
    track.resetToUnset();
    EXPECT_EQ(track.markers, child);
    EXPECT_EQ(track.Markers().markers.size(), 2u);
    EXPECT_EQ(Line(track), "<dict><key>Markers</key>" + Line(track.Markers()) + "</dict>");
}

// Each case starts from markers 0 and 1 and loads a text; the markers child object is always kept.
TEST(AudioTrackCfg, ReadingMarkers)
{
    const std::string twoMarkers =
        std::string("<dict><key>Marker 001</key>") + kMarker0 + "<key>Marker 002</key>" + kMarker0 + "</dict>";
    struct Case {
        const char* what;
        std::string text;
        std::vector<VTXLong> numbers;
    } cases[] = {
        {"no Markers key", "<dict><key>Title</key><string>T</string></dict>", {0, 1}},
        {"empty Markers dict", "<dict><key>Markers</key><dict /></dict>", {0, 1}},
        {"numbered markers", "<dict><key>Markers</key>" + twoMarkers + "</dict>", {1, 2}},
    };
    for (const Case& c : cases) {
        CVTXAudioTrackCfg track;
        track.Markers().markers[0] = Marker("zero", 0, false);
        track.Markers().markers[1] = Marker("one", 1, true);
        auto child = track.markers;
        auto markerOne = track.Markers().markers[1];
        EXPECT_EQ(LoadLine(track, c.text), 0) << c.what;
        EXPECT_EQ(track.markers, child) << c.what;
        std::vector<VTXLong> numbers;
        for (const auto& m : track.Markers().markers)
            numbers.push_back(m.first);
        EXPECT_EQ(numbers, c.numbers) << c.what;
        // A marker under a number the track had is read into the same object.
        EXPECT_EQ(track.Markers().markers[1], markerOne) << c.what;
    }
}

TEST(AudioTrackCfg, AssignmentAndMerge)
{
    CVTXAudioTrackCfg source;
    FillTrack(source);
    CVTXAudioTrackCfg target;
    target.Markers().markers[9] = Marker("gone", 1, false);
    auto targetChild = target.markers;
    // Assignment copies into the target's own markers child, drops its marker 9, and creates new
    // marker objects, so edits do not reach source.
    target = source;
    EXPECT_TRUE(target == source);
    EXPECT_EQ(target.markers, targetChild);
    EXPECT_NE(target.Markers().markers[0], source.Markers().markers[0]);
    target.Markers().GetMarker(0)->name = "changed";
    EXPECT_EQ(source.Markers().GetMarker(0)->name, "Recording Started 10:15:00");

    // Assigning from a track without markers leaves none.
    CVTXAudioTrackCfg empty;
    target = empty;
    EXPECT_TRUE(target.Markers().markers.empty());
    // Self-assignment must leave the record intact.
    target = target;
    EXPECT_TRUE(target == empty);

    // Merge takes only set members; empty lists keep ours.
    CVTXAudioTrackCfg merged;
    FillTrack(merged);
    CVTXAudioTrackCfg partial;
    partial.year = 1999;
    partial.disabled = false;
    // A non-empty list in the source replaces ours as a whole instead of being merged entry by
    // entry.
    partial.channelsVolume = {0.7};
    // The empty name and the indeterminate lock count as unset, so marker 12 takes only the new
    // time of 3000.
    partial.Markers().markers[12] = Marker("", 3000, boost::logic::indeterminate);
    EXPECT_EQ(merged.mergeFrom(&partial), 0);
    CVTXAudioTrackCfg expected;
    FillTrack(expected);
    expected.year = 1999;
    expected.disabled = false;
    expected.channelsVolume = {0.7};
    expected.Markers().GetMarker(12)->time = 3000;
    EXPECT_TRUE(merged == expected);
    EXPECT_EQ(Line(merged), Line(expected));

    CVTXAudioMarkersCfg other;
    // A markers collection is not a track, so both calls return 1.
    EXPECT_EQ(merged.mergeFrom(&other), 1);
    EXPECT_EQ(merged.copyFrom(&other), 1);
}

// The copy constructor shares the markers child pointer and copies the values, but it declares no
// keys for writing or reading.
TEST(AudioTrackCfg, CopyConstructorSharesMarkersAndHasNoKeys)
{
    CVTXAudioTrackCfg source;
    FillTrack(source);
    CVTXAudioTrackCfg copy(source);
    EXPECT_EQ(copy.markers, source.markers);
    EXPECT_TRUE(copy == source);
    EXPECT_EQ(copy.path, source.path);
    EXPECT_EQ(Line(copy), "<dict />");
    // Nothing is declared: any text reads as success and changes nothing.
    EXPECT_EQ(LoadLine(copy, "<dict><key>Path</key><string>/other</string></dict>"), 0);
    EXPECT_EQ(copy.path, source.path);
    // Because the child is shared, a marker added through copy also appears in source.
    copy.Markers().markers[40] = Marker("both", 1, false);
    EXPECT_EQ(source.Markers().markers.count(40), 1u);
}

TEST(TracksCfg, NumberedTracksCopyMergeCompare)
{
    CVTXTracksCfg a;
    boost::shared_ptr<CVTXAudioTrackCfg> t0(new CVTXAudioTrackCfg());
    FillTrack(*t0);
    a.tracks[0] = t0;
    a.tracks[3].reset(new CVTXAudioTrackCfg());
    // Track keys are padded to three digits, starting with Track 000.
    EXPECT_EQ(Line(a).find("<dict><key>Track 000</key>"), 0u);
    // An unset track still writes its Markers key.
    EXPECT_NE(Line(a).find("<key>Track 003</key><dict><key>Markers</key><dict /></dict></dict>"), std::string::npos);

    CVTXTracksCfg b;
    b = a;
    EXPECT_TRUE(a == b);
    // Assignment gives b its own track objects, so renaming a marker in b leaves t0 untouched.
    EXPECT_NE(b.tracks[0], a.tracks[0]);
    static_cast<CVTXAudioTrackCfg&>(*b.tracks[0]).Markers().GetMarker(0)->name = "other";
    EXPECT_FALSE(a == b);
    EXPECT_EQ(t0->Markers().GetMarker(0)->name, "Recording Started 10:15:00");

    CVTXTracksCfg c;
    c.tracks[3].reset(new CVTXAudioTrackCfg());
    static_cast<CVTXAudioTrackCfg&>(*c.tracks[3]).title = "three";
    c.tracks[5].reset(new CVTXAudioTrackCfg());
    // Merging adds track 5 as a copy and sets the title of the existing track 3, leaving three
    // tracks.
    EXPECT_EQ(a.mergeFrom(&c), 0);
    EXPECT_EQ(a.tracks.size(), 3u);
    EXPECT_EQ(static_cast<CVTXAudioTrackCfg&>(*a.tracks[3]).title, "three");
    EXPECT_NE(a.tracks[5], c.tracks[5]);

    a.setDefaults();
    EXPECT_EQ(a.tracks.size(), 3u);
    // setDefaults reaches every track, including the one just merged in.
    EXPECT_EQ(static_cast<CVTXAudioTrackCfg&>(*a.tracks[5]).sampleRate, 44100);
    a.resetToUnset();
    // Unlike the single track, the collection's reset drops all entries.
    EXPECT_TRUE(a.tracks.empty());
}

TEST(AudioTrackCfg, PlayerAddresses)
{
    // Track numbers in addresses are padded to five digits.
    EXPECT_EQ(MakePlayerTrackAddress(7),
              "<dict><key>State</key><dict><key>Current Playlist</key><dict><key>Tracks</key><dict><key>Track "
              "00007</key></dict></dict></dict></dict>");
    EXPECT_EQ(MakePlayerMarkerAddress(3, 12),
              "<dict><key>State</key><dict><key>Current Playlist</key><dict><key>Tracks</key><dict><key>Track "
              "00003</key></dict><dict><key>Marker 00012</key></dict></dict></dict></dict>");
    // A number wider than five digits is written in full.
    EXPECT_NE(MakePlayerTrackAddress(1234567).find("Track 1234567<"), std::string::npos);
    // For -5 the padding counts the sign, giving -0005.
    EXPECT_NE(MakePlayerTrackAddress(-5).find("Track -0005<"), std::string::npos);

    VTXLong track = -1, marker = -1;
    EXPECT_TRUE(ParsePlayerMarkerAddress(MakePlayerMarkerAddress(3, 12), track, marker));
    EXPECT_EQ(track, 3);
    EXPECT_EQ(marker, 12);
    // A marker parse needs the marker part, so a plain track address fails.
    EXPECT_FALSE(ParsePlayerMarkerAddress(MakePlayerTrackAddress(7), track, marker));
    EXPECT_TRUE(ParsePlayerTrackAddress(MakePlayerTrackAddress(7), track));
    EXPECT_EQ(track, 7);
    // A track parse also accepts a marker address and returns its track number, 4.
    EXPECT_TRUE(ParsePlayerTrackAddress(MakePlayerMarkerAddress(4, 1), track));
    EXPECT_EQ(track, 4);
    EXPECT_FALSE(ParsePlayerTrackAddress("<dict><key>State</key></dict>", track));
    // Text without a track key, or an empty string, gives false.
    EXPECT_FALSE(ParsePlayerTrackAddress("", track));
}
