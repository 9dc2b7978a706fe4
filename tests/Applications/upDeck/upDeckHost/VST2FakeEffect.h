/*
 * Keeps its state in three function-local statics: the setup that the next FakeEntry call copies,
 * a journal of text lines, and a pointer to the most recently made effect. FakeEntry builds an
 * Effect2 around a plain Effect and points the effect's dispatcher, parameter and processing
 * callbacks at the free functions below. Those functions reach their Effect2 back through the
 * effect's object field. Dispatch answers host opcodes from that state and journals the ones that
 * change it, and effClose deletes the Effect2. Reset restores the default setup and empties the
 * journal but leaves Last as it is.
 */
#pragma once

// A VST2 effect that lives in the test program: the wrapper reaches it
// through FakeEntry as it would reach a library's entry point. What the host
// does to it is written to a journal; what it is and does is set in its setup
// before the entry is called.

#include <cstring>
#include <string>
#include <vector>

#include "Vst2Effect.h"

namespace Veltrix {
namespace fake_vst2 {

using namespace vst2;

struct Setup {
    int32_t numParams = 3;
    int32_t numPrograms = 4;
    int32_t numInputs = 1;
    int32_t numOutputs = 1;
    int32_t flags = effFlagsCanReplacing;
    intptr_t vstVersion = 2400;
    intptr_t vendorVersion = 7;
    int32_t uniqueID = 0x46616B65;
    std::string name = "Fake Effect";
    std::vector<char> chunk;
    // Outputs 0 and 1 swapped: gives a wrong result when processed in place.
    bool swap = false;
    // When set, FakeEntry returns null right after its journal line, as an entry point that makes
    // no effect.
    bool entryGivesNothing = false;
};

struct Effect2 {
    // The Effect is embedded, so its address is what the host holds, and the whole Effect2 is
    // freed together on effClose.
    Effect effect;
    HostCallback host;
    Setup setup;
    std::vector<float> params;
    intptr_t program = 0;
    // Starts as a copy of setup.chunk and is replaced by each effSetChunk.
    std::vector<char> chunk;
    EditorRect rect{10, 20, 310, 420};
    // The tables and frame count of the last process call.
    std::vector<float*> inputs, outputs;
    int32_t frames = 0;
};

inline Setup& NextSetup()
{
    static Setup setup;
    return setup;
}
inline std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}
inline Effect2*& Last()
{
    static Effect2* last = nullptr;
    return last;
}
inline void Reset()
{
    NextSetup() = Setup();
    Journal().clear();
}
inline void Note(const std::string& line) { Journal().push_back(line); }

inline Effect2* Self(Effect* e) { return static_cast<Effect2*>(e->object); }

inline intptr_t AskHost(Effect2* self, Effect* e, int32_t opcode, int32_t index = 0, float opt = 0.0f)
{
    return self->host(e, opcode, index, 0, nullptr, opt);
}

inline void Text(void* ptr, const std::string& text) { std::strcpy(static_cast<char*>(ptr), text.c_str()); }

inline intptr_t Dispatch(Effect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    Effect2* self = Self(e);
    switch (opcode) {
    case effOpen:
        Note("open rate=" + std::to_string(AskHost(self, e, audioMasterGetSampleRate)));
        return 0;
    case effClose:
        Note("close");
        // Last is cleared only when it points at this effect, so closing an older effect leaves
        // the newest one reachable.
        if (Last() == self)
            Last() = nullptr;
        delete self;
        return 0;
    case effSetProgram:
        self->program = value;
        Note("program " + std::to_string(value));
        return 0;
    case effGetProgram:
        return self->program;
    case effGetProgramName:
        Text(ptr, "Program " + std::to_string(self->program));
        return 0;
    case effGetProgramNameIndexed:
        Text(ptr, "Program " + std::to_string(index));
        return 1;
    case effGetParamName:
        Text(ptr, "Param " + std::to_string(index));
        return 0;
    case effSetSampleRate:
        Note("rate " + std::to_string(static_cast<int>(opt)));
        return 0;
    case effSetBlockSize:
        Note("block " + std::to_string(value));
        return 0;
    case effMainsChanged:
        Note("mains " + std::to_string(value));
        return 0;
    case effEditGetRect:
        *static_cast<EditorRect**>(ptr) = &self->rect;
        return 1;
    case effEditOpen:
        Note("editOpen " + std::to_string(reinterpret_cast<uintptr_t>(ptr)));
        return 1;
    case effEditClose:
        Note("editClose");
        return 0;
    case effEditIdle:
        // As an editor does when the user turns a knob.
        Note("idle");
        // The value is stored before the host is told, so a host that reads back through
        // GetParameter during the automate call sees 0.75.
        self->params[1] = 0.75f;
        AskHost(self, e, audioMasterAutomate, 1, 0.75f);
        return 0;
    case effGetChunk:
        Note("getChunk " + std::to_string(index));
        *static_cast<void**>(ptr) = self->chunk.data();
        return static_cast<intptr_t>(self->chunk.size());
    case effSetChunk: {
        const char* bytes = static_cast<const char*>(ptr);
        self->chunk.assign(bytes, bytes + value);
        Note("setChunk " + std::to_string(index) + " " + std::string(self->chunk.begin(), self->chunk.end()));
        return 0;
    }
    case effSetBypass:
        Note("bypass " + std::to_string(value));
        return 0;
    case effGetEffectName:
        Text(ptr, self->setup.name);
        return 1;
    case effGetVendorString:
        Text(ptr, "Fake Vendor");
        return 1;
    case effGetVendorVersion:
        return self->setup.vendorVersion;
    case effGetParameterProperties: {
        auto* p = static_cast<ParameterProperties*>(ptr);
        // Parameter 1 reports an integer range of -12 to 12 in steps of 3 with unit dB, parameter
        // 2 only the label Hz; any other index answers 0, meaning no properties.
        if (index == 1) {
            p->flags = kParameterUsesIntegerMinMax | kParameterUsesIntStep;
            p->minInteger = -12;
            p->maxInteger = 12;
            p->stepInteger = 3;
            std::strcpy(p->label, "dB");
            return 1;
        }
        if (index == 2) {
            std::strcpy(p->label, "Hz");
            return 1;
        }
        return 0;
    }
    case effGetVstVersion:
        return self->setup.vstVersion;
    case effSetEditKnobMode:
        Note("knob " + std::to_string(value));
        return 0;
    case effStartProcess:
        Note("start");
        return 0;
    case effStopProcess:
        Note("stop");
        return 0;
    default:
        return 0;
    }
}

inline void SetParameter(Effect* e, int32_t index, float value)
{
    Note("param " + std::to_string(index) + "=" + std::to_string(value));
    // at() throws std::out_of_range for an index at or above the parameter count instead of
    // writing past the vector.
    Self(e)->params.at(static_cast<size_t>(index)) = value;
}

inline float GetParameter(Effect* e, int32_t index) { return Self(e)->params.at(static_cast<size_t>(index)); }

// Output o is input o (the last input for further outputs) times parameter 0.
inline void Process(Effect* e, float** in, float** out, int32_t frames)
{
    Effect2* self = Self(e);
    const int32_t ins = self->effect.numInputs, outs = self->effect.numOutputs;
    // Copies of the pointer tables, not of the samples, so tests can check which buffers and frame
    // count the host passed.
    self->inputs.assign(in, in + ins);
    self->outputs.assign(out, out + outs);
    self->frames = frames;
    const float gain = self->params[0];
    for (int32_t k = 0; k < frames; ++k) {
        // The swap reads channels 0 and 1. Processed in place with in0 = 1, in1 = 2 and gain 1,
        // out0 becomes 2 and overwrites in0, so out1 also becomes 2 instead of 1.
        if (self->setup.swap) {
            out[0][k] = gain * in[1][k];
            out[1][k] = gain * in[0][k];
            continue;
        }
        for (int32_t o = 0; o < outs; ++o)
            out[o][k] = gain * in[o < ins ? o : ins - 1][k];
    }
}

inline Effect* FakeEntry(HostCallback host)
{
    // The host is asked for the sample rate with no effect, before the setup is even looked at, so
    // this line is journaled even when the entry gives nothing.
    Note("entry rate=" + std::to_string(host(nullptr, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f)));
    const Setup& setup = NextSetup();
    if (setup.entryGivesNothing)
        return nullptr;
    Effect2* self = new Effect2();
    // Zeroing leaves every field and callback not set below at zero or null.
    std::memset(&self->effect, 0, sizeof self->effect);
    self->host = host;
    self->setup = setup;
    self->chunk = setup.chunk;
    self->params.assign(static_cast<size_t>(setup.numParams), 0.5f);
    // Every parameter starts at 0.5 except parameter 0, the gain, which starts at 1.0 so default
    // processing copies input to output unchanged.
    if (!self->params.empty())
        self->params[0] = 1.0f;
    Effect& e = self->effect;
    e.magic = kEffectMagic;
    e.dispatcher = &Dispatch;
    e.setParameter = &SetParameter;
    e.getParameter = &GetParameter;
    e.processReplacing = &Process;
    e.numPrograms = setup.numPrograms;
    e.numParams = setup.numParams;
    e.numInputs = setup.numInputs;
    e.numOutputs = setup.numOutputs;
    e.flags = setup.flags;
    e.uniqueID = setup.uniqueID;
    // Self relies on this to find the Effect2 from the Effect pointer the host passes back.
    e.object = self;
    Last() = self;
    return &e;
}

}  // namespace fake_vst2
}  // namespace Veltrix
