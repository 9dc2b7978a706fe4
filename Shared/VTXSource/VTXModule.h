#pragma once

#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "VTXHostController.h"
#include "VTXMessage.h"

namespace Veltrix {

class IVTXModule {
public:
    virtual int Initialize(CVTXSerializablePtr config) = 0;
    virtual boost::shared_ptr<IVTXController> GetController() = 0;
    virtual const std::string& GetName() const = 0;
    virtual void SetName(const std::string& name) = 0;
    virtual CVTXSerializablePtr GetConfig() = 0;
    virtual int OnParameterChange(const std::string& connectionName, int index, double value) = 0;
    virtual int GetParameter(int index, double* value) = 0;
    virtual void ProcessMessage(IVTXMessagePtr message) = 0;
    virtual std::vector<std::string> GetEventTypes() = 0;
    virtual const std::string& GetConnectionName() const = 0;
    virtual const std::string& GetModuleID() const = 0;
    virtual int ApplyConfig(CVTXSerializablePtr config) = 0;
    virtual int OnModuleStoreParameters() = 0;
    virtual int RestoreParameters() = 0;
    virtual void NotifyParameterChange(int index, double value) = 0;
    virtual void NotifyNamedParameterChange(const std::string& target, int index, double value) = 0;
    virtual void SendApplicationEvent(const std::string& data, const std::string& eventID) = 0;
    virtual void SendConfigMessage(const std::string& connectionID, const std::string& senderID,
                                   const std::string& address, int command, CVTXSerializablePtr record) = 0;
    virtual ~IVTXModule() = default;
};

// Base of every engine part and of every GUI part that takes part in messaging.
// Configuration commands become operations on the module's record followed by
// answers and a "ModuleUpdate" announcement; events become handler calls, which
// do nothing here.
//
// OnParameterChange may run on the audio thread. A derived module whose handler
// uses its own members calls Shutdown() first in its destructor, so that no
// parameter change reaches it while those members are being destroyed.
class CVTXModule : public IVTXModule {
public:
    CVTXModule(boost::shared_ptr<IVTXController> controller, const std::string& name, const std::string& connectionName);
    ~CVTXModule() override;
    CVTXModule(const CVTXModule&) = delete;
    CVTXModule& operator=(const CVTXModule&) = delete;

    boost::shared_ptr<IVTXController> GetController() override { return m_controller; }
    const std::string& GetName() const override { return m_name; }
    void SetName(const std::string& name) override;
    CVTXSerializablePtr GetConfig() override { return m_config; }
    int OnParameterChange(const std::string& connectionName, int index, double value) override { return 3; }
    int GetParameter(int index, double* value) override { return 3; }
    void ProcessMessage(IVTXMessagePtr message) override;
    std::vector<std::string> GetEventTypes() override { return m_eventTypes; }
    const std::string& GetConnectionName() const override { return m_connectionName; }
    const std::string& GetModuleID() const override { return m_moduleID; }
    int OnModuleStoreParameters() override { return 3; }
    int RestoreParameters() override { return 3; }
    void NotifyParameterChange(int index, double value) override;
    void NotifyNamedParameterChange(const std::string& target, int index, double value) override;
    void SendApplicationEvent(const std::string& data, const std::string& eventID) override;
    void SendConfigMessage(const std::string& connectionID, const std::string& senderID, const std::string& address,
                           int command, CVTXSerializablePtr record) override;

    // Configuration handlers: 0 done, 1 refused (nothing changed), 3 not handled here.
    virtual int OnSetConfigText(const std::string& text);
    virtual int OnSetConfig(CVTXSerializablePtr record);
    virtual int OnUpdateConfigText(const std::string& text);
    virtual int OnUpdateConfig(CVTXSerializablePtr record);
    virtual int OnAddConfigText(const std::string& text) { return 3; }
    virtual int OnAddConfig(CVTXSerializablePtr record) { return 3; }
    virtual int OnDelete() { return 3; }
    virtual int RemoveChildModule(CVTXModule* child) { return 3; }

    virtual void OnModuleUpdate(const std::string&) {}
    virtual void OnApplicationLoginRequest(CVTXSerializablePtr) {}
    virtual void OnApplicationLoginResponse(CVTXSerializablePtr) {}
    virtual void OnApplicationAccountCreated(CVTXSerializablePtr) {}
    virtual void OnApplicationAccountRemoved(CVTXSerializablePtr) {}
    virtual void OnDriverReset() {}
    virtual void OnDriverResync(VTXLong) {}
    virtual void OnDriverControlPanel() {}
    virtual void OnDriverPropsChanged(CVTXSerializablePtr) {}
    virtual void OnDriverStop() {}
    virtual void OnDriverStart() {}
    virtual void OnDriverPause() {}
    virtual void OnDriverInit(const std::string&) {}
    virtual void OnDriverInitFail(const std::string&) {}
    virtual void OnDriverCheckIfReady(const std::string&) {}
    virtual void OnDriverPrepareToExit() {}
    virtual void OnMIDIStop() {}
    virtual void OnMIDIStart() {}
    virtual void OnChainBusRearranged() {}
    virtual void OnProgramBankSave(const std::string&) {}
    virtual void OnProgramBankLoad(const std::string&) {}
    virtual void OnProgramBankLoadProgram(VTXLong) {}
    virtual void OnProgramSave(const std::string&) {}
    virtual void OnProgramOpen(const std::string&) {}
    virtual void OnPlugInScanStarted() {}
    virtual void OnPlugInScanFinished() {}
    virtual void OnPlugInScanStart() {}
    virtual void OnPlugInScanCancel() {}
    virtual void OnPlugInScanPathsStart(const std::string&) {}
    virtual void OnPlugInFound(const std::string&) {}
    virtual void OnPlugInLoaded(const std::string&) {}
    virtual void OnPlugInPathAdd(const std::string&) {}
    virtual void OnFxEditorAttach(std::pair<VTXLong, VTXLong>) {}
    virtual void OnFxEditorAttached(std::pair<VTXLong, VTXLong>) {}
    virtual void OnFxEditorClose() {}
    virtual void OnFxConfigMessageSent(IVTXMessagePtr) {}
    virtual void OnFxEditorResized(std::pair<VTXLong, VTXLong>) {}
    virtual void OnNtwConnectedToServer(const std::string&) {}
    virtual void OnNtwDisconnected(const std::string&) {}
    virtual void OnNtwClientConnected(const std::string&) {}
    virtual void OnNtwClientDisconnected(const std::string&) {}
    virtual void OnInfoMessage(const std::string&) {}
    virtual void OnErrorMessage(const std::string&) {}
    virtual void OnActionMessage(const std::string&, CVTXSerializablePtr) {}
    virtual void OnOpenEAWindow() {}

    // Takes the module out of its controller's registry and waits until no
    // parameter change is being delivered to it. Safe to call more than once.
    void Shutdown();

    // Process-wide count of constructed modules; numbers the module IDs.
    static int ModuleCounter();

protected:
    void AddEventType(const std::string& eventType) { m_eventTypes.push_back(eventType); }
    void SetConfigRecord(CVTXSerializablePtr record) { m_config = std::move(record); }
    bool IsEngineSide() const { return m_connectionName == kEngineConnection; }
    void AnswerWith(int command);

private:
    void DispatchEvent(const IVTXMessagePtr& message, const CVTXEvent& event);
    // The live record changes only after the text has been read into a scratch
    // record of the same class without error.
    int LoadTextChecked(const std::string& text, bool defaultsFirst);

    sModuleEntryPtr m_entry;
    boost::shared_ptr<IVTXController> m_controller;
    std::string m_name;
    std::string m_moduleID;
    std::string m_connectionName;
    std::vector<std::string> m_eventTypes;
    CVTXSerializablePtr m_config;
    bool m_registered = false;
};

}  // namespace Veltrix
