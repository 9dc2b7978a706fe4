/*
 * Checks playlist, playlist-manager, extended-info and synchro-token records against their
 * one-line plist text, and checks reading that text back, equality, copy, merge, defaults and
 * reset to unset. Each test builds records in memory and renders them with Line. Where reading
 * matters, it feeds the text back through LoadLine, whose result is 0 on success and 1 on failure.
 * The Playlist helper makes small playlists, so the manager tests can compare, copy and merge maps
 * of shared pointers. Pointer comparisons then show whether each entry was deep-copied or shared.
 */
#include <gtest/gtest.h>

#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "PlayingRecording/VTXPlaylistCfg.h"
#include "RecordTestHelpers.h"

using namespace Veltrix;
using namespace Veltrix::test;

namespace {

// Builds a playlist with only a name and one track in slot 0, so two calls with the same arguments
// give equal but separately allocated playlists.
boost::shared_ptr<CVTXPlaylistCfg> Playlist(const std::string& name, const std::string& trackPath)
{
    boost::shared_ptr<CVTXPlaylistCfg> p(new CVTXPlaylistCfg());
    p->Info().name = name;
    boost::shared_ptr<CVTXAudioTrackCfg> t(new CVTXAudioTrackCfg());
    t->path = trackPath;
    p->Tracks().tracks[0] = t;
    return p;
}

}  // namespace

TEST(PlaylistCfg, WrittenForms)
{
    CVTXPlaylistCfg playlist;
    // Unset members are not written, so a new playlist shows both section keys with empty dicts;
    // setDefaults below fills in only the name.
    EXPECT_EQ(Line(playlist), "<dict><key>Playlist Info</key><dict /><key>Tracks</key><dict /></dict>");
    playlist.setDefaults();
    EXPECT_EQ(Line(playlist),
              "<dict><key>Playlist Info</key><dict><key>Name</key><string>Default</string></dict>"
              "<key>Tracks</key><dict /></dict>");

    CVTXPlaylistInfoExtendedCfg extended;
    EXPECT_EQ(Line(extended), "<dict><key>Playlist Info</key><dict /></dict>");

    CVTXExtendedPlaylistInfosCfg infos;
    // Slot 2 is written under a zero-padded three-digit key, Playlist Info 002.
    infos.infos[2].reset(new CVTXPlaylistInfoExtendedCfg());
    EXPECT_EQ(Line(infos), "<dict><key>Playlist Info 002</key><dict><key>Playlist Info</key><dict /></dict></dict>");
}

TEST(PlaylistCfg, FullPlaylistRoundTrips)
{
    CVTXPlaylistCfg playlist;
    playlist.setDefaults();
    playlist.Info().format = "W64";
    playlist.Info().audioFolder = "/x/Audio";
    playlist.Info().notes = "n";
    boost::shared_ptr<CVTXAudioTrackCfg> t(new CVTXAudioTrackCfg());
    t->setDefaults();
    t->path = "/x/Audio/S1.w64";
    playlist.Tracks().tracks[4] = t;

    CVTXPlaylistCfg back;
    // The reloaded playlist must equal the source and write the same text again, so every member
    // set above survives, including the track in slot 4.
    ASSERT_EQ(LoadLine(back, Line(playlist)), 0);
    EXPECT_TRUE(back == playlist);
    EXPECT_EQ(Line(back), Line(playlist));
}

TEST(PlaylistManagerCfg, PlaylistMapIsNeverWrittenOrRead)
{
    CVTXPlaylistManagerCfg manager;
    manager.playlists[0] = Playlist("a", "/a");
    manager.playlists[1] = Playlist("b", "/b");
    manager.playlists[2] = Playlist("c", "/c");
    // The playlists map never appears in the text; even with three playlists, only the empty
    // Playlists Info section is written.
    const std::string text = Line(manager);
    EXPECT_EQ(text, "<dict><key>Playlists Info</key><dict /></dict>");

    CVTXPlaylistManagerCfg fresh;
    EXPECT_EQ(LoadLine(fresh, text), 0);
    EXPECT_TRUE(fresh.playlists.empty());
    // A manager read from text keeps the playlists it had.
    EXPECT_EQ(LoadLine(manager, text), 0);
    EXPECT_EQ(manager.playlists.size(), 3u);
}

TEST(PlaylistManagerCfg, AsymmetricEqualityAndDeepCopies)
{
    CVTXPlaylistManagerCfg one, two;
    one.playlists[1] = Playlist("x", "/x");
    two.playlists[1] = Playlist("x", "/x");
    two.playlists[2] = Playlist("y", "/y");
    // one == two holds although two has an extra playlist in slot 2, while two == one fails, so
    // the comparison of the playlist map depends on operand order.
    EXPECT_TRUE(one == two);
    EXPECT_FALSE(two == one);
    // An extended info that only two has does break equality in this direction, unlike the extra
    // playlist.
    two.Infos().infos[0].reset(new CVTXPlaylistInfoExtendedCfg());
    EXPECT_FALSE(one == two);

    CVTXPlaylistManagerCfg copy;
    copy = two;
    EXPECT_TRUE(copy == two);
    EXPECT_TRUE(two == copy);
    // Assignment deep-copies: the copy's playlists and infos are equal to the source's but are
    // separate objects, so renaming through the copy leaves the source's name x unchanged.
    EXPECT_NE(copy.playlists[1], two.playlists[1]);
    EXPECT_NE(copy.Infos().infos[0], two.Infos().infos[0]);
    copy.playlists[1]->Info().name = "changed";
    EXPECT_EQ(two.playlists[1]->Info().name, "x");

    // Merge: an existing playlist merges, a missing one is copied in.
    CVTXPlaylistManagerCfg source;
    // Slot 1 exists in both managers, so the two playlists merge: notes arrive from the source,
    // and the target keeps the name x that the empty source playlist leaves unset. Slot 7 exists
    // only in the source and is copied in as a new, equal object.
    source.playlists[1].reset(new CVTXPlaylistCfg());
    source.playlists[1]->Info().notes = "merged";
    source.playlists[7] = Playlist("seven", "/7");
    EXPECT_EQ(one.mergeFrom(&source), 0);
    EXPECT_EQ(one.playlists[1]->Info().name, "x");
    EXPECT_EQ(one.playlists[1]->Info().notes, "merged");
    ASSERT_TRUE(one.playlists[7]);
    EXPECT_NE(one.playlists[7], source.playlists[7]);
    EXPECT_TRUE(*one.playlists[7] == *source.playlists[7]);

    // setDefaults reaches into the nested playlists and replaces the name seven with Default;
    // resetToUnset then empties the map.
    one.setDefaults();
    EXPECT_EQ(one.playlists[7]->Info().name, "Default");
    one.resetToUnset();
    EXPECT_TRUE(one.playlists.empty());
}

TEST(ExtendedPlaylistInfosCfg, LoadedAloneReportsFailure)
{
    CVTXExtendedPlaylistInfosCfg infos;
    // The load returns 1 yet still fills slot 1 from the Playlist Info 001 entry, so a status of 1
    // here does not mean nothing was read.
    EXPECT_EQ(LoadLine(infos, "<dict><key>Playlist Info 001</key><dict><key>Playlist Path</key>"
                              "<string>/p.plist</string></dict></dict>"),
              1);
    ASSERT_EQ(infos.infos.count(1), 1u);
    EXPECT_EQ(static_cast<CVTXPlaylistInfoExtendedCfg&>(*infos.infos[1]).playlistPath, "/p.plist");

    CVTXExtendedPlaylistInfosCfg other;
    other.infos[1].reset(new CVTXPlaylistInfoExtendedCfg());
    static_cast<CVTXPlaylistInfoExtendedCfg&>(*other.infos[1]).Info().name = "named";
    other.infos[3].reset(new CVTXPlaylistInfoExtendedCfg());
    // Merging keeps the loaded path in slot 1, adds the name from other and copies slot 3 in,
    // giving two entries; the two records still compare unequal.
    EXPECT_EQ(infos.mergeFrom(&other), 0);
    ASSERT_EQ(infos.infos.size(), 2u);
    auto& one = static_cast<CVTXPlaylistInfoExtendedCfg&>(*infos.infos[1]);
    EXPECT_EQ(one.playlistPath, "/p.plist");
    EXPECT_EQ(one.Info().name, "named");
    EXPECT_FALSE(infos == other);
}

TEST(SynchroToken, MergeSkipsPathsAndResetKeepsThem)
{
    CVTXSynchroToken token;
    token.playlistPath = "/p";
    token.trackPath = "/t";
    // setDefaults fills instances, counter and changed, but keeps the two paths set just before,
    // as the written text shows.
    token.setDefaults();
    EXPECT_EQ(Line(token), "<dict><key>Instances</key><integer>0</integer><key>Counter</key><integer>0</integer>"
                           "<key>Changed</key><false /><key>Playlist Path</key><string>/p</string>"
                           "<key>Track Path</key><string>/t</string></dict>");
    CVTXSynchroToken other;
    other.counter = 5;
    other.changed = true;
    other.playlistPath = "/other";
    // Merge takes counter and changed from other, but this token keeps its own playlist path /p.
    EXPECT_EQ(token.mergeFrom(&other), 0);
    EXPECT_EQ(token.counter, 5);
    EXPECT_EQ(token.instances, 0);
    EXPECT_TRUE(token.changed == true);
    EXPECT_EQ(token.playlistPath, "/p");
    // resetToUnset sets counter to kVTXUnsetLong but leaves trackPath as it was.
    token.resetToUnset();
    EXPECT_EQ(token.counter, kVTXUnsetLong);
    EXPECT_EQ(token.trackPath, "/t");
    // Unlike merge, copyFrom brings the paths over too, so the token ends up equal to other.
    EXPECT_EQ(token.copyFrom(&other), 0);
    EXPECT_TRUE(token == other);
    CVTXPlaylistInfoCfg info;
    // Merging from a record of another type, or copying from null, returns 1.
    EXPECT_EQ(token.mergeFrom(&info), 1);
    EXPECT_EQ(token.copyFrom(nullptr), 1);
}
