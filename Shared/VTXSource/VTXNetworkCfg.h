#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "VTXPlistEncoding.h"
#include "VTXRecordHelpers.h"
#include "VTXSerializableClass.h"

namespace Veltrix {

// A server endpoint: switch, IPv4 address and port.
class CVTXNetworkCfg : public CVTXRecord<CVTXNetworkCfg> {
public:
    CVTXNetworkCfg();
    CVTXNetworkCfg(const CVTXNetworkCfg&) = delete;
    CVTXNetworkCfg& operator=(const CVTXNetworkCfg& o);
    void mergeMembers(const CVTXNetworkCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // An unset "Server Enabled" matches either value.
    bool operator==(const CVTXNetworkCfg& o) const;
    bool operator!=(const CVTXNetworkCfg& o) const { return !(*this == o); }

    boost::logic::tribool serverEnabled;
    std::string serverIPAddress;
    VTXLong serverPort;
};

// The tracking tool's configuration. It declares no keys: its members are carried
// by assignment, merging and comparison but never written or read.
class CVTXTrackingToolCfg : public CVTXRecord<CVTXTrackingToolCfg> {
public:
    using NamedMap = std::pair<std::string, std::map<VTXLong, VTXLong>>;

    CVTXTrackingToolCfg();
    CVTXTrackingToolCfg(const CVTXTrackingToolCfg&) = delete;
    CVTXTrackingToolCfg& operator=(const CVTXTrackingToolCfg& o);
    void mergeMembers(const CVTXTrackingToolCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXTrackingToolCfg& o) const;
    bool operator!=(const CVTXTrackingToolCfg& o) const { return !(*this == o); }

    VTXLong mode;
    std::vector<NamedMap> namedMaps;
};

// The offline processor's job.
class CVTXOfflineProcessorCfg : public CVTXRecord<CVTXOfflineProcessorCfg> {
public:
    CVTXOfflineProcessorCfg();
    CVTXOfflineProcessorCfg(const CVTXOfflineProcessorCfg&) = delete;
    CVTXOfflineProcessorCfg& operator=(const CVTXOfflineProcessorCfg& o);
    void mergeMembers(const CVTXOfflineProcessorCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // An unset "Is Processing" matches either value.
    bool operator==(const CVTXOfflineProcessorCfg& o) const;
    bool operator!=(const CVTXOfflineProcessorCfg& o) const { return !(*this == o); }

    std::string sourceFilePath;
    double sampleRate;
    VTXLong bufferSize;
    boost::logic::tribool isProcessing;
};

// One supported foot pedal model.
class CVTXUSBPedalCfg : public CVTXRecord<CVTXUSBPedalCfg> {
public:
    CVTXUSBPedalCfg();
    CVTXUSBPedalCfg(const CVTXUSBPedalCfg&) = delete;
    // Copies name, ids and button map; the default button map stays this pedal's own.
    CVTXUSBPedalCfg& operator=(const CVTXUSBPedalCfg& o);
    void mergeMembers(const CVTXUSBPedalCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // The default button map is not compared.
    bool operator==(const CVTXUSBPedalCfg& o) const;
    bool operator!=(const CVTXUSBPedalCfg& o) const { return !(*this == o); }

    VTXLong vendorId;
    VTXLong productId;
    std::string name;
    // Button bit mask (1, 2, 4, ...) to action: 0 play/pause, 1 forward, 2 rewind.
    std::map<VTXLong, VTXLong> mapping;
    // The built-in map of the model; never written or read.
    std::map<VTXLong, VTXLong> defaultMapping;
};

// The foot pedal configuration.
class CVTXUSBCfg : public CVTXRecord<CVTXUSBCfg> {
public:
    CVTXUSBCfg();
    CVTXUSBCfg(const CVTXUSBCfg&) = delete;
    // Takes the other's pedal objects themselves: afterwards both records share them.
    CVTXUSBCfg& operator=(const CVTXUSBCfg& o);
    void mergeMembers(const CVTXUSBCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    // The built-in pedal models, both switches off.
    void setDefaults() override;

    // Pedals compared as objects; switches as stored (unset equals only unset).
    bool operator==(const CVTXUSBCfg& o) const;
    bool operator!=(const CVTXUSBCfg& o) const { return !(*this == o); }

    VTXObjectList supported;
    boost::logic::tribool enabled;
    boost::logic::tribool playModeHold;
};

}  // namespace Veltrix
