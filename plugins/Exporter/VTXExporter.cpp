/*
 * Connects the host to the export engine. Host lifecycle calls, set-up, parameters and audio
 * blocks are passed to the engine. ProcessAudio feeds it the single input bus and passes the audio
 * on unchanged. Job messages are loaded into a copy and applied only after the engine is quiesced,
 * then Prepare runs and the whole job is sent back. An end-of-export message becomes a FinishFiles
 * call and is answered with its "Year". The controller is built from the same parameter table as
 * the engine.
 */
#include "VTXExporter.h"

#include <boost/make_shared.hpp>

#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXDictionary.h"
#include "VTXEventTypes.h"
#include "VTXPluginFactory.h"

namespace Veltrix {

using namespace vst3;

// -------------------------------------------------------------- processor

CVTXExporter::CVTXExporter()
{
    // The processor names its controller by the library's class id.
    SetControllerClass(kVTXExporterLibrary.controllerCid);
}

tresult CVTXExporter::initialize(FUnknown* context)
{
    // Until the host's set-up arrives, the engine is built for 44100 Hz and 512-frame blocks.
    return InitializeEngine(context, kVTXExporterLibrary, kInitialRate, kInitialBlock, true, true);
}

std::unique_ptr<CVTXAudioExporter> CVTXExporter::MakeEngine(double sampleRate, int32 maxSamplesPerBlock)
{
    return std::make_unique<CVTXAudioExporter>(sampleRate, maxSamplesPerBlock);
}

tresult CVTXExporter::terminate()
{
    return CVTXAudioEffect::terminate();
}

void CVTXExporter::SetEngineFormat(double sampleRate, int32 maxSamplesPerBlock)
{
    // A new rate or block size ends a live run inside the engine; the next start reopens the
    // files.
    m_engine->SetProcessing(sampleRate, maxSamplesPerBlock);
}

void CVTXExporter::SetEngineParameter(ParamID id, ParamValue value)
{
    // Parameter ids go through unchanged, and values stay normalised.
    m_engine->SetParameter(static_cast<std::int32_t>(id), value);
}

bool CVTXExporter::ProcessAudio(ProcessData& data)
{
    if (data.numOutputs <= 0 || !data.outputs)
        return false;
    if (data.numInputs == 1 && data.inputs && data.numOutputs == 1) {
        const AudioBusBuffers& in = data.inputs[0];
        const AudioBusBuffers& out = data.outputs[0];
        // A null channel array is passed with 0 channels, so the engine never reads channels that
        // don't exist.
        m_engine->Process(in.channelBuffers32, out.channelBuffers32, in.channelBuffers32 ? in.numChannels : 0,
                          data.numSamples);
        // The export is taken, the audio goes on down the chain.
        PassInputThrough(data);
    }
    return true;
}

tresult CVTXExporter::setState(IBStream* state)
{
    // The writer drains and stops before the base class replaces the job record it reads.
    if (m_engine)
        m_engine->Quiesce();
    return CVTXPluginProcessor::setState(state);
}

void CVTXExporter::SendConfigToHost()
{
    SendMessage(boost::make_shared<CVTXConfigMessage>("", "", kExporterJobAddress, "", CmdSet,
                                                      CVTXSerializablePtr(m_engine->GetCfg())));
}

tresult CVTXExporter::HandleConfigMessage(const boost::shared_ptr<CVTXConfigMessage>& message)
{
    if (!message || !m_engine)
        return kResultOk;
    const int command = message->GetCommand();
    const std::string& address = message->GetAddress();
    if (command == CmdSet || command == CmdUpdate) {
        if (address == kExporterJobAddress) {
            // Loaded into a copy first: a text that does not load changes nothing.
            CVTXAudioExporterCfg job;
            // The load starts from the current job rather than from an empty record.
            job = *m_engine->GetCfg();
            if (job.getDictionary()->LoadFromOutsideString(message->GetConfigText()) == 0) {
                // A status of 0 means the text loaded; only then is the writer quieted, the job
                // swapped and prepared.
                m_engine->Quiesce();
                *m_engine->GetCfg() = job;
                m_engine->Prepare();
                SendConfigToHost();
            }
        } else if (address == kExporterFinishAddress) {
            CVTXAudioTrackCfg end;
            end.setDefaults();
            VTXLong code = 0;
            const CVTXAudioMarkersCfg* markers = nullptr;
            // If the text fails to load, the code stays 0 and markers stay null, so the export
            // still ends but without tags (tags need 1970).
            if (end.getDictionary()->LoadFromOutsideString(message->GetConfigText()) == 0) {
                code = end.year;
                markers = &end.Markers();
            }
            m_engine->FinishFiles(code, markers);
            auto reply = boost::make_shared<CVTXAudioTrackCfg>();
            // After a failed load this answers with the default "Year" set above.
            reply->year = end.year;
            // Only "Year": the empty markers child is not part of the answer.
            reply->getDictionary()->RemoveAttribute("Markers");
            SendMessage(boost::make_shared<CVTXConfigMessage>("", "", kExporterFinishAddress, "", CmdSet,
                                                              CVTXSerializablePtr(reply)));
        }
    }
    // A query is answered with the whole job and changes nothing.
    if (command == CmdQuery && address == kExporterJobAddress)
        SendConfigToHost();
    return kResultOk;
}

// ------------------------------------------------------------- controller

CVTXExporterEditController::CVTXExporterEditController() : CVTXPluginController(CVTXAudioExporter::BuildParameters())
{
}

// The exporter declares one unit, numbered 1.
void CVTXExporterEditController::DeclareUnits()
{
    // Every parameter names unit 1.
    AddUnit(1, "Exporter");
}

}  // namespace Veltrix
