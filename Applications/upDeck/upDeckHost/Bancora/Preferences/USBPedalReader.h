#pragma once

// Watches for a USB dictation foot pedal of a known model, opens the first
// one present and turns changes of its pedal bits into events. Polls on a
// thread of its own; both callbacks run on that thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct USBPedalDescriptor {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string name = "none";
    std::map<int, int> mapping;  // pedal bit -> action
};

struct USBEvent {
    int action = 0;
    int pressed = 0;  // 1 pressed, 0 released
};

// The four HID calls the reader needs. An opened device is an opaque handle.
class IHidAccess {
public:
    using Handle = void*;
    virtual ~IHidAccess() = default;
    // Null when no such device can be opened.
    virtual Handle Open(std::uint16_t vendorId, std::uint16_t productId) = 0;
    virtual int SetNonBlocking(Handle device, bool on) = 0;
    // Bytes read, 0 when no report waits, negative when the device is gone.
    virtual int Read(Handle device, unsigned char* buffer, std::size_t length) = 0;
    virtual void Close(Handle device) = 0;
};

// The system's HID devices (hidraw).
std::shared_ptr<IHidAccess> MakeSystemHidAccess();

class USBPedalReader {
public:
    using EventCallback = std::function<void(std::shared_ptr<USBEvent>)>;
    using ConnectionCallback = std::function<void(int vendorId, int productId)>;

    explicit USBPedalReader(std::shared_ptr<IHidAccess> hid = nullptr);
    ~USBPedalReader();
    USBPedalReader(const USBPedalReader&) = delete;
    USBPedalReader& operator=(const USBPedalReader&) = delete;

    void SetEventCallback(EventCallback callback) { m_eventCallback = std::move(callback); }
    void SetConnectionCallback(ConnectionCallback callback) { m_connectionCallback = std::move(callback); }
    // Only while stopped.
    void SetHidAccess(std::shared_ptr<IHidAccess> hid);
    // Search and read periods; only while stopped.
    void SetPeriods(std::chrono::milliseconds search, std::chrono::milliseconds read);

    void SetDescriptors(const std::vector<USBPedalDescriptor>& descriptors);
    std::map<int, int> GetMapping() const;
    void SetMapping(int bit, int action);
    void ReplaceMapping(const std::map<int, int>& mapping);
    std::pair<int, int> CurrentDevice() const;
    bool IsRunning() const { return m_running.load(); }

    void Start();
    // Returns as soon as the worker has ended; never call it from a callback.
    void Stop();

private:
    void Run();
    void Evaluate(const unsigned char* report, int length);
    // False when the reader was stopped while waiting.
    bool Wait(std::chrono::milliseconds period);
    void ReportConnection(int vendorId, int productId);

    std::shared_ptr<IHidAccess> m_hid;
    std::chrono::milliseconds m_searchPeriod{1000};
    std::chrono::milliseconds m_readPeriod{50};

    mutable std::mutex m_mutex;  // descriptors, mapping, ids
    std::vector<USBPedalDescriptor> m_descriptors;
    std::map<int, int> m_activeMapping;
    int m_currentVendorId = -1;
    int m_currentProductId = -1;

    std::map<std::uint8_t, std::uint8_t> m_buttonStates;  // worker only

    std::mutex m_waitMutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_running{false};
    std::unique_ptr<std::thread> m_worker;
    EventCallback m_eventCallback;
    ConnectionCallback m_connectionCallback;
};
