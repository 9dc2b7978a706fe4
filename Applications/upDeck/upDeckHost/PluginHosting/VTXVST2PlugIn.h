#pragma once

// One VST2 effect of a plug-in library inside the engine, and the loader that
// makes such wrappers for the plug-in host.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Engine/VTXAudioPlugIn.h"
#include "VTXModule.h"
#include "VTXVST2HostCallback.h"
#include "VTXVSTHost.h"
#include "Vst2Library.h"

namespace Veltrix {

class CVTXEffectModuleCfg;
class CVTXVST2EditorTimer;

// The wrapper is registered with the engine controller under its effect's
// address and reached by the plug-in through the effect's "user" field.
//
// Threads: Process runs on the audio thread and takes no lock; the active flag
// it reads is switched by Suspend, Resume and SetAudioProperties, which never
// run beside it. Editor operations and the idle timer run on the GUI thread.
// The host callback may come on any thread the plug-in uses.
class CVTXVST2PlugIn : public IVTXAudioPlugIn, public CVTXModule, public IVTXVST2CallbackTarget {
public:
    // `library` may be empty when the entry lives in this program (tests);
    // it is unloaded by Close.
    CVTXVST2PlugIn(std::unique_ptr<vst2::Library> library, vst2::EntryProc entry,
                   boost::shared_ptr<IVTXController> controller, const std::string& name,
                   const std::string& connectionName);
    ~CVTXVST2PlugIn() override;

    // Module side.
    using CVTXModule::GetName;
    int Initialize(CVTXSerializablePtr config) override;
    int ApplyConfig(CVTXSerializablePtr config) override;
    int OnParameterChange(const std::string& connectionName, int index, double value) override;
    int OnModuleStoreParameters() override { return StoreState(); }
    int RestoreParameters() override { return RestoreState(); }
    void OnModuleUpdate(const std::string& address) override;
    void OnFxEditorAttach(std::pair<VTXLong, VTXLong> data) override;
    void OnFxEditorClose() override;

    // Processing unit.
    int Start() override { return Resume(); }
    int Stop() override { return Suspend(); }
    int SetAudioProperties(CVTXAudioPropertiesCfg properties) override;
    void SetChannelMapping(std::vector<VTXLong> inputChannels, std::vector<VTXLong> outputChannels) override;

    // Plug-in.
    std::string GetVendorName() override;
    std::string GetName() override;
    std::string GetSDKVersion() override;
    std::string GetCategory(const vst3::PClassInfo2* classInfo) override;
    std::string GetVendorVersion() override;
    int GetProgramCount() override;
    boost::shared_ptr<CVTXVSTModuleListItemCfg> Instantiate(boost::shared_ptr<CVTXVSTModuleListItemCfg> item) override;
    int HasEditor() override { return 1; }
    // Also the host callback's current-id answer.
    int GetUniqueID() override;
    int SetParameter(const std::string& connectionName, int index, double value) override;
    int GetParameter(int index, double* value) override;
    int GetParameters(std::vector<double>* values) override;
    int GetParameterCount() override;
    void SetParameters(std::vector<double> values) override;
    std::string GetParameterName(int index, int flag) override;
    int GetParameterProperties(int index, boost::shared_ptr<CVTXAudioParameterCfg> properties) override;
    int StoreState() override;
    int RestoreState() override;
    void StoreProgramNumber() override;
    void RestoreProgramNumber() override;
    void SetProgram(int program) override;
    int GetProgram(int* program) override;
    void SetKnobMode(int mode) override;
    void SetFilePath(const std::string& path) override { m_filePath = path; }
    std::string GetFilePath() override { return m_filePath; }
    int Suspend() override;
    int Resume() override;
    void EditorIdle() override;
    int Open(const std::string& effectName) override;
    int Close() override;
    void ProcessSideChains(CVTXAudioBus<float>*, CVTXAudioBus<float>*, const VTXSideChainMap&) override {}
    void Process(CVTXAudioBus<float>* input, CVTXAudioBus<float>* output) override;

    // Host callback side.
    VTXLong UsedInputCount() const override { return m_usedInputs.load(std::memory_order_relaxed); }
    VTXLong UsedOutputCount() const override { return m_usedOutputs.load(std::memory_order_relaxed); }
    bool GetHostFigures(sVST2HostFigures& figures) override;
    void OnAutomate(int32_t index, double value) override;

    bool IsEditorOpen() const { return m_editorOpen; }
    bool IsActive() const { return m_active.load(std::memory_order_relaxed); }
    const CVTXVST2EditorTimer& EditorTimer() const { return *m_editorTimer; }

private:
    // Calls the entry point; null when it gives no effect or something that is
    // not one (nothing of that may be called).
    vst2::Effect* CreateEffect();
    intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
    bool IsParameterIndex(int index) const;
    void ReleaseBuses();

    std::unique_ptr<vst2::Library> m_library;
    vst2::EntryProc m_entry;
    vst2::Effect* m_effect = nullptr;
    boost::shared_ptr<CVTXEffectModuleCfg> m_record;

    VTXAudioBusPtr m_inputBus;
    VTXAudioBusPtr m_outputBus;
    // The channel tables handed to the plug-in, sized with the buses so that
    // Process fills them without allocating.
    std::vector<float*> m_inputPointers;
    std::vector<float*> m_outputPointers;
    VTXLong m_busFrames = 0;

    bool m_editorOpen = false;
    bool m_opened = false;
    std::atomic<bool> m_active{false};
    std::atomic<VTXLong> m_usedInputs{0};
    std::atomic<VTXLong> m_usedOutputs{0};
    int m_knobMode = 0;
    std::string m_filePath;
    std::unique_ptr<CVTXVST2EditorTimer> m_editorTimer;
};

// Makes VST2 wrappers for the plug-in host; VST3 libraries are not its own.
class CVTXVST2PlugInLoader : public IVTXPlugInLoader {
public:
    VTXAudioPlugInPtr LoadVST2PlugIn(const std::string& path, const std::string& moduleName,
                                     boost::shared_ptr<IVTXController> controller,
                                     const std::string& connectionName) override;
    VTXAudioPlugInPtr LoadVST3PlugIn(const std::string&, const std::string&, boost::shared_ptr<IVTXController>,
                                     const std::string&) override
    {
        return VTXAudioPlugInPtr();
    }
};

}  // namespace Veltrix
