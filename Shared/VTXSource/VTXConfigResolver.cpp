#include "VTXHostController.h"
#include "VTXEventTypes.h"

namespace Veltrix {

CVTXSerializablePtr CVTXHostController::ResolveConfigAddress(const std::string& address)
{
    if (!m_owner)
        return CVTXSerializablePtr();
    CVTXSerializablePtr config = m_owner->GetApplicationConfig();
    if (address == kWholeConfigAddress)
        return config;
    return CVTXSerializablePtr();
}

}  // namespace Veltrix
