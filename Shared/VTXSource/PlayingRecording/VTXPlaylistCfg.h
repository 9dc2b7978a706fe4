/*
 * Declares the playlist settings records: a four-string playlist description, a playlist that
 * pairs a description with a track list, a description extended with its file path, a numbered
 * collection of extended descriptions, and a manager that stores that collection and keeps
 * playlists in a map keyed by number. Every record except the token derives from CVTXRecord and
 * has the same members: a deleted copy constructor, an assigning operator=, mergeMembers, the
 * resetToUnset, declareAttributes and setDefaults overrides, and equality. Child records are held
 * in CVTXSerializablePtr members and reached through typed accessors that return references.
 */
#pragma once

#include <map>
#include <string>

#include "VTXPlistEncoding.h"
#include "VTXSerializableClass.h"

namespace Veltrix {

// Only forward declared, so Tracks() can return a reference to an incomplete type; code that uses
// that reference must include the tracks header itself.
class CVTXTracksCfg;

// Description of a playlist.
class CVTXPlaylistInfoCfg : public CVTXRecord<CVTXPlaylistInfoCfg> {
public:
    CVTXPlaylistInfoCfg();
    // Copy construction is deleted, so a copy is made by building a record and then assigning into
    // it with operator=.
    CVTXPlaylistInfoCfg(const CVTXPlaylistInfoCfg&) = delete;
    CVTXPlaylistInfoCfg& operator=(const CVTXPlaylistInfoCfg& o);
    void mergeMembers(const CVTXPlaylistInfoCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXPlaylistInfoCfg& o) const;
    bool operator!=(const CVTXPlaylistInfoCfg& o) const { return !(*this == o); }

    std::string name;
    std::string format;
    std::string audioFolder;
    std::string notes;
};

// One playlist: its description and its numbered tracks.
class CVTXPlaylistCfg : public CVTXRecord<CVTXPlaylistCfg> {
public:
    CVTXPlaylistCfg();
    CVTXPlaylistCfg(const CVTXPlaylistCfg&) = delete;
    CVTXPlaylistCfg& operator=(const CVTXPlaylistCfg& o);
    void mergeMembers(const CVTXPlaylistCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXPlaylistCfg& o) const;
    bool operator!=(const CVTXPlaylistCfg& o) const { return !(*this == o); }

    // Both accessors are const but return non-const references, so the children of a const
    // playlist can still be changed through them.
    CVTXPlaylistInfoCfg& Info() const;
    CVTXTracksCfg& Tracks() const;

    CVTXSerializablePtr playlistInfo;  // CVTXPlaylistInfoCfg
    CVTXSerializablePtr tracks;        // CVTXTracksCfg
};

// A playlist description with the path of the playlist's file.
class CVTXPlaylistInfoExtendedCfg : public CVTXRecord<CVTXPlaylistInfoExtendedCfg> {
public:
    CVTXPlaylistInfoExtendedCfg();
    CVTXPlaylistInfoExtendedCfg(const CVTXPlaylistInfoExtendedCfg&) = delete;
    CVTXPlaylistInfoExtendedCfg& operator=(const CVTXPlaylistInfoExtendedCfg& o);
    void mergeMembers(const CVTXPlaylistInfoExtendedCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXPlaylistInfoExtendedCfg& o) const;
    bool operator!=(const CVTXPlaylistInfoExtendedCfg& o) const { return !(*this == o); }

    // Returns the child held in playlistInfo as its concrete type; the path itself is the plain
    // string member below.
    CVTXPlaylistInfoCfg& Info() const;

    std::string playlistPath;
    CVTXSerializablePtr playlistInfo;  // CVTXPlaylistInfoCfg
};

// Extended descriptions under numbers ("Playlist Info 000", ...).
class CVTXExtendedPlaylistInfosCfg : public CVTXRecord<CVTXExtendedPlaylistInfosCfg> {
public:
    CVTXExtendedPlaylistInfosCfg();
    CVTXExtendedPlaylistInfosCfg(const CVTXExtendedPlaylistInfosCfg&) = delete;
    CVTXExtendedPlaylistInfosCfg& operator=(const CVTXExtendedPlaylistInfosCfg& o);
    void mergeMembers(const CVTXExtendedPlaylistInfosCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXExtendedPlaylistInfosCfg& o) const;
    bool operator!=(const CVTXExtendedPlaylistInfosCfg& o) const { return !(*this == o); }

    // Keys are numbers, so an entry is found by number rather than by position.
    VTXLongToObjectMap infos;  // number -> CVTXPlaylistInfoExtendedCfg
};

// The user's playlists: numbered descriptions (stored) and a map of playlists
// that lives in memory only.
class CVTXPlaylistManagerCfg : public CVTXRecord<CVTXPlaylistManagerCfg> {
public:
    CVTXPlaylistManagerCfg();
    CVTXPlaylistManagerCfg(const CVTXPlaylistManagerCfg&) = delete;
    CVTXPlaylistManagerCfg& operator=(const CVTXPlaylistManagerCfg& o);
    void mergeMembers(const CVTXPlaylistManagerCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // Asymmetric: playlists that only `o` holds are not looked at.
    bool operator==(const CVTXPlaylistManagerCfg& o) const;
    bool operator!=(const CVTXPlaylistManagerCfg& o) const { return !(*this == o); }

    CVTXExtendedPlaylistInfosCfg& Infos() const;

    CVTXSerializablePtr playlistsInfo;  // CVTXExtendedPlaylistInfosCfg
    // The playlists are held through boost::shared_ptr, so a playlist handed out from this map
    // lives on while any copy of its pointer remains, even after its entry is erased.
    std::map<VTXLong, boost::shared_ptr<CVTXPlaylistCfg>> playlists;  // never written
};

// Two counters, a changed flag and two paths.
class CVTXSynchroToken : public CVTXSerializableClass {
public:
    CVTXSynchroToken();
    // Copy construction is deleted here too; copies go through operator= or copyFrom.
    CVTXSynchroToken(const CVTXSynchroToken&) = delete;
    CVTXSynchroToken& operator=(const CVTXSynchroToken& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;
    // The token derives directly from CVTXSerializableClass, so it has no mergeMembers and
    // overrides mergeFrom and copyFrom itself; these take a base-class pointer and return an int.
    int mergeFrom(const CVTXSerializableClass* other) override;
    int copyFrom(const CVTXSerializableClass* other) override;

    bool operator==(const CVTXSynchroToken& o) const;
    bool operator!=(const CVTXSynchroToken& o) const { return !(*this == o); }

    VTXLong instances;
    VTXLong counter;
    // Besides true and false, a tribool can be indeterminate; the other records in this code use
    // indeterminate as their unset value.
    boost::logic::tribool changed;
    std::string playlistPath;
    std::string trackPath;
};

}  // namespace Veltrix
