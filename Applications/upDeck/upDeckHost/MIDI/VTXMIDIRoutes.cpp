/*
 * Keeps the MIDI route modules of a program in step with their configuration records and publishes
 * the control routes to the MIDI thread. CVTXMIDIRoutes builds the control and note containers
 * from its record. The control container holds one route module per numbered entry, creating,
 * rebinding, retiring and renumbering them, and after each change publishes a new snapshot to the
 * controller's route table. Each route module writes numeric edits into both its record and a
 * shared atomic state that the snapshot points to, so such edits reach the MIDI thread without a
 * new snapshot. A target change goes through the container and republishes.
 */
#include "VTXMIDIRoutes.h"

#include <cmath>
#include <limits>

#include "VTXConfigAddress.h"
#include "VTXDictionary.h"
#include "VTXEventTypes.h"
#include "VTXMIDICfg.h"

namespace Veltrix {

namespace {

// Integer parameters arrive as doubles: truncated toward zero when they fit.
VTXLong ToRouteInteger(double value)
{
    // The negated comparison also rejects NaN. For example, 3.9 gives 3, -3.9 gives -3, and 3e9 or
    // NaN gives kVTXUnsetLong.
    if (!(value >= -2147483648.0 && value < 2147483648.0))
        return kVTXUnsetLong;
    return static_cast<VTXLong>(std::trunc(value));
}

}  // namespace

// ---------------------------------------------------------------- CVTXMIDIRoutes

CVTXMIDIRoutes::CVTXMIDIRoutes(boost::shared_ptr<IVTXController> controller, const std::string& name,
                               const std::string& connectionName)
    : CVTXModule(std::move(controller), name, connectionName)
{
    AddEventType(EventType::MIDIInterfaceEvent);
}

CVTXMIDIRoutes::~CVTXMIDIRoutes()
{
    Shutdown();
    m_controlRoutes.reset();
    m_noteRoutes.reset();
}

int CVTXMIDIRoutes::Initialize(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    m_record = dynamic_cast<CVTXMIDIRoutesCfg*>(config.get());
    // Returns 1 without building containers when the record has another type or there is no
    // controller; any containers from an earlier call stay as they were.
    if (!m_record || !GetController())
        return 1;
    // The earlier containers go first, so that no two answer at one address.
    m_controlRoutes.reset();
    m_noteRoutes.reset();
    // Each container is named by its fixed address constant, so the routes module holds exactly
    // one of each.
    m_controlRoutes =
        std::make_shared<CVTXMIDIControlRoutes>(GetController(), kMIDIControlRoutesAddress, GetConnectionName());
    m_noteRoutes = std::make_shared<CVTXMIDINoteRoutes>(GetController(), kMIDINoteRoutesAddress, GetConnectionName());
    // Each container gets its own part of this record; the control container publishes its routes
    // while it initializes.
    m_controlRoutes->Initialize(m_record->controlRoutes);
    m_noteRoutes->Initialize(m_record->noteRoutes);
    return 0;
}

int CVTXMIDIRoutes::ApplyConfig(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    m_record = dynamic_cast<CVTXMIDIRoutesCfg*>(config.get());
    // A replaced record changes the routes the MIDI thread works with; the
    // containers keep their modules and only follow their records.
    if (m_record && m_controlRoutes)
        m_controlRoutes->ApplyConfig(m_record->controlRoutes);
    if (m_record && m_noteRoutes)
        m_noteRoutes->ApplyConfig(m_record->noteRoutes);
    return 0;
}

// ---------------------------------------------------------- CVTXMIDIControlRoute

CVTXMIDIControlRoute::CVTXMIDIControlRoute(boost::shared_ptr<IVTXController> controller, const std::string& name,
                                           const std::string& connectionName)
    : CVTXModule(std::move(controller), name, connectionName)
{
    AddEventType(EventType::MIDIInterfaceEvent);
}

CVTXMIDIControlRoute::~CVTXMIDIControlRoute() { Shutdown(); }

int CVTXMIDIControlRoute::Initialize(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    auto* record = dynamic_cast<CVTXMIDIControlRouteCfg*>(config.get());
    if (!record || !GetController())
        return 1;
    ApplyConfig(config);
    return 0;
}

int CVTXMIDIControlRoute::ApplyConfig(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    auto* record = dynamic_cast<CVTXMIDIControlRouteCfg*>(config.get());
    if (record && record != m_record.load()) {
        // A parameter change on the audio thread may still be writing into the
        // record bound before, so every bound record lives as long as the module.
        m_keptRecords.push_back(config);
        // The new pointer is stored only after the record is held in m_keptRecords, so a thread
        // that loads it finds the record kept alive.
        m_record.store(record);
    }
    if (record)
        m_state->ReadFrom(*record);
    // Republishes through the container unless the container has cleared m_container so it can
    // publish once itself.
    Changed();
    return 0;
}

int CVTXMIDIControlRoute::OnParameterChange(const std::string&, int index, double value)
{
    CVTXMIDIControlRouteCfg* record = m_record.load();
    if (!record)
        return 0;
    // Value 0 disables the route and any other value, 0.5 included, enables it. Indexes 1 to 6 go
    // through the integer conversion, so 5.7 stores 5. Any other index is ignored.
    if (index == kRouteEnabled) {
        record->enabled = value != 0;
        m_state->enabled.store(value != 0 ? 1 : 0);
    } else if (index >= kRouteInputDevice && index <= kRouteControllerNumber) {
        SetIntegerField(index, ToRouteInteger(value));
    }
    return 0;
}

void CVTXMIDIControlRoute::SetIntegerField(int index, VTXLong value)
{
    CVTXMIDIControlRouteCfg* record = m_record.load();
    if (!record)
        return;
    // Each case writes the record, which holds the program's value, and the atomic state the
    // published snapshot shares. No republish is needed.
    switch (index) {
    case kRouteInputDevice:
        record->inputDevice = value;
        m_state->inputDevice.store(value);
        break;
    case kRouteReceiveChannel:
        record->receiveChannel = value;
        m_state->receiveChannel.store(value);
        break;
    case kRouteControlMin:
        record->controlMin = value;
        m_state->controlMin.store(value);
        break;
    case kRouteControlMax:
        record->controlMax = value;
        m_state->controlMax.store(value);
        break;
    case kRouteControlledParameter:
        record->controlledParameter = value;
        m_state->controlledParameter.store(value);
        break;
    case kRouteControllerNumber:
        record->controllerNumber = value;
        m_state->controllerNumber.store(value);
        break;
    default:
        break;
    }
}

int CVTXMIDIControlRoute::OnDelete()
{
    if (!GetController())
        return 0;
    // The container is looked up by its fixed address rather than through m_container, which is
    // null while the container is rebuilding. Removing the route retires this module and renumbers
    // the rest.
    if (auto* container = dynamic_cast<CVTXMIDIControlRoutes*>(GetController()->FindModule(kMIDIControlRoutesAddress)))
        container->RemoveChildModule(this);
    return 0;
}

void CVTXMIDIControlRoute::Changed()
{
    if (m_container)
        m_container->RoutesChanged();
}

bool CVTXMIDIControlRoute::GetEnabled() const
{
    const CVTXMIDIControlRouteCfg* r = m_record.load();
    // With no record bound, the getters return these defaults: disabled, parameter 0, min 0, max
    // 127, controller 7, device and channel -1.
    return r ? bool(r->enabled == true) : false;
}

void CVTXMIDIControlRoute::SetEnabled(bool enabled)
{
    // Writes in place like the numeric fields and does not republish.
    if (CVTXMIDIControlRouteCfg* r = m_record.load()) {
        r->enabled = enabled;
        m_state->enabled.store(enabled ? 1 : 0);
    }
}

VTXLong CVTXMIDIControlRoute::GetControlledParameter() const
{
    const CVTXMIDIControlRouteCfg* r = m_record.load();
    return r ? r->controlledParameter : 0;
}

void CVTXMIDIControlRoute::SetControlledParameter(VTXLong value) { SetIntegerField(kRouteControlledParameter, value); }

VTXLong CVTXMIDIControlRoute::GetControlMax() const
{
    const CVTXMIDIControlRouteCfg* r = m_record.load();
    return r ? r->controlMax : 127;
}

void CVTXMIDIControlRoute::SetControlMax(VTXLong value) { SetIntegerField(kRouteControlMax, value); }

VTXLong CVTXMIDIControlRoute::GetControlMin() const
{
    const CVTXMIDIControlRouteCfg* r = m_record.load();
    return r ? r->controlMin : 0;
}

void CVTXMIDIControlRoute::SetControlMin(VTXLong value) { SetIntegerField(kRouteControlMin, value); }

VTXLong CVTXMIDIControlRoute::GetControllerNumber() const
{
    const CVTXMIDIControlRouteCfg* r = m_record.load();
    return r ? r->controllerNumber : 7;
}

void CVTXMIDIControlRoute::SetControllerNumber(VTXLong value) { SetIntegerField(kRouteControllerNumber, value); }

VTXLong CVTXMIDIControlRoute::GetInputDevice() const
{
    const CVTXMIDIControlRouteCfg* r = m_record.load();
    return r ? r->inputDevice : -1;
}

void CVTXMIDIControlRoute::SetInputDevice(VTXLong value) { SetIntegerField(kRouteInputDevice, value); }

VTXLong CVTXMIDIControlRoute::GetReceiveChannel() const
{
    const CVTXMIDIControlRouteCfg* r = m_record.load();
    return r ? r->receiveChannel : -1;
}

void CVTXMIDIControlRoute::SetReceiveChannel(VTXLong value) { SetIntegerField(kRouteReceiveChannel, value); }

std::string CVTXMIDIControlRoute::GetTargetAddress() const
{
    const CVTXMIDIControlRouteCfg* r = m_record.load();
    return r ? r->targetAddress : std::string();
}

void CVTXMIDIControlRoute::SetTargetAddress(const std::string& address)
{
    if (CVTXMIDIControlRouteCfg* r = m_record.load()) {
        r->targetAddress = address;
        // The target is copied into the snapshot entry rather than into the shared state, so a
        // change needs a whole new snapshot.
        Changed();
    }
}

// --------------------------------------------------------- CVTXMIDIControlRoutes

CVTXMIDIControlRoutes::CVTXMIDIControlRoutes(boost::shared_ptr<IVTXController> controller, const std::string& name,
                                             const std::string& connectionName)
    : CVTXModule(controller, name, connectionName)
{
    AddEventType(EventType::MIDIInterfaceEvent);
    // A container made without a controller has no table, and its Publish then does nothing.
    if (controller)
        m_table = CVTXMIDIRouteTable::ForController(controller);
}

CVTXMIDIControlRoutes::~CVTXMIDIControlRoutes()
{
    Shutdown();
    // Withdraws only while this container still owns the table, so routes a newer container
    // published stay in place.
    if (m_table)
        m_table->Withdraw(this);
    for (auto& route : m_routes)
        route.second->m_container = nullptr;
    m_routes.clear();
    m_retired.clear();
}

int CVTXMIDIControlRoutes::Initialize(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    m_record = dynamic_cast<CVTXMIDIControlRoutesCfg*>(config.get());
    if (!m_record || !GetController())
        return 1;
    ApplyConfig(config);
    return 0;
}

int CVTXMIDIControlRoutes::ApplyConfig(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    m_record = dynamic_cast<CVTXMIDIControlRoutesCfg*>(config.get());
    // Returns 0 even when the record is of another type, and leaves the modules and the published
    // routes as they were.
    if (!m_record || !GetController())
        return 0;
    // Routes retired by the previous call are destroyed here, because that call has returned by
    // now.
    m_retired.clear();
    // New routes are made in ascending number; known ones follow their entry.
    std::map<VTXLong, std::shared_ptr<CVTXMIDIControlRoute>> next;
    for (const auto& entry : m_record->routes) {
        // Entries of another record type get no module; a module that was bound to such an entry
        // is retired below.
        if (!dynamic_cast<CVTXMIDIControlRouteCfg*>(entry.second.get()))
            continue;
        auto known = m_routes.find(entry.first);
        if (known != m_routes.end()) {
            next[entry.first] = known->second;
            // Matched routes are taken out of m_routes, so afterwards it holds only the routes
            // whose entry has gone, and those are retired.
            m_routes.erase(known);
            next[entry.first]->m_container = nullptr;  // one publish at the end
            next[entry.first]->ApplyConfig(entry.second);
            next[entry.first]->m_container = this;
        } else {
            next[entry.first] = MakeRoute(entry.first, entry.second);
        }
    }
    for (auto& gone : m_routes)
        Retire(gone.second);
    m_routes.swap(next);
    // Publishes once for the whole set, after the swap, so the MIDI thread never sees a half-built
    // set.
    Publish();
    return 0;
}

std::shared_ptr<CVTXMIDIControlRoute> CVTXMIDIControlRoutes::MakeRoute(VTXLong number, const CVTXSerializablePtr& record)
{
    auto route =
        std::make_shared<CVTXMIDIControlRoute>(GetController(), MakeMIDIControlRouteAddress(number), GetConnectionName());
    // m_container is set only after Initialize, so the route's own ApplyConfig does not publish an
    // incomplete set.
    route->Initialize(record);
    route->m_container = this;
    return route;
}

void CVTXMIDIControlRoutes::Retire(std::shared_ptr<CVTXMIDIControlRoute> route)
{
    if (!route)
        return;
    route->m_container = nullptr;
    // Off the registry now; destroyed later, when no call of it is running.
    route->Shutdown();
    // Kept until the next ApplyConfig, OnDelete or destructor clears m_retired. This covers a
    // route that removed itself from its own handler.
    m_retired.push_back(std::move(route));
}

int CVTXMIDIControlRoutes::OnAddConfigText(const std::string& text)
{
    boost::shared_ptr<CVTXMIDIControlRouteCfg> route(new CVTXMIDIControlRouteCfg());
    // Fails with 1 when no record is bound or the text does not load. Nothing is added in that
    // case.
    if (!m_record || route->getDictionary()->LoadFromString(text) != 0)
        return 1;
    return AddRoute(route);
}

int CVTXMIDIControlRoutes::OnAddConfig(CVTXSerializablePtr record)
{
    boost::shared_ptr<CVTXMIDIControlRouteCfg> route(new CVTXMIDIControlRouteCfg());
    if (!m_record || route->mergeFrom(record.get()) != 0)
        return 1;
    return AddRoute(route);
}

int CVTXMIDIControlRoutes::AddRoute(boost::shared_ptr<CVTXMIDIControlRouteCfg> route)
{
    VTXLong number = 0;
    // The new number is the largest present plus one. For example, routes 0, 1 and 4 give 5, and
    // an empty record gives 0. When the largest number is already the maximum VTXLong, the call
    // returns 1 before adding.
    if (!m_record->routes.empty()) {
        const VTXLong largest = m_record->routes.rbegin()->first;
        if (largest == std::numeric_limits<VTXLong>::max())
            return 1;
        number = largest + 1;
    }
    m_record->routes[number] = route;
    // The module is made first, so the ApplyConfig below finds the number known and only rebinds
    // it, then publishes.
    m_routes[number] = MakeRoute(number, route);
    ApplyConfig(GetConfig());
    return 0;
}

int CVTXMIDIControlRoutes::OnDelete()
{
    if (!m_record)
        return 1;
    // Routes retired by an earlier call are destroyed here, before this call retires every route.
    m_retired.clear();
    for (auto& route : m_routes)
        Retire(route.second);
    m_routes.clear();
    m_record->routes.clear();
    Publish();
    // Reports the emptied record in a CmdSet config message.
    SendConfigMessage(GetConnectionName(), GetModuleID(), GetName(), CmdSet, GetConfig());
    return 0;
}

int CVTXMIDIControlRoutes::RemoveChildModule(CVTXModule* child)
{
    auto* removed = dynamic_cast<CVTXMIDIControlRoute*>(child);
    if (!removed)
        return 1;
    if (!m_record)
        return 1;
    // Stops at the first match. A child that is not in the map removes nothing, but the numbers
    // are still made consecutive below.
    for (auto it = m_routes.begin(); it != m_routes.end(); ++it) {
        if (it->second.get() != removed)
            continue;
        m_record->routes.erase(it->first);
        Retire(it->second);
        m_routes.erase(it);
        break;
    }
    // Numbered 0, 1, 2 ... in the old order. A route whose number changes gets a
    // module at its new address; renaming a registered module would race with
    // the audio thread reading module names.
    VTXLongToObjectMap renumbered;
    std::map<VTXLong, std::shared_ptr<CVTXMIDIControlRoute>> modules;
    VTXLong next = 0;
    // For example, removing 1 from routes 0, 1, 2, 3: route 0 keeps its module, while entries 2
    // and 3 become 1 and 2. Their old modules are retired and new ones are made at the new
    // addresses.
    for (const auto& entry : m_record->routes) {
        renumbered[next] = entry.second;
        auto module = m_routes.find(entry.first);
        if (module != m_routes.end() && entry.first == next)
            modules[next] = module->second;
        else {
            if (module != m_routes.end())
                Retire(module->second);
            modules[next] = MakeRoute(next, entry.second);
        }
        ++next;
    }
    // The record and the modules are swapped together, so each number in the record has a module
    // of the same number.
    m_record->routes.swap(renumbered);
    m_routes.swap(modules);
    Publish();
    SendConfigMessage(GetConnectionName(), GetModuleID(), GetName(), CmdSet, GetConfig());
    return 0;
}

CVTXMIDIControlRoute* CVTXMIDIControlRoutes::Route(VTXLong number) const
{
    auto it = m_routes.find(number);
    return it == m_routes.end() ? nullptr : it->second.get();
}

std::vector<VTXLong> CVTXMIDIControlRoutes::RouteNumbers() const
{
    std::vector<VTXLong> numbers;
    for (const auto& route : m_routes)
        numbers.push_back(route.first);
    return numbers;
}

void CVTXMIDIControlRoutes::RoutesChanged() { Publish(); }

void CVTXMIDIControlRoutes::Publish()
{
    if (!m_table)
        return;
    // Built from the live modules, so each entry shares its module's state object, and numeric
    // edits after publishing still reach the MIDI thread.
    auto snapshot = std::make_shared<MIDIRouteSnapshot>();
    for (const auto& route : m_routes) {
        sMIDIRouteEntry e;
        e.number = route.first;
        // The module's name is its route address, made by MakeMIDIControlRouteAddress when the
        // module was built.
        e.address = route.second->GetName();
        e.target = route.second->GetTargetAddress();
        e.targetAllowed = IsMIDIRouteTargetAllowed(e.target);
        e.state = route.second->State();
        snapshot->push_back(std::move(e));
    }
    m_table->Publish(this, std::move(snapshot));
}

// ------------------------------------------------------------ CVTXMIDINoteRoutes

CVTXMIDINoteRoutes::CVTXMIDINoteRoutes(boost::shared_ptr<IVTXController> controller, const std::string& name,
                                       const std::string& connectionName)
    : CVTXModule(std::move(controller), name, connectionName)
{
    AddEventType(EventType::MIDIInterfaceEvent);
}

int CVTXMIDINoteRoutes::Initialize(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    m_record = dynamic_cast<CVTXMIDINoteRoutesCfg*>(config.get());
    if (!m_record || !GetController())
        return 1;
    ApplyConfig(config);
    return 0;
}

int CVTXMIDINoteRoutes::ApplyConfig(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    // Only rebinds the record. Note routes have no modules and publish nothing.
    m_record = dynamic_cast<CVTXMIDINoteRoutesCfg*>(config.get());
    return 0;
}

}  // namespace Veltrix
