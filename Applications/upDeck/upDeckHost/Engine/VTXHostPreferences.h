#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "AudioIO/VTXAsioInterface.h"
#include "VTXModule.h"

namespace Veltrix {

class CVTXApplicationAccountsCfg;
class CVTXAsioInterface;
class CVTXMIDIInterface;
class CVTXOfflineProcessor;
class CVTXPreferencesCfg;
class CVTXProgram;
class CVTXStateCfg;
class CVTXTrackingTool;
class CVTXVSTHost;

// Holds "Application Specific State": the court recorder's master settings,
// stored as plist text, reach the engine's record through this module.
class CVTXApplicationState : public CVTXModule {
public:
    using CVTXModule::CVTXModule;
    ~CVTXApplicationState() override;

    int Initialize(CVTXSerializablePtr config) override;
    int ApplyConfig(CVTXSerializablePtr config) override { return 0; }

    const boost::shared_ptr<CVTXStateCfg>& GetState() const { return m_state; }

private:
    boost::shared_ptr<CVTXStateCfg> m_state;
};

// The module that owns the user's preferences: it finds the profile folder,
// loads "Preferences.plist" and "CourtsList.plist" (with defaults when they
// cannot be read), builds the interface modules in a fixed order and writes
// the preferences whenever its configuration is applied and at teardown.
class CVTXHostPreferences : public CVTXModule, public IVTXAsioInterfaceOwner {
public:
    using CVTXModule::CVTXModule;
    ~CVTXHostPreferences() override;

    void SetApplicationPath(const std::string& path) { m_applicationPath = path; }

    int Initialize(CVTXSerializablePtr config) override;
    int CreateModules();
    void SetHostConfig(CVTXSerializablePtr config);
    // 1, with an error message to the user, when the file was not written.
    int ApplyConfig(CVTXSerializablePtr config) override;
    void OnApplicationAccountCreated(CVTXSerializablePtr account) override;
    void OnApplicationAccountRemoved(CVTXSerializablePtr account) override;

    const std::string& GetProfileFolder() const { return m_profileFolder; }
    const std::string& GetPreferencesFile() const { return m_preferencesFile; }
    const boost::shared_ptr<CVTXPreferencesCfg>& GetPreferences() const { return m_preferences; }

    // Read by the audio interface's real-time callbacks: set while the modules
    // are created, unchanged until the driver has stopped in the destructor.
    const boost::shared_ptr<CVTXAsioInterface>& GetAsioInterface() const { return m_asioInterface; }
    boost::shared_ptr<CVTXProgram> GetCurrentProgram() override { return m_currentProgram; }
    const boost::shared_ptr<CVTXVSTHost>& GetVSTHost() const { return m_vstHost; }
    const boost::shared_ptr<CVTXMIDIInterface>& GetMIDIInterface() const { return m_midiInterface; }
    const boost::shared_ptr<CVTXTrackingTool>& GetTrackingTool() const { return m_trackingTool; }
    const boost::shared_ptr<CVTXOfflineProcessor>& GetOfflineProcessor() const { return m_offlineProcessor; }
    const boost::shared_ptr<CVTXApplicationState>& GetApplicationState() const { return m_applicationState; }

protected:
    // Every call of a module's Initialize and ApplyConfig goes through these,
    // in the order of the module table.
    virtual int InitializeModule(IVTXModule& module, const CVTXSerializablePtr& section);
    virtual void ApplyModuleConfig(IVTXModule& module, const CVTXSerializablePtr& section);

private:
    // The exporter program's start: defaults only, nothing read or written.
    int InitializeOffline(const std::string& programName, const std::string& programFolder);
    void LoadPreferences();
    void SetUpFreshPreferences();
    void RepairPaths(const std::string& programName, const std::string& programFolder);
    std::string CourtRoom() const;
    int WritePreferences();
    void WriteAccounts();
    void SendEvent(const char* eventType, const char* eventID, const std::string& address);

    boost::shared_ptr<CVTXPreferencesCfg> m_preferences;
    std::string m_applicationPath;
    std::string m_preferencesFile;
    std::string m_profileFolder;
    boost::shared_ptr<CVTXApplicationAccountsCfg> m_accounts;
    boost::shared_ptr<CVTXVSTHost> m_vstHost;
    boost::shared_ptr<CVTXAsioInterface> m_asioInterface;
    boost::shared_ptr<CVTXMIDIInterface> m_midiInterface;
    boost::shared_ptr<CVTXTrackingTool> m_trackingTool;
    boost::shared_ptr<CVTXProgram> m_currentProgram;
    boost::shared_ptr<CVTXOfflineProcessor> m_offlineProcessor;
    boost::shared_ptr<CVTXApplicationState> m_applicationState;
};

}  // namespace Veltrix
