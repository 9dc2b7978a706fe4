/*
 * Implements the playlist records. These are a playlist's info (name, format, audio folder,
 * notes), a playlist with an info child and a tracks child, an extended info that adds the
 * playlist's path, a numbered collection of extended infos, a manager holding those infos beside a
 * map of playlists, and the synchro token. Records that own children create any missing child in
 * resetToUnset and reach it through typed accessors. Assignment, merging, defaults and equality
 * therefore run child by child. The manager holds its playlists by shared pointer, and where
 * assignment or merging inserts one it inserts a fresh copy rather than the source's entry.
 */
#include "VTXPlaylistCfg.h"

#include "VTXAudioTrackCfg.h"
#include "VTXChildRecords.h"
#include "VTXDictionary.h"
#include "VTXRecordHelpers.h"

namespace Veltrix {

// ----------------------------------------------------------- playlist info

CVTXPlaylistInfoCfg::CVTXPlaylistInfoCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXPlaylistInfoCfg& CVTXPlaylistInfoCfg::operator=(const CVTXPlaylistInfoCfg& o)
{
    name = o.name;
    format = o.format;
    audioFolder = o.audioFolder;
    notes = o.notes;
    return *this;
}

void CVTXPlaylistInfoCfg::mergeMembers(const CVTXPlaylistInfoCfg& o)
{
    MergeMember(name, o.name);
    MergeMember(format, o.format);
    MergeMember(audioFolder, o.audioFolder);
    MergeMember(notes, o.notes);
}

void CVTXPlaylistInfoCfg::resetToUnset()
{
    name.clear();
    format.clear();
    audioFolder.clear();
    notes.clear();
}

void CVTXPlaylistInfoCfg::declareAttributes()
{
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Name", &name));
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Format", &format));
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Audio Folder", &audioFolder));
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Notes", &notes));
}

void CVTXPlaylistInfoCfg::setDefaults()
{
    // The only non-empty default is the name Default; the other three fields stay empty.
    name = "Default";
    format.clear();
    audioFolder.clear();
    notes.clear();
}

bool CVTXPlaylistInfoCfg::operator==(const CVTXPlaylistInfoCfg& o) const
{
    return name == o.name && format == o.format && audioFolder == o.audioFolder && notes == o.notes;
}

// ---------------------------------------------------------------- playlist

CVTXPlaylistCfg::CVTXPlaylistCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXPlaylistCfg& CVTXPlaylistCfg::operator=(const CVTXPlaylistCfg& o)
{
    if (this != &o) {
        // Contents are copied into this playlist's existing children rather than by pointer, so
        // two playlists never share an info or a tracks record.
        Info() = o.Info();
        Tracks() = o.Tracks();
    }
    return *this;
}

void CVTXPlaylistCfg::mergeMembers(const CVTXPlaylistCfg& o)
{
    // Merging also runs child by child, with info into info and tracks into tracks.
    MergeChild(playlistInfo, o.playlistInfo);
    MergeChild(tracks, o.tracks);
}

void CVTXPlaylistCfg::resetToUnset()
{
    // An existing child is kept together with its contents; only a missing child is created. So a
    // reset does not empty the info or the tracks.
    if (!playlistInfo)
        playlistInfo.reset(new CVTXPlaylistInfoCfg());
    if (!tracks)
        tracks.reset(new CVTXTracksCfg());
}

void CVTXPlaylistCfg::declareAttributes()
{
    // Declares two child attributes, Playlist Info and Tracks, each with a factory for the child's
    // type.
    m_dictionary->AddAttribute(
        new CVTXAttribute<CVTXSerializablePtr>("Playlist Info", &playlistInfo, &CVTXPlaylistInfoCfg::create));
    m_dictionary->AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("Tracks", &tracks, &CVTXTracksCfg::create));
}

void CVTXPlaylistCfg::setDefaults()
{
    Info().setDefaults();
    // Tracks are not removed here; each held track is defaulted in place.
    Tracks().setDefaults();
}

bool CVTXPlaylistCfg::operator==(const CVTXPlaylistCfg& o) const
{
    return Info() == o.Info() && Tracks() == o.Tracks();
}

CVTXPlaylistInfoCfg& CVTXPlaylistCfg::Info() const { return ChildAs<CVTXPlaylistInfoCfg>(playlistInfo); }
// Both accessors return the generic child pointers as their concrete types; the constructor's
// reset creates both children.
CVTXTracksCfg& CVTXPlaylistCfg::Tracks() const { return ChildAs<CVTXTracksCfg>(tracks); }

// -------------------------------------------------- extended playlist info

CVTXPlaylistInfoExtendedCfg::CVTXPlaylistInfoExtendedCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXPlaylistInfoExtendedCfg& CVTXPlaylistInfoExtendedCfg::operator=(const CVTXPlaylistInfoExtendedCfg& o)
{
    // The self-check avoids copying the info onto itself.
    if (this != &o) {
        playlistPath = o.playlistPath;
        Info() = o.Info();
    }
    return *this;
}

void CVTXPlaylistInfoExtendedCfg::mergeMembers(const CVTXPlaylistInfoExtendedCfg& o)
{
    MergeMember(playlistPath, o.playlistPath);
    MergeChild(playlistInfo, o.playlistInfo);
}

void CVTXPlaylistInfoExtendedCfg::resetToUnset()
{
    // As in the playlist record, an existing info child survives a reset; only the path is
    // cleared.
    if (!playlistInfo)
        playlistInfo.reset(new CVTXPlaylistInfoCfg());
    playlistPath.clear();
}

void CVTXPlaylistInfoExtendedCfg::declareAttributes()
{
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Playlist Path", &playlistPath));
    m_dictionary->AddAttribute(
        new CVTXAttribute<CVTXSerializablePtr>("Playlist Info", &playlistInfo, &CVTXPlaylistInfoCfg::create));
}

// playlistPath is left as it was; only the info child is defaulted.
void CVTXPlaylistInfoExtendedCfg::setDefaults() { Info().setDefaults(); }

bool CVTXPlaylistInfoExtendedCfg::operator==(const CVTXPlaylistInfoExtendedCfg& o) const
{
    return playlistPath == o.playlistPath && Info() == o.Info();
}

CVTXPlaylistInfoCfg& CVTXPlaylistInfoExtendedCfg::Info() const
{
    return ChildAs<CVTXPlaylistInfoCfg>(playlistInfo);
}

// ------------------------------------------------ extended playlist infos

CVTXExtendedPlaylistInfosCfg::CVTXExtendedPlaylistInfosCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXExtendedPlaylistInfosCfg& CVTXExtendedPlaylistInfosCfg::operator=(const CVTXExtendedPlaylistInfosCfg& o)
{
    AssignNumbered<CVTXPlaylistInfoExtendedCfg>(infos, o.infos);
    return *this;
}

void CVTXExtendedPlaylistInfosCfg::mergeMembers(const CVTXExtendedPlaylistInfosCfg& o)
{
    MergeNumbered<CVTXPlaylistInfoExtendedCfg>(infos, o.infos);
}

void CVTXExtendedPlaylistInfosCfg::resetToUnset() { infos.clear(); }

void CVTXExtendedPlaylistInfosCfg::declareAttributes()
{
    // Each entry is built with CVTXPlaylistInfoExtendedCfg::create and stored under Playlist Info
    // followed by its number.
    m_dictionary->AddAttribute(
        new CVTXAttribute<VTXLongToObjectMap>("Playlist Info", &infos, &CVTXPlaylistInfoExtendedCfg::create));
}

void CVTXExtendedPlaylistInfosCfg::setDefaults() { DefaultEachChild(infos); }

bool CVTXExtendedPlaylistInfosCfg::operator==(const CVTXExtendedPlaylistInfosCfg& o) const
{
    return NumberedEqual<CVTXPlaylistInfoExtendedCfg>(infos, o.infos, true);
}

// -------------------------------------------------------- playlist manager

CVTXPlaylistManagerCfg::CVTXPlaylistManagerCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXPlaylistManagerCfg& CVTXPlaylistManagerCfg::operator=(const CVTXPlaylistManagerCfg& o)
{
    // This guard is required: playlists.clear() below would otherwise empty o.playlists too, and
    // there would be nothing left to copy.
    if (this == &o)
        return *this;
    Infos() = o.Infos();
    playlists.clear();
    for (const auto& e : o.playlists) {
        // Null entries are skipped, so the assigned manager has no key for them.
        if (!e.second)
            continue;
        // A freshly built playlist filled in by operator=, because copy construction is deleted;
        // the two managers then share no playlist.
        boost::shared_ptr<CVTXPlaylistCfg> copy(new CVTXPlaylistCfg());
        *copy = *e.second;
        playlists[e.first] = copy;
    }
    return *this;
}

void CVTXPlaylistManagerCfg::mergeMembers(const CVTXPlaylistManagerCfg& o)
{
    MergeChild(playlistsInfo, o.playlistsInfo);
    for (const auto& e : o.playlists) {
        if (!e.second)
            continue;
        auto it = playlists.find(e.first);
        // An existing non-null entry under the same key is merged in place through mergeFrom. A
        // missing or null entry is replaced by a fresh copy of the source playlist.
        if (it != playlists.end() && it->second) {
            it->second->mergeFrom(e.second.get());
        } else {
            boost::shared_ptr<CVTXPlaylistCfg> copy(new CVTXPlaylistCfg());
            *copy = *e.second;
            playlists[e.first] = copy;
        }
    }
}

void CVTXPlaylistManagerCfg::resetToUnset()
{
    // The infos child survives with its contents, while every playlist is dropped from the map.
    if (!playlistsInfo)
        playlistsInfo.reset(new CVTXExtendedPlaylistInfosCfg());
    playlists.clear();
}

void CVTXPlaylistManagerCfg::declareAttributes()
{
    // Only the infos child is declared as an attribute; the playlists map is not bound to any
    // dictionary key.
    m_dictionary->AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("Playlists Info", &playlistsInfo,
                                                                      &CVTXExtendedPlaylistInfosCfg::create));
}

void CVTXPlaylistManagerCfg::setDefaults()
{
    Infos().setDefaults();
    // Null entries are skipped; every non-null playlist is defaulted in place.
    for (const auto& e : playlists)
        if (e.second)
            e.second->setDefaults();
}

bool CVTXPlaylistManagerCfg::operator==(const CVTXPlaylistManagerCfg& o) const
{
    if (!(Infos() == o.Infos()))
        return false;
    // Every playlist of this manager must appear in o under the same key. Entries found only in o
    // are not looked at.
    for (const auto& e : playlists) {
        auto it = o.playlists.find(e.first);
        if (it == o.playlists.end())
            return false;
        // The same pointer, including both being null, counts as equal without comparing contents.
        // A single null counts as unequal.
        if (e.second == it->second)
            continue;
        if (!e.second || !it->second || !(*e.second == *it->second))
            return false;
    }
    return true;
}

CVTXExtendedPlaylistInfosCfg& CVTXPlaylistManagerCfg::Infos() const
{
    // Returns the generic infos pointer as its concrete type; the constructor's reset creates it.
    return ChildAs<CVTXExtendedPlaylistInfosCfg>(playlistsInfo);
}

// ---------------------------------------------------------- synchro token

CVTXSynchroToken::CVTXSynchroToken()
{
    resetToUnset();
    declareAttributes();
}

CVTXSynchroToken& CVTXSynchroToken::operator=(const CVTXSynchroToken& o)
{
    // All five fields are copied, including both paths, so copyFrom carries the paths along even
    // though mergeFrom does not.
    instances = o.instances;
    counter = o.counter;
    changed = o.changed;
    playlistPath = o.playlistPath;
    trackPath = o.trackPath;
    return *this;
}

void CVTXSynchroToken::resetToUnset()
{
    // The two paths survive a reset.
    instances = kVTXUnsetLong;
    // Counter and instances use the unset long and changed is indeterminate, which distinguishes
    // an unset token from the zeros and false that setDefaults writes.
    counter = kVTXUnsetLong;
    changed = boost::logic::indeterminate;
}

void CVTXSynchroToken::declareAttributes()
{
    m_dictionary->AddAttribute(new CVTXAttribute<VTXLong>("Instances", &instances));
    m_dictionary->AddAttribute(new CVTXAttribute<VTXLong>("Counter", &counter));
    m_dictionary->AddAttribute(new CVTXAttribute<boost::logic::tribool>("Changed", &changed));
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Playlist Path", &playlistPath));
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Track Path", &trackPath));
}

void CVTXSynchroToken::setDefaults()
{
    // The paths are not touched here either.
    instances = 0;
    counter = 0;
    changed = false;
}

int CVTXSynchroToken::mergeFrom(const CVTXSerializableClass* other)
{
    const CVTXSynchroToken* o = dynamic_cast<const CVTXSynchroToken*>(other);
    // Returns 1 when other is not a synchro token, otherwise 0.
    if (!o)
        return 1;
    // The paths are never merged.
    MergeMember(instances, o->instances);
    MergeMember(counter, o->counter);
    MergeMember(changed, o->changed);
    return 0;
}

int CVTXSynchroToken::copyFrom(const CVTXSerializableClass* other)
{
    const CVTXSynchroToken* o = dynamic_cast<const CVTXSynchroToken*>(other);
    if (!o)
        return 1;
    *this = *o;
    return 0;
}

bool CVTXSynchroToken::operator==(const CVTXSynchroToken& o) const
{
    // Both paths take part in equality, although mergeFrom never changes them.
    return instances == o.instances && counter == o.counter && playlistPath == o.playlistPath &&
           trackPath == o.trackPath && TriboolMatches(changed, o.changed);
}

}  // namespace Veltrix
