#pragma once

#include <string>
#include <vector>

#include "VTXPlistEncoding.h"
#include "VTXSerializableClass.h"

namespace Veltrix {

// One marker in a track: its name, its position in milliseconds and a lock flag.
class CVTXAudioMarkerCfg : public CVTXRecord<CVTXAudioMarkerCfg> {
public:
    CVTXAudioMarkerCfg();
    CVTXAudioMarkerCfg(const CVTXAudioMarkerCfg&) = delete;
    CVTXAudioMarkerCfg& operator=(const CVTXAudioMarkerCfg& o);
    void mergeMembers(const CVTXAudioMarkerCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXAudioMarkerCfg& o) const;
    bool operator!=(const CVTXAudioMarkerCfg& o) const { return !(*this == o); }

    std::string name;
    double time;  // milliseconds
    boost::logic::tribool locked;
};

// The markers of a track, each under its number ("Marker 000", ...).
class CVTXAudioMarkersCfg : public CVTXRecord<CVTXAudioMarkersCfg> {
public:
    CVTXAudioMarkersCfg();
    CVTXAudioMarkersCfg(const CVTXAudioMarkersCfg&) = delete;
    CVTXAudioMarkersCfg& operator=(const CVTXAudioMarkersCfg& o);
    void mergeMembers(const CVTXAudioMarkersCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;
    // Copying from a record without markers keeps ours (operator= empties them).
    int copyFrom(const CVTXSerializableClass* other) override;

    bool operator==(const CVTXAudioMarkersCfg& o) const;
    bool operator!=(const CVTXAudioMarkersCfg& o) const { return !(*this == o); }

    // The marker under `number`, or null.
    boost::shared_ptr<CVTXAudioMarkerCfg> GetMarker(VTXLong number) const;

    VTXLongToObjectMap markers;  // number -> CVTXAudioMarkerCfg
};

// One audio track: file, format, tags, length, loop, volumes, notes, markers.
class CVTXAudioTrackCfg : public CVTXRecord<CVTXAudioTrackCfg> {
public:
    CVTXAudioTrackCfg();
    // Copies the members and shares the other track's markers; declares no
    // attributes, so the copy is only for handing the values on, never for I/O.
    CVTXAudioTrackCfg(const CVTXAudioTrackCfg& o);
    CVTXAudioTrackCfg& operator=(const CVTXAudioTrackCfg& o);
    void mergeMembers(const CVTXAudioTrackCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXAudioTrackCfg& o) const;
    bool operator!=(const CVTXAudioTrackCfg& o) const { return !(*this == o); }

    // The markers child; it exists from construction on.
    CVTXAudioMarkersCfg& Markers() const;

    std::string fileName;
    std::string title;
    std::string path;
    boost::logic::tribool disabled;
    std::string format;
    std::string subFormat;
    std::string artist;
    std::string album;
    std::string genre;
    VTXLong year;
    double duration;   // seconds
    double loopBegin;  // seconds
    double loopEnd;    // seconds
    VTXLong sampleRate;
    VTXLong channels;
    VTXLong bitRate;  // kbit/s
    VTXLong bitDepth;
    VTXLong fileSize;
    VTXLong samples;
    std::vector<double> channelsVolume;
    VTXLong persistentID;
    std::string notes;
    boost::logic::tribool isPathValid;
    CVTXSerializablePtr markers;  // CVTXAudioMarkersCfg
    std::vector<std::string> multiMonoFiles;
};

// Tracks under numbers ("Track 000", ...): the tracks of a playlist.
class CVTXTracksCfg : public CVTXRecord<CVTXTracksCfg> {
public:
    CVTXTracksCfg();
    CVTXTracksCfg(const CVTXTracksCfg&) = delete;
    CVTXTracksCfg& operator=(const CVTXTracksCfg& o);
    void mergeMembers(const CVTXTracksCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXTracksCfg& o) const;
    bool operator!=(const CVTXTracksCfg& o) const { return !(*this == o); }

    VTXLongToObjectMap tracks;  // number -> CVTXAudioTrackCfg
};

// Addresses of a track or a marker inside a player's state (five-digit numbers).
std::string MakePlayerTrackAddress(VTXLong track);
std::string MakePlayerMarkerAddress(VTXLong track, VTXLong marker);
bool ParsePlayerTrackAddress(const std::string& address, VTXLong& track);
bool ParsePlayerMarkerAddress(const std::string& address, VTXLong& track, VTXLong& marker);

}  // namespace Veltrix
