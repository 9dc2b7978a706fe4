#pragma once

#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "VTXAudioBus.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXTypes.h"

namespace vst3 {
struct PClassInfo2;
}

namespace Veltrix {

class CVTXAudioParameterCfg;
class CVTXVSTModuleListItemCfg;

// Parameter indexes that address the effect slot rather than the plug-in.
enum VTXEffectParameter : int {
    kEffectParameterBypass = 100000,
    kEffectParameterProcessing = 100001,
    kEffectParameterSolo = 100002,
    kEffectParameterProgram = 100003,
};

// Frames of the block this thread is processing when it holds fewer than the
// buffers (the last block of an offline run); 0: the whole buffers.
inline thread_local VTXLong tl_runBlockFrames = 0;

using VTXAudioBusPtr = boost::shared_ptr<CVTXAudioBus<float>>;
// The side-chain buses a chain offers its content, by chain id.
using VTXSideChainMap = std::map<VTXLong, VTXAudioBusPtr>;

// What anything that processes audio inside a chain offers.
class IVTXProcessingUnit {
public:
    virtual int Start() = 0;
    virtual int Stop() = 0;
    // Sample rate and block size take effect; 0 when the unit could be prepared.
    virtual int SetAudioProperties(CVTXAudioPropertiesCfg properties) = 0;
    // Channel numbers of the chain's set-up; -1 marks a position without a channel.
    virtual void SetChannelMapping(std::vector<VTXLong> inputChannels, std::vector<VTXLong> outputChannels) = 0;
    virtual ~IVTXProcessingUnit() = default;
};

// A hosted plug-in. Every implementation is also an engine module registered
// under its effect's address (reached by dynamic cast). Operations that report
// success answer 0, and 1 when there is no instance, no record or no such index.
//
// Process and ProcessSideChains run on the audio thread; lifecycle calls (Open,
// Close, SetAudioProperties, SetChannelMapping) never run beside them.
class IVTXAudioPlugIn : public IVTXProcessingUnit {
public:
    virtual std::string GetVendorName() = 0;
    virtual std::string GetName() = 0;
    virtual std::string GetSDKVersion() = 0;
    // Only the VST3 wrapper reads the class description; others get null.
    virtual std::string GetCategory(const vst3::PClassInfo2* classInfo) = 0;
    virtual std::string GetVendorVersion() = 0;
    virtual int GetProgramCount() = 0;
    // Scanner only: a copy of `item` completed with what the plug-in reports,
    // empty when the library yields no plug-in.
    virtual boost::shared_ptr<CVTXVSTModuleListItemCfg> Instantiate(boost::shared_ptr<CVTXVSTModuleListItemCfg> item) = 0;
    virtual int HasEditor() = 0;
    virtual int GetUniqueID() = 0;
    virtual int SetParameter(const std::string& connectionName, int index, double value) = 0;
    virtual int GetParameter(int index, double* value) = 0;
    virtual int GetParameters(std::vector<double>* values) = 0;
    virtual int GetParameterCount() = 0;
    virtual void SetParameters(std::vector<double> values) = 0;
    virtual std::string GetParameterName(int index, int flag) = 0;
    virtual int GetParameterProperties(int index, boost::shared_ptr<CVTXAudioParameterCfg> properties) = 0;
    virtual int StoreState() = 0;
    virtual int RestoreState() = 0;
    virtual void StoreProgramNumber() = 0;
    virtual void RestoreProgramNumber() = 0;
    virtual void SetProgram(int program) = 0;
    virtual int GetProgram(int* program) = 0;
    virtual void SetKnobMode(int mode) = 0;
    virtual void SetFilePath(const std::string& path) = 0;
    virtual std::string GetFilePath() = 0;
    virtual int Suspend() = 0;
    virtual int Resume() = 0;
    virtual void EditorIdle() = 0;
    // Creates the instance; the name picks the class (VST3) or the size (cross-point).
    virtual int Open(const std::string& effectName) = 0;
    virtual int Close() = 0;
    // In place: the chain content passes the same bus as input and output.
    virtual void ProcessSideChains(CVTXAudioBus<float>* input, CVTXAudioBus<float>* output,
                                   const VTXSideChainMap& sideChains) = 0;
    virtual void Process(CVTXAudioBus<float>* input, CVTXAudioBus<float>* output) = 0;
};

using VTXAudioPlugInPtr = boost::shared_ptr<IVTXAudioPlugIn>;

}  // namespace Veltrix
