#include "VTXHostController.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>

#include <sys/eventfd.h>
#include <unistd.h>

#include "VTXDictionary.h"
#include "VTXEventTypes.h"
#include "VTXModule.h"

namespace Veltrix {

namespace {

// Visited lists are read by a thread that posts while the creator thread
// dispatches the same message; one small lock covers both.
std::mutex& VisitedMutex()
{
    static std::mutex m;
    return m;
}

bool HasVisited(IVTXMessage& message, const std::string& name)
{
    std::lock_guard<std::mutex> lock(VisitedMutex());
    const auto& visited = message.GetVisitedControllers();
    return std::find(visited.begin(), visited.end(), name) != visited.end();
}

// True when the name was not in the list yet (and now is).
bool MarkVisited(IVTXMessage& message, const std::string& name)
{
    std::lock_guard<std::mutex> lock(VisitedMutex());
    auto& visited = message.GetVisitedControllers();
    if (std::find(visited.begin(), visited.end(), name) != visited.end())
        return false;
    message.AddVisitedController(name);
    return true;
}

bool IsConfigFxMessageSent(const IVTXMessage& message)
{
    const auto* event = dynamic_cast<const CVTXEvent*>(&message);
    return event && event->GetEventType() == EventType::FxModuleEvent &&
           event->GetEventID() == EventID::FxConfigMessageSent;
}

// Depth of parameter dispatch on this thread: a module that unregisters from
// inside its own parameter handler must not wait for itself.
thread_local int tl_parameterDispatchDepth = 0;

// Room for the longest addresses so that queued changes reuse their strings.
// The slots are copies of this, and a copy keeps only the length of a text, not
// its reserved capacity: the texts are filled, not reserved.
sParameterChange QueueSlotPrototype()
{
    sParameterChange p;
    p.targetModuleName.assign(256, ' ');
    p.senderID.assign(64, ' ');
    p.connectionName.assign(32, ' ');
    return p;
}

}  // namespace

CVTXHostController::CVTXHostController(IVTXConnection* owner, const std::string& name, VTXLong, bool answersConfiguration)
    : m_name(name),
      m_owner(owner),
      m_parameterQueue(1024, QueueSlotPrototype()),
      m_creatorThread(std::this_thread::get_id()),
      m_answersConfiguration(answersConfiguration),
      m_moduleSnapshot(std::make_shared<const ModuleSnapshot>()),
      m_connectionSnapshot(std::make_shared<ConnectionSnapshot>())
{
    m_moduleSnapshotRaw.store(m_moduleSnapshot.get());
    m_connectionHistory.push_back(m_connectionSnapshot);
    m_connectionSnapshotRaw.store(m_connectionSnapshot.get());
}

CVTXHostController::~CVTXHostController()
{
    RemoveAllConnections();
    if (const int fd = m_workQueuedFd.exchange(-1); fd >= 0)
        ::close(fd);
    std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
    for (auto& entry : m_modules)
        entry->module.store(nullptr);
    m_modules.clear();
}

// ------------------------------------------------------------------ snapshots

std::shared_ptr<const CVTXHostController::ModuleSnapshot> CVTXHostController::MakeSnapshot(
    const std::list<sModuleEntryPtr>& modules)
{
    auto next = std::make_shared<ModuleSnapshot>();
    next->entries.assign(modules.begin(), modules.end());
    for (std::size_t i = 0; i < next->entries.size(); ++i)
        if (IVTXModule* module = next->entries[i]->module.load(std::memory_order_acquire))
            next->byName[module->GetName()].push_back(static_cast<std::uint32_t>(i));
    return next;
}

const std::vector<std::uint32_t>* CVTXHostController::Named(const ModuleSnapshot& modules, const std::string& name)
{
    const auto found = modules.byName.find(name);
    return found == modules.byName.end() ? nullptr : &found->second;
}

std::shared_ptr<const CVTXHostController::ModuleSnapshot> CVTXHostController::Modules() const
{
    if (OnCreatorThread() && m_modulesDirty.load()) {
        // The creator thread sees every registration at once, also those of
        // modules whose construction is still running on this very thread.
        std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
        return MakeSnapshot(m_modules);
    }
    return std::atomic_load(&m_moduleSnapshot);
}

std::shared_ptr<const CVTXHostController::ConnectionSnapshot> CVTXHostController::Connections() const
{
    return std::atomic_load(&m_connectionSnapshot);
}

void CVTXHostController::PublishModules()
{
    std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
    m_modulesDirty = false;
    SetModuleSnapshot(MakeSnapshot(m_modules));
}

// Under the registry lock. The replaced snapshot is retired, not dropped: a
// parameter dispatch on another thread may still walk it.
void CVTXHostController::SetModuleSnapshot(std::shared_ptr<const ModuleSnapshot> next)
{
    m_retiredSnapshots.push_back(m_moduleSnapshot);
    m_moduleSnapshotRaw.store(next.get());
    std::atomic_store(&m_moduleSnapshot, std::move(next));
}

void CVTXHostController::PublishConnections()
{
    std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
    auto next = std::make_shared<const ConnectionSnapshot>(m_connections);
    m_connectionHistory.push_back(next);
    m_connectionSnapshotRaw.store(next.get());
    std::atomic_store(&m_connectionSnapshot, std::move(next));
}

bool CVTXHostController::WaitForParameterReaders()
{
    if (tl_parameterDispatchDepth > 0)
        return false;
    std::size_t retired = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
        retired = m_retiredSnapshots.size();
    }
    // Sequentially consistent with the reader's count and load: a reader that
    // this wait does not see loads the new snapshot.
    while (m_parameterReaders.load() != 0)
        std::this_thread::yield();
    // What was retired before the wait began cannot be in use any more; what
    // another thread retired meanwhile waits for that thread's own wait.
    std::vector<std::shared_ptr<const ModuleSnapshot>> released;
    {
        std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
        retired = std::min(retired, m_retiredSnapshots.size());
        released.assign(m_retiredSnapshots.begin(), m_retiredSnapshots.begin() + static_cast<std::ptrdiff_t>(retired));
        m_retiredSnapshots.erase(m_retiredSnapshots.begin(), m_retiredSnapshots.begin() + static_cast<std::ptrdiff_t>(retired));
    }
    return true;
}

// ------------------------------------------------------------------- registry

void CVTXHostController::RegisterModule(sModuleEntryPtr entry)
{
    if (!entry)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
        m_modules.push_back(entry);
        m_modulesDirty = true;
    }
    // Published to other threads by the next drain.
    SignalWorkQueued();
}

void CVTXHostController::RemoveEntry(const std::function<bool(const sModuleEntryPtr&)>& match)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
        auto it = std::find_if(m_modules.begin(), m_modules.end(), match);
        if (it == m_modules.end())
            return;
        (*it)->module.store(nullptr, std::memory_order_release);
        m_modules.erase(it);
        // Removal is published at once; only additions wait for the next drain.
        SetModuleSnapshot(MakeSnapshot(m_modules));
    }
    WaitForParameterReaders();
}

void CVTXHostController::UnregisterModule(IVTXModule* module)
{
    RemoveEntry([module](const sModuleEntryPtr& e) { return e && e->module.load() == module; });
}

void CVTXHostController::UnregisterModuleEntry(sModuleEntryPtr entry)
{
    RemoveEntry([&entry](const sModuleEntryPtr& e) { return e == entry; });
}

void CVTXHostController::ModuleRenamed()
{
    PublishModules();
    WaitForParameterReaders();
}

IVTXModule* CVTXHostController::FindModule(const std::string& name)
{
    const auto modules = Modules();
    if (const auto* named = Named(*modules, name))
        for (std::uint32_t i : *named) {
            IVTXModule* module = modules->entries[i]->module.load(std::memory_order_acquire);
            if (module && module->GetName() == name)
                return module;
        }
    return nullptr;
}

std::list<sModuleEntryPtr>& CVTXHostController::GetModules() { return m_modules; }

// ---------------------------------------------------------------- connections

void CVTXHostController::AddConnection(IVTXConnection* connection)
{
    std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
    m_connections.push_back(connection);
    PublishConnections();
}

void CVTXHostController::RemoveConnection(IVTXConnection* connection)
{
    std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
    auto it = std::find(m_connections.rbegin(), m_connections.rend(), connection);
    if (it == m_connections.rend())
        return;
    m_connections.erase(std::next(it).base());
    PublishConnections();
}

void CVTXHostController::RemoveAllConnections()
{
    std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
    m_connections.clear();
    PublishConnections();
}

std::vector<IVTXConnection*>& CVTXHostController::GetConnections() { return m_connections; }

void CVTXHostController::HoldObject(boost::shared_ptr<void> object)
{
    std::lock_guard<std::recursive_mutex> lock(m_registryMutex);
    m_heldObjects.push_back(std::move(object));
}

void CVTXHostController::SetMessageSink(IVTXMessageSink* sink) { m_sink.store(sink); }

// ------------------------------------------------------------------- messages

void CVTXHostController::SendMessage(IVTXMessagePtr message, const std::vector<std::string>& names)
{
    if (!message)
        return;
    const auto connections = Connections();
    for (IVTXConnection* connection : *connections) {
        if (!connection)
            continue;
        const std::string name = connection->GetName();
        if (name == message->GetConnectionID())
            continue;
        if (!names.empty() && std::find(names.begin(), names.end(), name) == names.end())
            continue;
        connection->DeliverMessage(message);
    }
    if (!message->IsLocalOnly())
        ForwardMessageToSink(message);
    if (!names.empty())
        return;
    const bool local = message->GetMessageType() == MessageTypeEvent || message->IsLocalOnly();
    if (!local || IsConfigFxMessageSent(*message))
        return;
    if (OnCreatorThread()) {
        DispatchMessage(message);
    } else {
        {
            std::lock_guard<std::mutex> lock(m_messageMutex);
            m_messageQueue.push_back(message);
        }
        SignalWorkQueued();
    }
}

void CVTXHostController::PostMessage(IVTXMessagePtr message)
{
    if (!message || HasVisited(*message, m_name))
        return;
    {
        std::lock_guard<std::mutex> lock(m_messageMutex);
        m_messageQueue.push_back(std::move(message));
    }
    SignalWorkQueued();
}

void CVTXHostController::DispatchMessage(IVTXMessagePtr message)
{
    if (!message || !MarkVisited(*message, m_name))
        return;
    const bool broadcast = message->GetAddress() == kBroadcastAddress;
    bool delivered = false;
    const auto modules = Modules();
    if (broadcast) {
        for (const auto& entry : modules->entries) {
            IVTXModule* module = entry->module.load(std::memory_order_acquire);
            if (!module || module->GetModuleID() == message->GetSenderID())
                continue;
            module->ProcessMessage(message);
            delivered = true;
        }
    } else if (const auto* named = Named(*modules, message->GetAddress())) {
        for (std::uint32_t i : *named) {
            IVTXModule* module = modules->entries[i]->module.load(std::memory_order_acquire);
            if (!module || module->GetModuleID() == message->GetSenderID() ||
                module->GetName() != message->GetAddress())
                continue;
            module->ProcessMessage(message);
            delivered = true;
            break;
        }
    }
    if (!delivered && message->GetMessageType() == MessageTypeConfig)
        ApplyToConfiguration(message);
}

void CVTXHostController::Announce(const std::string& senderID, const std::string& address)
{
    const std::string connection = m_owner ? m_owner->GetName() : std::string();
    auto event = boost::make_shared<CVTXDataEvent<std::string>>(connection, senderID, kBroadcastAddress,
                                                                  EventType::GeneralEvent, EventID::ModuleUpdate);
    event->SetData(address);
    event->SetLocalOnly(true);
    SendMessage(event);
}

// A configuration message that no module took changes the addressed record. A
// text is checked on a scratch record first, so a bad one changes nothing; only
// a change that was made is announced.
void CVTXHostController::ApplyToConfiguration(const IVTXMessagePtr& message)
{
    auto* config = dynamic_cast<CVTXConfigMessage*>(message.get());
    if (!config)
        return;
    const std::string& address = config->GetAddress();
    CVTXSerializablePtr record = ResolveConfigAddress(address);
    if (!record) {
        std::fprintf(stderr, "No configuration record at the address: %s\n", address.c_str());
        return;
    }
    const int command = config->GetCommand();
    CVTXSerializablePtr data = config->GetConfig();
    if (command == CmdReset) {
        record->setDefaults();
        Announce(config->GetSenderID(), address);
        return;
    }
    if (command != CmdSet && command != CmdUpdate)
        return;
    if (data) {
        boost::shared_ptr<CVTXSerializableClass> scratch(record->Clone());
        if (scratch && scratch->copyFrom(data.get()) != 0)
            return;  // another class: nothing to apply
        if (command == CmdSet)
            record->resetToUnset();
        if (record->copyFrom(data.get()) != 0)
            return;
    } else {
        const std::string& text = config->GetConfigText();
        if (text.empty())
            return;
        boost::shared_ptr<CVTXSerializableClass> scratch(record->Clone());
        if (scratch && scratch->getDictionary()->LoadFromString(text) != 0)
            return;
        if (command == CmdSet)
            record->resetToUnset();
        if (record->getDictionary()->LoadFromString(text) != 0)
            return;
    }
    Announce(config->GetSenderID(), address);
}

void CVTXHostController::ForwardMessageToSink(const IVTXMessagePtr& message)
{
    IVTXMessageSink* sink = m_sink.load();
    if (!sink || !message)
        return;
    sSinkMessage out;
    message->SerializeToString(out.text);
    out.code = message->GetCommand() | message->GetMessageType() | 1;
    sink->OnSinkMessage(out);
}

// --------------------------------------------------------- parameter changes

void CVTXHostController::SendParameterChange(const sParameterChange& change)
{
    if (!change.noLocalQueue)
        PostParameterChange(change);
    // Also sent from the audio thread: a plain pointer to a kept snapshot.
    const ConnectionSnapshot* connections = m_connectionSnapshotRaw.load(std::memory_order_acquire);
    for (IVTXConnection* connection : *connections) {
        if (!connection)
            continue;
        boost::shared_ptr<IVTXController> peer = connection->GetController();
        if (peer)
            peer->PostParameterChange(change);
    }
    if (!change.noSink)
        ForwardParameterChangeToSink(change);
}

void CVTXHostController::PostParameterChange(const sParameterChange& change)
{
    // The audio thread may drain this change before the creator thread's next
    // drain publishes what it registered meanwhile (a program loaded, then its
    // settings sent and the driver started in one go): it would find no module
    // and the setting would be lost. What the creator thread registered before
    // it queues a change is published first.
    if (OnCreatorThread() && m_modulesDirty.load()) {
        PublishModules();
        WaitForParameterReaders();
    }
    m_parameterQueue.Push(change);
}

void CVTXHostController::DispatchParameterChange(const sParameterChange& change)
{
    m_parameterReaders.fetch_add(1);
    ++tl_parameterDispatchDepth;
    struct Leave {
        std::atomic<int>& readers;
        ~Leave()
        {
            --tl_parameterDispatchDepth;
            readers.fetch_sub(1, std::memory_order_acq_rel);
        }
    } leave{m_parameterReaders};
    // Off the creator thread this is the published snapshot, read without a
    // lock and without taking a reference.
    std::shared_ptr<const ModuleSnapshot> own;
    const ModuleSnapshot* modules = nullptr;
    if (OnCreatorThread()) {
        own = Modules();
        modules = own.get();
    } else {
        modules = m_moduleSnapshotRaw.load();
    }
    const auto* named = Named(*modules, change.targetModuleName);
    if (!named)
        return;
    for (std::uint32_t i : *named) {
        IVTXModule* module = modules->entries[i]->module.load(std::memory_order_acquire);
        if (!module || module->GetName() != change.targetModuleName || module->GetModuleID() == change.senderID)
            continue;
        module->OnParameterChange(change.connectionName, change.index, change.value);
        return;
    }
}

void CVTXHostController::ForwardParameterChangeToSink(const sParameterChange& change)
{
    IVTXMessageSink* sink = m_sink.load();
    if (!sink)
        return;
    std::ostringstream text;
    text << change.targetModuleName << ',' << change.index << ',' << change.value;
    sSinkMessage out;
    out.code = 0x100001;
    out.text = text.str();
    sink->OnSinkMessage(out);
}

// --------------------------------------------------------------------- drains

void CVTXHostController::ProcessQueues()
{
    ProcessMessageQueue();
    ProcessParameterQueue();
}

void CVTXHostController::ProcessMessageQueue()
{
    if (!OnCreatorThread())
        return;
    if (m_modulesDirty.load()) {
        PublishModules();
        WaitForParameterReaders();
    }
    // Messages are delivered on this thread only; each one once. An empty
    // queue is left alone: a deque allocates even when empty, and this runs
    // every few milliseconds.
    {
        std::lock_guard<std::mutex> lock(m_messageMutex);
        if (m_messageQueue.empty())
            return;
    }
    std::deque<IVTXMessagePtr> messages;
    {
        std::lock_guard<std::mutex> lock(m_messageMutex);
        messages.swap(m_messageQueue);
    }
    for (auto& message : messages)
        DispatchMessage(message);
}

void CVTXHostController::ProcessParameterQueue()
{
    m_parameterQueue.Drain([this](const sParameterChange& change) { DispatchParameterChange(change); });
}

bool CVTXHostController::HasQueuedWork()
{
    if (m_modulesDirty.load() || !m_parameterQueue.Empty())
        return true;
    std::lock_guard<std::mutex> lock(m_messageMutex);
    return !m_messageQueue.empty();
}

int CVTXHostController::WorkQueuedDescriptor()
{
    int fd = m_workQueuedFd.load();
    if (fd >= 0 || !OnCreatorThread())
        return fd;
    fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd >= 0)
        m_workQueuedFd.store(fd);
    return fd;
}

void CVTXHostController::SignalWorkQueued()
{
    const int fd = m_workQueuedFd.load(std::memory_order_acquire);
    if (fd < 0 || m_workQueuedSignalled.exchange(true))
        return;
    const std::uint64_t one = 1;
    // Non-blocking; a full counter is readable already.
    [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
}

void CVTXHostController::TakeWorkQueuedSignal()
{
    const int fd = m_workQueuedFd.load();
    if (fd < 0)
        return;
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(fd, &count, sizeof count);
    // Read even when the flag is clear: a sender may have set it, been
    // taken, and written only now. Cleared after the read: a message queued
    // meanwhile is in the queue the caller drains next, one queued later
    // writes again.
    m_workQueuedSignalled.store(false);
}

// ------------------------------------------------------- configuration access

CVTXSerializablePtr CVTXHostController::GetConfig(const std::string& address)
{
    if (m_name == kEngineController || (m_name == kGUIController && m_answersConfiguration)) {
        if (IVTXModule* module = FindModule(address))
            return module->GetConfig();
        return ResolveConfigAddress(address);
    }
    const auto connections = Connections();
    for (IVTXConnection* connection : *connections) {
        if (!connection)
            continue;
        boost::shared_ptr<IVTXController> peer = connection->GetController();
        if (peer && peer->GetName() == kEngineController)
            return peer->GetConfig(address);
    }
    return CVTXSerializablePtr();
}

int CVTXHostController::GetModuleParameter(const std::string& moduleName, VTXLong index, double* value)
{
    if (m_name == kEngineController) {
        IVTXModule* module = FindModule(moduleName);
        return module ? module->GetParameter(index, value) : 1;
    }
    const auto connections = Connections();
    for (IVTXConnection* connection : *connections) {
        if (!connection)
            continue;
        boost::shared_ptr<IVTXController> peer = connection->GetController();
        if (peer && peer->GetName() == kEngineController)
            return peer->GetModuleParameter(moduleName, index, value);
    }
    return 1;
}

}  // namespace Veltrix
