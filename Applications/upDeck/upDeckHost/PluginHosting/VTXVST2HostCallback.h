#pragma once

// The host side of the VST2 callback: what the engine answers when a VST2
// plug-in calls its host. The answers need nothing but the figures below, so
// the callback never allocates or locks and may run on the audio thread.

#include <cstdint>

#include "VTXTypes.h"
#include "Vst2Effect.h"

namespace Veltrix {

// The driver's figures as the plug-in host holds them; unset members are
// allowed (latencies stay unset until a driver reported them).
struct sVST2HostFigures {
    double sampleRate = kVTXUnsetDouble;
    VTXLong bufferSize = kVTXUnsetLong;
    VTXLong inputLatency = kVTXUnsetLong;
    VTXLong outputLatency = kVTXUnsetLong;
};

// What the callback needs from the wrapper of the calling effect. A wrapper
// stores a pointer to this interface (not to its most derived class) in the
// effect's "user" field.
class IVTXVST2CallbackTarget {
public:
    virtual VTXLong GetUniqueID() = 0;
    // Channels of the chain's mapping the plug-in uses.
    virtual VTXLong UsedInputCount() const = 0;
    virtual VTXLong UsedOutputCount() const = 0;
    // The plug-in host's figures; false when the host cannot be reached.
    virtual bool GetHostFigures(sVST2HostFigures& figures) = 0;
    // The plug-in's editor moved a parameter; index is one of the effect's.
    virtual void OnAutomate(int32_t index, double value) = 0;

protected:
    ~IVTXVST2CallbackTarget() = default;
};

constexpr intptr_t kVST2HostVersion = 2400;
constexpr const char* kVST2HostVendor = "Veltrix";
constexpr const char* kVST2HostProduct = "upDeck";
constexpr intptr_t kVST2HostVendorVersion = 100;
constexpr intptr_t kVST2AutomatableParameters = 4096;
// Answered when the host's figures cannot be reached.
constexpr intptr_t kVST2FallbackSampleRate = 44100;
constexpr intptr_t kVST2FallbackBlockSize = 512;
constexpr intptr_t kVST2FallbackLatency = 512;

// True for the capabilities the host really serves; a plug-in that trusts a
// yes would otherwise rely on time info or events that are never given.
bool VST2HostCanDo(const char* capability);

// The answer to one call; target is null when the effect has no wrapper
// (during the entry call, or for a plug-in that is only being described).
intptr_t VST2HostAnswer(IVTXVST2CallbackTarget* target, vst2::Effect* effect, int32_t opcode, int32_t index,
                        intptr_t value, void* ptr, float opt);

// The callback handed to every VST2 plug-in; finds the wrapper through the
// effect's "user" field.
intptr_t VST2HostCallback(vst2::Effect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

}  // namespace Veltrix
