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

// The one parameter; its id is not its index, as with many third-party
// plug-ins. Plain gain = normalised value x kGainMax.
constexpr vst3::ParamID kGainParamId = 7;
constexpr double kGainMax = 2.0;
constexpr double kGainDefaultNormalized = 0.5;

// Input bus 0 is the main input, bus 1 an auxiliary input that is added to it
// when active; output bus 0 carries (main + aux) x gain. All stereo.
constexpr vst3::int32 kGainInputBuses = 2;
constexpr vst3::int32 kGainOutputBuses = 1;

}  // namespace kalxtest
