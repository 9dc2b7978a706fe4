// The end of a hearing: the live exports finished and described, the export
// job for the exporter program, the session saved and the program unloaded.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include "PlayingRecording/VTXAudioExporterCfg.h"
#include "PlayingRecording/VTXAudioPlayerCfg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXBancoraJobCfg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraSessionText.h"
#include "VTXBancoraStateCfg.h"
#include "VTXChainCfg.h"
#include "VTXConfigAddress.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXEnvironment.h"
#include "VTXEventTypes.h"
#include "VTXFileUtils.h"
#include "VTXMessage.h"
#include "VTXProgramCfg.h"
#include "VTXSessionHistoryCfg.h"
#include "VTXTimeText.h"

namespace Veltrix {

namespace {

using sessiontext::FromStd;
using sessiontext::ToStd;
using sessiontext::Tr;

// Address string sent with the finish command; the exporters in slot 0 of contents 2 and 3 receive
// it together with a track record.
constexpr char kFinishExpFiles[] = "FinishExpFiles";
// The recorder reports its elapsed time on the scale 0 .. 2^53 seconds.
constexpr double kRecorderTimeScale = 9007199254740992.0;

// Looks up the effect-module record at the given content and effect slot; null when there is no
// host or the record there is not an effect module.
boost::shared_ptr<CVTXEffectModuleCfg> EffectCfg(const CVTXHostControllerPtr& host, VTXLong content, VTXLong effect)
{
    return host ? boost::dynamic_pointer_cast<CVTXEffectModuleCfg>(host->GetConfig(MakeEffectModuleAddress(content, effect)))
                : boost::shared_ptr<CVTXEffectModuleCfg>();
}

// Reads a plug-in's state bytes as the text of `record`; false when they do not read.
bool ReadState(const CVTXEffectModuleCfg& effect, CVTXSerializableClass& record)
{
    // Reset first, because WriteExportDescriptions reads the stereo module into `exporter` and
    // then reuses the same record for the multi-mono module.
    record.setDefaults();
    // The state bytes are taken whole as one string; only a return of 0 from LoadFromString counts
    // as read.
    return record.getDictionary()->LoadFromString(std::string(effect.state.begin(), effect.state.end())) == 0;
}

// The markers of the player's track; null when its state does not read.
boost::shared_ptr<CVTXAudioMarkersCfg> PlayerMarkers(const CVTXEffectModuleCfg& player)
{
    CVTXAudioPlayerLiteCfg state;
    if (!ReadState(player, state))
        return boost::shared_ptr<CVTXAudioMarkersCfg>();
    // A fresh record holding a copy of the markers, so the caller can keep or change it after
    // `state` goes out of scope.
    boost::shared_ptr<CVTXAudioMarkersCfg> markers(new CVTXAudioMarkersCfg());
    *markers = state.AudioTrack().Markers();
    return markers;
}

// Only the last path component: a description stores file names relative to the folder it is
// written in.
QString FileNameOf(const std::string& path) { return QFileInfo(FromStd(path)).fileName(); }

bool WriteDescription(CVTXExportedSessionDesc& description, const std::string& lastFile, const std::string& name,
                      const char* extension)
{
    // The description goes into the folder of `lastFile` and is named after the session with the
    // given extension, so a name "S" with ".ntMMono" gives "<that folder>/S.ntMMono". It returns
    // true only when SaveToFile returns 0.
    const QString folder = QFileInfo(FromStd(lastFile)).absolutePath();
    // The name comes from the session properties of a main file: one file name in that folder.
    const QString path = QDir::toNativeSeparators(folder + "/" + FromStd(SanitizePathComponent(name)) + extension);
    return description.getDictionary()->SaveToFile(ToStd(path)) == 0;
}

void SendFinish(const CVTXHostControllerPtr& host, const std::string& sender, VTXLong content,
                const boost::shared_ptr<CVTXAudioTrackCfg>& track)
{
    // The track goes to slot 0 of `content` as an update. The confirmations arrive later and set
    // m_finishDone or m_multiMonoFinishDone, which FinishLiveExportFiles polls.
    SendToPlugIn(host, sender, MakeEffectModuleAddress(content, 0), kFinishExpFiles, track, CmdUpdate);
}

}  // namespace

double CVTXBancoraSessionManager::RecordedSeconds() const
{
    double value = 0.0;
    // Parameter 1 of module 1 in content 0, where BuildSessionProgram places the recorder. A
    // missing host or a failed read gives 0 and never the partly written `value`.
    if (!m_host || m_host->GetModuleParameter(MakeEffectModuleAddress(0, 1), 1, &value) != 0)
        return 0.0;
    return value * kRecorderTimeScale;
}

// ------------------------------------------------------------ export job

std::string CVTXBancoraSessionManager::PrepareExportCfg(CVTXBancoraExportFileCfg& job)
{
    // Fills the room and court placeholders into both folder templates, points the job at the
    // session's main file and saves the job in the session folder as "<folder name>.exportCfg". It
    // returns the saved path, or empty when expansion throws, there is no session folder or the
    // save fails.
    const std::string room = GetRoomName(m_host);
    VTXPlaceholderPairs court;
    const auto program = GetCurrentProgramCfg(m_host);
    if (program && program->properties) {
        // The values become single path components, so a main file from
        // elsewhere cannot send the copies outside the archive folders.
        const CVTXSessionPropertiesCfg& p = program->Properties();
        // Both spellings of each placeholder map to the same value. Without program properties
        // `court` stays empty and only the room is filled in.
        court = {{"%cislosenatu%", p.cisloSenatu},
                 {"%CISLOSENATU%", p.cisloSenatu},
                 {"%rejstrik%", p.rejstrik},
                 {"%REJSTRIK%", p.rejstrik}};
    }
    CVTXBancoraStateCfg& settings = job.Settings();
    // Any exception abandons the job. If the second expansion throws, localFolderPath in `job` has
    // already been replaced.
    try {
        settings.localFolderPath = ExpandPathTemplate(settings.localFolderPath, room, court);
        settings.remoteFolderPath = ExpandPathTemplate(settings.remoteFolderPath, room, court);
    } catch (...) {
        return std::string();
    }
    // When the main file is missing, GetSessionMainFilePath reports an error and returns empty;
    // the job is still saved, with an empty project path.
    job.projectPath = ToStd(GetSessionMainFilePath());
    if (!m_sessionDir)
        return std::string();
    const std::string path =
        ToStd(QDir::toNativeSeparators(m_sessionDir->absolutePath() + "/" + m_sessionDir->dirName() + ".exportCfg"));
    return job.getDictionary()->SaveToFile(path) == 0 ? path : std::string();
}

std::map<int, QString> CVTXBancoraSessionManager::GetExportPhases(const boost::shared_ptr<CVTXBancoraStateCfg>& state,
                                                                  int& skipRendering)
{
    // skipRendering is normalized in place to 0 or 1 for the caller.
    skipRendering = skipRendering != 0 ? 1 : 0;
    std::map<int, QString> phases;
    if (!state)
        return phases;
    const CVTXBancoraStateCfg& s = *state;
    // A copy step counts only when its destination folder is set: a flag without a folder adds no
    // transfer phase. For example, with only a local folder and stereoSubmixToLocal set, and no
    // hashing, ISO or skip, the map holds 0 and 2.
    const bool local = !s.localFolderPath.empty();
    const bool remote = !s.remoteFolderPath.empty();
    const bool stereoCopy = (bool(s.stereoSubmixToLocal) && local) || (bool(s.stereoSubmixToRemote) && remote);
    const bool multiMonoCopy = bool(s.export4TSubmix) &&
                               ((bool(s.submix4TToLocal) && local) || (bool(s.submix4TToRemote) && remote));
    if (!skipRendering)
        phases[0] = Tr("Audio Rendering");
    // Stereo hashing alone adds phase 1 even when nothing is copied. Multi-mono hashing adds it
    // only when the multi-mono copy runs.
    if (bool(s.stereoSubmixMakeHash) || (multiMonoCopy && bool(s.submix4TMakeHash)))
        phases[1] = Tr("Hashing Files");
    if (stereoCopy || multiMonoCopy)
        phases[2] = Tr("Transfering Rendering");
    // Burning is listed only under ISO creation; the burn flag alone adds nothing.
    if (bool(s.stereoSubmixCreateISO)) {
        phases[3] = Tr("Creating ISO File");
        if (bool(s.stereoSubmixBurnIt))
            phases[4] = Tr("Burning Execution");
    }
    return phases;
}

// ------------------------------------------------------ live exports

void CVTXBancoraSessionManager::WriteExportDescriptions()
{
    // Writes description files for the live exports: one beside the stereo export and, when
    // export4TSubmix is set, one beside the multi-mono exports, in the record type that
    // BuildPlayerProgram takes. Nothing is written without an open session, or when either
    // exporter, the state or the properties is missing. Missing player markers only leave the
    // markers at their defaults.
    if (!m_sessionOpen)
        return;
    const double seconds = RecordedSeconds();
    const auto multiMono = EffectCfg(m_host, 2, 0);
    const auto stereo = EffectCfg(m_host, 3, 0);
    const auto player = EffectCfg(m_host, 1, 0);
    const auto state = GetBancoraStateCfg(m_host);
    const auto properties = boost::dynamic_pointer_cast<CVTXSessionPropertiesCfg>(GetCPPropertiesCfg(m_host));
    const auto markers = player ? PlayerMarkers(*player) : boost::shared_ptr<CVTXAudioMarkersCfg>();
    if (!multiMono || !stereo || !state || !properties)
        return;

    CVTXExportedSessionDesc description;
    description.setDefaults();
    description.SessionProperties() = *properties;
    // The recorder's current duration replaces the stored delkaJednani; it is 0 when the recorder
    // parameter cannot be read.
    description.SessionProperties().delkaJednani = seconds;
    if (markers)
        description.Markers() = *markers;
    const std::string name = properties->sessionName;

    CVTXAudioExporterCfg exporter;
    // Described as one file with two channels; only the first output path is used.
    if (ReadState(*stereo, exporter) && !exporter.outputFilePaths.empty()) {
        const std::string& first = exporter.outputFilePaths.front();
        description.files = {ToStd(FileNameOf(first))};
        description.filesChannels = {2};
        // A failed write is not reported, and the multi-mono pass still runs.
        WriteDescription(description, first, name, ".ntSingleFile");
    }
    if (bool(state->export4TSubmix) && ReadState(*multiMono, exporter) && !exporter.outputFilePaths.empty()) {
        // The stereo entries are cleared so they do not carry over. Each multi-mono file is one
        // channel, so four labels give channels 1,1,1,1, and the description goes beside the last
        // file.
        description.files.clear();
        description.filesChannels.clear();
        for (const auto& path : exporter.outputFilePaths) {
            description.files.push_back(ToStd(FileNameOf(path)));
            description.filesChannels.push_back(1);
        }
        WriteDescription(description, exporter.outputFilePaths.back(), name, ".ntMMono");
    }
}

// Tells both live exporters to finish their files, giving them the recorded duration and, for the
// stereo one, the player's markers, then waits for their confirmations. Returns true only when a
// wait has begun; the end of that wait runs EndLiveExportWait and then FinishClose when
// CloseSession asked for it. Returns false with no session or during another wait, without calling
// EndLiveExportWait.
bool CVTXBancoraSessionManager::FinishLiveExportFiles()
{
    // Cleared first, so every early return leaves the files unconfirmed.
    m_liveFilesConfirmed = false;
    if (!m_sessionOpen || IsWaiting())
        return false;
    const double seconds = RecordedSeconds();
    boost::shared_ptr<CVTXAudioTrackCfg> multiMonoTrack(new CVTXAudioTrackCfg());
    boost::shared_ptr<CVTXAudioTrackCfg> stereoTrack(new CVTXAudioTrackCfg());
    multiMonoTrack->setDefaults();
    stereoTrack->setDefaults();
    multiMonoTrack->duration = seconds;
    stereoTrack->duration = seconds;
    // The stereo exporter writes tags and markers only for the year 1970.
    stereoTrack->year = 1970;

    const auto state = GetBancoraStateCfg(m_host);
    // With no stored state, tags count as wanted.
    const bool tags = !state || bool(state->stereoSubmixInsertID3tags);
    if (!tags) {
        // Any year other than 1970 turns tags and markers off, so in this branch no markers are
        // copied.
        stereoTrack->year = 1971;
    } else if (const auto player = EffectCfg(m_host, 1, 0)) {
        if (const auto markers = PlayerMarkers(*player))
            stereoTrack->Markers() = *markers;
    }

    // Reset before the sends, so a flag left from an earlier close cannot count as an answer to
    // these commands.
    m_finishDone = false;
    m_multiMonoFinishDone = false;
    SendFinish(m_host, m_sender, 2, multiMonoTrack);
    SendFinish(m_host, m_sender, 3, stereoTrack);

    // An empty slot never answers: only loaded exporters are awaited.
    const auto multiMono = EffectCfg(m_host, 2, 0);
    const auto stereo = EffectCfg(m_host, 3, 0);
    const bool awaitStereo = stereo && bool(stereo->loaded);
    // Kept in a member because EndLiveExportWait, which runs later, also needs it; awaitStereo
    // lives only in the lambda.
    m_awaitMultiMono = multiMono && bool(multiMono->loaded);
    auto confirmed = [this, awaitStereo] {
        return (!awaitStereo || m_finishDone) && (!m_awaitMultiMono || m_multiMonoFinishDone);
    };
    if (!awaitStereo && !m_awaitMultiMono) {
        EndLiveExportWait();
        return false;
    }
    // m_closeWithoutWaiting, set by the destructor, ends the wait at once. The error is reported
    // only when an awaited answer is still missing.
    if (m_closeWithoutWaiting || confirmed()) {
        if (!confirmed())
            ReportError("Live export files were not finished in time!");
        EndLiveExportWait();
        return false;
    }
    // The listeners that confirm run on this thread whenever the controller
    // is drained; the wait ends at the first poll that finds both answers.
    BeginWait(kWaitLiveExports, m_finishTimeoutMs, confirmed, [this, confirmed] {
        // Runs when the poll finds both answers or after m_finishTimeoutMs, whichever comes first;
        // confirmed() tells the two cases apart.
        if (!confirmed())
            ReportError("Live export files were not finished in time!");
        EndLiveExportWait();
        if (m_closeAfterExports) {
            // Cleared before FinishClose so the flag cannot trigger a second close. FinishClose
            // receives the result that EndLiveExportWait has just stored.
            m_closeAfterExports = false;
            FinishClose(m_liveFilesConfirmed);
        }
    });
    return true;
}

void CVTXBancoraSessionManager::EndLiveExportWait()
{
    // Hashes the exports, then counts them as confirmed only when three things hold: the stereo
    // answer came, the multi-mono answer came if it was awaited, and the stereo file exists on
    // disk. Listeners learn the result through LiveExportFilesEnded.
    HashExportFiles(0);
    m_liveFilesConfirmed = m_finishDone && (!m_awaitMultiMono || m_multiMonoFinishDone) &&
                           !m_stereoExportFile.empty() && QFileInfo(FromStd(m_stereoExportFile)).isFile();
    emit LiveExportFilesEnded(m_liveFilesConfirmed);
}

// ------------------------------------------------------ waits as states

void CVTXBancoraSessionManager::BeginWait(int kind, int limitMs, std::function<bool()> poll,
                                          std::function<void()> then)
{
    // One wait runs at a time: kind, poll and continuation replace any earlier ones. Both timers
    // are created once and reused.
    if (!m_waitPoll) {
        m_waitPoll = new QTimer(this);
        m_waitPoll->setInterval(20);
        connect(m_waitPoll, &QTimer::timeout, this, [this] {
            // Every 20 ms the host's queues are drained, which is where confirmations arrive, and
            // then the poll decides whether the wait is over.
            if (m_host)
                m_host->ProcessQueues();
            if (m_wait != kWaitNone && m_waitPollFn && m_waitPollFn())
                EndWait();
        });
        m_waitLimit = new QTimer(this);
        m_waitLimit->setSingleShot(true);
        // The single-shot limit ends the wait after limitMs even when the poll never succeeds.
        connect(m_waitLimit, &QTimer::timeout, this, [this] {
            if (m_wait != kWaitNone)
                EndWait();
        });
    }
    m_wait = kind;
    // Continuations are counted per wait; ContinueAfterWait counts from zero again.
    m_continuations = 0;
    m_waitPollFn = std::move(poll);
    m_afterWait = std::move(then);
    m_waitPoll->start();
    // A negative limit is clamped to 0, which ends the wait on the next pass of the event loop.
    m_waitLimit->start(std::max(limitMs, 0));
}

void CVTXBancoraSessionManager::EndWait()
{
    // Both timers stop and the wait is cleared before the continuation runs, so the continuation
    // may start a new wait. The continuation is moved out first for the same reason, since
    // BeginWait overwrites m_afterWait.
    m_waitPoll->stop();
    m_waitLimit->stop();
    m_waitPollFn = nullptr;
    auto then = std::move(m_afterWait);
    m_afterWait = nullptr;
    m_wait = kWaitNone;
    if (then)
        then();
    // What came meanwhile runs after this timer's event, one command at a time.
    if (m_wait == kWaitNone && !m_queued.empty())
        QTimer::singleShot(0, this, &CVTXBancoraSessionManager::RunQueued);
}

void CVTXBancoraSessionManager::RunWhenIdle(std::function<void()> command)
{
    // Runs at once unless busy; otherwise the command goes to the end of m_queued, behind any
    // continuations.
    if (!IsBusy()) {
        command();
        return;
    }
    m_queued.push_back(std::move(command));
}

void CVTXBancoraSessionManager::ContinueAfterWait(std::function<void()> command)
{
    // Runs at once when no wait is under way. Otherwise the command is inserted after the
    // continuations already given during this wait and ahead of commands from RunWhenIdle. With
    // [A, B] queued, continuations C1 then C2 give [C1, A, B] and then [C1, C2, A, B].
    if (!IsWaiting()) {
        command();
        return;
    }
    // Before what came from outside, in the order the running command gave them.
    m_queued.insert(m_queued.begin() + std::min<std::size_t>(m_continuations, m_queued.size()), std::move(command));
    ++m_continuations;
}

void CVTXBancoraSessionManager::RunQueued()
{
    // Returns at once when already running, so a command that leads back here does not start a
    // second loop.
    if (m_runningQueued)
        return;
    m_runningQueued = true;
    // Stops as soon as a command starts a wait; the rest stays queued until that wait's EndWait
    // schedules this function again.
    while (m_wait == kWaitNone && !m_queued.empty()) {
        auto command = std::move(m_queued.front());
        m_queued.pop_front();
        // Continuations sit at the front, so each pop made while the count is positive removes one
        // of them.
        if (m_continuations > 0)
            --m_continuations;
        command();
    }
    m_runningQueued = false;
}

// Sets the flag that the stereo wait polls for; the argument is ignored.
void CVTXBancoraSessionManager::RealTimeFinishDone(bool) { m_finishDone = true; }

void CVTXBancoraSessionManager::MultiMonoFinishDone() { m_multiMonoFinishDone = true; }

// ------------------------------------------------------ save and close

int CVTXBancoraSessionManager::SaveSession()
{
    // With m_audioFile set, nothing is saved and 0 is returned. 1 means there is no session
    // folder, no open session or no host.
    if (m_audioFile)
        return 0;
    if (!m_sessionDir || !m_sessionOpen || !m_host)
        return 1;
    // Without the session's program (the engine has gone) the files would
    // lose its markers: what was saved last stays.
    const auto program = GetCurrentProgramCfg(m_host);
    if (!program)
        return 1;
    // The length given by SetRecordingLength is stored in the saved properties.
    if (program->properties)
        program->Properties().delkaJednani = m_recordingLength;
    const QString path = m_sessionDir->absolutePath() + "/" + m_sessionDir->dirName() + ".ntJednani";
    // Written aside and renamed: a failed save leaves the previous file.
    if (program->getDictionary()->SaveToFile(ToStd(path)) != 0)
        ReportErrorText(Tr("Can't save session file: %1!").arg(path));
    QString report;
    WriteSessionReport(report);
    // A failed save is reported but still returns 0; only the missing preconditions above return
    // 1.
    return 0;
}

void CVTXBancoraSessionManager::RememberPlayPosition()
{
    // Only an owner that implements IVTXPlayPositionSource has a position to keep.
    auto* source = dynamic_cast<IVTXPlayPositionSource*>(m_owner);
    if (!source)
        return;
    double duration = 0.0;
    const double position = source->GetLastNonZeroPosition(duration);
    // Stores position, duration and source folder as INI values. The folder is created first and
    // set to owner-only access when creation succeeds.
    if (!m_lastPositionFile.empty()) {
        const QString file = FromStd(m_lastPositionFile);
        const QString folder = QFileInfo(file).absolutePath();
        if (QDir().mkpath(folder))
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QSettings ini(file, QSettings::IniFormat);
        ini.setValue("position", position);
        ini.setValue("duration", duration);
        ini.setValue("sourcefolder", FromStd(m_sourceFolder));
        ini.sync();
    }
    // Both are cleared even when no file was named, so the next session starts without them.
    m_lastPositionFile.clear();
    m_sourceFolder.clear();

    CVTXSessionHistoryCfg entry;
    entry.setDefaults();
    entry.name = ToStd(m_sessionName);
    entry.filePath = m_currentFilePath;
    // For example, position 600 s of a 3600 s file gives "Time left: " followed by the formatted
    // 3000 s, a slash and the formatted 3600 s.
    entry.processedPartDescription =
        ToStd(Tr("Time left: ")) + FormatDurationHMS(duration - position) + "/" + FormatDurationHMS(duration);
    m_currentFilePath.clear();
    AddToSessionHistory(entry);
}

void CVTXBancoraSessionManager::UnloadSessionProgram()
{
    // Blocks the calling thread for m_closePauseMs and then sends an empty default program to the
    // current-program address.
    QThread::msleep(m_closePauseMs);
    if (m_host) {
        boost::shared_ptr<CVTXProgramCfg> empty(new CVTXProgramCfg());
        empty->setDefaults();
        m_host->SendMessage(
            IVTXMessagePtr(new CVTXConfigMessage(kGUIConnection, m_sender, kCurrentProgramAddress, "", CmdSet, empty)),
            std::vector<std::string>());
    }
}

bool CVTXBancoraSessionManager::AwaitRecordingEnd(std::function<bool()> stopSeen, std::function<void()> then,
                                                  std::function<bool()> giveUp)
{
    // Starts a wait that ends when giveUp returns true, or when stopSeen (if given) is true and
    // the recording file is free, or at m_recordingEndWaitMs; `then` runs in every case. Returns
    // false without waiting when no recording session is open, another wait runs or the manager is
    // closing.
    if (!m_sessionOpen || m_audioFile || IsWaiting() || m_closeWithoutWaiting)
        return false;
    // Where the recorder writes; no file yet is nothing to wait for.
    const std::string recording =
        m_audioDir && m_sessionDir ? ToStd(m_audioDir->absolutePath() + "/" + m_sessionDir->dirName() + ".w64")
                                   : std::string();
    auto ended = [recording, stopSeen = std::move(stopSeen), giveUp = std::move(giveUp)] {
        // A missing stopSeen counts as seen; a missing giveUp never gives up.
        return (giveUp && giveUp()) || ((!stopSeen || stopSeen()) && WrittenFileFree(recording));
    };
    BeginWait(kWaitRecordingEnd, m_recordingEndWaitMs, ended, std::move(then));
    return true;
}

void CVTXBancoraSessionManager::CloseSession()
{
    // A close or an opening is under way: callers queue behind it.
    if (IsWaiting())
        return;
    // Clears the opened export files and stops the driver. For a recording session it then tries
    // to finish the live exports; if that starts a wait, the close continues through FinishClose
    // in the wait's continuation.
    m_openedExportFiles.clear();
    SendDriverEvent(EventID::DriverStop);
    if (!m_audioFile && m_sessionOpen) {
        // Set before the call because the wait's continuation reads it; cleared when no wait
        // began, so no later wait closes the session.
        m_closeAfterExports = true;
        if (FinishLiveExportFiles())
            return;
        m_closeAfterExports = false;
    }
    // False for an m_audioFile session; otherwise the result that EndLiveExportWait left, which is
    // false when FinishLiveExportFiles returned early.
    FinishClose(!m_audioFile && m_liveFilesConfirmed);
}

void CVTXBancoraSessionManager::FinishClose(bool liveFilesFinished)
{
    // Reset so the next session starts unconfirmed; this close uses the argument instead.
    m_liveFilesConfirmed = false;
    // Descriptions are written while the exporters' states can still be read, before the plug-ins
    // are stopped and the program is unloaded.
    if (!m_audioFile)
        WriteExportDescriptions();
    // The play position is kept only when m_audioFile is set, an owner exists and the cache is not
    // in the working folder.
    if (!m_cacheInWorkingFolder && m_audioFile && m_owner)
        RememberPlayPosition();
    StopSessionPlugIns(m_host, m_sender);
    SetStreamerConnection(m_host, m_sender, false);
    // Without a session the folder objects may still name the last one: its
    // recording was hashed when it closed.
    if (!m_audioFile && m_sessionOpen) {
        SaveSession();
        // The record of a damaged recording keeps telling what it was.
        if (m_recordingCondition == kRecordingWhole)
            HashMainRecording(0);
        // The archive copies, image and burn of the live exports; before the
        // program goes, while the session's records can still be read.
        if (liveFilesFinished)
            emit LiveExportFilesFinished();
    }
    // Reset for the next session after the hash above has used it.
    m_recordingCondition = kRecordingWhole;
    m_audioDir.reset();
    // The plug-ins finish their files before the program goes.
    UnloadSessionProgram();
    // A later job must not hash or copy this session's exports.
    m_stereoExportFile.clear();
    m_multiMonoExportFiles.clear();
    m_sessionOpen = false;
    m_audioFile = false;
    m_sessionName.clear();
    // The notes are emptied but the document is kept for the next session.
    if (m_notes)
        m_notes->setHtml(QString());
    emit SessionClosed();
}

}  // namespace Veltrix
