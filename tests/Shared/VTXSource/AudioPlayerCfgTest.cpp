/*
 * Tests the audio player configuration records: the lite record that holds one audio track, the
 * preferences record, and the full player record with its state and preferences children. Each
 * test builds a record, writes it with Line (one-line dict text) or FileText (indented plist
 * file), and compares the result with an expected text. It then reads the text back with LoadLine
 * and checks equality. The tests also pin down how resetToUnset, assignment, mergeFrom and
 * copyFrom treat child objects: some replace the child, while others keep the same object and copy
 * into it. Preferences tests create a PlayerHome first so the default playlists path is
 * predictable.
 */
#include <gtest/gtest.h>

#include "PlayingRecording/VTXAudioPlayerCfg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "PlayingRecording/VTXPlaylistCfg.h"
#include "RecordTestHelpers.h"
#include "TestEnv.h"

using namespace Veltrix;
using test::Line;
using test::LoadLine;

namespace {

// A home folder of its own, so the Documents folder is known.
struct PlayerHome {
    // Members are destroyed in reverse order, so env goes before the temporary home folder.
    TempDir home;
    ScopedEnv env;
    PlayerHome()
    {
        env.Set("HOME", home.Path());
        // Both XDG variables are cleared so the expected playlists path built in Playlists()
        // depends on HOME alone.
        env.Unset("XDG_CONFIG_HOME");
        env.Unset("XDG_DOCUMENTS_DIR");
    }
    // This is the value setDefaults is expected to write under Path to User Playlists.
    std::string Playlists() const { return home.Path() + "/Documents/Veltrix/Playlists"; }
};

}  // namespace

TEST(AudioPlayerLiteCfg, WrittenForms)
{
    CVTXAudioPlayerLiteCfg lite;
    // Even a fresh lite record writes the Audio Track key and an empty Markers dict, because the
    // track child and its markers child exist from construction.
    EXPECT_EQ(Line(lite), "<dict><key>Audio Track</key><dict><key>Markers</key><dict /></dict></dict>");

    // The player's state as a session sets it up: the track names the recording.
    lite.AudioTrack().path = "/x/S1.w64";
    boost::shared_ptr<CVTXAudioMarkerCfg> m(new CVTXAudioMarkerCfg());
    m->name = "Recording Started 10:15:00";
    m->time = 1500.5;
    m->locked = false;
    // Marker number 0 is written as the key Marker 000, so numbers are padded to three digits.
    lite.AudioTrack().Markers().markers[0] = m;
    const std::string text =
        "<dict><key>Audio Track</key><dict><key>Path</key><string>/x/S1.w64</string><key>Markers</key><dict>"
        "<key>Marker 000</key><dict><key>Name</key><string>Recording Started 10:15:00</string><key>Time</key>"
        "<real>1500.5</real><key>Locked</key><false /></dict></dict></dict></dict>";
    // Unset track members are left out; only Path and Markers appear, with Path first.
    EXPECT_EQ(Line(lite), text);

    CVTXAudioPlayerLiteCfg back;
    // LoadLine returns 0 when the text was read without error.
    EXPECT_EQ(LoadLine(back, text), 0);
    EXPECT_TRUE(back == lite);
    EXPECT_EQ(Line(back), text);
}

TEST(AudioPlayerLiteCfg, ResetReplacesTrackAndAssignmentCopiesIntoIt)
{
    CVTXAudioPlayerLiteCfg lite;
    lite.AudioTrack().title = "old";
    // The old child pointer is kept so the test can show that reset swaps in a new object and
    // leaves the old one untouched.
    CVTXSerializablePtr old = lite.audioTrack;
    lite.resetToUnset();
    // For the lite record, reset replaces the track child, unlike the player and recorder records,
    // which keep their children.
    EXPECT_NE(lite.audioTrack, old);
    EXPECT_EQ(static_cast<CVTXAudioTrackCfg&>(*old).title, "old");
    EXPECT_EQ(Line(lite), "<dict><key>Audio Track</key><dict><key>Markers</key><dict /></dict></dict>");

    CVTXAudioPlayerLiteCfg other;
    other.AudioTrack().title = "new";
    auto own = lite.audioTrack;
    lite = other;
    // Assignment copies into the existing track object rather than taking the other record's
    // pointer.
    EXPECT_EQ(lite.audioTrack, own);
    EXPECT_EQ(lite.AudioTrack().title, "new");

    CVTXAudioPlayerLiteCfg partial;
    partial.AudioTrack().notes = "n";
    // The merge takes only members set in partial: notes arrives and the title from the earlier
    // assignment stays.
    EXPECT_EQ(lite.mergeFrom(&partial), 0);
    EXPECT_EQ(lite.AudioTrack().title, "new");
    EXPECT_EQ(lite.AudioTrack().notes, "n");
    lite.setDefaults();
    // setDefaults reaches into the track child and fills its unset sample rate.
    EXPECT_EQ(lite.AudioTrack().sampleRate, 44100);
}

TEST(AudioPlayerPreferencesCfg, DefaultsInFileForm)
{
    PlayerHome home;
    CVTXAudioPlayerPreferencesCfg prefs;
    prefs.setDefaults();
    // Calling setDefaults a second time must not append a second set of default columns, so the
    // list sizes below stay at 8 and 13.
    prefs.setDefaults();  // twice: the lists are not doubled

    std::string expected = std::string(test::kPlistHead) +
                           "    <dict>\n"
                           "        <key>Playlists Info</key>\n"
                           "        <dict>\n"
                           "            <key>Playlists Info</key>\n"
                           "            <dict />\n"
                           "        </dict>\n"
                           "        <key>Visible Track List Columns</key>\n"
                           "        <array>\n";
    // Default visible columns are the integers 0 to 7, which makes eight entries.
    for (int n = 0; n <= 7; ++n)
        expected += "            <integer>" + std::to_string(n) + "</integer>\n";
    expected += "        </array>\n"
                "        <key>Track List Column Order</key>\n"
                "        <dict>\n";
    // The default column order maps each key 0 to 12 to the same number, which makes 13 entries.
    for (int n = 0; n <= 12; ++n)
        expected += "            <key>" + std::to_string(n) + "</key>\n            <integer>" + std::to_string(n) +
                    "</integer>\n";
    expected += "        </dict>\n"
                "        <key>Track Selection Mode</key>\n"
                "        <integer>0</integer>\n"
                "        <key>Play Mode</key>\n"
                "        <integer>0</integer>\n"
                "        <key>Import Mode</key>\n"
                "        <integer>0</integer>\n"
                "        <key>Path to User Playlists</key>\n"
                "        <string>" +
                home.Playlists() +
                "</string>\n"
                "        <key>Link Channels Volume Enabled</key>\n"
                "        <false />\n"
                "    </dict>\n"
                "</plist>\n";
    EXPECT_EQ(test::FileText(prefs), expected);
}

TEST(AudioPlayerPreferencesCfg, CompareAndMerge)
{
    PlayerHome home;
    CVTXAudioPlayerPreferencesCfg a, b;
    a.setDefaults();
    b.setDefaults();
    // An indeterminate tribool compares equal to true here, so a and b still match.
    a.linkChannelsVolumeEnabled = boost::logic::indeterminate;
    b.linkChannelsVolumeEnabled = true;
    EXPECT_TRUE(a == b);
    // A differing column size is enough to break equality.
    b.trackListColumnSizes["Name"] = 120;
    EXPECT_FALSE(a == b);

    CVTXAudioPlayerPreferencesCfg emptyColumns;
    // A merge source with empty lists leaves our lists alone, so the sizes stay 8 and 13.
    EXPECT_EQ(a.mergeFrom(&emptyColumns), 0);
    EXPECT_EQ(a.visibleTrackListColumns.size(), 8u);
    EXPECT_EQ(a.trackListColumnOrder.size(), 13u);

    CVTXAudioPlayerPreferencesCfg one;
    // A non-empty list in the source replaces ours as a whole, giving exactly {3}.
    one.visibleTrackListColumns = {3};
    one.playMode = 2;
    one.iTunesLibraryPath = "/lib.xml";
    EXPECT_EQ(a.mergeFrom(&one), 0);
    EXPECT_EQ(a.visibleTrackListColumns, std::vector<VTXLong>{3});
    EXPECT_EQ(a.playMode, 2);
    // importMode and pathToUserPlaylists are unset in one, so the merge keeps a's default values.
    EXPECT_EQ(a.importMode, 0);
    EXPECT_EQ(a.iTunesLibraryPath, "/lib.xml");
    EXPECT_EQ(a.pathToUserPlaylists, home.Playlists());

    // A full record round-trips.
    b.iTunesPlaylistNames = {"a", "b"};
    // An extended info entry under number 1 checks that the subtype survives the round trip.
    b.PlaylistsInfo().Infos().infos[1].reset(new CVTXPlaylistInfoExtendedCfg());
    CVTXAudioPlayerPreferencesCfg back;
    EXPECT_EQ(LoadLine(back, Line(b)), 0);
    EXPECT_TRUE(back == b);
    EXPECT_EQ(Line(back), Line(b));
}

TEST(AudioPlayerCfg, ChildrenStayAndCompare)
{
    PlayerHome home;
    CVTXAudioPlayerCfg player;
    // The unset player already writes nested State/Playlist and Preferences/Playlists Info dicts,
    // because those children are created with the record.
    EXPECT_EQ(Line(player),
              "<dict><key>State</key><dict><key>Playlist</key><dict><key>Playlist Info</key><dict /><key>Tracks</key>"
              "<dict /></dict></dict><key>Preferences</key><dict><key>Playlists Info</key><dict><key>Playlists Info"
              "</key><dict /></dict></dict></dict>");
    player.setDefaults();
    player.State().Playlist().Info().notes = "kept";
    auto state = player.state, prefs = player.preferences;
    // Reset keeps the same child objects and their contents, so the notes value set before still
    // reads back.
    player.resetToUnset();
    EXPECT_EQ(player.state, state);
    EXPECT_EQ(player.preferences, prefs);
    EXPECT_EQ(player.State().Playlist().Info().notes, "kept");

    CVTXAudioPlayerCfg copy;
    copy = player;
    EXPECT_TRUE(copy == player);
    // Assignment deep-copies: the records are equal but hold distinct state objects, so editing
    // copy leaves player unchanged.
    EXPECT_NE(copy.state, player.state);
    copy.State().Playlist().Info().name = "other";
    EXPECT_FALSE(copy == player);
    // The name Default comes from the earlier setDefaults call.
    EXPECT_EQ(player.State().Playlist().Info().name, "Default");

    CVTXAudioPlayerCfg merged;
    EXPECT_EQ(merged.mergeFrom(&player), 0);
    EXPECT_EQ(Line(merged), Line(player));
    CVTXAudioPlayerStateCfg notAPlayer;
    // Both mergeFrom and copyFrom return 1 when the source is a different record type.
    EXPECT_EQ(merged.mergeFrom(&notAPlayer), 1);
    EXPECT_EQ(merged.copyFrom(&notAPlayer), 1);
}
