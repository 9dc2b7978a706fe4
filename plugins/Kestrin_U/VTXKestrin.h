#pragma once

// The compressor plug-in: up to eight channels, each with its own gain
// computer, all sharing one set of parameters. Built on the equaliser's
// processor glue; it differs in its engine, its parameters and in taking the
// host's bus arrangement.

#include "VTXEffectPlugin.h"
#include "VTXKestrinEngine.h"

namespace Veltrix {

class CVTXKestrin : public CVTXEffectProcessor<CVTXKestrinEngine> {
public:
    CVTXKestrin() : CVTXEffectProcessor<CVTXKestrinEngine>(kVTXKestrinLibrary) {}

    // Equal, non-empty lists whose first input and first output have the same
    // number of speakers, at most eight: the buses become "Input Bus" and
    // "Output Bus" with those arrangements, further buses are dropped, and
    // that many channels are processed. Anything else is refused and the
    // buses stay.
    vst3::tresult setBusArrangements(vst3::SpeakerArrangement* inputs, vst3::int32 numIns,
                                     vst3::SpeakerArrangement* outputs, vst3::int32 numOuts) override;

    int ChannelCount() const { return m_channelCount; }

protected:
    // The make-up gain moves at its points; the gain computer's settings
    // per block.
    bool IsSampleAccurate(vst3::ParamID id) const override { return id == vst3::ParamID(kKestrinMakeupId); }
    // Its buffers are there before the first block, even for a host that
    // never sets up processing.
    std::unique_ptr<CVTXKestrinEngine> MakeEngine(double sampleRate, vst3::int32 maxSamplesPerBlock) override;

private:
    int m_channelCount = kKestrinChannels;
};

class CVTXKestrinEditController : public CVTXEffectController {
public:
    CVTXKestrinEditController() : CVTXEffectController(BuildParameters()) {}

    static VTXParameterTable BuildParameters() { return VTXKestrinParameters(); }
};

}  // namespace Veltrix
