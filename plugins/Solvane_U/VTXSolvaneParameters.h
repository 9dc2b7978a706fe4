#pragma once

// The track player's parameters, as its controller publishes them and as its
// engine keeps their current values.

#include <cstdint>

#include "VTXPluginController.h"

namespace Veltrix {

enum VTXSolvaneParameterId : std::int32_t {
    kSolvaneTransport = 0,
    kSolvaneDuration = 1,
    kSolvaneElapsedTime = 2,
    kSolvaneRemainingTime = 3,
    kSolvaneSpeed = 4,
    kSolvaneFirstLevelMeter = 5,  // one per output channel, 5 to 12
};
constexpr int kSolvaneLevelMeters = 8;

// Times cross the plug-in boundary normalised over 0 .. 2^53 - 1 seconds.
constexpr double kSolvaneMaxSeconds = 9007199254740991.0;

enum VTXSolvaneTransport : std::int32_t { kSolvaneStopped = 0, kSolvanePaused = 1, kSolvanePlaying = 2 };

VTXParameterTable BuildSolvaneParameters();

}  // namespace Veltrix
