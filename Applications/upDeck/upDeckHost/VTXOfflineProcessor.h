#pragma once

#include "VTXNetworkCfg.h"
#include "VTXSectionModule.h"

namespace Veltrix {

// The offline processor at "<dict><key>Offline Processor</key></dict>". For now
// it only holds its record; rendering comes with its own work.
class CVTXOfflineProcessor : public CVTXSectionModule<CVTXOfflineProcessorCfg> {
public:
    using CVTXSectionModule::CVTXSectionModule;
};

}  // namespace Veltrix
