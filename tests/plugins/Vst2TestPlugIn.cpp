// A VST2 gain effect with one parameter, built once per variant:
//   VST2_ENTRY   1 exports "VSTPluginMain", 2 exports "main", 0 no entry point
//   VST2_RESULT  0 an effect, 1 null, 2 something without the effect magic,
//                3 aborts, 4 never returns
//   VST2_NAME, VST2_VST_VERSION, VST2_VENDOR_VERSION, VST2_SYNTH  what it reports
// What the host does to it is appended to the file named by KALX_TEST_ENTRY_LOG.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "Vst2Effect.h"

using namespace vst2;

#ifndef VST2_ENTRY
#define VST2_ENTRY 1
#endif
#ifndef VST2_RESULT
#define VST2_RESULT 0
#endif
#ifndef VST2_NAME
#define VST2_NAME "Kalx Test Gain 2"
#endif
#ifndef VST2_VST_VERSION
#define VST2_VST_VERSION 2400
#endif
#ifndef VST2_VENDOR_VERSION
#define VST2_VENDOR_VERSION 1234
#endif
#ifndef VST2_SYNTH
#define VST2_SYNTH 0
#endif

namespace {

void Log(const std::string& what)
{
    const char* path = std::getenv("KALX_TEST_ENTRY_LOG");
    if (!path || !*path)
        return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s ", what.c_str());
        std::fclose(f);
    }
}

struct GainEffect {
    Effect effect;
    HostCallback host;
    float gain = 1.0f;
};

GainEffect* Self(Effect* e)
{
    return static_cast<GainEffect*>(e->object);
}

[[maybe_unused]] intptr_t Dispatch(Effect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    switch (opcode) {
    case effOpen:
        Log("open");
        return 0;
    case effClose:
        Log("close");
        delete Self(e);
        return 0;
    case effGetEffectName:
        std::strcpy(static_cast<char*>(ptr), VST2_NAME);
        return 1;
    case effGetVendorString:
        std::strcpy(static_cast<char*>(ptr), "Veltrix Test");
        return 1;
    case effGetVendorVersion:
        return VST2_VENDOR_VERSION;
    case effGetVstVersion:
        return VST2_VST_VERSION;
    case effGetParamName:
        std::strcpy(static_cast<char*>(ptr), index == 0 ? "Gain" : "");
        return 0;
    default:
        return 0;
    }
}

[[maybe_unused]] void SetParameter(Effect* e, int32_t index, float value)
{
    if (index == 0)
        Self(e)->gain = value;
}

[[maybe_unused]] float GetParameter(Effect* e, int32_t index)
{
    return index == 0 ? Self(e)->gain : 0.0f;
}

[[maybe_unused]] void ProcessReplacing(Effect* e, float** in, float** out, int32_t frames)
{
    for (int32_t i = 0; i < frames; ++i)
        out[0][i] = in[0][i] * Self(e)->gain;
}

[[maybe_unused]] Effect* CreateEffect(HostCallback host)
{
    // A host must be reachable before there is an effect.
    Log("entry version=" + std::to_string(host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f)) +
        " rate=" + std::to_string(host(nullptr, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f)));
#if VST2_RESULT == 1
    return nullptr;
#elif VST2_RESULT == 3
    std::abort();
#elif VST2_RESULT == 4
    std::this_thread::sleep_for(std::chrono::minutes(5));
    return nullptr;
#elif VST2_RESULT == 2
    // Only the magic is looked at; the rest must never be called.
    static Effect notAnEffect{};
    notAnEffect.magic = 0x12345678;
    return &notAnEffect;
#else
    GainEffect* self = new GainEffect();
    std::memset(&self->effect, 0, sizeof self->effect);
    Effect& e = self->effect;
    e.magic = kEffectMagic;
    e.dispatcher = &Dispatch;
    e.setParameter = &SetParameter;
    e.getParameter = &GetParameter;
    e.processReplacing = &ProcessReplacing;
    e.numPrograms = 1;
    e.numParams = 1;
    e.numInputs = 1;
    e.numOutputs = 1;
    e.flags = effFlagsCanReplacing | (VST2_SYNTH ? effFlagsIsSynth : 0);
    e.uniqueID = 0x4B783247;
    e.version = 1;
    e.object = self;
    self->host = host;
    return &e;
#endif
}

}  // namespace

#if VST2_ENTRY == 1
KALX_VST2_EXPORT Effect* VSTPluginMain(HostCallback host)
{
    return CreateEffect(host);
}
#elif VST2_ENTRY == 2
// "main" cannot be defined under its own name in C++.
KALX_VST2_EXPORT Effect* LegacyEntry(HostCallback host) __asm__("main");
KALX_VST2_EXPORT Effect* LegacyEntry(HostCallback host)
{
    return CreateEffect(host);
}
#else
KALX_VST2_EXPORT int NotAPlugInEntry()
{
    return 0;
}
#endif
