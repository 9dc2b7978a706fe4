/*
 * Holds the recorder records. The lite record tracks the current file and channel count, while the
 * full recorder owns a preferences child (playlist manager, output format, audio folder) and a
 * state child (current track, continuous recording). Constructors reset and then declare, and
 * children are created only when missing. Assignment, merge and setDefaults walk preferences
 * before state, while the keys are declared state first. No class here has an equality operator.
 */
#include "VTXAudioRecorderCfg.h"

#include "VTXChildRecords.h"
#include "VTXDictionary.h"
#include "VTXPlaylistCfg.h"
#include "VTXRecordHelpers.h"

namespace Veltrix {

// -------------------------------------------------------------------- lite

CVTXAudioRecorderLiteCfg::CVTXAudioRecorderLiteCfg()
{
    // Members get their unset values before the dictionary binds their addresses; virtual calls
    // made in a constructor run this class's own versions.
    resetToUnset();
    declareAttributes();
}

CVTXAudioRecorderLiteCfg& CVTXAudioRecorderLiteCfg::operator=(const CVTXAudioRecorderLiteCfg& o)
{
    // These are plain value copies; self-assignment copies each value onto itself, so no check is
    // made.
    currentFilePath = o.currentFilePath;
    currentChannelsNumber = o.currentChannelsNumber;
    return *this;
}

void CVTXAudioRecorderLiteCfg::mergeMembers(const CVTXAudioRecorderLiteCfg& o)
{
    MergeMember(currentFilePath, o.currentFilePath);
    MergeMember(currentChannelsNumber, o.currentChannelsNumber);
}

void CVTXAudioRecorderLiteCfg::resetToUnset()
{
    currentFilePath.clear();
    // Set to the shared unset sentinel, which setDefaults also leaves in place.
    currentChannelsNumber = kVTXUnsetLong;
}

void CVTXAudioRecorderLiteCfg::declareAttributes()
{
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Current File Path", &currentFilePath));
    m_dictionary->AddAttribute(new CVTXAttribute<VTXLong>("Current Channels Number", &currentChannelsNumber));
}

// The recorder has no defaults of its own: a session always fills both members.
void CVTXAudioRecorderLiteCfg::setDefaults() { resetToUnset(); }

// ------------------------------------------------------------------- state

CVTXAudioRecorderStateCfg::CVTXAudioRecorderStateCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXAudioRecorderStateCfg& CVTXAudioRecorderStateCfg::operator=(const CVTXAudioRecorderStateCfg& o)
{
    currentTrackPath = o.currentTrackPath;
    continuousRecording = o.continuousRecording;
    return *this;
}

void CVTXAudioRecorderStateCfg::mergeMembers(const CVTXAudioRecorderStateCfg& o)
{
    MergeMember(currentTrackPath, o.currentTrackPath);
    MergeMember(continuousRecording, o.continuousRecording);
}

void CVTXAudioRecorderStateCfg::resetToUnset()
{
    currentTrackPath.clear();
    // Stays indeterminate until setDefaults makes it false or another record supplies a value.
    continuousRecording = boost::logic::indeterminate;
}

void CVTXAudioRecorderStateCfg::declareAttributes()
{
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Current Track Path", &currentTrackPath));
    m_dictionary->AddAttribute(new CVTXAttribute<boost::logic::tribool>("Continuous Recording", &continuousRecording));
}

// currentTrackPath keeps whatever it holds; only the flag gets a default.
void CVTXAudioRecorderStateCfg::setDefaults() { continuousRecording = false; }

// ------------------------------------------------------------- preferences

CVTXAudioRecorderPreferencesCfg::CVTXAudioRecorderPreferencesCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXAudioRecorderPreferencesCfg& CVTXAudioRecorderPreferencesCfg::operator=(const CVTXAudioRecorderPreferencesCfg& o)
{
    if (this != &o) {
        // The playlist manager is copied into this record's own child by its assignment, and the
        // two strings are value copies.
        PlaylistsInfo() = o.PlaylistsInfo();
        outputAudioFormat = o.outputAudioFormat;
        audioFolder = o.audioFolder;
    }
    return *this;
}

void CVTXAudioRecorderPreferencesCfg::mergeMembers(const CVTXAudioRecorderPreferencesCfg& o)
{
    MergeMember(outputAudioFormat, o.outputAudioFormat);
    MergeMember(audioFolder, o.audioFolder);
    // The playlist manager child merges after the strings, the reverse of the order used in
    // assignment.
    MergeChild(playlistsInfo, o.playlistsInfo);
}

void CVTXAudioRecorderPreferencesCfg::resetToUnset()
{
    // Only a missing manager is created; an existing one keeps its contents while the strings are
    // cleared.
    if (!playlistsInfo)
        playlistsInfo.reset(new CVTXPlaylistManagerCfg());
    outputAudioFormat.clear();
    audioFolder.clear();
}

void CVTXAudioRecorderPreferencesCfg::declareAttributes()
{
    m_dictionary->AddAttribute(
        new CVTXAttribute<CVTXSerializablePtr>("Playlists Info", &playlistsInfo, &CVTXPlaylistManagerCfg::create));
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Output Audio Format", &outputAudioFormat));
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Audio Folder", &audioFolder));
}

void CVTXAudioRecorderPreferencesCfg::setDefaults()
{
    PlaylistsInfo().setDefaults();
    // audioFolder gets no default and stays as it was, which is empty after a reset.
    outputAudioFormat = ".wav";
}

CVTXPlaylistManagerCfg& CVTXAudioRecorderPreferencesCfg::PlaylistsInfo() const
{
    return ChildAs<CVTXPlaylistManagerCfg>(playlistsInfo);
}

// ---------------------------------------------------------------- recorder

CVTXAudioRecorderCfg::CVTXAudioRecorderCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXAudioRecorderCfg& CVTXAudioRecorderCfg::operator=(const CVTXAudioRecorderCfg& o)
{
    if (this != &o) {
        // Copies preferences before state, even though declareAttributes declares "State" first.
        Preferences() = o.Preferences();
        State() = o.State();
    }
    return *this;
}

void CVTXAudioRecorderCfg::mergeMembers(const CVTXAudioRecorderCfg& o)
{
    MergeChild(preferences, o.preferences);
    MergeChild(state, o.state);
}

void CVTXAudioRecorderCfg::resetToUnset()
{
    // Creates each child only when missing, so a reset of an existing recorder keeps both children
    // and their contents.
    if (!preferences)
        preferences.reset(new CVTXAudioRecorderPreferencesCfg());
    if (!state)
        state.reset(new CVTXAudioRecorderStateCfg());
}

void CVTXAudioRecorderCfg::declareAttributes()
{
    m_dictionary->AddAttribute(
        new CVTXAttribute<CVTXSerializablePtr>("State", &state, &CVTXAudioRecorderStateCfg::create));
    m_dictionary->AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("Preferences", &preferences,
                                                                      &CVTXAudioRecorderPreferencesCfg::create));
}

void CVTXAudioRecorderCfg::setDefaults()
{
    // Preferences come first, which sets the playlist manager's defaults and ".wav"; then the
    // state's continuous-recording flag becomes false.
    Preferences().setDefaults();
    State().setDefaults();
}

// Both accessors assume the child exists, as the constructor's call to resetToUnset arranges.
CVTXAudioRecorderStateCfg& CVTXAudioRecorderCfg::State() const { return ChildAs<CVTXAudioRecorderStateCfg>(state); }

CVTXAudioRecorderPreferencesCfg& CVTXAudioRecorderCfg::Preferences() const
{
    return ChildAs<CVTXAudioRecorderPreferencesCfg>(preferences);
}

}  // namespace Veltrix
