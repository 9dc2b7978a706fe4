#include "VTXTrackingTool.h"

namespace Veltrix {

CVTXTrackingTool::CVTXTrackingTool(boost::shared_ptr<IVTXController> controller, const std::string& name,
                                   const std::string& connectionName)
    : CVTXModule(std::move(controller), name, connectionName)
{
}

CVTXTrackingTool::~CVTXTrackingTool()
{
    CVTXModule::Shutdown();
    // The device calls OnValue while it runs; it must stop before this part goes.
    DeviceControl::Shutdown();
    m_unused.reset();
}

int CVTXTrackingTool::Initialize(CVTXSerializablePtr) { return 0; }

int CVTXTrackingTool::ApplyConfig(CVTXSerializablePtr) { return 0; }

}  // namespace Veltrix
