#pragma once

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

#include <QLocale>
#include <QMainWindow>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "FxMappingHolder.h"
#include "HashAndLogConfigs/VTXLogDescription.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXCourtCfg.h"
#include "VTXBancoraJobCfg.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXModule.h"
#include "PlayingRecording/VTXAudioStreamerCfg.h"

class QDialog;
class QHBoxLayout;
class QMessageBox;
class QSessionManager;
class CVTXPrefsDlg;
class CVTXBeeyTranscriptionTextWindow;

namespace Ui {
class bancoraMainWnd;
}

namespace Veltrix {

class CVTXApplicationCfg;
class CVTXBancoraExportDlg;
class CVTXBancoraMainWndMini;
class CVTXBancoraMarkersControlWdg;
class CVTXBancoraSessionManager;
class CVTXBancoraTrackControlWdg;
class CVTXBancoraTrackScrollWdg;
class CVTXBancoraTransportControlWdg;
class CVTXExportLevelsDlg;
class CVTXFreeDiskSpaceChecker;
class CVTXHostController;
class CVTXJinglesPlayer;
class CVTXLogMachine;
class CVTXGUIApplicationStateListener;
class CVTXGUIExporterFxListener;
class CVTXGUIFxListener;
class CVTXGUIGroupChainListener;
class CVTXGUIInputChainListener;
class CVTXGUIMixGroupChainListener;
class CVTXGUIOfflineProcessorListener;
class CVTXGUIOutputChainListener;
class CVTXGUIStreamerListener;
class CVTXGUITPListener;
class CVTXGUITRListener;

using TrackControlMap = std::map<int, boost::shared_ptr<CVTXBancoraTrackControlWdg>>;

inline constexpr char kMainWindowSender[] = "Main Window";
inline constexpr int kMainWindowHeight = 680;
inline constexpr int kStripWidth = 58;
inline constexpr int kLevelSliderHeight = 190;
inline constexpr int kInputStripCount = 8;

class CVTXBancoraMainWnd : public QMainWindow, public CVTXModule {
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
    std::string GetRoomName();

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
    CVTXLogMachine* GetLogMachine() const { return m_logMachine.get(); }
    CVTXJinglesPlayer* GetJinglesPlayer() const { return m_jingles.get(); }
    FxMappingHolder* GetFxMapping() { return &m_fxMapping; }
    ::CVTXBeeyTranscriptionTextWindow* GetTranscriptionWindow() const { return m_transcriptionWindow; }
    Ui::bancoraMainWnd* Form() const { return m_ui.get(); }
    bool IsSessionOpen() const { return m_sessionOpen; }
    bool IsClosing() const { return m_closing; }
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
    void SaveAs();
    void SaveSession();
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
    void on_process_finished(int exitCode, QProcess::ExitStatus status);
    void on_process_readyReadStandardOutput();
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
    boost::shared_ptr<CVTXGUIApplicationStateListener> m_stateListener;
    ::CVTXBeeyTranscriptionTextWindow* m_transcriptionWindow = nullptr;
    boost::shared_ptr<CVTXBancoraTrackControlWdg> m_masterStrip;
    boost::shared_ptr<QWidget> m_masterSection;
    boost::shared_ptr<QWidget> m_channelRowWidget;
    QHBoxLayout* m_channelRow = nullptr;
    boost::shared_ptr<CVTXExportLevelsDlg> m_exportLevelsDlg;

    // ---- state of construction and shutdown
    QTimer m_autosaveTimer;
    QString m_applicationPath;
    std::string m_senderName;
    bool m_sessionOpen = false;
    bool m_closing = false;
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
    bool m_isJack = false;
    bool m_jackRestartGuard = false;
    bool m_closeAfterTransfer = false;

    // ---- opened audio files and exports, export command, dictation import
    boost::shared_ptr<CVTXHostController> Host();
    QString WorkingFolder();
    void ShowOpenedSessionName();
    // Closes the open session; false when the clerk kept it open.
    bool CloseOpenSession();
    void EnterReadOnlySession(const QString& sourcePath);
    void ReportMarkerWriteFailure(const QString& path);
    bool m_readOnly = false;
    QString m_markerFilePath;
    bool m_markerEditing = false;
    bool m_exportMessageShowing = false;
    QDialog* m_dssDialog = nullptr;
};

}  // namespace Veltrix
