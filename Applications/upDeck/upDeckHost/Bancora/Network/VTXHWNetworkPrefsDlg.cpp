/*
 * Holds the network settings of the hardware unit and runs the link to it. A device object from
 * CVTDHWLib is created and replaced under m_deviceLock, and the program's transport states, times,
 * faders and macros are sent through it. A repeating supervision timer sends alive messages,
 * counts ticks without an answer and, after a loss, drives reconnects with a ping probe on the
 * thread pool. Unit messages are queued under m_queueMutex by the device callback and handled
 * later on the dialog's thread through a queued call. One QNetworkAccessManager serves the HTTP
 * calls to the unit and to the backup recorder, and managerFinished dispatches the replies by URL
 * path. A jack_lsp check runs once per run.
 */
#include "VTXHWNetworkPrefsDlg.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QIntValidator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "VTDAppDevice.h"
#include "VTXCourtCfg.h"
#include "VTXEventTypes.h"
#include "VTXIPValidator.h"
#include "VTXLauncher.h"
#include "VTXMessageBox.h"
#include "VTXMicTest.h"
#include "VTXNetworkCfg.h"
#include "VTXProcessUtils.h"
#include "VTXProgramCfg.h"
#include "VTXSystemHelpers.h"
#include "VTXUtf8.h"
#include "ui_HWNetworkPrefsDlg.h"

namespace Veltrix {

using Veltrona::CVTDHWLib;

namespace {

// Translation context used by Tr, so translators find these texts under the dialog's class name.
const char kContext[] = "CVTXHWNetworkPrefsDlg";
const char kCurrentProgramAddress[] = "<dict><key>Current Program</key></dict>";
const char kDateTimeFormat[] = "yyyy-MM-dd HH:mm:ss";
// Single letters accept one- or two-digit fields and the quoted separators must match exactly.
// Used for the recorder's system time and certificate expiry texts.
const char kBackupDateFormat[] = "yyyy'-'M'-'d' 'h':'m':'s";
const char kMarkerName[] = "__From__CP__qrTy";
const char kBoxTitle[] = "Notavi KALX";
const char kJackTitle[] = "KALX - Jack stream - KALX asked to restart";
const char kJackLine[] = "Valid Jack connections not found, KALX asked to process force restart of Jack";
// Counted in supervision ticks. The sixth consecutive tick without an alive or connection-state
// message marks the link lost.
constexpr int kAliveTimeoutTicks = 6;
// A unit that stays away is tried every fifth tick for as long as it is away:
// its keys work again within seconds of its return.
constexpr int kReconnectEveryTicks = 5;

QString Tr(const char* text) { return QCoreApplication::translate(kContext, text); }

// Comparing a tribool gives a tribool, so an indeterminate value is neither true nor false.
// LinkEnabled and LinkDisabled can then both be false.
bool IsTrue(const boost::logic::tribool& value) { return static_cast<bool>(value == true); }
bool IsFalse(const boost::logic::tribool& value) { return static_cast<bool>(value == false); }

// An integer payload is exactly four bytes, little-endian.
bool ReadInt(const std::vector<std::uint8_t>& payload, int& value)
{
    if (payload.size() != 4)
        return false;
    const std::uint32_t bits = std::uint32_t(payload[0]) | std::uint32_t(payload[1]) << 8 |
                               std::uint32_t(payload[2]) << 16 | std::uint32_t(payload[3]) << 24;
    // Bytes {0x64, 0, 0, 0} give 100, and four 0xFF bytes give -1 through the signed cast.
    value = static_cast<std::int32_t>(bits);
    return true;
}

// Outside text on one short line of standard error.
QByteArray Printable(const QString& text)
{
    // Cut to 64 characters, with each non-printable character turned into '?', so a line feed in
    // outside text cannot split the log line.
    QString shown = text.left(64);
    for (QChar& c : shown)
        if (!c.isPrint())
            c = QLatin1Char('?');
    return shown.toUtf8();
}

// The backup recorder's "ip": a dotted IPv4 address, optionally with ":port".
bool ReadBackupAddress(const QString& text, QString& host, int& port)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    const QString address = colon < 0 ? text : text.left(colon);
    if (!CVTXHWNetworkPrefsDlg::IsDottedIPv4(address))
        return false;
    port = 80;
    if (colon >= 0) {
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
        const QString portText = text.mid(colon + 1);
        if (!digits.match(portText).hasMatch())
            return false;
        port = portText.toInt();
        // Five digits pass the pattern, so the range check refuses "99999" and also "0".
        if (port < 1 || port > 65535)
            return false;
    }
    host = address;
    return true;
}

// A reply that counts: HTTP 200 and a JSON object holding every key asked for.
bool ReadReplyObject(QNetworkReply* reply, const QStringList& keys, QJsonObject& object)
{
    // A reply with no status attribute reads as 0, so transport failures and timeouts fail here
    // too.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    if (!document.isObject())
        return false;
    object = document.object();
    for (const QString& key : keys)
        if (!object.contains(key))
            return false;
    return true;
}

int ErrorCode(const QJsonObject& object)
{
    const QJsonValue value = object.value(QStringLiteral("error-code"));
    // A missing or non-number "error-code" gives -1, which the state checks treat as an error like
    // any nonzero code.
    return value.isDouble() ? value.toInt() : -1;
}

// An empty text or "N/A" leaves the date unknown.
void ReadCertificateDate(const QJsonObject& object, const char* key, QDateTime& date, bool& known)
{
    const QString text = object.value(QLatin1String(key)).toString();
    known = false;
    if (text.isEmpty() || text == QLatin1String("N/A"))
        return;
    // An unparsable text leaves known false and the earlier date in place.
    const QDateTime read = QDateTime::fromString(text, QLatin1String(kBackupDateFormat));
    if (read.isValid()) {
        date = read;
        known = true;
    }
}

// Lines of jack_lsp's output: a final line feed ends the last line, it does not start another.
QStringList OutputLines(const QString& output)
{
    // "a\nb\n" gives ["a", "b"]. Empty output splits into one empty entry, which is removed, so
    // the list is empty.
    QStringList lines = output.split(QRegularExpression(QStringLiteral("[\n]")));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool NamesOurPorts(const QString& line)
{
    // Either name matches without regard to case, anywhere in the line.
    return line.contains(QLatin1String("system"), Qt::CaseInsensitive) ||
           line.contains(QLatin1String("Notavi KALX"), Qt::CaseInsensitive);
}

}  // namespace

CVTXHWNetworkPrefsDlg::CVTXHWNetworkPrefsDlg(QWidget* parent, Qt::WindowFlags flags,
                                             boost::shared_ptr<IVTXController> controller, const std::string& address,
                                             const std::string& connectionName)
    : QDialog(parent, flags),
      CVTXModule(std::move(controller), address, connectionName),
      m_ui(new Ui::HWNetworkPrefsDlg),
      m_probe(&CVTXHWNetworkPrefsDlg::PingUnit)
{
    m_ui->setupUi(this);
    // The validator only limits typing; accept still turns a non-number into port 0.
    m_ui->lineEdit_port->setValidator(new QIntValidator(0, 65535, m_ui->lineEdit_port));
    m_ui->lineEdit_IP->setValidator(new CVTXIPValidator(m_ui->lineEdit_IP));

    // Each timer is a child of the dialog and is deleted with it. Intervals come from m_timings as
    // it is now, and SetTimings changes them later.
    auto makeTimer = [this](int period, bool singleShot, void (CVTXHWNetworkPrefsDlg::*slot)()) {
        QTimer* timer = new QTimer(this);
        timer->setInterval(period);
        timer->setSingleShot(singleShot);
        connect(timer, &QTimer::timeout, this, slot);
        return timer;
    };
    // The only repeating timer started here; its ticks drive the alive count and the reconnects in
    // onTimer.
    m_supervisionTimer = makeTimer(m_timings.supervision, false, &CVTXHWNetworkPrefsDlg::onTimer);
    // Started by a fader change: values moved together go out together, and an
    // idle program does not wake for faders that did not move.
    m_faderTimer = makeTimer(m_timings.faderSender, true, &CVTXHWNetworkPrefsDlg::CheckSendTriggeredSliders);
    // Armed by AskBackupForState. HandleStatus accepts a status only while it runs, and its expiry
    // reports the recorder unreachable.
    m_statusReplyTimer = makeTimer(m_timings.statusReply, true, &CVTXHWNetworkPrefsDlg::BackupTimerSlot);
    m_backupRetryTimer = makeTimer(m_timings.backupRetry, true, &CVTXHWNetworkPrefsDlg::onBackupTimer);
    m_recordReplyTimer = makeTimer(m_timings.recordRequestReply, true, &CVTXHWNetworkPrefsDlg::onBRrecReqTmeOut);
    m_periodicTimer = makeTimer(m_timings.periodicCheck, false, &CVTXHWNetworkPrefsDlg::OnPeriodicBRchecker);
    m_periodicReplyTimer =
        makeTimer(m_timings.periodicReply, true, &CVTXHWNetworkPrefsDlg::OnPeriodicBRcheckerTimeOut);
    m_backupAddressTimer =
        makeTimer(m_timings.backupAddressRetry, true, &CVTXHWNetworkPrefsDlg::RequestBackupAddress);

    {
        // The dialog starts with an unstarted device aimed nowhere. ApplyConfig or accept aims and
        // starts it only when the link is enabled.
        std::lock_guard<std::mutex> lock(m_deviceLock);
        RebuildDevice(QString(), 0, false);
    }

    std::srand(static_cast<unsigned>(std::time(nullptr)));
    m_supervisionTimer->start();
    // Every reply of this manager ends in managerFinished, which picks its handler by the URL
    // path.
    connect(&m_networkManager, &QNetworkAccessManager::finished, this, &CVTXHWNetworkPrefsDlg::managerFinished);

    m_ui->lineEdit_port->hide();
    m_ui->label_2->hide();
}

CVTXHWNetworkPrefsDlg::~CVTXHWNetworkPrefsDlg()
{
    // Replies aborted below end here no more.
    m_networkManager.disconnect(this);
    // The timers stop first, so no slot starts a request, a rebuild or a reconnect during
    // teardown.
    for (QTimer* timer : {m_supervisionTimer, m_faderTimer, m_backupRetryTimer, m_periodicTimer,
                          m_periodicReplyTimer, m_statusReplyTimer, m_recordReplyTimer, m_backupAddressTimer})
        timer->stop();
    {
        std::lock_guard<std::mutex> lock(m_deviceLock);
        if (m_device) {
            // The device's stop still writes what is queued, within a bounded time, before it closes.
            m_device->SendIntValue(Veltrona::kVTDSessionOpen, 0);
            // Dropped while the lock is held, so no sender still uses the pointer while it is
            // deleted.
            DropDevice();
        }
    }
    // Devices of earlier rebuilds may still be stopping; they end before the page goes.
    CVTDHWLib::WaitForStoppedDevices();
    // Unfinished replies are disconnected and then aborted.
    AbortOutstandingReplies();
    // Disconnected before the kill, so the finished signal cannot run FinishJackCheck during
    // destruction. The wait is at most one second.
    if (m_jackList) {
        m_jackList->disconnect(this);
        m_jackList->kill();
        m_jackList->waitForFinished(1000);
    }
    // The probe lambda holds copies of m_probe and the address, and the wait lets a running probe
    // end before the dialog goes.
    m_pingTask.waitForFinished();
}

// ------------------------------------------------------------- configuration

int CVTXHWNetworkPrefsDlg::Initialize(CVTXSerializablePtr config)
{
    // m_config is null when the record is not a CVTXNetworkCfg. The result is 0 only with both a
    // record and a controller, otherwise 1.
    SetConfigRecord(config);
    m_config = boost::dynamic_pointer_cast<CVTXNetworkCfg>(config);
    return config && GetController() ? 0 : 1;
}

int CVTXHWNetworkPrefsDlg::ApplyConfig(CVTXSerializablePtr config)
{
    // The result of Initialize is ignored here. The fields below are filled only when the record
    // is a network configuration.
    Initialize(config);
    if (m_config) {
        m_unitAddress = QString::fromStdString(m_config->serverIPAddress);
        m_ui->lineEdit_IP->setText(m_unitAddress);
        m_ui->lineEdit_port->setText(QString::number(m_config->serverPort));
        m_ui->enabled->setChecked(LinkEnabled());
        bool stopped = false;
        {
            std::lock_guard<std::mutex> lock(m_deviceLock);
            // With the link on, the device is rebuilt toward the configured address and a
            // connection check is scheduled. With the link off it becomes an unstarted device. An
            // indeterminate setting leaves the device as it is.
            if (m_device && LinkEnabled()) {
                // A refused address returns false. ForgetConnection then runs after the lock is
                // released, since it takes m_queueMutex and emits signals.
                stopped = !RebuildDevice(m_unitAddress, int(m_config->serverPort), true);
                QTimer::singleShot(m_timings.initialCheck, this, &CVTXHWNetworkPrefsDlg::InitialConnectionCheck);
            } else if (m_device && LinkDisabled()) {
                stopped = !RebuildDevice(QString(), 0, false);
            }
        }
        if (stopped)
            ForgetConnection();
    }
    // Read again on each apply, so a change to the setting takes effect with the next
    // configuration.
    m_swapMarkersAndDictation = QSettings().value(QStringLiteral("SwapMarkersJumpToDictationsInsert"), false).toBool();
    return 0;
}

void CVTXHWNetworkPrefsDlg::accept()
{
    const QString address = m_ui->lineEdit_IP->text();
    bool isNumber = false;
    int port = m_ui->lineEdit_port->text().toInt(&isNumber);
    // An empty or non-numeric field stores port 0.
    if (!isNumber)
        port = 0;
    const bool enabled = m_ui->enabled->isChecked();
    bool stopped = false;
    {
        std::lock_guard<std::mutex> lock(m_deviceLock);
        if (m_config) {
            // Compared before the record is overwritten. Unchanged settings keep the running
            // device and its connection.
            const bool changed = enabled != LinkEnabled() ||
                                 address.toStdString() != m_config->serverIPAddress ||
                                 port != m_config->serverPort;
            m_config->serverEnabled = enabled;
            m_config->serverIPAddress = address.toUtf8().toStdString();
            m_config->serverPort = port;
            m_unitAddress = address;
            if (changed && m_device) {
                stopped = !RebuildDevice(address, port, enabled);
                if (enabled)
                    QTimer::singleShot(m_timings.initialCheck, this, &CVTXHWNetworkPrefsDlg::InitialConnectionCheck);
            }
        }
    }
    if (stopped)
        ForgetConnection();
    // The updated record goes to the controller outside the device lock, whether or not anything
    // changed.
    if (m_config)
        SendConfigMessage(GetConnectionName(), GetModuleID(), GetName(), CmdUpdate, m_config);
    QDialog::accept();
}

// Re-applies the stored record, which resets the fields and rebuilds the device when the link
// state calls for it.
void CVTXHWNetworkPrefsDlg::forceReject() { ApplyConfig(GetConfig()); }

bool CVTXHWNetworkPrefsDlg::LinkEnabled() const { return m_config && IsTrue(m_config->serverEnabled); }
bool CVTXHWNetworkPrefsDlg::LinkDisabled() const { return m_config && IsFalse(m_config->serverEnabled); }

QString CVTXHWNetworkPrefsDlg::ConfiguredAddress() const
{
    return m_config ? QString::fromStdString(m_config->serverIPAddress) : QString();
}

// Returns the address from the record, not m_unitAddress.
QString CVTXHWNetworkPrefsDlg::GetUnitAddress() const { return ConfiguredAddress(); }

bool CVTXHWNetworkPrefsDlg::IsPopupsEnabledChecked() const { return m_ui->checkBoxEnablePopups->isChecked(); }
void CVTXHWNetworkPrefsDlg::SetPopupsEnabledChecked(bool checked) { m_ui->checkBoxEnablePopups->setChecked(checked); }
bool CVTXHWNetworkPrefsDlg::IsResetMacrosChecked() const { return m_ui->checkBox_resetMacros->isChecked(); }
void CVTXHWNetworkPrefsDlg::SetResetMacrosChecked(bool checked) { m_ui->checkBox_resetMacros->setChecked(checked); }

BackupCheckSettings CVTXHWNetworkPrefsDlg::GetBackupCheckSettings()
{
    // Reads the widgets into m_backupChecks, so the checks after this call follow what the dialog
    // shows.
    m_backupChecks.checksEnabled = m_ui->groupBox_2->isChecked();
    m_backupChecks.spaceWarning = m_ui->checkBox_spaceWarning->isChecked();
    m_backupChecks.certWarning = m_ui->checkBox_certs->isChecked();
    m_backupChecks.spaceThreshold = m_ui->spinBox->value();
    m_backupChecks.certMonths = m_ui->spinBox_2->value();
    return m_backupChecks;
}

void CVTXHWNetworkPrefsDlg::SetBackupCheckSettings(const BackupCheckSettings& settings)
{
    m_backupChecks = settings;
    m_ui->groupBox_2->setChecked(settings.checksEnabled);
    m_ui->checkBox_spaceWarning->setChecked(settings.spaceWarning);
    m_ui->checkBox_certs->setChecked(settings.certWarning);
    m_ui->spinBox->setValue(settings.spaceThreshold);
    m_ui->spinBox_2->setValue(settings.certMonths);
}

void CVTXHWNetworkPrefsDlg::SetTimings(const SHWNetworkTimings& timings)
{
    m_timings = timings;
    const std::pair<QTimer*, int> periods[] = {
        {m_supervisionTimer, timings.supervision},   {m_faderTimer, timings.faderSender},
        {m_statusReplyTimer, timings.statusReply},   {m_backupRetryTimer, timings.backupRetry},
        {m_recordReplyTimer, timings.recordRequestReply}, {m_periodicTimer, timings.periodicCheck},
        {m_periodicReplyTimer, timings.periodicReply}, {m_backupAddressTimer, timings.backupAddressRetry}};
    for (const auto& p : periods)
        p.first->setInterval(p.second);
    // Taken under m_queueMutex because UnitMessageReceived reads the filter time under the same
    // lock.
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_repeatFilterMs = timings.repeatFilter;
}

// A probe already running keeps its own copy; the new one serves from the next reconnect attempt.
void CVTXHWNetworkPrefsDlg::SetProbe(Probe probe) { m_probe = std::move(probe); }

// ------------------------------------------------------------------ device

void CVTXHWNetworkPrefsDlg::DropDevice(bool inBackground)
{
    // Each caller holds m_deviceLock. After this m_device is null.
    if (!m_device)
        return;
    m_device->DeleteDevice(inBackground);
    delete m_device;
    m_device = nullptr;
}

// Always leaves a fresh device in m_device, even when it returns false. The result is true only
// when the device was aimed and started. Callers hold m_deviceLock.
bool CVTXHWNetworkPrefsDlg::RebuildDevice(const QString& address, int port, bool start)
{
    // The old client's stop may take its time: the GUI thread does not wait for it.
    DropDevice(true);
    StartHWlib();
    if (!start)
        return false;
    // Checked after the new device exists, so a refused address leaves an unstarted device rather
    // than none.
    if (!IsDottedIPv4(address)) {
        std::fprintf(stderr, "KALX unit address refused, not a dotted IPv4 address: \"%s\"\n",
                     Printable(address).constData());
        return false;
    }
    m_device->SetDestination(address.toStdString(), port);
    m_device->Start();
    return true;
}

void CVTXHWNetworkPrefsDlg::ForgetConnection()
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // Messages from the old connection still waiting in the queue are discarded.
        m_queue.clear();
    }
    // The exchange makes the signal fire only on a change from connected to not connected. The
    // device itself is left alone.
    const bool wasConnected = m_connected.exchange(false);
    EndBackupAddressLoop();
    m_lost = false;
    m_reconnectCounter = 0;
    m_aliveCounter = 0;
    if (wasConnected)
        emit ConnectionStateChanged(false);
}

void CVTXHWNetworkPrefsDlg::StartHWlib()
{
    // The handle holds no device of its own: Create has replaced the device already.
    CVTDHWLib* made = CVTDHWLib::Create();
    delete m_device;
    m_device = made;
    // The callback holds this. The destructor drops the device before the dialog goes.
    m_device->SetMessageCallback(
        [this](std::uint32_t id, std::vector<std::uint8_t> payload) { UnitMessageReceived(id, std::move(payload)); });
}

bool CVTXHWNetworkPrefsDlg::IsDottedIPv4(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i)
        if (match.captured(i).toInt() > 255)
            return false;
    return true;
}

bool CVTXHWNetworkPrefsDlg::PingUnit(const QString& address)
{
    if (!IsDottedIPv4(address))
        return false;
    // Spawned, not forked: a copy of this large process for each probe costs more than the probe.
    std::string output;
    int exitCode = -1;
    // One echo request waiting at most one second, under an overall limit of 5000 ms. True only
    // when the command ran and exited with 0.
    return RunAndCapture("ping", {"-c", "1", "-W", "1", "--", address.toStdString()}, 5000, output, &exitCode) &&
           exitCode == 0;
}

// ------------------------------------------------------- supervision

void CVTXHWNetworkPrefsDlg::onTimer()
{
    // Connected: send an alive message and count the tick. Lost: try a reconnect on every fifth
    // tick. Neither, as before the first connection or after ForgetConnection: do nothing.
    if (m_connected.load()) {
        if (m_device)
            m_device->SendAlive();
        // fetch_add returns the old count: 5 becomes 6, which reaches the limit. Alive and
        // connection-state messages reset the count to 0.
        if (m_aliveCounter.fetch_add(1) + 1 >= kAliveTimeoutTicks) {
            m_connected = false;
            m_aliveCounter = 0;
            m_lost = true;
            // Set to 5, so the next tick raises it to 6, reaches the limit and reconnects at once.
            // The count then restarts at 0, and the next attempt comes on the fifth tick after it.
            m_reconnectCounter = kReconnectEveryTicks;
            m_attemptLoggedThisOutage = false;
            emit SendLogCode(0);
            emit ConnectionStateChanged(false);
        }
    } else if (m_lost) {
        if (++m_reconnectCounter >= kReconnectEveryTicks) {
            m_reconnectCounter = 0;
            ForceReconnect();
        }
    }
}

void CVTXHWNetworkPrefsDlg::SetForceReconnectOnTimer()
{
    // With the link off there is nothing to lose or to reconnect.
    if (m_connected.load() || !LinkEnabled())
        return;
    // The next supervision tick then reconnects at once, the same as after a loss.
    m_reconnectCounter = kReconnectEveryTicks;
    // Only a new outage clears the logging flag, so an outage already running keeps its log pace.
    if (!m_lost)
        m_attemptLoggedThisOutage = false;
    m_lost = true;
}

void CVTXHWNetworkPrefsDlg::ForceReconnect()
{
    bool attempted = false;
    {
        std::lock_guard<std::mutex> lock(m_deviceLock);
        // With the link off the device stays as it is: not started, aimed nowhere.
        if (!m_device || !LinkEnabled() || !m_config)
            return;
        const QString address = ConfiguredAddress();
        // The result read here is that of the previous probe. The log code below therefore
        // reflects the last finished probe, not the one started now.
        if (m_pingTask.isFinished() && m_pingTask.resultCount() > 0)
            m_lastPingOk = m_pingTask.result();
        // One probe at a time; a probe still running is read at a later attempt.
        if (m_pingTask.isFinished())
            m_pingTask = QtConcurrent::run([probe = m_probe, address]() { return probe ? probe(address) : false; });
        // The result is ignored: a refused address still counts as an attempt and is logged.
        RebuildDevice(address, int(m_config->serverPort), true);
        attempted = true;
    }
    if (!attempted)
        return;
    // The court log gets the first attempt of an outage, then one now and then.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Log code 3 when the last probe answered, 4 otherwise. After the first attempt of an outage,
    // another is logged only once reconnectLogInterval milliseconds have passed.
    if (!m_attemptLoggedThisOutage || m_lastAttemptLogged.msecsTo(now) >= m_timings.reconnectLogInterval) {
        m_attemptLoggedThisOutage = true;
        m_lastAttemptLogged = now;
        emit SendLogCode(m_lastPingOk ? 3 : 4);
    }
}

// ------------------------------------------------------- unit messages

void CVTXHWNetworkPrefsDlg::UnitMessageReceived(std::uint32_t id, std::vector<std::uint8_t> payload)
{
    // The unit's alive answer is only counted; it must never wait behind a flood.
    if (id == Veltrona::kVTDAlive) {
        m_aliveCounter = 0;
        return;
    }
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // Repeats of these three ids are dropped when they come within m_repeatFilterMs of the
        // last accepted one. With 300 ms, messages at 0, 200 and 350 ms give the first and the
        // third, since the time runs from the last accepted message.
        if (id == Veltrona::kVTDAddMarker || id == Veltrona::kVTDMicTestStarted || id == Veltrona::kVTDMicTestResult) {
            const auto now = std::chrono::steady_clock::now();
            const auto last = m_lastAccepted.find(id);
            if (last != m_lastAccepted.end() && now - last->second < std::chrono::milliseconds(m_repeatFilterMs))
                return;
            m_lastAccepted[id] = now;
        }
        // Connection-state messages skip the cap so a link change is never dropped, and the queue
        // can grow past kMessageQueueMax by those.
        if (id != Veltrona::kVTDConnectionState && m_queue.size() >= kMessageQueueMax) {
            // One stderr line per overflow, until the next drain clears the flag.
            if (!m_overflowReported)
                std::fprintf(stderr, "KALX unit link: more than %zu messages waiting, further ones dropped\n",
                             kMessageQueueMax);
            m_overflowReported = true;
            return;
        }
        // Only the message that finds the queue empty posts a drain; later ones are handled in the
        // same drain.
        post = m_queue.empty();
        m_queue.emplace_back(id, std::move(payload));
    }
    if (post)
        QMetaObject::invokeMethod(this, "DrainUnitMessages", Qt::QueuedConnection);
}

void CVTXHWNetworkPrefsDlg::DrainUnitMessages()
{
    std::deque<std::pair<std::uint32_t, std::vector<std::uint8_t>>> messages;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // Swapped under the lock and handled outside it, so handlers that emit signals or take
        // m_deviceLock do not hold m_queueMutex. Messages that arrive meanwhile start a new queue
        // and post their own drain.
        messages.swap(m_queue);
        m_overflowReported = false;
    }
    for (const auto& m : messages)
        HandleUnitMessage(m.first, m.second);
}

void CVTXHWNetworkPrefsDlg::HandleUnitMessage(std::uint32_t id, const std::vector<std::uint8_t>& payload)
{
    using namespace Veltrona;
    int value = 0;
    // Parsed before the first switch, which handles the ids whose payload need not be four bytes.
    const bool isInt = ReadInt(payload, value);
    switch (id) {
    case kVTDConnectionState: {
        if (payload.empty())
            return;
        m_aliveCounter = 0;
        // A nonzero first byte means connected. A disconnect only clears the flag; it does not set
        // m_lost, so it starts no reconnect loop by itself.
        const bool connected = payload[0] != 0;
        m_connected = connected;
        if (connected) {
            m_lastPingOk = true;
            // A probe still running is abandoned. A good link counts as an answered ping.
            m_pingTask = QFuture<bool>();
            // Code 2 when the connection follows a loss, 1 otherwise.
            emit SendLogCode(m_lost ? 2 : 1);
            m_lost = false;
            m_reconnectCounter = 0;
        }
        emit ConnectionStateChanged(connected);
        return;
    }
    case kVTDMicTestStarted:
        emit SendMicTestEvent(0, QString(), QString());
        return;
    case kVTDMicTestResult: {
        QString detail;
        QString verdict;
        // An empty payload gives an empty detail and verdict.
        if (!payload.empty())
            detail = EvaluateMicTest(QByteArray(reinterpret_cast<const char*>(payload.data()), int(payload.size())),
                                     m_micTestNoErrorCheck.load(), verdict);
        emit SendMicTestEvent(1, detail, verdict);
        return;
    }
    default:
        break;
    }
    // Each id below needs a four-byte payload. Any other payload is dropped without a trace.
    if (!isInt)
        return;
    switch (id) {
    case kVTDRecordStart:
        // The transport keys act on value 1 only. Forward and rewind pass their value on
        // unchanged.
        if (value == 1)
            emit ClickedOnRecPlayButton();
        break;
    case kVTDRecordStop:
        if (value == 1)
            emit ClickedOnRecStopButton();
        break;
    case kVTDPlay:
        if (value == 1)
            emit ClickedOnPlayButton();
        break;
    case kVTDStop:
        if (value == 1)
            emit ClickedOnStopButton();
        break;
    case kVTDForward:
        emit ClickedOnForwardButton(value);
        break;
    case kVTDRewind:
        emit ClickedOnRewindButton(value);
        break;
    case kVTDAddMarker:
        if (value == 1)
            emit ClickedOnAddNotavi(QLatin1String(kMarkerName), 0.0, false);
        break;
    case kVTDNextMarker:
    case kVTDPreviousMarker:
        if (value != 1)
            break;
        // With the swap setting, next marker sends dictation state 0 and previous marker sends 1,
        // in place of jumping between markers.
        if (m_swapMarkersAndDictation)
            emit DictateMacroStateChanged(id == kVTDNextMarker ? 0 : 1);
        else if (id == kVTDNextMarker)
            emit ClickedOnNextNotavi();
        else
            emit ClickedOnPrevNotavi();
        break;
    case kVTDCustomButton:
        // Every value is reported to the slider as 1.0 or 0.0, while VyvolaniActivated fires only
        // for 1.
        emit CustomButtonValueChanged(0, value == 1 ? 1.0 : 0.0);
        if (value == 1)
            emit VyvolaniActivated();
        break;
    case kVTDDictationMacro:
        emit DictateMacroStateChanged(value == 1 ? 1 : 0);
        break;
    case kVTDCustomFader1:
        // Faders arrive as integers from 0 to 100, so 75 becomes 0.75.
        emit CustomSliderValueChanged(1, value / 100.0);
        break;
    case kVTDCustomFader2:
        emit CustomSliderValueChanged(2, value / 100.0);
        break;
    default:
        break;
    }
}

// ------------------------------------------------------- program to unit

void CVTXHWNetworkPrefsDlg::setRecordStateChanged(double state)
{
    // 2.0 maps to 2 and any other value maps to 1. The backup recorder then gets a start request
    // for 2 and a stop request otherwise.
    m_recordState = state == 2.0 ? 2 : 1;
    {
        std::lock_guard<std::mutex> lock(m_deviceLock);
        if (m_device)
            m_device->SendTransportState(m_recordState, m_playbackState);
    }
    SendRecStateRequestToBackup(m_recordState);
}

void CVTXHWNetworkPrefsDlg::setPlaybackStateChanged(double state)
{
    // 0 maps to 1, 1 to 2, 2 to 3, and any other value to 1.
    m_playbackState = state == 0.0 ? 1 : state == 1.0 ? 2 : state == 2.0 ? 3 : 1;
    std::lock_guard<std::mutex> lock(m_deviceLock);
    if (m_device)
        m_device->SendTransportState(m_recordState, m_playbackState);
}

void CVTXHWNetworkPrefsDlg::setRecordTimeValue(double seconds)
{
    const int whole = static_cast<int>(seconds);
    // Sent only when the whole second changes, so 12.3 followed by 12.9 sends once.
    if (whole == m_lastRecordTime)
        return;
    m_lastRecordTime = whole;
    std::lock_guard<std::mutex> lock(m_deviceLock);
    if (m_device)
        m_device->SendRecordTime(static_cast<std::int32_t>(static_cast<unsigned>(seconds)));
}

void CVTXHWNetworkPrefsDlg::setPlaybackTimeValue(double seconds)
{
    const int whole = static_cast<int>(seconds);
    if (whole == m_lastPlaybackTime)
        return;
    m_lastPlaybackTime = whole;
    std::lock_guard<std::mutex> lock(m_deviceLock);
    if (m_device)
        m_device->SendPlaybackTime(static_cast<std::int32_t>(static_cast<unsigned>(seconds)));
}

void CVTXHWNetworkPrefsDlg::SessionOpened(bool open)
{
    if (open) {
        // -1000 can never equal a real time, so the first time after opening is always sent.
        m_lastRecordTime = -1000;
        m_lastPlaybackTime = -1000;
    }
    if (!m_device)
        return;
    // On close, recording and playback go back to state 1 one after the other, each sent to the
    // unit, and the recorder is asked to stop.
    if (!open) {
        m_recordState = 1;
        {
            std::lock_guard<std::mutex> lock(m_deviceLock);
            if (m_device)
                m_device->SendTransportState(m_recordState, m_playbackState);
        }
        SendRecStateRequestToBackup(1);
        m_playbackState = 1;
        std::lock_guard<std::mutex> lock(m_deviceLock);
        if (m_device)
            m_device->SendTransportState(m_recordState, m_playbackState);
    }
    std::lock_guard<std::mutex> lock(m_deviceLock);
    if (!m_device)
        return;
    m_device->SendIntValue(Veltrona::kVTDSessionOpen, open ? 1 : 0);
    m_device->SendTransportState(m_recordState, m_playbackState);
    // On open, the program's macros follow. On close, both times are zeroed.
    if (open) {
        SendSessionMacros();
    } else {
        m_device->SendRecordTime(0);
        m_device->SendPlaybackTime(0);
    }
}

void CVTXHWNetworkPrefsDlg::SendSessionMacros()
{
    // Its caller holds m_deviceLock, so it writes to m_device directly. Each group is sent only
    // when its enabled flag is true, and an indeterminate value sends 0.
    if (!GetController())
        return;
    const auto program = boost::dynamic_pointer_cast<CVTXProgramCfg>(GetController()->GetConfig(kCurrentProgramAddress));
    if (!program || !program->properties)
        return;
    const CVTXSessionPropertiesCfg& properties = program->Properties();
    if (!properties.macrosSetup)
        return;
    const CVTXSessionMacrosSetupCfg& macros = properties.MacrosSetup();
    using namespace Veltrona;
    if (IsTrue(macros.etrEnabled))
        m_device->SendIntValue(kVTDEtrValue, IsTrue(macros.etrValue) ? 1 : 0);
    if (IsTrue(macros.dumEnabled))
        m_device->SendIntValue(kVTDDumValue, IsTrue(macros.dumValue) ? 1 : 0);
    if (IsTrue(macros.swtnEnabled)) {
        m_device->SendIntValue(kVTDSwtnValue, IsTrue(macros.swtnValue) ? 1 : 0);
        m_device->SendIntValue(kVTDSwtnModulation, IsTrue(macros.swtnModulation) ? 1 : 0);
    }
}

void CVTXHWNetworkPrefsDlg::SetMacrosAfterSessionCreationOrOpen(bool)
{
    std::lock_guard<std::mutex> lock(m_deviceLock);
    // The parameter is ignored: creating or opening a session always turns the dictation macro off
    // on the unit.
    if (m_device)
        m_device->SendIntValue(Veltrona::kVTDDictationMacro, 0);
}

void CVTXHWNetworkPrefsDlg::SetTranscriptionMacroToState(bool on)
{
    std::lock_guard<std::mutex> lock(m_deviceLock);
    if (m_device)
        m_device->SendIntValue(Veltrona::kVTDDictationMacro, on ? 1 : 0);
}

void CVTXHWNetworkPrefsDlg::SetCustomButtonValue(int index, double value)
{
    std::lock_guard<std::mutex> lock(m_deviceLock);
    // Only index 0 is sent. The value is truncated, so 0.9 sends 0.
    if (m_device && index == 0)
        m_device->SendIntValue(Veltrona::kVTDCustomButton, static_cast<std::int32_t>(value));
}

void CVTXHWNetworkPrefsDlg::SetCustomSliderValue(int index, double value)
{
    if (index != 1 && index != 2)
        return;
    // Only the latest value of each fader is kept. Moves of 0.3 and then 0.5 within one timer
    // period send only 0.5.
    m_faderValue[index - 1] = value;
    m_faderPending[index - 1] = true;
    if (!m_faderTimer->isActive())
        m_faderTimer->start();
}

void CVTXHWNetworkPrefsDlg::CheckSendTriggeredSliders()
{
    if (!m_faderPending[0] && !m_faderPending[1])
        return;
    std::lock_guard<std::mutex> lock(m_deviceLock);
    if (!m_device)
        return;
    const std::uint32_t ids[2] = {Veltrona::kVTDCustomFader1, Veltrona::kVTDCustomFader2};
    for (int i = 0; i < 2; ++i) {
        if (!m_faderPending[i])
            continue;
        m_faderPending[i] = false;
        // Rounded, so that a value that came from the unit goes back unchanged.
        const long rounded = std::lround(m_faderValue[i] * 100.0);
        // 0.75 sends 75. -0.2 is clamped to 0 and 1.3 to 100.
        m_device->SendIntValue(ids[i], static_cast<std::int32_t>(rounded < 0 ? 0 : rounded > 100 ? 100 : rounded));
    }
}

void CVTXHWNetworkPrefsDlg::AskForRequiredHWParams()
{
    std::lock_guard<std::mutex> lock(m_deviceLock);
    if (!m_device)
        return;
    // The answers come back as unit messages and reach the slider and button signals through
    // HandleUnitMessage.
    m_device->RequestIntValue(Veltrona::kVTDCustomFader1);
    m_device->RequestIntValue(Veltrona::kVTDCustomFader2);
    m_device->RequestIntValue(Veltrona::kVTDCustomButton);
}

// ------------------------------------------------------------------- HTTP

void CVTXHWNetworkPrefsDlg::Get(const QUrl& url)
{
    // One request object is reused; each call sets its URL and transfer timeout. A timed-out
    // transfer still ends in managerFinished.
    m_request.setUrl(url);
    m_request.setTransferTimeout(m_timings.transferTimeout);
    m_networkManager.get(m_request);
}

QUrl CVTXHWNetworkPrefsDlg::UnitUrl(const QString& path) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(ConfiguredAddress());
    // Port 80 is left out of the URL as the http default.
    if (m_unitHttpPort != 80)
        url.setPort(m_unitHttpPort);
    url.setPath(path);
    return url;
}

QUrl CVTXHWNetworkPrefsDlg::BackupUrl(const QString& path) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_backupHost);
    if (m_backupPort != 80)
        url.setPort(m_backupPort);
    url.setPath(path);
    return url;
}

void CVTXHWNetworkPrefsDlg::managerFinished(QNetworkReply* reply)
{
    const QString url = reply->url().toString();
    // Matched by substring in the whole URL, with "/backup/ip" tried first. A reply that matches
    // no path, such as the fader-macro reset, is only deleted.
    if (url.contains(QLatin1String("/backup/ip")))
        HandleBackupAddress(reply);
    else if (url.contains(QLatin1String("/devicestatus")))
        HandleStatus(reply);
    else if (url.contains(QLatin1String("/startrecording")) || url.contains(QLatin1String("/stoprecording")))
        HandleRecordRequest(reply);
    else if (url.contains(QLatin1String("/getrecordstate")))
        HandleRecordState(reply);
    reply->deleteLater();
}

void CVTXHWNetworkPrefsDlg::AbortOutstandingReplies()
{
    // Replies are children of the manager, so this finds every request still running.
    for (QNetworkReply* reply : m_networkManager.findChildren<QNetworkReply*>()) {
        if (!reply->isFinished()) {
            reply->disconnect();
            reply->abort();
        }
    }
}

// Once per run: the main window asks at every (re)connection, but a link that
// drops and comes back must not reset the unit's fader macros again.
void CVTXHWNetworkPrefsDlg::SendSystemTimeInfo()
{
    if (m_systemTimeSent)
        return;
    m_systemTimeSent = true;
    // One reading of the clock, so that both texts name the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    const QString local = now.toString(QLatin1String(kDateTimeFormat));
    const QString utc = now.toUTC().toString(QLatin1String(kDateTimeFormat));
    std::lock_guard<std::mutex> lock(m_deviceLock);
    if (m_device) {
        m_device->SendUtcTime(utc.toStdString());
        m_device->SendLocalTime(local.toStdString());
    }
    // The times go out on any link, but the HTTP part needs an enabled link with a dotted IPv4
    // address.
    if (ConfiguredAddress().isEmpty() || !LinkEnabled() || !IsDottedIPv4(ConfiguredAddress()))
        return;
    if (m_ui->checkBox_resetMacros->isChecked())
        Get(UnitUrl(QStringLiteral("/resetfadermacros")));
    AskKALXforBRIP();
}

// One question for the recorder's address at a time: asked again while the
// answer is empty, also through an outage of the link, until it comes or the
// link is switched off.
void CVTXHWNetworkPrefsDlg::AskKALXforBRIP()
{
    if (m_backupAddressAsking)
        return;
    m_backupAddressAsking = true;
    RequestBackupAddress();
}

// Also the retry timer's slot, so the flag check makes a retry that is still pending do nothing
// once the loop has ended.
void CVTXHWNetworkPrefsDlg::RequestBackupAddress()
{
    if (!m_backupAddressAsking)
        return;
    // Switching the link off or giving it a bad address ends the loop at its next step.
    if (!LinkEnabled() || !IsDottedIPv4(ConfiguredAddress())) {
        EndBackupAddressLoop();
        return;
    }
    Get(UnitUrl(QStringLiteral("/backup/ip")));
}

void CVTXHWNetworkPrefsDlg::EndBackupAddressLoop()
{
    m_backupAddressAsking = false;
    if (m_backupAddressTimer)
        m_backupAddressTimer->stop();
}

void CVTXHWNetworkPrefsDlg::HandleBackupAddress(QNetworkReply* reply)
{
    const QByteArray body = reply->readAll();
    // An empty body, which includes a failed or timed-out request, schedules the next question
    // while the loop runs.
    if (body.isEmpty()) {
        if (m_backupAddressAsking)
            m_backupAddressTimer->start();
        return;
    }
    // Any non-empty body ends the loop, even when it holds no usable address. Asking then stops
    // until AskKALXforBRIP starts it again.
    EndBackupAddressLoop();
    const QString ip = QJsonDocument::fromJson(body).object().value(QStringLiteral("ip")).toString();
    if (ip.isEmpty())
        return;
    QString host;
    int port = 80;
    if (!ReadBackupAddress(ip, host, port)) {
        std::fprintf(stderr, "Backup recorder address refused, not a dotted IPv4 address: \"%s\"\n",
                     Printable(ip).constData());
        return;
    }
    // The full text, port included, is kept for messages; host and port build the URLs.
    m_backupAddress = ip;
    m_backupHost = host;
    m_backupPort = port;
    QTimer::singleShot(m_timings.followUp, this, &CVTXHWNetworkPrefsDlg::AskBackupForState);
}

void CVTXHWNetworkPrefsDlg::AskBackupForState()
{
    if (m_backupAddress.isEmpty() || !m_backupChecks.checksEnabled)
        return;
    // The reply timer is armed before the request, and scratch reachability is cleared so that an
    // unanswered request gets reported.
    m_statusReplyTimer->start(m_timings.statusReply);
    m_backupScratch.reachable = false;
    Get(BackupUrl(QStringLiteral("/devicestatus")));
}

void CVTXHWNetworkPrefsDlg::onBackupTimer()
{
    m_backupRetryTimer->stop();
    // Asks again only while the recorder is unreachable.
    if (!m_backupState.reachable)
        AskBackupForState();
}

void CVTXHWNetworkPrefsDlg::MarkBackupUnreachable()
{
    m_backupScratch.reachable = false;
    m_backupState.reachable = false;
    // Retries need a known address and an enabled link. The loop runs AskBackupForState, then a
    // missing or bad answer, then this, then onBackupTimer, and round again.
    if (!m_backupAddress.isEmpty() && LinkEnabled())
        m_backupRetryTimer->start(m_timings.backupRetry);
}

void CVTXHWNetworkPrefsDlg::HandleStatus(QNetworkReply* reply)
{
    QJsonObject status;
    const bool valid =
        ReadReplyObject(reply, {QStringLiteral("error-code"), QStringLiteral("recording-state")}, status);
    // An answer after the reply time, an error page or another server is no status.
    if (!m_statusReplyTimer->isActive() || !valid) {
        MarkBackupUnreachable();
        return;
    }
    m_statusReplyTimer->stop();
    m_backupRetryTimer->stop();
    BackupRecorderState& s = m_backupScratch;
    const QJsonValue space = status.value(QStringLiteral("disk-space"));
    // A missing value reads as 0 GB, which counts as low space whenever the space warning is on
    // with a threshold above 0.
    s.diskSpace = space.isDouble() ? static_cast<qint64>(space.toDouble()) : 0;
    const QString systemTime = status.value(QStringLiteral("system-time")).toString();
    if (!systemTime.isEmpty()) {
        // An unparsable time keeps the previous one.
        const QDateTime read = QDateTime::fromString(systemTime, QLatin1String(kBackupDateFormat));
        if (read.isValid())
            s.systemTime = read;
    }
    ReadCertificateDate(status, "client-cert-expiration", s.clientCertExpiry, s.clientCertKnown);
    ReadCertificateDate(status, "ca-cert-expiration", s.caCertExpiry, s.caCertKnown);
    s.errorCode = ErrorCode(status);
    // Only the string "true" counts; a JSON boolean reads as an empty string and gives false.
    s.unitAlive = status.value(QStringLiteral("kalx-alive")).toString() == QLatin1String("true");
    s.recording = status.value(QStringLiteral("recording-state")).toString() == QLatin1String("rec");
    s.reachable = true;
    // The scratch copy reaches m_backupState only after a full answer, so partial values never
    // show.
    m_backupState = s;
    // A good status ends the outage, so the next one is reported again.
    m_outageReported = false;
    // Each good status restarts the periodic record-state checks.
    m_periodicTimer->start(m_timings.periodicCheck);
    emit BRStateChanged();
    QTimer::singleShot(m_timings.followUp, this, &CVTXHWNetworkPrefsDlg::CheckBackupStateResults);
}

void CVTXHWNetworkPrefsDlg::BackupTimerSlot()
{
    m_statusReplyTimer->stop();
    if (m_backupScratch.reachable)
        return;
    // Once per outage: the retries of the same outage stay quiet.
    if (m_outageReported)
        return;
    m_outageReported = true;
    const QString message = Tr(QT_TRANSLATE_NOOP("CVTXHWNetworkPrefsDlg", "Backup recorder can not be accessed on IP: ")) +
                            m_backupAddress + QStringLiteral(".");
    const QString title = Tr(QT_TRANSLATE_NOOP("CVTXHWNetworkPrefsDlg", "Backup recorder unaccessible"));
    // The same outage goes to the log and to the popup signal.
    emit SendBRLogCodeAndQstring(title, {message});
    emit InformAboutUnaccessibleBR({title, message});
}

void CVTXHWNetworkPrefsDlg::OnPeriodicBRchecker()
{
    // The repeating timer keeps running while the recorder is unreachable; its ticks simply
    // return.
    if (m_backupAddress.isEmpty() || !m_backupChecks.checksEnabled || !m_backupState.reachable)
        return;
    // Started only when idle, so an answer that stays missing across periods still expires at the
    // first deadline.
    if (!m_periodicReplyTimer->isActive())
        m_periodicReplyTimer->start(m_timings.periodicReply);
    GetBRrecState();
}

void CVTXHWNetworkPrefsDlg::GetBRrecState()
{
    if (m_backupAddress.isEmpty() || !m_backupState.reachable)
        return;
    // The answer is handled in HandleRecordState through managerFinished.
    Get(BackupUrl(QStringLiteral("/getrecordstate")));
}

void CVTXHWNetworkPrefsDlg::HandleRecordState(QNetworkReply* reply)
{
    QJsonObject state;
    // Anything but a proper answer counts as none: the reply timer decides.
    if (!ReadReplyObject(reply, {QStringLiteral("error-code"), QStringLiteral("recording-state")}, state))
        return;
    // Only a proper answer stops the deadline; bad replies leave it to expire.
    m_periodicReplyTimer->stop();
    m_backupState.errorCode = ErrorCode(state);
    m_backupState.recording = state.value(QStringLiteral("recording-state")).toString() == QLatin1String("rec");
    m_backupState.reachable = true;
    emit BRStateChanged();
}

void CVTXHWNetworkPrefsDlg::OnPeriodicBRcheckerTimeOut()
{
    // An unanswered state check counts the same as an unanswered record request.
    m_periodicReplyTimer->stop();
    onBRrecReqTmeOut();
}

void CVTXHWNetworkPrefsDlg::SendRecStateRequestToBackup(int state)
{
    // With no address or an unreachable recorder nothing is sent and nothing is kept.
    // CheckAndForceBRrecordings reads m_recordState afresh later.
    if (m_backupAddress.isEmpty() || !m_backupState.reachable)
        return;
    // A request that is already waiting keeps its deadline, so quick start and stop calls share
    // one deadline.
    if (!m_recordReplyTimer->isActive())
        m_recordReplyTimer->start(m_timings.recordRequestReply);
    Get(BackupUrl(state == 2 ? QStringLiteral("/startrecording") : QStringLiteral("/stoprecording")));
}

void CVTXHWNetworkPrefsDlg::HandleRecordRequest(QNetworkReply* reply)
{
    QJsonObject answer;
    // Bad replies leave the deadline running, which then marks the recorder unreachable.
    if (!ReadReplyObject(reply, {QStringLiteral("result")}, answer))
        return;
    m_recordReplyTimer->stop();
    // The result must be the string "true". A success is followed by a state query, so the shown
    // state comes from the recorder.
    if (answer.value(QStringLiteral("result")).toString() == QLatin1String("true")) {
        GetBRrecState();
        return;
    }
    // A recorder that does not record along with the hearing must not go unnoticed.
    emit SendBRLogCodeAndQstring(Tr(QT_TRANSLATE_NOOP("CVTXHWNetworkPrefsDlg", "Backup recorder refused the request")),
                                 {reply->url().path()});
    emit BRStateChanged();
    // Only a refused start while the program records is retried. After refusedRecordingRetry,
    // CheckAndForceBRrecordings asks again if the recorder still does not record.
    if (m_recordState == 2)
        QTimer::singleShot(m_timings.refusedRecordingRetry, this, &CVTXHWNetworkPrefsDlg::CheckAndForceBRrecordings);
}

void CVTXHWNetworkPrefsDlg::onBRrecReqTmeOut()
{
    m_recordReplyTimer->stop();
    // Periodic checks restart only with the next good status in HandleStatus, after the retry loop
    // reaches the recorder.
    m_periodicTimer->stop();
    MarkBackupUnreachable();
    emit BRStateChanged();
}

void CVTXHWNetworkPrefsDlg::CheckAndForceBRrecordings()
{
    // An indeterminate enabled setting does not stop the retry.
    if (!m_config || m_config->serverIPAddress.empty() || IsFalse(m_config->serverEnabled))
        return;
    if (m_recordState == 2 && !m_backupState.recording)
        SendRecStateRequestToBackup(2);
}

void CVTXHWNetworkPrefsDlg::CheckBackupStateResults()
{
    const BackupCheckSettings& checks = m_backupChecks;
    const BackupRecorderState& s = m_backupState;
    if (!checks.checksEnabled)
        return;
    // Disk space is in GB, so a threshold of 10 with 8 GB free counts as low.
    const bool lowSpace = checks.spaceWarning && s.diskSpace < checks.spaceThreshold;
    bool certsSoon = false;
    qint64 daysLeft = 0;
    if (checks.certWarning) {
        const QDateTime now = QDateTime::currentDateTime();
        const std::pair<bool, QDateTime> certs[] = {{s.clientCertKnown, s.clientCertExpiry},
                                                    {s.caCertKnown, s.caCertExpiry}};
        for (const auto& cert : certs) {
            if (!cert.first)
                continue;
            const qint64 days = now.daysTo(cert.second);
            // A month counts as 31 days: with 2 months, 62 days or fewer warn. An expired
            // certificate gives negative days and also warns.
            if (days <= qint64(checks.certMonths) * 31) {
                certsSoon = true;
                // When both certificates qualify, the days shown are the CA certificate's, since
                // it is checked last.
                daysLeft = days;
            }
        }
    }
    // The first error found returns before any warning this round. Later rounds with an error go
    // on to the checks.
    if (s.errorCode != 0 && !m_backupErrorReported) {
        // The main window reports the error state itself.
        m_backupErrorReported = true;
        return;
    }
    QString title;
    QStringList lines;
    // Each warning is shown and logged only once, since its flag is set here and not cleared here.
    if (lowSpace && !m_lowSpaceWarned) {
        m_lowSpaceWarned = true;
        const QString message =
            Tr(QT_TRANSLATE_NOOP("CVTXHWNetworkPrefsDlg",
                                 "Backup recorder free space is under threshold! Current free space is ")) +
            QString::number(s.diskSpace) + QStringLiteral(" GB.");
        title = Tr(QT_TRANSLATE_NOOP("CVTXHWNetworkPrefsDlg", "Backup rceroder reports low space"));
        lines.append(message);
        ShowModalBox(this, QMessageBox::Warning, QLatin1String(kBoxTitle), message, QMessageBox::Ok);
    }
    if (certsSoon && !m_certificatesWarned) {
        m_certificatesWarned = true;
        const QString message =
            Tr(QT_TRANSLATE_NOOP("CVTXHWNetworkPrefsDlg", "Backup recorder 802.1x certificates will expire soon. Days left: ")) +
            QString::number(daysLeft) + QStringLiteral(".");
        // When both warn, the title is the certificate one and the lines hold both messages.
        title = Tr(QT_TRANSLATE_NOOP("CVTXHWNetworkPrefsDlg", "Backup recorder certificates will expire soon"));
        lines.append(message);
        ShowModalBox(this, QMessageBox::Warning, QLatin1String(kBoxTitle), message, QMessageBox::Ok);
    }
    // The OK summary goes out whenever no warning is new this round, even if low space or near
    // expiry persists.
    if (title.isEmpty() && lines.isEmpty()) {
        title = Tr(QT_TRANSLATE_NOOP("CVTXHWNetworkPrefsDlg", "Backup recorder OK"));
        lines = QStringList{Tr(QT_TRANSLATE_NOOP("CVTXHWNetworkPrefsDlg", "Disk space: ")) +
                            QString::number(s.diskSpace) + QStringLiteral(" GB.")};
    }
    emit SendBRLogCodeAndQstring(title, lines);
}

// ------------------------------------------------------------ JACK check

void CVTXHWNetworkPrefsDlg::SendJackShouldBeReadyToKALX()
{
    if (m_jackChecked)
        return;
    m_jackChecked = true;
    QStringList arguments;
    std::u16string name;
    // The JACK server name, when present in the registry, is passed with -s; otherwise jack_lsp
    // uses its default server.
    if (ReadRegistryString(u"Software\\Veltrona\\Notavi KALX", u"JackServerName", name) && !name.empty())
        arguments << QStringLiteral("-s") << QString::fromStdString(utf8util::WideToUtf8(name));
    // Run beside the GUI: the unit has just connected and the window must keep going.
    m_jackList = new QProcess(this);
    connect(m_jackList, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &CVTXHWNetworkPrefsDlg::OnJackListFinished);
    // Other errors are left to the finished signal or to the limit timer.
    connect(m_jackList, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            FinishJackCheck(QString());
    });
    m_jackLimit = new QTimer(this);
    m_jackLimit->setSingleShot(true);
    connect(m_jackLimit, &QTimer::timeout, this, [this]() {
        // A list that does not come within the limit is no list.
        if (m_jackList) {
            m_jackList->kill();
            m_jackList->waitForFinished(1000);
        }
        FinishJackCheck(QString());
    });
    m_jackLimit->start(m_timings.jackCheckLimit);
    // The limit timer is armed before the start, so a process that hangs at once still ends the
    // check.
    m_jackList->start(QStringLiteral("jack_lsp"), arguments);
}

void CVTXHWNetworkPrefsDlg::OnJackListFinished()
{
    // Standard output is read only after the process ends, so the list is complete.
    if (m_jackList)
        FinishJackCheck(QString::fromLocal8Bit(m_jackList->readAllStandardOutput()));
}

void CVTXHWNetworkPrefsDlg::FinishJackCheck(const QString& output)
{
    // The first caller ends the check. A later finished signal or timeout finds the pointer null
    // and returns.
    if (!m_jackList)
        return;
    QProcess* process = m_jackList;
    m_jackList = nullptr;
    process->disconnect(this);
    process->deleteLater();
    m_jackLimit->stop();
    m_jackLimit->deleteLater();
    m_jackLimit = nullptr;

    const QStringList lines = OutputLines(output);
    // The ports count as ready only with more than ten lines and both the first and the tenth
    // naming the system or the program. Anything else, empty output included, sends jack-ready 1
    // and logs the restart request.
    if (lines.size() > 10 && NamesOurPorts(lines[0]) && NamesOurPorts(lines[9]))
        return;
    {
        std::lock_guard<std::mutex> lock(m_deviceLock);
        if (m_device)
            m_device->SendJackReady(1);
    }
    emit SendLogStrings(QLatin1String(kJackTitle), {QLatin1String(kJackLine)});
}

// ------------------------------------------------------------ web page

void CVTXHWNetworkPrefsDlg::OpenKALXurl()
{
    // Needs an enabled link, a device and a dotted IPv4 address.
    if (!LinkEnabled() || !m_device || ConfiguredAddress().isEmpty() || !IsDottedIPv4(ConfiguredAddress()))
        return;
    const QUrl url = UnitUrl(QStringLiteral("/userview"));
    // The configured browser is used when its path is an existing file and starts. Otherwise the
    // default browser opens the page and a warning follows.
    if (!m_browserPath.isEmpty() && QFileInfo(m_browserPath).isFile() &&
        StartProgram(m_browserPath, {url.toString()}))
        return;
    OpenUrl(url);
    ShowModalBox(this, QMessageBox::Warning, Tr(QT_TRANSLATE_NOOP("CVTXHWNetworkPrefsDlg", "Recommended browser not found")),
                 Tr(QT_TRANSLATE_NOOP("CVTXHWNetworkPrefsDlg",
                                      "Recommended web browser not found or set. Default browser used instead...")),
                 QMessageBox::Ok);
}

}  // namespace Veltrix
