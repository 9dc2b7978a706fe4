/*
 * Answers every call a VST2 plug-in makes to its host. VST2HostCallback takes the wrapper from the
 * effect's user field and hands the call to VST2HostAnswer, which switches on the opcode. Each
 * answer comes from a constant, from the list of served capabilities, or from the target's channel
 * counts and the host's figures. When there is no target, or the host cannot be reached, the
 * fallback constants are answered instead. No state is kept between calls.
 */
#include "VTXVST2HostCallback.h"

#include <cmath>
#include <cstring>

namespace Veltrix {

using namespace vst2;

namespace {

// The host calls effStartProcess and effStopProcess; nothing else that a
// plug-in may ask about (time info, events, window sizing, I/O changes) is served.
constexpr const char* kServedCapabilities[] = {"startStopProcess"};

// Copies the text and its terminating zero into the plug-in's buffer and returns 1. Without a
// buffer it returns 0.
intptr_t CopyText(void* ptr, const char* text)
{
    if (!ptr)
        return 0;
    std::memcpy(ptr, text, std::strlen(text) + 1);
    return 1;
}

// A latency the driver has not reported yet is none.
intptr_t Latency(VTXLong latency)
{
    return IsUnset(latency) ? 0 : latency;
}

// Here value picks the direction: 0 asks about inputs, 1 about outputs. With two used inputs,
// input index 1 answers 0 (connected) and index 2 answers 1. A missing target, a negative index or
// any other value answers 1.
intptr_t PinConnected(IVTXVST2CallbackTarget* target, int32_t index, intptr_t value)
{
    if (!target || index < 0)
        return 1;
    // 0 means connected.
    if (value == 0)
        return index < target->UsedInputCount() ? 0 : 1;
    if (value == 1)
        return index < target->UsedOutputCount() ? 0 : 1;
    return 1;
}

}  // namespace

bool VST2HostCanDo(const char* capability)
{
    if (!capability)
        return false;
    // The match is exact and case-sensitive, so only a capability spelled as in the list gets a
    // yes.
    for (const char* served : kServedCapabilities) {
        if (std::strcmp(capability, served) == 0)
            return true;
    }
    return false;
}

intptr_t VST2HostAnswer(IVTXVST2CallbackTarget* target, Effect* effect, int32_t opcode, int32_t index,
                        intptr_t value, void* ptr, float opt)
{
    switch (opcode) {
    case audioMasterAutomate:
        // Only an index inside the effect's parameter range reaches the wrapper. Whatever the
        // index, the answer is 0.
        if (effect && target && index >= 0 && index < effect->numParams)
            target->OnAutomate(index, static_cast<double>(opt));
        return 0;
    case audioMasterVersion:
        return kVST2HostVersion;
    case audioMasterCurrentId:
        return target ? target->GetUniqueID() : 0;
    case audioMasterIdle:
        return 1;
    case audioMasterPinConnected:
        return PinConnected(target, index, value);
    case audioMasterGetNumAutomatableParameters:
        return kVST2AutomatableParameters;
    case audioMasterGetSampleRate:
    case audioMasterGetBlockSize:
    case audioMasterGetInputLatency:
    case audioMasterGetOutputLatency: {
        sVST2HostFigures f;
        // The figures are fetched once for all four queries. reached is false when there is no
        // target or the host module is not found.
        const bool reached = target && target->GetHostFigures(f);
        switch (opcode) {
        case audioMasterGetSampleRate:
            // The rate is truncated to an integer. 48000.7 answers 48000, while NaN, 0 or 1e9
            // answer 44100.
            return reached && std::isfinite(f.sampleRate) && f.sampleRate >= 1.0 && f.sampleRate < 1e9
                       ? static_cast<intptr_t>(f.sampleRate)
                       : kVST2FallbackSampleRate;
        case audioMasterGetBlockSize:
            // An unset buffer size answers the fallback, the same as an unreachable host.
            return reached && !IsUnset(f.bufferSize) ? f.bufferSize : kVST2FallbackBlockSize;
        case audioMasterGetInputLatency:
            // A reachable host whose latency is unset answers 0. An unreachable host answers the
            // 512 fallback.
            return reached ? Latency(f.inputLatency) : kVST2FallbackLatency;
        default:
            return reached ? Latency(f.outputLatency) : kVST2FallbackLatency;
        }
    }
    case audioMasterWillReplaceOrAccumulate:
        return 1;
    case audioMasterGetVendorString:
        return CopyText(ptr, kVST2HostVendor);
    case audioMasterGetProductString:
        return CopyText(ptr, kVST2HostProduct);
    case audioMasterGetVendorVersion:
        return kVST2HostVendorVersion;
    case audioMasterCanDo:
        // For this opcode ptr carries the capability string.
        return VST2HostCanDo(static_cast<const char*>(ptr)) ? 1 : 0;
    case audioMasterGetLanguage:
        return kLanguageEnglish;
    default:
        // Every opcode not listed here answers 0.
        return 0;
    }
}

intptr_t VST2HostCallback(Effect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    // A null effect gives a null target, so the answers come from fallbacks and constants.
    IVTXVST2CallbackTarget* target = effect ? static_cast<IVTXVST2CallbackTarget*>(effect->user) : nullptr;
    return VST2HostAnswer(target, effect, opcode, index, value, ptr, opt);
}

}  // namespace Veltrix
