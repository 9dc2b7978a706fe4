/*
 * Gives the dictation-file description record its behaviour. The constructor first marks every
 * member unset, then registers each member with the dictionary under a display name and by
 * address, so the dictionary reads and writes the live members. Assignment and merging go member
 * by member over the same fifteen fields, and setDefaults is simply the unset state.
 */
#include "DSSConfigs.h"

#include "VTXDictionary.h"
#include "VTXRecordHelpers.h"

namespace Veltrix {

CVTXDSSFileDescConfig::CVTXDSSFileDescConfig()
{
    // Reset comes before declaring, so the members already hold unset values when the dictionary
    // first sees them.
    resetToUnset();
    declareAttributes();
}

CVTXDSSFileDescConfig& CVTXDSSFileDescConfig::operator=(const CVTXDSSFileDescConfig& o)
{
    if (this == &o)
        return *this;
    // Only data members are copied; m_dictionary is not, so this record's attributes keep pointing
    // at its own members.
    fileName = o.fileName;
    isEncrypted = o.isEncrypted;
    duration = o.duration;
    numChannels = o.numChannels;
    sampleRate = o.sampleRate;
    bitsPerSample = o.bitsPerSample;
    licenseID = o.licenseID;
    authorID = o.authorID;
    createdDateTime = o.createdDateTime;
    lastAccDateTime = o.lastAccDateTime;
    lastWrtDateTime = o.lastWrtDateTime;
    recStartedDateTime = o.recStartedDateTime;
    recFinishedDateTime = o.recFinishedDateTime;
    marksTimeSeconds = o.marksTimeSeconds;
    notes = o.notes;
    return *this;
}

void CVTXDSSFileDescConfig::mergeMembers(const CVTXDSSFileDescConfig& o)
{
    // Each member goes through MergeMember with its counterpart, the marks vector included.
    MergeMember(fileName, o.fileName);
    MergeMember(isEncrypted, o.isEncrypted);
    MergeMember(duration, o.duration);
    MergeMember(numChannels, o.numChannels);
    MergeMember(sampleRate, o.sampleRate);
    MergeMember(bitsPerSample, o.bitsPerSample);
    MergeMember(licenseID, o.licenseID);
    MergeMember(authorID, o.authorID);
    MergeMember(createdDateTime, o.createdDateTime);
    MergeMember(lastAccDateTime, o.lastAccDateTime);
    MergeMember(lastWrtDateTime, o.lastWrtDateTime);
    MergeMember(recStartedDateTime, o.recStartedDateTime);
    MergeMember(recFinishedDateTime, o.recFinishedDateTime);
    MergeMember(marksTimeSeconds, o.marksTimeSeconds);
    MergeMember(notes, o.notes);
}

void CVTXDSSFileDescConfig::resetToUnset()
{
    fileName.clear();
    // The tribool's third state stands for unset; read through static_cast<bool>, as the dialog
    // does, it counts as false.
    isEncrypted = boost::logic::indeterminate;
    // The four numeric fields share one unset value, kVTXUnsetLong.
    duration = kVTXUnsetLong;
    numChannels = kVTXUnsetLong;
    sampleRate = kVTXUnsetLong;
    bitsPerSample = kVTXUnsetLong;
    licenseID.clear();
    authorID.clear();
    createdDateTime.clear();
    lastAccDateTime.clear();
    lastWrtDateTime.clear();
    recStartedDateTime.clear();
    recFinishedDateTime.clear();
    notes.clear();
}

void CVTXDSSFileDescConfig::declareAttributes()
{
    CVTXDictionary& d = *m_dictionary;
    // Each attribute holds the address of a member of this object, not a copy of its value.
    d.AddAttribute(new CVTXAttribute<std::string>("File Name", &fileName));
    d.AddAttribute(new CVTXAttribute<std::string>("DSS License ID", &licenseID));
    d.AddAttribute(new CVTXAttribute<std::string>("Author ID", &authorID));
    d.AddAttribute(new CVTXAttribute<boost::logic::tribool>("IsEncrypted", &isEncrypted));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Duration", &duration));
    d.AddAttribute(new CVTXAttribute<VTXLong>("NumChannels", &numChannels));
    d.AddAttribute(new CVTXAttribute<VTXLong>("SampleRate", &sampleRate));
    d.AddAttribute(new CVTXAttribute<VTXLong>("BitsPerSample", &bitsPerSample));
    d.AddAttribute(new CVTXAttribute<std::string>("Created DateTime", &createdDateTime));
    d.AddAttribute(new CVTXAttribute<std::string>("LastAcc DateTime", &lastAccDateTime));
    d.AddAttribute(new CVTXAttribute<std::string>("LastWrt DateTime", &lastWrtDateTime));
    d.AddAttribute(new CVTXAttribute<std::string>("RecStarted DateTime", &recStartedDateTime));
    d.AddAttribute(new CVTXAttribute<std::string>("RecFinished DateTime", &recFinishedDateTime));
    d.AddAttribute(new CVTXAttribute<std::string>("Notes", &notes));
    d.AddAttribute(new CVTXAttribute<std::vector<double>>("Marks Time Seconds", &marksTimeSeconds));
}

// Defaults are the unset state, so the marks are kept here too.
void CVTXDSSFileDescConfig::setDefaults() { resetToUnset(); }

}  // namespace Veltrix
