/*
 * GUI-side modules registered with the engine controller. Each one receives parameter changes or
 * carried configuration messages from one engine unit and passes them to the widgets it was given:
 * mixer strips, the mini window, transport, markers, session manager, export dialog and main
 * window. The base class keeps each listener's configuration record, where most listeners store
 * the values they receive and read them back for GetParameter. Widget pointers may be null and are
 * checked before use. The function-local ExportRunningFlag is shared by the offline-processor and
 * exporter listeners to decide when an export's end is reported.
 */
#include "VTXGUIListeners.h"

#include <boost/make_shared.hpp>

#include "PlayingRecording/VTXAudioPlayerCfg.h"
#include "PlayingRecording/VTXAudioStreamerCfg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXApplicationCfg.h"
#include "VTXBancoraExportDlg.h"
#include "VTXBancoraMainWnd.h"
#include "VTXBancoraMainWndMini.h"
#include "VTXBancoraMarkerEditDlg.h"
#include "VTXBancoraMarkersControlWdg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraStateCfg.h"
#include "VTXBancoraTrackControlWdg.h"
#include "VTXBancoraTrackScrollWdg.h"
#include "VTXBancoraTransportControlWdg.h"
#include "VTXChainCfg.h"
#include "VTXConfigAddress.h"
#include "VTXDictionary.h"
#include "VTXNetworkCfg.h"
#include "VTXPluginParameter.h"

namespace Veltrix {

namespace {

// The strip of a channel, or null.
CVTXBancoraTrackControlWdg* Strip(const TrackControlMap& strips, int channel)
{
    // The strip stays owned by the map; the raw pointer is valid only while the map holds it.
    const auto found = strips.find(channel);
    return found == strips.end() ? nullptr : found->second.get();
}

// A carried configuration message that the listeners act on: a set with a data text.
boost::shared_ptr<CVTXConfigMessage> CarriedSet(const IVTXMessagePtr& message, std::string& text)
{
    // Anything other than a Set command carrying non-empty text gives null. text is filled only
    // for Set commands.
    auto config = boost::dynamic_pointer_cast<CVTXConfigMessage>(message);
    if (!config || config->GetCommand() != CmdSet)
        return nullptr;
    text = config->GetConfigText();
    return text.empty() ? nullptr : config;
}

// Sends a configuration message to a plug-in, carried in the event the engine passes on to its slot.
void SendCarried(IVTXController& controller, const std::string& sender, const std::string& slot,
                 const std::string& address, int command, CVTXSerializablePtr record)
{
    // The record travels inside a configuration message that is wrapped in an FxConfigMessageSent
    // event on the GUI connection, addressed from `sender` to `slot`.
    IVTXMessagePtr config(new CVTXConfigMessage("", "", address, "", command, record));
    controller.SendMessage(boost::make_shared<CVTXMessageEvent>(kGUIConnection, sender, slot, EventType::FxModuleEvent,
                                                                EventID::FxConfigMessageSent, config),
                           std::vector<std::string>());
}

}  // namespace

bool& ExportRunningFlag()
{
    // Created on first use and shared by every caller for the life of the process.
    static bool running = false;
    return running;
}

// ------------------------------------------------------------------ base

CVTXGUIListener::CVTXGUIListener(boost::shared_ptr<IVTXController> controller, const std::string& address,
                                 const std::string& connectionName)
    : CVTXModule(std::move(controller), address, connectionName)
{
}

CVTXGUIListener::~CVTXGUIListener() { Shutdown(); }

int CVTXGUIListener::Initialize(CVTXSerializablePtr config)
{
    // The record is stored even when null. The result is 1 when the record or the controller is
    // missing.
    SetConfigRecord(config);
    return config && GetController() ? 0 : 1;
}

int CVTXGUIListener::ApplyConfig(CVTXSerializablePtr config)
{
    SetConfigRecord(std::move(config));
    return 0;
}

boost::shared_ptr<CVTXEffectModuleCfg> CVTXGUIListener::EffectRecord() const
{
    // GetConfig is non-const, hence the const_cast. The result is null when the record is not an
    // effect-module configuration.
    return boost::dynamic_pointer_cast<CVTXEffectModuleCfg>(const_cast<CVTXGUIListener*>(this)->GetConfig());
}

boost::shared_ptr<CVTXChainCfg> CVTXGUIListener::ChainRecord() const
{
    return boost::dynamic_pointer_cast<CVTXChainCfg>(const_cast<CVTXGUIListener*>(this)->GetConfig());
}

int CVTXGUIListener::StoreParameterValue(int index, double value)
{
    const auto record = EffectRecord();
    if (!record)
        return 1;
    // A negative index or a missing parameter is ignored, yet still returns 0. Only a missing
    // record returns 1.
    if (index >= 0)
        if (auto parameter = record->GetParameter(static_cast<std::size_t>(index)))
            parameter->value = value;
    return 0;
}

int CVTXGUIListener::ReadParameterValue(int index, double* value)
{
    const auto record = EffectRecord();
    if (!record)
        return 1;
    // *value is left unchanged when the index, pointer or parameter is missing.
    if (index >= 0 && value)
        if (auto parameter = record->GetParameter(static_cast<std::size_t>(index)))
            *value = parameter->value;
    return 0;
}

// ------------------------------------------------------------ chains

CVTXGUIGroupChainListener::CVTXGUIGroupChainListener(boost::shared_ptr<IVTXController> controller,
                                                     const std::string& address, const std::string& connectionName)
    : CVTXGUIListener(std::move(controller), address, connectionName)
{
    AddEventType(EventType::ChainEvent);
}

int CVTXGUIGroupChainListener::OnParameterChange(const std::string&, int index, double value)
{
    // 67..82 are the channel mutes; the solos that follow are not shown.
    if (index < 67 || index > 82)
        return 0;
    const auto chain = ChainRecord();
    // Example: index 70 clears or sets mute entry 3. Entries past the vector's size are ignored.
    const std::size_t entry = static_cast<std::size_t>(index - 67);
    if (chain && entry < chain->channelsMute.size())
        chain->channelsMute[entry] = value != 0.0;  // NaN counts as muted
    return 0;
}

CVTXGUIMixGroupChainListener::CVTXGUIMixGroupChainListener(boost::shared_ptr<IVTXController> controller,
                                                           const std::string& address,
                                                           const std::string& connectionName)
    : CVTXGUIListener(std::move(controller), address, connectionName)
{
    AddEventType(EventType::ChainEvent);
}

CVTXGUIOutputChainListener::CVTXGUIOutputChainListener(boost::shared_ptr<IVTXController> controller,
                                                       const std::string& address, const std::string& connectionName)
    : CVTXGUIListener(std::move(controller), address, connectionName)
{
    AddEventType(EventType::ChainEvent);
}

CVTXGUIOutputChainListener::~CVTXGUIOutputChainListener() { Shutdown(); }

int CVTXGUIOutputChainListener::OnParameterChange(const std::string&, int index, double value)
{
    // Index 99 feeds the master meter, except while m_busy is set. Index 51 stores the first
    // output level in the chain record.
    if (index == 99) {
        if (!m_busy && m_master)
            m_master->SetLevelMeterValue(value);
    } else if (index == 51) {
        const auto chain = ChainRecord();
        if (chain && !chain->outputLevels.empty())
            chain->outputLevels[0] = static_cast<float>(value);
    }
    return 0;
}

CVTXGUIInputChainListener::CVTXGUIInputChainListener(boost::shared_ptr<IVTXController> controller,
                                                     const std::string& address, const std::string& connectionName)
    : CVTXGUIListener(std::move(controller), address, connectionName)
{
    AddEventType(EventType::ChainEvent);
}

CVTXGUIInputChainListener::~CVTXGUIInputChainListener() { Shutdown(); }

int CVTXGUIInputChainListener::OnParameterChange(const std::string&, int index, double value)
{
    if (index < 83 || index > 98)
        return 0;
    // Indices 83..98 map to channels 0..15. The mini window keeps only 0..7, and its channel 0
    // redraws the bar.
    const int channel = index - 83;
    if (auto* strip = Strip(m_strips, channel))
        strip->SetInputMeterLevel(value);
    if (m_mini)
        m_mini->SetMeterValue(channel, static_cast<float>(value));
    return 0;
}

// ------------------------------------------------------------ player

CVTXGUITPListener::CVTXGUITPListener(boost::shared_ptr<IVTXController> controller, const std::string& address,
                                     const std::string& connectionName)
    : CVTXGUIListener(std::move(controller), address, connectionName)
{
    AddEventType(EventType::FxModuleEvent);
}

CVTXGUITPListener::~CVTXGUITPListener()
{
    Shutdown();
    // After shutdown, parameter 0 in the record is set back to 0.
    StoreParameterValue(0, 0.0);
}

int CVTXGUITPListener::OnParameterChange(const std::string& connectionName, int index, double value)
{
    if (index == 0 && GetController()) {
        // The offline processor mutes the live exports while the player plays.
        const bool playing = static_cast<float>(NormalizedToValue(value, 3, 0.0, 2.0)) == 2.0f;
        GetController()->SendParameterChange(
            sParameterChange(kOfflineProcessorAddress, kGUIConnection, GetModuleID(), 5, playing ? 1.0 : 0.0));
    }
    if (m_scroll)
        m_scroll->SetTPParameter(connectionName, index, value);
    if (m_markers)
        m_markers->SetTPParameter(index, value);
    if (m_transport)
        m_transport->SetPlaybackParameter(connectionName, index, value);
    // Widgets are updated first; a missing record then makes the result 1 without undoing those
    // updates.
    return StoreParameterValue(index, value);
}

int CVTXGUITPListener::GetParameter(int index, double* value) { return ReadParameterValue(index, value); }

void CVTXGUITPListener::OnFxConfigMessageSent(IVTXMessagePtr message)
{
    std::string text;
    const auto config = CarriedSet(message, text);
    if (!config || config->GetAddress() != "<dict><dict><key>Track</key></dict></dict>")
        return;
    auto track = boost::make_shared<CVTXAudioTrackCfg>();
    // A track that does not parse stops everything, so markers and session manager keep their old
    // track.
    if (track->getDictionary()->LoadFromString(text) != 0)
        return;
    if (const auto record = EffectRecord()) {
        CVTXAudioPlayerLiteCfg player;
        // The stored state bytes are parsed as player settings, given the new track and saved
        // back. If parsing or saving fails, the state is left as it was, while markers and session
        // manager still receive the track.
        const std::string stateText(record->state.begin(), record->state.end());
        if (player.getDictionary()->LoadFromString(stateText) == 0) {
            player.audioTrack = track;
            std::string written;
            if (player.getDictionary()->SaveToString(written) == 0)
                record->state.assign(written.begin(), written.end());
        }
    }
    if (m_markers)
        m_markers->RefreshMarkerTable(track);
    if (m_sessionManager)
        m_sessionManager->SetTrackCfg(track);
}

// ---------------------------------------------------------- recorder

CVTXGUITRListener::CVTXGUITRListener(boost::shared_ptr<IVTXController> controller, const std::string& address,
                                     const std::string& connectionName)
    : CVTXGUIListener(std::move(controller), address, connectionName)
{
    AddEventType(EventType::FxModuleEvent);
}

CVTXGUITRListener::~CVTXGUITRListener()
{
    Shutdown();
    StoreParameterValue(0, 0.0);
}

// Values go to scroll, transport and markers before the record stores them.
int CVTXGUITRListener::OnParameterChange(const std::string&, int index, double value)
{
    if (m_scroll)
        m_scroll->SetTRParameter(index, value);
    if (m_transport)
        m_transport->SetRecordParameter(index, value);
    if (m_markers)
        m_markers->SetTRParameter(index, value);
    // A recording error reaches the clerk even when the record is missing.
    if (index == 3 && m_mainWindow)
        m_mainWindow->ShowRecordingError(index, value);
    return StoreParameterValue(index, value);
}

int CVTXGUITRListener::GetParameter(int index, double* value) { return ReadParameterValue(index, value); }

// ---------------------------------------------------------- streamer

CVTXGUIStreamerListener::CVTXGUIStreamerListener(boost::shared_ptr<IVTXController> controller,
                                                 const std::string& address, const std::string& connectionName)
    : CVTXGUIListener(std::move(controller), address, connectionName)
{
    AddEventType(EventType::FxModuleEvent);
}

CVTXGUIStreamerListener::~CVTXGUIStreamerListener() { Shutdown(); }

// Sends an empty streamer message to effect module (2, 3) as a Query, with the address naming what
// is asked.
void CVTXGUIStreamerListener::SendQuery(const char* address)
{
    if (GetController())
        SendCarried(*GetController(), GetModuleID(), MakeEffectModuleAddress(2, 3), address, CmdQuery,
                    boost::make_shared<CVTXAudioStreamerCommunicationMsg>());
}

int CVTXGUIStreamerListener::OnParameterChange(const std::string&, int index, double value)
{
    // Index 4 only triggers the query: it is neither forwarded to the main window nor stored.
    if (index == 4) {
        SendQuery("WhatIsNew");
        return 0;
    }
    // Index 1 queries the project status and is then forwarded like any other index. No index is
    // written to the record here.
    if (index == 1)
        SendQuery("StrmBeeyProjStatusUpd");
    if (m_mainWindow)
        m_mainWindow->processBeeySetParameterFromListener(static_cast<std::uint32_t>(index), value);
    return 0;
}

int CVTXGUIStreamerListener::GetParameter(int index, double* value) { return ReadParameterValue(index, value); }

void CVTXGUIStreamerListener::OnFxConfigMessageSent(IVTXMessagePtr message)
{
    std::string text;
    const auto config = CarriedSet(message, text);
    if (!config || !m_mainWindow)
        return;
    const std::string& address = config->GetAddress();
    using Handler = void (CVTXBancoraMainWnd::*)(CVTXAudioStreamerCommunicationMsg&);
    Handler handler = nullptr;
    // The address selects a main-window handler through a member pointer. Unknown addresses are
    // dropped before any parsing.
    if (address == "StrmBeeyProjStatusUpd")
        handler = &CVTXBancoraMainWnd::updateUI2BeeyProjectStatus;
    else if (address == "ProblemMessage")
        handler = &CVTXBancoraMainWnd::IndicateBeeyProblem;
    else if (address == "TransStreamMessage" || address == "UploadStreamMessage" || address == "GeneralLogMessage")
        handler = &CVTXBancoraMainWnd::BeeyMessageReceived;
    if (!handler)
        return;
    CVTXAudioStreamerCommunicationMsg received;
    // Text that fails to parse reaches no handler.
    if (received.getDictionary()->LoadFromString(text) == 0)
        (m_mainWindow->*handler)(received);
}

// --------------------------------------------------- automatic mixers

CVTXGUIFxListener::CVTXGUIFxListener(boost::shared_ptr<IVTXController> controller, const std::string& address,
                                     const std::string& connectionName)
    : CVTXGUIListener(std::move(controller), address, connectionName)
{
    AddEventType(EventType::FxModuleEvent);
}

CVTXGUIFxListener::~CVTXGUIFxListener() { Shutdown(); }

int CVTXGUIFxListener::OnParameterChange(const std::string&, int index, double value)
{
    // A missing record returns 1 before any widget is touched.
    if (StoreParameterValue(index, value) != 0)
        return 1;
    // Module (1, 2): indices 0..7 are strip sliders, 8..15 solos, 24 the master automix and 28..35
    // strip meters. Example: index 30 sets strip 2's meter.
    if (GetName() == MakeEffectModuleAddress(1, 2)) {
        if (index >= 0 && index <= 7) {
            if (auto* strip = Strip(m_strips, index))
                strip->SetSliderValue(value, false);
        } else if (index >= 8 && index <= 15) {
            if (auto* strip = Strip(m_strips, index - 8))
                strip->SetSoloValue(value, true);
        } else if (index == 24) {
            if (m_master)
                m_master->SetAutomixValue(value);
        } else if (index >= 28 && index <= 35) {
            if (auto* strip = Strip(m_strips, index - 28))
                strip->SetLevelMeterValue(value);
        }
    } else if (GetName() == MakeEffectModuleAddress(2, 1)) {
        if (index >= 0 && index <= 7) {
            if (auto* strip = Strip(m_strips, index))
                strip->SetSliderValue(value, false);
        } else if (index >= 16 && index <= 23) {
            if (auto* strip = Strip(m_strips, index - 16))
                strip->SetRoutingValue(value);
        }
    }
    return 0;
}

int CVTXGUIFxListener::GetParameter(int index, double* value) { return ReadParameterValue(index, value); }

// ------------------------------------------------- offline processor

CVTXGUIOfflineProcessorListener::CVTXGUIOfflineProcessorListener(boost::shared_ptr<IVTXController> controller,
                                                                 const std::string& address,
                                                                 const std::string& connectionName)
    : CVTXGUIListener(std::move(controller), address, connectionName)
{
    AddEventType(EventType::OfflineProcessorEventType);
}

CVTXGUIOfflineProcessorListener::~CVTXGUIOfflineProcessorListener() { Shutdown(); }

int CVTXGUIOfflineProcessorListener::OnParameterChange(const std::string&, int index, double value)
{
    // Without the export dialog, nothing is recorded, not even the processing state.
    if (!m_exportDlg)
        return 1;
    const auto record = boost::dynamic_pointer_cast<CVTXOfflineProcessorCfg>(GetConfig());
    switch (index) {
    case 0: {
        const bool processing = value != 0.0;
        const bool wasProcessing = m_processing;
        m_processing = processing;
        if (record)
            record->isProcessing = processing;
        if (m_mainWindow)
            m_mainWindow->SetOfflineProcessingMode(processing);
        // EndOfRender runs only when processing goes from on to exactly 0. Example: 1 then 0 ends
        // the render once; a repeated 0 does nothing.
        if (value == 0.0 && wasProcessing)
            EndOfRender();
        break;
    }
    case 1:
        m_exportDlg->SetProcessingMaxFrames(static_cast<int>(value));
        break;
    case 2:
        m_exportDlg->SetProcessingCurrentFrame(static_cast<int>(value));
        break;
    case 3:
        // An export start sets the shared flag and sends 1 to parameter 1 of modules (2, 0) and
        // (3, 0).
        if (value == 1.0) {
            ExportRunningFlag() = true;
            NotifyNamedParameterChange(MakeEffectModuleAddress(2, 0), 1, 1.0);
            NotifyNamedParameterChange(MakeEffectModuleAddress(3, 0), 1, 1.0);
        }
        break;
    case 4:
        // An error clears the flag and closes the dialog before the main window shows the error.
        ExportRunningFlag() = false;
        m_exportDlg->close();
        if (m_mainWindow)
            m_mainWindow->ShowOfflineExportError(index, value);
        break;
    default:
        break;
    }
    return 0;
}

void CVTXGUIOfflineProcessorListener::EndOfRender()
{
    // Needs m_exportDlg, which OnParameterChange checks before calling here. Parameter 0 of
    // modules (2, 0) and (3, 0) is set back to 0 even when there is no controller.
    m_exportDlg->SetEndExport();
    NotifyNamedParameterChange(MakeEffectModuleAddress(2, 0), 0, 0.0);
    NotifyNamedParameterChange(MakeEffectModuleAddress(3, 0), 0, 0.0);
    if (!GetController())
        return;
    // Tells the player that offline rendering is over.
    auto marker = boost::make_shared<CVTXAudioMarkerCfg>();
    marker->name = "0";
    marker->time = 0.0;
    SendCarried(*GetController(), GetModuleID(), MakeEffectModuleAddress(1, 0), "OFFLINE_RENDER_MSG", CmdUpdate,
                marker);
    // After the player message, a DriverStart event goes to the audio-interface host address.
    GetController()->SendMessage(boost::make_shared<CVTXEvent>(kGUIConnection, GetModuleID(), kASIOHostAddress,
                                                               EventType::AudioInterfaceEvent, EventID::DriverStart),
                                 std::vector<std::string>());
}

int CVTXGUIOfflineProcessorListener::GetParameter(int index, double* value)
{
    const auto record = boost::dynamic_pointer_cast<CVTXOfflineProcessorCfg>(GetConfig());
    // Only index 0 is answered, from the record's processing state. Other indices leave *value
    // untouched and still return 0.
    if (index == 0 && record && value)
        *value = record->isProcessing ? 1.0 : 0.0;
    return 0;
}

// ----------------------------------------------------------- exporter

CVTXGUIExporterFxListener::CVTXGUIExporterFxListener(boost::shared_ptr<IVTXController> controller,
                                                     const std::string& address, const std::string& connectionName)
    : CVTXGUIListener(std::move(controller), address, connectionName)
{
    AddEventType(EventType::FxModuleEvent);
}

CVTXGUIExporterFxListener::~CVTXGUIExporterFxListener() { Shutdown(); }

int CVTXGUIExporterFxListener::OnParameterChange(const std::string&, int index, double value)
{
    // The multi-mono exporter ignores parameters and reacts only to its finish message.
    if (m_multiMono)
        return 0;
    if (index == 2) {
        const bool finished = value == 1.0;
        // A finish is reported when the value is 1 and either an export is running or the previous
        // value was not a finish. Example: 1, 1 with the flag clear reports only the first.
        const bool report = finished && (ExportRunningFlag() || !m_filesFinished);
        m_filesFinished = finished;
        if (report) {
            ExportRunningFlag() = false;
            if (m_mainWindow)
                m_mainWindow->OnLiveExportFinished();
        }
    } else if (index == 4) {
        // An exporter error sets the offline processor's parameter 0 to 0, closes the dialog and
        // shows the error.
        NotifyNamedParameterChange(kOfflineProcessorAddress, 0, 0.0);
        if (m_exportDlg)
            m_exportDlg->close();
        if (m_mainWindow)
            m_mainWindow->ShowLiveExportError(index, value);
    }
    return 0;
}

int CVTXGUIExporterFxListener::GetParameter(int index, double* value) { return ReadParameterValue(index, value); }

void CVTXGUIExporterFxListener::OnFxConfigMessageSent(IVTXMessagePtr message)
{
    std::string text;
    const auto config = CarriedSet(message, text);
    if (!config)
        return;
    if (m_multiMono) {
        // Only FinishExpFiles matters here, and it completes the multi-mono export in the session
        // manager.
        if (config->GetAddress() == "FinishExpFiles" && m_mainWindow && m_mainWindow->GetSessionManager())
            m_mainWindow->GetSessionManager()->MultiMonoFinishDone();
        return;
    }
    if (config->GetAddress() == kWholeConfigAddress) {
        // The whole configuration text replaces the stored state bytes.
        if (const auto record = EffectRecord())
            record->state.assign(text.begin(), text.end());
    } else if (config->GetAddress() == "FinishExpFiles") {
        if (m_mainWindow && m_mainWindow->GetSessionManager())
            m_mainWindow->GetSessionManager()->RealTimeFinishDone(true);
    }
}

// -------------------------------------------------- application state

CVTXGUIApplicationStateListener::CVTXGUIApplicationStateListener(boost::shared_ptr<IVTXController> controller,
                                                                 const std::string& address,
                                                                 const std::string& connectionName)
    : CVTXGUIListener(std::move(controller), address, connectionName)
{
}

CVTXGUIApplicationStateListener::~CVTXGUIApplicationStateListener() { Shutdown(); }

int CVTXGUIApplicationStateListener::Initialize(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    // An empty state is filled with default settings serialised into the record. This Initialize
    // always returns 0.
    if (auto state = boost::dynamic_pointer_cast<CVTXStateCfg>(config); state && state->state.empty()) {
        CVTXBancoraStateCfg defaults;
        defaults.setDefaults();
        StoreBancoraState(defaults, *state);
    }
    return 0;
}

int CVTXGUIApplicationStateListener::ApplyConfig(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    const auto stored = boost::dynamic_pointer_cast<CVTXStateCfg>(config);
    if (!stored)
        return 0;
    CVTXBancoraStateCfg settings;
    const std::string text(stored->state.begin(), stored->state.end());
    // Empty or unparsable state leaves every widget unchanged.
    if (text.empty() || settings.getDictionary()->LoadFromString(text) != 0)
        return 0;
    if (m_transport) {
        m_transport->SetDiskSpaceWarningThr(static_cast<int>(settings.diskSpaceWarningThresholdSecs));
        m_transport->EnableDiskSpaceWarning(bool(settings.diskSpaceWarningEnable));
        m_transport->SetPlayerBackOnPauseSec(static_cast<int>(settings.playerPauseBackSec));
    }
    // Each non-null strip gets the no-signal warning switch, its time threshold and its level
    // threshold.
    for (auto& entry : m_strips)
        if (entry.second)
            entry.second->SetNoSignalThresholds(bool(settings.noSignalWarningEnable),
                                                static_cast<int>(settings.noSignalWarningThresholdSecs),
                                                settings.noSignalWarningThresholdLevel);
    return 0;
}

}  // namespace Veltrix
