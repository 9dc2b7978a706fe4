/*
 * Makes the compressor engine and sizes its level and gain buffers at once. A host bus arrangement
 * is taken only when the first input and first output have equal channel counts within the
 * engine's limit; the buses are then rebuilt and the count is handed on.
 */
#include "VTXKestrin.h"

namespace Veltrix {

using namespace vst3;

std::unique_ptr<CVTXKestrinEngine> CVTXKestrin::MakeEngine(double sampleRate, int32 maxSamplesPerBlock)
{
    auto engine = CVTXEffectProcessor<CVTXKestrinEngine>::MakeEngine(sampleRate, maxSamplesPerBlock);
    engine->SetBlockSize(maxSamplesPerBlock);
    return engine;
}

tresult CVTXKestrin::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                        int32 numOuts)
{
    if (numIns != numOuts || numIns < 1 || !inputs || !outputs)
        return kResultFalse;
    const int32 channels = SpeakerArr::GetChannelCount(inputs[0]);
    if (channels != SpeakerArr::GetChannelCount(outputs[0]) || channels > kKestrinChannels)
        return kResultFalse;
    m_channelCount = channels;
    RemoveAudioBuses();
    AddAudioInput("Input Bus", inputs[0]);
    AddAudioOutput("Output Bus", outputs[0]);
    // Before the engine exists, only m_channelCount holds the new count.
    if (m_engine)
        m_engine->SetChannelCount(channels);
    return kResultOk;
}

}  // namespace Veltrix
