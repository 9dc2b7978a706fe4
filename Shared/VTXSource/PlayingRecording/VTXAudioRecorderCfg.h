/*
 * Declares four records for the audio recorder: a lite record with the file being recorded and its
 * channel count, a state record with the current track and a tribool switch for continuous
 * recording, a preferences record with a playlists child, the output format and the audio folder,
 * and a whole record that holds a state child and a preferences child. Each record has its copy
 * constructor deleted and offers operator= and mergeMembers for combining two records.
 * resetToUnset, declareAttributes and setDefaults give each record its unset values, its
 * dictionary keys and its defaults.
 */
#pragma once

#include <string>

#include "VTXSerializableClass.h"

namespace Veltrix {

// A forward declaration is enough here, because the type is used only as the return type of
// PlaylistsInfo() by reference.
class CVTXPlaylistManagerCfg;

// The track recorder plug-in's state: the file it records into and its channels.
class CVTXAudioRecorderLiteCfg : public CVTXRecord<CVTXAudioRecorderLiteCfg> {
public:
    CVTXAudioRecorderLiteCfg();
    // Copy construction is deleted, so a copy is made by constructing a record and then assigning
    // into it with operator=.
    CVTXAudioRecorderLiteCfg(const CVTXAudioRecorderLiteCfg&) = delete;
    CVTXAudioRecorderLiteCfg& operator=(const CVTXAudioRecorderLiteCfg& o);
    void mergeMembers(const CVTXAudioRecorderLiteCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    std::string currentFilePath;
    VTXLong currentChannelsNumber;
};

// The current track and the continuous-recording switch.
class CVTXAudioRecorderStateCfg : public CVTXRecord<CVTXAudioRecorderStateCfg> {
public:
    CVTXAudioRecorderStateCfg();
    CVTXAudioRecorderStateCfg(const CVTXAudioRecorderStateCfg&) = delete;
    CVTXAudioRecorderStateCfg& operator=(const CVTXAudioRecorderStateCfg& o);
    void mergeMembers(const CVTXAudioRecorderStateCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    std::string currentTrackPath;
    // A tribool, so the switch can also be indeterminate as well as true or false.
    boost::logic::tribool continuousRecording;
};

// The recorder's playlists, recording format and audio folder.
class CVTXAudioRecorderPreferencesCfg : public CVTXRecord<CVTXAudioRecorderPreferencesCfg> {
public:
    CVTXAudioRecorderPreferencesCfg();
    CVTXAudioRecorderPreferencesCfg(const CVTXAudioRecorderPreferencesCfg&) = delete;
    CVTXAudioRecorderPreferencesCfg& operator=(const CVTXAudioRecorderPreferencesCfg& o);
    void mergeMembers(const CVTXAudioRecorderPreferencesCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // Returns the playlistsInfo child as the type named beside the field.
    CVTXPlaylistManagerCfg& PlaylistsInfo() const;

    // Held through a generic serializable pointer; callers reach it as its concrete type through
    // PlaylistsInfo().
    CVTXSerializablePtr playlistsInfo;  // CVTXPlaylistManagerCfg
    std::string outputAudioFormat;      // extension with its dot
    std::string audioFolder;
};

// A recorder's whole record: state and preferences.
class CVTXAudioRecorderCfg : public CVTXRecord<CVTXAudioRecorderCfg> {
public:
    CVTXAudioRecorderCfg();
    CVTXAudioRecorderCfg(const CVTXAudioRecorderCfg&) = delete;
    CVTXAudioRecorderCfg& operator=(const CVTXAudioRecorderCfg& o);
    void mergeMembers(const CVTXAudioRecorderCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // State() and Preferences() return the two generic child pointers below as the types named
    // beside them.
    CVTXAudioRecorderStateCfg& State() const;
    CVTXAudioRecorderPreferencesCfg& Preferences() const;

    CVTXSerializablePtr state;        // CVTXAudioRecorderStateCfg
    CVTXSerializablePtr preferences;  // CVTXAudioRecorderPreferencesCfg
};

}  // namespace Veltrix
