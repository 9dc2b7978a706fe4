#pragma once

// The texts the engine reports about a VST2 effect (vendor, name, versions,
// category), shared by the scan's description and the plug-in wrapper.

#include <cstdint>
#include <string>

#include "Vst2Effect.h"

namespace Veltrix {

// Asks the effect for a text through a zeroed buffer far larger than the
// format allows (plug-ins write past the limits) whose last byte is forced to
// zero; bytes that are not UTF-8 are replaced.
std::string VST2DispatchText(vst2::Effect* effect, int32_t opcode, int32_t index = 0);

// 2200, 2300, 2400 -> "VST 2.2", "VST 2.3", "VST 2.4"; anything else "Unknown".
std::string VST2SDKVersionText(intptr_t version);
// The vendor version as a signed decimal text.
std::string VST2VendorVersionText(intptr_t version);
// "Instrument" for a synth, else "Effect".
std::string VST2CategoryText(int32_t flags);
// The effect's name; the library's file name without folder and extension
// when the effect gives an empty one.
std::string VST2EffectName(vst2::Effect* effect, const std::string& libraryPath);

}  // namespace Veltrix
