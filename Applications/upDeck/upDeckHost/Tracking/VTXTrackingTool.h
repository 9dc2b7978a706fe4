#pragma once

#include "VTXConfigAddress.h"
#include "VTXModule.h"
#include "VTXPositionDevice.h"

namespace Veltrix {


// The engine's module for a position-tracking device. Inert: it keeps no
// configuration, never starts its position device and ignores its values. It
// makes the engine's set of modules and the "Tracking Tool Configuration"
// section complete.
class CVTXTrackingTool : public CVTXModule, public DeviceControl {
public:
    CVTXTrackingTool(boost::shared_ptr<IVTXController> controller, const std::string& name,
                     const std::string& connectionName);
    ~CVTXTrackingTool() override;

    // Both drop the record: the module holds none, so configuration commands
    // for its address change nothing.
    int Initialize(CVTXSerializablePtr config) override;
    int ApplyConfig(CVTXSerializablePtr config) override;
    void OnModuleUpdate(const std::string&) override {}
    void OnOpenEAWindow() override {}
    void OnValue(std::int32_t, float) override {}

private:
    boost::shared_ptr<void> m_unused;
};

}  // namespace Veltrix
