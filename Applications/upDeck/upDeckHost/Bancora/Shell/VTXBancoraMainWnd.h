#pragma once

#include <deque>
#include <functional>

// The court recorder's main window: a QMainWindow that is also the GUI module
// at "<dict></dict>" on "GUI Connection". It owns the recording widgets, the
// dialogs, the session manager and the GUI listener modules that the module
// setup creates and wires.
//
// The implementation is split by subject:
//   MainWindow.cpp            construction, shutdown, form, module setup and wiring
//   MainWindowStart.cpp       application start, configuration replies, engine messages
//   MainWindowSession.cpp     session commands
//   MainWindowDriver.cpp      audio driver control
//   MainWindowOpen.cpp        opening audio files, exports, dropped files
//   MainWindowExport.cpp      export and transfer commands, About
//   MainWindowPrograms.cpp    dictation import and outside programs
//   MainWindowIndications.cpp unit link, backup recorder, transcription, mic test
//   MainWindowViews.cpp       views, language, preferences lock
//   MainWindowDisk.cpp        disk space and old sessions
//   MainWindowKeys.cpp        FX key mapping, hot keys, jingles

#include <QDeadlineTimer>
#include <QLocale>
#include <QMainWindow>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "AudioIO/VTXClock.h"
#include "FxMappingHolder.h"
#include "HashAndLogConfigs/VTXLogDescription.h"
#include "VTXAudioDeviceCfg.h"
// The marker list holds its edit dialog by a guarded pointer: both are complete here.
#include "VTXBancoraMarkerEditDlg.h"
#include "VTXBancoraMarkersControlWdg.h"
#include "VTXCourtCfg.h"
#include "VTXBancoraJobCfg.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXGUIListeners.h"
#include "VTXModule.h"
#include "VTXProcessUtils.h"
#include "PlayingRecording/VTXAudioStreamerCfg.h"

class QDialog;
class QHBoxLayout;
class QMessageBox;
class QSessionManager;
class QThreadPool;
class CVTXPrefsDlg;
class CVTXBeeyTranscriptionTextWindow;

namespace Ui {
class bancoraMainWnd;
}

class QFileInfo;

namespace Veltrix {

class CVTXApplicationCfg;
class CVTXApplicationAccountsCfg;
class CVTXBancoraAppLoginDlg;
class CVTXBancoraSessionPropertiesDlg;
class CVTXBancoraStateCfg;
class CVTXChildProcess;
class CVTXJackServerControl;
struct BackupRecorderState;
class CVTXExportLevelsDlg;
class CVTXFreeDiskSpaceChecker;
class CVTXHostController;
class CVTXHotKeyLayer;
class CVTXJinglesPlayer;
class CVTXLogMachine;

inline constexpr char kMainWindowSender[] = "Main Window";
inline constexpr int kMainWindowHeight = 680;
inline constexpr int kStripWidth = 58;
inline constexpr int kLevelSliderHeight = 190;
inline constexpr int kInputStripCount = 8;

class CVTXBancoraMainWnd : public QMainWindow, public CVTXModule, public IVTXMarkersExporterSource {
    Q_OBJECT
public:
    CVTXBancoraMainWnd(QWidget* parent, Qt::WindowFlags flags, boost::shared_ptr<CVTXHostController> controller,
                       const std::string& address, const std::string& connectionName, const QString& applicationPath);
    ~CVTXBancoraMainWnd() override;

    // ---- set-up by the application object
    void SetMiniWindow(boost::shared_ptr<CVTXBancoraMainWndMini> mini);
    void ShowInitDialog();
    void EnterRecorderMode();
    void HandleCommandLineFiles(const QStringList& files);
    // The module setup (the module's Initialize) and the application start (ApplyConfig).
    int Initialize(CVTXSerializablePtr config) override { return SetupModules(config); }
    int SetupModules(CVTXSerializablePtr config);
    void InitializeGuiListeners();
    int ApplyConfig(CVTXSerializablePtr config) override { return OnModuleAttached(config); }
    int OnModuleAttached(CVTXSerializablePtr config);

    // ---- engine messages
    void OnModuleUpdate(const std::string& address) override { OnConfigReply(address); }
    void OnConfigReply(const std::string& address);
    void OnApplicationLoginRequest(CVTXSerializablePtr request) override { OnProcessEventsRequest(request); }
    void OnProcessEventsRequest(CVTXSerializablePtr request);
    void OnInfoMessage(const std::string& text) override;
    void OnErrorMessage(const std::string& text) override;
    // The window's own error report: the same log entry and box as an engine
    // error, the box shown before the call returns.
    void ReportError(const std::string& text);
    std::string GetRoomName();
    // The multi-mono exporter's record, sent again by the marker list whenever the player reports its track.
    CVTXSerializablePtr CreateMarkersExporterCfg() override;

    // ---- accessors for the listeners and widgets
    boost::shared_ptr<CVTXBancoraSessionManager> GetSessionManager() const { return m_sessionManager; }
    boost::shared_ptr<CVTXBancoraTransportControlWdg> GetTransportControl() const { return m_transport; }
    boost::shared_ptr<CVTXBancoraMarkersControlWdg> GetMarkersControl() const { return m_markers; }
    boost::shared_ptr<CVTXBancoraTrackControlWdg> GetMasterStrip() const { return m_masterStrip; }
    boost::shared_ptr<CVTXBancoraTrackScrollWdg> GetScrollWidget() const { return m_scroll; }
    TrackControlMap GetTrackControls() const { return m_inputStrips; }
    QWidget* GetSessionNameField() const;
    CVTXPrefsDlg* GetPreferencesDialog() const { return m_prefsDlg.get(); }
    CVTXBancoraExportDlg* GetExportDialog() const { return m_exportDlg.get(); }
    CVTXExportLevelsDlg* GetExportLevelsDialog() const { return m_exportLevelsDlg.get(); }
    CVTXLogMachine* GetLogMachine() const { return m_logMachine.get(); }
    CVTXJinglesPlayer* GetJinglesPlayer() const { return m_jingles.get(); }
    FxMappingHolder* GetFxMapping() { return &m_fxMapping; }
    ::CVTXBeeyTranscriptionTextWindow* GetTranscriptionWindow() const { return m_transcriptionWindow; }
    Ui::bancoraMainWnd* Form() const { return m_ui.get(); }
    bool IsSessionOpen() const { return m_sessionOpen; }
    bool IsClosing() const { return m_closing; }
    // Quitting waits for the session's close: the window closes after it.
    bool QuitsAfterClose() const { return m_quitAfterClose || m_exitAnswered; }
    // A termination signal: ends as Exit answered Yes does, whatever is open.
    // Every box and dialog closes unanswered (a quit question open counts as
    // Yes), then, from the program's own event loop once their callers have
    // returned, the window closes; `ended` runs once it has.
    void EndOnSignal(std::function<void()> ended);
    bool HasRecorderFeatures() const { return m_recorderFeatures; }
    bool IsRecordingAllowed() const { return m_recordingAllowed; }
    int Language() const { return m_language; }

    // ---- helpers of the later subjects
    bool RegisterHotKeys();
    bool UnregisterHotKeys();
    void SetSessionReadOnly(bool readOnly);
    QString ElideSessionName(const QString& name);
    void SetRecorderMode(bool on);
    void SetOfflineProcessingMode(bool on);
    void OnLiveExportFinished();
    // Closing finished the live exports; their transfer runs here unless the
    // exporter program is about to render and transfer them itself.
    void OnLiveExportFilesFinished();
    // True when the command was kept for later: the session manager is in
    // the middle of another command.
    // True when the command was queued behind a running session command.
    bool DeferWhileSessionWaits(std::function<void()> command);
    // True when a close waits and `then` will follow it.
    bool AfterRunningClose(std::function<void()> then);
    void ShowLiveExportError(int code, double value);
    void ShowOfflineExportError(int code, double value);
    void ShowRecordingError(int code, double value);
    void HandleMessageFromOtherInstance(const QString& message);
    void LogTranscriptionProblem(const QString& logName, const QString& text);
    QString BuildServerMessagesText(const QStringList& texts);
    QMessageBox* CreateAlertBox(int icon, const QString& title, const QString& text, int buttons, QWidget* parent);
    void LoadMicTestNoErrorNames(QStringList& names, const QString& folder);

signals:
    void SessionOpened(bool opened);
    void NoSessionOpen();
    void ShowMiniView(bool micro);
    void ValtraneProgress(int percent);
    void ValtraneFinished(int result, QString& path);

public slots:
    // engine messages and language
    void Lock(bool on);
    void Lock(double value);
    void MonitorStateChanged(double value, bool apply);
    void MonitorStateChanged(double value);
    void ChangeLanguage(int language);
    // court log
    void InsertLog(sLogDescription request);
    void InsertLogByStrings(QString name, QStringList texts);
    void InsertLogByHWNtwCode(int code);
    void InsertLogByBRStrings(QString name, QStringList texts);
    // session commands
    void ShowNewSessionDialog();
    void ShowOpenSessionDialog();
    void ShowStartDialog();
    void NewSessionWithCfg(CVTXSessionPropertiesCfg properties);
    void OpenSession(QString name, QString folder);
    void OpenSession(QString path);
    void OpenSessionFromOpenDlg2(QString text);
    void OnCloseSessionAction();
    void CloseSession(boost::shared_ptr<CVTXBancoraExportFileCfg> exportDescription);
    void CloseSession();
    // Ends a running recording as its stop button does and lets the recorder
    // close its file while the driver runs; true when `then` follows that
    // wait, false when nothing records (nothing runs then).
    bool EndRecordingThen(std::function<void()> then);
    // The close once no recording runs.
    void CloseStoppedSession(boost::shared_ptr<CVTXBancoraExportFileCfg> exportDescription);
    void SaveAs();
    void SaveSession();
    // A save within about a second of a marker or notes change.
    void ScheduleChangeSave();
    void ShowSessionMessage();
    void ShowNoSessionMessage();
    void ShowPropertiesDialog();
    void SetSessionOpened(bool opened);
    void onWorkingDirSelected(QString folder);
    // opening files
    void ShowOpenImportDialog();
    void ShowOpenSomeAudioFileDialog();
    void OpenExportSession(QString text);
    void OpenSessionFromExport(QString path);
    void OpenSessionFromAudioFile(QString path);
    void HandleTestFnc1();
    void OnUpdateMarkersForExportedSession();
    void HandleOpenDnDFiles();
    // export and transfer
    void ShowExportDialog();
    void TransferToLocalFolder();
    void TransferMethod(int method);
    void TransferMethod();
    void ShowExportInProgressMessage();
    void ShowExportingMessage();
    void ShowExportLevelsDialog();
    void onTransferFinished();
    // dictation import and outside programs
    void ONShowImportDSSDialog();
    void ShowImportDSSDialog();
    void ShowManual();
    void OpenVideosLink();
    void ShowLogsInExternalApp();
    void OnConverterError(QProcess::ProcessError error);
    void StartDSSConversion(QStringList& arguments);
    void OnOpenConvertedDSSResult(QString& path);
    // About
    void ShowAboutDialog();
    // audio driver
    void OnSomethingWithJack(bool ok, int code);
    void RestartASIODriverIfJack();
    void StopASIODriver();
    void ResetASIODriver();
    void StartASIODriver();
    void ReenableJackRestart();
    void onIsJack(bool jack);
    void OnAsioInitiated(bool initialized);
    void setStreamButtonStartupStyle();
    void setStreamButtonStyle(bool ok);
    void setStreamButtonVisible();
    // unit link and backup recorder
    void SetConnectionButtonVisibility();
    void setConnButtonStyle(bool connected);
    void OnConnectionStateChanged(bool connected);
    void OnConnectionButtonAction();
    void OnOpenKALXurl();
    void OnDictateMacroChanged(int state);
    void ShowConnectionAllert();
    void ShowJackAllert();
    void CheckNoSignalAllarm();
    void ShowNoSignalAller();
    void OnBRStateChanged();
    void OnUnaccessibleBRInfo(QStringList titleAndMessage);
    void OnBRErrorInfo();
    // transcription service
    void OnShowBeeyTranscriptionWindow();
    void OnBeeyWindowAlwaysOnTopChanged();
    void CheckAndSetBeeyWindowOnTopStatus();
    void ShowBeeyReconnectingSocket();
    void updateUI2BeeyProjectStatus(CVTXAudioStreamerCommunicationMsg& message);
    void IndicateBeeyProblem(CVTXAudioStreamerCommunicationMsg& message);
    void BeeyMessageReceived(CVTXAudioStreamerCommunicationMsg& message);
    void processBeeySetParameterFromListener(std::uint32_t index, double value);
    void updateBeeyIndication();
    // views
    void ChangeGuiArea(int area);
    void ShowFullScreen();
    void AdjustResolution(int screen = -1);
    void SwitchBetweenViews(bool mini = true);
    void SwitchLanguageToCS();
    void SwitchLanguageToEN();
    void updateWindowSize();
    void SwitchToMicroView();
    void OnMiniAlwaysOnTopChanged(int state);
    void OnViewSettingsActionChanged();
    void UpdateViewSettingsCheckBoxes();
    // preferences lock and accounts
    void ShowPreferencesDialog();
    void ShowAccountsDialog();
    bool CheckPassword(int unused = 0);
    // disk space and old sessions
    void StartupDiskSpaceCheck();
    void ShowDeleteOldSessionsDlg();
    void OnAskForDeleteOldSessionsDlg();
    // microphone test
    void OnMicTestEvent(int kind, QString details, QString verdict);
    // end of the desktop session
    void commitData(QSessionManager& manager);

public:
    // The converter's output and end. Connected by pointer in the constructor: as slots,
    // the form's wiring by name would look for an object called "process" and warn.
    void on_process_finished(int exitCode, QProcess::ExitStatus status);
    void on_process_readyReadStandardOutput();

protected:
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    // construction and wiring (MainWindow.cpp)
    void ConnectFormActions();
    void PlaceWindow();
    void CreateInitDialog();
    void CreateWidgets();
    void ConnectWidgets();
    void CreateGuiListeners();
    void BuildChannelRow();
    void PlaceScrollWidget();
    void BuildMasterSection();
    void LinkListenersAndWidgets();
    void DecideCacheCheck();
    void SendDriverEvent(const char* eventID);
    double ReadModuleState(const std::string& address);
    bool AskBeforeExit(const QString& text);

    // ---- form and components
    std::unique_ptr<Ui::bancoraMainWnd> m_ui;
    TrackControlMap m_inputStrips;
    CVTXSerializablePtr m_config;
    boost::shared_ptr<CVTXApplicationCfg> m_appConfig;
    boost::shared_ptr<CVTXPrefsDlg> m_prefsDlg;
    boost::shared_ptr<CVTXBancoraExportDlg> m_exportDlg;
    boost::shared_ptr<CVTXBancoraTransportControlWdg> m_transport;
    boost::shared_ptr<CVTXBancoraMarkersControlWdg> m_markers;
    boost::shared_ptr<CVTXBancoraTrackScrollWdg> m_scroll;
    boost::shared_ptr<CVTXBancoraSessionManager> m_sessionManager;
    boost::shared_ptr<CVTXFreeDiskSpaceChecker> m_diskChecker;
    boost::shared_ptr<CVTXGUIGroupChainListener> m_groupChainListener;
    boost::shared_ptr<CVTXGUIMixGroupChainListener> m_mixGroupChainListener;
    boost::shared_ptr<CVTXGUITPListener> m_playerListener;
    boost::shared_ptr<CVTXGUITRListener> m_recorderListener;
    boost::shared_ptr<CVTXGUIStreamerListener> m_streamerListener;
    boost::shared_ptr<CVTXGUIOutputChainListener> m_outputChainListener;
    boost::shared_ptr<CVTXGUIFxListener> m_fxListenerA;
    boost::shared_ptr<CVTXGUIFxListener> m_fxListenerB;
    boost::shared_ptr<CVTXGUIInputChainListener> m_inputChainListener;
    boost::shared_ptr<CVTXGUIOfflineProcessorListener> m_offlineListener;
    boost::shared_ptr<CVTXGUIExporterFxListener> m_exporterListener;
    boost::shared_ptr<CVTXGUIExporterFxListener> m_multiMonoExporterListener;
    boost::shared_ptr<CVTXGUIApplicationStateListener> m_stateListener;
    ::CVTXBeeyTranscriptionTextWindow* m_transcriptionWindow = nullptr;
    boost::shared_ptr<CVTXBancoraTrackControlWdg> m_masterStrip;
    boost::shared_ptr<QWidget> m_masterSection;
    boost::shared_ptr<QWidget> m_channelRowWidget;
    QHBoxLayout* m_channelRow = nullptr;
    boost::shared_ptr<CVTXExportLevelsDlg> m_exportLevelsDlg;

    // ---- state of construction and shutdown
    QTimer m_autosaveTimer;
    QTimer m_changeSaveTimer;
    QString m_applicationPath;
    std::string m_senderName;
    bool m_sessionOpen = false;
    bool m_closing = false;
    // Quitting waits for the close of the session: the window closes after it.
    bool m_quitAfterClose = false;
    // The exit was answered and waits for the recording to end first.
    bool m_exitAnswered = false;
    bool m_closeQueued = false;
    bool m_exporterAfterClose = false;
    // Session commands that came while the session manager waited for the
    // engine; they run, in order, once it no longer waits.
    bool m_closeWithoutQuestions = false;
    // The close event was accepted: the window is gone for good.
    bool m_closeAccepted = false;
    boost::shared_ptr<CVTXBancoraMainWndMini> m_miniWindow;
    bool m_offlineProcessing = false;
    CVTXAudioPropertiesCfg m_lastAudioProperties;
    std::unique_ptr<CVTXLogMachine> m_logMachine;
    std::unique_ptr<CVTXJinglesPlayer> m_jingles;
    QDialog* m_initDialog = nullptr;
    std::string m_roomName;
    bool m_recorderFeatures = true;
    bool m_recordingAllowed = true;
    QProcess m_converter;
    QTimer m_noSignalTimer;
    FxMappingHolder m_fxMapping;
    QList<int> m_hotKeyCodes;
    QList<int> m_hotKeyNumbers;
    QString m_pendingDroppedFile;
    std::uint32_t m_savedExecutionState = 0;
    QString m_closingText;
    int m_language = QLocale::English;

    // ---- members of the later subjects (declared by the subject's file)
    bool m_applicationStarted = false;
    bool m_hotKeysRegistered = false;
    bool m_sessionMessageShowing = false;
    bool m_exportErrorShowing = false;
    bool m_isJack = false;
    bool m_jackRestartGuard = false;
    bool m_jackRestartPending = false;  // a loss came while the guard was set
    // Where a loss stands against the stream's recoveries: the good reports
    // so far, and the driver starts the restarts have sent so far.
    struct sStreamMark {
        unsigned backs = 0;
        unsigned starts = 0;
    };
    sStreamMark m_streamMark;
    // The restart under way: its number (each of its timed steps belongs to
    // one), whether it has stopped the driver and whether it has started it
    // again (or has no start to send).
    unsigned m_restartNumber = 0;
    bool m_restartStopSent = false;
    bool m_restartStarted = true;
    int m_jackStartFailures = 0;  // server starts that failed since the stream was last good
    bool m_closeAfterTransfer = false;
    // ---- application start, session commands and audio driver control
    // (MainWindowStart.cpp, MainWindowSession.cpp, MainWindowDriver.cpp)
public:
    // How the driver control waits: a delayed call, whether a JACK server
    // runs, and the control that starts one. Replaced by tests.
    using DriverScheduler = std::function<void(int delayMs, std::function<void()> call)>;
    void SetDriverScheduler(DriverScheduler scheduler) { m_driverScheduler = std::move(scheduler); }
    // The probe also runs on a worker thread, for the stream check's look
    // for the server every few seconds.
    void SetJackServerProbe(std::function<bool()> probe) { m_jackServerProbe = std::move(probe); }
    // Whether the program's server runs, asked for the stream check: a server
    // process of the program's own that ended does not run; one that runs and
    // answered within the start's answer time does; one that runs but keeps
    // silent is not known to run or not until that time has passed. Without a
    // process of its own the server's answer tells, and the process list when
    // it does not answer. The probe runs on a worker thread; `answer` gets the
    // reply here on the GUI thread.
    void AskJackServerState(std::function<void(EVTXProcessLook)> answer);
    // The look for a process by name, for tests.
    void SetProcessLookup(std::function<EVTXProcessLook(const std::string&)> lookup)
    {
        m_processLookup = std::move(lookup);
    }
    void SetJackServerControl(std::shared_ptr<CVTXJackServerControl> control);
    bool IsJackRestartGuarded() const { return m_jackRestartGuard; }
    // Polled while a take's end is awaited: true once a server of the
    // program's own that held the take's audio and answered nobody was ended.
    bool TakeHeldBySilentServer();
    bool IsReadOnlySession() const { return m_readOnlySession; }
    bool IsApplicationStarted() const { return m_applicationStarted; }
    int VisibleChannels() const { return m_visibleChannels; }

private:
    void ScheduleDriverCall(int delayMs, void (CVTXBancoraMainWnd::*slot)());
    void ScheduleDriverCall(int delayMs, std::function<void()> call);
    // A step of the restart under way, dropped when that restart is over.
    void ScheduleRestartStep(int delayMs, void (CVTXBancoraMainWnd::*step)());
    // A restart for a loss reported at `mark`.
    void RestartForLoss(sStreamMark mark);
    void RestartStop();
    void RestartStart();
    // icon: a QMessageBox::Icon.
    void ShowEngineMessageBox(int icon, const std::string& text);
    std::shared_ptr<CVTXJackServerControl> JackServerControl();
    // The one thread that asks the server and starts it: never the GUI thread.
    QThreadPool* ServerWorker();
    QThreadPool* TakeWorker();
    void BeginProgramEnd();
    std::function<bool()> ServerProbe() const;
    std::chrono::steady_clock::time_point LastHeardFromServer() const;
    boost::shared_ptr<CVTXASIOCfg> DriverRecord();
    // The driver's part of a restart, once the server has been looked after.
    void RestartDriver();
    void MakeStartConnections();
    void ApplyStartSettings(const CVTXBancoraStateCfg& settings);
    void ApplyTransportSettings(const CVTXBancoraStateCfg& settings);
    void ApplyDiskCheckerSettings(const boost::shared_ptr<CVTXBancoraStateCfg>& settings);
    // The window's controller as the session code takes it.
    boost::shared_ptr<CVTXHostController> Host();
    void ApplyStateAnnouncement();
    void ApplyCurrentProgram();
    void DecideOldLogsDeletion(int months);
    void StartKeepAwake();
    bool CloseForNextSession(std::function<void()> retry);
    // What follows the manager's opening of an audio file or an export.
    void OpenedAudioFile(int result, const std::function<void()>& giveUp, bool markersRead,
                         const QString& markerFile, const QString& path, const QFileInfo& file);
    void OpenedExport(int result, const QString& path);
    void ShowSessionName(const QString& name);
    void ClearSessionName();
    void WriteLog(const char* name, const std::string& level1, const std::string& level2 = std::string());
    bool IsModuleRunning(const std::string& address);
    double RecordedSeconds() const;
    bool m_readOnlySession = false;
    double m_recordedSeconds = 0.0;
    bool m_sessionMessagePending = false;
    bool m_markerEditing = false;
    QString m_markerFilePath;
    boost::shared_ptr<CVTXBancoraSessionPropertiesDlg> m_propertiesDlg;
    bool m_startConnectionsMade = false;
    // The author-name switch, the last driver and the shown channels.
    bool m_authorNameCustomization = false;
    std::string m_lastDriverName;
    int m_visibleChannels = 0;
    DriverScheduler m_driverScheduler;
    std::function<bool()> m_jackServerProbe;
    std::function<EVTXProcessLook(const std::string&)> m_processLookup;
    // When the program's server last answered or the stream was last confirmed.
    std::chrono::steady_clock::time_point m_jackLastAnswer;
    // The worker's waits, ended when the window goes.
    std::shared_ptr<CVTXStoppableClock> m_jackClock = std::make_shared<CVTXStoppableClock>();
    // Shared pointers: their owners are complete only in the driver file.
    std::shared_ptr<CVTXJackServerControl> m_jackControl;
    std::shared_ptr<CVTXChildProcess> m_keepAwake;
    // One thread for the probe: opening a JACK client can take a while.
    std::shared_ptr<QThreadPool> m_jackProbeThread;
    // The question at a take's end, beside a restart that may hold the worker.
    std::shared_ptr<QThreadPool> m_takeWorker;
    enum { kTakeServerUnasked, kTakeServerAsking, kTakeServerAnswered, kTakeServerEnded };
    int m_takeServerCheck = kTakeServerUnasked;
    // The program's end has begun: no server is started, no restart scheduled.
    bool m_programEnding = false;

    // ---- indications, views, preferences lock, disk, keys (MainWindowIndications/Views/Disk/Keys.cpp)
public:
    // The menus' shortcuts win over a text field's own use of the same keys
    // (on X11 a line edit takes Ctrl+E to the line's end, even a read-only one).
    void GuardMenuShortcuts();
    bool IsMenuShortcut(const QKeySequence& keys) const;
    // Copies the master settings these subjects follow (application start and configuration replies).
    void ApplyIndicationSettings(const CVTXBancoraStateCfg& settings);
    // Draws and tells a backup recorder state; OnBRStateChanged hands it the network page's.
    void ApplyBRState(const BackupRecorderState& state);
    void SetWatchedTrackCount(int count) { m_watchedTrackCount = static_cast<unsigned char>(count); }
    CVTXFreeDiskSpaceChecker* GetDiskChecker();
    // Shortcuts and hot-key lists from the FX mapping of `folder`; false when no valid mapping is there.
    bool ApplyFxMapping(const QString& folder);
    // Runs the command bound to a function key's code (112..123) 10 ms later.
    void HandleHotKey(int keyCode);
    // The hot-key lists' codes as system-wide keys; false where the desktop has no grabs.
    bool GrabHotKeys();
    void ReleaseHotKeys();
    bool IsMiniView() const { return m_miniView; }
    // The full-view width is fixed for the open session.
    bool IsSized() const { return m_sized; }
    void SetAccounts(boost::shared_ptr<CVTXApplicationAccountsCfg> accounts) { m_accounts = std::move(accounts); }
    CVTXBancoraAppLoginDlg* GetAccountsDialog() const { return m_accountsDlg.get(); }
    // Removes the session `name` below `folder`: only a plain child name of a folder holding its
    // main file; a link goes by itself. True when it is gone.
    static bool DeleteSessionFolder(const QString& folder, const QString& name);

private:
    void DrawBRIndication(const BackupRecorderState& state);
    void CloseAlertBox(QMessageBox* box);
    QWidget* AlertParent();
    void RunAlert(QMessageBox* box, bool& showing, QMessageBox*& pointer);
    void ShowModalAlert(bool condition, const QString& text, void (CVTXJinglesPlayer::*jingle)(), bool& showing,
                        QMessageBox*& pointer);
    void QueueLog(const QString& name, const QString& level1 = QString(), const QString& level2 = QString(),
                  int kind = 0);
    QAction* ActionForKey(int action) const;
    // The window's fixed height: the usual one, or more when the shown controls need it.
    void FitWindowHeight();
    void ActivateLayouts();

    bool m_connAlertShowing = false;
    QMessageBox* m_connAlertBox = nullptr;
    QTimer m_connAlertTimer;
    bool m_streamAlertShowing = false;
    bool m_streamAlertArmed = true;
    QMessageBox* m_streamAlertBox = nullptr;
    bool m_noSignalShowing = false;
    bool m_noSignalRearmed = false;
    QMessageBox* m_noSignalBox = nullptr;
    unsigned char m_watchedTrackCount = 0;
    bool m_brBoxShowing = false;
    QMessageBox* m_brBox = nullptr;
    int m_brShownCode = 0;
    int m_brPendingCode = 0;
    QStringList m_brBoxTexts;
    int m_lastBRError = -2;
    bool m_lastBRAvailable = false;
    bool m_lastBRRecording = false;
    bool m_connectionLostWarnings = true;
    bool m_noSignalWarning = false;
    bool m_noSignalDialog = false;
    bool m_autoDictateMarks = true;
    bool m_autoMicTest = false;
    bool m_beeyConnected = false;
    bool m_beeyTextUp = false;
    bool m_beeyUploadUp = false;
    bool m_beeyReconnectArmed = false;
    bool m_beeyReconnectShowing = false;
    QMessageBox* m_beeyReconnectBox = nullptr;
    QString m_beeyLastProblem;
    QString m_beeyCloseCode;
    bool m_miniView = false;
    bool m_sized = false;
    int m_screenNumber = -1;
    int m_recorderMode = -1;
    int m_passwordFailures = 0;
    QDeadlineTimer m_passwordLockout;
    QList<bool> m_offlineActionStates;
    bool m_offlineActionsSaved = false;
    boost::shared_ptr<CVTXApplicationAccountsCfg> m_accounts;
    boost::shared_ptr<CVTXBancoraAppLoginDlg> m_accountsDlg;
    boost::shared_ptr<CVTXHotKeyLayer> m_hotKeyLayer;

    // ---- opened audio files and exports, export command, dictation import
    QString WorkingFolder();
    void ShowOpenedSessionName();
    void EnterReadOnlySession(const QString& sourcePath);
    void ReportMarkerWriteFailure(const QString& path);
    QDialog* m_dssDialog = nullptr;
};

}  // namespace Veltrix
