#pragma once

// The engine module that owns the audio device: it lists the drivers, loads
// the configured one, keeps "ASIO Host Configuration" up to date, starts and
// stops the driver on request and starts the JACK server that "JackRouter"
// connects to.

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "VTXConfigAddress.h"
#include "VTXAsioHost.h"
#include "VTXAudioBus.h"
#include "VTXMessage.h"
#include "VTXModule.h"
#include "VTXRtSnapshot.h"

namespace Veltrix {

class CVTXASIOCfg;
class CVTXAudioPropertiesCfg;
class CVTXJackServerControl;
class CVTXProgram;

inline constexpr const char* kAsioInterfaceAddress = kASIOHostAddress;
// The engine controller's drain: every 2 ms while anything moves and no
// driver runs; while one runs, when work is queued and at this pace besides.
inline constexpr int kBusyIdleIntervalMs = 2;
inline constexpr int kRunningIdleIntervalMs = 50;
// Sender of the reset event that a driver asks for.
inline constexpr char kAsioThreadSender[] = "ASIO Thread";

// What the module needs of the one that creates it (the host preferences).
class IVTXAsioInterfaceOwner {
public:
    virtual ~IVTXAsioInterfaceOwner() = default;
    // The program that the buffer callback runs; empty when there is none.
    virtual boost::shared_ptr<CVTXProgram> GetCurrentProgram() = 0;
};

class CVTXAsioInterface : public QObject, public CVTXModule, public CVTXAsioHost {
    Q_OBJECT

public:
    // owner may be null: then no program is run.
    CVTXAsioInterface(IVTXAsioInterfaceOwner* owner, boost::shared_ptr<IVTXController> controller,
                      CVTXSerializablePtr config, const std::string& name, const std::string& connectionName);
    // Unloads the driver, then stops the JACK server that Initialize started.
    ~CVTXAsioInterface() override;

    // Starts the JACK server, lists the drivers and loads the configured one
    // (see LoadDriverAtStart). Always 0.
    int Initialize(CVTXSerializablePtr config) override;
    // Takes the owner's current program; loads the configured driver, without
    // starting it, when its name changed. Always 0.
    int ApplyConfig(CVTXSerializablePtr config) override;
    // 0 running state, 1 sample rate (Hz), 2 buffer size (frames); 1 without a
    // configuration. Off the creating thread the change is carried out by Idle.
    int OnParameterChange(const std::string& connectionName, int index, double value) override;
    // Refills "Driver Names".
    void UpdateDriverList(CVTXSerializablePtr config, bool send);

    void OnModuleUpdate(const std::string&) override {}
    void OnDriverReset() override;
    void OnDriverControlPanel() override;
    void OnDriverPropsChanged(CVTXSerializablePtr record) override;
    void OnDriverStop() override;
    void OnDriverStart() override;
    void OnDriverPause() override;
    void OnDriverInit(const std::string& name) override;
    void OnDriverPrepareToExit() override;

    // Instead of the system clock and of the server named by the machine
    // settings (tests).
    void SetClock(std::shared_ptr<IVTXClock> clock) { m_clock = std::move(clock); }
    IVTXAsioInterfaceOwner* GetOwner() const { return m_owner; }
    void SetJackServerControl(std::unique_ptr<CVTXJackServerControl> control);
    CVTXJackServerControl* JackServerControl() const { return m_jack.get(); }

    CVTXASIOCfg* Configuration() const { return m_cfg.load(); }
    const boost::shared_ptr<CVTXAudioPropertiesCfg>& StoredAudioProperties() const { return m_storedProperties; }
    const boost::shared_ptr<CVTXProgram>& Program() const { return m_program; }
    // The buses over the float blocks that the program reads and writes.
    CVTXAudioBus<float>& InputBus() const { return *m_inputBus; }
    CVTXAudioBus<float>& OutputBus() const { return *m_outputBus; }
    bool IsPaused() const { return m_paused; }
    bool IsAlive() const { return m_alive.load(); }
    bool IsStatusTimerActive() const { return m_statusTimer.isActive(); }
    bool IsIdleTimerActive() const { return m_idleTimer.isActive(); }
    int IdleTimerInterval() const { return m_idleTimer.interval(); }

public slots:
    // Carries out what other threads asked for, sends the driver's requests
    // that came on other threads, and delivers the engine controller's queued
    // messages; its parameter changes only while no driver runs (the buffer
    // callback takes them otherwise).
    void Idle();
    void CheckDriverStatus();

protected:
    // One buffer of the driver's callback: alive flag, signal test, the queued
    // parameter changes, the program.
    void ProcessBuffers() override;

    void PerformParameterChange(int index, double value) override;
    void RequestDeferred() override;

    std::string GetConfiguredDriverName() const override;
    void SetConfiguredDriverName(const std::string& name) override;
    std::vector<std::string> GetConfiguredDriverNames() const override;
    void SetConfiguredDriverNames(const std::vector<std::string>& names) override;
    void SetConfiguredRunning(bool running) override;
    double GetConfiguredSampleRate() const override;
    void SetConfiguredSampleRate(double rate) override;
    void SetConfiguredBufferSize(VTXLong frames) override;
    void SetConfiguredLatencies(VTXLong input, VTXLong output) override;
    void SetConfiguredSampleFormat(const std::string& name) override;
    void ClearConfiguredChannels() override;
    void SetConfiguredChannelName(bool input, VTXLong index, const std::string& name) override;
    void SetConfiguredSupportedSampleRates(const std::vector<VTXLong>& rates) override;
    bool StoredAudioPropertiesDiffer() const override;

    void SendDriverPropsChanged() override;
    void SendConfiguration() override;
    void NotifyRunning(double value) override;
    void NotifyInitResult(double value) override;
    void SendErrorMessage(const std::string& text) override;
    void SetStatusTimerRunning(bool running) override;
    void AttachFloatBuffers(float* const* inputs, long inputCount, float* const* outputs, long outputCount,
                            long frames) override;
    ASIOCallbacks HostCallbacks() override;

private:
    static void BufferSwitch(long index, ASIOBool directProcess);
    static void SampleRateDidChange(ASIOSampleRate rate);
    static long AsioMessage(long selector, long value, void* message, double* opt);
    static ASIOTime* BufferSwitchTimeInfo(ASIOTime* time, long index, ASIOBool directProcess);

    // The program as the callback sees it.
    struct SProgramSlot {
        boost::shared_ptr<CVTXProgram> program;
    };

    void TakeConfiguration(const CVTXSerializablePtr& config);
    CVTXAudioPropertiesCfg* Properties() const;
    void StartJackServer();
    // A driver's request: sent at once on the creating thread outside a
    // callback, otherwise counted and sent by Idle.
    void RequestReset();
    void RequestResync();
    void SendResetEvent();
    void SendResyncEvent();
    void SendPendingRequests();
    void TestInputSignal();
    // The drain's pace: while the driver runs, the quiet pace (what the
    // callback or another thread queues for this thread wakes it at once);
    // otherwise every 2 ms while there is anything to do, the quiet pace once
    // a while has passed with nothing queued and no offline render.
    void PaceIdle(bool busy);
    void SetIdleInterval(int ms);
    // Wakes the creating thread's Idle: on any thread, without allocating.
    void WakeIdle();
    // Idle, woken by work queued for this thread.
    void OnWorkQueued();

    IVTXAsioInterfaceOwner* m_owner;
    // Read by the audio thread only to tell whether there is one.
    std::atomic<CVTXASIOCfg*> m_cfg{nullptr};
    boost::shared_ptr<CVTXAudioPropertiesCfg> m_storedProperties;
    boost::shared_ptr<CVTXProgram> m_program;
    CVTXRtSnapshot<SProgramSlot> m_programSlot;
    std::unique_ptr<CVTXAudioBus<float>> m_inputBus;
    std::unique_ptr<CVTXAudioBus<float>> m_outputBus;
    // Signal test of input 8 in JackRouter mode (audio thread only).
    long m_signalInterval = 48000;
    long m_signalFrames = 0;
    sParameterChange m_signalReport;
    std::atomic<int> m_pendingResets{0};
    std::atomic<int> m_pendingResyncs{0};
    std::shared_ptr<IVTXClock> m_clock;
    std::unique_ptr<CVTXJackServerControl> m_jack;
    bool m_paused = false;
    std::atomic<bool> m_alive{false};
    QTimer m_idleTimer;
    int m_quietIdles = 0;
    // Readable once work is queued for the engine controller's thread.
    std::unique_ptr<QSocketNotifier> m_workQueued;
    QTimer m_statusTimer;
};

}  // namespace Veltrix
