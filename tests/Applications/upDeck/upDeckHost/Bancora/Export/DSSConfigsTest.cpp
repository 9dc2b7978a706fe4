// The dictation file description: keys, unset values, merge and copy.

#include <gtest/gtest.h>

#include "DSSConfigs.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXDictionary.h"

using namespace Veltrix;

namespace {

// Saves the record through its dictionary, so the checks compare the exact text a save writes; a
// record with nothing set writes "<dict />".
std::string Text(CVTXDSSFileDescConfig& record)
{
    std::string text;
    record.getDictionary()->SaveToString(text);
    return text;
}

// Sets every member whose key the first test looks for, with duration 0 to show that zero counts
// as set, and a second mark with three decimals to check that reals keep their fraction through a
// save and load.
void Fill(CVTXDSSFileDescConfig& d)
{
    d.fileName = "s.dss";
    d.isEncrypted = true;
    d.duration = 0;
    d.numChannels = 1;
    d.sampleRate = 8000;
    d.bitsPerSample = 16;
    d.licenseID = "Olympus";
    d.authorID = "JNOVAK";
    d.createdDateTime = "2024-05-06 09:30:00";
    d.lastAccDateTime = "2024-05-07 09:30:00";
    d.lastWrtDateTime = "2024-05-08 09:30:00";
    d.recStartedDateTime = "2024-05-06 09:00:00";
    d.recFinishedDateTime = "2024-05-06 09:20:00";
    d.notes = "Usneseni";
    d.marksTimeSeconds = {1.5, 4294967.294};
}

}  // namespace

TEST(DSSFileDescConfig, WritesItsKeysInOrderAndOnlySetOnes)
{
    CVTXDSSFileDescConfig d;
    EXPECT_EQ(Text(d), "<dict />");
    Fill(d);
    const std::string text = Text(d);
    const std::vector<std::string> keys = {
        "File Name",        "DSS License ID",   "Author ID",           "IsEncrypted",          "Duration",
        "NumChannels",      "SampleRate",       "BitsPerSample",       "Created DateTime",     "LastAcc DateTime",
        "LastWrt DateTime", "RecStarted DateTime", "RecFinished DateTime", "Notes",             "Marks Time Seconds"};
    // Each key must be found after the previous one, so the loop checks the written order as well
    // as presence; `at` starts at 0, and the first key passes because "<dict>" comes before it.
    std::size_t at = 0;
    for (const auto& key : keys) {
        const std::size_t found = text.find("<key>" + key + "</key>");
        ASSERT_NE(found, std::string::npos) << key;
        EXPECT_GT(found, at) << key;
        at = found;
    }
    // Duration 0 is a value; the marks are reals.
    EXPECT_NE(text.find("<key>Duration</key><integer>0</integer>"), std::string::npos) << text;
    EXPECT_NE(text.find("<key>IsEncrypted</key><true />"), std::string::npos) << text;

    CVTXDSSFileDescConfig read;
    read.setDefaults();
    ASSERT_EQ(read.getDictionary()->LoadFromString(text), 0);
    // Loading the saved text and saving again must give the same text, character for character.
    EXPECT_EQ(Text(read), text);
    EXPECT_DOUBLE_EQ(read.marksTimeSeconds[1], 4294967.294);
    // Text that is no description (an error message of the converter) does not load.
    CVTXDSSFileDescConfig refused;
    refused.setDefaults();
    EXPECT_NE(refused.getDictionary()->LoadFromString("Unsupported file format."), 0);
    EXPECT_EQ(Text(refused), "<dict />");
}

TEST(DSSFileDescConfig, ResetKeepsMarksAndMergeTakesSetValues)
{
    CVTXDSSFileDescConfig d;
    Fill(d);
    // resetToUnset puts the scalars and strings back to their unset markers (indeterminate,
    // kVTXUnsetLong, empty), but the mark list keeps its two entries.
    d.resetToUnset();
    EXPECT_EQ(d.marksTimeSeconds.size(), 2u);
    EXPECT_TRUE(boost::logic::indeterminate(d.isEncrypted));
    EXPECT_EQ(d.duration, kVTXUnsetLong);
    EXPECT_TRUE(d.fileName.empty());

    // Merge takes only the members that are set in the source: false and 0 overwrite, while
    // authorID, unset in `other`, keeps the target's value, and an empty mark list leaves the
    // target's two marks alone.
    CVTXDSSFileDescConfig target, other;
    Fill(target);
    other.isEncrypted = false;  // false is a value and overwrites true
    other.notes = "Nove";
    other.duration = 0;
    ASSERT_EQ(target.mergeFrom(&other), 0);
    EXPECT_FALSE(target.isEncrypted);
    EXPECT_EQ(target.notes, "Nove");
    EXPECT_EQ(target.duration, 0);
    EXPECT_EQ(target.authorID, "JNOVAK");
    EXPECT_EQ(target.marksTimeSeconds.size(), 2u);
    // A non-empty mark list replaces the target's whole list rather than adding to it.
    other.marksTimeSeconds = {7.0};
    target.mergeFrom(&other);
    EXPECT_EQ(target.marksTimeSeconds, std::vector<double>{7.0});
    EXPECT_EQ(target.mergeFrom(&target), 0);

    // Copy takes unset members too; a record of another class changes nothing.
    CVTXDSSFileDescConfig copy;
    Fill(copy);
    CVTXDSSFileDescConfig empty;
    ASSERT_EQ(copy.copyFrom(&empty), 0);
    EXPECT_EQ(Text(copy), "<dict />");
    // Both calls return 1 when the source is of another class.
    CVTXAudioMarkerCfg marker;
    EXPECT_EQ(copy.mergeFrom(&marker), 1);
    EXPECT_EQ(copy.copyFrom(&marker), 1);
}
