#pragma once

#include "VTXProgramCfg.h"
#include "VTXSectionModule.h"

namespace Veltrix {

// The current program at "<dict><key>Current Program</key></dict>". For now it
// only holds its record; chains and processing come with its own work.
class CVTXProgram : public CVTXSectionModule<CVTXProgramCfg> {
public:
    using CVTXSectionModule::CVTXSectionModule;
};

}  // namespace Veltrix
