/*
 * Holds the player records. The lite record wraps one audio track, while the full player owns a
 * state child (the playlist) and a preferences child (playlist manager, track-list columns and
 * modes). Each class creates its children in resetToUnset, binds its keys in declareAttributes and
 * reaches children through typed accessors built on ChildAs. Assignment copies child contents into
 * the existing children, merge hands children to MergeChild, and setDefaults and operator==
 * delegate down to the children.
 */
#include "VTXAudioPlayerCfg.h"

#include "VTXAudioTrackCfg.h"
#include "VTXChildRecords.h"
#include "VTXDictionary.h"
#include "VTXPathHelpers.h"
#include "VTXPlaylistCfg.h"
#include "VTXRecordHelpers.h"
#include "VTXUtf8.h"

namespace Veltrix {

// Appends the suffix to the Documents path and converts the wide result to UTF-8.
std::string DefaultUserPlaylistsFolder() { return utf8util::WideToUtf8(GetDocumentsPath(u"\\Veltrix\\Playlists")); }

// -------------------------------------------------------------------- lite

CVTXAudioPlayerLiteCfg::CVTXAudioPlayerLiteCfg()
{
    // Puts a fresh track in place before the dictionary binds "Audio Track" to the pointer; in a
    // constructor these virtual calls run this class's own versions.
    resetToUnset();
    declareAttributes();
}

CVTXAudioPlayerLiteCfg& CVTXAudioPlayerLiteCfg::operator=(const CVTXAudioPlayerLiteCfg& o)
{
    // Copies the track's content through its own assignment, so the two records keep separate
    // track objects.
    if (this != &o)
        AudioTrack() = o.AudioTrack();
    return *this;
}

void CVTXAudioPlayerLiteCfg::mergeMembers(const CVTXAudioPlayerLiteCfg& o) { MergeChild(audioTrack, o.audioTrack); }

void CVTXAudioPlayerLiteCfg::resetToUnset() { audioTrack.reset(new CVTXAudioTrackCfg()); }

void CVTXAudioPlayerLiteCfg::declareAttributes()
{
    m_dictionary->AddAttribute(
        new CVTXAttribute<CVTXSerializablePtr>("Audio Track", &audioTrack, &CVTXAudioTrackCfg::create));
}

// Delegates to the track, because the lite record has no plain fields of its own.
void CVTXAudioPlayerLiteCfg::setDefaults() { AudioTrack().setDefaults(); }

bool CVTXAudioPlayerLiteCfg::operator==(const CVTXAudioPlayerLiteCfg& o) const
{
    return AudioTrack() == o.AudioTrack();
}

CVTXAudioTrackCfg& CVTXAudioPlayerLiteCfg::AudioTrack() const { return ChildAs<CVTXAudioTrackCfg>(audioTrack); }

// ------------------------------------------------------------------- state

CVTXAudioPlayerStateCfg::CVTXAudioPlayerStateCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXAudioPlayerStateCfg& CVTXAudioPlayerStateCfg::operator=(const CVTXAudioPlayerStateCfg& o)
{
    if (this != &o)
        Playlist() = o.Playlist();
    return *this;
}

void CVTXAudioPlayerStateCfg::mergeMembers(const CVTXAudioPlayerStateCfg& o) { MergeChild(playlist, o.playlist); }

void CVTXAudioPlayerStateCfg::resetToUnset()
{
    // An existing playlist is kept with its contents and only a missing one is created, so
    // repeated resets keep the same object.
    if (!playlist)
        playlist.reset(new CVTXPlaylistCfg());
}

void CVTXAudioPlayerStateCfg::declareAttributes()
{
    m_dictionary->AddAttribute(
        new CVTXAttribute<CVTXSerializablePtr>("Playlist", &playlist, &CVTXPlaylistCfg::create));
}

void CVTXAudioPlayerStateCfg::setDefaults() { Playlist().setDefaults(); }

bool CVTXAudioPlayerStateCfg::operator==(const CVTXAudioPlayerStateCfg& o) const
{
    // Equality here is the equality of the playlists alone.
    return Playlist() == o.Playlist();
}

CVTXPlaylistCfg& CVTXAudioPlayerStateCfg::Playlist() const { return ChildAs<CVTXPlaylistCfg>(playlist); }

// ------------------------------------------------------------- preferences

CVTXAudioPlayerPreferencesCfg::CVTXAudioPlayerPreferencesCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXAudioPlayerPreferencesCfg& CVTXAudioPlayerPreferencesCfg::operator=(const CVTXAudioPlayerPreferencesCfg& o)
{
    if (this == &o)
        return *this;
    // The playlist manager's content is copied into this record's own child, and every other
    // member is a plain value copy.
    PlaylistsInfo() = o.PlaylistsInfo();
    iTunesLibraryPath = o.iTunesLibraryPath;
    iTunesPlaylistNames = o.iTunesPlaylistNames;
    visibleTrackListColumns = o.visibleTrackListColumns;
    trackListColumnOrder = o.trackListColumnOrder;
    trackSelectionMode = o.trackSelectionMode;
    playMode = o.playMode;
    importMode = o.importMode;
    pathToUserPlaylists = o.pathToUserPlaylists;
    linkChannelsVolumeEnabled = o.linkChannelsVolumeEnabled;
    trackListColumnSizes = o.trackListColumnSizes;
    return *this;
}

void CVTXAudioPlayerPreferencesCfg::mergeMembers(const CVTXAudioPlayerPreferencesCfg& o)
{
    MergeMember(trackSelectionMode, o.trackSelectionMode);
    MergeMember(playMode, o.playMode);
    MergeMember(importMode, o.importMode);
    MergeMember(iTunesLibraryPath, o.iTunesLibraryPath);
    MergeMember(pathToUserPlaylists, o.pathToUserPlaylists);
    MergeMember(linkChannelsVolumeEnabled, o.linkChannelsVolumeEnabled);
    // Both maps are replaced whole when the source's map is non-empty, not merged key by key. For
    // example, ours {0:0, 1:1, 2:2} with source {5:5} becomes {5:5}, while an empty source map
    // keeps ours.
    if (!o.trackListColumnOrder.empty())
        trackListColumnOrder = o.trackListColumnOrder;
    MergeMember(iTunesPlaylistNames, o.iTunesPlaylistNames);
    MergeMember(visibleTrackListColumns, o.visibleTrackListColumns);
    if (!o.trackListColumnSizes.empty())
        trackListColumnSizes = o.trackListColumnSizes;
    // The playlist manager child is merged last, after all plain members.
    MergeChild(playlistsInfo, o.playlistsInfo);
}

void CVTXAudioPlayerPreferencesCfg::resetToUnset()
{
    trackSelectionMode = kVTXUnsetLong;
    playMode = kVTXUnsetLong;
    importMode = kVTXUnsetLong;
    iTunesLibraryPath.clear();
    pathToUserPlaylists.clear();
    linkChannelsVolumeEnabled = boost::logic::indeterminate;
    iTunesPlaylistNames.clear();
    visibleTrackListColumns.clear();
    trackListColumnOrder.clear();
    trackListColumnSizes.clear();
    // Only a missing manager is created; an existing one keeps its contents.
    if (!playlistsInfo)
        playlistsInfo.reset(new CVTXPlaylistManagerCfg());
}

void CVTXAudioPlayerPreferencesCfg::declareAttributes()
{
    CVTXDictionary& d = *m_dictionary;
    d.AddAttribute(
        new CVTXAttribute<CVTXSerializablePtr>("Playlists Info", &playlistsInfo, &CVTXPlaylistManagerCfg::create));
    d.AddAttribute(new CVTXAttribute<std::string>("iTunes Library Path", &iTunesLibraryPath));
    d.AddAttribute(new CVTXAttribute<std::vector<std::string>>("iTunes Playlist Names", &iTunesPlaylistNames));
    d.AddAttribute(new CVTXAttribute<std::vector<VTXLong>>("Visible Track List Columns", &visibleTrackListColumns));
    d.AddAttribute(new CVTXAttribute<std::map<VTXLong, VTXLong>>("Track List Column Order", &trackListColumnOrder));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Track Selection Mode", &trackSelectionMode));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Play Mode", &playMode));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Import Mode", &importMode));
    d.AddAttribute(new CVTXAttribute<std::string>("Path to User Playlists", &pathToUserPlaylists));
    d.AddAttribute(new CVTXAttribute<boost::logic::tribool>("Link Channels Volume Enabled", &linkChannelsVolumeEnabled));
    d.AddAttribute(new CVTXAttribute<std::map<std::string, VTXLong>>("Track List Column Sizes", &trackListColumnSizes));
}

void CVTXAudioPlayerPreferencesCfg::setDefaults()
{
    // The iTunes path, the iTunes playlist names and the playlist manager are left as they are.
    trackSelectionMode = 0;
    playMode = 0;
    importMode = 0;
    // These are cleared first so the loops below rebuild the lists instead of appending to them.
    // Visible columns become 0 to 7 (8 entries), and the order maps each of 0 to 12 to itself (13
    // entries).
    visibleTrackListColumns.clear();
    trackListColumnOrder.clear();
    linkChannelsVolumeEnabled = false;
    pathToUserPlaylists = DefaultUserPlaylistsFolder();
    trackListColumnSizes.clear();
    for (VTXLong n = 0; n <= 7; ++n)
        visibleTrackListColumns.push_back(n);
    for (VTXLong n = 0; n <= 12; ++n)
        trackListColumnOrder[n] = n;
}

bool CVTXAudioPlayerPreferencesCfg::operator==(const CVTXAudioPlayerPreferencesCfg& o) const
{
    // Playlist managers compare by their own operator==, the tribool by TriboolMatches, and every
    // other member exactly, with maps and vectors compared element by element.
    return PlaylistsInfo() == o.PlaylistsInfo() && iTunesLibraryPath == o.iTunesLibraryPath &&
           pathToUserPlaylists == o.pathToUserPlaylists && trackSelectionMode == o.trackSelectionMode &&
           playMode == o.playMode && importMode == o.importMode && iTunesPlaylistNames == o.iTunesPlaylistNames &&
           visibleTrackListColumns == o.visibleTrackListColumns && trackListColumnOrder == o.trackListColumnOrder &&
           trackListColumnSizes == o.trackListColumnSizes &&
           TriboolMatches(linkChannelsVolumeEnabled, o.linkChannelsVolumeEnabled);
}

CVTXPlaylistManagerCfg& CVTXAudioPlayerPreferencesCfg::PlaylistsInfo() const
{
    return ChildAs<CVTXPlaylistManagerCfg>(playlistsInfo);
}

// ------------------------------------------------------------------ player

CVTXAudioPlayerCfg::CVTXAudioPlayerCfg()
{
    // Creates the state and preferences children before the dictionary binds their pointers.
    resetToUnset();
    declareAttributes();
}

CVTXAudioPlayerCfg& CVTXAudioPlayerCfg::operator=(const CVTXAudioPlayerCfg& o)
{
    if (this != &o) {
        // Copies state first, then preferences, each by its own assignment, into this record's
        // existing children.
        State() = o.State();
        Preferences() = o.Preferences();
    }
    return *this;
}

void CVTXAudioPlayerCfg::mergeMembers(const CVTXAudioPlayerCfg& o)
{
    MergeChild(state, o.state);
    MergeChild(preferences, o.preferences);
}

void CVTXAudioPlayerCfg::resetToUnset()
{
    // Children are created only when missing, so resetting an existing player keeps both objects
    // and their contents.
    if (!state)
        state.reset(new CVTXAudioPlayerStateCfg());
    if (!preferences)
        preferences.reset(new CVTXAudioPlayerPreferencesCfg());
}

void CVTXAudioPlayerCfg::declareAttributes()
{
    m_dictionary->AddAttribute(
        new CVTXAttribute<CVTXSerializablePtr>("State", &state, &CVTXAudioPlayerStateCfg::create));
    m_dictionary->AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("Preferences", &preferences,
                                                                      &CVTXAudioPlayerPreferencesCfg::create));
}

void CVTXAudioPlayerCfg::setDefaults()
{
    // Delegates in order, state then preferences; the state passes the call on to its playlist.
    State().setDefaults();
    Preferences().setDefaults();
}

bool CVTXAudioPlayerCfg::operator==(const CVTXAudioPlayerCfg& o) const
{
    // The players are equal only when both children compare equal by their own operator==.
    return State() == o.State() && Preferences() == o.Preferences();
}

CVTXAudioPlayerStateCfg& CVTXAudioPlayerCfg::State() const { return ChildAs<CVTXAudioPlayerStateCfg>(state); }

CVTXAudioPlayerPreferencesCfg& CVTXAudioPlayerCfg::Preferences() const
{
    return ChildAs<CVTXAudioPlayerPreferencesCfg>(preferences);
}

}  // namespace Veltrix
