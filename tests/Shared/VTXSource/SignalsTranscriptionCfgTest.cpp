/*
 * Tests for the audio-signals setup and transcription setup records. Each starts with nothing set,
 * and setDefaults fills in the members. Merge takes only the members set in its source, copy takes
 * every member, the line form loads back into an equal record, and a record of another type is
 * refused with 1.
 */
#include <gtest/gtest.h>

#include "RecordForms.h"
#include "VTXColorCfg.h"
#include "VTXSignalsTranscriptionCfg.h"

using namespace Veltrix;

TEST(AudioSignalsSetupCfg, DefaultsMergeAndCopy)
{
    CVTXAudioSignalsSetupCfg setup;
    // Nothing is set before setDefaults, so the line form is an empty dict.
    EXPECT_EQ(LineForm(setup), "<dict />");
    // The defaults are "-" for each sound name and -6 for each volume.
    setup.setDefaults();
    EXPECT_EQ(LineForm(setup),
              "<dict><key>Dict ON</key><string>-</string><key>Dict OFF</key><string>-</string><key>Witness OFF</key>"
              "<string>-</string><key>Error KALX</key><string>-</string><key>Error No Signal</key><string>-</string>"
              "<key>Error BR Problems</key><string>-</string><key>Volume Dict ON</key><integer>-6</integer>"
              "<key>Volume Dict OFF</key><integer>-6</integer><key>Volume Witness OFF</key><integer>-6</integer>"
              "<key>Volume Error KALX</key><integer>-6</integer><key>Volume Error No Signal</key><integer>-6</integer>"
              "<key>Volume Error BR Problems</key><integer>-6</integer></dict>");

    // An empty name is no choice; a volume of 0 dB is one.
    CVTXAudioSignalsSetupCfg update;
    // Setting the volume to 0 makes it a member to merge; errorKALX is never set on update, so the
    // merge keeps "-".
    update.volumeErrorKALX = 0;
    update.witnessOff = "witness.wav";
    ASSERT_EQ(setup.mergeFrom(&update), 0);
    EXPECT_EQ(setup.errorKALX, "-");
    EXPECT_EQ(setup.volumeErrorKALX, 0);
    EXPECT_EQ(setup.witnessOff, "witness.wav");
    EXPECT_EQ(setup.volumeWitnessOff, -6);

    CVTXAudioSignalsSetupCfg back;
    // Loading the line form gives a record whose line form is the same text.
    ASSERT_EQ(LoadLine(back, LineForm(setup)), 0);
    EXPECT_EQ(LineForm(back), LineForm(setup));

    // A copy takes every member, unset ones included.
    ASSERT_EQ(back.copyFrom(&update), 0);
    EXPECT_EQ(LineForm(back), LineForm(update));

    CVTXColorCfg other;
    EXPECT_EQ(back.mergeFrom(&other), 1);
    EXPECT_EQ(back.copyFrom(&other), 1);
    // Merging a record into itself succeeds and changes nothing.
    EXPECT_EQ(back.mergeFrom(&back), 0);
    EXPECT_EQ(LineForm(back), LineForm(update));
}

TEST(TranscriptionSetupCfg, DefaultsMergeAndCopy)
{
    BeeyAutomaticTranscriptionSetupCfg setup;
    EXPECT_EQ(LineForm(setup), "<dict />");
    // setDefaults fills the address from kTranscriptionDefaultServerAddress, the port with "443"
    // and both flags with false.
    setup.setDefaults();
    // The port is text, not an integer.
    EXPECT_EQ(LineForm(setup), std::string("<dict><key>ServerAddress</key><string>") +
                                   kTranscriptionDefaultServerAddress +
                                   "</string><key>ServerPort</key><string>443</string><key>Global Enabled</key>"
                                   "<false /><key>New Session Enabled Default</key><false /></dict>");

    BeeyAutomaticTranscriptionSetupCfg update;
    update.serverAddress = "stt.example.org";
    update.newSessionEnabledDefault = true;
    // Only the address and the new-session flag are set in update, so only they change.
    ASSERT_EQ(setup.mergeFrom(&update), 0);
    EXPECT_EQ(LineForm(setup), "<dict><key>ServerAddress</key><string>stt.example.org</string><key>ServerPort</key>"
                               "<string>443</string><key>Global Enabled</key><false /><key>New Session Enabled "
                               "Default</key><true /></dict>");

    BeeyAutomaticTranscriptionSetupCfg back;
    // Loading a partial dict sets just the port and globalEnabled; the copy that follows
    // overwrites every member from setup.
    ASSERT_EQ(LoadLine(back, "<dict><key>ServerPort</key><string>8443</string><key>Global Enabled</key><true />"
                             "</dict>"),
              0);
    EXPECT_EQ(back.serverPort, "8443");
    EXPECT_TRUE(back.globalEnabled == true);
    ASSERT_EQ(back.copyFrom(&setup), 0);
    EXPECT_EQ(LineForm(back), LineForm(setup));

    CVTXAudioSignalsSetupCfg other;
    // Another record type is refused by both merge and copy.
    EXPECT_EQ(back.mergeFrom(&other), 1);
    EXPECT_EQ(back.copyFrom(&other), 1);
}
