// Audio driver control.

#include "VTXBancoraMainWnd.h"

#include <algorithm>

#include <QFutureWatcher>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "VTXApplicationCfg.h"
#include "VTXAudioPrefsDlg.h"
#include "VTXBancoraMainWndMini.h"
#include "VTXBancoraTransportControlWdg.h"
#include "VTXPrefsDlg.h"
#include "AudioIO/VTXJackServerControl.h"
#include "JackRouterDriver.h"
#include "VTXProcessUtils.h"
#include "VTXTerminationSignals.h"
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

// How long the stream may have said nothing before a take's end asks the server.
constexpr int kTakeSilenceMs = 1500;

// How long a restart that finds its server answering waits for the stream's
// good report before it touches the driver: a server that was only held
// (stopped, starved) keeps its clients, and their stream comes back by itself;
// the pilot is reported once a second.
constexpr int kStreamBackGraceMs = 4000;

// What the restart found of the server, on the worker thread.
enum class EServerStep { Answered, Started, Failed };

// Runs `work` on `pool` and hands its result to `done` on the GUI thread,
// unless `context` is gone by then.
template <typename Work, typename Done>
void RunOffGuiThread(QThreadPool* pool, QObject* context, Work work, Done done)
{
    using Result = decltype(work());
    auto* watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, context, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(pool, std::move(work)));
}

// An own server process that runs but has not been heard of for longer than a
// start may take: a loaded machine keeps a running server from answering for
// a while, a stopped one never answers.
bool SilentTooLong(IVTXJackProcessLayer& layer, std::chrono::steady_clock::time_point heard)
{
    const auto since = std::max(heard, layer.ServerStartedAt());
    return std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(kJackAnswerLimitMs);
}

// A server that answers is left alone. One of the program's own that runs
// but keeps silent may only be slow on a loaded machine: it is given the
// start's answer time since it was last heard of, then stopped (killed when
// it does not end, as a stopped one does not) and started anew.
EServerStep ReplaceServerIfGone(CVTXJackServerControl& control, const std::function<bool()>& answers,
                                std::chrono::steady_clock::time_point heard, CVTXStoppableClock& clock)
{
    if (answers())
        return EServerStep::Answered;
    IVTXJackProcessLayer& layer = control.Layer();
    while (!clock.Stopped() && layer.HoldsServerProcess() && layer.ServerProcessAlive() &&
           !SilentTooLong(layer, heard)) {
        if (answers())
            return EServerStep::Answered;
        clock.Sleep(250);
    }
    // The program is ending: nothing is started any more.
    if (clock.Stopped())
        return EServerStep::Answered;
    return control.StartJackServer() ? EServerStep::Started : EServerStep::Failed;
}

}  // namespace

void CVTXBancoraMainWnd::SetJackServerControl(std::shared_ptr<CVTXJackServerControl> control)
{
    m_jackControl = std::move(control);
}

std::shared_ptr<CVTXJackServerControl> CVTXBancoraMainWnd::JackServerControl()
{
    if (!m_jackControl) {
        // The server the engine started, if any: a restart stops it before it starts one.
        m_jackControl = std::make_shared<CVTXJackServerControl>(ProgramJackServer(), m_jackClock);
    }
    return m_jackControl;
}

QThreadPool* CVTXBancoraMainWnd::TakeWorker()
{
    if (!m_takeWorker) {
        m_takeWorker = std::make_shared<QThreadPool>();
        m_takeWorker->setMaxThreadCount(1);
    }
    return m_takeWorker.get();
}

// A take that ends while a server holds its audio thread never gets the
// recorder's stop. A server not heard of for a while is asked once (on a
// worker: the question may take its limit); one of the program's own that
// answers nobody is ended. The take is then finished as its plug-ins go,
// with nothing left that waits on the server.
bool CVTXBancoraMainWnd::TakeHeldBySilentServer()
{
    if (m_takeServerCheck == kTakeServerEnded)
        return true;
    if (m_takeServerCheck != kTakeServerUnasked || !m_isJack)
        return false;
    // The stream reports the unit's pilot once a second.
    if (std::chrono::steady_clock::now() - LastHeardFromServer() < std::chrono::milliseconds(kTakeSilenceMs))
        return false;
    m_takeServerCheck = kTakeServerAsking;
    auto ask = [control = JackServerControl(), probe = ServerProbe()] {
        return !probe() && control->Layer().EndSilentServer();
    };
    RunOffGuiThread(TakeWorker(), this, std::move(ask), [this](bool ended) {
        if (m_takeServerCheck == kTakeServerAsking)
            m_takeServerCheck = ended ? kTakeServerEnded : kTakeServerAnswered;
    });
    return false;
}

void CVTXBancoraMainWnd::BeginProgramEnd()
{
    if (m_programEnding)
        return;
    m_programEnding = true;
    BeginIgnoringTerminationSignals();
    // Nothing is left for the clerk to acknowledge: open alerts close, and none opens any more.
    for (QMessageBox* box : {m_connAlertBox, m_streamAlertBox, m_noSignalBox, m_brBox, m_beeyReconnectBox})
        CloseAlertBox(box);
    // A restart under way gives up its waits, and nothing starts a server any more.
    m_jackClock->Stop();
    JackServerControl()->Layer().RefuseStarts();
}

QThreadPool* CVTXBancoraMainWnd::ServerWorker()
{
    if (!m_jackProbeThread) {
        m_jackProbeThread = std::make_shared<QThreadPool>();
        m_jackProbeThread->setMaxThreadCount(1);
    }
    return m_jackProbeThread.get();
}

// The configured server answers under its name; a process of that name that is
// not the server, or belongs to someone else, changes nothing. Asked on the
// worker thread only: the question may take up to its limit.
std::function<bool()> CVTXBancoraMainWnd::ServerProbe() const
{
    if (m_jackServerProbe)
        return m_jackServerProbe;
    return [] { return VTXJackServerAnswers(ReadJackSettings().serverName); };
}

std::chrono::steady_clock::time_point CVTXBancoraMainWnd::LastHeardFromServer() const
{
    auto heard = m_jackLastAnswer;
    if (m_prefsDlg && m_prefsDlg->audioPage)
        heard = std::max(heard, m_prefsDlg->audioPage->LastSignalAt());
    return heard;
}

void CVTXBancoraMainWnd::AskJackServerState(std::function<void(EVTXProcessLook)> answer)
{
    std::function<EVTXProcessLook(const std::string&)> lookup = m_processLookup;
    if (!lookup)
        lookup = [](const std::string& name) { return LookUpProcess(name); };
    // Everything that touches the server or its process runs on the worker.
    auto ask = [control = JackServerControl(), probe = ServerProbe(), lookup = std::move(lookup),
                heard = LastHeardFromServer()] {
        IVTXJackProcessLayer& layer = control->Layer();
        const bool own = layer.HoldsServerProcess();
        if (own && !layer.ServerProcessAlive())
            return EVTXProcessLook::NotRunning;
        if (probe())
            return EVTXProcessLook::Running;
        if (own) {
            if (!layer.ServerProcessAlive())
                return EVTXProcessLook::NotRunning;
            return SilentTooLong(layer, heard) ? EVTXProcessLook::NotRunning : EVTXProcessLook::CouldNotLook;
        }
        // Without a server process of its own the process list tells whether
        // one that did not answer is there at all.
        return lookup("jackd") == EVTXProcessLook::CouldNotLook ? EVTXProcessLook::CouldNotLook
                                                                 : EVTXProcessLook::NotRunning;
    };
    RunOffGuiThread(ServerWorker(), this, std::move(ask), [this, answer = std::move(answer)](EVTXProcessLook look) {
        if (look == EVTXProcessLook::Running)
            m_jackLastAnswer = std::chrono::steady_clock::now();
        answer(look);
    });
}

void CVTXBancoraMainWnd::ScheduleDriverCall(int delayMs, void (CVTXBancoraMainWnd::*slot)())
{
    ScheduleDriverCall(delayMs, [this, slot] { (this->*slot)(); });
}

void CVTXBancoraMainWnd::ScheduleDriverCall(int delayMs, std::function<void()> call)
{
    // Once the program's end has begun the driver is left to it.
    auto guarded = [this, call = std::move(call)] {
        if (!m_programEnding)
            call();
    };
    if (m_programEnding)
        return;
    if (m_driverScheduler) {
        m_driverScheduler(delayMs, std::move(guarded));
        return;
    }
    QTimer::singleShot(delayMs, this, std::move(guarded));
}

void CVTXBancoraMainWnd::ScheduleRestartStep(int delayMs, void (CVTXBancoraMainWnd::*step)())
{
    const unsigned number = m_restartNumber;
    ScheduleDriverCall(delayMs, [this, number, step] {
        if (number == m_restartNumber)
            (this->*step)();
    });
}

void CVTXBancoraMainWnd::OnSomethingWithJack(bool ok, int code)
{
    setStreamButtonStyle(ok);
    if (ok) {
        ++m_streamMark.backs;
        m_jackStartFailures = 0;
        m_jackRestartPending = false;
        // A restart that has not stopped the driver yet is not needed any
        // more; one that has runs on until it has started it again.
        if (m_jackRestartGuard && !m_restartStopSent)
            ReenableJackRestart();
        m_jackLastAnswer = std::chrono::steady_clock::now();
        m_streamAlertArmed = true;
        if (m_transport)
            m_transport->onEnableRecordingControls(true, true);
        if (m_streamAlertShowing)
            CloseAlertBox(m_streamAlertBox);
        return;
    }
    const sStreamMark mark = m_streamMark;
    ScheduleDriverCall(code == 1 ? 2020 : 20, [this, mark] { RestartForLoss(mark); });
    if (m_transport)
        m_transport->onEnableRecordingControls(false, false);
    if (!m_streamAlertShowing && m_streamAlertArmed) {
        m_streamAlertShowing = true;
        m_streamAlertArmed = false;
        ScheduleDriverCall(100, &CVTXBancoraMainWnd::ShowJackAllert);
    }
}

void CVTXBancoraMainWnd::RestartASIODriverIfJack() { RestartForLoss(m_streamMark); }

void CVTXBancoraMainWnd::RestartForLoss(sStreamMark mark)
{
    // The stream came back after that loss, or a restart has started the
    // driver since it: that loss is over, and a new one is reported anew.
    if (mark.backs != m_streamMark.backs || mark.starts != m_streamMark.starts)
        return;
    if (m_jackRestartGuard) {
        // A loss reported while a restart runs is acted on once that restart
        // is over, unless the stream is back by then. Until the restart has
        // started the driver again, the loss is the one it is mending.
        if (m_restartStarted)
            m_jackRestartPending = true;
        return;
    }
    m_jackRestartGuard = true;
    const unsigned number = ++m_restartNumber;
    m_restartStopSent = false;
    m_restartStarted = false;
    if (!DriverRecord()) {
        // Without a driver record nothing restarts, but later losses must still be able to.
        m_restartStarted = true;
        ScheduleRestartStep(2000, &CVTXBancoraMainWnd::ReenableJackRestart);
        return;
    }
    // The server is asked and replaced on the worker thread: one that does not
    // answer must not hold the window, nor wait for a box to be answered.
    auto replace = [control = JackServerControl(), probe = ServerProbe(), heard = LastHeardFromServer(),
                    clock = m_jackClock] { return ReplaceServerIfGone(*control, probe, heard, *clock); };
    RunOffGuiThread(ServerWorker(), this, std::move(replace), [this, number](EServerStep step) {
        if (step == EServerStep::Started)
            m_jackStartFailures = 0;
        else if (step == EServerStep::Failed)
            ++m_jackStartFailures;
        // Over meanwhile: the stream came back.
        if (number != m_restartNumber)
            return;
        // The same server: its clients' stream may be back already, or be
        // about to come back.
        if (step == EServerStep::Answered)
            ScheduleRestartStep(kStreamBackGraceMs, &CVTXBancoraMainWnd::RestartDriver);
        else
            RestartDriver();
    });
}

boost::shared_ptr<CVTXASIOCfg> CVTXBancoraMainWnd::DriverRecord()
{
    return boost::dynamic_pointer_cast<CVTXASIOCfg>(GetController() ? GetController()->GetConfig(kASIOHostAddress)
                                                                     : CVTXSerializablePtr());
}

void CVTXBancoraMainWnd::RestartDriver()
{
    // Read now: the record may have changed while the server was looked after.
    const auto asio = DriverRecord();
    if (!asio) {
        m_restartStarted = true;
        ScheduleRestartStep(2000, &CVTXBancoraMainWnd::ReenableJackRestart);
        return;
    }
    const bool startAfter = m_sessionOpen || bool(asio->running);
    if (asio->currentDriverName == kJackRouter) {
        ScheduleRestartStep(10, &CVTXBancoraMainWnd::RestartStop);
        ScheduleRestartStep(1000, &CVTXBancoraMainWnd::ResetASIODriver);
        if (startAfter) {
            ScheduleRestartStep(5000, &CVTXBancoraMainWnd::RestartStart);
            ScheduleRestartStep(RestartWaitAfterFailures(m_jackStartFailures, 8010),
                                &CVTXBancoraMainWnd::ReenableJackRestart);
            return;
        }
        m_restartStarted = true;
        ScheduleRestartStep(RestartWaitAfterFailures(m_jackStartFailures, 3010),
                            &CVTXBancoraMainWnd::ReenableJackRestart);
        return;
    }
    m_restartStarted = true;
    ScheduleRestartStep(RestartWaitAfterFailures(m_jackStartFailures, 2000), &CVTXBancoraMainWnd::ReenableJackRestart);
}

void CVTXBancoraMainWnd::RestartStop()
{
    m_restartStopSent = true;
    StopASIODriver();
}

void CVTXBancoraMainWnd::RestartStart()
{
    StartASIODriver();
    ++m_streamMark.starts;
    m_restartStarted = true;
}

void CVTXBancoraMainWnd::StopASIODriver() { SendDriverEvent(EventID::DriverStop); }

void CVTXBancoraMainWnd::ResetASIODriver() { SendDriverEvent(EventID::DriverReset); }

void CVTXBancoraMainWnd::StartASIODriver() { SendDriverEvent(EventID::DriverStart); }

void CVTXBancoraMainWnd::ReenableJackRestart()
{
    // What is left of the restart's steps is dropped.
    ++m_restartNumber;
    m_restartStarted = true;
    m_jackRestartGuard = false;
    if (m_jackRestartPending) {
        m_jackRestartPending = false;
        ScheduleDriverCall(20, &CVTXBancoraMainWnd::RestartASIODriverIfJack);
    }
}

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
