#pragma once

#include <string>
#include <vector>

#include "VTXPlistEncoding.h"
#include "VTXSerializableClass.h"

namespace Veltrix {

class CVTXApplicationIdCfg;

// One parameter of a hosted plug-in.
class CVTXAudioParameterCfg : public CVTXRecord<CVTXAudioParameterCfg> {
public:
    CVTXAudioParameterCfg();
    CVTXAudioParameterCfg(const CVTXAudioParameterCfg&) = delete;
    CVTXAudioParameterCfg& operator=(const CVTXAudioParameterCfg& o);
    void mergeMembers(const CVTXAudioParameterCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXAudioParameterCfg& o) const;
    bool operator!=(const CVTXAudioParameterCfg& o) const { return !(*this == o); }

    double defaultValue;
    double value;  // normalised 0..1
    double minValue;
    double maxValue;
    double step;
    std::string shortName;
    std::vector<std::string> units;
    std::string name;
    VTXLong controlType;
    VTXLong curve;
    VTXLong group;
    boost::logic::tribool readOnly;
};

// One hosted plug-in: name, library path, switches, state bytes, parameters.
class CVTXEffectModuleCfg : public CVTXRecord<CVTXEffectModuleCfg> {
public:
    CVTXEffectModuleCfg();
    CVTXEffectModuleCfg(const CVTXEffectModuleCfg&) = delete;
    CVTXEffectModuleCfg& operator=(const CVTXEffectModuleCfg& o);
    void mergeMembers(const CVTXEffectModuleCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // The parameters are compared as the very same objects.
    bool operator==(const CVTXEffectModuleCfg& o) const;
    bool operator!=(const CVTXEffectModuleCfg& o) const { return !(*this == o); }

    boost::shared_ptr<CVTXAudioParameterCfg> GetParameter(std::size_t index) const;

    std::string name;
    boost::logic::tribool editorWindowOpen;
    boost::logic::tribool bypass;
    VTXObjectList parameters;  // CVTXAudioParameterCfg, in the plug-in's order
    std::vector<char> state;
    boost::logic::tribool processing;
    boost::logic::tribool solo;
    VTXLong lastProgramNo;
    std::string lastProgramName;
    std::string identifier;
    VTXLong windowPositionX;
    VTXLong windowPositionY;
    VTXLong windowPositionWidth;
    VTXLong windowPositionHeight;
    boost::logic::tribool loaded;
    std::vector<VTXLong> inputSideChainIDs;
    std::vector<VTXLong> sideChainIDs;
    std::vector<std::string> factoryPresets;
    boost::logic::tribool hasEditor;
    // Read from files like any other text: nothing here loads it; the plug-in
    // host alone decides whether a library at this path may be loaded.
    std::string filePath;
    std::string vendor;
    std::string sdkVersion;
    std::string vendorVersion;
    std::string category;
};

// One plug-in slot: a name and numbered effect modules.
class CVTXChainContentCfg : public CVTXRecord<CVTXChainContentCfg> {
public:
    CVTXChainContentCfg();
    CVTXChainContentCfg(const CVTXChainContentCfg&) = delete;
    CVTXChainContentCfg& operator=(const CVTXChainContentCfg& o);
    void mergeMembers(const CVTXChainContentCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // Asymmetric: effects that only `o` holds are not looked at.
    bool operator==(const CVTXChainContentCfg& o) const;
    bool operator!=(const CVTXChainContentCfg& o) const { return !(*this == o); }

    CVTXApplicationIdCfg& ApplicationId() const;
    boost::shared_ptr<CVTXEffectModuleCfg> GetEffect(VTXLong number) const;

    std::string name;
    CVTXSerializablePtr applicationId;  // CVTXApplicationIdCfg
    VTXLongToObjectMap effectModules;   // number -> CVTXEffectModuleCfg
};

// One input, group or output chain.
class CVTXChainCfg : public CVTXRecord<CVTXChainCfg> {
public:
    CVTXChainCfg();
    CVTXChainCfg(const CVTXChainCfg&) = delete;
    CVTXChainCfg& operator=(const CVTXChainCfg& o);
    void mergeMembers(const CVTXChainCfg& o);

    // Keeps "Chain Name" and "Chain Type".
    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // The colours are compared as the very same objects.
    bool operator==(const CVTXChainCfg& o) const;
    bool operator!=(const CVTXChainCfg& o) const { return !(*this == o); }

    std::string chainName;
    std::string chainType;  // "Input", "Group" or "Output"
    VTXLong contentID;
    boost::logic::tribool solo;
    boost::logic::tribool mute;
    boost::logic::tribool link;
    boost::logic::tribool metersEnabled;
    double pan;
    std::vector<VTXLong> inputChannelsSetup;
    std::vector<VTXLong> outputChannelsSetup;
    std::vector<float> inputLevels;
    std::vector<float> outputLevels;
    std::vector<std::string> channelNames;
    VTXObjectList channelColors;  // CVTXColorCfg
    std::vector<boost::logic::tribool> channelsMute;
};

// The chains of a program ("Chain Config 000", ...).
class CVTXChainsCfg : public CVTXRecord<CVTXChainsCfg> {
public:
    CVTXChainsCfg();
    CVTXChainsCfg(const CVTXChainsCfg&) = delete;
    CVTXChainsCfg& operator=(const CVTXChainsCfg& o);
    void mergeMembers(const CVTXChainsCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // Asymmetric: chains that only `o` holds are not looked at.
    bool operator==(const CVTXChainsCfg& o) const;
    bool operator!=(const CVTXChainsCfg& o) const { return !(*this == o); }

    boost::shared_ptr<CVTXChainCfg> GetChain(VTXLong number) const;

    VTXLongToObjectMap chains;  // number -> CVTXChainCfg
};

// The plug-in slots of a program ("Chain Content 000", ...).
class CVTXChainContentsCfg : public CVTXRecord<CVTXChainContentsCfg> {
public:
    CVTXChainContentsCfg();
    CVTXChainContentsCfg(const CVTXChainContentsCfg&) = delete;
    CVTXChainContentsCfg& operator=(const CVTXChainContentsCfg& o);
    void mergeMembers(const CVTXChainContentsCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // Asymmetric: contents that only `o` holds are not looked at.
    bool operator==(const CVTXChainContentsCfg& o) const;
    bool operator!=(const CVTXChainContentsCfg& o) const { return !(*this == o); }

    boost::shared_ptr<CVTXChainContentCfg> GetContent(VTXLong number) const;

    VTXLongToObjectMap contents;  // number -> CVTXChainContentCfg
};

}  // namespace Veltrix
