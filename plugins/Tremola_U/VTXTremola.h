#pragma once

// The four-band equaliser plug-in: eight channels, each through its own
// console equaliser, one gain per band and channel, one "Bypass".

#include "VTXEffectPlugin.h"
#include "VTXTremolaEngine.h"

namespace Veltrix {

class CVTXTremola : public CVTXEffectProcessor<CVTXTremolaEngine> {
public:
    CVTXTremola() : CVTXEffectProcessor<CVTXTremolaEngine>(kVTXTremolaLibrary) {}
};

class CVTXTremolaEditController : public CVTXEffectController {
public:
    CVTXTremolaEditController() : CVTXEffectController(BuildParameters()) {}

    static VTXParameterTable BuildParameters() { return VTXTremolaParameters(); }
};

}  // namespace Veltrix
