// Creating a session from the new-session properties and opening a stored
// session folder again.

#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

#include <cmath>
#include <set>

#include "PlayingRecording/VTXAudioExporterCfg.h"
#include "PlayingRecording/VTXAudioPlayerCfg.h"
#include "PlayingRecording/VTXAudioRecorderCfg.h"
#include "PlayingRecording/VTXAudioStreamerCfg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraSessionText.h"
#include "VTXBancoraStateCfg.h"
#include "VTXChainCfg.h"
#include "VTXColorCfg.h"
#include "VTXConfigAddress.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXEventTypes.h"
#include "VTXMessage.h"
#include "VTXPluginParameter.h"
#include "VTXProgramCfg.h"
#include "VTXSignalsTranscriptionCfg.h"

namespace Veltrix {

namespace {

// Upper bound on channels per chain. CheckSessionProgramLayout rejects programs above it, and
// CreateSession clamps the setup's channel count to it.
constexpr int kMaxChannels = 8;

using sessiontext::FromStd;
using sessiontext::ToStd;
using sessiontext::Tr;

// Wraps one value into a parameter change from the GUI connection at the given module address.
// Without a host nothing is sent.
void Send(const CVTXHostControllerPtr& host, const std::string& sender, const std::string& address, VTXLong index,
          double value)
{
    if (host)
        host->SendParameterChange(sParameterChange(address, kGUIConnection, sender, index, value));
}

// An indeterminate tribool converts to false, so only a definite true counts.
bool IsTrue(boost::logic::tribool value) { return bool(value); }

// Keys 0 to 4 and no other.
bool HasFiveChains(const VTXLongToObjectMap& map, bool exactly)
{
    // A key whose pointer is null counts as missing. With `exactly` false, further keys beyond 4
    // are allowed; with it true, a map of keys 0 to 5 fails on size 6.
    for (VTXLong k = 0; k < 5; ++k) {
        const auto it = map.find(k);
        if (it == map.end() || !it->second)
            return false;
    }
    return !exactly || map.size() == 5;
}

// Only appends default colours until the list has `count` entries. A longer list keeps its
// surplus.
void FillColors(CVTXChainCfg& chain, std::size_t count)
{
    while (chain.channelColors.size() < count) {
        boost::shared_ptr<CVTXColorCfg> color(new CVTXColorCfg());
        color->setDefaults();
        chain.channelColors.push_back(color);
    }
}

// The state bytes of slot c/e loaded into `record`; false without the slot
// or with bytes the record cannot read.
bool LoadSlotState(const CVTXProgramCfg& program, VTXLong c, VTXLong e, CVTXSerializableClass& record,
                   boost::shared_ptr<CVTXEffectModuleCfg>& effect)
{
    const auto content = program.ChainContents().GetContent(c);
    effect = content ? content->GetEffect(e) : boost::shared_ptr<CVTXEffectModuleCfg>();
    // LoadFromString returning 0 is taken as success. `effect` is set even when the load fails,
    // and callers reuse that one pointer across slots.
    return effect && record.getDictionary()->LoadFromString(std::string(effect->state.begin(), effect->state.end())) == 0;
}

// Serialises the record and replaces the effect's whole state byte array with the text.
void StoreSlotState(CVTXSerializableClass& record, CVTXEffectModuleCfg& effect)
{
    std::string text;
    record.getDictionary()->SaveToString(text);
    effect.state.assign(text.begin(), text.end());
}

// The single normalized value that both SendExportMixerSettings and HoldsExportMixerSettings use,
// so a sent value and a loaded one compare equal.
double ExportMixerHeadroom() { return ValueToNormalized(6.0, 0, 3.0, 18.0); }

// What creation sets on the export mix's automatic mixer (slot 2/01): with
// `all`, the routes, levels and downmix switches of the master state, then
// the headroom; otherwise the headroom alone.
void SendExportMixerSettings(const CVTXHostControllerPtr& host, const std::string& sender, bool all)
{
    // Parameters 16 to 23 are the routes, 0 to 7 the levels and 24 to 27 the downmix switches.
    // These are the same index bands CreateSession writes on the play mixer.
    const std::string exportMixer = MakeEffectModuleAddress(2, 1);
    if (all) {
        auto state = GetBancoraStateCfg(host);
        // Without a stored state, the defaults of a fresh state object stand in for it.
        if (!state) {
            state.reset(new CVTXBancoraStateCfg());
            state->setDefaults();
        }
        // A route missing from a short state vector falls back to group i % 4. For example, input
        // 5 goes to group 1, so inputs 0 to 3 and 4 to 7 both cover groups 0 to 3.
        for (std::size_t i = 0; i < 8; ++i)
            Send(host, sender, exportMixer, VTXLong(16 + i),
                 i < state->exportRoutes.size() ? double(state->exportRoutes[i])
                                                : ValueToNormalized(double(i % 4), 3, 0.0, 3.0));
        for (std::size_t i = 0; i < 8; ++i)
            Send(host, sender, exportMixer, VTXLong(i),
                 i < state->exportLevels.size() ? double(state->exportLevels[i])
                                                : ValueToNormalized(0.0, 5, -60.0, 18.0));
        // Any nonzero downmix entry sends 1.0. A zero or missing entry sends 0.0.
        for (std::size_t i = 0; i < 4; ++i)
            Send(host, sender, exportMixer, VTXLong(24 + i),
                 i < state->downmixAMs.size() && state->downmixAMs[i] != 0 ? 1.0 : 0.0);
    }
    // The headroom is sent in both modes; it is the marker that HoldsExportMixerSettings looks for
    // later.
    Send(host, sender, exportMixer, 40, ExportMixerHeadroom());
}

// Whether the main file holds the export mixer as the session ran it. Main
// files saved while the plug-ins' records missed the values sent to them
// hold the mixer's own defaults instead, every input routed to the first
// group; the headroom tells them apart, as creation and opening always set
// it and no clerk can change it.
bool HoldsExportMixerSettings(const CVTXProgramCfg& program)
{
    // Content 2, effect 1 is the same slot 2/01 that the sender addresses. A missing content,
    // mixer or parameter returns false, which makes opening resend everything.
    const auto content = program.ChainContents().GetContent(2);
    const auto mixer = content ? content->GetEffect(1) : boost::shared_ptr<CVTXEffectModuleCfg>();
    const auto headroom = mixer ? mixer->GetParameter(40) : boost::shared_ptr<CVTXAudioParameterCfg>();
    // Within a tenth of the parameter's step: the file keeps the value as text.
    return headroom && std::fabs(headroom->value - ExportMixerHeadroom()) < 1e-4;
}

}  // namespace

// Sets parameter 2 of chain configs 2 and 3 to the same value; no other chain is touched.
void SendGroupChainsMute(const CVTXHostControllerPtr& host, const std::string& sender, bool mute)
{
    Send(host, sender, MakeChainConfigAddress(2), 2, mute ? 1.0 : 0.0);
    Send(host, sender, MakeChainConfigAddress(3), 2, mute ? 1.0 : 0.0);
}

// Accepts only exactly contents 0 to 4 and at least chain configs 0 to 4. Chains 0, 1 and 2 must
// share chain 0's input count, which may not exceed kMaxChannels. Chains 3 and 4 must be 2 in and
// 2 out.
bool CheckSessionProgramLayout(const boost::shared_ptr<CVTXProgramCfg>& program)
{
    if (!program || !HasFiveChains(program->ChainContents().contents, true) ||
        !HasFiveChains(program->ChainConfigs().chains, false))
        return false;
    std::vector<boost::shared_ptr<CVTXChainCfg>> chains;
    for (VTXLong k = 0; k < 5; ++k) {
        chains.push_back(program->ChainConfigs().GetChain(k));
        if (!chains.back())
            return false;
    }
    const std::size_t n = chains[0]->inputChannelsSetup.size();
    const bool fits = n <= kMaxChannels && chains[0]->outputChannelsSetup.size() <= kMaxChannels &&
                      chains[1]->inputChannelsSetup.size() == n && chains[2]->inputChannelsSetup.size() == n;
    if (!fits)
        return false;
    for (int k = 3; k < 5; ++k)
        if (chains[k]->inputChannelsSetup.size() != 2 || chains[k]->outputChannelsSetup.size() != 2)
            return false;
    // The program is changed only after every check has passed, so a rejected program stays as
    // loaded. For example, with n = 6 and four colours on chain 1, two default colours are
    // appended.
    FillColors(*chains[1], n);
    FillColors(*chains[4], 2);
    return true;
}

// An audio interface event to the ASIO host address; without a host it does nothing.
void CVTXBancoraSessionManager::SendDriverEvent(const char* id)
{
    if (m_host)
        m_host->SendMessage(IVTXMessagePtr(new CVTXEvent(kGUIConnection, m_sender, kASIOHostAddress,
                                                         EventType::AudioInterfaceEvent, id)),
                            std::vector<std::string>());
}

// Restarts the driver that the caller stopped and switches the chain config off. Returning 1 lets
// failure paths end with a single return.
int CVTXBancoraSessionManager::RestartDriverAndFail()
{
    SendDriverEvent(EventID::DriverStart);
    SendChainConfigSwitch(m_host, false);
    return 1;
}

// ------------------------------------------------------------------ create

int CVTXBancoraSessionManager::CreateSession(const CVTXSessionPropertiesCfg& properties)
{
    // A copy of the properties is kept in the queued call, so the caller's object need not outlive
    // the wait.
    if (IsWaiting()) {
        RunWhenIdle([this, properties] { CreateSession(properties); });
        return kCommandPending;
    }
    const QString name = FromStd(properties.sessionName);
    // Asking for the session already open is a success that changes nothing.
    if (m_sessionOpen && name == m_sessionName)
        return 0;
    // Nothing is closed or stopped for a session that cannot be made: a
    // second hearing must never append to another's recording or main file.
    const QString root = SessionRootPath(QString());
    // The existence check runs only when both the root and the name are non-empty.
    if (!root.isEmpty() && !name.isEmpty() && QFileInfo::exists(root + "/" + name)) {
        ReportErrorText(Tr("Solution with this name already exists. Please retry with different name."));
        return 1;
    }
    // The channel count comes from the two-setups description. Without it, creation fails before
    // anything is closed.
    const auto setups =
        m_host ? boost::dynamic_pointer_cast<CVTXTwoSetupsDescCfg>(m_host->GetConfig(kTwoModesDescriptionAddress))
               : boost::shared_ptr<CVTXTwoSetupsDescCfg>();
    if (!setups)
        return 1;

    if (m_sessionOpen)
        CloseSession();
    const auto running = GetCurrentProgramCfg(m_host);
    // A running program with a name is closed even when no session is marked open.
    if (!IsWaiting() && running && !running->programName.empty())
        CloseSession();
    // CloseSession may start a wait. The queued call then repeats every check, now with no session
    // open.
    if (IsWaiting()) {
        ContinueAfterWait([this, properties] { CreateSession(properties); });
        return kCommandPending;
    }
    m_sessionName = name;

    // ETR picks Setup2 only when a macros setup exists and both its flags are definitely true.
    const bool etr = properties.macrosSetup && IsTrue(properties.MacrosSetup().etrEnabled) &&
                     IsTrue(properties.MacrosSetup().etrValue);
    const VTXLong channels = (etr ? setups->Setup2() : setups->Setup1()).channelsNumber;
    // A value of 12 becomes 8, a negative value becomes 4, and 0 stays 0.
    m_channelCount = channels > kMaxChannels ? kMaxChannels : channels < 0 ? 4 : int(channels);

    // The driver stays stopped until the end, and each later failure restarts it through
    // RestartDriverAndFail.
    SendDriverEvent(EventID::DriverStop);
    m_transcription = IsTrue(properties.transcriptionEnabled);
    if (CreateSessionFolders(false) == 1)
        return RestartDriverAndFail();
    const auto program = BuildSessionProgram(properties);
    if (!program)
        return RestartDriverAndFail();
    // The new program goes to the host as the current program before any parameter is sent to its
    // modules.
    m_host->SendMessage(IVTXMessagePtr(new CVTXConfigMessage(kGUIConnection, m_sender, kCurrentProgramAddress, "",
                                                             CmdUpdate, program)),
                        std::vector<std::string>());

    StopSessionPlugIns(m_host, m_sender);
    SendGroupChainsMute(m_host, m_sender, false);
    SetExportRouting(m_host, m_sender, false);
    if (const auto mix = program->ChainConfigs().GetChain(2))
        SendExportLevels(m_host, m_sender, mix->outputLevels);

    // The compressor sits in slot 0/00; parameter 2 is normalized over -40 to 0, and parameter 1
    // is set to 1.0.
    const std::string compressor = MakeEffectModuleAddress(0, 0);
    Send(m_host, m_sender, compressor, 2, ValueToNormalized(-6.0, 0, -40.0, 0.0));
    Send(m_host, m_sender, compressor, 1, 1.0);
    const std::string playMixer = MakeEffectModuleAddress(1, 2);
    // The play mixer in slot 1/02 gets 28 values. Indices 0 to 7 use the -60 to 18 scale, 8 to 15
    // and 24 to 27 the 0 to 1 scale, and 16 to 23 the 0 to 3 scale. For example, i = 20 falls to
    // the last branch.
    for (VTXLong i = 0; i < 28; ++i) {
        double value = 0.0;
        if (i < 8)
            value = ValueToNormalized(0.0, 5, -60.0, 18.0);
        else if (i < 16 || i >= 24)
            value = ValueToNormalized(0.0, 1, 0.0, 1.0);
        else
            value = ValueToNormalized(0.0, 3, 0.0, 3.0);
        Send(m_host, m_sender, playMixer, i, value);
    }

    const std::string exportMixer = MakeEffectModuleAddress(2, 1);
    // The export mixer gets a channel count of 0 here, while the play mixer gets the clamped
    // session count.
    SendGainIndicatorsCfg(m_host, m_sender, exportMixer, false, 0);
    SendGainIndicatorsCfg(m_host, m_sender, playMixer, false, m_channelCount);

    SendExportMixerSettings(m_host, m_sender, true);

    SetStreamerConnection(m_host, m_sender, true);
    // Slot 1/00 parameter 4 is set to 100 on a 50 to 150 scale. Chain 2 parameter 2 is then set to
    // 0 again after the group unmute.
    Send(m_host, m_sender, MakeEffectModuleAddress(1, 0), 4, ValueToNormalized(100.0, 1, 50.0, 150.0));
    Send(m_host, m_sender, MakeChainConfigAddress(2), 2, 0.0);
    // The session counts as open only once every message has been sent, just before the driver
    // starts.
    m_sessionOpen = true;
    SendDriverEvent(EventID::DriverStart);
    return 0;
}

// -------------------------------------------------------------------- open

bool CVTXBancoraSessionManager::AdaptProgramToSessionFolder(const boost::shared_ptr<CVTXProgramCfg>& program)
{
    // The layout check runs first and may pad colours. An empty recording path also rejects the
    // program.
    const bool layout = CheckSessionProgramLayout(program);
    const std::string recording = ToStd(GetSessionAudioFilePath());
    if (!layout || recording.empty())
        return false;

    // Indeterminate macro flags become false, and only an infinite swtnRate is replaced, with 0.5.
    if (program->properties) {
        CVTXSessionMacrosSetupCfg& macros = program->Properties().MacrosSetup();
        for (auto* value : {&macros.etrEnabled, &macros.etrValue, &macros.dumEnabled, &macros.dumValue,
                            &macros.swtnEnabled, &macros.swtnValue, &macros.swtnModulation})
            if (boost::logic::indeterminate(*value))
                *value = false;
        if (std::isinf(macros.swtnRate))
            macros.swtnRate = 0.5;
    }

    boost::shared_ptr<CVTXEffectModuleCfg> effect;
    CVTXAudioPlayerLiteCfg player;
    // The player in slot 1/00 and the recorder in slot 0/01 are rewritten only when their path
    // differs. A missing or unreadable slot is skipped without failing.
    if (LoadSlotState(*program, 1, 0, player, effect) && player.AudioTrack().path != recording) {
        player.AudioTrack().path = recording;
        StoreSlotState(player, *effect);
    }
    CVTXAudioRecorderLiteCfg recorder;
    if (LoadSlotState(*program, 0, 1, recorder, effect) && recorder.currentFilePath != recording) {
        recorder.currentFilePath = recording;
        StoreSlotState(recorder, *effect);
    }

    // The live exporters write, and hashing and transfer read, the files of
    // this session in its Export folder wherever that now lies: a copy of a
    // session must never append to the original's exports.
    const std::string exportFolder = ToStd(GetExportFolderPath());
    // Both lists are cleared first, so an exporter that cannot load leaves its list empty instead
    // of stale.
    m_stereoExportFile.clear();
    m_multiMonoExportFiles.clear();
    // Only the file name is kept and is appended to the folder string as is, with no separator
    // added. For example, "/old/Export/a.wav" becomes exportFolder + "a.wav". The rewritten paths
    // are both stored back and collected.
    auto repoint = [&](VTXLong content, std::vector<std::string>& files) {
        CVTXAudioExporterCfg exporter;
        if (!LoadSlotState(*program, content, 0, exporter, effect))
            return;
        for (auto& path : exporter.outputFilePaths) {
            path = exportFolder + ToStd(QFileInfo(FromStd(path)).fileName());
            files.push_back(path);
        }
        StoreSlotState(exporter, *effect);
    };
    std::vector<std::string> stereo;
    // Content 3 holds the stereo exporter, and only its first output file is remembered. Content
    // 2's multi-mono files are all kept.
    repoint(3, stereo);
    if (!stereo.empty())
        m_stereoExportFile = stereo.front();
    repoint(2, m_multiMonoExportFiles);

    // The speech service is the one the preferences name now; a main file
    // from elsewhere must not send the hearing or the token to its host.
    CVTXAudioStreamerCfg streamer;
    // The streamer in slot 2/03 takes its server address and port from the state, and they are
    // empty without one. It stays enabled only if both the global switch and its own flag are
    // true.
    if (LoadSlotState(*program, 2, 3, streamer, effect)) {
        const auto state = GetBancoraStateCfg(m_host);
        const bool allowed = state && IsTrue(state->Transcription().globalEnabled);
        streamer.serverAddress = state ? state->Transcription().serverAddress : std::string();
        streamer.serverPort = state ? state->Transcription().serverPort : std::string();
        streamer.enabled = allowed && IsTrue(streamer.enabled);
        streamer.apiToken.clear();
        // The work folder is moved only when it was set and a session directory exists.
        if (!streamer.workFolder.empty() && m_sessionDir)
            streamer.workFolder = ToStd(m_sessionDir->absolutePath() + "/Beey");
        std::string text;
        // Saved through SaveToStringWithoutToken instead of StoreSlotState.
        streamer.SaveToStringWithoutToken(text);
        effect->state.assign(text.begin(), text.end());
    }
    // True even when some slots were missing; only the layout and the recording path can fail it.
    return true;
}

int CVTXBancoraSessionManager::OpenSession(const QString& name, const QString& folder)
{
    if (IsWaiting()) {
        RunWhenIdle([this, name, folder] { OpenSession(name, folder); });
        return kCommandPending;
    }
    // Only the name is compared. A different folder with the same name counts as already open.
    if (m_sessionOpen) {
        if (name == m_sessionName)
            return 0;
        CloseSession();
        if (IsWaiting()) {
            ContinueAfterWait([this, name, folder] { OpenSession(name, folder); });
            return kCommandPending;
        }
    }
    m_sessionName = name;
    // Folder creation fails before the driver is stopped, so only the name is cleared.
    if (CreateSessionFolders(true, QString(), folder) == 1) {
        m_sessionName.clear();
        return 1;
    }
    SendDriverEvent(EventID::DriverStop);
    // The main file is named after the session directory, not the requested name. For example,
    // folder "Case" gives "Case/Case.ntJednani".
    const QString mainFile = m_sessionDir->absolutePath() + "/" + m_sessionDir->dirName() + ".ntJednani";
    SendChainConfigSwitch(m_host, true);

    boost::shared_ptr<CVTXProgramCfg> program(new CVTXProgramCfg());
    // A nonzero result from LoadFromFile is treated as unreadable.
    if (program->getDictionary()->LoadFromFile(ToStd(mainFile)) != 0) {
        ReportError("Cannot read session main file!");
        m_sessionName.clear();
        return RestartDriverAndFail();
    }
    if (!AdaptProgramToSessionFolder(program)) {
        m_sessionName.clear();
        return RestartDriverAndFail();
    }
    m_audioFile = false;
    // Read only: a damaged recording is evidence as it is. It plays as far as
    // it reads, and recording into it is refused.
    const QString recording = GetSessionAudioFilePath();
    m_recordingCondition = InspectRecording(ToStd(recording));
    // Both faulty conditions are only reported; opening continues with the recording untouched.
    if (m_recordingCondition == kRecordingUnreadable)
        ReportErrorText(Tr("The session's recording cannot be read: %1\nThe file is left as it is; nothing can be "
                           "played or recorded in this session.")
                            .arg(recording));
    else if (m_recordingCondition == kRecordingCutShort)
        ReportErrorText(Tr("The session's recording is shorter than its header says (the file was cut short): %1\n"
                           "What is there can be played; the file is left as it is and nothing can be recorded "
                           "into it.")
                            .arg(recording));
    m_host->SendMessage(IVTXMessagePtr(new CVTXConfigMessage(kGUIConnection, m_sender, kCurrentProgramAddress, "",
                                                             CmdUpdate, program)),
                        std::vector<std::string>());

    // The chain config switch is sent again after the loaded program reaches the host.
    SendChainConfigSwitch(m_host, true);
    SetExportRouting(m_host, m_sender, false);
    if (const auto mix = program->ChainConfigs().GetChain(2))
        SendExportLevels(m_host, m_sender, mix->outputLevels);
    StopSessionPlugIns(m_host, m_sender);
    SendGroupChainsMute(m_host, m_sender, false);
    // Only the export mixer's gain indicators are configured here, with a count of 0.
    SendGainIndicatorsCfg(m_host, m_sender, MakeEffectModuleAddress(2, 1), false, 0);
    // A main file that lost creation's values gets them again: the session
    // mixes, exports and streams as it did before it was closed.
    SendExportMixerSettings(m_host, m_sender, !HoldsExportMixerSettings(*program));

    // A missing report or empty notes leaves the notes editor as it was.
    QFile report(GetSessionReportPath());
    if (report.open(QIODevice::ReadOnly)) {
        const QString notes = ReadSessionNotesHtml(report.readAll());
        if (!notes.isEmpty())
            m_notes->setHtml(notes);
    }
    // The driver starts before the session is marked open. The main file becomes the current file
    // path.
    SendDriverEvent(EventID::DriverStart);
    m_sessionOpen = true;
    m_currentFilePath = ToStd(mainFile);
    return 0;
}

int CVTXBancoraSessionManager::OpenSessionFile(const QString& mainFilePath)
{
    // For example, "/a/b/Case/Case.ntJednani" sets the exporter working folder to "/a/b", opens
    // "Case" and passes no folder. The folder is set only when a parent exists.
    const QFileInfo file(mainFilePath);
    QDir above = file.absoluteDir();
    if (above.cdUp())
        m_exporterWorkingFolder = above.absolutePath();
    const int result = OpenSession(file.completeBaseName(), QString());
    // These run whatever OpenSession returned, including 1 or kCommandPending. They leave routing
    // on, the groups unmuted, effects bypassed and the streamer disconnected.
    SetExportRouting(m_host, m_sender, true);
    SendGroupChainsMute(m_host, m_sender, false);
    SetEffectBypass(m_host, true);
    SetStreamerConnection(m_host, m_sender, false);
    return result;
}

}  // namespace Veltrix
