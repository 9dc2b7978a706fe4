// The answers of the VST2 host callback, with and without a wrapper behind
// the calling effect.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PluginHosting/VTXVST2HostCallback.h"

using namespace Veltrix;
using namespace vst2;

namespace {

// Implements the callback target for these tests: one used input and two used outputs, whatever
// figures it holds handed back with `reachable` as the success flag, and a log of every automation
// it is sent.
class FakeTarget : public IVTXVST2CallbackTarget {
public:
    VTXLong GetUniqueID() override { return 0x4B783247; }
    VTXLong UsedInputCount() const override { return inputs; }
    VTXLong UsedOutputCount() const override { return outputs; }
    // Copies the figures even when `reachable` is false, so the fallback test can show the
    // callback ignores figures from a call that reported failure.
    bool GetHostFigures(sVST2HostFigures& f) override
    {
        f = figures;
        return reachable;
    }
    void OnAutomate(int32_t index, double value) override
    {
        // std::to_string prints a double with six decimals, so parameter 2 set to 0.25 is logged
        // as "2=0.250000".
        automated.push_back(std::to_string(index) + "=" + std::to_string(value));
    }

    VTXLong inputs = 1, outputs = 2;
    bool reachable = true;
    sVST2HostFigures figures;
    std::vector<std::string> automated;
};

// One opcode with its index and value arguments and two expected returns: one with neither target
// nor effect, one with the FakeTarget and an effect of three parameters.
struct AnswerCase {
    const char* name;
    int32_t opcode;
    int32_t index;
    intptr_t value;
    intptr_t withoutWrapper;
    intptr_t withWrapper;
};

TEST(VST2HostCallback, AnswersByOpcode)
{
    FakeTarget target;
    // The fraction shows the rate is truncated, not rounded: 48000.9 is answered as 48000.
    target.figures.sampleRate = 48000.9;
    target.figures.bufferSize = 256;
    target.figures.inputLatency = 64;
    target.figures.outputLatency = 96;
    Effect effect{};
    effect.numParams = 3;

    // Pin queries pass the pin number as index and, going by the case names, the direction as
    // value (0 input, 1 output), and answer 0 for connected. With one input and two outputs, input
    // pin 0 and output pins 0 and 1 answer 0. Input pin 1, output pin 2, any other direction and a
    // negative pin answer 1. Without a wrapper, every pin answers 1.
    const AnswerCase cases[] = {
        {"version", audioMasterVersion, 0, 0, 2400, 2400},
        {"current id", audioMasterCurrentId, 0, 0, 0, 0x4B783247},
        {"idle", audioMasterIdle, 0, 0, 1, 1},
        {"automatable parameters", audioMasterGetNumAutomatableParameters, 0, 0, 4096, 4096},
        {"sample rate (truncated)", audioMasterGetSampleRate, 0, 0, 44100, 48000},
        {"block size", audioMasterGetBlockSize, 0, 0, 512, 256},
        {"input latency", audioMasterGetInputLatency, 0, 0, 512, 64},
        {"output latency", audioMasterGetOutputLatency, 0, 0, 512, 96},
        {"replace or accumulate", audioMasterWillReplaceOrAccumulate, 0, 0, 1, 1},
        {"vendor version", audioMasterGetVendorVersion, 0, 0, 100, 100},
        {"language", audioMasterGetLanguage, 0, 0, 1, 1},
        {"input pin 0 (0 = connected)", audioMasterPinConnected, 0, 0, 1, 0},
        {"input pin 1", audioMasterPinConnected, 1, 0, 1, 1},
        {"output pin 1", audioMasterPinConnected, 1, 1, 1, 0},
        {"output pin 2", audioMasterPinConnected, 2, 1, 1, 1},
        {"pin of another direction", audioMasterPinConnected, 0, 2, 1, 1},
        {"negative pin", audioMasterPinConnected, -1, 0, 1, 1},
        {"time info is not served", audioMasterGetTime, 0, 0, 0, 0},
        {"events are not served", audioMasterProcessEvents, 0, 0, 0, 0},
        {"window size", audioMasterSizeWindow, 0, 0, 0, 0},
        {"process level", audioMasterGetCurrentProcessLevel, 0, 0, 0, 0},
        {"automation state", audioMasterGetAutomationState, 0, 0, 0, 0},
        {"unknown opcode", 12345, 0, 0, 0, 0},
    };
    // SCOPED_TRACE adds the case name to any failure in the loop, since both expectations come
    // from the same source line for every case.
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VST2HostAnswer(nullptr, nullptr, c.opcode, c.index, c.value, nullptr, 0.0f), c.withoutWrapper);
        EXPECT_EQ(VST2HostAnswer(&target, &effect, c.opcode, c.index, c.value, nullptr, 0.0f), c.withWrapper);
    }
}

TEST(VST2HostCallback, FiguresTheHostCannotGiveFallBack)
{
    Effect effect{};
    FakeTarget unreachable;
    // GetHostFigures fails here, so its 96000 rate must not leak out. Rate, block size and latency
    // fall back to 44100, 512 and 512, the same answers as with no wrapper.
    unreachable.reachable = false;
    unreachable.figures.sampleRate = 96000.0;
    EXPECT_EQ(VST2HostAnswer(&unreachable, &effect, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 44100);
    EXPECT_EQ(VST2HostAnswer(&unreachable, &effect, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f), 512);
    EXPECT_EQ(VST2HostAnswer(&unreachable, &effect, audioMasterGetOutputLatency, 0, 0, nullptr, 0.0f), 512);

    // Reached, but no driver has reported latencies yet: none, not the unset marker.
    FakeTarget fresh;
    fresh.figures.sampleRate = 44100.0;
    fresh.figures.bufferSize = 512;
    EXPECT_EQ(VST2HostAnswer(&fresh, &effect, audioMasterGetInputLatency, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(VST2HostAnswer(&fresh, &effect, audioMasterGetOutputLatency, 0, 0, nullptr, 0.0f), 0);

    // An unusable rate is not converted.
    fresh.figures.sampleRate = kVTXUnsetDouble;
    // The unset marker is returned as the rate, yet the answer is the 44100 fallback, not a
    // truncation of the marker.
    EXPECT_EQ(VST2HostAnswer(&fresh, &effect, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 44100);
}

// Each buffer is prefilled with 'x' so the test can see how far the callback wrote: the text and
// its terminator, and nothing past them.
TEST(VST2HostCallback, TextsAreCopiedWithTheirTerminator)
{
    struct Case {
        int32_t opcode;
        const char* text;
    } cases[] = {{audioMasterGetVendorString, "Veltrix"}, {audioMasterGetProductString, "upDeck"}};
    for (const Case& c : cases) {
        char buffer[64];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(VST2HostAnswer(nullptr, nullptr, c.opcode, 0, 0, buffer, 0.0f), 1);
        EXPECT_STREQ(buffer, c.text);
        // strlen + 1 is the first byte past the terminator, so finding 'x' there means nothing was
        // written beyond the text.
        EXPECT_EQ(buffer[std::strlen(c.text) + 1], 'x');
        // Without a buffer to fill, the same opcode answers 0.
        EXPECT_EQ(VST2HostAnswer(nullptr, nullptr, c.opcode, 0, 0, nullptr, 0.0f), 0);
    }
}

// Of the listed capabilities, only startStopProcess is answered 1. The empty string and a missing
// string answer 0.
TEST(VST2HostCallback, CanDoSaysYesOnlyToWhatIsServed)
{
    struct Case {
        const char* capability;
        intptr_t answer;
    } cases[] = {
        {"startStopProcess", 1},
        {"sendVstTimeInfo", 0},
        {"sendVstEvents", 0},
        {"sendVstMidiEvent", 0},
        {"receiveVstEvents", 0},
        {"sizeWindow", 0},
        {"acceptIOChanges", 0},
        {"openFileSelector", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        // The capability text travels in the pointer argument. const_cast only matches the char*
        // parameter type; the string literals themselves must not be written.
        EXPECT_EQ(VST2HostAnswer(nullptr, nullptr, audioMasterCanDo, 0, 0, const_cast<char*>(c.capability), 0.0f),
                  c.answer)
            << c.capability;
    }
    EXPECT_EQ(VST2HostAnswer(nullptr, nullptr, audioMasterCanDo, 0, 0, nullptr, 0.0f), 0);
}

TEST(VST2HostCallback, AutomationReachesTheWrapperOnlyForTheEffectsParameters)
{
    FakeTarget target;
    Effect effect{};
    effect.numParams = 3;
    // With three parameters, only 0 and 2 of these indices fall in [0, 3); -1, 3 and 100 are
    // dropped. Every call answers 0, whether or not it was passed on.
    for (int32_t index : {-1, 0, 2, 3, 100}) {
        EXPECT_EQ(VST2HostAnswer(&target, &effect, audioMasterAutomate, index, 0, nullptr, 0.25f), 0);
        // A missing target or a missing effect also drops the automation, so per index only the
        // first of the three calls can reach the log.
        EXPECT_EQ(VST2HostAnswer(nullptr, &effect, audioMasterAutomate, index, 0, nullptr, 0.25f), 0);
        EXPECT_EQ(VST2HostAnswer(&target, nullptr, audioMasterAutomate, index, 0, nullptr, 0.25f), 0);
    }
    // Exactly two entries, in call order, shows that each in-range index was passed on once and
    // never duplicated.
    EXPECT_EQ(target.automated, (std::vector<std::string>{"0=0.250000", "2=0.250000"}));
}

// VST2HostCallback gets only the effect and must find its target through effect.user. Effect{}
// leaves user null, so the first query gets the no-wrapper answer of 0.
TEST(VST2HostCallback, FindsTheWrapperThroughTheEffect)
{
    FakeTarget target;
    Effect effect{};
    EXPECT_EQ(VST2HostCallback(&effect, audioMasterCurrentId, 0, 0, nullptr, 0.0f), 0);
    // The cast stores an IVTXVST2CallbackTarget pointer in user, not a FakeTarget pointer.
    effect.user = static_cast<IVTXVST2CallbackTarget*>(&target);
    EXPECT_EQ(VST2HostCallback(&effect, audioMasterCurrentId, 0, 0, nullptr, 0.0f), 0x4B783247);
    // During the entry call there is no effect yet.
    EXPECT_EQ(VST2HostCallback(nullptr, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 44100);
}

}  // namespace
