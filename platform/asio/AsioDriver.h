#pragma once

// What a driver implements, the registry of installed drivers, and a common
// base that keeps the double buffers and calls the host once per period.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AsioHost.h"

namespace Veltrix {

constexpr const char* kJackRouterDriverName = "JackRouter";
constexpr const char* kDummyDriverName = "Dummy";

class IVTXAsioDriver {
public:
    virtual ~IVTXAsioDriver() = default;

    virtual ASIOBool init(void* sysRef) = 0;
    virtual void getDriverName(char* name) = 0;       // 32 bytes
    virtual long getDriverVersion() = 0;
    virtual void getErrorMessage(char* text) = 0;     // 124 bytes
    virtual ASIOError start() = 0;
    virtual ASIOError stop() = 0;
    virtual ASIOError getChannels(long* numInputChannels, long* numOutputChannels) = 0;
    virtual ASIOError getLatencies(long* inputLatency, long* outputLatency) = 0;
    virtual ASIOError getBufferSize(long* minSize, long* maxSize, long* preferredSize, long* granularity) = 0;
    virtual ASIOError canSampleRate(ASIOSampleRate sampleRate) = 0;
    virtual ASIOError getSampleRate(ASIOSampleRate* sampleRate) = 0;
    virtual ASIOError setSampleRate(ASIOSampleRate sampleRate) = 0;
    virtual ASIOError getSamplePosition(ASIOSamples* sPos, ASIOTimeStamp* tStamp) = 0;
    virtual ASIOError getChannelInfo(ASIOChannelInfo* info) = 0;
    virtual ASIOError createBuffers(ASIOBufferInfo* bufferInfos, long numChannels, long bufferSize,
                                    ASIOCallbacks* callbacks) = 0;
    virtual ASIOError disposeBuffers() = 0;
    virtual ASIOError controlPanel() = 0;
    virtual ASIOError outputReady() = 0;
};

using VTXAsioDriverFactory = std::function<std::unique_ptr<IVTXAsioDriver>()>;

// The installed drivers of this process, in registration order. "JackRouter"
// and "Dummy" are installed from the start.
class CVTXAsioDriverRegistry {
public:
    struct Entry {
        std::string name;
        VTXAsioDriverFactory create;
    };

    static std::vector<std::string> Names();
    // Null when no driver of that name is installed.
    static std::unique_ptr<IVTXAsioDriver> Create(const std::string& name);
    // Installs a driver, replacing one of the same name in its place.
    static void Register(const std::string& name, VTXAsioDriverFactory create);
    static bool Unregister(const std::string& name);
    static std::vector<Entry> Entries();
    static void SetEntries(std::vector<Entry> entries);
};

// Monotonic clock in nanoseconds, the time base of the drivers' time stamps.
ASIOTimeStamp VTXAsioNow();

// Buffer halves, channel information and the call into the host. The period
// call (RunBufferSwitch) allocates nothing and takes no lock.
class CVTXAsioDriverBase : public IVTXAsioDriver {
public:
    CVTXAsioDriverBase(std::string name, long version);
    ~CVTXAsioDriverBase() override;

    void getDriverName(char* name) override;
    long getDriverVersion() override { return m_version; }
    void getErrorMessage(char* text) override;
    ASIOError getChannels(long* numInputChannels, long* numOutputChannels) override;
    ASIOError getSamplePosition(ASIOSamples* sPos, ASIOTimeStamp* tStamp) override;
    ASIOError getChannelInfo(ASIOChannelInfo* info) override;
    ASIOError createBuffers(ASIOBufferInfo* bufferInfos, long numChannels, long bufferSize,
                            ASIOCallbacks* callbacks) override;
    ASIOError disposeBuffers() override;
    ASIOError controlPanel() override { return ASE_NotPresent; }
    ASIOError outputReady() override { return ASE_OK; }

    // The half of a created buffer, for tests and the drivers' own copying;
    // null when the channel has no buffer.
    void* BufferHalf(bool input, long channel, long index) const;
    long CreatedBufferFrames() const { return m_bufferFrames; }

protected:
    struct Buffer {
        bool input = false;
        long channel = 0;
        std::unique_ptr<unsigned char[]> data;
        void* halves[2] = {nullptr, nullptr};
    };

    virtual long InputCount() const = 0;
    virtual long OutputCount() const = 0;
    virtual ASIOSampleType SampleType() const = 0;
    virtual ASIOSampleRate CurrentRate() const = 0;
    virtual std::string ChannelName(bool input, long channel) const;
    // Checks a buffer size before anything is allocated.
    virtual ASIOError AcceptBufferSize(long bufferSize) const = 0;
    virtual ASIOError OnBuffersCreated() { return ASE_OK; }
    virtual void OnBuffersDisposing() {}
    // True on the thread that runs the host's period calls.
    virtual bool OnCallbackThread() const = 0;

    // One period: zero the output halves of `index`, call the host, count the frames.
    void RunBufferSwitch(long index);
    void NotifyHost(long selector);
    void SetError(const std::string& text);
    bool HasBuffers() const { return !m_buffers.empty(); }

    std::vector<Buffer> m_buffers;
    long m_bufferFrames = 0;
    ASIOCallbacks* m_callbacks = nullptr;

private:
    std::string m_name;
    long m_version;
    bool m_timeInfo = false;
    std::atomic<ASIOSamples> m_samplePosition{0};
    std::string m_error;
};

// The driver that needs no server: a clock thread calls the host once per
// period, or, with a manual clock, the caller steps it one buffer at a time.
class CVTXNullAsioDriver : public CVTXAsioDriverBase {
public:
    struct Settings {
        long inputs = 8;
        long outputs = 8;
        ASIOSampleRate sampleRate = 48000.0;
        long bufferSize = 512;
        ASIOSampleType sampleType = ASIOSTFloat32LSB;
        std::vector<ASIOSampleRate> otherRates;  // accepted besides sampleRate
        bool manualClock = false;
    };

    CVTXNullAsioDriver();
    explicit CVTXNullAsioDriver(Settings settings);
    ~CVTXNullAsioDriver() override;

    ASIOBool init(void* sysRef) override;
    ASIOError start() override;
    ASIOError stop() override;
    ASIOError getLatencies(long* inputLatency, long* outputLatency) override;
    ASIOError getBufferSize(long* minSize, long* maxSize, long* preferredSize, long* granularity) override;
    ASIOError canSampleRate(ASIOSampleRate sampleRate) override;
    ASIOError getSampleRate(ASIOSampleRate* sampleRate) override;
    ASIOError setSampleRate(ASIOSampleRate sampleRate) override;

    // Manual clock: one period on the calling thread; false when not started.
    bool Step();
    // The half that the next period uses.
    long NextHalf() const { return m_index; }
    bool IsRunning() const { return m_running.load(); }

protected:
    long InputCount() const override { return m_settings.inputs; }
    long OutputCount() const override { return m_settings.outputs; }
    ASIOSampleType SampleType() const override { return m_settings.sampleType; }
    ASIOSampleRate CurrentRate() const override { return m_rate; }
    ASIOError AcceptBufferSize(long bufferSize) const override;
    bool OnCallbackThread() const override;

private:
    void ClockLoop();

    Settings m_settings;
    ASIOSampleRate m_rate;
    long m_index = 0;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_quit{false};
    std::mutex m_stepLock;
    std::atomic<std::thread::id> m_callbackThread{};
    std::thread m_clock;
};

}  // namespace Veltrix
