/*
 * Implements the two audio device records: a properties record holding rates, buffer size,
 * latencies, the sample format and channel lists, and a driver record that owns one properties
 * record as its "Audio Properties" child. Each constructor first gives every member its unset
 * value and then declares one attribute per member, binding a plist key to that member's address
 * so the record's dictionary reads and writes the members in place. Assignment copies member by
 * member and merging goes through MergeMember per member, with a few members handled by hand. The
 * driver record creates its child again whenever assignment or reset finds none, so it keeps
 * holding one.
 */
#include "VTXAudioDeviceCfg.h"

#include "VTXDictionary.h"

namespace Veltrix {

// ---- CVTXAudioPropertiesCfg ----

CVTXAudioPropertiesCfg::CVTXAudioPropertiesCfg()
{
    // Members get their unset values before the attributes are bound, so a record that is never
    // defaulted or read writes no entries, since an attribute writes nothing for an unset member.
    resetToUnset();
    declareAttributes();
}

// sampleFormat is copied here and by assignment, although merging and reset both leave it alone.
CVTXAudioPropertiesCfg::CVTXAudioPropertiesCfg(const CVTXAudioPropertiesCfg& o)
    : CVTXRecord<CVTXAudioPropertiesCfg>(o),
      sampleRate(o.sampleRate),
      bufferSize(o.bufferSize),
      sampleSize(o.sampleSize),
      inputLatency(o.inputLatency),
      outputLatency(o.outputLatency),
      sampleFormat(o.sampleFormat),
      inputChannels(o.inputChannels),
      outputChannels(o.outputChannels),
      supportedSampleRates(o.supportedSampleRates),
      previewChannels(o.previewChannels)
{
}

// Only the ten members are assigned; the base part and its dictionary are not, so this record's
// attributes stay bound to its own members.
CVTXAudioPropertiesCfg& CVTXAudioPropertiesCfg::operator=(const CVTXAudioPropertiesCfg& o)
{
    sampleRate = o.sampleRate;
    bufferSize = o.bufferSize;
    sampleSize = o.sampleSize;
    inputLatency = o.inputLatency;
    outputLatency = o.outputLatency;
    sampleFormat = o.sampleFormat;
    inputChannels = o.inputChannels;
    outputChannels = o.outputChannels;
    supportedSampleRates = o.supportedSampleRates;
    previewChannels = o.previewChannels;
    return *this;
}

// Each call folds in one member of the other record; the channel maps are handled by hand instead.
void CVTXAudioPropertiesCfg::mergeMembers(const CVTXAudioPropertiesCfg& o)
{
    MergeMember(sampleRate, o.sampleRate);
    MergeMember(bufferSize, o.bufferSize);
    MergeMember(sampleSize, o.sampleSize);
    MergeMember(inputLatency, o.inputLatency);
    MergeMember(outputLatency, o.outputLatency);
    // "Sample Format" comes from the running driver only, never from a merge.
    if (!o.inputChannels.empty())
        inputChannels = o.inputChannels;
    // A non-empty map replaces this map whole, with no per-key mixing: merging {0:"L",1:"R"} over
    // {0:"In 1",2:"In 3"} gives {0:"L",1:"R"}, and an empty map in the other record changes
    // nothing.
    if (!o.outputChannels.empty())
        outputChannels = o.outputChannels;
    MergeMember(supportedSampleRates, o.supportedSampleRates);
    MergeMember(previewChannels, o.previewChannels);
}

// sampleFormat is left untouched, so a reset record still carries the format it held before.
void CVTXAudioPropertiesCfg::resetToUnset()
{
    sampleRate = kVTXUnsetDouble;
    bufferSize = kVTXUnsetLong;
    sampleSize = kVTXUnsetLong;
    inputLatency = kVTXUnsetLong;
    outputLatency = kVTXUnsetLong;
    inputChannels.clear();
    outputChannels.clear();
    supportedSampleRates.clear();
    previewChannels.clear();
}

// Each attribute keeps the member's address, so reading a dict stores straight into these members.
void CVTXAudioPropertiesCfg::declareAttributes()
{
    auto& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<double>("Sample Rate", &sampleRate));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Buffer Size", &bufferSize));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Sample Size", &sampleSize));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Input Latency", &inputLatency));
    d.AddAttribute(new CVTXAttribute<VTXLong>("Output Latency", &outputLatency));
    d.AddAttribute(new CVTXAttribute<std::string>("Sample Format", &sampleFormat));
    d.AddAttribute(new CVTXAttribute<std::map<VTXLong, std::string>>("Input Channels", &inputChannels));
    d.AddAttribute(new CVTXAttribute<std::map<VTXLong, std::string>>("Output Channels", &outputChannels));
    d.AddAttribute(new CVTXAttribute<std::vector<VTXLong>>("Supported Sample Rates", &supportedSampleRates));
    d.AddAttribute(new CVTXAttribute<std::vector<VTXLong>>("Preview Channels", &previewChannels));
}

// Only the rate, buffer size, sample size and preview channels get defaults; latencies, channel
// maps, supported rates and the format keep what they held, which after construction is unset or
// empty.
void CVTXAudioPropertiesCfg::setDefaults()
{
    sampleRate = 44100.0;
    bufferSize = 512;
    sampleSize = 0;
    // Set, not appended: repeated defaults must not grow the list.
    previewChannels = {0, 1};
}

// Every member takes part, sampleFormat included, so two records that differ only in the driver's
// format are unequal.
bool CVTXAudioPropertiesCfg::operator==(const CVTXAudioPropertiesCfg& o) const
{
    return sampleRate == o.sampleRate && bufferSize == o.bufferSize && sampleSize == o.sampleSize &&
           inputLatency == o.inputLatency && outputLatency == o.outputLatency && sampleFormat == o.sampleFormat &&
           inputChannels == o.inputChannels && outputChannels == o.outputChannels &&
           supportedSampleRates == o.supportedSampleRates && previewChannels == o.previewChannels;
}

// ---- CVTXASIOCfg ----

CVTXASIOCfg::CVTXASIOCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXAudioPropertiesCfg* CVTXASIOCfg::properties() const
{
    // Null when the child is missing or is a record of another class.
    return dynamic_cast<CVTXAudioPropertiesCfg*>(audioProperties.get());
}

CVTXASIOCfg& CVTXASIOCfg::operator=(const CVTXASIOCfg& o)
{
    // Returning early keeps AssignChild from being given this record's own child as its source.
    if (this == &o)
        return *this;
    currentDriverName = o.currentDriverName;
    running = o.running;
    driverNames = o.driverNames;
    AssignChild(audioProperties, o.audioProperties, &CVTXAudioPropertiesCfg::create);
    // If the child is still null after AssignChild, a fresh properties record is made, so the
    // driver record never ends an assignment without one.
    if (!audioProperties)
        audioProperties.reset(CVTXAudioPropertiesCfg::create());
    return *this;
}

void CVTXASIOCfg::mergeMembers(const CVTXASIOCfg& o)
{
    MergeMember(currentDriverName, o.currentDriverName);
    MergeMember(running, o.running);
    MergeMember(driverNames, o.driverNames);
    // The child is merged as a record through MergeChild, not by replacing the pointer.
    MergeChild(audioProperties, o.audioProperties);
}

void CVTXASIOCfg::resetToUnset()
{
    currentDriverName.clear();
    running = boost::logic::indeterminate;
    driverNames.clear();
    // A child that already exists is kept with all its members as they were; only a missing one is
    // created.
    if (!audioProperties)
        audioProperties.reset(CVTXAudioPropertiesCfg::create());
}

void CVTXASIOCfg::declareAttributes()
{
    auto& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<std::string>("Current Driver Name", &currentDriverName));
    d.AddAttribute(new CVTXAttribute<boost::logic::tribool>("Running", &running));
    d.AddAttribute(new CVTXAttribute<std::vector<std::string>>("Driver Names", &driverNames));
    d.AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("Audio Properties", &audioProperties,
                                                          &CVTXAudioPropertiesCfg::create));
}

// driverNames is not touched here, and the child gets its defaults only when it exists.
void CVTXASIOCfg::setDefaults()
{
    if (audioProperties)
        audioProperties->setDefaults();
    running = false;
    currentDriverName.clear();
}

bool CVTXASIOCfg::operator==(const CVTXASIOCfg& o) const
{
    // The tribool goes through TriboolMatches, so an unset "Running" on either side does not make
    // the records differ.
    if (currentDriverName != o.currentDriverName || driverNames != o.driverNames || !TriboolMatches(running, o.running))
        return false;
    const CVTXAudioPropertiesCfg* mine = properties();
    const CVTXAudioPropertiesCfg* theirs = o.properties();
    // Two missing children count as equal; a single missing child makes the records unequal.
    if (!mine || !theirs)
        return !mine && !theirs;
    return *mine == *theirs;
}

}  // namespace Veltrix
