/*
 * Connects the plug-in framework to the recording engine. The processor builds the engine for a
 * rate and block size, passes it the transport value, the input audio and configuration messages,
 * and hands the framework the engine's report queue. setState and getState hold the engine's
 * record lock so the framework's state read or write never overlaps another user of the record.
 * The controller publishes the same parameter table the engine uses.
 */
#include "VTXCarvelle.h"

#include "VTXDictionary.h"
#include "VTXEventTypes.h"
#include "VTXPluginFactory.h"

namespace Veltrix {

using namespace vst3;

namespace {

constexpr char kRecorderConfigAddress[] = "<dict></dict>";
// Time parameters reach 2 to the power 53 seconds.
constexpr double kTimeMaximum = 9007199254740992.0;

}  // namespace

// ------------------------------------------------------------- processor

CVTXCarvelle::CVTXCarvelle()
{
    SetControllerClass(kVTXCarvelleLibrary.controllerCid);
}

tresult CVTXCarvelle::initialize(FUnknown* context)
{
    // Starts at the class's initial rate and block size, 48000 and 512.
    return InitializeEngine(context, kVTXCarvelleLibrary, kInitialRate, kInitialBlock, true, true);
}

std::unique_ptr<CVTXAudioRecorderLite> CVTXCarvelle::MakeEngine(double sampleRate, int32 maxSamplesPerBlock)
{
    auto engine = std::make_unique<CVTXAudioRecorderLite>(sampleRate, maxSamplesPerBlock);
    // With the flag set, Prepare builds the block pool for this format and starts the writer, so
    // the engine can record as soon as it is returned.
    engine->Prepare(true);
    return engine;
}

void CVTXCarvelle::SetEngineFormat(double sampleRate, int32 maxSamplesPerBlock)
{
    // A changed rate or block size ends a running recording with "Unspecified Error"; the record
    // is then applied again and the writer waited for.
    m_engine->Setup(sampleRate, maxSamplesPerBlock);
}

void CVTXCarvelle::SetEngineParameter(ParamID id, ParamValue value)
{
    // The engine acts only on the transport id; other ids are ignored there.
    m_engine->SetParameter(static_cast<std::int32_t>(id), value);
}

bool CVTXCarvelle::ProcessAudio(ProcessData& data)
{
    if (data.numInputs <= 0 || !data.inputs)
        return false;
    // With two or more input buses nothing is recorded or passed through, yet the block still
    // counts as handled.
    if (data.numInputs == 1) {
        const AudioBusBuffers& in = data.inputs[0];
        // A missing channel-pointer array is passed as zero channels, so the engine never reads
        // through a null array.
        m_engine->Process(in.channelBuffers32, in.channelBuffers32 ? in.numChannels : 0, data.numSamples);
        // The recording is taken, the audio goes on down the chain.
        PassInputThrough(data);
    }
    return true;
}

void CVTXCarvelle::StateLoaded(bool)
{
    // The loaded flag is not looked at: the record is applied either way.
    m_engine->ApplyState();
}

tresult CVTXCarvelle::setState(IBStream* state)
{
    // Before the engine exists there is no record lock to take.
    if (!m_engine)
        return CVTXPluginProcessor::setState(state);
    tresult result;
    {
        std::lock_guard<std::mutex> lock(m_engine->GetConfigLock());
        result = CVTXPluginProcessor::setState(state);
    }
    // The file is open (or known not to open) before the host goes on.
    if (result == kResultOk)
        m_engine->WaitForWriter();
    return result;
}

tresult CVTXCarvelle::getState(IBStream* state)
{
    if (!m_engine)
        return CVTXPluginProcessor::getState(state);
    std::lock_guard<std::mutex> lock(m_engine->GetConfigLock());
    return CVTXPluginProcessor::getState(state);
}

tresult CVTXCarvelle::HandleConfigMessage(const boost::shared_ptr<CVTXConfigMessage>& message)
{
    if (!message)
        return kResultFalse;
    if (message->GetMessageType() != MessageTypeConfig)
        return kResultOk;
    const int command = message->GetCommand();
    // Only set and update commands sent to the recorder's address are taken; every other message
    // is accepted with kResultOk and dropped.
    if ((command != CmdSet && command != CmdUpdate) || message->GetAddress() != kRecorderConfigAddress)
        return kResultOk;
    // The message may come on the audio thread: the writer does the file work.
    m_engine->ApplyConfigText(command == CmdSet, message->GetConfigText());
    return kResultOk;
}

// ------------------------------------------------------------ controller

VTXParameterTable CVTXCarvelleEditController::BuildParameters()
{
    // Steps as the single-precision values they were given in.
    const double timeStep = static_cast<double>(0.001f);
    const double meterStep = static_cast<double>(0.1f);
    VTXParameterTable table;
    InsertParameter(table, CVTXPluginParameter(kRecorderTransportId, "Transport", {"Stopped", "Paused", "Recording"}, 0,
                                               2, 1, 0, kCurveList, false, 1, true));
    InsertParameter(table, CVTXPluginParameter(kRecorderElapsedId, "Elapsed Time", "s", 0, kTimeMaximum, timeStep, 0,
                                               kCurveLinear, false, 1, true));
    InsertParameter(table, CVTXPluginParameter(kRecorderRemainingId, "Remaining Time", "s", 0, kTimeMaximum, timeStep,
                                               0, kCurveLinear, false, 1, true));
    InsertParameter(table, CVTXPluginParameter(kRecorderWritingErrorId, "Writing Error",
                                               {"No Error", "Disc Full", "Disc Disconnected", "Unspecified Error"}, 0,
                                               3, 1, 0, kCurveInteger, true, 1, false));
    // One meter per possible channel, ids 4 to 11, all sharing one name; with the four above this
    // makes twelve parameters.
    for (std::int32_t id = kRecorderFirstMeterId; id < kRecorderFirstMeterId + kRecorderMaxChannels; ++id)
        InsertParameter(table, CVTXPluginParameter(id, "Level Meter #0", "dB", -120, 120, meterStep, -120,
                                                   kCurveLinear, true, 2, true));
    return table;
}

CVTXCarvelleEditController::CVTXCarvelleEditController()
    : CVTXRecordController<CVTXAudioRecorderLiteCfg>(BuildParameters(), true)
{
}

void CVTXCarvelleEditController::DeclareUnits()
{
    AddUnit(1, "Transport");
    AddUnit(2, "Level Meters");
}

}  // namespace Veltrix
