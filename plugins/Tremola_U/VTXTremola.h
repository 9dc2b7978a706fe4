#pragma once

// The four-band equaliser plug-in: eight channels, each through its own
// console equaliser, one gain per band and channel, one "Bypass".

#include "VTXEffectPlugin.h"
#include "VTXTremolaEngine.h"

namespace Veltrix {

class CVTXTremola : public CVTXEffectProcessor<CVTXTremolaEngine> {
public:
    CVTXTremola() : CVTXEffectProcessor<CVTXTremolaEngine>(kVTXTremolaLibrary) {}

protected:
    // Every band gain moves at its points; the bypass switch per block.
    bool IsSampleAccurate(vst3::ParamID id) const override { return id != kEffectBypassId; }
};

class CVTXTremolaEditController : public CVTXEffectController {
public:
    CVTXTremolaEditController() : CVTXEffectController(BuildParameters()) {}

    static VTXParameterTable BuildParameters() { return VTXTremolaParameters(); }
};

}  // namespace Veltrix
