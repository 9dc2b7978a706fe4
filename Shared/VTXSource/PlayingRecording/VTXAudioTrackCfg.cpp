/*
 * Implements track markers, the numbered collection of markers, audio tracks, the numbered
 * collection of tracks, and the addresses that locate a track or a marker inside a player's state.
 * A track owns one markers child, and that child keeps its markers in a map keyed by number; a
 * tracks record keeps its tracks the same way. Assignment, merging, defaults and equality pass
 * down this chain through the numbered-map and child helpers. Each constructor first resets its
 * members to unset values and then binds them to dictionary keys. The address functions fill in
 * and read back two plist templates that carry five-digit numbers.
 */
#include "VTXAudioTrackCfg.h"

#include "VTXChildRecords.h"
#include "VTXConfigAddress.h"
#include "VTXDictionary.h"
#include "VTXRecordHelpers.h"

namespace Veltrix {

namespace {

// This is the nested path State > Current Playlist > Tracks > Track NNNNN. %05d pads with zeros,
// so track 7 gives the key Track 00007.
const char kPlayerTrackForm[] =
    "<dict><key>State</key><dict><key>Current Playlist</key><dict><key>Tracks</key><dict><key>Track "
    "%05d</key></dict></dict></dict></dict>";
// The same path with a Marker NNNNN dictionary placed after the track's dictionary inside Tracks.
// The first %05d takes the track number and the second takes the marker number.
const char kPlayerMarkerForm[] =
    "<dict><key>State</key><dict><key>Current Playlist</key><dict><key>Tracks</key><dict><key>Track "
    "%05d</key></dict><dict><key>Marker %05d</key></dict></dict></dict></dict>";

}  // namespace

// ------------------------------------------------------------------ marker

CVTXAudioMarkerCfg::CVTXAudioMarkerCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXAudioMarkerCfg& CVTXAudioMarkerCfg::operator=(const CVTXAudioMarkerCfg& o)
{
    name = o.name;
    time = o.time;
    locked = o.locked;
    return *this;
}

void CVTXAudioMarkerCfg::mergeMembers(const CVTXAudioMarkerCfg& o)
{
    MergeMember(name, o.name);
    MergeMember(time, o.time);
    MergeMember(locked, o.locked);
}

void CVTXAudioMarkerCfg::resetToUnset()
{
    name.clear();
    // kVTXUnsetDouble and indeterminate mark time and locked as unset; an empty name means the
    // marker has no name.
    time = kVTXUnsetDouble;
    locked = boost::logic::indeterminate;
}

void CVTXAudioMarkerCfg::declareAttributes()
{
    m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Name", &name));
    m_dictionary->AddAttribute(new CVTXAttribute<double>("Time", &time));
    m_dictionary->AddAttribute(new CVTXAttribute<boost::logic::tribool>("Locked", &locked));
}

void CVTXAudioMarkerCfg::setDefaults()
{
    // The name is left as it was. Only the time (0 ms) and the lock (off) get defaults.
    time = 0.0;
    locked = false;
}

bool CVTXAudioMarkerCfg::operator==(const CVTXAudioMarkerCfg& o) const
{
    // Times are compared exactly as doubles, and the two lock flags are compared through
    // TriboolMatches.
    return name == o.name && time == o.time && TriboolMatches(locked, o.locked);
}

// ----------------------------------------------------------------- markers

CVTXAudioMarkersCfg::CVTXAudioMarkersCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXAudioMarkersCfg& CVTXAudioMarkersCfg::operator=(const CVTXAudioMarkersCfg& o)
{
    // The numbered map is the record's whole state, so assignment and merging come down to the
    // numbered-map helpers applied to marker records.
    AssignNumbered<CVTXAudioMarkerCfg>(markers, o.markers);
    return *this;
}

void CVTXAudioMarkersCfg::mergeMembers(const CVTXAudioMarkersCfg& o)
{
    MergeNumbered<CVTXAudioMarkerCfg>(markers, o.markers);
}

int CVTXAudioMarkersCfg::copyFrom(const CVTXSerializableClass* other)
{
    // Returns 1 when other is not a markers record. Returns 0 with no change when other holds no
    // markers. Otherwise returns the base class copy's result.
    const CVTXAudioMarkersCfg* o = dynamic_cast<const CVTXAudioMarkersCfg*>(other);
    if (!o)
        return 1;
    if (o->markers.empty())
        return 0;
    return CVTXRecord<CVTXAudioMarkersCfg>::copyFrom(other);
}

void CVTXAudioMarkersCfg::resetToUnset() { markers.clear(); }

void CVTXAudioMarkersCfg::declareAttributes()
{
    // Each entry is built with CVTXAudioMarkerCfg::create and stored under Marker followed by its
    // number.
    m_dictionary->AddAttribute(
        new CVTXAttribute<VTXLongToObjectMap>("Marker", &markers, &CVTXAudioMarkerCfg::create));
}

// Defaulting empties the map in the same way a reset does, so a defaulted track has no markers.
void CVTXAudioMarkersCfg::setDefaults() { markers.clear(); }

bool CVTXAudioMarkersCfg::operator==(const CVTXAudioMarkersCfg& o) const
{
    return NumberedEqual<CVTXAudioMarkerCfg>(markers, o.markers, true);
}

boost::shared_ptr<CVTXAudioMarkerCfg> CVTXAudioMarkersCfg::GetMarker(VTXLong number) const
{
    auto it = markers.find(number);
    // A missing number gives a null pointer. An entry holding some other record type also gives
    // null, because dynamic_pointer_cast fails in that case.
    if (it == markers.end())
        return boost::shared_ptr<CVTXAudioMarkerCfg>();
    return boost::dynamic_pointer_cast<CVTXAudioMarkerCfg>(it->second);
}

// ------------------------------------------------------------------- track

CVTXAudioTrackCfg::CVTXAudioTrackCfg()
{
    resetToUnset();
    declareAttributes();
}

// The base class is copied first, then each member, in declaration order.
CVTXAudioTrackCfg::CVTXAudioTrackCfg(const CVTXAudioTrackCfg& o)
    : CVTXRecord<CVTXAudioTrackCfg>(o),
      fileName(o.fileName),
      title(o.title),
      path(o.path),
      disabled(o.disabled),
      format(o.format),
      subFormat(o.subFormat),
      artist(o.artist),
      album(o.album),
      genre(o.genre),
      year(o.year),
      duration(o.duration),
      loopBegin(o.loopBegin),
      loopEnd(o.loopEnd),
      sampleRate(o.sampleRate),
      channels(o.channels),
      bitRate(o.bitRate),
      bitDepth(o.bitDepth),
      fileSize(o.fileSize),
      samples(o.samples),
      channelsVolume(o.channelsVolume),
      persistentID(o.persistentID),
      notes(o.notes),
      isPathValid(o.isPathValid),
      markers(o.markers),
      multiMonoFiles(o.multiMonoFiles)
{
}

CVTXAudioTrackCfg& CVTXAudioTrackCfg::operator=(const CVTXAudioTrackCfg& o)
{
    // Returns early when assigning a track to itself.
    if (this == &o)
        return *this;
    fileName = o.fileName;
    title = o.title;
    path = o.path;
    disabled = o.disabled;
    format = o.format;
    subFormat = o.subFormat;
    artist = o.artist;
    album = o.album;
    genre = o.genre;
    year = o.year;
    duration = o.duration;
    loopBegin = o.loopBegin;
    loopEnd = o.loopEnd;
    sampleRate = o.sampleRate;
    channels = o.channels;
    bitRate = o.bitRate;
    bitDepth = o.bitDepth;
    fileSize = o.fileSize;
    samples = o.samples;
    channelsVolume = o.channelsVolume;
    persistentID = o.persistentID;
    notes = o.notes;
    isPathValid = o.isPathValid;
    // Copies marker contents into this track's own markers child rather than taking o's pointer,
    // unlike the copy constructor. Because this goes through operator= and not copyFrom, a source
    // with no markers also empties ours.
    Markers() = o.Markers();
    multiMonoFiles = o.multiMonoFiles;
    return *this;
}

void CVTXAudioTrackCfg::mergeMembers(const CVTXAudioTrackCfg& o)
{
    MergeMember(fileName, o.fileName);
    MergeMember(title, o.title);
    MergeMember(path, o.path);
    MergeMember(disabled, o.disabled);
    MergeMember(format, o.format);
    MergeMember(subFormat, o.subFormat);
    MergeMember(artist, o.artist);
    MergeMember(album, o.album);
    MergeMember(genre, o.genre);
    MergeMember(year, o.year);
    MergeMember(duration, o.duration);
    MergeMember(loopBegin, o.loopBegin);
    MergeMember(loopEnd, o.loopEnd);
    MergeMember(sampleRate, o.sampleRate);
    MergeMember(channels, o.channels);
    MergeMember(bitRate, o.bitRate);
    MergeMember(bitDepth, o.bitDepth);
    MergeMember(fileSize, o.fileSize);
    MergeMember(samples, o.samples);
    MergeMember(channelsVolume, o.channelsVolume);
    MergeMember(persistentID, o.persistentID);
    MergeMember(notes, o.notes);
    MergeMember(isPathValid, o.isPathValid);
    // Markers go through MergeChild rather than MergeMember because this member is a pointer to a
    // child record.
    MergeChild(markers, o.markers);
    MergeMember(multiMonoFiles, o.multiMonoFiles);
}

void CVTXAudioTrackCfg::resetToUnset()
{
    fileName.clear();
    title.clear();
    path.clear();
    disabled = boost::logic::indeterminate;
    format.clear();
    subFormat.clear();
    artist.clear();
    album.clear();
    genre.clear();
    year = kVTXUnsetLong;
    // The double fields are marked unset with kVTXUnsetDouble, and the integer fields with
    // kVTXUnsetLong.
    duration = kVTXUnsetDouble;
    loopBegin = kVTXUnsetDouble;
    loopEnd = kVTXUnsetDouble;
    sampleRate = kVTXUnsetLong;
    channels = kVTXUnsetLong;
    bitRate = kVTXUnsetLong;
    bitDepth = kVTXUnsetLong;
    fileSize = kVTXUnsetLong;
    samples = kVTXUnsetLong;
    channelsVolume.clear();
    persistentID = kVTXUnsetLong;
    notes.clear();
    isPathValid = boost::logic::indeterminate;
    // The markers survive: a track keeps its one markers child for life.
    if (!markers)
        markers.reset(new CVTXAudioMarkersCfg());
    multiMonoFiles.clear();
}

void CVTXAudioTrackCfg::declareAttributes()
{
    CVTXDictionary& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<std::string>("File Name", &fileName));
    d.AddAttribute(new CVTXAttribute<std::string>("Title", &title));
    d.AddAttribute(new CVTXAttribute<std::string>("Path", &path));
    d.AddAttribute(new CVTXAttribute<boost::logic::tribool>("Disabled", &disabled));
    d.AddAttribute(new CVTXAttribute<std::string>("Format", &format));
    d.AddAttribute(new CVTXAttribute<std::string>("SubFormat", &subFormat));
    d.AddAttribute(new CVTXAttribute<std::string>("Artist", &artist));
    d.AddAttribute(new CVTXAttribute<std::string>("Album", &album));
    d.AddAttribute(new CVTXAttribute<std::string>("Genre", &genre));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Year", &year));
    d.AddAttribute(new CVTXAttribute<double>("Duration", &duration));
    d.AddAttribute(new CVTXAttribute<double>("Loop Begin", &loopBegin));
    d.AddAttribute(new CVTXAttribute<double>("Loop End", &loopEnd));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Sample Rate", &sampleRate));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Channels", &channels));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Bit Rate", &bitRate));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Bit Depth", &bitDepth));
    d.AddAttribute(new CVTXAttribute<VTXLong>("File Size", &fileSize));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Samples", &samples));
    d.AddAttribute(new CVTXAttribute<std::vector<double>>("Channels Volume", &channelsVolume));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Persistent ID", &persistentID));
    d.AddAttribute(new CVTXAttribute<std::string>("Notes", &notes));
    d.AddAttribute(new CVTXAttribute<boost::logic::tribool>("Is Path Valid", &isPathValid));
    // The markers child is declared with a factory, CVTXAudioMarkersCfg::create, which builds an
    // object of the child's type.
    d.AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("Markers", &markers, &CVTXAudioMarkersCfg::create));
    d.AddAttribute(new CVTXAttribute<std::vector<std::string>>("MultiMonoFiles", &multiMonoFiles));
}

void CVTXAudioTrackCfg::setDefaults()
{
    // Title, path and tags are emptied. The format fields and the numbers describe a two-channel,
    // 16-bit signed PCM file.
    disabled = false;
    year = 2011;
    duration = 0.0;
    sampleRate = 44100;
    channels = 2;
    samples = 0;
    // This matches sampleRate × bitDepth × channels = 44100 × 16 × 2 = 1 411 200 bit/s, stored in
    // kbit/s.
    bitRate = 1411;
    bitDepth = 16;
    fileSize = 0;
    fileName.clear();
    title.clear();
    path.clear();
    format = "WAV (Microsoft)";
    subFormat = "Signed 16 bit PCM";
    artist.clear();
    album.clear();
    genre.clear();
    persistentID = 0;
    loopBegin = 0.0;
    // This must come after duration is set: the loop ends at the default duration of 0.0, so the
    // default loop has zero length.
    loopEnd = duration;
    notes.clear();
    // Appended behind the factors already held: the list is not emptied first.
    for (VTXLong i = 0; i < channels; ++i)
        channelsVolume.push_back(1.0);
    // Clears this track's markers, since the markers record's setDefaults empties its map.
    Markers().setDefaults();
    multiMonoFiles.clear();
}

bool CVTXAudioTrackCfg::operator==(const CVTXAudioTrackCfg& o) const
{
    // Every field takes part. The doubles (duration, loop bounds) are compared exactly, so values
    // reached by different calculations can make two tracks unequal.
    return fileName == o.fileName && title == o.title && path == o.path && TriboolMatches(disabled, o.disabled) &&
           format == o.format && subFormat == o.subFormat && artist == o.artist && album == o.album &&
           genre == o.genre && year == o.year && duration == o.duration && loopBegin == o.loopBegin &&
           loopEnd == o.loopEnd && sampleRate == o.sampleRate && channels == o.channels && bitRate == o.bitRate &&
           bitDepth == o.bitDepth && fileSize == o.fileSize && samples == o.samples &&
           channelsVolume == o.channelsVolume && persistentID == o.persistentID && notes == o.notes &&
           TriboolMatches(isPathValid, o.isPathValid) && Markers() == o.Markers() &&
           multiMonoFiles == o.multiMonoFiles;
}

// Returns the generic markers pointer as its concrete type. resetToUnset, run from the
// constructor, creates the child if it is missing.
CVTXAudioMarkersCfg& CVTXAudioTrackCfg::Markers() const { return ChildAs<CVTXAudioMarkersCfg>(markers); }

// ------------------------------------------------------------------ tracks

CVTXTracksCfg::CVTXTracksCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXTracksCfg& CVTXTracksCfg::operator=(const CVTXTracksCfg& o)
{
    AssignNumbered<CVTXAudioTrackCfg>(tracks, o.tracks);
    return *this;
}

void CVTXTracksCfg::mergeMembers(const CVTXTracksCfg& o) { MergeNumbered<CVTXAudioTrackCfg>(tracks, o.tracks); }

void CVTXTracksCfg::resetToUnset() { tracks.clear(); }

void CVTXTracksCfg::declareAttributes()
{
    // Each entry is built with CVTXAudioTrackCfg::create and stored under Track followed by its
    // number.
    m_dictionary->AddAttribute(new CVTXAttribute<VTXLongToObjectMap>("Track", &tracks, &CVTXAudioTrackCfg::create));
}

// Unlike setDefaults of the markers record, this does not clear the map: the tracks it holds are
// passed to DefaultEachChild.
void CVTXTracksCfg::setDefaults() { DefaultEachChild(tracks); }

bool CVTXTracksCfg::operator==(const CVTXTracksCfg& o) const
{
    return NumberedEqual<CVTXAudioTrackCfg>(tracks, o.tracks, true);
}

// -------------------------------------------------------- player addresses

std::string MakePlayerTrackAddress(VTXLong track) { return FormatNumberTemplate(kPlayerTrackForm, track); }

// For example, MakePlayerMarkerAddress(3, 12) fills the template with Track 00003 and Marker
// 00012.
std::string MakePlayerMarkerAddress(VTXLong track, VTXLong marker)
{
    return FormatNumberTemplate(kPlayerMarkerForm, track, marker);
}

bool ParsePlayerTrackAddress(const std::string& address, VTXLong& track)
{
    // Returns true only when the scan reads exactly one number.
    return ScanNumberTemplate(address, kPlayerTrackForm, &track, 1) == 1;
}

bool ParsePlayerMarkerAddress(const std::string& address, VTXLong& track, VTXLong& marker)
{
    // The array is seeded with the caller's values, so any number the scan does not reach keeps
    // its old value.
    VTXLong n[2] = {track, marker};
    const int read = ScanNumberTemplate(address, kPlayerMarkerForm, n, 2);
    // Partial results are still written back. If only the track number is read, track changes,
    // marker keeps its old value, and the function returns false.
    if (read >= 1)
        track = n[0];
    if (read >= 2)
        marker = n[1];
    return read == 2;
}

}  // namespace Veltrix
