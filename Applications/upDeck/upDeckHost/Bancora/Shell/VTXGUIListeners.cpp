#include "VTXGUIListeners.h"

namespace Veltrix {

CVTXGUIListener::CVTXGUIListener(boost::shared_ptr<IVTXController> controller, const std::string& address,
                                 const std::string& connectionName)
    : CVTXModule(std::move(controller), address, connectionName)
{
}

CVTXGUIListener::~CVTXGUIListener() { Shutdown(); }

int CVTXGUIListener::Initialize(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    return config && GetController() ? 0 : 1;
}

int CVTXGUIListener::ApplyConfig(CVTXSerializablePtr config)
{
    SetConfigRecord(std::move(config));
    return 0;
}

}  // namespace Veltrix
