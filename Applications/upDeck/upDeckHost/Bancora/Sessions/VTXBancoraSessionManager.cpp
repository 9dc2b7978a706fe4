/*
 * Builds and drives the engine programs of a session. Free functions read state records from the
 * host, check and create folders, and lay out the chains of a recording program (input 0, main 1,
 * mix 2, export 3, output 4) and of a player program. The manager fills those layouts with
 * recorder, player, exporter and streamer states and keeps the session folder objects that every
 * path is derived from. It sends parameter and config messages to the plug-ins through the host
 * controller. CreateSessionFolders must set the folder objects first, or the path getters and
 * program builders give empty or rootless paths.
 */
#include "VTXBancoraSessionManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <fstream>

#include "PlayingRecording/VTXAMGainIndicatorsCfg.h"
#include "PlayingRecording/VTXAudioExporterCfg.h"
#include "PlayingRecording/VTXAudioPlayerCfg.h"
#include "PlayingRecording/VTXAudioRecorderCfg.h"
#include "PlayingRecording/VTXAudioStreamerCfg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXApplicationCfg.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXBancoraSessionText.h"
#include "VTXBancoraStateCfg.h"
#include "VTXChainCfg.h"
#include "VTXColorCfg.h"
#include "VTXConfigAddress.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXEnvironment.h"
#include "VTXEventTypes.h"
#include "VTXMessage.h"
#include "VTXPathHelpers.h"
#include "VTXPluginParameter.h"
#include "VTXProgramCfg.h"
#include "VTXSessionHistoryCfg.h"
#include "VTXSignalsTranscriptionCfg.h"
#include "VTXTranscriptionSettings.h"
#include "VTXUtf8.h"

namespace Veltrix {

namespace {

// Upper bound on channels for both program builders and for the multi-mono file labels.
constexpr int kMaxChannels = 8;
// Number of mix groups. SendExportLevels expects a level and a pan for each, so 8 values.
constexpr int kExportGroups = 4;

using sessiontext::FromStd;
using sessiontext::ToStd;
using sessiontext::Tr;

std::string TrUtf8(const char* text) { return Tr(text).toStdString(); }
// A translated prefix followed by a 1-based number ("Channel 3").
std::string Numbered(const char* prefix, int number) { return (Tr(prefix) + QString::number(number)).toStdString(); }


// Serializes the record to text and stores its bytes as a plug-in state vector, the form that
// ReadState in the close code reads back.
void WriteState(CVTXSerializableClass& record, std::vector<char>& state)
{
    std::string text;
    record.getDictionary()->SaveToString(text);
    state.assign(text.begin(), text.end());
}

boost::shared_ptr<CVTXColorCfg> NewColor(const CVTXSerializablePtr& from)
{
    // Always a fresh record: a copy of `from` when it is a colour record, otherwise defaults, so a
    // chain never shares a colour object with the state record.
    boost::shared_ptr<CVTXColorCfg> color(new CVTXColorCfg());
    color->setDefaults();
    if (auto source = boost::dynamic_pointer_cast<CVTXColorCfg>(from))
        *color = *source;
    return color;
}

// Per-channel lists of every chain but the "Mix Group".
void AddChannels(CVTXChainCfg& chain, int count, bool outputLevels = true)
{
    // Identity routing: channel c goes in and out on c at unity level, unmuted. The mix chain
    // skips output levels because its outputLevels hold a level and a pan per group instead.
    for (int c = 0; c < count; ++c) {
        chain.inputChannelsSetup.push_back(c);
        chain.outputChannelsSetup.push_back(c);
        chain.inputLevels.push_back(1.0f);
        if (outputLevels)
            chain.outputLevels.push_back(1.0f);
        chain.channelsMute.push_back(false);
    }
}

boost::shared_ptr<CVTXChainCfg> NewChain(VTXLong id, const char* name, const char* type)
{
    boost::shared_ptr<CVTXChainCfg> chain(new CVTXChainCfg());
    chain->chainName = name;
    chain->chainType = type;
    chain->contentID = id;
    return chain;
}

void AddEffect(CVTXChainContentCfg& content, VTXLong number, const std::string& name,
               const std::vector<char>* state = nullptr)
{
    // Replaces any module already in that slot; without `state` the module's state stays empty.
    boost::shared_ptr<CVTXEffectModuleCfg> effect(new CVTXEffectModuleCfg());
    effect->name = name;
    if (state)
        effect->state = *state;
    content.effectModules[number] = effect;
}

CVTXChainContentCfg& Content(CVTXProgramCfg& program, VTXLong number)
{
    // Creates the content record on first use; a record already in the slot is cast without a
    // check, as Put stores chain contents there.
    CVTXSerializablePtr& slot = program.ChainContents().contents[number];
    if (!slot)
        slot.reset(new CVTXChainContentCfg());
    return static_cast<CVTXChainContentCfg&>(*slot);
}

void Put(CVTXProgramCfg& program, VTXLong k, const boost::shared_ptr<CVTXChainContentCfg>& content,
         const boost::shared_ptr<CVTXChainCfg>& chain)
{
    // Content and chain are stored under the same key k.
    program.ChainContents().contents[k] = content;
    program.ChainConfigs().chains[k] = chain;
}

void SendParameter(const CVTXHostControllerPtr& host, const std::string& address, const std::string& sender,
                   VTXLong index, double value)
{
    // Does nothing without a host.
    if (host)
        host->SendParameterChange(sParameterChange(address, kGUIConnection, sender, index, value));
}

// The file's base name, with a multi-mono number prefix ("01 ") taken off.
std::string ChannelNameOfFile(const std::string& file)
{
    // "03 Judge.mp3" loses its numeric prefix "03 " and gives "Judge". "Judge.mp3" stays "Judge"
    // because "Jud" is not a number. A base name of three or fewer characters is never stripped.
    QString base = QFileInfo(FromStd(file)).completeBaseName();
    if (base.size() > 3) {
        bool isNumber = false;
        const int prefix = base.left(3).trimmed().toInt(&isNumber, 10);
        if (isNumber && prefix >= 0 && prefix <= 99)
            base = base.mid(3);
    }
    return ToStd(base);
}

}  // namespace

// ------------------------------------------------------------ paths, folders

std::string GetUserDataFolder(bool create)
{
    // With `create`, PrepareUserDataFolder supplies the folder. Otherwise only the path is
    // computed, and it is empty when the cache path is empty or the conversion throws.
    if (create)
        return PrepareUserDataFolder();
    try {
        const std::string cache = utf8util::WideToUtf8(GetUserCachePath());
        return cache.empty() ? std::string() : cache + "/Veltrona/Notavi KALX";
    } catch (...) {
        return std::string();
    }
}

bool MakeFolderPath(const std::string& path)
{
    if (path.empty())
        return false;
    // Relative paths resolve against the current directory. Every missing level is created, and
    // the result is true when the folder already exists or mkpath succeeds.
    const QString absolute = QFileInfo(FromStd(path)).absoluteFilePath();
    return QFileInfo(absolute).isDir() || QDir::root().mkpath(absolute);
}

std::string GetRoomName(const CVTXHostControllerPtr& host)
{
    const auto state = GetBancoraStateCfg(host);
    return state ? state->roomName : std::string();
}

std::string GetWorkingDirectory(const CVTXHostControllerPtr& host)
{
    // The audio directory from the general preferences with the room placeholder expanded; empty
    // when the preferences are missing or expansion throws.
    const auto general = host ? boost::dynamic_pointer_cast<CVTXGeneralAppCfg>(host->GetConfig(kGeneralPreferencesAddress))
                              : boost::shared_ptr<CVTXGeneralAppCfg>();
    if (!general)
        return std::string();
    return ToStd(CVTXBancoraSessionManager::ExpandPathPlaceholders(FromStd(general->audioDirectory),
                                                                    FromStd(GetRoomName(host))));
}

bool IsPathWritable(const std::string& path)
{
    // A file is judged by its permission bits, a folder by creating and removing a probe file in
    // it. A missing path or a probe that cannot be opened means not writable.
    const QFileInfo info(FromStd(path));
    if (!info.exists())
        return false;
    if (!info.isDir())
        return info.isWritable();
    QFile probe(info.absoluteFilePath() + "/writeTest.notavi");
    if (!probe.open(QIODevice::WriteOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

bool IsAudioFileEmpty(const std::string& path)
{
    // A file that libsndfile cannot open counts as empty, as does one with no frames.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return true;
    sf_close(file);
    return info.frames <= 0;
}

int InspectRecording(const std::string& path)
{
    // Returns kRecordingUnreadable when libsndfile cannot open the file or fewer than 24 header
    // bytes can be read, and kRecordingWhole for any format other than W64. Returns
    // kRecordingCutShort when the W64 header declares more bytes than the file holds.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return kRecordingUnreadable;
    sf_close(file);
    if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_W64)
        return kRecordingWhole;
    // The first chunk's size, the whole file's, follows its 16-byte name.
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return kRecordingUnreadable;
    std::uint64_t declared = 0;
    // Little-endian: byte 23 is most significant. Bytes 16..23 = 00 10 00 00 00 00 00 00 give
    // 0x1000, which is 4096.
    for (int i = 7; i >= 0; --i)
        declared = (declared << 8) | header[16 + i];
    in.seekg(0, std::ios::end);
    const std::streamoff actual = in.tellg();
    // A declared size equal to or below the real one counts as whole, as does a failed tellg.
    return actual >= 0 && declared > std::uint64_t(actual) ? kRecordingCutShort : kRecordingWhole;
}

// ---------------------------------------------------------- engine records

boost::shared_ptr<CVTXBancoraStateCfg> GetBancoraStateCfg(const CVTXHostControllerPtr& host)
{
    const auto stored = host ? boost::dynamic_pointer_cast<CVTXStateCfg>(host->GetConfig(kApplicationStateAddress))
                             : boost::shared_ptr<CVTXStateCfg>();
    // No bytes: nothing was ever stored, which is not the same as a record of defaults.
    if (!stored || stored->state.empty())
        return boost::shared_ptr<CVTXBancoraStateCfg>();
    return ReadBancoraState(*stored);
}

CVTXSerializablePtr GetCPPropertiesCfg(const CVTXHostControllerPtr& host)
{
    if (!host)
        return CVTXSerializablePtr();
    const CVTXSerializablePtr record = host->GetConfig(kProgramPropertiesAddress);
    // The record is returned untyped, but only when it really is a session-properties record.
    return boost::dynamic_pointer_cast<CVTXSessionPropertiesCfg>(record) ? record : CVTXSerializablePtr();
}

boost::shared_ptr<CVTXProgramCfg> GetCurrentProgramCfg(const CVTXHostControllerPtr& host)
{
    return host ? boost::dynamic_pointer_cast<CVTXProgramCfg>(host->GetConfig(kCurrentProgramAddress))
                : boost::shared_ptr<CVTXProgramCfg>();
}

// ------------------------------------------------------- programs, records

boost::shared_ptr<CVTXProgramCfg> BuildSessionChains(const CVTXHostControllerPtr& host, int channelCount)
{
    // Without a stored state the rules' own names, colours, levels and pans
    // apply, not those of a state record's defaults.
    boost::shared_ptr<CVTXBancoraStateCfg> state = GetBancoraStateCfg(host);
    if (!state)
        state.reset(new CVTXBancoraStateCfg());

    boost::shared_ptr<CVTXProgramCfg> program(new CVTXProgramCfg());
    // The channel count is clamped to 0..kMaxChannels: 12 gives 8, and -1 gives 0.
    const int n = std::max(0, std::min(channelCount, kMaxChannels));
    const auto& names = state->defaultChannelNames;
    const auto& colors = state->defaultChannelColors;
    // Names come from the state where one is given, otherwise "Channel n" counting from 1. With
    // two stored names, index 2 becomes "Channel 3".
    auto channelName = [&](int c) {
        return c < int(names.size()) ? names[c] : Numbered("Channel ", c + 1);
    };

    // Chain 0 takes the n inputs. Slot 2 is an n×n cross-point that SetExportRouting points at the
    // mix chain, and slot 1 is left for the recorder that BuildSessionProgram adds.
    auto input = NewChain(0, "Input", "Input");
    AddChannels(*input, n);
    for (int c = 0; c < n; ++c)
        input->channelNames.push_back(channelName(c));
    boost::shared_ptr<CVTXChainContentCfg> inputContent(new CVTXChainContentCfg());
    AddEffect(*inputContent, 0, "Kestrin U");
    AddEffect(*inputContent, 2, MakeCrossPointName(n, n));

    // Chain 1 carries the coloured channels. Slot 0 is left for the player, slot 1 is an n×n
    // cross-point and slot 3 is a 1-to-2 cross-point that SetExportRouting points at chain 4.
    auto main = NewChain(1, "Main Group", "Group");
    AddChannels(*main, n);
    for (int c = 0; c < n; ++c) {
        main->channelNames.push_back(channelName(c));
        main->channelColors.push_back(NewColor(c < int(colors.size()) ? colors[c] : CVTXSerializablePtr()));
    }
    boost::shared_ptr<CVTXChainContentCfg> mainContent(new CVTXChainContentCfg());
    AddEffect(*mainContent, 1, MakeCrossPointName(n, n));
    AddEffect(*mainContent, 2, "Orbanix U");
    AddEffect(*mainContent, 3, MakeCrossPointName(1, 2));

    // Chain 2 groups the channels into kExportGroups groups. outputLevels holds a level and then a
    // pan per group, 8 values, the layout SendExportLevels reads.
    auto mix = NewChain(2, "Mix Group", "Group");
    AddChannels(*mix, n, false);
    const auto& groupNames = state->defaultGroupChannelNames;
    const auto& groupColors = state->defaultGroupChannelColors;
    for (int g = 0; g < kExportGroups; ++g) {
        mix->channelNames.push_back(g < int(groupNames.size()) ? groupNames[g] : Numbered("Group ", g + 1));
        mix->channelColors.push_back(NewColor(g < int(groupColors.size()) ? groupColors[g] : CVTXSerializablePtr()));
        // 60/78 is 0 dB on the export scale of -60 to +18 dB.
        mix->outputLevels.push_back(g < int(state->downmixLevels.size())
                                        ? state->downmixLevels[g]
                                        : float(ValueToNormalized(0.0, 0, -60.0, 18.0)));
        // A pan of 0.5 is the centre, inside the 0.47..0.53 band that SendExportLevels treats as
        // centre.
        mix->outputLevels.push_back(g < int(state->downmixPans.size()) ? state->downmixPans[g] : 0.5f);
    }
    boost::shared_ptr<CVTXChainContentCfg> mixContent(new CVTXChainContentCfg());
    AddEffect(*mixContent, 1, "Orbanix U");
    AddEffect(*mixContent, 2, MakeCrossPointName(4, 2));

    // Chain 3 is the two-channel export bus; it has no effects until BuildSessionProgram puts the
    // stereo exporter in slot 0.
    auto exportGroup = NewChain(3, "Export Group", "Group");
    AddChannels(*exportGroup, 2);
    for (int j = 0; j < 2; ++j)
        exportGroup->channelNames.push_back(Numbered("Channel ", j + 1));

    // The state's last channel name is the court room's output.
    auto output = NewChain(4, "Main Output", "Output");
    AddChannels(*output, 2);
    // Built muted; SendChainConfigSwitch later sets this chain's parameter 2.
    output->mute = true;
    for (int j = 0; j < 2; ++j) {
        // Both output channels take the same last name. With no stored names they are "Output
        // Channel 1" and "Output Channel 2".
        output->channelNames.push_back(names.empty() ? Numbered("Output Channel ", j + 1) : names.back());
        output->channelColors.push_back(NewColor(colors.empty() ? CVTXSerializablePtr() : colors.back()));
    }

    Put(*program, 0, inputContent, input);
    Put(*program, 1, mainContent, main);
    Put(*program, 2, mixContent, mix);
    Put(*program, 3, boost::shared_ptr<CVTXChainContentCfg>(new CVTXChainContentCfg()), exportGroup);
    Put(*program, 4, boost::shared_ptr<CVTXChainContentCfg>(new CVTXChainContentCfg()), output);
    return program;
}

boost::shared_ptr<CVTXProgramCfg> BuildPlayerChains(int channelCount, const CVTXExportedSessionDesc& description)
{
    boost::shared_ptr<CVTXProgramCfg> program(new CVTXProgramCfg());
    const int n = std::max(0, std::min(channelCount, kMaxChannels));
    // A description of exactly one two-channel file names the channels Left and Right. Otherwise
    // names come from the file names with the numeric prefix removed, falling back to "Channel n".
    const bool oneStereoFile = description.filesChannels.size() == 1 && description.filesChannels[0] == 2;

    // Only chains 1 and 4 are built: the player program has no input, mix or export chain.
    auto main = NewChain(1, "Main Group", "Group");
    AddChannels(*main, n);
    for (int c = 0; c < n; ++c) {
        std::string name;
        if (oneStereoFile)
            name = TrUtf8(c == 0 ? "Left Channel" : "Right Channel");
        else if (c < int(description.files.size()) && !description.files[c].empty())
            name = ChannelNameOfFile(description.files[c]);
        else
            name = Numbered("Channel ", c + 1);
        main->channelNames.push_back(name);
        main->channelColors.push_back(NewColor(CVTXSerializablePtr()));
    }
    boost::shared_ptr<CVTXChainContentCfg> mainContent(new CVTXChainContentCfg());
    AddEffect(*mainContent, 2, "Orbanix U");
    AddEffect(*mainContent, 3, MakeCrossPointName(1, 2));

    auto output = NewChain(4, "Main Output", "Output");
    AddChannels(*output, 2);
    output->mute = true;
    for (int j = 0; j < 2; ++j) {
        output->channelNames.push_back(Numbered("Output Channel ", j + 1));
        output->channelColors.push_back(NewColor(CVTXSerializablePtr()));
    }

    Put(*program, 1, mainContent, main);
    Put(*program, 4, boost::shared_ptr<CVTXChainContentCfg>(new CVTXChainContentCfg()), output);
    return program;
}

void CreatePlayerCfgFromDescription(std::vector<char>& state, const CVTXExportedSessionDesc& description)
{
    CVTXAudioPlayerLiteCfg player;
    CVTXAudioTrackCfg& track = player.AudioTrack();
    // One file plays as a single path and several as multi-mono files; an empty list is stored as
    // an empty multi-mono list.
    if (description.files.size() == 1)
        track.path = description.files[0];
    else
        track.multiMonoFiles = description.files;
    track.Markers() = description.Markers();
    WriteState(player, state);
}

std::vector<std::string> ChannelFileLabelsOf(const CVTXProgramCfg* program)
{
    std::vector<std::string> labels;
    if (!program)
        return labels;
    // Labels come from the input chain's channel names, numbered "01 ", "02 " and so on. The cap
    // of kMaxChannels keeps the number at two digits, the prefix that ChannelNameOfFile strips.
    const auto input = program->ChainConfigs().GetChain(0);
    if (!input)
        return labels;
    const auto& names = input->channelNames;
    for (std::size_t i = 0; i < names.size() && i < std::size_t(kMaxChannels); ++i)
        // A channel name is free text; as a label it must stay one file name inside "Export".
        labels.push_back(SanitizePathComponent("0" + std::to_string(i + 1) + " " + names[i]));
    // Padded to at least four labels. Two channels "A" and "B" give "01 A", "02 B", "dummy1",
    // "dummy2", so the multi-mono exporter always writes at least four files.
    for (int k = 1; labels.size() < 4; ++k)
        labels.push_back("dummy" + std::to_string(k));
    return labels;
}

std::vector<std::string> GetChannelFileLabels(const CVTXHostControllerPtr& host)
{
    const auto program = GetCurrentProgramCfg(host);
    return ChannelFileLabelsOf(program.get());
}

// -------------------------------------------------------- control messages

void StopSessionPlugIns(const CVTXHostControllerPtr& host, const std::string& sender)
{
    // Parameter 0 of the recorder, the player and the streamer gets the normalized 0 of a 0..2
    // range; the two exporters get a plain 0.
    const double stopped = ValueToNormalized(0.0, 3, 0.0, 2.0);
    SendParameter(host, MakeEffectModuleAddress(0, 1), sender, 0, stopped);
    SendParameter(host, MakeEffectModuleAddress(1, 0), sender, 0, stopped);
    SendParameter(host, MakeEffectModuleAddress(3, 0), sender, 0, 0.0);
    SendParameter(host, MakeEffectModuleAddress(2, 0), sender, 0, 0.0);
    SendParameter(host, MakeEffectModuleAddress(2, 3), sender, 0, stopped);
}

void SendToPlugIn(const CVTXHostControllerPtr& host, const std::string& sender, const std::string& slot,
                  const std::string& address, const CVTXSerializablePtr& record, int command)
{
    if (!host)
        return;
    // The config message is wrapped in an FX-module event addressed to `slot`. `address` names the
    // target inside the plug-in, such as kFinishExpFiles or kWholeConfigAddress.
    IVTXMessagePtr config(new CVTXConfigMessage("", "", address, "", command, record));
    IVTXMessagePtr event(new CVTXMessageEvent(kGUIConnection, sender, slot, EventType::FxModuleEvent,
                                              EventID::FxConfigMessageSent, config));
    host->SendMessage(event, std::vector<std::string>());
}

void SetExportRouting(const CVTXHostControllerPtr& host, const std::string& sender, bool fromPlayer)
{
    // Parameter 0 of a cross-point: the chain that receives its output, -1 none.
    SendParameter(host, MakeEffectModuleAddress(0, 2), sender, 0, fromPlayer ? -1.0 : 2.0);
    SendParameter(host, MakeEffectModuleAddress(1, 1), sender, 0, fromPlayer ? 2.0 : -1.0);
    SendParameter(host, MakeEffectModuleAddress(1, 3), sender, 0, 4.0);
    SendParameter(host, MakeEffectModuleAddress(2, 2), sender, 0, 3.0);
}

// ------------------------------------------------------------------ manager

CVTXBancoraSessionManager::CVTXBancoraSessionManager(CVTXHostControllerPtr host)
    : m_host(std::move(host)),
      m_notes(new QTextDocument()),
      m_sessionInfoTitle(Tr("Session Info")),
      m_sessionNotesTitle(Tr("Session Notes")),
      m_markersTitle(Tr("Markers")),
      m_trackCfg(new CVTXAudioTrackCfg()),
      m_history(new CVTXBancoraHistoryFileCfg())
{
    setObjectName("CVTXBancoraSessionManager");
    // Registers sLogDescription so values of that type can pass through queued signal connections.
    qRegisterMetaType<sLogDescription>("sLogDescription");
    m_notes->setHtml(QString());
}

CVTXBancoraSessionManager::~CVTXBancoraSessionManager()
{
    // The pruning job works on this object.
    StopBackgroundJob();
    // Whoever listens may be going as well: nothing is told from here on.
    blockSignals(true);
    // Nothing is awaited any more: a running wait ends here, what was queued
    // behind it belongs to a window that is going.
    m_closeWithoutWaiting = true;
    m_queued.clear();
    m_openDone = nullptr;
    // The end of a recording is awaited for a window that is going.
    if (m_wait == kWaitRecordingEnd)
        m_afterWait = nullptr;
    if (m_wait != kWaitNone)
        EndWait();
    // Only this class's close runs here: a derived class closes in its own destructor.
    CVTXBancoraSessionManager::CloseSession();
    // The archive copies of the last hearing are finished, not cut off.
    for (auto& job : m_transferJobs)
        job.waitForFinished();
    // The save-as hash is awaited as well before the folder objects are dropped.
    m_saveAsHash.waitForFinished();
    ForgetFolders();
    m_notes.reset();
}

QString CVTXBancoraSessionManager::ExpandPathPlaceholders(const QString& pathTemplate, const QString& roomName)
{
    // Empty on any exception from the expansion.
    try {
        return FromStd(ExpandPathTemplate(ToStd(pathTemplate), ToStd(roomName)));
    } catch (...) {
        return QString();
    }
}

void CVTXBancoraSessionManager::ReportError(const char* text) { ReportErrorText(Tr(text)); }

void CVTXBancoraSessionManager::ReportErrorText(const QString& text)
{
    // Without a host nothing is counted or sent.
    if (!m_host)
        return;
    ++m_reportedErrors;
    IVTXMessagePtr event(new CVTXDataEvent<std::string>(kGUIConnection, m_sender, kWholeConfigAddress,
                                                        EventType::ApplicationEvent, EventID::ErrorMEssage,
                                                        ToStd(text)));
    m_host->SendMessage(event, std::vector<std::string>());
}

void CVTXBancoraSessionManager::ForgetFolders()
{
    m_rootDir.reset();
    m_sessionDir.reset();
    m_audioDir.reset();
    m_exportDir.reset();
    m_beeyDir.reset();
}

QString CVTXBancoraSessionManager::SessionRootPath(const QString& root) const
{
    // Precedence: an explicit root, then m_exporterWorkingFolder, then the expanded audio
    // directory from the preferences. It is empty without a host or preferences.
    if (!root.isEmpty())
        return root;
    if (!m_host)
        return QString();
    const auto general = boost::dynamic_pointer_cast<CVTXGeneralAppCfg>(m_host->GetConfig(kGeneralPreferencesAddress));
    if (!general)
        return QString();
    return !m_exporterWorkingFolder.isEmpty()
               ? m_exporterWorkingFolder
               : ExpandPathPlaceholders(FromStd(general->audioDirectory), FromStd(GetRoomName(m_host)));
}

int CVTXBancoraSessionManager::CreateSessionFolders(bool checkOnly, const QString& name, const QString& root)
{
    if (!m_host || !m_host->GetConfig(kGeneralPreferencesAddress))
        return 1;
    // An empty name falls back to the current session name.
    return MakeSessionFolders(checkOnly, name.isEmpty() ? m_sessionName : name, SessionRootPath(root));
}

int CVTXBancoraSessionManager::MakeSessionFolders(bool checkOnly, const QString& m, const QString& r)
{
    // The name becomes a folder and file names inside the working folder: never a path.
    if (r.isEmpty() || !IsSafePathComponent(ToStd(m)))
        return 1;

    // A rejected name returns above and leaves the old folder objects. From here on they describe
    // the new session, even when creation fails.
    ForgetFolders();
    // With checkOnly nothing is created, and the result only reports whether the folders already
    // exist.
    auto make = [checkOnly](const QString& path, bool create) {
        std::unique_ptr<QDir> dir(new QDir(path));
        // One level only: a missing parent leaves the folder missing.
        if (create && !checkOnly && !dir->exists())
            QDir().mkdir(path);
        return dir;
    };
    const QString s = r + "/" + m;
    m_rootDir = make(r, true);
    m_sessionDir = make(s, true);
    m_audioDir = make(s + "/Audio", true);
    m_exportDir = make(s + "/Export", true);
    // The transcription folder is created only when m_transcription is set, and success does not
    // depend on it.
    m_beeyDir = make(s + "/Beey", m_transcription);
    // 0 when root, session, Audio and Export all exist; 1 otherwise.
    const bool complete = m_rootDir->exists() && m_sessionDir->exists() && m_audioDir->exists() && m_exportDir->exists();
    return complete ? 0 : 1;
}

bool CVTXBancoraSessionManager::IsValidSessionFolder(const QString& folderPath, const QString& name)
{
    if (!QFileInfo(folderPath).isDir())
        return false;
    // A session folder needs Audio and Export subfolders and a main file named after `name`.
    return QFileInfo(folderPath + "/Audio").isDir() && QFileInfo(folderPath + "/Export").isDir() &&
           QFileInfo(folderPath + "/" + name + ".ntJednani").isFile();
}

QString CVTXBancoraSessionManager::GetSessionMainFilePath()
{
    if (!m_sessionDir || !m_sessionDir->exists())
        return QString();
    // The main file is named after the session folder: folder "S" holds "S.ntJednani".
    const QString path = m_sessionDir->absolutePath() + "/" + m_sessionDir->dirName() + ".ntJednani";
    // A missing file is reported to the user; a missing folder only returns empty.
    if (!QFileInfo(path).isFile()) {
        ReportError("Cannot find Session Configuration file!");
        return QString();
    }
    return path;
}

QString CVTXBancoraSessionManager::GetSessionAudioFilePath()
{
    if (!m_audioDir || !m_audioDir->exists() || !m_sessionDir)
        return QString();
    const QString path = m_audioDir->absolutePath() + "/" + m_sessionDir->dirName() + ".w64";
    if (!QFileInfo(path).isFile()) {
        ReportError("Cannot find Session Audio file!");
        return QString();
    }
    return path;
}

QString CVTXBancoraSessionManager::GetAudioFolderPath() const
{
    // Includes the trailing slash. The export folder path below does not check existence, unlike
    // this one.
    return m_audioDir && m_audioDir->exists() ? m_audioDir->absolutePath() + "/" : QString();
}

QString CVTXBancoraSessionManager::GetExportFolderPath() const
{
    return m_exportDir ? m_exportDir->absolutePath() + "/" : QString();
}

QString CVTXBancoraSessionManager::GetExistingSessionFolderPath() const
{
    return m_sessionDir && m_sessionDir->exists() ? m_sessionDir->absolutePath() + "/" : QString();
}

void CVTXBancoraSessionManager::SetRecordingLength(double _sec) { m_recordingLength = _sec; }

std::string CVTXBancoraSessionManager::RecordingFilePath() const
{
    // Computed without touching the disk, unlike GetSessionAudioFilePath, so it works before the
    // recording exists.
    if (!m_audioDir || !m_sessionDir)
        return std::string();
    return ToStd(m_audioDir->absolutePath() + "/" + m_sessionDir->dirName() + ".w64");
}

// ------------------------------------------------------------ programs

boost::shared_ptr<CVTXProgramCfg> CVTXBancoraSessionManager::BuildSessionProgram(
    const CVTXSessionPropertiesCfg& properties)
{
    boost::shared_ptr<CVTXProgramCfg> program = BuildSessionChains(m_host, m_channelCount);
    program->programName = ToStd(m_sessionName);
    program->Properties() = properties;
    m_sessionAuthor = FromStd(properties.author);

    // Set only while building, so CreateExporterCfg takes the multi-mono labels from this new
    // program rather than the engine's current one.
    m_programBeingBuilt = program.get();
    std::vector<char> state;
    // One buffer is refilled for each module; AddEffect copies it into the module.
    CreateRecorderCfg(state);
    // These slots are the addresses the control messages use. The recorder goes to content 0 slot
    // 1 and the player to content 1 slot 0. The multi-mono exporter goes to content 2 slot 0, the
    // streamer to content 2 slot 3 and the stereo exporter to content 3 slot 0.
    AddEffect(Content(*program, 0), 1, "Carvelle U", &state);
    CreatePlayerCfg(state);
    AddEffect(Content(*program, 1), 0, "Solvane U", &state);
    // Also rebuilds m_multiMonoExportFiles; the stereo call below sets m_stereoExportFile, which
    // EndLiveExportWait checks on disk.
    CreateExporterCfg(2, state, true);
    AddEffect(Content(*program, 2), 0, "Exporter", &state);
    CreateStreamerCfg(state, properties);
    AddEffect(Content(*program, 2), 3, "Streamer", &state);
    // The stereo exporter reads markers from the engine's current player at address (1, 0), not
    // from the player just added.
    CreateExporterCfg(3, state, true);
    AddEffect(Content(*program, 3), 0, "Exporter", &state);
    m_programBeingBuilt = nullptr;
    return program;
}

boost::shared_ptr<CVTXProgramCfg> CVTXBancoraSessionManager::BuildPlayerProgram(
    const CVTXExportedSessionDesc& description)
{
    boost::shared_ptr<CVTXProgramCfg> program = BuildPlayerChains(m_channelCount, description);
    program->Properties() = description.SessionProperties();
    program->programName = description.SessionProperties().sessionName;
    std::vector<char> state;
    CreatePlayerCfgFromDescription(state, description);
    AddEffect(Content(*program, 1), 0, "Solvane U", &state);
    return program;
}

void CVTXBancoraSessionManager::CreateRecorderCfg(std::vector<char>& state) const
{
    CVTXAudioRecorderLiteCfg recorder;
    recorder.currentFilePath = RecordingFilePath();
    recorder.currentChannelsNumber = m_channelCount;
    WriteState(recorder, state);
}

void CVTXBancoraSessionManager::CreatePlayerCfg(std::vector<char>& state) const
{
    CVTXAudioPlayerLiteCfg player;
    player.AudioTrack().path = RecordingFilePath();
    WriteState(player, state);
}

boost::shared_ptr<CVTXAudioExporterCfg> CVTXBancoraSessionManager::CreateExporterCfg(int kind, std::vector<char>& state,
                                                                                     bool live)
{
    boost::shared_ptr<CVTXAudioExporterCfg> exporter(new CVTXAudioExporterCfg());
    exporter->author = ToStd(m_sessionAuthor);
    exporter->name = ToStd(m_sessionName);
    exporter->notes = m_notes ? ToStd(m_notes->toPlainText()) : std::string();
    exporter->liveMode = live;
    const auto settings = GetBancoraStateCfg(m_host);
    // Quality index 2 is used when no state is stored.
    exporter->exportQualityIndex = settings ? settings->exportQualityIndexMP3 : 2;
    // Tri-states: only a plain false (or true) counts, never an unset value.
    if (settings && !live && bool(!settings->stereoSubmixInsertID3tags)) {
        exporter->name = "__";
        exporter->author = "__";
    }
    const std::string exportFolder = m_exportDir ? ToStd(m_exportDir->absolutePath()) : std::string();
    // Kind 3 is the stereo exporter and kind 2 the multi-mono one; any other kind gets no output
    // paths.
    if (kind == 3) {
        // Session "S" gives "<Export folder>/S.mp3".
        const std::string path = exportFolder + "/" + ToStd(m_sessionName) + ".mp3";
        exporter->outputFilePaths = {path};
        exporter->channelsNumber = 2;
        m_stereoExportFile = path;
        const auto player =
            m_host ? boost::dynamic_pointer_cast<CVTXEffectModuleCfg>(m_host->GetConfig(MakeEffectModuleAddress(1, 0)))
                   : boost::shared_ptr<CVTXEffectModuleCfg>();
        if (player && settings && bool(settings->stereoSubmixInsertID3tags)) {
            CVTXAudioPlayerLiteCfg playerState;
            if (playerState.getDictionary()->LoadFromString(std::string(player->state.begin(), player->state.end())) == 0)
                exporter->Markers() = playerState.AudioTrack().Markers();
        }
    } else if (kind == 2) {
        const std::vector<std::string> labels =
            m_programBeingBuilt ? ChannelFileLabelsOf(m_programBeingBuilt) : GetChannelFileLabels(m_host);
        exporter->outputFilePaths.clear();
        exporter->channelsNumber = 1;
        m_multiMonoExportFiles.clear();
        for (const std::string& label : labels) {
            const std::string path = exportFolder + "/" + label + ".mp3";
            m_multiMonoExportFiles.push_back(path);
            exporter->outputFilePaths.push_back(path);
        }
    }
    WriteState(*exporter, state);
    return exporter;
}

boost::shared_ptr<CVTXAudioStreamerCfg> CVTXBancoraSessionManager::CreateStreamerCfg(
    std::vector<char>& state, const CVTXSessionPropertiesCfg& properties) const
{
    boost::shared_ptr<CVTXAudioStreamerCfg> streamer(new CVTXAudioStreamerCfg());
    // Server, token, session name and group channel names are set only when a state is stored.
    // User, enabled flag and work folder come from the properties either way.
    if (const auto settings = GetBancoraStateCfg(m_host)) {
        streamer->serverAddress = settings->Transcription().serverAddress;
        streamer->serverPort = settings->Transcription().serverPort;
        streamer->apiToken = GetBeeyApiToken();
        streamer->sessionName = properties.sessionName;
        streamer->channelsNames = settings->defaultGroupChannelNames;
    }
    streamer->userIdentification = properties.transcriptionUserName;
    streamer->enabled = properties.transcriptionEnabled;
    if (bool(properties.transcriptionEnabled) && m_beeyDir)
        streamer->workFolder = ToStd(m_beeyDir->absolutePath());
    // The token stays out of everything stored; the streamer reads it at run time.
    std::string text;
    streamer->SaveToStringWithoutToken(text);
    state.assign(text.begin(), text.end());
    return streamer;
}

// ---------------------------------------------------------- control messages

void CVTXBancoraSessionManager::SendExportLevels(const CVTXHostControllerPtr& host, const std::string& sender,
                                                 const std::vector<float>& levels)
{
    // Needs a level and a pan for each group, as the mix chain stores them; a shorter list is
    // ignored.
    if (levels.size() < 2 * kExportGroups)
        return;
    const float threshold = 1e-3f;
    const std::string mixer = MakeEffectModuleAddress(2, 2);
    for (int g = 0; g < kExportGroups; ++g) {
        const float level = levels[2 * g];
        const double pan = levels[2 * g + 1];
        // The level is normalized on the -60..+18 dB scale.
        const double dB = NormalizedToValue(level, 0, -60.0, 18.0);
        double left = 1.0, right = 1.0;
        // Inside 0.47..0.53 both sides stay at full gain. Below it the right side falls linearly
        // to 0 at pan 0; above it the left side falls to 0 at pan 1. Pan 0.25 gives left 1 and
        // right 0.5.
        if (pan < 0.47)
            right = 2.0 * pan;
        else if (pan > 0.53)
            left = 1.0 - 2.0 * (pan - 0.5);
        const float exponent = float(dB * 0.05);
        // dB to amplitude as 10^(dB/20): -6 dB gives about 0.501, 0 dB gives 1.
        const float gain = float(std::pow(10.0, double(exponent)));
        float l = gain * float(left);
        float r = gain * float(right);
        // Gains below 1e-3, about -60 dB, are sent as an exact 0.
        if (l < threshold)
            l = 0.0f;
        if (r < threshold)
            r = 0.0f;
        // Group g's left and right gains go to mixer parameters 2g+1 and 2g+2: group 0 uses 1 and
        // 2, group 3 uses 7 and 8.
        SendParameter(host, mixer, sender, 2 * g + 1, l);
        SendParameter(host, mixer, sender, 2 * g + 2, r);
    }
}

void CVTXBancoraSessionManager::SetEffectBypass(const CVTXHostControllerPtr& host, bool bypass)
{
    SendParameter(host, MakeEffectModuleAddress(1, 2), kSessionManagerSender, 100000, bypass ? 1.0 : 0.0);
}

void CVTXBancoraSessionManager::SendChainConfigSwitch(const CVTXHostControllerPtr& host, bool mute)
{
    SendParameter(host, MakeChainConfigAddress(4), kSessionManagerSender, 2, mute ? 1.0 : 0.0);
}

void CVTXBancoraSessionManager::SetMainOutputRouting(bool single)
{
    if (!m_host)
        return;
    std::vector<VTXLong> routes;
    // With `single`, no state or device is consulted and the output uses channels 0 and 1.
    const auto settings = single ? boost::shared_ptr<CVTXBancoraStateCfg>() : GetBancoraStateCfg(m_host);
    const auto asio = single ? boost::shared_ptr<CVTXASIOCfg>()
                             : boost::dynamic_pointer_cast<CVTXASIOCfg>(m_host->GetConfig(kASIOHostAddress));
    if (settings && asio && asio->properties()) {
        const VTXLong outputs = VTXLong(asio->properties()->outputChannels.size());
        // Stored routes outside the device's output count are dropped.
        for (VTXLong route : settings->mainOutputChannels)
            if (route >= 0 && route < outputs)
                routes.push_back(route);
    }
    // Padded with 0, 1, … up to two routes. Stored [5] on a four-output device gives [0, 1], and
    // stored [3] gives [3, 0].
    for (VTXLong k = 0; routes.size() < 2; ++k)
        routes.push_back(k);

    const auto chain = boost::dynamic_pointer_cast<CVTXChainCfg>(m_host->GetConfig(MakeChainConfigAddress(4)));
    // Without the output chain in the engine, nothing is sent.
    if (!chain)
        return;
    // A copy: the engine's own record changes only through the message.
    boost::shared_ptr<CVTXChainCfg> update(new CVTXChainCfg());
    *update = *chain;
    update->outputChannelsSetup = routes;
    m_host->SendMessage(IVTXMessagePtr(new CVTXConfigMessage(kGUIConnection, m_sender, MakeChainConfigAddress(4), "",
                                                             CmdUpdate, update)),
                        std::vector<std::string>());
}

void CVTXBancoraSessionManager::SendGainIndicatorsCfg(const CVTXHostControllerPtr& host, const std::string& sender,
                                                      const std::string& slotAddress, bool allowSending, int count)
{
    boost::shared_ptr<CVTXAMGainIndicatorsCfg> record(new CVTXAMGainIndicatorsCfg());
    // A count of -1 leaves num2Indicate at the record's default.
    if (count != -1)
        record->num2Indicate = count;
    record->allowSending = allowSending;
    SendToPlugIn(host, sender, slotAddress, kWholeConfigAddress, record, CmdUpdate);
}

void CVTXBancoraSessionManager::SetStreamerConnection(const CVTXHostControllerPtr& host, const std::string& sender,
                                                      bool connect)
{
    boost::shared_ptr<CVTXAudioStreamerCommunicationMsg> record(new CVTXAudioStreamerCommunicationMsg());
    // Connecting passes the transcription folder as the message's only entry; disconnecting sends
    // an empty list.
    if (connect && m_beeyDir)
        record->messages.push_back(ToStd(m_beeyDir->absolutePath()));
    SendToPlugIn(host, sender, MakeEffectModuleAddress(2, 3), connect ? "ConnectByMessage" : "DisconnectByMessage",
                 record, CmdUpdate);
}

}  // namespace Veltrix
