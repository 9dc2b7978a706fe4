/*
 * Keeps the exporter job record: outputs, texts, a markers child and three values whose unset
 * states are 0x7fffffff or, for live mode, true. Assignment copies the markers child's content
 * into this record's own child. Merge fills members from the source while skipping those sentinel
 * values. resetToUnset and setDefaults both return the scalar members to their unset states.
 */
#include "PlayingRecording/VTXAudioExporterCfg.h"

#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXDictionary.h"
#include "VTXRecordHelpers.h"

namespace Veltrix {

namespace {

void MergeUnlessUnset(VTXLong& dst, VTXLong src)
{
    // Example: dst 3 with src 0x7fffffff keeps 3, while src 5 makes it 5.
    if (src != CVTXAudioExporterCfg::kUnsetValue)
        dst = src;
}

}  // namespace

CVTXAudioExporterCfg::CVTXAudioExporterCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXAudioExporterCfg& CVTXAudioExporterCfg::operator=(const CVTXAudioExporterCfg& o)
{
    // Self-assignment returns at once, before the markers handling.
    if (this == &o)
        return *this;
    outputFilePaths = o.outputFilePaths;
    // Into our own child, by the markers' assignment: never shared.
    if (o.markers) {
        if (!markers)
            markers.reset(new CVTXAudioMarkersCfg());
        Markers() = o.Markers();
    } else {
        // A source without markers leaves this record without them as well.
        markers.reset();
    }
    name = o.name;
    author = o.author;
    category = o.category;
    creationDate = o.creationDate;
    notes = o.notes;
    exportQualityIndex = o.exportQualityIndex;
    channelsNumber = o.channelsNumber;
    liveMode = o.liveMode;
    return *this;
}

void CVTXAudioExporterCfg::mergeMembers(const CVTXAudioExporterCfg& o)
{
    MergeMember(outputFilePaths, o.outputFilePaths);
    MergeChild(markers, o.markers);
    MergeMember(name, o.name);
    MergeMember(author, o.author);
    MergeMember(category, o.category);
    MergeMember(creationDate, o.creationDate);
    MergeMember(notes, o.notes);
    MergeUnlessUnset(exportQualityIndex, o.exportQualityIndex);
    MergeUnlessUnset(channelsNumber, o.channelsNumber);
    // True counts as unset, so a merge can only switch live mode off.
    if (!boost::logic::indeterminate(o.liveMode) && !o.liveMode)
        liveMode = false;
}

void CVTXAudioExporterCfg::resetToUnset()
{
    outputFilePaths.clear();
    // An existing markers child is kept with its contents; only a missing one is created.
    if (!markers)
        markers.reset(new CVTXAudioMarkersCfg());
    name.clear();
    author.clear();
    category.clear();
    creationDate.clear();
    notes.clear();
    exportQualityIndex = kUnsetValue;
    channelsNumber = kUnsetValue;
    liveMode = true;
}

void CVTXAudioExporterCfg::declareAttributes()
{
    auto& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<std::vector<std::string>>("Output File Paths", &outputFilePaths));
    d.AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("Markers", &markers, &CVTXAudioMarkersCfg::create));
    d.AddAttribute(new CVTXAttribute<std::string>("Name", &name));
    d.AddAttribute(new CVTXAttribute<std::string>("Author", &author));
    d.AddAttribute(new CVTXAttribute<std::string>("Category", &category));
    d.AddAttribute(new CVTXAttribute<std::string>("Creation Date", &creationDate));
    d.AddAttribute(new CVTXAttribute<std::string>("Notes", &notes));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Export Quality Index", &exportQualityIndex));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Channels Number", &channelsNumber));
    d.AddAttribute(new CVTXAttribute<boost::logic::tribool>("LiveMode", &liveMode));
}

void CVTXAudioExporterCfg::setDefaults()
{
    outputFilePaths.clear();
    // Unlike resetToUnset, this creates no markers child when one is missing.
    if (markers)
        markers->setDefaults();
    name.clear();
    author.clear();
    category.clear();
    creationDate.clear();
    notes.clear();
    exportQualityIndex = kUnsetValue;
    channelsNumber = kUnsetValue;
    liveMode = true;
}

CVTXAudioMarkersCfg& CVTXAudioExporterCfg::Markers() const
{
    // markers must be non-null and hold a CVTXAudioMarkersCfg, as the constructor's call to
    // resetToUnset arranges.
    return static_cast<CVTXAudioMarkersCfg&>(*markers);
}

}  // namespace Veltrix
