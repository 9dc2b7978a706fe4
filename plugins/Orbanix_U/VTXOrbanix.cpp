/*
 * Connects the host's plug-in framework to the automatic mixer engine. The processor builds a
 * CVTXOrbanixMixer from the same parameter table the controller publishes, and forwards format
 * changes and parameter values to it. Each single-bus 32-bit block goes to Process, and the meter
 * points UpdateIndicators returns go into the host's output parameter changes. Indicator settings
 * travel as text: setState and config messages parse into a CVTXAMGainIndicatorsCfg and hand it to
 * Request, and getState saves what GetRequested returns, so the audio thread takes changes on its
 * next block. The controller side only builds the table and declares the two units the parameters
 * name.
 */
#include "VTXOrbanix.h"

#include <algorithm>

#include "VTXDictionary.h"
#include "VTXEventTypes.h"
#include "VTXPluginFactory.h"

namespace Veltrix {

using namespace vst3;

namespace {

// Unit ids named both by the parameters in BuildParameters and by DeclareUnits; the two must stay
// in step.
constexpr int32 kMeterUnit = 5;
constexpr int32 kMixerUnit = 6;
// Messages may name at most this many indicators; restored state up to all twelve.
constexpr VTXLong kMessageIndicatorLimit = 7;

}  // namespace

// ------------------------------------------------------------- processor

CVTXOrbanix::CVTXOrbanix()
{
    SetControllerClass(kVTXOrbanixLibrary.controllerCid);
}

tresult CVTXOrbanix::initialize(FUnknown* context)
{
    return InitializeEngine(context, kVTXOrbanixLibrary, kInitialRate, CVTXOrbanixMixer::kInitialCapacity, true,
                            true);
}

std::unique_ptr<CVTXOrbanixMixer> CVTXOrbanix::MakeEngine(double sampleRate, int32 maxSamplesPerBlock)
{
    // The engine gets its own table from BuildParameters, so its values move apart from the
    // controller's.
    return std::make_unique<CVTXOrbanixMixer>(CVTXOrbanixEditController::BuildParameters(), sampleRate,
                                              maxSamplesPerBlock);
}

void CVTXOrbanix::SetEngineFormat(double sampleRate, int32 maxSamplesPerBlock)
{
    m_engine->Setup(sampleRate, maxSamplesPerBlock);
}

void CVTXOrbanix::SetEngineParameter(ParamID id, ParamValue value)
{
    // Ids here run from 0 to 40, so the cast to a signed id keeps them as they are.
    m_engine->ApplyParameter(static_cast<std::int32_t>(id), value);
}

bool CVTXOrbanix::ProcessAudio(ProcessData& data)
{
    // Any other layout leaves the buffers as they are and returns false.
    if (data.numInputs != 1 || data.numOutputs != 1 || !data.inputs || !data.outputs ||
        data.symbolicSampleSize != kSample32)
        return false;
    const AudioBusBuffers& in = data.inputs[0];
    AudioBusBuffers& out = data.outputs[0];
    // A negative sample count is treated as an empty block.
    const int32 n = std::max<int32>(0, data.numSamples);
    // A missing channel array is passed with zero channels: the mixer then reads every input as
    // silence or writes no output.
    m_engine->Process(in.channelBuffers32, in.channelBuffers32 ? in.numChannels : 0, out.channelBuffers32,
                      out.channelBuffers32 ? out.numChannels : 0, n);
    // The mixer writes every output channel it has.
    m_outputChannelsWritten = out.channelBuffers32 ? std::clamp<int32>(out.numChannels, 0, kOrbanixChannels) : 0;
    CVTXOrbanixMixer::IndicatorPoints points;
    // The count is at most the size of IndicatorPoints, 24.
    const int count = m_engine->UpdateIndicators(n, points);
    // Without a change list the points are made, and any new settings applied, but none reaches
    // the host.
    if (data.outputParameterChanges)
        for (int i = 0; i < count; ++i)
            AddReportPoint(*data.outputParameterChanges, static_cast<ParamID>(points[std::size_t(i)].id),
                           points[std::size_t(i)].value);
    return true;
}

bool CVTXOrbanix::IsSampleAccurate(ParamID id) const
{
    // Only ids 0 to 7, the eight channel volumes, are sample accurate.
    return id >= ParamID(kOrbanixVolumeId) && id < ParamID(kOrbanixVolumeId + kOrbanixChannels);
}

tresult CVTXOrbanix::setState(IBStream* state)
{
    // Before initialize there is no engine to take the settings.
    if (!state || !m_engine)
        return kResultFalse;
    const std::string text = VTXReadStreamText(state);
    // An empty stream keeps the current settings and still succeeds.
    if (text.empty())
        return kResultOk;
    // No setDefaults here: keys missing from the text keep whatever the record's constructor gave
    // them.
    CVTXAMGainIndicatorsCfg read;
    if (read.getDictionary()->LoadFromOutsideString(text) != 0)
        return kResultFalse;
    m_engine->Request(read);
    return kResultOk;
}

tresult CVTXOrbanix::getState(IBStream* state)
{
    if (!state || !m_engine)
        return kResultFalse;
    // What was asked for last: the record the audio thread applies it to is
    // its own. The two differ at most until the next block.
    CVTXAMGainIndicatorsCfg settings;
    // If no request has been published, settings keeps its constructed values.
    m_engine->GetRequested(settings);
    std::string text;
    if (settings.getDictionary()->SaveToString(text) != 0)
        return kResultFalse;
    // The result of the stream's write is the result of the call.
    return state->write(text.data(), static_cast<int32>(text.size()), nullptr);
}

tresult CVTXOrbanix::HandleConfigMessage(const boost::shared_ptr<CVTXConfigMessage>& message)
{
    if (!message)
        return kResultFalse;
    const int command = message->GetCommand();
    // Other commands and addresses are accepted without effect.
    if ((command != CmdSet && command != CmdUpdate) || message->GetAddress() != kOrbanixConfigAddress)
        return kResultOk;
    CVTXAMGainIndicatorsCfg read;
    // Defaults first, so a message that leaves out updateRate or allowSending resets them to their
    // defaults.
    read.setDefaults();
    // An unreadable message is dropped but still reported as handled.
    if (read.getDictionary()->LoadFromOutsideString(message->GetConfigText()) != 0)
        return kResultOk;
    // Only three fields come from the message; the rest of the last request is kept.
    CVTXAMGainIndicatorsCfg requested;
    m_engine->GetRequested(requested);
    requested.updateRate = read.updateRate;
    requested.allowSending = read.allowSending;
    // A count outside 0..7 keeps the old count, e.g. 12 from a message is ignored, while restored
    // state may still set 12.
    if (read.num2Indicate >= 0 && read.num2Indicate <= kMessageIndicatorLimit)
        requested.num2Indicate = read.num2Indicate;
    m_engine->Request(requested);
    return kResultOk;
}

// ------------------------------------------------------------ controller

VTXParameterTable CVTXOrbanixEditController::BuildParameters()
{
    // Steps as the single-precision values they were given in.
    const double volumeStep = static_cast<double>(0.1f);
    const double meterStep = static_cast<double>(0.0001f);
    const double headroomStep = static_cast<double>(0.01f);
    VTXParameterTable table;
    // One volume, solo and routing per channel: channel 3 gets ids 3, 11 and 19.
    for (std::int32_t k = 0; k < kOrbanixChannels; ++k) {
        // The minimum, -60 dB, is turned into full silence by the mixer's ApplyParameter.
        InsertParameter(table, CVTXPluginParameter(kOrbanixVolumeId + k, "Output Volume", "dB", -60, 18, volumeStep,
                                                   0, kCurveZeroAtMinimum, false, kMixerUnit, true));
        InsertParameter(table, CVTXPluginParameter(kOrbanixSoloId + k, "Solo", "", 0, 1, 1, 0, kCurveInteger, false,
                                                   kMixerUnit, true));
        InsertParameter(table, CVTXPluginParameter(kOrbanixRoutingId + k, "Routing", {"Out1", "Out2", "Out3", "Out4"},
                                                   0, 3, 1, 0, kCurveList, false, kMixerUnit, true));
    }
    // AutoMix switches for the four outputs, ids 24 to 27.
    for (std::int32_t j = 0; j < kOrbanixOutputs; ++j)
        InsertParameter(table, CVTXPluginParameter(kOrbanixAutoMixId + j, "AutoMix", "", 0, 1, 1, 0, kCurveInteger,
                                                   false, kMixerUnit, true));
    // Twelve meters, ids 28 to 39; with the 24 channel, 4 output and 1 headroom parameters the
    // table holds 41.
    for (std::int32_t i = 0; i < kOrbanixMeters; ++i)
        InsertParameter(table, CVTXPluginParameter(kOrbanixMeterId + i, "Level Meter #0", " ", -0.0, 20, meterStep, 0,
                                                   kCurveLinear, true, kMeterUnit, true));
    // 3 and 12 dB match the mixer's lowest and default headroom.
    InsertParameter(table, CVTXPluginParameter(kOrbanixHeadroomId, "Headroom", "dB", 3, 18, headroomStep, 12,
                                               kCurveLinear, false, kMixerUnit, true));
    return table;
}

CVTXOrbanixEditController::CVTXOrbanixEditController() : CVTXPluginController(BuildParameters()) {}

void CVTXOrbanixEditController::DeclareUnits()
{
    AddUnit(kMeterUnit, "Level Meters");
    AddUnit(kMixerUnit, "Mixer");
}

}  // namespace Veltrix
