/*
 * Tests the audio recorder records: a lite record that holds the current file path and channel
 * count, and a full recorder with state and preferences children. Expected one-line texts fix
 * which keys appear and in what order. The tests follow how setDefaults fills only a few members,
 * how resetToUnset keeps children and their contents, and how mergeFrom and copyFrom take set
 * members and deep-copy nested playlists. They also check that a source of the wrong type is
 * refused with 1 and that a record survives a LoadLine round trip.
 */
#include <gtest/gtest.h>

#include "PlayingRecording/VTXAudioRecorderCfg.h"
#include "PlayingRecording/VTXPlaylistCfg.h"
#include "RecordTestHelpers.h"

using namespace Veltrix;
using namespace Veltrix::test;

TEST(AudioRecorderLiteCfg, WrittenForms)
{
    CVTXAudioRecorderLiteCfg lite;
    EXPECT_EQ(Line(lite), "<dict />");
    lite.setDefaults();
    // setDefaults sets nothing on the lite record, so it still writes an empty dict.
    EXPECT_EQ(Line(lite), "<dict />");

    // The state of a new session: audio folder, "/", session name, ".w64".
    const std::string audioFolder = "/home/clerk/Jednani/S1/Audio", session = "S1";
    lite.currentFilePath = audioFolder + "/" + session + ".w64";
    lite.currentChannelsNumber = 4;
    const std::string g4 =
        "<dict><key>Current File Path</key><string>/home/clerk/Jednani/S1/Audio/S1.w64</string>"
        "<key>Current Channels Number</key><integer>4</integer></dict>";
    // The path key is written before the channel count.
    EXPECT_EQ(Line(lite), g4);

    CVTXAudioRecorderLiteCfg back;
    EXPECT_EQ(LoadLine(back, g4), 0);
    EXPECT_EQ(back.currentFilePath, lite.currentFilePath);
    EXPECT_EQ(back.currentChannelsNumber, 4);
    // A path in another session replaces the stored one by merge; an unset count stays.
    CVTXAudioRecorderLiteCfg moved;
    moved.currentFilePath = "/other/S2.w64";
    // moved leaves the channel count unset, so the merge keeps 4 and replaces only the path.
    EXPECT_EQ(back.mergeFrom(&moved), 0);
    EXPECT_EQ(Line(back), "<dict><key>Current File Path</key><string>/other/S2.w64</string>"
                          "<key>Current Channels Number</key><integer>4</integer></dict>");
}

TEST(AudioRecorderCfg, WrittenFormsAndDefaults)
{
    CVTXAudioRecorderCfg recorder;
    // State writes as an empty dict, while Preferences always carries the nested Playlists Info
    // child.
    EXPECT_EQ(Line(recorder), "<dict><key>State</key><dict /><key>Preferences</key><dict><key>Playlists Info</key>"
                              "<dict><key>Playlists Info</key><dict /></dict></dict></dict>");
    recorder.setDefaults();
    // The only defaults on the recorder are Continuous Recording false in state and Output Audio
    // Format .wav in preferences.
    EXPECT_EQ(Line(recorder),
              "<dict><key>State</key><dict><key>Continuous Recording</key><false /></dict><key>Preferences</key>"
              "<dict><key>Playlists Info</key><dict><key>Playlists Info</key><dict /></dict>"
              "<key>Output Audio Format</key><string>.wav</string></dict></dict>");
}

TEST(AudioRecorderCfg, ResetMergeAndCopyKeepChildren)
{
    CVTXAudioRecorderCfg recorder;
    recorder.setDefaults();
    recorder.State().currentTrackPath = "/t.wav";
    recorder.Preferences().audioFolder = "/audio";
    recorder.Preferences().PlaylistsInfo().playlists[0].reset(new CVTXPlaylistCfg());
    auto state = recorder.state, prefs = recorder.preferences;
    const std::string before = Line(recorder);
    recorder.resetToUnset();
    EXPECT_EQ(recorder.state, state);
    EXPECT_EQ(recorder.preferences, prefs);
    // The whole written text is unchanged, so reset keeps the children's contents as well as the
    // child objects.
    EXPECT_EQ(Line(recorder), before);

    CVTXAudioRecorderCfg other;
    other.State().continuousRecording = true;
    // Only continuousRecording is set in other; every other member of recorder survives the merge.
    EXPECT_EQ(recorder.mergeFrom(&other), 0);
    EXPECT_EQ(recorder.State().currentTrackPath, "/t.wav");
    EXPECT_TRUE(recorder.State().continuousRecording == true);
    EXPECT_EQ(recorder.Preferences().outputAudioFormat, ".wav");
    EXPECT_EQ(recorder.Preferences().audioFolder, "/audio");

    CVTXAudioRecorderCfg copy;
    auto copyState = copy.state;
    // copyFrom writes into copy's existing state child instead of taking recorder's pointer.
    EXPECT_EQ(copy.copyFrom(&recorder), 0);
    EXPECT_EQ(copy.state, copyState);
    EXPECT_EQ(Line(copy), Line(recorder));
    ASSERT_EQ(copy.Preferences().PlaylistsInfo().playlists.size(), 1u);
    // The nested playlist is a new object, not the one held by recorder.
    EXPECT_NE(copy.Preferences().PlaylistsInfo().playlists[0], recorder.Preferences().PlaylistsInfo().playlists[0]);

    CVTXAudioRecorderLiteCfg lite;
    // A lite record is a different type, so both copy and merge refuse it with 1.
    EXPECT_EQ(copy.copyFrom(&lite), 1);
    EXPECT_EQ(copy.mergeFrom(&lite), 1);

    CVTXAudioRecorderCfg back;
    EXPECT_EQ(LoadLine(back, Line(recorder)), 0);
    EXPECT_EQ(Line(back), Line(recorder));
}
