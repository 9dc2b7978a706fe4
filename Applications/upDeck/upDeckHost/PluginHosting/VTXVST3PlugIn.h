#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Engine/VTXAudioPlugIn.h"
#include "VTXModule.h"
#include "VTXRtSnapshot.h"
#include "VTXVST3HostObjects.h"
#include "Vst3Component.h"
#include "Vst3Controller.h"
#include "Vst3Factory.h"
#include "Vst3Host.h"

namespace vst3 {
class Module;
}

namespace Veltrix {

class CVTXEffectModuleCfg;
class CVTXPlugFrame;
class CVTXVST3ComponentHandler;
class CVTXVST3EditorConnectionPoint;
class CVTXVST3ParameterChanges;

// The view interface of the system's own plug-ins. The host calls only the
// second of its methods, which hands the knob mode on to the editor.
class IVTXPlugView : public vst3::FUnknown {
public:
    virtual vst3::tresult notUsedByTheHost() = 0;
    virtual vst3::tresult setKnobMode(vst3::int32 mode) = 0;

    KALX_VST3_IID(0x5BC42507, 0xD060491A, 0xA6121B52, 0xB355B279);
};

// The data of every process call, with one descriptor per audio bus of the
// component. Made off the audio thread; the audio thread only writes channel
// pointers into the arrays made here.
class CVTXVST3ProcessData : public vst3::ProcessData {
public:
    CVTXVST3ProcessData() = default;
    CVTXVST3ProcessData(const CVTXVST3ProcessData&) = delete;
    CVTXVST3ProcessData& operator=(const CVTXVST3ProcessData&) = delete;

    // Descriptors for the component's audio buses, all channel pointers null;
    // false when they could not be made (the counts are then 0).
    bool Prepare(vst3::IComponent* component);
    void Unprepare();

private:
    std::vector<vst3::AudioBusBuffers> m_inputBuses;
    std::vector<vst3::AudioBusBuffers> m_outputBuses;
    std::vector<std::vector<vst3::Sample32*>> m_inputChannels;
    std::vector<std::vector<vst3::Sample32*>> m_outputChannels;
};

// One audio module class of a VST3 library in a chain slot: the engine's
// plug-in and the engine module at its effect's address.
//
// Threads. The thread that constructs the wrapper (the one that applies
// configuration) makes every lifecycle call: Open, Close, SetAudioProperties,
// SetChannelMapping, Start, Stop, Suspend, Resume. Process runs on the audio
// thread; a lifecycle call clears the ready flag and waits until a running
// Process has left, so the plug-in is never set up, switched or closed while
// it processes. Process allocates nothing and waits for none of the
// wrapper's locks that the configuring thread may hold. Parameter messages
// may arrive on the audio thread: the controller hears them at once and the
// next process call gets them through atomics, while the effect record, which
// the configuring thread may replace at any time, takes their values only on
// the configuring thread (at StoreState, GetConfig or a later message there).
// The side-chain tables are immutable snapshots that ApplyConfig replaces
// between two blocks.
//
// The library is released with the last wrapper that holds it.
class CVTXVST3PlugIn : public CVTXModule, public IVTXAudioPlugIn {
public:
    // `library` keeps the plug-in library loaded (null for a factory within
    // the program); `factoryEntry` makes the factory.
    CVTXVST3PlugIn(std::shared_ptr<vst3::Module> library, vst3::GetFactoryProc factoryEntry,
                   boost::shared_ptr<IVTXController> controller, const std::string& name,
                   const std::string& connectionName);
    ~CVTXVST3PlugIn() override;

    // Speaker arrangement of a bus with that many channels; 0 when there is none.
    static vst3::SpeakerArrangement SpeakerArrangementForChannels(VTXLong channels);

    bool HasFactory() const { return static_cast<bool>(m_factory); }

    // ------------------------------------------------------------ module side
    using CVTXModule::GetName;
    int Initialize(CVTXSerializablePtr config) override;
    int ApplyConfig(CVTXSerializablePtr config) override;
    // The record with the parameter values that arrived on other threads.
    CVTXSerializablePtr GetConfig() override;
    int OnParameterChange(const std::string& connectionName, int index, double value) override;
    int OnModuleStoreParameters() override { return StoreState(); }
    int RestoreParameters() override { return RestoreState(); }
    void OnModuleUpdate(const std::string& address) override;
    void OnFxEditorAttach(std::pair<VTXLong, VTXLong> numbers) override;
    void OnFxEditorClose() override;
    void OnFxConfigMessageSent(IVTXMessagePtr message) override { SendConfigMessageToPlugIn(message); }
    void OnFxEditorResized(std::pair<VTXLong, VTXLong> size) override;

    // A configuration message to the plug-in as a "DataMessage"; the plug-in's
    // state and values are stored afterwards. Anything else is dropped.
    void SendConfigMessageToPlugIn(const IVTXMessagePtr& message);

    // ------------------------------------------------------ processing unit
    int Start() override;
    int Stop() override;
    int SetAudioProperties(CVTXAudioPropertiesCfg properties) override;
    void SetChannelMapping(std::vector<VTXLong> inputChannels, std::vector<VTXLong> outputChannels) override;

    // ----------------------------------------------------------------- plug-in
    std::string GetVendorName() override;
    std::string GetName() override { return m_className; }
    std::string GetSDKVersion() override;
    std::string GetCategory(const vst3::PClassInfo2* classInfo) override;
    std::string GetVendorVersion() override;
    int GetProgramCount() override;
    boost::shared_ptr<CVTXVSTModuleListItemCfg> Instantiate(boost::shared_ptr<CVTXVSTModuleListItemCfg> item) override;
    int HasEditor() override { return 1; }
    int GetUniqueID() override { return 0; }
    int SetParameter(const std::string& connectionName, int index, double value) override;
    int GetParameter(int index, double* value) override;
    int GetParameters(std::vector<double>* values) override;
    int GetParameterCount() override;
    void SetParameters(std::vector<double> values) override;
    std::string GetParameterName(int index, int flag) override;
    int GetParameterProperties(int index, boost::shared_ptr<CVTXAudioParameterCfg> properties) override;
    int StoreState() override;
    int RestoreState() override;
    void StoreProgramNumber() override {}
    void RestoreProgramNumber() override {}
    void SetProgram(int) override {}
    int GetProgram(int* program) override;
    void SetKnobMode(int mode) override;
    void SetFilePath(const std::string& path) override { m_filePath = path; }
    std::string GetFilePath() override { return m_filePath; }
    int Suspend() override;
    int Resume() override;
    void EditorIdle() override {}
    int Open(const std::string& className) override;
    int Close() override;
    void ProcessSideChains(CVTXAudioBus<float>*, CVTXAudioBus<float>*, const VTXSideChainMap&) override {}
    void Process(CVTXAudioBus<float>* input, CVTXAudioBus<float>* output) override;

    // The component's state bytes through a stream made for the call: to the
    // component's setState, or to the controller's setComponentState.
    void LoadStateInto(vst3::IComponent* component);
    void LoadStateInto(vst3::IEditController* controller);
    // A restart request of the plug-in: I/O, latency or reload: inactive and
    // active again, with buses (and the latency) read anew; titles: the
    // parameter table again; values: the record takes the controller's.
    // Off the configuring thread it waits for that thread's next StoreState.
    vst3::tresult Restart(vst3::int32 flags);

    // The delay the plug-in reported after its last activation, in samples.
    vst3::uint32 GetLatencySamples() const { return m_latencySamples; }

    // For the tests.
    bool IsReady() const { return m_ready.load(); }
    int GetKnobMode() const { return m_knobMode; }

private:
    // Engine parameter index -> the plug-in's parameter id, and the values that
    // arrived off the configuring thread: on their way into the record
    // (waiting) and into the next process call (toPlugIn), so that the thread
    // delivering them never waits for a lock the configuring thread holds.
    struct SParameterTable {
        std::vector<vst3::ParamID> ids;
        std::unique_ptr<std::atomic<double>[]> values;
        std::unique_ptr<std::atomic<bool>[]> waiting;
        std::unique_ptr<std::atomic<bool>[]> toPlugIn;
        mutable std::atomic<bool> anyToPlugIn{false};
    };
    // Auxiliary buses by chain id, ascending.
    struct SSideChains {
        std::vector<std::pair<VTXLong, VTXAudioBusPtr>> inputs;
        std::vector<std::pair<VTXLong, VTXAudioBusPtr>> outputs;
    };
    // Effect switches that arrived off the configuring thread.
    enum ESwitch : int { kSwitchBypass = 1, kSwitchProcessing = 2, kSwitchSolo = 4 };

    bool OnOwnerThread() const { return std::this_thread::get_id() == m_ownerThread; }
    const std::string& ModuleName() const { return CVTXModule::GetName(); }

    int OpenClass(const vst3::TUID classId);
    void BuildParameterTable();
    bool ParameterId(int index, vst3::ParamID& id) const;
    int ParameterIndex(vst3::ParamID id) const;
    void RecordValue(int index, double value);
    // The point for the next process call.
    void QueuePoint(int index, vst3::ParamID id, double value);
    void TakeQueuedPoints();
    void RecordSwitch(ESwitch which, bool on);
    void SyncRecord();

    void Connect();
    void Disconnect();
    void PrepareBuses();
    void WireBuffers(CVTXAudioBus<float>* input, CVTXAudioBus<float>* output);
    void KeepSharedChannelsSilent();
    void ForwardOutputParameters();
    void WaitForProcess();
    void ReleaseInstance();
    void Edited(vst3::ParamID id, vst3::ParamValue value);

    // Declared first: the library goes last, after everything it made.
    std::shared_ptr<vst3::Module> m_library;
    vst3::IPtr<vst3::IPluginFactory> m_factory;
    std::thread::id m_ownerThread;

    boost::shared_ptr<CVTXEffectModuleCfg> m_effect;
    std::string m_filePath;
    std::string m_className = "Not Specified";

    std::unique_ptr<CVTXVST3EditorConnectionPoint> m_hostPoint;
    vst3::IPtr<CVTXVST3ComponentHandler> m_handler;
    vst3::IPtr<CVTXVST3ParameterChanges> m_inputChanges;
    vst3::IPtr<CVTXVST3ParameterChanges> m_outputChanges;

    vst3::IPtr<vst3::IComponent> m_component;
    vst3::IPtr<vst3::IAudioProcessor> m_processor;
    vst3::IPtr<vst3::IEditController> m_controller;
    vst3::IPtr<vst3::IConnectionPoint> m_processorPoint;
    vst3::IPtr<vst3::IConnectionPoint> m_controllerPoint;
    bool m_connected = false;
    vst3::IPtr<vst3::IPlugView> m_view;
    vst3::IPtr<CVTXPlugFrame> m_frame;

    vst3::ProcessSetup m_setup;
    CVTXVST3ProcessData m_data;
    // Written by the audio thread while ready, reset by a set-up.
    CVTXVST3Transport m_transport;
    vst3::uint32 m_latencySamples = 0;
    std::vector<std::unique_ptr<CVTXAudioBus<float>>> m_inputBuses;
    std::vector<std::unique_ptr<CVTXAudioBus<float>>> m_outputBuses;
    // What the own buses give every block, taken when they are made: their
    // channel memory bus by bus and their shortest buffer (-1 without any).
    std::vector<std::vector<float*>> m_ownInputChannels;
    std::vector<std::vector<float*>> m_ownOutputChannels;
    VTXLong m_ownFrames = -1;
    // Main channels of this block whose output is the silent input buffer.
    std::uint64_t m_sharedChannels = 0;
    CVTXRtSnapshot<SSideChains> m_sideChains;
    CVTXRtSnapshot<SParameterTable> m_parameters;

    // Configuring thread only.
    bool m_editorOpen = false;
    bool m_componentInitialized = false;
    bool m_controllerInitialized = false;
    bool m_handlerGiven = false;
    bool m_arrangementPending = true;
    bool m_prepared = false;
    bool m_active = false;
    bool m_processing = false;
    VTXLong m_inputCount = 0;
    VTXLong m_outputCount = 0;
    int m_knobMode = 0;

    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_hasRecord{false};  // m_effect itself is the configuring thread's
    std::atomic<int> m_inProcess{0};
    std::atomic<bool> m_bypass{false};
    std::atomic<bool> m_processingOn{true};
    std::atomic<bool> m_solo{false};
    std::atomic<int> m_waitingSwitches{0};
    std::atomic<vst3::int32> m_pendingRestart{0};
    // Written only on the audio thread; its strings keep their room.
    sParameterChange m_outputReport;
};

}  // namespace Veltrix
