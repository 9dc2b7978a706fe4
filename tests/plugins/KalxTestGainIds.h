#pragma once

// What the tests need to know of the test gain plug-in.

#include "Vst3Processor.h"
#include "Vst3Uid.h"

namespace kalxtest {

constexpr const char* kGainBundleName = "KalxTestGain";
constexpr const char* kGainVendor = "Notavi Test Plug-ins";
constexpr const char* kGainProcessorName = "KalxTestGain";
constexpr const char* kGainControllerName = "KalxTestGain Controller";
constexpr const char* kGainVersion = "1.0.0";
constexpr const char* kGainSdkVersion = "VST 3.7";

constexpr vst3::Uid kGainProcessorUid = vst3::Uid::FromWords(0x6B616C78, 0x47A1B001, 0x9E3C5D27, 0x41F08C11);
constexpr vst3::Uid kGainControllerUid = vst3::Uid::FromWords(0x6B616C78, 0x47A1B002, 0x9E3C5D27, 0x41F08C12);

// Parameter 0 is the gain, parameter 1 an output value; their ids are not
// their indexes, as with many third-party plug-ins. Plain gain = normalised
// value x kGainMax.
constexpr vst3::ParamID kGainParamId = 7;
constexpr double kGainMax = 2.0;
constexpr double kGainDefaultNormalized = 0.5;
// Read-only: every processed block reports the output's peak (clamped to 1)
// as a point of this parameter in the output changes.
constexpr vst3::ParamID kPeakParamId = 9;
constexpr vst3::int32 kGainParameterCount = 2;

// Input bus 0 is the main input, bus 1 an auxiliary input that is added to it
// when active; output bus 0 carries (main + aux) x gain. All stereo.
constexpr vst3::int32 kGainInputBuses = 2;
constexpr vst3::int32 kGainOutputBuses = 1;

// The component's state, always exactly this long: the gain and the text of
// the last configuration message the processor received (cut to fit).
constexpr vst3::int32 kGainStateSize = 1024;
struct GainState {
    char magic[4];  // "KXTG"
    vst3::uint32 version;
    double gain;
    vst3::uint32 textLength;
    char text[kGainStateSize - 20];
};
static_assert(sizeof(GainState) == kGainStateSize, "GainState size");
constexpr char kGainStateMagic[4] = {'K', 'X', 'T', 'G'};

// The processor answers each configuration message ("DataMessage" with a
// text of message type 0x40000) with a configuration message of its own:
// command 256, this address and sender, and the received text as its data.
constexpr const char* kGainEchoAddress = "Echo";
constexpr const char* kGainEchoSender = "KalxTestGain";

}  // namespace kalxtest
