#pragma once

#include <map>
#include <string>
#include <vector>

#include "VTXSerializableClass.h"

namespace Veltrix {

class CVTXAudioTrackCfg;
class CVTXPlaylistCfg;
class CVTXPlaylistManagerCfg;

// The track player plug-in's state: the one track it plays.
class CVTXAudioPlayerLiteCfg : public CVTXRecord<CVTXAudioPlayerLiteCfg> {
public:
    CVTXAudioPlayerLiteCfg();
    CVTXAudioPlayerLiteCfg(const CVTXAudioPlayerLiteCfg&) = delete;
    CVTXAudioPlayerLiteCfg& operator=(const CVTXAudioPlayerLiteCfg& o);
    void mergeMembers(const CVTXAudioPlayerLiteCfg& o);

    // Puts a new, empty track in place; a holder of the old track keeps it.
    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXAudioPlayerLiteCfg& o) const;
    bool operator!=(const CVTXAudioPlayerLiteCfg& o) const { return !(*this == o); }

    CVTXAudioTrackCfg& AudioTrack() const;

    CVTXSerializablePtr audioTrack;  // CVTXAudioTrackCfg
};

// The state part of a player: the current playlist.
class CVTXAudioPlayerStateCfg : public CVTXRecord<CVTXAudioPlayerStateCfg> {
public:
    CVTXAudioPlayerStateCfg();
    CVTXAudioPlayerStateCfg(const CVTXAudioPlayerStateCfg&) = delete;
    CVTXAudioPlayerStateCfg& operator=(const CVTXAudioPlayerStateCfg& o);
    void mergeMembers(const CVTXAudioPlayerStateCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXAudioPlayerStateCfg& o) const;
    bool operator!=(const CVTXAudioPlayerStateCfg& o) const { return !(*this == o); }

    CVTXPlaylistCfg& Playlist() const;

    CVTXSerializablePtr playlist;  // CVTXPlaylistCfg
};

// The preferences part of a player: playlists, track list columns and modes.
class CVTXAudioPlayerPreferencesCfg : public CVTXRecord<CVTXAudioPlayerPreferencesCfg> {
public:
    CVTXAudioPlayerPreferencesCfg();
    CVTXAudioPlayerPreferencesCfg(const CVTXAudioPlayerPreferencesCfg&) = delete;
    CVTXAudioPlayerPreferencesCfg& operator=(const CVTXAudioPlayerPreferencesCfg& o);
    void mergeMembers(const CVTXAudioPlayerPreferencesCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXAudioPlayerPreferencesCfg& o) const;
    bool operator!=(const CVTXAudioPlayerPreferencesCfg& o) const { return !(*this == o); }

    CVTXPlaylistManagerCfg& PlaylistsInfo() const;

    CVTXSerializablePtr playlistsInfo;  // CVTXPlaylistManagerCfg
    std::string iTunesLibraryPath;
    std::vector<std::string> iTunesPlaylistNames;
    std::vector<VTXLong> visibleTrackListColumns;
    std::map<VTXLong, VTXLong> trackListColumnOrder;
    VTXLong trackSelectionMode;
    VTXLong playMode;
    VTXLong importMode;
    std::string pathToUserPlaylists;
    boost::logic::tribool linkChannelsVolumeEnabled;
    std::map<std::string, VTXLong> trackListColumnSizes;
};

// A player with playlists: its state and its preferences.
class CVTXAudioPlayerCfg : public CVTXRecord<CVTXAudioPlayerCfg> {
public:
    CVTXAudioPlayerCfg();
    CVTXAudioPlayerCfg(const CVTXAudioPlayerCfg&) = delete;
    CVTXAudioPlayerCfg& operator=(const CVTXAudioPlayerCfg& o);
    void mergeMembers(const CVTXAudioPlayerCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXAudioPlayerCfg& o) const;
    bool operator!=(const CVTXAudioPlayerCfg& o) const { return !(*this == o); }

    CVTXAudioPlayerStateCfg& State() const;
    CVTXAudioPlayerPreferencesCfg& Preferences() const;

    CVTXSerializablePtr state;        // CVTXAudioPlayerStateCfg
    CVTXSerializablePtr preferences;  // CVTXAudioPlayerPreferencesCfg
};

// Default folder of the user's playlists: the Documents folder, then
// "/Veltrix/Playlists" (UTF-8); empty when the system names no Documents folder.
std::string DefaultUserPlaylistsFolder();

}  // namespace Veltrix
