#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "VTXModule.h"

namespace Veltrix {

class CVTXApplicationCfg;
class CVTXHostPreferences;
class CVTXProgramManager;

// The engine's root module at "<dict></dict>": it builds the host preferences
// (which build every other engine module) and the program manager, and hands
// the finished application configuration to the GUI side.
class CVTXupDeckHostApp : public CVTXModule {
public:
    CVTXupDeckHostApp(boost::shared_ptr<IVTXController> controller, const std::string& name,
                      const std::string& connectionName);
    ~CVTXupDeckHostApp() override;

    void SetApplicationPath(const std::string& path) { m_applicationPath = path; }

    int Initialize(CVTXSerializablePtr config) override;
    int ApplyConfig(CVTXSerializablePtr config) override;

    const boost::shared_ptr<CVTXApplicationCfg>& GetApplicationConfig() const { return m_applicationConfig; }
    const boost::shared_ptr<CVTXHostPreferences>& GetHostPreferences() const { return m_hostPreferences; }
    const boost::shared_ptr<CVTXProgramManager>& GetProgramManager() const { return m_programManager; }

private:
    boost::shared_ptr<CVTXApplicationCfg> m_applicationConfig;
    std::string m_applicationPath;
    boost::shared_ptr<CVTXHostPreferences> m_hostPreferences;
    boost::shared_ptr<CVTXProgramManager> m_programManager;
};

}  // namespace Veltrix
