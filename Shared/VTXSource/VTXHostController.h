#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "VTXConnection.h"
#include "VTXMessage.h"
#include "VTXRealtimeQueue.h"

namespace Veltrix {

class IVTXModule;

// A module's registration. `module` is cleared when the module unregisters, so
// a dispatch that still holds the entry skips it.
struct sModuleEntry {
    sModuleEntry(IVTXModule* module_, const std::vector<std::string>& eventTypes_)
        : module(module_), eventTypes(eventTypes_)
    {
    }
    std::atomic<IVTXModule*> module;
    std::vector<std::string> eventTypes;
};
using sModuleEntryPtr = boost::shared_ptr<sModuleEntry>;

struct sSinkMessage {
    VTXLong code = 0;
    std::string text;
};

// External receiver of everything a controller sends (diagnostics, tests).
class IVTXMessageSink {
public:
    virtual void OnSinkMessage(sSinkMessage& message) = 0;
    virtual ~IVTXMessageSink() = default;
};

class IVTXCommunication {
public:
    virtual void SendMessage(IVTXMessagePtr message, const std::vector<std::string>& connectionNames) = 0;
    virtual void SendParameterChange(const sParameterChange& change) = 0;
    void SendMessage(IVTXMessagePtr message) { SendMessage(std::move(message), std::vector<std::string>()); }
    virtual ~IVTXCommunication() = default;
};

class IVTXController : public IVTXCommunication {
public:
    using IVTXCommunication::SendMessage;
    virtual int Initialize() = 0;
    virtual void RegisterModule(sModuleEntryPtr entry) = 0;
    virtual void UnregisterModule(IVTXModule* module) = 0;
    virtual void UnregisterModuleEntry(sModuleEntryPtr entry) = 0;
    // A registered module changed its name; a controller that indexes names
    // takes the new one before this returns.
    virtual void ModuleRenamed() {}
    virtual IVTXModule* FindModule(const std::string& name) = 0;
    virtual CVTXSerializablePtr GetConfig(const std::string& address) = 0;
    virtual int GetModuleParameter(const std::string& moduleName, VTXLong index, double* value) = 0;
    virtual void AddConnection(IVTXConnection* connection) = 0;
    virtual void HoldObject(boost::shared_ptr<void> object) = 0;
    virtual void SetMessageSink(IVTXMessageSink* sink) = 0;
    virtual void RemoveConnection(IVTXConnection* connection) = 0;
    virtual void RemoveAllConnections() = 0;
    virtual void DispatchMessage(IVTXMessagePtr message) = 0;
    virtual void DispatchParameterChange(const sParameterChange& change) = 0;
    // Both queues: on the creator thread messages and parameter changes, on
    // any other thread parameter changes only.
    virtual void ProcessQueues() = 0;
    // On the creator thread only: publishes new registrations and delivers the
    // queued messages; parameter changes stay queued.
    virtual void ProcessMessageQueue() = 0;
    // The parameter changes only; on any thread, without allocating or taking a
    // lock that another thread holds for longer than a push.
    virtual void ProcessParameterQueue() = 0;
    // Whether a drain would find anything (messages, parameter changes or
    // registrations to publish); a controller that cannot tell says yes.
    virtual bool HasQueuedWork() { return true; }
    // A descriptor that turns readable once a message is queued for the
    // creator thread, so that thread can sleep until then instead of looking
    // every few milliseconds; made at the first call, on the creator thread.
    // -1 where there is none.
    virtual int WorkQueuedDescriptor() { return -1; }
    // Makes that descriptor readable, on any thread: no allocation, no lock,
    // one write at most until the creator thread takes it.
    virtual void SignalWorkQueued() {}
    // Takes the signal on the creator thread, before it drains.
    virtual void TakeWorkQueuedSignal() {}
    virtual std::vector<IVTXConnection*>& GetConnections() = 0;
    virtual void PostParameterChange(const sParameterChange& change) = 0;
    virtual void PostMessage(IVTXMessagePtr message) = 0;
    virtual std::string GetName() = 0;
    virtual std::list<sModuleEntryPtr>& GetModules() = 0;
};

// The message router of one side of the program.
//
// Threads: messages are delivered to modules only on the thread that created the
// controller; from any other thread they wait in the message queue until that
// thread drains it. Parameter changes are delivered on whichever thread drains
// (the audio thread for the engine side) through a queue that the drain reads
// without allocating or locking. Registry and connection changes are published
// to other threads as immutable snapshots; a module registered on the creator
// thread becomes visible to other threads at the next drain on that thread, so
// the audio thread never sees a module whose construction is still running.
class CVTXHostController : public IVTXController {
public:
    CVTXHostController(IVTXConnection* owner, const std::string& name, VTXLong unused, bool answersConfiguration);
    ~CVTXHostController() override;

    void SendMessage(IVTXMessagePtr message, const std::vector<std::string>& connectionNames) override;
    using IVTXController::SendMessage;
    void SendParameterChange(const sParameterChange& change) override;
    int Initialize() override { return 0; }
    void RegisterModule(sModuleEntryPtr entry) override;
    void UnregisterModule(IVTXModule* module) override;
    void UnregisterModuleEntry(sModuleEntryPtr entry) override;
    void ModuleRenamed() override;
    IVTXModule* FindModule(const std::string& name) override;
    CVTXSerializablePtr GetConfig(const std::string& address) override;
    int GetModuleParameter(const std::string& moduleName, VTXLong index, double* value) override;
    void AddConnection(IVTXConnection* connection) override;
    void HoldObject(boost::shared_ptr<void> object) override;
    void SetMessageSink(IVTXMessageSink* sink) override;
    void RemoveConnection(IVTXConnection* connection) override;
    void RemoveAllConnections() override;
    void DispatchMessage(IVTXMessagePtr message) override;
    void DispatchParameterChange(const sParameterChange& change) override;
    void ProcessQueues() override;
    void ProcessMessageQueue() override;
    void ProcessParameterQueue() override;
    bool HasQueuedWork() override;
    int WorkQueuedDescriptor() override;
    void SignalWorkQueued() override;
    void TakeWorkQueuedSignal() override;
    std::vector<IVTXConnection*>& GetConnections() override;
    void PostParameterChange(const sParameterChange& change) override;
    void PostMessage(IVTXMessagePtr message) override;
    std::string GetName() override { return m_name; }
    std::list<sModuleEntryPtr>& GetModules() override;

    // The configuration record that an address names in the owner's application
    // configuration, or empty when the address names none.
    CVTXSerializablePtr ResolveConfigAddress(const std::string& address);
    void ForwardMessageToSink(const IVTXMessagePtr& message);
    void ForwardParameterChangeToSink(const sParameterChange& change);

    bool OnCreatorThread() const { return std::this_thread::get_id() == m_creatorThread; }

private:
    // The registered modules in registration order, with their positions by
    // name: a change or a message finds its module without walking them all.
    struct ModuleSnapshot {
        std::vector<sModuleEntryPtr> entries;
        std::unordered_map<std::string, std::vector<std::uint32_t>> byName;
    };
    using ConnectionSnapshot = std::vector<IVTXConnection*>;

    static std::shared_ptr<const ModuleSnapshot> MakeSnapshot(const std::list<sModuleEntryPtr>& modules);
    // The modules named `name`, in registration order; null when there is none.
    static const std::vector<std::uint32_t>* Named(const ModuleSnapshot& modules, const std::string& name);

    std::shared_ptr<const ModuleSnapshot> Modules() const;
    std::shared_ptr<const ConnectionSnapshot> Connections() const;
    void PublishModules();
    void SetModuleSnapshot(std::shared_ptr<const ModuleSnapshot> next);
    void PublishConnections();
    // False when called from inside a parameter dispatch on this thread.
    bool WaitForParameterReaders();
    void RemoveEntry(const std::function<bool(const sModuleEntryPtr&)>& match);
    void ApplyToConfiguration(const IVTXMessagePtr& message);
    void Announce(const std::string& senderID, const std::string& address);

    std::vector<IVTXConnection*> m_connections;
    std::vector<boost::shared_ptr<void>> m_heldObjects;
    std::list<sModuleEntryPtr> m_modules;
    std::string m_name;
    IVTXConnection* m_owner;
    std::atomic<IVTXMessageSink*> m_sink{nullptr};
    std::deque<IVTXMessagePtr> m_messageQueue;
    std::mutex m_messageMutex;
    CVTXRealtimeQueue<sParameterChange> m_parameterQueue;
    std::thread::id m_creatorThread;
    bool m_answersConfiguration;

    // Guards m_modules and m_connections against writers on other threads.
    mutable std::recursive_mutex m_registryMutex;
    std::shared_ptr<const ModuleSnapshot> m_moduleSnapshot;
    // The same snapshot for parameter dispatch off the creator thread, read
    // while counted among the parameter readers: a plain load, so that the
    // audio thread neither takes the shared pointer's lock nor drops the last
    // reference. Replaced snapshots wait here while a reader may hold them.
    std::atomic<const ModuleSnapshot*> m_moduleSnapshotRaw{nullptr};
    std::vector<std::shared_ptr<const ModuleSnapshot>> m_retiredSnapshots;
    std::shared_ptr<const ConnectionSnapshot> m_connectionSnapshot;
    // Parameter changes are sent from the audio thread too. Connections change
    // only when the sides are joined and parted, so every snapshot stays until
    // the controller goes and a sender needs neither a lock nor a reference.
    std::atomic<const ConnectionSnapshot*> m_connectionSnapshotRaw{nullptr};
    std::vector<std::shared_ptr<const ConnectionSnapshot>> m_connectionHistory;
    std::atomic<bool> m_modulesDirty{false};
    std::atomic<int> m_parameterReaders{0};
    // An eventfd; the flag keeps senders from writing it again before the
    // creator thread has read it.
    std::atomic<int> m_workQueuedFd{-1};
    std::atomic<bool> m_workQueuedSignalled{false};
};

}  // namespace Veltrix
