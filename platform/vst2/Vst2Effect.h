#pragma once

// The VST2 binary interface as far as the system uses it: the effect structure
// that a plug-in library's entry point hands out, the shape of its dispatcher
// and of the host callback, the opcode numbers in both directions and the few
// structures passed through them. The layout is the one of a plain C struct
// with natural alignment, checked below for 64-bit Linux.

#include <cstddef>
#include <cstdint>

namespace vst2 {

struct Effect;

// Dispatcher and host callback share one shape: (effect, opcode, index, value,
// pointer, opt) -> pointer-sized integer.
using DispatcherProc = intptr_t (*)(Effect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                    float opt);
using HostCallback = DispatcherProc;
using ProcessProc = void (*)(Effect* effect, float** inputs, float** outputs, int32_t frames);
using ProcessDoubleProc = void (*)(Effect* effect, double** inputs, double** outputs, int32_t frames);
using SetParameterProc = void (*)(Effect* effect, int32_t index, float value);
using GetParameterProc = float (*)(Effect* effect, int32_t index);

// The library's entry point: takes the host callback, returns the effect or null.
using EntryProc = Effect* (*)(HostCallback host);

// Linux plug-ins export the first; "main" is the older name of the same entry.
constexpr const char* kEntryName = "VSTPluginMain";
constexpr const char* kLegacyEntryName = "main";

// Four characters 'V' 's' 't' 'P' read as a big-endian 32-bit number.
constexpr int32_t kEffectMagic = 0x56737450;

struct Effect {
    int32_t magic;
    DispatcherProc dispatcher;
    ProcessProc processAccumulating;  // old adding process call; never used here
    SetParameterProc setParameter;
    GetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    intptr_t reserved1;
    intptr_t reserved2;
    int32_t initialDelay;
    int32_t realQualities;  // unused by current plug-ins
    int32_t offQualities;   // unused by current plug-ins
    float ioRatio;          // unused by current plug-ins
    void* object;           // the plug-in's own
    void* user;             // the host's own
    int32_t uniqueID;
    int32_t version;
    ProcessProc processReplacing;
    ProcessDoubleProc processDoubleReplacing;
    char future[56];
};

// Bits of Effect::flags.
enum EffectFlags : int32_t {
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// Host -> plug-in, through Effect::dispatcher.
enum EffectOpcode : int32_t {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effGetProgramName = 5,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effGetChunk = 23,
    effSetChunk = 24,
    effGetProgramNameIndexed = 29,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effCanDo = 51,
    effGetParameterProperties = 56,
    effGetVstVersion = 58,
    effSetEditKnobMode = 61,
    effStartProcess = 71,
    effStopProcess = 72,
};

// Plug-in -> host, through the host callback.
enum HostOpcode : int32_t {
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterGetNumAutomatableParameters = 11,
    audioMasterIOChanged = 13,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterWillReplaceOrAccumulate = 22,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterCanDo = 37,
    audioMasterGetLanguage = 38,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
};

// Values of audioMasterGetLanguage.
enum HostLanguage : int32_t { kLanguageEnglish = 1 };

// Longest texts the format allows, terminator included. Plug-ins are known to
// write past them, so hosts hand out larger buffers (see kTextBufferSize).
enum : int32_t {
    kMaxProgramNameLength = 24,
    kMaxParamTextLength = 8,
    kMaxVendorTextLength = 64,
    kMaxProductTextLength = 64,
    kMaxEffectNameLength = 32,
    kMaxLabelLength = 64,
    kMaxShortLabelLength = 8,
    kMaxCategoryLabelLength = 24,
};
constexpr std::size_t kTextBufferSize = 256;

// Answer of effGetParameterProperties.
struct ParameterProperties {
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[kMaxLabelLength];
    int32_t flags;
    int32_t minInteger;
    int32_t maxInteger;
    int32_t stepInteger;
    int32_t largeStepInteger;
    char shortLabel[kMaxShortLabelLength];
    int16_t displayIndex;
    int16_t category;
    int16_t numParametersInCategory;
    int16_t reserved;
    char categoryLabel[kMaxCategoryLabelLength];
    char future[16];
};

// Bits of ParameterProperties::flags.
enum ParameterFlags : int32_t {
    kParameterIsSwitch = 1 << 0,
    kParameterUsesIntegerMinMax = 1 << 1,
    kParameterUsesFloatStep = 1 << 2,
    kParameterUsesIntStep = 1 << 3,
    kParameterSupportsDisplayIndex = 1 << 4,
    kParameterSupportsDisplayCategory = 1 << 5,
    kParameterCanRamp = 1 << 6,
};

// Editor rectangle answered by effEditGetRect (through a pointer to a pointer).
struct EditorRect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// Marks a test plug-in's entry point: exported with C linkage.
#define KALX_VST2_EXPORT extern "C" __attribute__((visibility("default")))

static_assert(sizeof(void*) == 8, "the layout checks below are for 64-bit targets");
static_assert(offsetof(Effect, magic) == 0 && offsetof(Effect, dispatcher) == 8, "Effect head");
static_assert(offsetof(Effect, setParameter) == 24 && offsetof(Effect, getParameter) == 32, "Effect accessors");
static_assert(offsetof(Effect, numPrograms) == 40 && offsetof(Effect, numParams) == 44, "Effect counts");
static_assert(offsetof(Effect, numInputs) == 48 && offsetof(Effect, numOutputs) == 52, "Effect channels");
static_assert(offsetof(Effect, flags) == 56 && offsetof(Effect, reserved1) == 64, "Effect flags");
static_assert(offsetof(Effect, initialDelay) == 80 && offsetof(Effect, ioRatio) == 92, "Effect delay");
static_assert(offsetof(Effect, object) == 96 && offsetof(Effect, user) == 104, "Effect pointers");
static_assert(offsetof(Effect, uniqueID) == 112 && offsetof(Effect, version) == 116, "Effect identity");
static_assert(offsetof(Effect, processReplacing) == 120 && offsetof(Effect, processDoubleReplacing) == 128,
              "Effect process calls");
static_assert(offsetof(Effect, future) == 136 && sizeof(Effect) == 192, "Effect size");

static_assert(offsetof(ParameterProperties, label) == 12 && offsetof(ParameterProperties, flags) == 76,
              "ParameterProperties head");
static_assert(offsetof(ParameterProperties, stepInteger) == 88 && offsetof(ParameterProperties, shortLabel) == 96,
              "ParameterProperties integers");
static_assert(offsetof(ParameterProperties, displayIndex) == 104 && offsetof(ParameterProperties, categoryLabel) == 112,
              "ParameterProperties display");
static_assert(sizeof(ParameterProperties) == 152, "ParameterProperties size");

static_assert(sizeof(EditorRect) == 8 && offsetof(EditorRect, right) == 6, "EditorRect");

}  // namespace vst2
