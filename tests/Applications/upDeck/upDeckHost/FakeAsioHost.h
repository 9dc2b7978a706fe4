/*
 * A fake ASIO host and scripted fake drivers for tests. FakeAsioHost stores each configured value
 * in a public member and appends every notification, message and timer change to a journal as a
 * text line; TakeJournal drains that journal. On construction the host makes itself the instance
 * that Current() returns, and the static ASIO callbacks it hands to drivers reach it through that
 * slot. A DriverScript sets a null driver's channels, rates and buffer size, and the calls it
 * should fail. Scripted turns a script into a factory, and every driver that factory builds draws
 * a number from one shared counter. FakeClock records requested sleeps instead of waiting.
 */
#pragma once

// A host over CVTXAsioHost that keeps its configuration in plain members and
// writes what it sends into a journal; and drivers that fail where told.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AsioDriver.h"
#include "AudioIO/VTXAsioHost.h"

namespace Veltrix {

class FakeAsioHost : public CVTXAsioHost {
public:
    // Each new host replaces the one held in the slot. Destroying any host sets the slot to null,
    // even when a later host had replaced it.
    FakeAsioHost() { Current() = this; }
    ~FakeAsioHost() override { Current() = nullptr; }

    // The pointer is a function-local static returned by reference, so the constructor, the
    // destructor and the static callbacks all read and write the same slot.
    static FakeAsioHost*& Current()
    {
        static FakeAsioHost* current = nullptr;
        return current;
    }

    // Configuration.
    std::string driverName;
    std::vector<std::string> driverNames;
    // -1 means SetConfiguredRunning was never called; after a call it holds 1 or 0.
    int running = -1;
    double sampleRate = kVTXUnsetDouble;
    VTXLong bufferSize = kVTXUnsetLong;
    VTXLong inputLatency = kVTXUnsetLong, outputLatency = kVTXUnsetLong;
    std::string sampleFormat;
    std::map<VTXLong, std::string> inputs, outputs;
    std::vector<VTXLong> supportedRates;
    bool propsDiffer = false;

    // The text lines from SetConfiguredRunning and from the Send, Notify, SetStatusTimerRunning
    // and AttachFloatBuffers overrides, in call order.
    std::vector<std::string> journal;
    // Counts only the buffer switches that got past BeginCallback.
    std::atomic<int> periods{0};
    // An optional hook run inside each counted switch, between BeginCallback and EndCallback, with
    // the buffer index the driver passed.
    std::function<void(FakeAsioHost&, long index)> inCallback;

    // Swapping with an empty vector leaves the journal empty, so each call returns only the lines
    // added since the previous call.
    std::vector<std::string> TakeJournal()
    {
        std::vector<std::string> j;
        j.swap(journal);
        return j;
    }

    using CVTXAsioHost::m_load;

protected:
    std::string GetConfiguredDriverName() const override { return driverName; }
    void SetConfiguredDriverName(const std::string& name) override { driverName = name; }
    std::vector<std::string> GetConfiguredDriverNames() const override { return driverNames; }
    void SetConfiguredDriverNames(const std::vector<std::string>& names) override { driverNames = names; }
    void SetConfiguredRunning(bool r) override
    {
        // The flag is stored as 1 or 0 so that -1 can still mean the value was never set.
        running = r ? 1 : 0;
        journal.push_back("Running=" + std::to_string(running));
    }
    double GetConfiguredSampleRate() const override { return sampleRate; }
    void SetConfiguredSampleRate(double rate) override { sampleRate = rate; }
    void SetConfiguredBufferSize(VTXLong frames) override { bufferSize = frames; }
    void SetConfiguredLatencies(VTXLong in, VTXLong out) override
    {
        inputLatency = in;
        outputLatency = out;
    }
    void SetConfiguredSampleFormat(const std::string& name) override { sampleFormat = name; }
    void ClearConfiguredChannels() override
    {
        inputs.clear();
        outputs.clear();
    }
    void SetConfiguredChannelName(bool input, VTXLong index, const std::string& name) override
    {
        (input ? inputs : outputs)[index] = name;
    }
    void SetConfiguredSupportedSampleRates(const std::vector<VTXLong>& rates) override { supportedRates = rates; }
    bool StoredAudioPropertiesDiffer() const override { return propsDiffer; }

    void SendDriverPropsChanged() override { journal.push_back("DriverPropsChanged"); }
    void SendConfiguration() override { journal.push_back("config 256"); }
    // Number uses the stream's default formatting, so 1.0 gives "param 0 = 1" and 0.5 gives "param
    // 0 = 0.5".
    void NotifyRunning(double v) override { journal.push_back("param 0 = " + Number(v)); }
    void NotifyInitResult(double v) override { journal.push_back("param 5 = " + Number(v)); }
    void SendErrorMessage(const std::string& text) override { journal.push_back("ErrorMEssage " + text); }
    void SetStatusTimerRunning(bool on) override { journal.push_back(on ? "timer on" : "timer off"); }
    // Only the input and output counts and the frame count are recorded; the buffer pointers are
    // ignored.
    void AttachFloatBuffers(float* const*, long in, float* const*, long out, long frames) override
    {
        journal.push_back("attach " + std::to_string(in) + " " + std::to_string(out) + " " + std::to_string(frames));
    }
    // These are static functions with no instance argument, so they find the host through
    // Current().
    ASIOCallbacks HostCallbacks() override { return {&Switch, &RateChanged, &Message, &SwitchTimeInfo}; }

private:
    static std::string Number(double v)
    {
        std::ostringstream s;
        s << v;
        return s.str();
    }
    // A plain switch goes through the time-info path with a null time, so both kinds of switch are
    // counted the same way.
    static void Switch(long index, ASIOBool direct) { SwitchTimeInfo(nullptr, index, direct); }
    static void RateChanged(ASIOSampleRate) {}
    // This answers 1 only to kAsioSupportsTimeInfo and 0 to every other selector.
    static long Message(long selector, long, void*, double*) { return selector == kAsioSupportsTimeInfo ? 1 : 0; }
    static ASIOTime* SwitchTimeInfo(ASIOTime*, long index, ASIOBool)
    {
        FakeAsioHost* h = Current();
        // With no host, or when BeginCallback refuses, the switch returns at once. It neither
        // counts, runs the hook nor calls EndCallback, so EndCallback only follows a BeginCallback
        // that succeeded.
        if (!h || !h->BeginCallback())
            return nullptr;
        ++h->periods;
        if (h->inCallback)
            h->inCallback(*h, index);
        h->EndCallback();
        return nullptr;
    }
};

// A stepped server-less driver that fails at the steps it is told to.
struct DriverScript {
    // The defaults are two inputs, two outputs, 4 frames, 48000 Hz, and 44100 Hz as the other
    // offered rate.
    long inputs = 2, outputs = 2, bufferSize = 4;
    double rate = 48000.0;
    std::vector<double> otherRates = {44100.0};
    ASIOSampleType type = ASIOSTFloat32LSB;
    bool failInit = false, failChannels = false, failBufferSize = false, rejectOwnRate = false, rejectAllRates = false,
         failCreateBuffers = false, failChannelInfo = false;
    // -1 matches no channel index, so by default every output reports as active.
    long inactiveOutput = -1;
    int failFirstInits = 0;  // init fails for the first drivers made from this script
    // The counter is shared, so every copy of the script (including the one the factory lambda
    // captures) counts into the same place. With failFirstInits = 2, drivers 1 and 2 fail init and
    // driver 3 succeeds.
    std::shared_ptr<int> made = std::make_shared<int>(0);
};

class ScriptedDriver : public CVTXNullAsioDriver {
public:
    // This holds the most recently constructed driver that still exists. A destructor clears it
    // only if no later driver has replaced it.
    static ScriptedDriver*& Last()
    {
        static ScriptedDriver* last = nullptr;
        return last;
    }

    explicit ScriptedDriver(const DriverScript& s) : CVTXNullAsioDriver(SettingsOf(s)), m_script(s)
    {
        // The number comes from the shared counter at construction, before init, so it reflects
        // creation order.
        m_number = ++*m_script.made;
        Last() = this;
    }
    ~ScriptedDriver() override
    {
        if (Last() == this)
            Last() = nullptr;
    }

    // A request of the driver to its host, as a driver thread would make it.
    void Notify(long selector) { NotifyHost(selector); }
    // The callbacks that the host gave with its buffers; null before.
    const ASIOCallbacks* Callbacks() const { return m_callbacks; }

    ASIOBool init(void* sys) override
    {
        // A failing init skips the base init and leaves m_initialised false, which makes stop
        // answer ASE_NotPresent.
        if (m_script.failInit || m_number <= m_script.failFirstInits)
            return ASIOFalse;
        m_initialised = true;
        return CVTXNullAsioDriver::init(sys);
    }
    // A driver that failed to initialise has nothing to stop.
    ASIOError stop() override { return m_initialised ? CVTXNullAsioDriver::stop() : ASE_NotPresent; }
    ASIOError getChannels(long* in, long* out) override
    {
        return m_script.failChannels ? ASE_HWMalfunction : CVTXNullAsioDriver::getChannels(in, out);
    }
    ASIOError getBufferSize(long* a, long* b, long* c, long* d) override
    {
        return m_script.failBufferSize ? ASE_HWMalfunction : CVTXNullAsioDriver::getBufferSize(a, b, c, d);
    }
    ASIOError canSampleRate(ASIOSampleRate r) override
    {
        // rejectAllRates rejects every rate. rejectOwnRate rejects only a rate exactly equal to
        // the script's own rate, so its other rates stay acceptable. Both answer ASE_NoClock.
        if (m_script.rejectAllRates || (m_script.rejectOwnRate && r == m_script.rate))
            return ASE_NoClock;
        return CVTXNullAsioDriver::canSampleRate(r);
    }
    ASIOError createBuffers(ASIOBufferInfo* infos, long n, long size, ASIOCallbacks* cb) override
    {
        return m_script.failCreateBuffers ? ASE_NoMemory : CVTXNullAsioDriver::createBuffers(infos, n, size, cb);
    }
    ASIOError getChannelInfo(ASIOChannelInfo* info) override
    {
        if (m_script.failChannelInfo)
            return ASE_HWMalfunction;
        // The base fills in the info first; only then is the inactive-output override applied.
        const ASIOError r = CVTXNullAsioDriver::getChannelInfo(info);
        // Only an output channel is affected; an input channel with the same index keeps its
        // active state.
        if (!info->isInput && info->channel == m_script.inactiveOutput)
            info->isActive = ASIOFalse;
        return r;
    }

private:
    static Settings SettingsOf(const DriverScript& s)
    {
        Settings settings;
        settings.inputs = s.inputs;
        settings.outputs = s.outputs;
        settings.bufferSize = s.bufferSize;
        settings.sampleRate = s.rate;
        settings.otherRates = s.otherRates;
        settings.sampleType = s.type;
        settings.manualClock = true;
        return settings;
    }

    DriverScript m_script;
    int m_number = 0;
    bool m_initialised = false;
};

// The lambda captures the script by value. Each call builds a new ScriptedDriver, and all of them
// share the script's made counter.
inline VTXAsioDriverFactory Scripted(const DriverScript& s)
{
    return [s] { return std::unique_ptr<IVTXAsioDriver>(new ScriptedDriver(s)); };
}

// Records the waits instead of waiting.
class FakeClock : public IVTXClock {
public:
    // Sleep returns at once and appends the requested milliseconds, so a test can check the
    // sequence of waits.
    void Sleep(int ms) override { waits.push_back(ms); }
    std::vector<int> waits;
};

}  // namespace Veltrix
