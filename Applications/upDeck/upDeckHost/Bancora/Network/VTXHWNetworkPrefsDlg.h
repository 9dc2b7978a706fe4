#pragma once

// The "Network" page of the preferences and, for as long as it lives, the
// link to the KALX unit: alive supervision and reconnects, the unit's keys
// and faders as signals, the program's state and times to the unit, and the
// backup recorder found through the unit and polled over HTTP.
//
// With the link switched off the page holds a device that is not started, so
// no connection is tried. Unit messages are taken from the device's worker
// thread into a bounded queue and handled on the GUI thread.

#include <QDateTime>
#include <QDialog>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "VTXModule.h"

class QNetworkReply;
class QProcess;
class QTimer;

namespace Ui {
class HWNetworkPrefsDlg;
}

namespace Veltrona {
class CVTDHWLib;
}

namespace Veltrix {

class CVTXNetworkCfg;

// The backup recorder as the page knows it.
struct BackupRecorderState {
    QDateTime systemTime;
    QDateTime clientCertExpiry;
    QDateTime caCertExpiry;
    bool clientCertKnown = false;
    bool caCertKnown = false;
    qint64 diskSpace = 0;
    bool recording = false;
    bool reachable = false;
    int errorCode = -1;
    bool unitAlive = false;
};

struct BackupCheckSettings {
    bool checksEnabled = false;
    bool spaceWarning = false;
    bool certWarning = false;
    int spaceThreshold = 0;
    int certMonths = 0;
};

// Periods of the page's timers and limits, in milliseconds. Tests shorten them.
struct SHWNetworkTimings {
    int supervision = 1000;
    int faderSender = 100;
    int initialCheck = 2000;
    int statusReply = 5000;
    int backupRetry = 10000;
    int recordRequestReply = 1000;
    int periodicCheck = 10000;
    int periodicReply = 2000;
    int backupAddressRetry = 5000;
    int followUp = 200;  // from the address to the status, from the status to its evaluation
    int transferTimeout = 5000;
    int jackCheckLimit = 30000;
    int refusedRecordingRetry = 10000;
    int repeatFilter = 300;             // repeats of keys that add markers or log entries
    int reconnectLogInterval = 300000;  // at most one logged attempt per interval during an outage
};

class CVTXHWNetworkPrefsDlg : public QDialog, public CVTXModule {
    Q_OBJECT
public:
    // Answers whether the unit answers at its address; runs on the thread pool.
    using Probe = std::function<bool(const QString& address)>;
    // At most this many unit messages wait for the GUI thread.
    static constexpr std::size_t kMessageQueueMax = 1000;

    CVTXHWNetworkPrefsDlg(QWidget* parent, Qt::WindowFlags flags, boost::shared_ptr<IVTXController> controller,
                          const std::string& address, const std::string& connectionName);
    ~CVTXHWNetworkPrefsDlg() override;

    int Initialize(CVTXSerializablePtr config) override;
    int ApplyConfig(CVTXSerializablePtr config) override;

    bool IsPopupsEnabledChecked() const;
    void SetPopupsEnabledChecked(bool checked);
    bool IsResetMacrosChecked() const;
    void SetResetMacrosChecked(bool checked);
    void SetMicTestNoErrorCheck(bool on) { m_micTestNoErrorCheck.store(on); }

    BackupCheckSettings GetBackupCheckSettings();
    void SetBackupCheckSettings(const BackupCheckSettings& settings);
    BackupRecorderState GetBackupRecorderState() const { return m_backupState; }
    void SetBrowserPath(const QString& path) { m_browserPath = path; }
    // For the log reader: the unit's address as configured, the backup recorder's as learnt.
    QString GetUnitAddress() const;
    QString GetBackupRecorderAddress() const { return m_backupAddress; }

    // The message callback installed in every device the page creates.
    void UnitMessageReceived(std::uint32_t id, std::vector<std::uint8_t> payload);

    // The real probe: one ping, for a dotted IPv4 address only.
    static bool PingUnit(const QString& address);
    // True for four dot-separated numbers 0..255.
    static bool IsDottedIPv4(const QString& text);

    // Seams: timer periods (restarts the running timers), the probe, the unit's HTTP port.
    void SetTimings(const SHWNetworkTimings& timings);
    void SetProbe(Probe probe);
    void SetUnitHttpPort(int port) { m_unitHttpPort = port; }

    Ui::HWNetworkPrefsDlg* Form() const { return m_ui.get(); }
    bool IsConnected() const { return m_connected.load(); }

signals:
    void ClickedOnRecPlayButton();
    void ClickedOnRecStopButton();
    void ClickedOnStopButton();
    void ClickedOnPlayButton();
    void ClickedOnForwardButton(int value);
    void ClickedOnRewindButton(int value);
    void ClickedOnNextNotavi();
    void ClickedOnPrevNotavi();
    void ClickedOnAddNotavi(QString name, double position, bool flag);
    void CustomButtonValueChanged(int index, double value);
    void CustomSliderValueChanged(int index, double value);
    void VyvolaniActivated();
    void DictateMacroStateChanged(int state);
    void ConnectionStateChanged(bool connected);
    void SendLogCode(int code);
    void SendMicTestEvent(int kind, QString detail, QString verdict);
    void SendBRLogCodeAndQstring(QString title, QStringList lines);
    void InformAboutUnaccessibleBR(QStringList titleAndMessage);
    void BRStateChanged();
    void SendLogStrings(QString title, QStringList lines);

public slots:
    void accept() override;
    void forceReject();
    void StartHWlib();
    void setRecordStateChanged(double state);
    void setRecordControlActivated(int value) { m_recordControl = value; }
    void setPlaybackStateChanged(double state);
    void setPlaybackControlActivated(int value) { m_playbackControl = value; }
    void setRecordTime(QString) {}
    void setRecordTimeValue(double seconds);
    void setPlaybackTime(QString) {}
    void setPlaybackTimeValue(double seconds);
    void SessionOpened(bool open);
    void SetMacrosAfterSessionCreationOrOpen(bool);
    void SetTranscriptionMacroToState(bool on);
    void SessionWasOpened() { SessionOpened(true); }
    void SessionWasClosed() { SessionOpened(false); }
    void SetCustomButtonValue(int index, double value);
    void SetCustomSliderValue(int index, double value);
    void ForceReconnect();
    void SetForceReconnectOnTimer();
    void AskForRequiredHWParams();
    void onTimer();
    void onBackupTimer();
    void InitialConnectionCheck() { SetForceReconnectOnTimer(); }
    void SendSystemTimeInfo();
    void SendJackShouldBeReadyToKALX();
    void OpenKALXurl();
    void managerFinished(QNetworkReply* reply);
    void AskBackupForState();
    void BackupTimerSlot();
    void onBRrecReqTmeOut();
    void CheckBackupStateResults();
    void SendRecStateRequestToBackup(int state);
    void GetBRrecState();
    void CheckSendTriggeredSliders();
    void OnPeriodicBRchecker();
    void OnPeriodicBRcheckerTimeOut();
    void AskKALXforBRIP();
    void CheckAndForceBRrecordings();

private slots:
    void DrainUnitMessages();
    void OnJackListFinished();

private:
    bool LinkEnabled() const;   // "Server Enabled" holds true
    bool LinkDisabled() const;  // "Server Enabled" holds false
    QString ConfiguredAddress() const;
    // Under m_deviceLock: a new device with the callback; started towards the
    // unit only when `start` and the address is a dotted IPv4 one. True when started.
    bool RebuildDevice(const QString& address, int port, bool start);
    void DropDevice(bool inBackground = false);
    // The link went off: whatever was connected is no longer.
    void ForgetConnection();
    void HandleUnitMessage(std::uint32_t id, const std::vector<std::uint8_t>& payload);
    void SendSessionMacros();
    void Get(const QUrl& url);
    QUrl UnitUrl(const QString& path) const;
    QUrl BackupUrl(const QString& path) const;
    void HandleBackupAddress(QNetworkReply* reply);
    void RequestBackupAddress();
    void EndBackupAddressLoop();
    void HandleStatus(QNetworkReply* reply);
    void HandleRecordRequest(QNetworkReply* reply);
    void HandleRecordState(QNetworkReply* reply);
    void AbortOutstandingReplies();
    void MarkBackupUnreachable();
    void FinishJackCheck(const QString& output);

    std::unique_ptr<Ui::HWNetworkPrefsDlg> m_ui;
    boost::shared_ptr<CVTXNetworkCfg> m_config;
    Veltrona::CVTDHWLib* m_device = nullptr;
    std::mutex m_deviceLock;
    SHWNetworkTimings m_timings;
    Probe m_probe;
    int m_unitHttpPort = 80;

    // Link state; the alive answer is counted on the device's worker thread.
    std::atomic<bool> m_connected{false};
    std::atomic<int> m_aliveCounter{0};
    bool m_lost = false;
    int m_reconnectCounter = 0;
    bool m_lastPingOk = false;
    QFuture<bool> m_pingTask;
    bool m_attemptLoggedThisOutage = false;
    QDateTime m_lastAttemptLogged;

    int m_recordState = 1;
    int m_playbackState = 1;
    int m_recordControl = 0;
    int m_playbackControl = 0;
    int m_lastRecordTime = -1000;
    int m_lastPlaybackTime = -1000;
    std::array<bool, 2> m_faderPending{{false, false}};
    std::array<double, 2> m_faderValue{{0.0, 0.0}};
    QString m_unitAddress;
    bool m_swapMarkersAndDictation = false;
    std::atomic<bool> m_micTestNoErrorCheck{false};

    // Unit messages on their way to the GUI thread.
    std::mutex m_queueMutex;
    std::deque<std::pair<std::uint32_t, std::vector<std::uint8_t>>> m_queue;
    bool m_overflowReported = false;
    int m_repeatFilterMs = 300;
    std::map<std::uint32_t, std::chrono::steady_clock::time_point> m_lastAccepted;

    QTimer* m_supervisionTimer = nullptr;
    QTimer* m_faderTimer = nullptr;
    QTimer* m_statusReplyTimer = nullptr;
    QTimer* m_backupRetryTimer = nullptr;
    QTimer* m_recordReplyTimer = nullptr;
    QTimer* m_periodicTimer = nullptr;
    QTimer* m_periodicReplyTimer = nullptr;
    QTimer* m_backupAddressTimer = nullptr;
    bool m_backupAddressAsking = false;

    // HTTP side.
    QNetworkAccessManager m_networkManager;
    QNetworkRequest m_request;
    QString m_backupAddress;
    QString m_backupHost;
    int m_backupPort = 80;
    BackupRecorderState m_backupState;
    BackupRecorderState m_backupScratch;
    BackupCheckSettings m_backupChecks;
    QString m_browserPath;
    bool m_systemTimeSent = false;
    bool m_jackChecked = false;
    bool m_lowSpaceWarned = false;
    bool m_backupErrorReported = false;
    bool m_certificatesWarned = false;
    bool m_outageReported = false;
    QProcess* m_jackList = nullptr;
    QTimer* m_jackLimit = nullptr;
};

}  // namespace Veltrix
