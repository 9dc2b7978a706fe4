/*
 * Connects the playback engine to the plug-in host. The processor creates and prepares the engine,
 * passes format, parameter and state changes to it, and renders it into the single output bus. It
 * also trades the track record with the controller through configuration messages, which are told
 * apart by their address strings. A successful load at the track address reloads the engine's
 * track and sends the resulting record back.
 */
#include "VTXSolvane.h"

#include <algorithm>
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
    return InitializeEngine(context, kVTXSolvaneLibrary, kInitialRate, kInitialBlock, false, true);
}

std::unique_ptr<CVTXAudioPlayerLite> CVTXSolvane::MakeEngine(double sampleRate, int32 maxSamplesPerBlock)
{
    // Prepare runs here, before the engine goes back to the caller, so the engine is handed over
    // already prepared.
    std::unique_ptr<CVTXAudioPlayerLite> engine(new CVTXAudioPlayerLite(sampleRate, maxSamplesPerBlock));
    engine->Prepare();
    return engine;
}

bool CVTXSolvane::AcceptsFormat(double sampleRate, int32 maxSamplesPerBlock) const
{
    // Rates above kMaxRate are refused even when the base class would accept them.
    return CVTXEngineProcessor::AcceptsFormat(sampleRate, maxSamplesPerBlock) && sampleRate <= kMaxRate;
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
    // Audio is written only when there is exactly one output bus with 32-bit buffers and a
    // nonempty block; any other layout still returns true, with nothing written.
    if (data.numOutputs == 1 && data.outputs[0].channelBuffers32 && data.numSamples > 0) {
        // The player writes only what it plays: silence first, so a stopped
        // player or a short block leaves zeros, not the host's old values.
        AudioBusBuffers& out = data.outputs[0];
        for (int32 c = 0; c < out.numChannels; ++c)
            if (out.channelBuffers32[c])
                std::fill(out.channelBuffers32[c], out.channelBuffers32[c] + data.numSamples, 0.0f);
        m_engine->Process(out.channelBuffers32, data.numSamples, out.numChannels);
        m_outputChannelsWritten = out.numChannels;
    }
    return true;
}

void CVTXSolvane::StateLoaded(bool)
{
    m_engine->ApplyState();
}

void CVTXSolvane::SendTrackConfig()
{
    CVTXSerializablePtr track = m_engine->GetConfig()->audioTrack;
    // Allocated with nothrow new, so if allocation fails the message is simply not sent.
    boost::shared_ptr<CVTXConfigMessage> answer(new (std::nothrow)
                                                    CVTXConfigMessage("", "", kSolvaneTrackAddress, "", CmdSet, track));
    if (!answer)
        return;
    SendMessage(answer);
}

tresult CVTXSolvane::HandleConfigMessage(const boost::shared_ptr<CVTXConfigMessage>& message)
{
    // Anything but a configuration message gets kResultFalse; every configuration message gets
    // kResultOk, whatever its address or command.
    if (!message || message->GetMessageType() != MessageTypeConfig)
        return kResultFalse;
    const std::string& address = message->GetAddress();
    const int command = message->GetCommand();
    if (command == CmdSet || command == CmdUpdate) {
        if (address == kSolvaneTrackAddress) {
            CVTXAudioTrackCfg& track = m_engine->GetConfig()->AudioTrack();
            // The markers are emptied before the load, whatever its outcome; the engine reloads
            // its track and the record is sent back only when the load returns 0.
            track.Markers().markers.clear();
            if (track.getDictionary()->LoadFromOutsideString(message->GetConfigText()) == 0) {
                m_engine->LoadTrack();
                SendTrackConfig();
            }
        } else if (address == kSolvaneOfflineRenderAddress) {
            // A marker record carries this message: a name of "1" turns offline rendering on, and
            // the marker's time is passed along with it.
            CVTXAudioMarkerCfg marker;
            if (marker.getDictionary()->LoadFromOutsideString(message->GetConfigText()) == 0)
                m_engine->SetOfflineRender(marker.name == "1", marker.time);
        } else if (address == kSolvaneTempoBypassAddress) {
            // Here the marker's time is read as a flag, and any value above 0.5 turns the tempo
            // bypass on.
            CVTXAudioMarkerCfg marker;
            if (marker.getDictionary()->LoadFromOutsideString(message->GetConfigText()) == 0)
                m_engine->SetTempoBypass(marker.time > 0.5);
        }
    }
    // A query at the track address is answered with the current record and changes nothing.
    if (command == CmdQuery && address == kSolvaneTrackAddress)
        SendTrackConfig();
    return kResultOk;
}

// ------------------------------------------------------------- controller

CVTXSolvaneEditController::CVTXSolvaneEditController()
    : CVTXRecordController<CVTXAudioPlayerLiteCfg>(BuildSolvaneParameters(), false)
{
}

void CVTXSolvaneEditController::DeclareUnits()
{
    AddUnit(1, "Transport");
    AddUnit(2, "Loop");
    AddUnit(3, "Level Meters");
}

}  // namespace Veltrix

const Veltrix::sVTXPluginEntryDesc& Veltrix::VTXPluginEntryDescription()
{
    // Built once, on the first call; later calls return the same description.
    static const sVTXPluginEntryDesc desc =
        VTXMakePluginEntry<CVTXSolvane, CVTXSolvaneEditController>(kVTXSolvaneLibrary);
    return desc;
}
