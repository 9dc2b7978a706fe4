#pragma once

#include "VTXSectionModule.h"
#include "VTXVSTHostCfg.h"

namespace Veltrix {

// The plug-in host at "<dict><key>VST Host Configuration</key></dict>". For
// now it only holds its section; folders, scans and plug-in creation come
// with the plug-in host's own work.
class CVTXVSTHost : public CVTXSectionModule<CVTXVSTHostCfg> {
public:
    using CVTXSectionModule::CVTXSectionModule;
};

}  // namespace Veltrix
