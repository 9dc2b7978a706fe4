/*
 * Processor of the streaming plug-in. It queues each block's input audio into its engine, passes
 * the audio on unchanged, and turns the engine's reports into output parameter points, folding
 * many new-data reports into one toggle. Messages from the peer either change the engine's
 * configuration, connect or disconnect it, or ask for the configuration, the project status or the
 * engine's pending reports. Each answer goes back as its own message through the sender. The
 * configuration is read and saved under the engine's config lock, and both the saved state and the
 * configuration answer leave out the token.
 */
#include "VTXStreamer.h"

#include <mutex>

#include <boost/make_shared.hpp>

#include "VTXDictionary.h"
#include "VTXEventTypes.h"
#include "VTXPluginFactory.h"

namespace Veltrix {

using namespace vst3;

namespace {

// These are compared for exact equality with a message's address in HandleConfigMessage.
constexpr char kConfigAddress[] = "<dict></dict>";
constexpr char kConnectAddress[] = "ConnectByMessage";
constexpr char kDisconnectAddress[] = "DisconnectByMessage";
constexpr char kProjectStatusAddress[] = "StrmBeeyProjStatusUpd";
constexpr char kNewsAddress[] = "WhatIsNew";

// Where the main program files a report, by its code; none: not for it.
const char* NewsAddress(VTXLong code)
{
    // Example: code 105 matches no range, so SendNews drops such a report.
    if (code >= 100 && code <= 104)
        return "ProblemMessage";
    if (code >= 106 && code <= 109)
        return "TransStreamMessage";
    if (code >= 110 && code <= 112)
        return "UploadStreamMessage";
    if (code == 113)
        return "GeneralLogMessage";
    return nullptr;
}

}  // namespace

// ------------------------------------------------------------- processor

CVTXStreamer::CVTXStreamer()
{
    // Names the edit controller class that goes with this processor.
    SetControllerClass(kVTXStreamerLibrary.controllerCid);
}

CVTXStreamer::~CVTXStreamer()
{
    // The engine goes first; the base destructor's own DestroyMessageSender then finds no sender
    // left.
    m_engine.reset();
    DestroyMessageSender();
}

tresult CVTXStreamer::initialize(FUnknown* context)
{
    // This way the first new-data toggle after initialize reports 1.0.
    m_newDataSent = 0.0;
    return InitializeEngine(context, kVTXStreamerLibrary, kInitialRate, kInitialBlock, true, true);
}

std::unique_ptr<CVTXAudioStreamer> CVTXStreamer::MakeEngine(double sampleRate, int32 maxSamplesPerBlock)
{
    return std::make_unique<CVTXAudioStreamer>(sampleRate, maxSamplesPerBlock);
}

tresult CVTXStreamer::terminate()
{
    return CVTXAudioEffect::terminate();
}

void CVTXStreamer::SetEngineFormat(double sampleRate, int32 maxSamplesPerBlock)
{
    m_engine->SetAudioFormat(sampleRate, maxSamplesPerBlock);
}

void CVTXStreamer::SetEngineParameter(ParamID id, ParamValue value)
{
    // The host's own value of the indicator is what the next toggle must differ from.
    if (id == kStreamerParamNewData)
        m_newDataSent = value;
    m_engine->SetParameter(id, value);
}

bool CVTXStreamer::ProcessAudio(ProcessData& data)
{
    // False ends the block without reports, and process then silences all output channels.
    if (data.numOutputs <= 0 || !data.outputs)
        return false;
    // Only the one-in, one-out layout is streamed; other layouts write nothing, so every output
    // channel is silenced.
    if (data.numInputs == 1 && data.inputs && data.numOutputs == 1) {
        const AudioBusBuffers& in = data.inputs[0];
        const AudioBusBuffers& out = data.outputs[0];
        // With no input buffers the engine is told 0 channels.
        m_engine->QueueInputAudio(in.channelBuffers32, out.channelBuffers32, in.channelBuffers32 ? in.numChannels : 0,
                                  data.numSamples);
        // The stream is taken, the audio goes on down the chain.
        PassInputThrough(data);
    }
    return true;
}

void CVTXStreamer::DrainReports(IParameterChanges& out)
{
    CVTXReportQueue& reports = m_engine->GetOutputParameterQueue();
    // Bounded, as in the base: what producers add meanwhile goes with the next block.
    std::size_t budget = reports.Capacity();
    std::int32_t id = 0;
    double value = 0;
    bool newData = false;
    // Every new-data report in the drained batch collapses into one point; their values are
    // ignored.
    while (budget-- > 0 && reports.Pop(id, value)) {
        if (id == static_cast<std::int32_t>(kStreamerParamNewData))
            newData = true;
        else
            AddReportPoint(out, static_cast<ParamID>(id), value);
    }
    if (newData) {
        // Example: if 1.0 was last sent, or last set by the host, this block reports 0.0, so the
        // host sees a change either way.
        m_newDataSent = m_newDataSent >= 0.5 ? 0.0 : 1.0;
        AddReportPoint(out, kStreamerParamNewData, m_newDataSent);
    }
}

tresult CVTXStreamer::setState(IBStream* state)
{
    // Replaces the base's setState: the engine's config record is loaded directly and StateLoaded
    // is not called.
    if (!state || !m_engine)
        return kResultFalse;
    const std::string text = VTXReadStreamText(state);
    // An empty stream keeps the configuration and is accepted.
    if (text.empty())
        return kResultOk;
    {
        // Check and load run under one hold of the config lock, so another holder of the lock
        // never finds the record half loaded or reset to defaults.
        std::lock_guard<std::mutex> lock(m_engine->GetConfigLock());
        CVTXAudioStreamerCfg& record = *m_engine->GetConfig();
        // A text that does not load is refused; the record stays as it was.
        if (!VTXStateTextLoads(record, text))
            return kResultFalse;
        record.setDefaults();
        record.getDictionary()->LoadFromOutsideString(text);
    }
    m_engine->UpdateEnabled();
    return kResultOk;
}

tresult CVTXStreamer::getState(IBStream* state)
{
    if (!state || !m_engine)
        return kResultFalse;
    std::string text;
    {
        // Saved with the session: the token stays out.
        std::lock_guard<std::mutex> lock(m_engine->GetConfigLock());
        if (m_engine->GetConfig()->SaveToStringWithoutToken(text) != 0)
            return kResultFalse;
    }
    return state->write(text.data(), static_cast<int32>(text.size()), nullptr);
}

tresult CVTXStreamer::HandleConfigMessage(const boost::shared_ptr<CVTXConfigMessage>& message)
{
    if (!message || !m_engine)
        return kResultFalse;
    // Messages that are not configuration are taken without effect.
    if (message->GetMessageType() != MessageTypeConfig)
        return kResultOk;
    const int command = message->GetCommand();
    const std::string& address = message->GetAddress();

    if (command == CmdSet || command == CmdUpdate) {
        if (address == kConfigAddress) {
            // CmdSet passes true and CmdUpdate false; only a result of 0 answers with the new
            // configuration.
            if (m_engine->ApplyConfigText(command == CmdSet, message->GetConfigText()) == 0)
                SendConfigToHost();
        } else if (address == kDisconnectAddress) {
            m_engine->Disconnect();
        } else if (address == kConnectAddress) {
            CVTXAudioStreamerCommunicationMsg connect;
            connect.setDefaults();
            connect.getDictionary()->LoadFromOutsideString(message->GetConfigText());
            // The folder is the first string of the connect message's list; an empty first string
            // counts as none.
            bool haveFolder = !connect.messages.empty() && !connect.messages.front().empty();
            if (haveFolder) {
                m_engine->SetWorkFolder(connect.messages.front());
            } else {
                // No folder given: the one the record already names is used;
                // without one the stream file would land in the process's
                // current folder, so nothing is connected.
                std::lock_guard<std::mutex> lock(m_engine->GetConfigLock());
                haveFolder = !m_engine->GetConfig()->workFolder.empty();
            }
            if (haveFolder)
                m_engine->Connect();
        }
    }

    if (command == CmdQuery) {
        if (address == kConfigAddress) {
            SendConfigToHost();
        } else if (address == kProjectStatusAddress) {
            const CVTXAudioStreamer::SProjectStatus status = m_engine->GetProjectStatus();
            SendProjectStatus(status.created, status.httpStatus);
        } else if (address == kNewsAddress) {
            // One step under the engine's lock; what comes in during the
            // answers waits for the next question.
            CVTXStreamerMessageQueue reports;
            m_engine->TakeHostMessages(reports);
            SendNews(reports);
        }
    }
    return kResultOk;
}

void CVTXStreamer::SendNews(CVTXStreamerMessageQueue& reports)
{
    // Drains the local copy fully. A null report, or one whose code has no address, is dropped;
    // the rest go out one message each.
    while (!reports.empty()) {
        CVTXStreamerMessagePtr report = reports.front();
        reports.pop_front();
        const char* address = report ? NewsAddress(report->iCode1) : nullptr;
        if (!address)
            continue;
        SendMessage(boost::make_shared<CVTXConfigMessage>(kGUIConnection, "", address, "", CmdSet,
                                                          CVTXSerializablePtr(report)));
    }
}

void CVTXStreamer::SendConfigToHost()
{
    // A copy without the token: the answer travels to the program's GUI.
    const boost::shared_ptr<CVTXAudioStreamerCfg> record = m_engine->GetConfigWithoutToken();
    SendMessage(boost::make_shared<CVTXConfigMessage>("", "", kConfigAddress, "", CmdSet, CVTXSerializablePtr(record)));
}

void CVTXStreamer::SendProjectStatus(bool projectCreated, std::int32_t httpStatus)
{
    auto status = boost::make_shared<CVTXAudioStreamerCommunicationMsg>();
    // Example: a created project with HTTP status 200 sends codes 1 and 200.
    status->iCode1 = projectCreated ? 1 : 0;
    status->iCode2 = httpStatus;
    {
        std::lock_guard<std::mutex> lock(m_engine->GetConfigLock());
        const CVTXAudioStreamerCfg& record = *m_engine->GetConfig();
        // Server address, then port, then each project id, so two project ids give four strings.
        status->messages.reserve(2 + record.projectIds.size());
        status->messages.push_back(record.serverAddress);
        status->messages.push_back(record.serverPort);
        status->messages.insert(status->messages.end(), record.projectIds.begin(), record.projectIds.end());
    }
    SendMessage(boost::make_shared<CVTXConfigMessage>(kGUIConnection, "", kProjectStatusAddress, "", CmdSet,
                                                      CVTXSerializablePtr(status)));
}

// ------------------------------------------------------------ controller

VTXParameterTable CVTXStreamerEditController::BuildParameters()
{
    return BuildStreamerParameters();
}

// The parameter table is built first and handed to the base constructor.
CVTXStreamerEditController::CVTXStreamerEditController() : CVTXPluginController(BuildParameters()) {}

}  // namespace Veltrix
