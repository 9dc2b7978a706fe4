#pragma once

#include <map>
#include <string>
#include <vector>

#include "VTXRecordHelpers.h"
#include "VTXSerializableClass.h"

namespace Veltrix {

// Properties of the audio device: rate, buffer, latencies, format, channels.
class CVTXAudioPropertiesCfg : public CVTXRecord<CVTXAudioPropertiesCfg> {
public:
    CVTXAudioPropertiesCfg();
    // Copies the ten members into a record with a new, empty dictionary: the copy
    // is only handed to the processing units and is never written or read.
    CVTXAudioPropertiesCfg(const CVTXAudioPropertiesCfg& o);
    CVTXAudioPropertiesCfg& operator=(const CVTXAudioPropertiesCfg& o);
    void mergeMembers(const CVTXAudioPropertiesCfg& o);

    // Keeps "Sample Format": it names the driver's sample type, not a setting.
    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXAudioPropertiesCfg& o) const;
    bool operator!=(const CVTXAudioPropertiesCfg& o) const { return !(*this == o); }

    double sampleRate;
    VTXLong bufferSize;
    VTXLong sampleSize;
    VTXLong inputLatency;
    VTXLong outputLatency;
    std::string sampleFormat;
    std::map<VTXLong, std::string> inputChannels;
    std::map<VTXLong, std::string> outputChannels;
    std::vector<VTXLong> supportedSampleRates;
    std::vector<VTXLong> previewChannels;
};

// The audio driver configuration. Always holds its audio properties child.
class CVTXASIOCfg : public CVTXRecord<CVTXASIOCfg> {
public:
    CVTXASIOCfg();
    CVTXASIOCfg(const CVTXASIOCfg&) = delete;
    CVTXASIOCfg& operator=(const CVTXASIOCfg& o);
    void mergeMembers(const CVTXASIOCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // An unset "Running" matches either value.
    bool operator==(const CVTXASIOCfg& o) const;
    bool operator!=(const CVTXASIOCfg& o) const { return !(*this == o); }

    // The child as its class; null only when someone replaced it.
    CVTXAudioPropertiesCfg* properties() const;

    std::string currentDriverName;
    boost::logic::tribool running;
    CVTXSerializablePtr audioProperties;
    std::vector<std::string> driverNames;
};

}  // namespace Veltrix
