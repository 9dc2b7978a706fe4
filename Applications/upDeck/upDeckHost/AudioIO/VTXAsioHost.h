#pragma once

// The engine's side of the audio driver: loading a driver by name, its
// buffers and the engine's 32-bit float blocks, sample rate and buffer size,
// start, stop, unload, names and the error codes of these operations.
//
// The audio interface module derives from this class and supplies, through
// the protected hooks, its configuration record, its messages and its timers.
// State-changing operations asked for on another thread than the one that
// created the host, or from inside a buffer callback, are recorded there and
// carried out by PerformDeferredRequests on the creating thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AsioHost.h"
#include "VTXAudioThread.h"
#include "VTXClock.h"
#include "VTXTypes.h"

namespace Veltrix {

enum : int {
    kAsioDriverFailedToStop = 9,
    kAsioDriverFailedToStart = 10,
    kAsioDriverFailedToDisposeBuffers = 11,
    kAsioDriverFailedToExit = 12,
    kAsioDriverFailedToRemove = 13,
    kAsioDriverUnexpectedFailure = 14,
    kAsioDriverInvalidArgument = 15,
    kAsioDriverFailedToReturnName = 16,
    kAsioDriverFailedToReturnChannelName = 17,
    kAsioDriverNotReady = 18,
    kAsioDriverCannotHandleSampleRate = 19,
    kAsioDriverFailedToLoad = 20,
    kAsioDriverFailedToInitialize = 21,
    kAsioDriverFailedToLoadStaticData = 22,
    kAsioDriverFailedToCreateBuffers = 23,
    kAsioDriverFailedToOpenControlPanel = 24
};

// "JackRouter" raises what comes in by 9 dB and lowers what goes out by as much.
constexpr float kJackRouterInputGain = 2.818f;
constexpr float kJackRouterOutputGain = 0.3548616f;

// The translated description of an error code (UTF-8); empty for other numbers.
std::string GetAsioErrorDescription(int code);

// Texts of the audio interface, translated, UTF-8.
std::string AsioText(const char* sourceText);

struct SVTXAsioDriverState {
    ASIODriverInfo driverInfo;
    long inputChannels = 0, outputChannels = 0;
    long minSize = 0, maxSize = 0, preferredSize = 0, granularity = 0;
    double sampleRate = 0.0;
    bool outputReady = false;
    long inputLatency = 0, outputLatency = 0;
    long inputBuffers = 0, outputBuffers = 0;
    std::vector<ASIOBufferInfo> bufferInfos;    // all inputs, then all outputs
    std::vector<ASIOChannelInfo> channelInfos;  // same order
    int loadWindow = 1;
    double loadThreshold = 0.0;
};

class CVTXAsioHost {
public:
    // Replaces the process-wide list of installed drivers.
    CVTXAsioHost();
    // Unloads the driver and deletes the driver list it made. A derived class
    // unloads in its own destructor already: a running driver's callbacks
    // reach its hooks.
    virtual ~CVTXAsioHost();
    CVTXAsioHost(const CVTXAsioHost&) = delete;
    CVTXAsioHost& operator=(const CVTXAsioHost&) = delete;

    // --- driver operations; 0 or an error code -----------------------------
    int LoadDriver(const std::u16string& name);
    int OpenDriver();
    int CreateBuffers();
    int StartDriver();
    int StopDriver();
    int UnloadDriver();
    void ClearBuffers(bool skip);
    int SetSampleRate(double rate);
    void GetSupportedSampleRates(std::vector<VTXLong>& rates);
    std::string GetSampleTypeName() const;
    int GetChannelName(long index, bool input, char16_t* buffer);  // 64 characters
    int GetDriverName(long index, char16_t* buffer, long size);
    int OpenControlPanel();
    int GetCPULoad() const;
    long GetInputChannelCount() const;
    long GetOutputChannelCount() const;
    double GetSampleRate() const;
    long GetPreferredBufferSize() const;
    long GetChannelSampleType(bool input) const;
    int CanSampleRate(int rate, bool quiet);
    long GetDriverCount() const;

    // --- the module's driver steps -----------------------------------------
    // Refills "Driver Names" from the installed drivers.
    void UpdateDriverList(bool send);
    // The first load at start: the configured driver; "JackRouter" with up to
    // ten more attempts 200 ms apart and a 4000 ms wait after it has loaded;
    // any other name falls back through "Driver Names".
    // Without a server (the exporter program) "JackRouter" is tried like any
    // other name.
    void LoadDriverAtStart(IVTXClock& clock, bool withServer = true);
    // Loads a driver by its UTF-8 name without starting it; reports a failure.
    void InitDriver(const std::string& name);
    // Reloads the configured driver and starts it again when it ran.
    void ResetDriver();
    std::string ReloadFailureText() const;
    void SendReloadFailureReport();
    // Carries out what other threads asked for; returns how many requests ran.
    int PerformDeferredRequests();

    // --- the buffer callback ------------------------------------------------
    // One buffer on the driver's thread: prepares the thread after a start,
    // converts and processes (ConvertBuffers), tells the driver the output is
    // ready and measures the time taken. Nothing while processing is disabled.
    void OnBufferSwitch(long index);
    // Copies the float inputs to the float outputs of the same number (zeroes
    // the other outputs), runs ProcessBuffers, then converts the driver's input
    // halves into the float inputs and the float outputs into its output
    // halves: what is processed is always the previous buffer's input.
    void ConvertBuffers(long index);
    // Marks the callback as running; false (and nothing to do) while
    // processing is disabled.
    bool BeginCallback();
    void EndCallback();
    // True once after each start: the next callback off the creating thread
    // prepares its thread.
    bool TakeThreadPreparation() { return m_prepareThread.exchange(false); }
    void ConvertInput(void* half, float* block) const;
    void ConvertOutput(const float* block, void* half) const;

    // Adds one callback's time in nanoseconds to the load measurement; every
    // load window the load becomes the window's time per processor in seconds.
    void CountCallbackTime(std::int64_t nanoseconds);
    double GetLoad() const { return m_load.load(); }
    // The processors that the load is shared among (found at construction).
    void SetProcessorCount(int processors);
    // Instead of pinning and raising the callback thread (tests).
    void SetThreadPreparation(VTXAudioThreadPreparation prepare) { m_prepare.store(prepare); }
    // The errno with which the callback thread's set-up was refused, once per
    // host; 0 when there is nothing (more) to report.
    int TakeThreadRefusal();

    // --- state --------------------------------------------------------------
    bool IsLoaded() const { return m_loaded.load(); }
    bool IsRunning() const { return m_running.load(); }
    bool IsProcessEnabled() const { return m_processEnabled.load(); }
    bool IsInCallback() const { return m_inCallback.load(); }
    bool IsJackRouterMode() const { return m_jackRouterMode.load(); }
    bool HasOverload() const { return m_overload.load(); }
    const std::string& CurrentDriverName() const { return m_currentDriverName; }
    void SetCurrentDriverName(const std::string& name) { m_currentDriverName = name; }
    const SVTXAsioDriverState& DriverState() const { return m_state; }
    float* const* FloatInputs() const { return m_floatInputs.empty() ? nullptr : m_floatInputs.data(); }
    float* const* FloatOutputs() const { return m_floatOutputs.empty() ? nullptr : m_floatOutputs.data(); }

protected:
    // The configuration record ("Current Driver Name", "Driver Names",
    // "Running" and the "Audio Properties").
    virtual std::string GetConfiguredDriverName() const = 0;
    virtual void SetConfiguredDriverName(const std::string& name) = 0;
    virtual std::vector<std::string> GetConfiguredDriverNames() const = 0;
    virtual void SetConfiguredDriverNames(const std::vector<std::string>& names) = 0;
    virtual void SetConfiguredRunning(bool running) = 0;
    virtual double GetConfiguredSampleRate() const = 0;
    virtual void SetConfiguredSampleRate(double rate) = 0;
    virtual void SetConfiguredBufferSize(VTXLong frames) = 0;
    virtual void SetConfiguredLatencies(VTXLong input, VTXLong output) = 0;
    virtual void SetConfiguredSampleFormat(const std::string& name) = 0;
    virtual void ClearConfiguredChannels() = 0;
    virtual void SetConfiguredChannelName(bool input, VTXLong index, const std::string& name) = 0;
    virtual void SetConfiguredSupportedSampleRates(const std::vector<VTXLong>& rates) = 0;
    // Stored audio properties exist and differ from the configured ones.
    virtual bool StoredAudioPropertiesDiffer() const = 0;

    // Messages and timers of the module.
    virtual void SendDriverPropsChanged() = 0;
    virtual void SendConfiguration() = 0;
    virtual void NotifyRunning(double value) = 0;     // parameter 0
    virtual void NotifyInitResult(double value) = 0;  // parameter 5
    virtual void SendErrorMessage(const std::string& text) = 0;
    virtual void SetStatusTimerRunning(bool running) = 0;
    virtual void AttachFloatBuffers(float* const* inputs, long inputCount, float* const* outputs, long outputCount,
                                    long frames) = 0;
    // The host's four callbacks given to the driver with its buffers.
    virtual ASIOCallbacks HostCallbacks() = 0;
    // The work of one buffer between the copy of the inputs and the
    // conversions, on the driver's thread.
    virtual void ProcessBuffers() {}

    // True where state-changing work must wait for PerformDeferredRequests:
    // off the creating thread, or inside a buffer callback.
    bool MustDefer() const;
    // Records a parameter change for PerformDeferredRequests, which hands it
    // to PerformParameterChange; false when the queue is full.
    bool DeferParameterChange(int index, double value);
    virtual void PerformParameterChange(int index, double value) {}
    // A request now waits for PerformDeferredRequests; called on the thread
    // that made it (the driver's among them): no allocation, no lock.
    virtual void RequestDeferred() {}
    int UnloadNow();

    // Resync requests since the last start.
    std::atomic<long> m_resyncCount{0};
    // CPU load measurement, kept by the buffer callback.
    std::int64_t m_loadTicks = 0;
    int m_loadCallbacks = 0;
    std::atomic<double> m_load{0.0};
    std::atomic<bool> m_overload{false};

private:
    enum class Request : int { Start, Stop, SetSampleRate, Reset, Load, Unload, Parameter };
    struct Slot {
        std::atomic<std::size_t> sequence{0};
        Request kind = Request::Stop;
        int index = 0;
        double value = 0.0;
        char name[64] = {};
    };

    bool PopRequest(Request& kind, int& index, double& value, std::string& name);
    int StopNow();
    bool Defer(Request kind, double value = 0.0, const std::u16string* name = nullptr, int index = 0);
    void FillAudioProperties();
    void FreeFloatBuffers();
    void SetLoadWindow(double rate, long preferredSize);

    SVTXAsioDriverState m_state;
    ASIOCallbacks m_callbacks;
    std::vector<std::unique_ptr<float[]>> m_floatStore;
    std::vector<float*> m_floatInputs, m_floatOutputs;
    std::string m_currentDriverName;
    std::thread::id m_creatingThread;

    std::atomic<bool> m_loaded{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_processEnabled{false};
    std::atomic<bool> m_inCallback{false};
    std::atomic<std::thread::id> m_callbackThread{};
    std::atomic<bool> m_jackRouterMode{false};
    std::atomic<bool> m_prepareThread{false};

    // Read by the callback while the GUI thread may change the sample rate.
    std::atomic<int> m_rtLoadWindow{1};
    std::atomic<double> m_rtLoadThreshold{0.0};
    std::atomic<int> m_processors{1};
    std::atomic<VTXAudioThreadPreparation> m_prepare{&VTXPrepareAudioThread};
    std::atomic<int> m_threadRefusal{0};
    bool m_threadRefusalReported = false;

    // Requests of other threads: a bounded queue that takes no lock.
    static constexpr std::size_t kSlots = 16;
    std::array<Slot, kSlots> m_slots;
    std::atomic<std::size_t> m_enqueue{0};
    std::atomic<std::size_t> m_dequeue{0};
};

}  // namespace Veltrix
