#pragma once

#include "VTXAudioDeviceCfg.h"
#include "VTXSectionModule.h"

namespace Veltrix {

class CVTXHostPreferences;

// The audio interface at "<dict><key>ASIO Host Configuration</key></dict>". For
// now it only holds its section and loads no driver, so stopping and unloading
// have nothing to do; the driver work comes with the audio interface's own
// work. Its owner gives the real-time callbacks the current program.
class CVTXAsioInterface : public CVTXSectionModule<CVTXASIOCfg> {
public:
    CVTXAsioInterface(boost::shared_ptr<IVTXController> controller, const std::string& name,
                      const std::string& connectionName, CVTXHostPreferences* owner)
        : CVTXSectionModule(std::move(controller), name, connectionName), m_owner(owner)
    {
    }

    int StopDriver() { return 0; }
    int UnloadDriver() { return 0; }
    CVTXHostPreferences* GetOwner() const { return m_owner; }

private:
    CVTXHostPreferences* m_owner;
};

}  // namespace Veltrix
