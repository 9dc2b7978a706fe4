#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "VTXAudioPlugIn.h"
#include "VTXModule.h"
#include "VTXPluginParameter.h"

namespace Veltrix {

class CVTXEffectModuleCfg;

// The built-in routing matrix "Crosspoint <inputs> x <outputs>": mixes its
// chain's audio through a matrix of gains into the input bus of the chain named
// by parameter 0, and passes its own audio on unchanged.
//
// Parameter values and matrix cells are atomics: parameter changes may arrive
// on another thread than the one processing. The parameter list itself changes
// only in Open, before the cross-point is handed to a chain.
class CVTXDSPCrossPoint : public CVTXModule, public IVTXAudioPlugIn {
public:
    // Sizes beyond this are refused: a name from a file must not size the
    // matrix without bound.
    static constexpr int kMaxChannels = 64;

    CVTXDSPCrossPoint(boost::shared_ptr<IVTXController> controller, const std::string& name,
                      const std::string& connectionName);
    ~CVTXDSPCrossPoint() override;

    // True when the name reads as "Crosspoint %d x %d" with both numbers.
    static bool IsCrossPointName(const std::string& name);

    // Module side.
    using CVTXModule::GetName;
    int Initialize(CVTXSerializablePtr config) override;
    int ApplyConfig(CVTXSerializablePtr config) override;
    int OnParameterChange(const std::string& connectionName, int index, double value) override;
    int OnModuleStoreParameters() override { return StoreState(); }
    int RestoreParameters() override { return RestoreState(); }
    void OnModuleUpdate(const std::string& address) override;

    // Processing unit.
    int Start() override;
    int Stop() override;
    int SetAudioProperties(CVTXAudioPropertiesCfg) override { return 0; }
    void SetChannelMapping(std::vector<VTXLong>, std::vector<VTXLong>) override {}

    // Plug-in.
    std::string GetVendorName() override { return "Veltrix"; }
    std::string GetName() override { return m_effectName; }
    std::string GetSDKVersion() override { return "VST 2.4"; }
    std::string GetCategory(const vst3::PClassInfo2*) override { return "Effect"; }
    std::string GetVendorVersion() override { return "1.0.0"; }
    int GetProgramCount() override { return 0; }
    boost::shared_ptr<CVTXVSTModuleListItemCfg> Instantiate(boost::shared_ptr<CVTXVSTModuleListItemCfg>) override;
    int HasEditor() override { return 0; }
    int GetUniqueID() override { return 0; }
    int SetParameter(const std::string& connectionName, int index, double value) override;
    int GetParameter(int index, double* value) override;
    int GetParameters(std::vector<double>* values) override;
    int GetParameterCount() override { return static_cast<int>(m_parameters.size()); }
    void SetParameters(std::vector<double> values) override;
    std::string GetParameterName(int index, int flag) override;
    int GetParameterProperties(int index, boost::shared_ptr<CVTXAudioParameterCfg> properties) override;
    int StoreState() override;
    int RestoreState() override;
    void StoreProgramNumber() override {}
    void RestoreProgramNumber() override {}
    void SetProgram(int) override {}
    int GetProgram(int* program) override;
    void SetKnobMode(int) override {}
    void SetFilePath(const std::string&) override {}
    std::string GetFilePath() override { return std::string(); }
    int Suspend() override { return 0; }
    int Resume() override { return 0; }
    void EditorIdle() override {}
    int Open(const std::string& effectName) override;
    int Close() override { return 0; }
    void ProcessSideChains(CVTXAudioBus<float>* input, CVTXAudioBus<float>* output,
                           const VTXSideChainMap& sideChains) override;
    void Process(CVTXAudioBus<float>* input, CVTXAudioBus<float>* output) override;

    VTXLong GetInputs() const { return m_inputs; }
    VTXLong GetOutputs() const { return m_outputs; }
    // Matrix cell of input i and output j (the normalised coefficient).
    float GetCell(VTXLong input, VTXLong output) const;

private:
    double PlainValue(int index) const;
    // Target chain id from parameter 0; false when it names no integer.
    bool TargetChain(VTXLong* id) const;

    boost::shared_ptr<CVTXEffectModuleCfg> m_effect;
    std::vector<CVTXPluginParameter> m_parameters;
    // Current plain values, one per parameter.
    std::unique_ptr<std::atomic<double>[]> m_values;
    std::atomic<bool> m_active{false};
    VTXLong m_inputs = -1;
    VTXLong m_outputs = -1;
    std::string m_effectName;
    VTXLong m_rows = 0;
    VTXLong m_columns = 0;
    std::unique_ptr<std::atomic<float>[]> m_matrix;
};

}  // namespace Veltrix
