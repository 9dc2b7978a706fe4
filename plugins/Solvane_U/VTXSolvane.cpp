#include "VTXSolvane.h"

#include <new>

#include <boost/make_shared.hpp>

#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXDictionary.h"
#include "VTXEventTypes.h"
#include "VTXPluginFactory.h"
#include "VTXSolvaneParameters.h"

namespace Veltrix {

using namespace vst3;

// -------------------------------------------------------------- processor

CVTXSolvane::CVTXSolvane()
{
    SetControllerClass(kVTXSolvaneLibrary.controllerCid);
}

tresult CVTXSolvane::initialize(FUnknown* context)
{
    const tresult result = CVTXAudioEffect::initialize(context);
    if (result != kResultOk)
        return result;
    m_processSetup.maxSamplesPerBlock = kInitialBlock;
    m_processSetup.sampleRate = kInitialRate;
    m_engine.reset();
    m_engine.reset(new CVTXAudioPlayerLite(kInitialRate, kInitialBlock));
    m_engine->Prepare();
    CreateMessageSender();
    AddAudioOutput(kVTXSolvaneLibrary.outputBus, kVTXSolvaneLibrary.arrangement);
    return kResultOk;
}

tresult CVTXSolvane::terminate()
{
    m_engine.reset();
    DestroyMessageSender();
    return CVTXAudioEffect::terminate();
}

void CVTXSolvane::SetEngineFormat(double sampleRate, int32 maxSamplesPerBlock)
{
    m_engine->Setup(sampleRate, maxSamplesPerBlock);
}

void CVTXSolvane::SetEngineParameter(ParamID id, ParamValue value)
{
    m_engine->SetParameter(static_cast<std::int32_t>(id), value);
}

bool CVTXSolvane::ProcessAudio(ProcessData& data)
{
    if (data.numOutputs == 0 || !data.outputs)
        return false;
    if (data.numOutputs == 1)
        m_engine->Process(data.outputs[0].channelBuffers32, data.numSamples, data.outputs[0].numChannels);
    return true;
}

void CVTXSolvane::StateLoaded(bool)
{
    m_engine->ApplyState();
}

void CVTXSolvane::SendTrackConfig()
{
    CVTXSerializablePtr track = m_engine->GetConfig()->audioTrack;
    boost::shared_ptr<CVTXConfigMessage> answer(new (std::nothrow)
                                                    CVTXConfigMessage("", "", kSolvaneTrackAddress, "", CmdSet, track));
    if (!answer)
        return;
    SendMessage(answer);
}

tresult CVTXSolvane::HandleConfigMessage(const boost::shared_ptr<CVTXConfigMessage>& message)
{
    if (!message || message->GetMessageType() != MessageTypeConfig)
        return kResultFalse;
    const std::string& address = message->GetAddress();
    const int command = message->GetCommand();
    if (command == CmdSet || command == CmdUpdate) {
        if (address == kSolvaneTrackAddress) {
            CVTXAudioTrackCfg& track = m_engine->GetConfig()->AudioTrack();
            track.Markers().markers.clear();
            if (track.getDictionary()->LoadFromString(message->GetConfigText()) == 0) {
                m_engine->LoadTrack();
                SendTrackConfig();
            }
        } else if (address == kSolvaneOfflineRenderAddress) {
            CVTXAudioMarkerCfg marker;
            if (marker.getDictionary()->LoadFromString(message->GetConfigText()) == 0)
                m_engine->SetOfflineRender(marker.name == "1", marker.time);
        } else if (address == kSolvaneTempoBypassAddress) {
            CVTXAudioMarkerCfg marker;
            if (marker.getDictionary()->LoadFromString(message->GetConfigText()) == 0)
                m_engine->SetTempoBypass(marker.time > 0.5);
        }
    }
    if (command == CmdQuery && address == kSolvaneTrackAddress)
        SendTrackConfig();
    return kResultOk;
}

// ------------------------------------------------------------- controller

CVTXSolvaneEditController::CVTXSolvaneEditController() : CVTXPluginController(BuildSolvaneParameters()) {}

void CVTXSolvaneEditController::DeclareUnits()
{
    AddUnit(1, "Transport");
    AddUnit(2, "Loop");
    AddUnit(3, "Level Meters");
}

void CVTXSolvaneEditController::CreateStateRecord()
{
    m_state.reset(new CVTXAudioPlayerLiteCfg());
}

tresult CVTXSolvaneEditController::setState(IBStream* state)
{
    if (!state || !m_state)
        return kResultFalse;
    const std::string text = VTXReadStreamText(state);
    return m_state->getDictionary()->LoadFromString(text) == 0 ? kResultOk : kResultFalse;
}

tresult CVTXSolvaneEditController::getState(IBStream* state)
{
    if (!state || !m_state)
        return kResultFalse;
    std::string text;
    if (m_state->getDictionary()->SaveToString(text) != 0)
        return kResultFalse;
    return state->write(text.data(), static_cast<int32>(text.size()), nullptr);
}

// ---------------------------------------------------------------- library

namespace {

FUnknown* CreateProcessor()
{
    auto* p = new (std::nothrow) CVTXSolvane;
    return p ? static_cast<IAudioProcessor*>(p) : nullptr;
}

FUnknown* CreateController()
{
    auto* c = new (std::nothrow) CVTXSolvaneEditController;
    return c ? static_cast<IEditController*>(c) : nullptr;
}

}  // namespace

}  // namespace Veltrix

const Veltrix::sVTXPluginEntryDesc& Veltrix::VTXPluginEntryDescription()
{
    static const sVTXPluginEntryDesc desc{&kVTXSolvaneLibrary, &CreateProcessor, &CreateController};
    return desc;
}
