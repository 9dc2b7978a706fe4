#pragma once

// The main program's owner of the hearing being recorded: its session folder,
// the program the engine runs for it, and the short messages that steer that
// program's plug-ins. Lives on the GUI thread and reaches the engine only
// through the GUI side's host controller, as the sender "Session Manager".
//
// Session program layout (content k belongs to chain k; the GUI and the
// control messages below address the plug-ins by these numbers):
//   0 "Input"        00 compressor, 01 recorder, 02 cross-point n x n
//   1 "Main Group"   00 player, 01 cross-point n x n, 02 automatic mixer,
//                    03 cross-point 1 x 2 towards the main output
//   2 "Mix Group"    00 multi-mono exporter, 01 automatic mixer,
//                    02 export mixer (cross-point 4 x 2), 03 streamer
//   3 "Export Group" 00 stereo exporter
//   4 "Main Output"  no effect, built muted
// A player-only program has chains 1 and 4 only.

#include <QDateTime>
#include <QDir>
#include <QFuture>
#include <QFutureWatcher>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "HashAndLogConfigs/VTXLogDescription.h"
#include "VTXHostController.h"
#include "VTXLastPosition.h"

class QTextDocument;
class QTimer;

namespace Veltrix {

class CVTXAudioExporterCfg;
class CVTXAudioHashedFileProgramInfo;
class CVTXAudioMarkersCfg;
class CVTXAudioStreamerCfg;
class CVTXAudioTrackCfg;
class CVTXBancoraExportFileCfg;
class CVTXBancoraHistoryFileCfg;
class CVTXBancoraStateCfg;
class CVTXExportedSessionDesc;
class CVTXProgramCfg;
class CVTXSessionHistoryCfg;
class CVTXSessionPropertiesCfg;

using CVTXHostControllerPtr = boost::shared_ptr<CVTXHostController>;

// The sender name of everything the manager sends.
inline constexpr char kSessionManagerSender[] = "Session Manager";

// ------------------------------------------------------------ paths, folders

// The per-user folder of the history, the last positions and the local
// session cache; private to the user. Empty when it cannot be made private.
// Without `create` nothing is made and the path is given all the same.
std::string GetUserDataFolder(bool create);
// True when the folder exists or was made with all its missing parents.
bool MakeFolderPath(const std::string& path);
// The master state's "Room Name"; empty without the record.
std::string GetRoomName(const CVTXHostControllerPtr& host);
// The expanded "Audio Directory" of the general preferences; empty without them.
std::string GetWorkingDirectory(const CVTXHostControllerPtr& host);
// False for a missing path; a folder counts when a probe file can be made in it.
bool IsPathWritable(const std::string& path);
// True when the file is missing, unreadable as audio or holds no frames.
bool IsAudioFileEmpty(const std::string& path);
// The state of a recording on disk, found by reading only.
enum : int { kRecordingWhole = 0, kRecordingCutShort = 1, kRecordingUnreadable = 2 };
// kRecordingUnreadable for a file that does not open as audio (empty,
// overwritten, header cut off), kRecordingCutShort for a W64 file shorter
// than its header says (it plays up to where it ends), else kRecordingWhole.
int InspectRecording(const std::string& path);

// The user folder's "Imports" under Documents; made with its parents when asked.
std::string GetDefaultImportFolder(bool create);
// True when a file or folder exists at the UTF-8 path.
bool PathExists(const std::string& path);
// True when folder/name.ntMMono exists; `hasSingleFile` tells about its
// stereo twin folder/name.ntSingleFile. False and false without the folder.
bool CheckExportedSessionFolder(const QString& folder, const QString& name, bool& hasSingleFile);

// ------------------------------------------------------------ session scan

// One listed session, or one exported session.
struct ScannedSessionInfo {
    std::string Name;
    std::string Author;
    std::string ExportResult;  // "Log Name" of the session's .exportResult
    std::string Path;          // main file or .ntMMono description
    QDateTime Created;
    // Session scan: folder size with ScanFolderSizes, else 0. Exported
    // listing: 1 multi-mono, 3 multi-mono and a stereo single file.
    qint64 SizeOrKind = 0;
    double Length = 0.0;
    // Why the file did not read (kSessionFile...), 0 when it did; such an
    // entry has only its name (the file's base name) and path.
    int Problem = 0;
};

// Why a session's main file or an exported session's description did not read.
enum : int {
    kSessionFileRead = 0,
    kSessionFileEmpty,
    kSessionFileCutShort,
    kSessionFileNotASession,
    kSessionFileRejectedValues,
    kSessionFileNotRegular,
    kSessionFileTooLarge,
    kSessionFileUnreadable,
};
// The kSessionFile... reason for a file that the plist layer did not load.
int ClassifySessionFileProblem(const QString& path);
// The session properties of a main file; false when it does not read as a
// session. Plain plist text as this system writes it is checked through to its
// end, but only the properties are read (a wrong value inside the program is
// found when the session is opened); any other text is loaded in full.
bool ReadSessionProperties(const std::string& path, CVTXSessionPropertiesCfg& properties);
// The same with the file opened as `pathInFolder` below the open folder
// `folderFd` (a scan's listed folder); `path` is its full path.
bool ReadSessionProperties(int folderFd, const std::string& pathInFolder, const std::string& path,
                           CVTXSessionPropertiesCfg& properties);

enum ScanFlags {
    ScanFolderSizes = 2,
    ScanSubfolders = 4,
    ScanCacheOnly = 8,
    ScanIgnoreCacheOnly = 16,
};

// ---------------------------------------------------------- engine records

// A copy of the master state record (defaults, then the stored text); empty
// when the engine holds no stored state.
boost::shared_ptr<CVTXBancoraStateCfg> GetBancoraStateCfg(const CVTXHostControllerPtr& host);
// The current program's session properties, or empty.
CVTXSerializablePtr GetCPPropertiesCfg(const CVTXHostControllerPtr& host);
// The program the engine runs now, or empty.
boost::shared_ptr<CVTXProgramCfg> GetCurrentProgramCfg(const CVTXHostControllerPtr& host);

// ------------------------------------------------------- programs, records

// The five chains and contents of a session program with the compressor, the
// automatic mixers and the cross-points (at most 8 channels).
boost::shared_ptr<CVTXProgramCfg> BuildSessionChains(const CVTXHostControllerPtr& host, int channelCount);
// The two chains of a player-only program, channels named after the files.
boost::shared_ptr<CVTXProgramCfg> BuildPlayerChains(int channelCount, const CVTXExportedSessionDesc& description);
// Fills a player record from an export's description.
void CreatePlayerCfgFromDescription(std::vector<char>& state, const CVTXExportedSessionDesc& description);
// Labels of the multi-mono export files of the engine's current program.
std::vector<std::string> GetChannelFileLabels(const CVTXHostControllerPtr& host);
// The same from a program's input chain: "0<i+1> <name>" for the first eight
// channels, each one safe file-name component, then "dummy<k>" up to four.
std::vector<std::string> ChannelFileLabelsOf(const CVTXProgramCfg* program);

// -------------------------------------------------------- control messages

void StopSessionPlugIns(const CVTXHostControllerPtr& host, const std::string& sender);
// A configuration message for the plug-in in `slot`, carried in the event the
// engine passes on to that slot.
void SendToPlugIn(const CVTXHostControllerPtr& host, const std::string& sender, const std::string& slot,
                  const std::string& address, const CVTXSerializablePtr& record, int command);
void SetExportRouting(const CVTXHostControllerPtr& host, const std::string& sender, bool fromPlayer);

// "Mute" of the "Mix Group" and the "Export Group" chains.
void SendGroupChainsMute(const CVTXHostControllerPtr& host, const std::string& sender, bool mute);
// True when the program has the five chains of a session program with at
// most 8 inputs; then missing channel colours are filled in.
bool CheckSessionProgramLayout(const boost::shared_ptr<CVTXProgramCfg>& program);

// Kind 0 audio file, 1 dictation, 2 session main file, 3 exported session;
// false for anything else or what is not a regular file.
bool ClassifyOpenableFile(const std::string& path, int* kind);

// The session report keeps the notes between these two comments.
inline constexpr char kSessionNotesBegin[] = "<!-- kalx-session-notes -->";
inline constexpr char kSessionNotesEnd[] = "<!-- /kalx-session-notes -->";
// The notes of a session report as HTML; empty when it holds none.
QString ReadSessionNotesHtml(const QByteArray& report);

// One row per marker in number order: number, escaped name, hh:mm:ss.
void AppendMarkerRowsHtml(const CVTXAudioMarkersCfg& markers, QString& html);

// One transfer job of the live exports: what the worker needs, fetched on
// the GUI thread when the job starts.
struct TransportDescription {
    boost::shared_ptr<CVTXBancoraStateCfg> state;
    QString sessionName;
    std::string stereoExportFile;
    std::vector<std::string> multiMonoExportFiles;
    QString reportPath;  // empty when no report was written for the job
    QString exportFolder;  // where the disc image is made
    std::string hashProgramInfo;  // the session part of the hash records, as text
};

// Asks the clerk for a folder: caption and start folder; empty when none was
// chosen.
using FolderChooser = std::function<QString(const QString& caption, const QString& startFolder)>;

// What closing an opened audio file asks of the widget that plays it.
class IVTXPlayPositionSource {
public:
    // The play position in seconds; `duration` gets the track's length in seconds.
    virtual double GetLastNonZeroPosition(double& duration) const = 0;

protected:
    ~IVTXPlayPositionSource() = default;
};

class CVTXBancoraSessionManager : public QObject {
    Q_OBJECT
public:
    explicit CVTXBancoraSessionManager(CVTXHostControllerPtr host);
    ~CVTXBancoraSessionManager() override;

    QString GetSessionName() const { return m_sessionName; }
    boost::shared_ptr<CVTXAudioTrackCfg> GetTrackCfg() const { return m_trackCfg; }
    void SetTrackCfg(boost::shared_ptr<CVTXAudioTrackCfg> track) { m_trackCfg = std::move(track); }
    void SetOwnerObject(QObject* owner) { m_owner = owner; }
    void SetSourcePath(const std::string& path) { m_currentFilePath = path; }
    void SetCacheInWorkingFolder(bool inWorkingFolder) { m_cacheInWorkingFolder = inWorkingFolder; }

    // "%un%" (login name) and "%js%" (room) as single path components, then
    // environment references.
    static QString ExpandPathPlaceholders(const QString& pathTemplate, const QString& roomName);

    // Session folder W/N with "Audio", "Export" and, for a session with
    // transcription, "Beey". 0 when W, W/N, Audio and Export exist afterwards.
    virtual int CreateSessionFolders(bool checkOnly, const QString& name = QString(),
                                     const QString& root = QString());
    static bool IsValidSessionFolder(const QString& folderPath, const QString& name);
    QString GetSessionMainFilePath();
    QString GetSessionAudioFilePath();
    QString GetAudioFolderPath() const;
    QString GetExportFolderPath() const;
    // The session folder ending in "/" when it exists, else empty.
    QString GetExistingSessionFolderPath() const;

    // A command that goes on after a running wait (see IsWaiting).
    enum : int { kCommandPending = 2 };

    // ---- creating and opening; 0 when the session is open, 1 not,
    // kCommandPending when the open session's close waits and they follow it
    int CreateSession(const CVTXSessionPropertiesCfg& properties);
    // An empty folder means the expanded working folder.
    int OpenSession(const QString& name, const QString& folder);
    int OpenSessionFile(const QString& mainFilePath);
    // InspectRecording of the open session's recording, as found when it was
    // opened; a damaged recording is kept as it is and not recorded into.
    int GetRecordingCondition() const { return m_recordingCondition; }
    // Points the recorder and the player at the session's recording where
    // the folder now lies; false when the program or the recording is not
    // the session's.
    bool AdaptProgramToSessionFolder(const boost::shared_ptr<CVTXProgramCfg>& program);

    // ---- audio files and exports in the player-only program. Mode 0: the
    // path of a description file; mode 1: a description's text with full paths.
    // 0 opened, 1 not, kCommandPending while the player's track is awaited;
    // `done` gets the final result either way.
    int OpenAudioFile(const std::string& source, int mode, std::function<void(int)> done = {});
    QStringList GetOpenErrors() const { return m_openErrors; }
    int GetOpenErrorCode() const { return m_openErrorCode; }
    // The stereo export, its description, and the .xml and .html beside it.
    std::vector<std::string> ListExportFiles(const std::string& path) const;

    // True while a command waits for the engine (the exporters'
    // confirmations on close, the player's track on opening a file). The
    // wait is a state of the manager, not a loop: events run on meanwhile,
    // and another session command must wait until the running one has ended.
    bool IsWaiting() const { return m_wait != kWaitNone; }
    // Waiting, or commands that waited still to run.
    // A queued command that runs is not kept waiting by those behind it.
    bool IsBusy() const { return IsWaiting() || (!m_queued.empty() && !m_runningQueued); }
    // Runs the command now when the manager is not busy; else after the
    // running command and those queued before it, in order.
    void RunWhenIdle(std::function<void()> command);
    // The rest of a command that started a wait: runs when the wait has
    // ended, before anything that arrived meanwhile; at once when none runs.
    void ContinueAfterWait(std::function<void()> command);
    // How many errors the manager has told the clerk of so far.
    int ReportedErrorCount() const { return m_reportedErrors; }

    // A recording that a close ends stops while the driver still runs: this
    // waits (as a state: IsWaiting) until `stopSeen` tells that the window
    // has the recorder's stop and the recorder has closed the session's
    // recording with its final header, at most a few seconds; then `then`
    // runs, also when the wait ran out or `giveUp` (polled) tells that the
    // stop cannot come. False when no session recording is open or another
    // wait runs (nothing is awaited then).
    bool AwaitRecordingEnd(std::function<bool()> stopSeen, std::function<void()> then,
                           std::function<bool()> giveUp = std::function<bool()>());

    // Stops the driver, lets the live exports finish, saves and hashes, then
    // unloads the program; replaced by programs that close differently. While
    // the exporters are awaited it returns waiting (IsWaiting) and ends later
    // with SessionClosed; without a wait it has ended on return.
    virtual void CloseSession();
    // 0 saved (or nothing to save for an opened audio file), 1 no session.
    int SaveSession();

    // ---- what the exporter program and the players of exports read
    // Completes the job and writes it as W/N/N.exportCfg; the path, or empty
    // when it was not written.
    std::string PrepareExportCfg(CVTXBancoraExportFileCfg& job);
    // N.ntSingleFile and N.ntMMono beside the live exports. Uses the GUI
    // controller's look-ups: GUI thread only.
    void WriteExportDescriptions();
    // Phase id to translated name; `skipRendering` comes back as 0 or 1.
    static std::map<int, QString> GetExportPhases(const boost::shared_ptr<CVTXBancoraStateCfg>& state,
                                                  int& skipRendering);
    // Tells both live exporters to finish their files; each loaded one is
    // awaited (bounded, as a state: IsWaiting), then the exports are hashed
    // and LiveExportFilesEnded tells whether both confirmed and the stereo
    // file is there. False when nothing is awaited (it has ended on return).
    bool FinishLiveExportFiles();
    bool LiveExportFilesConfirmed() const { return m_liveFilesConfirmed; }

    boost::shared_ptr<CVTXProgramCfg> BuildSessionProgram(const CVTXSessionPropertiesCfg& properties);
    boost::shared_ptr<CVTXProgramCfg> BuildPlayerProgram(const CVTXExportedSessionDesc& description);

    void CreateRecorderCfg(std::vector<char>& state) const;
    void CreatePlayerCfg(std::vector<char>& state) const;
    // kind 2 multi-mono, 3 stereo.
    boost::shared_ptr<CVTXAudioExporterCfg> CreateExporterCfg(int kind, std::vector<char>& state, bool live);
    // The returned record carries the token; the state bytes never do.
    boost::shared_ptr<CVTXAudioStreamerCfg> CreateStreamerCfg(std::vector<char>& state,
                                                               const CVTXSessionPropertiesCfg& properties) const;

    static void SendExportLevels(const CVTXHostControllerPtr& host, const std::string& sender,
                          const std::vector<float>& levels);
    // These three need no session: the transport sends them as well.
    static void SetEffectBypass(const CVTXHostControllerPtr& host, bool bypass);
    static void SendChainConfigSwitch(const CVTXHostControllerPtr& host, bool mute);
    void SetMainOutputRouting(bool single);
    // A count of -1 leaves the mixer's indicator count as it is.
    static void SendGainIndicatorsCfg(const CVTXHostControllerPtr& host, const std::string& sender,
                                      const std::string& slotAddress, bool allowSending, int count);
    void SetStreamerConnection(const CVTXHostControllerPtr& host, const std::string& sender, bool connect);

    std::string GetStereoExportFile() const { return m_stereoExportFile; }
    std::vector<std::string> GetMultiMonoExportFiles() const { return m_multiMonoExportFiles; }

    // ---- the session report W/N/N.html
    QString SessionInfoHtml() const;
    // Null: the markers of the engine's current program.
    QString MarkersHtml(const CVTXAudioMarkersCfg* markers) const;
    // 0 written (path set), 1 not.
    int WriteSessionReport(QString& path);
    QString GetSessionReportPath() const;
    // Rewrites an existing report file with the given markers.
    void WriteMarkersHtml(const QString& path, const CVTXAudioMarkersCfg& markers);
    QTextDocument* Notes() const { return m_notes.get(); }

    // ---- the history of played files, "history.xml" in the user data folder
    void LoadSessionHistory();
    void SaveSessionHistory();
    // Copies keyed by "Last closed datetime", oldest first.
    std::map<std::string, boost::shared_ptr<CVTXSessionHistoryCfg>> GetSessionHistory();
    void AddToSessionHistory(const CVTXSessionHistoryCfg& entry);
    void RemoveFromSessionHistory(const std::string& filePath);
    void ClearSessionHistory();

    // ---- hash records of the recording and the exports. Mode 1 waits for
    // the result; any other mode does not.
    bool HashMainRecording(int mode);
    bool HashExportFiles(int mode);
    bool HashStereoExport(int mode, const std::string& programInfo);
    bool HashMultiMonoExport(int mode, const std::string& programInfo);
    // The given files, each as its own pool task; mode as above.
    static bool HashFiles(const std::vector<std::string>& files, int mode, const std::string& programInfo);
    boost::shared_ptr<CVTXAudioHashedFileProgramInfo> BuildHashProgramInfo() const;
    // The same from given session properties (none: only the user domain).
    static boost::shared_ptr<CVTXAudioHashedFileProgramInfo> HashProgramInfoOf(
        const CVTXSessionPropertiesCfg* properties);

    // ---- the exports after a hearing: hashing, archive copies, disc image
    // and burning, reported phase by phase (1 hashing, 2 transfer, 3 image,
    // 4 burning, 5 end of the job).
    // Writes what the job needs on this (GUI) thread and runs the worker on
    // the global pool; does not wait for it.
    void StartExportTransfer(int unused = 0);
    // Always true; runs on a pool thread.
    bool TransportWorker(std::shared_ptr<TransportDescription> job);
    // Copies each file into the folder under a temporary name, checks it and
    // renames it over the target, so a failed copy keeps an earlier one. With
    // `wait` 1 the result covers every file and the failed targets are kept
    // (FailedCopyTargets); otherwise true at once.
    bool CopyFilesToFolder(const QStringList& files, const QString& folder, int wait);
    QStringList FailedCopyTargets() const;
    // The main window's manual transfer: 0 copies the stereo export into the
    // local folder, 2 burns it from a temporary image. Always false.
    bool TransferExports(int method);
    // Replaces the folder chooser (tests); an empty one restores the dialog.
    static void SetFolderChooser(FolderChooser chooser);

    // ---- a copy of the open session under new court data
    // Saves and closes the session, then makes W/N (N the record's
    // "SessionName") with the recording, the mp3 exports and the records that
    // name the session rewritten for N. 0 done, 1 not (the clerk was told),
    // kCommandPending while the close waits; `done` gets the final result.
    int SaveSessionAs(const CVTXSessionPropertiesCfg& properties, std::function<void(int)> done = {});
    // The copy's hash record being written (finished when none is).
    QFuture<bool> SaveAsHashTask() const { return m_saveAsHash; }

    // ---- first start: the master state with the clerk's folders made
    static boost::shared_ptr<CVTXBancoraStateCfg> InitDefaultStateCfg(std::string& text);

    // ---- session scan and its caches
    std::vector<ScannedSessionInfo> ScanSessions(const QString& folder, int flags, int days);
    std::vector<ScannedSessionInfo> ListExportedSessions(const QString& folder, int flags, int days);
    void SetScanCancelled(bool cancelled) { m_scanCancelled = cancelled; }
    // Runs PruneSessionCaches on the global pool.
    void StartCacheWorker();
    // Stops the pruning job and waits for it.
    void StopBackgroundJob();
    void PruneSessionCaches();
    std::string GetCacheDbFilePath() const;
    std::string GetExportedCacheDbFilePath() const;

signals:
    // Closing a recorded session: both live exporters have finished their
    // files, which are described and saved; the session is still loaded.
    void LiveExportFilesFinished();
    // The live exporters' wait has ended (confirmed or not).
    void LiveExportFilesEnded(bool confirmed);
    // A close has ended: nothing is open and the program is unloaded.
    void SessionClosed();
    void ExportPhaseStarted(int phase);
    void ExportPhaseFinished(int phase, bool result, QStringList errors);
    void SendLog(sLogDescription desc);

public slots:
    // The stereo exporter's confirmation (the argument is ignored).
    void RealTimeFinishDone(bool result);
    void MultiMonoFinishDone();
    void SetRecordingLength(double _sec);

protected:
    // "ErrorMEssage" to the GUI side with the translated text.
    void ReportError(const char* text);
    void ReportErrorText(const QString& text);
    // Polled by the scans; a test may cancel at a chosen poll.
    virtual bool ScanCancelled();
    std::vector<ScannedSessionInfo> ScanFolder(const QString& folder, int flags, int days, bool exported);
    std::string RecordingFilePath() const;
    // The given root, else the exporter's working folder, else the expanded
    // "Audio Directory"; empty without the preferences.
    QString SessionRootPath(const QString& root) const;
    void SendDriverEvent(const char* id);
    // A failed create or open: the driver runs again and the output is heard.
    int RestartDriverAndFail();
    void ForgetFolders();
    // The folder objects of session `name` in `root`, made unless checkOnly;
    // CreateSessionFolders' result.
    int MakeSessionFolders(bool checkOnly, const QString& name, const QString& root);
    // After the close pause, the engine's current program becomes the empty one.
    void UnloadSessionProgram();
    // Enters a wait: `poll` runs every few milliseconds until it returns true
    // or `limitMs` passes; then `then` runs and queued commands follow.
    void BeginWait(int kind, int limitMs, std::function<bool()> poll, std::function<void()> then);
    void EndWait();
    void RunQueued();
    void EndLiveExportWait();
    // The close after the exporters: descriptions, save, hashes, unload.
    void FinishClose(bool liveFilesFinished);
    // The opening of an audio file after the player's track came (or not).
    int FinishOpenAudioFile(const std::string& player);
    std::function<bool()> m_waitPollFn;
    std::function<void(int)> m_openDone;
    std::string m_openingName;
    // The copy's part of a save under a new name, after the close.
    int CopySessionAs(const CVTXSessionPropertiesCfg& properties, const QString& work, const QString& oldName,
                      const QString& oldFolder, const boost::shared_ptr<CVTXProgramCfg>& program);
    // Elapsed recording time the recorder reports, in seconds.
    double RecordedSeconds() const;
    void RememberPlayPosition();

    CVTXHostControllerPtr m_host;
    std::string m_sender = kSessionManagerSender;
    bool m_sessionOpen = false;
    bool m_audioFile = false;
    bool m_cacheInWorkingFolder = true;
    bool m_transcription = false;
    int m_recordingCondition = kRecordingWhole;
    int m_channelCount = 0;
    double m_recordingLength = 0.0;
    QString m_sessionName;
    QString m_sessionAuthor;
    // Root, session folder, "Audio", "Export", "Beey"; null until worked out.
    std::unique_ptr<QDir> m_rootDir, m_sessionDir, m_audioDir, m_exportDir, m_beeyDir;
    std::unique_ptr<QTextDocument> m_notes;
    QString m_sessionInfoTitle, m_sessionNotesTitle, m_markersTitle;
    boost::shared_ptr<CVTXAudioTrackCfg> m_trackCfg;
    QObject* m_owner = nullptr;
    std::string m_lastPositionFile;
    std::string m_sourceFolder;
    std::string m_currentFilePath;
    std::unique_ptr<CVTXBancoraHistoryFileCfg> m_history;
    QString m_exporterWorkingFolder;
    enum : int { kWaitNone = 0, kWaitLiveExports, kWaitPlayerTrack, kWaitRecordingEnd };
    int m_wait = kWaitNone;
    // Drains the controller and bounds the running wait.
    QTimer* m_waitPoll = nullptr;
    QTimer* m_waitLimit = nullptr;
    std::deque<std::function<void()>> m_queued;
    bool m_runningQueued = false;
    // Continuations at the front of the queue, kept in their own order.
    std::size_t m_continuations = 0;
    bool m_closeAfterExports = false;
    // What the running wait goes on with when it ends.
    std::function<void()> m_afterWait;
    bool m_finishDone = false;
    bool m_multiMonoFinishDone = false;
    bool m_awaitMultiMono = false;
    bool m_liveFilesConfirmed = false;
    // The destructor's close: nothing may be awaited any more.
    bool m_closeWithoutWaiting = false;
    int m_reportedErrors = 0;
    // How long closing waits for the stereo exporter, and the pause before
    // the program is unloaded.
    int m_finishTimeoutMs = 60000;
    int m_closePauseMs = 1000;
    std::string m_stereoExportFile;
    std::vector<std::string> m_multiMonoExportFiles;
    std::vector<std::string> m_openedExportFiles;
    mutable std::mutex m_copyFailuresLock;
    QStringList m_copyFailures;
    QStringList m_openErrors;
    int m_openErrorCode = 0;
    // How long opening an audio file waits for the player's track.
    int m_trackWaitMs = 5000;
    // How long a close waits for the recorder to end its recording.
    int m_recordingEndWaitMs = 5000;
    std::atomic<bool> m_scanCancelled{false};
    std::atomic<bool> m_stopBackgroundJob{false};
    // The working folder as the GUI thread last read it, for the pool threads.
    mutable std::mutex m_scanWorkFolderLock;
    mutable std::string m_scanWorkFolder;
    QFutureWatcher<void> m_cacheWorker;
    // The hash record a save under a new name writes for its copy.
    QFuture<bool> m_saveAsHash;
    // Transfer jobs run on this object and are waited for at its end.
    std::vector<QFuture<bool>> m_transferJobs;
    // While a program is being built, the multi-mono labels come from it: the
    // engine's own program is the empty one a close left.
    const CVTXProgramCfg* m_programBeingBuilt = nullptr;
};

}  // namespace Veltrix

Q_DECLARE_METATYPE(Veltrix::sLogDescription)
