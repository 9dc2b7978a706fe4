#pragma once

#include "VTXNetworkCfg.h"
#include "VTXSectionModule.h"

namespace Veltrix {

// The tracking tool at "<dict><key>Tracking Tool Configuration</key></dict>".
// For now it only holds its section.
class CVTXTrackingTool : public CVTXSectionModule<CVTXTrackingToolCfg> {
public:
    using CVTXSectionModule::CVTXSectionModule;
};

}  // namespace Veltrix
