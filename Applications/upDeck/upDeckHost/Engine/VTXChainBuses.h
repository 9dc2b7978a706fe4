#pragma once

#include "VTXAudioPlugIn.h"

namespace Veltrix {

// What a chain offers plug-ins as side-chain sources: the bus it reads its
// input from and the bus it leaves its result in. Plug-in wrappers find a
// chain by its configuration address and reach its buses through this.
class IVTXChainBuses {
public:
    virtual VTXAudioBusPtr GetInputBus() const = 0;
    virtual VTXAudioBusPtr GetOutputBus() const = 0;
    virtual ~IVTXChainBuses() = default;
};

}  // namespace Veltrix
