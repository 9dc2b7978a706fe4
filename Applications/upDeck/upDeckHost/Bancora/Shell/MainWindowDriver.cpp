// Audio driver control.

#include "VTXBancoraMainWnd.h"

#include <algorithm>

#include <QEventLoop>
#include <QFutureWatcher>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "VTXApplicationCfg.h"
#include "VTXBancoraMainWndMini.h"
#include "VTXBancoraTransportControlWdg.h"
#include "AudioIO/VTXJackServerControl.h"
#include "JackRouterDriver.h"
#include "VTXProcessUtils.h"
#include "ui_bancoraMainWnd.h"

namespace Veltrix {

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("CVTXBancoraMainWnd", text); }

const char kJackRouter[] = "JackRouter";

// After the second failed server start in a row the next restart waits longer,
// doubling up to a minute: a server that cannot start is not forked again and
// again, and one that can is still found.
int RestartWaitAfterFailures(int failures, int usualMs)
{
    if (failures < 2)
        return usualMs;
    return std::max(usualMs, std::min(60000, 5000 << std::min(failures - 1, 4)));
}

// Waits of the JACK start: timers run and queued signals arrive meanwhile, the
// clerk's input waits.
class CEventLoopClock : public IVTXClock {
public:
    void Sleep(int milliseconds) override
    {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
};

}  // namespace

void CVTXBancoraMainWnd::SetJackServerControl(std::shared_ptr<CVTXJackServerControl> control)
{
    m_jackControl = std::move(control);
}

CVTXJackServerControl& CVTXBancoraMainWnd::JackServerControl()
{
    if (!m_jackControl) {
        // The server the engine started, if any: a restart stops it before it starts one.
        m_jackControl = std::make_shared<CVTXJackServerControl>(ProgramJackServer(), std::make_shared<CEventLoopClock>());
    }
    return *m_jackControl;
}

// The configured server answers under its name; a process of that name that is
// not the server, or belongs to someone else, changes nothing.
bool CVTXBancoraMainWnd::JackServerAnswers()
{
    if (m_jackServerProbe)
        return m_jackServerProbe();
    return VTXJackServerAnswers(ReadJackSettings().serverName);
}

void CVTXBancoraMainWnd::AskJackServerState(std::function<void(EVTXProcessLook)> answer)
{
    IVTXJackProcessLayer& layer = JackServerControl().Layer();
    const bool own = layer.HoldsServerProcess();
    if (own && !layer.ServerProcessAlive()) {
        answer(EVTXProcessLook::NotRunning);
        return;
    }
    std::function<bool()> probe = m_jackServerProbe;
    if (!probe)
        probe = [] { return VTXJackServerAnswers(ReadJackSettings().serverName); };
    std::function<EVTXProcessLook(const std::string&)> lookup = m_processLookup;
    if (!lookup)
        lookup = [](const std::string& name) { return LookUpProcess(name); };
    if (!m_jackProbeThread) {
        m_jackProbeThread = std::make_shared<QThreadPool>();
        m_jackProbeThread->setMaxThreadCount(1);
    }
    // Without a server process of its own the process list tells whether one
    // that did not answer is there at all.
    auto ask = [probe = std::move(probe), lookup = std::move(lookup), own] {
        if (probe())
            return EVTXProcessLook::Running;
        if (own)
            return EVTXProcessLook::NotRunning;
        return lookup("jackd") == EVTXProcessLook::CouldNotLook ? EVTXProcessLook::CouldNotLook
                                                                 : EVTXProcessLook::NotRunning;
    };
    auto* watcher = new QFutureWatcher<EVTXProcessLook>(this);
    connect(watcher, &QFutureWatcher<EVTXProcessLook>::finished, this, [this, watcher, answer = std::move(answer)] {
        watcher->deleteLater();
        EVTXProcessLook look = watcher->result();
        IVTXJackProcessLayer& layer = JackServerControl().Layer();
        const auto now = std::chrono::steady_clock::now();
        if (look == EVTXProcessLook::Running) {
            m_jackLastAnswer = now;
        } else if (layer.HoldsServerProcess() && layer.ServerProcessAlive()) {
            // A loaded machine keeps a running server from answering for a
            // while; one silent for longer than a start may take is taken as gone.
            const auto since = std::max(layer.ServerStartedAt(), m_jackLastAnswer);
            look = now - since >= std::chrono::milliseconds(kJackAnswerLimitMs) ? EVTXProcessLook::NotRunning
                                                                               : EVTXProcessLook::CouldNotLook;
        } else if (layer.HoldsServerProcess()) {
            look = EVTXProcessLook::NotRunning;
        }
        answer(look);
    });
    watcher->setFuture(QtConcurrent::run(m_jackProbeThread.get(), std::move(ask)));
}

void CVTXBancoraMainWnd::ScheduleDriverCall(int delayMs, void (CVTXBancoraMainWnd::*slot)())
{
    if (m_driverScheduler) {
        m_driverScheduler(delayMs, [this, slot] { (this->*slot)(); });
        return;
    }
    QTimer::singleShot(delayMs, this, slot);
}

void CVTXBancoraMainWnd::OnSomethingWithJack(bool ok, int code)
{
    setStreamButtonStyle(ok);
    if (ok) {
        m_jackStartFailures = 0;
        m_streamAlertArmed = true;
        if (m_transport)
            m_transport->onEnableRecordingControls(true, true);
        if (m_streamAlertShowing && m_streamAlertBox)
            if (QAbstractButton* button = m_streamAlertBox->button(QMessageBox::Ok))
                button->animateClick(10);
        return;
    }
    ScheduleDriverCall(code == 1 ? 2020 : 20, &CVTXBancoraMainWnd::RestartASIODriverIfJack);
    if (m_transport)
        m_transport->onEnableRecordingControls(false, false);
    if (!m_streamAlertShowing && m_streamAlertArmed) {
        m_streamAlertShowing = true;
        m_streamAlertArmed = false;
        ScheduleDriverCall(100, &CVTXBancoraMainWnd::ShowJackAllert);
    }
}

void CVTXBancoraMainWnd::RestartASIODriverIfJack()
{
    if (m_jackRestartGuard)
        return;
    m_jackRestartGuard = true;
    auto asio = boost::dynamic_pointer_cast<CVTXASIOCfg>(GetController() ? GetController()->GetConfig(kASIOHostAddress)
                                                                          : CVTXSerializablePtr());
    if (!asio) {
        // Without a driver record nothing restarts, but later losses must still be able to.
        ScheduleDriverCall(2000, &CVTXBancoraMainWnd::ReenableJackRestart);
        return;
    }
    if (!JackServerAnswers())
        m_jackStartFailures = JackServerControl().StartJackServer() ? 0 : m_jackStartFailures + 1;

    // The waits above let other messages through: read the driver record again.
    if (auto fresh = boost::dynamic_pointer_cast<CVTXASIOCfg>(GetController()->GetConfig(kASIOHostAddress)))
        asio = fresh;
    const bool startAfter = m_sessionOpen || bool(asio->running);
    if (asio->currentDriverName == kJackRouter) {
        ScheduleDriverCall(10, &CVTXBancoraMainWnd::StopASIODriver);
        ScheduleDriverCall(1000, &CVTXBancoraMainWnd::ResetASIODriver);
        if (startAfter) {
            ScheduleDriverCall(5000, &CVTXBancoraMainWnd::StartASIODriver);
            ScheduleDriverCall(RestartWaitAfterFailures(m_jackStartFailures, 8010),
                               &CVTXBancoraMainWnd::ReenableJackRestart);
        } else {
            ScheduleDriverCall(RestartWaitAfterFailures(m_jackStartFailures, 3010),
                               &CVTXBancoraMainWnd::ReenableJackRestart);
        }
    } else {
        ScheduleDriverCall(RestartWaitAfterFailures(m_jackStartFailures, 2000),
                           &CVTXBancoraMainWnd::ReenableJackRestart);
    }
}

void CVTXBancoraMainWnd::StopASIODriver() { SendDriverEvent(EventID::DriverStop); }

void CVTXBancoraMainWnd::ResetASIODriver() { SendDriverEvent(EventID::DriverReset); }

void CVTXBancoraMainWnd::StartASIODriver() { SendDriverEvent(EventID::DriverStart); }

void CVTXBancoraMainWnd::ReenableJackRestart() { m_jackRestartGuard = false; }

void CVTXBancoraMainWnd::onIsJack(bool jack)
{
    m_isJack = jack;
    setStreamButtonVisible();
}

void CVTXBancoraMainWnd::OnAsioInitiated(bool) {}

void CVTXBancoraMainWnd::setStreamButtonStartupStyle()
{
    m_ui->jackButton->setStyleSheet(
        QStringLiteral("QPushButton{background-color: rgb(255, 204, 0); border-radius: 3px;}"));
    m_ui->jackButton->setText(Tr("Checking..."));
    m_ui->jackButton->setToolTip(Tr("Checking audio stream"));
}

void CVTXBancoraMainWnd::setStreamButtonStyle(bool ok)
{
    const QString style = ok ? QStringLiteral("QPushButton{background-color: rgb(0, 255, 0); border-radius: 3px;}")
                             : QStringLiteral("QPushButton{background-color: rgb(255, 0, 0); border-radius: 3px;}");
    const QString toolTip = ok ? Tr("Audio stream is OK") : Tr("Problems detected. Resetting audio stream...");
    m_ui->jackButton->setStyleSheet(style);
    m_ui->jackButton->setText(ok ? Tr("Stream OK") : Tr("Restarting..."));
    m_ui->jackButton->setToolTip(toolTip);
    if (m_miniWindow)
        m_miniWindow->SetStreamState(ok);
    if (m_miniWindow)
        if (auto* miniButton = m_miniWindow->findChild<QPushButton*>(QStringLiteral("jackButton"))) {
            miniButton->setStyleSheet(style);
            miniButton->setToolTip(toolTip);
        }
}

void CVTXBancoraMainWnd::setStreamButtonVisible()
{
    const bool visible = m_isJack && m_sessionOpen;
    m_ui->jackButton->setVisible(visible);
    if (m_miniWindow)
        if (auto* miniButton = m_miniWindow->findChild<QPushButton*>(QStringLiteral("jackButton")))
            miniButton->setVisible(visible);
}

// Keeps the machine from sleeping while the program runs: an inhibitor that
// holds a never-ending child, stopped by its id when the window goes.
void CVTXBancoraMainWnd::StartKeepAwake()
{
    if (m_keepAwake)
        return;
    const QString inhibit = QStandardPaths::findExecutable(QStringLiteral("systemd-inhibit"));
    if (inhibit.isEmpty())
        return;
    auto child = std::make_shared<CVTXChildProcess>();
    if (child->Start(inhibit.toStdString(), {"--what=idle:sleep", "--who=Notavi KALX",
                                             "--why=A hearing may be recorded", "sleep", "infinity"}))
        m_keepAwake = std::move(child);
}

}  // namespace Veltrix
