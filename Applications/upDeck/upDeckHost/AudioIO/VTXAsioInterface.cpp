/*
 * Binds the ASIO host to the module framework, so that a loaded driver's callbacks, the module's
 * configuration record and the GUI thread's message loop meet in one object. The constructor
 * registers the object in file-level pointers, because the driver's static callbacks carry no user
 * pointer. BufferSwitchTimeInfo forwards each buffer to the host's OnBufferSwitch, which calls
 * ProcessBuffers on the driver's thread to run the published program. Work that must not run there
 * (resets, resyncs, deferred host requests, queued messages) is counted or queued and drained by
 * Idle on the GUI thread. Idle is woken by a timer whose pace PaceIdle adapts, or early through
 * the controller's descriptor. The destructor unloads the driver before it clears those pointers.
 */
#include "VTXAsioInterface.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <boost/make_shared.hpp>

#include "VTXAudioDeviceCfg.h"
#include "VTXEventTypes.h"
#include "VTXJackServerControl.h"
#include "Engine/VTXEngineSettings.h"
#include "Engine/VTXChains.h"
#include "Engine/VTXProgram.h"
#include "VTXMessage.h"

namespace Veltrix {

namespace {

// The module's owner, and the module that the driver's callbacks reach. The
// callbacks carry no user pointer and only one driver runs per process.
std::atomic<IVTXAsioInterfaceOwner*> g_owner{nullptr};
std::atomic<CVTXAsioInterface*> g_interface{nullptr};

// The drain's pace while anything moves, and once nothing has for a while:
// an idle program then wakes its GUI thread 20 times a second for it, not 500.
// While a driver runs the drain keeps the quiet pace: what its callback and
// other threads hand over wakes it at once.
constexpr int kBusyIdleInterval = kBusyIdleIntervalMs;
constexpr int kQuietIdleInterval = kRunningIdleIntervalMs;
constexpr int kQuietIdlesBeforeSlowing = 100;

}  // namespace

// The idle timer starts at the busy pace. The status timer is only configured here:
// SetStatusTimerRunning starts and stops it.
CVTXAsioInterface::CVTXAsioInterface(IVTXAsioInterfaceOwner* owner, boost::shared_ptr<IVTXController> controller,
                                     CVTXSerializablePtr config, const std::string& name,
                                     const std::string& connectionName)
    : QObject(nullptr),
      CVTXModule(std::move(controller), name, connectionName),
      m_owner(owner),
      m_programSlot(std::make_shared<const SProgramSlot>()),
      m_inputBus(std::make_unique<CVTXAudioBus<float>>(0, DriverState().sampleRate)),
      m_outputBus(std::make_unique<CVTXAudioBus<float>>(1, DriverState().sampleRate)),
      m_signalReport(GetName(), GetConnectionName(), GetModuleID(), 4, 0.0),
      m_clock(EngineClock())
{
    // Sent from the audio thread: built here so that sending copies into
    // queue slots and allocates nothing. Nobody on this side listens to it.
    m_signalReport.noLocalQueue = true;
    TakeConfiguration(config);
    // A module constructed later replaces both pointers. The destructor clears them only while
    // they still point at this object.
    g_owner = owner;
    g_interface = this;
    AddEventType(EventType::AudioInterfaceEvent);
    connect(&m_idleTimer, &QTimer::timeout, this, &CVTXAsioInterface::Idle);
    m_idleTimer.setInterval(kBusyIdleInterval);
    m_idleTimer.start();
    // A non-negative descriptor lets OnWorkQueued run as soon as another thread queues work,
    // without waiting for the timer's next tick. Without one, only the timer drains.
    if (const boost::shared_ptr<IVTXController>& c = CVTXModule::GetController()) {
        const int fd = c->WorkQueuedDescriptor();
        if (fd >= 0) {
            m_workQueued = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            connect(m_workQueued.get(), &QSocketNotifier::activated, this, &CVTXAsioInterface::OnWorkQueued);
        }
    }
    // Each 3000 ms tick inverts m_alive, which every processed buffer sets to true.
    connect(&m_statusTimer, &QTimer::timeout, this, &CVTXAsioInterface::CheckDriverStatus);
    m_statusTimer.setInterval(3000);
}

CVTXAsioInterface::~CVTXAsioInterface()
{
    // Parameter changes may still be on their way on the audio thread.
    Shutdown();
    m_idleTimer.stop();
    m_statusTimer.stop();
    // Returns after the driver's last callback, so nothing reaches this
    // object from the driver afterwards.
    if (IsLoaded())
        UnloadNow();
    CVTXAsioInterface* self = this;
    // Compare-exchange, so that a newer module that registered itself meanwhile stays reachable by
    // the callbacks.
    g_interface.compare_exchange_strong(self, nullptr);
    IVTXAsioInterfaceOwner* owner = m_owner;
    g_owner.compare_exchange_strong(owner, nullptr);
    // After the driver, so that its client is gone before the server.
    if (m_jack)
        m_jack->KillJackServer();
    // Publishing an empty slot drops the snapshot's reference to the program before m_program
    // drops its own.
    m_programSlot.Publish(std::make_shared<const SProgramSlot>());
    m_program.reset();
    m_storedProperties.reset();
}

void CVTXAsioInterface::TakeConfiguration(const CVTXSerializablePtr& config)
{
    SetConfigRecord(config);
    // Null when the record is no CVTXASIOCfg. Every configuration hook then reads defaults and
    // writes nothing.
    m_cfg = dynamic_cast<CVTXASIOCfg*>(config.get());
}

CVTXAudioPropertiesCfg* CVTXAsioInterface::Properties() const
{
    CVTXASIOCfg* cfg = m_cfg.load();
    return cfg ? cfg->properties() : nullptr;
}

void CVTXAsioInterface::SetJackServerControl(std::unique_ptr<CVTXJackServerControl> control)
{
    m_jack = std::move(control);
}

void CVTXAsioInterface::StartJackServer()
{
    // A control handed over through SetJackServerControl is used as it is: the settings are not
    // read and the router driver is not installed.
    if (!m_jack) {
        const SVTXJackSettings settings = ReadJackSettings();
        const std::shared_ptr<IVTXJackProcessLayer> layer = ProgramJackServer();
        InstallJackRouterDriver(settings.serverName, layer);
        m_jack = std::make_unique<CVTXJackServerControl>(layer, m_clock);
    }
    // Why the server is not there goes to the clerk; the driver's own
    // failure follows when it cannot connect.
    if (!m_jack->StartJackServer() && !m_jack->FailureText().empty())
        SendErrorMessage(m_jack->FailureText());
}

// --- module operations ---------------------------------------------------------

int CVTXAsioInterface::Initialize(CVTXSerializablePtr config)
{
    TakeConfiguration(config);
    CVTXASIOCfg* cfg = m_cfg.load();
    // Without an ASIO record nothing is loaded, and 0 is still returned.
    if (!cfg)
        return 0;
    if (GetController()) {
        // The exporter renders offline: a court room's running server is left alone.
        const bool withServer = !IsOfflineProgramEngine();
        if (withServer)
            StartJackServer();
        UpdateDriverList(config, false);
        LoadDriverAtStart(*m_clock, withServer);
        return 0;
    }
    // Without a controller no driver is loaded: only the name is recorded and success (1) is
    // reported.
    SetCurrentDriverName(cfg->currentDriverName);
    NotifyInitResult(1.0);
    return 0;
}

void CVTXAsioInterface::UpdateDriverList(CVTXSerializablePtr config, bool send)
{
    // Taken first, so that the base class's hooks write the refreshed list into this record.
    TakeConfiguration(config);
    if (m_cfg.load())
        CVTXAsioHost::UpdateDriverList(send);
}

int CVTXAsioInterface::ApplyConfig(CVTXSerializablePtr config)
{
    TakeConfiguration(config);
    // The program is swapped on every apply, even when the driver stays.
    m_program = m_owner ? m_owner->GetCurrentProgram() : boost::shared_ptr<CVTXProgram>();
    // Returns once no callback can still run the previous program, which then
    // goes here and not on the audio thread.
    m_programSlot.Publish(std::make_shared<const SProgramSlot>(SProgramSlot{m_program}));
    CVTXASIOCfg* cfg = m_cfg.load();
    // For example, current "X" and configured "X" return here without a reload. Only a changed
    // name reinitialises the driver.
    if (!cfg || CurrentDriverName() == cfg->currentDriverName)
        return 0;
    InitDriver(cfg->currentDriverName);
    return 0;
}

int CVTXAsioInterface::OnParameterChange(const std::string&, int index, double value)
{
    if (!m_cfg.load())
        return 1;
    // Indices outside 0..2 are accepted and ignored, returning 0 like a handled change.
    if (index < 0 || index > 2)
        return 0;
    // On the audio thread only the request is recorded: stopping or reloading
    // the driver from inside its own callback would wait for itself.
    if (MustDefer())
        DeferParameterChange(index, value);
    else
        PerformParameterChange(index, value);
    return 0;
}

void CVTXAsioInterface::PerformParameterChange(int index, double value)
{
    CVTXASIOCfg* cfg = m_cfg.load();
    CVTXAudioPropertiesCfg* props = Properties();
    if (!cfg)
        return;
    switch (index) {
    case 0:
        // The record takes the requested state before the driver is asked to start or stop.
        cfg->running = value != 0.0;
        if (value != 0.0)
            StartDriver();
        else
            StopDriver();
        break;
    case 1:
        // Only a rate that differs from the stored one reaches the driver: 48000 stored and 48000
        // asked does nothing.
        if (props && props->sampleRate != value) {
            props->sampleRate = value;
            SetSampleRate(value);
        }
        break;
    case 2:
        // A value that is no frame count cannot be stored as one.
        if (!props || !std::isfinite(value) || value < std::numeric_limits<VTXLong>::min() ||
            value > std::numeric_limits<VTXLong>::max())
            break;
        // The comparison is against the exact double, so 256.5 against a stored 256 counts as a
        // change: 256 is stored again and the driver is reset.
        if (static_cast<double>(props->bufferSize) != value) {
            props->bufferSize = static_cast<VTXLong>(value);
            OnDriverReset();
        }
        break;
    default:
        break;
    }
}

// --- events ------------------------------------------------------------------------

void CVTXAsioInterface::OnDriverReset() { ResetDriver(); }

void CVTXAsioInterface::OnDriverControlPanel() { OpenControlPanel(); }

void CVTXAsioInterface::OnDriverPropsChanged(CVTXSerializablePtr record)
{
    // Ignored while running, so the stored copy that StoredAudioPropertiesDiffer compares against
    // changes only while the driver is stopped. Records that are no audio properties are ignored
    // too.
    if (IsRunning())
        return;
    const auto* props = dynamic_cast<const CVTXAudioPropertiesCfg*>(record.get());
    if (props)
        m_storedProperties = boost::make_shared<CVTXAudioPropertiesCfg>(*props);
}

void CVTXAsioInterface::OnDriverStop() { StopDriver(); }

void CVTXAsioInterface::OnDriverStart() { StartDriver(); }

void CVTXAsioInterface::OnDriverPause()
{
    // A toggle. Running and not paused means stop and mark paused; stopped and paused means start
    // and clear the mark. Any other combination does nothing, so a pause never starts a driver
    // that was stopped by other means.
    if (IsRunning()) {
        if (!m_paused) {
            StopDriver();
            m_paused = true;
        }
    } else if (m_paused) {
        StartDriver();
        m_paused = false;
    }
}

void CVTXAsioInterface::OnDriverInit(const std::string& name) { InitDriver(name); }

void CVTXAsioInterface::OnDriverPrepareToExit()
{
    // The drain's wake sources are shut first; then the driver is stopped and unloaded directly on
    // this thread.
    m_idleTimer.stop();
    if (m_workQueued)
        m_workQueued->setEnabled(false);
    m_statusTimer.stop();
    StopDriver();
    UnloadDriver();
}

// --- timers ------------------------------------------------------------------------

void CVTXAsioInterface::Idle()
{
    const boost::shared_ptr<IVTXController> controller = GetController();
    if (controller)
        controller->TakeWorkQueuedSignal();
    // Looked at before the drain: what a drain finds may queue more.
    bool busy = (controller && controller->HasQueuedWork()) || m_pendingResyncs.load() > 0 ||
                m_pendingResets.load() > 0;
    // The call stands first in the expression so that it always runs: with busy first, a true busy
    // would skip it.
    busy = PerformDeferredRequests() > 0 || busy;
    SendPendingRequests();
    // TakeThreadRefusal yields a value at most once per host, so this line prints at most once.
    if (const int error = TakeThreadRefusal())
        std::fprintf(stderr, "The audio thread runs without real-time set-up: %s\n", std::strerror(error));
    if (controller) {
        // While the driver runs, its callback drains the parameter queue in ProcessBuffers, so
        // only the message queue is handled here. When stopped, all queues are handled here.
        if (IsRunning())
            controller->ProcessMessageQueue();
        else
            controller->ProcessQueues();
    }
    if (m_program)
        if (const boost::shared_ptr<CVTXChains> chains = m_program->GetChains())
            chains->ReclaimRetiredPlans();
    // An offline render hands work over faster than real time.
    PaceIdle(busy || IsOfflineProgramEngine());
}

void CVTXAsioInterface::OnWorkQueued() { Idle(); }

void CVTXAsioInterface::PaceIdle(bool busy)
{
    // Running online always means the quiet pace, since the callback and WakeIdle wake the drain.
    // Stopped, 100 quiet passes at the busy pace come first: after busy work the 101st quiet pass
    // switches the pace.
    if (IsRunning() && !IsOfflineProgramEngine()) {
        m_quietIdles = 0;
        SetIdleInterval(kQuietIdleInterval);
    } else if (busy) {
        m_quietIdles = 0;
        SetIdleInterval(kBusyIdleInterval);
    } else if (m_quietIdles < kQuietIdlesBeforeSlowing) {
        ++m_quietIdles;
    } else {
        SetIdleInterval(kQuietIdleInterval);
    }
}

void CVTXAsioInterface::SetIdleInterval(int ms)
{
    // QTimer::setInterval restarts an active timer, so setting the same value on each pass would
    // keep pushing the next tick back.
    if (m_idleTimer.interval() != ms)
        m_idleTimer.setInterval(ms);
}

void CVTXAsioInterface::WakeIdle()
{
    // Makes the controller's descriptor readable, so that the notifier runs Idle on the GUI
    // thread. This is what RequestDeferred relies on from the driver's thread.
    if (const boost::shared_ptr<IVTXController>& controller = CVTXModule::GetController())
        controller->SignalWorkQueued();
}

void CVTXAsioInterface::RequestDeferred() { WakeIdle(); }

void CVTXAsioInterface::CheckDriverStatus() { m_alive = !m_alive.load(); }

// --- the configuration record ------------------------------------------------------

std::string CVTXAsioInterface::GetConfiguredDriverName() const
{
    CVTXASIOCfg* cfg = m_cfg.load();
    return cfg ? cfg->currentDriverName : std::string();
}

void CVTXAsioInterface::SetConfiguredDriverName(const std::string& name)
{
    if (CVTXASIOCfg* cfg = m_cfg.load())
        cfg->currentDriverName = name;
}

std::vector<std::string> CVTXAsioInterface::GetConfiguredDriverNames() const
{
    CVTXASIOCfg* cfg = m_cfg.load();
    return cfg ? cfg->driverNames : std::vector<std::string>();
}

void CVTXAsioInterface::SetConfiguredDriverNames(const std::vector<std::string>& names)
{
    if (CVTXASIOCfg* cfg = m_cfg.load())
        cfg->driverNames = names;
}

void CVTXAsioInterface::SetConfiguredRunning(bool running)
{
    if (CVTXASIOCfg* cfg = m_cfg.load())
        cfg->running = running;
}

double CVTXAsioInterface::GetConfiguredSampleRate() const
{
    const CVTXAudioPropertiesCfg* props = Properties();
    // kVTXUnsetDouble stands for no rate when there are no properties.
    return props ? props->sampleRate : kVTXUnsetDouble;
}

void CVTXAsioInterface::SetConfiguredSampleRate(double rate)
{
    if (CVTXAudioPropertiesCfg* props = Properties())
        props->sampleRate = rate;
}

void CVTXAsioInterface::SetConfiguredBufferSize(VTXLong frames)
{
    if (CVTXAudioPropertiesCfg* props = Properties())
        props->bufferSize = frames;
}

void CVTXAsioInterface::SetConfiguredLatencies(VTXLong input, VTXLong output)
{
    if (CVTXAudioPropertiesCfg* props = Properties()) {
        props->inputLatency = input;
        props->outputLatency = output;
    }
}

void CVTXAsioInterface::SetConfiguredSampleFormat(const std::string& name)
{
    if (CVTXAudioPropertiesCfg* props = Properties())
        props->sampleFormat = name;
}

void CVTXAsioInterface::ClearConfiguredChannels()
{
    if (CVTXAudioPropertiesCfg* props = Properties()) {
        props->inputChannels.clear();
        props->outputChannels.clear();
    }
}

void CVTXAsioInterface::SetConfiguredChannelName(bool input, VTXLong index, const std::string& name)
{
    if (CVTXAudioPropertiesCfg* props = Properties())
        (input ? props->inputChannels : props->outputChannels)[index] = name;
}

void CVTXAsioInterface::SetConfiguredSupportedSampleRates(const std::vector<VTXLong>& rates)
{
    if (CVTXAudioPropertiesCfg* props = Properties())
        props->supportedSampleRates = rates;
}

bool CVTXAsioInterface::StoredAudioPropertiesDiffer() const
{
    const CVTXAudioPropertiesCfg* props = Properties();
    // False when either side is missing: without a stored copy the properties never differ.
    return m_storedProperties && props && *m_storedProperties != *props;
}

// --- what the module sends -----------------------------------------------------------

void CVTXAsioInterface::SendDriverPropsChanged()
{
    CVTXASIOCfg* cfg = m_cfg.load();
    const boost::shared_ptr<IVTXController> controller = GetController();
    if (!cfg)
        return;
    if (controller)
        controller->SendMessage(boost::make_shared<CVTXDataEvent<CVTXSerializablePtr>>(
            kEngineConnection, GetModuleID(), kBroadcastAddress, EventType::AudioInterfaceEvent,
            EventID::DriverPropsChanged, cfg->audioProperties));
    // A controller never hands a module what it sent itself, yet the stored
    // properties must follow each load.
    OnDriverPropsChanged(cfg->audioProperties);
}

void CVTXAsioInterface::SendConfiguration()
{
    SendConfigMessage(kEngineConnection, GetModuleID(), GetName(), CmdSet, GetConfig());
}

void CVTXAsioInterface::NotifyRunning(double value) { NotifyParameterChange(0, value); }

void CVTXAsioInterface::NotifyInitResult(double value) { NotifyParameterChange(5, value); }

void CVTXAsioInterface::SendErrorMessage(const std::string& text) { SendApplicationEvent(text, EventID::ErrorMEssage); }

void CVTXAsioInterface::SetStatusTimerRunning(bool running)
{
    if (running)
        m_statusTimer.start();
    else
        m_statusTimer.stop();
    // The drain's pace follows at once: woken or quiet while running, 2 ms
    // after a stop.
    if (IsOfflineProgramEngine())
        return;
    m_quietIdles = 0;
    SetIdleInterval(running ? kQuietIdleInterval : kBusyIdleInterval);
}

void CVTXAsioInterface::AttachFloatBuffers(float* const* inputs, long inputCount, float* const* outputs,
                                           long outputCount, long frames)
{
    m_inputBus->AttachBuffers(inputs, inputCount, frames, frames);
    m_outputBus->AttachBuffers(outputs, outputCount, frames, frames);
    // Built here, so that the first callback does not build them.
    m_inputBus->GetChannelPointers();
    m_outputBus->GetChannelPointers();
}

void CVTXAsioInterface::RequestReset()
{
    // From the driver's thread the request is only counted and the drain woken. Two resets asked
    // for before the drain runs produce two events.
    if (MustDefer()) {
        ++m_pendingResets;
        WakeIdle();
    } else {
        SendResetEvent();
    }
}

void CVTXAsioInterface::RequestResync()
{
    if (MustDefer()) {
        ++m_pendingResyncs;
        WakeIdle();
    } else {
        SendResyncEvent();
    }
}

void CVTXAsioInterface::SendPendingRequests()
{
    // Resyncs go out before resets, each counter taken and zeroed in one exchange, so requests
    // counted during the loop wait for the next pass.
    for (int n = m_pendingResyncs.exchange(0); n > 0; --n)
        SendResyncEvent();
    for (int n = m_pendingResets.exchange(0); n > 0; --n)
        SendResetEvent();
}

void CVTXAsioInterface::SendResetEvent()
{
    const boost::shared_ptr<IVTXController> controller = GetController();
    if (controller)
        controller->SendMessage(boost::make_shared<CVTXEvent>(kEngineConnection, kAsioThreadSender,
                                                              kAsioInterfaceAddress, EventType::AudioInterfaceEvent,
                                                              EventID::DriverReset));
}

void CVTXAsioInterface::SendResyncEvent()
{
    const boost::shared_ptr<IVTXController> controller = GetController();
    if (controller)
        controller->SendMessage(boost::make_shared<CVTXDataEvent<VTXLong>>(
            kEngineConnection, GetModuleID(), kBroadcastAddress, EventType::AudioInterfaceEvent,
            EventID::DriverResync, static_cast<VTXLong>(m_resyncCount.load())));
    ++m_resyncCount;
}

// --- the driver's callbacks ------------------------------------------------------------

ASIOCallbacks CVTXAsioInterface::HostCallbacks()
{
    ASIOCallbacks callbacks;
    // Static functions, since the driver calls without an object. Each one finds the module
    // through g_interface.
    callbacks.bufferSwitch = &CVTXAsioInterface::BufferSwitch;
    callbacks.sampleRateDidChange = &CVTXAsioInterface::SampleRateDidChange;
    callbacks.asioMessage = &CVTXAsioInterface::AsioMessage;
    callbacks.bufferSwitchTimeInfo = &CVTXAsioInterface::BufferSwitchTimeInfo;
    return callbacks;
}

void CVTXAsioInterface::BufferSwitch(long index, ASIOBool directProcess)
{
    if (!g_interface.load())
        return;
    ASIOTime time;
    if (ASIOGetSamplePosition(&time.timeInfo.samplePosition, &time.timeInfo.systemTime) == ASE_OK)
        time.timeInfo.flags = kSystemTimeValid | kSamplePositionValid;
    // The plain callback is routed through the time-info one, so both reach OnBufferSwitch the
    // same way.
    BufferSwitchTimeInfo(&time, index, directProcess);
}

void CVTXAsioInterface::SampleRateDidChange(ASIOSampleRate) {}

long CVTXAsioInterface::AsioMessage(long selector, long value, void*, double*)
{
    CVTXAsioInterface* module = g_interface.load();
    if (!module)
        return 0;
    switch (selector) {
    case kAsioSelectorSupported:
        // The driver asks whether a selector is supported. For example, a query for
        // kAsioResetRequest answers 1; an unlisted selector answers 0.
        return (value == kAsioEngineVersion || value == kAsioResetRequest || value == kAsioResyncRequest ||
                value == kAsioLatenciesChanged || value == kAsioSupportsTimeInfo || value == kAsioSupportsTimeCode ||
                value == kAsioSupportsInputMonitor)
                   ? 1
                   : 0;
    case kAsioEngineVersion:
        return 2;
    case kAsioResetRequest:
        // Usually reached on the driver's thread, where RequestReset only counts the request for
        // Idle.
        module->RequestReset();
        return 1;
    case kAsioResyncRequest:
        module->RequestResync();
        return 1;
    case kAsioLatenciesChanged:
    case kAsioSupportsTimeInfo:
        return 1;
    default:
        return 0;
    }
}

ASIOTime* CVTXAsioInterface::BufferSwitchTimeInfo(ASIOTime*, long index, ASIOBool)
{
    // The destructor unloads the driver, which returns after its last
    // callback, before it clears this pointer.
    if (CVTXAsioInterface* module = g_interface.load())
        module->OnBufferSwitch(index);
    return nullptr;
}

void CVTXAsioInterface::ProcessBuffers()
{
    // Set on every buffer; the status timer inverts it every 3000 ms.
    m_alive = true;
    if (IsJackRouterMode())
        TestInputSignal();
    // Only the parameter changes: messages are delivered on the GUI thread.
    const boost::shared_ptr<IVTXController>& controller = CVTXModule::GetController();
    if (controller)
        controller->ProcessParameterQueue();
    // The reader holds the slot for the whole of Process. This is what Publish waits on before the
    // previous program may go.
    const CVTXRtSnapshot<SProgramSlot>::Reader slot(m_programSlot);
    if (slot && slot->program)
        slot->program->Process(*m_inputBus, *m_outputBus);
}

void CVTXAsioInterface::TestInputSignal()
{
    // The check runs every m_signalInterval frames. With 256-frame buffers and an interval of
    // 48000 frames, it runs on the 188th buffer, since 187 × 256 = 47872 is still short. The
    // counter then restarts at 0, not at the remainder.
    m_signalFrames += DriverState().preferredSize;
    if (m_signalFrames < m_signalInterval)
        return;
    m_signalFrames = 0;
    // The counter is reset even when there are fewer than eight inputs, and then nothing is sent.
    if (DriverState().inputBuffers < 8)
        return;
    // Index 7 is the eighth input channel.
    const float* block = FloatInputs()[7];
    bool signal = false;
    for (long i = 0; i < DriverState().preferredSize && !signal; ++i)
        signal = std::fabs(block[i]) > 0.000001f;
    const boost::shared_ptr<IVTXController>& controller = CVTXModule::GetController();
    if (!controller)
        return;
    // The report was built in the constructor, so setting its value and sending it allocates
    // nothing on the driver's thread.
    m_signalReport.value = signal ? 1.0 : 0.0;
    controller->SendParameterChange(m_signalReport);
}

}  // namespace Veltrix
