/*
 * Builds the control-route snapshots the MIDI thread routes with and hands them over.
 * ForController gives each controller one table, found through a process-wide map of weak
 * pointers. Publish, PublishIfUnowned and Withdraw replace the whole snapshot under the table's
 * mutex and record which owner pointer put it there. Current reads the snapshot with an atomic
 * load and takes no lock.
 */
#include "VTXMIDIRouteTable.h"

#include <map>

#include "VTXConfigAddress.h"
#include "VTXHostController.h"
#include "VTXMIDICfg.h"

namespace Veltrix {

void sMIDIRouteState::ReadFrom(const CVTXMIDIControlRouteCfg& route)
{
    // Stored as 1 only when the record's flag compares equal to true; any other value stores 0.
    enabled.store(route.enabled == true ? 1 : 0);
    inputDevice.store(route.inputDevice);
    receiveChannel.store(route.receiveChannel);
    controlMin.store(route.controlMin);
    controlMax.store(route.controlMax);
    controlledParameter.store(route.controlledParameter);
    controllerNumber.store(route.controllerNumber);
}

bool IsMIDIRouteTargetAllowed(const std::string& address)
{
    VTXLong a, b;
    // Both parsed numbers are thrown away; only whether either address form parses decides the
    // result.
    return ParseEffectModuleAddress(address, a, b) || ParseChainConfigAddress(address, a);
}

MIDIRouteSnapshotPtr BuildMIDIRouteSnapshot(const CVTXMIDIControlRoutesCfg& routes)
{
    auto snapshot = std::make_shared<MIDIRouteSnapshot>();
    for (const auto& entry : routes.routes) {
        const auto* route = dynamic_cast<const CVTXMIDIControlRouteCfg*>(entry.second.get());
        if (!route)
            continue;
        sMIDIRouteEntry e;
        e.number = entry.first;
        e.address = MakeMIDIControlRouteAddress(entry.first);
        e.target = route->targetAddress;
        e.targetAllowed = IsMIDIRouteTargetAllowed(e.target);
        e.state = std::make_shared<sMIDIRouteState>();
        e.state->ReadFrom(*route);
        snapshot->push_back(std::move(e));
    }
    return snapshot;
}

std::shared_ptr<CVTXMIDIRouteTable> CVTXMIDIRouteTable::ForController(const boost::shared_ptr<IVTXController>& controller)
{
    static std::mutex mutex;
    static std::map<const IVTXController*, std::weak_ptr<CVTXMIDIRouteTable>> tables;
    std::lock_guard<std::mutex> lock(mutex);
    // Expired entries are dropped on every call, so the map does not keep slots for controllers
    // that are gone.
    for (auto it = tables.begin(); it != tables.end();)
        it = it->second.expired() ? tables.erase(it) : std::next(it);
    auto& slot = tables[controller.get()];
    std::shared_ptr<CVTXMIDIRouteTable> table = slot.lock();
    // A controller at the address of one that is gone starts afresh.
    if (!table || table->m_controller.lock() != controller) {
        table = std::make_shared<CVTXMIDIRouteTable>();
        table->m_controller = controller;
        slot = table;
    }
    return table;
}

void CVTXMIDIRouteTable::Publish(const void* owner, MIDIRouteSnapshotPtr routes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_owner = owner;
    std::atomic_store(&m_current, std::move(routes));
}

bool CVTXMIDIRouteTable::PublishIfUnowned(const void* owner, MIDIRouteSnapshotPtr routes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Another owner keeps the table. For example, after A publishes, B's call returns false and
    // A's snapshot stays. A null owner, or A itself, lets the caller publish.
    if (m_owner && m_owner != owner)
        return false;
    m_owner = owner;
    std::atomic_store(&m_current, std::move(routes));
    return true;
}

void CVTXMIDIRouteTable::Withdraw(const void* owner)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the current owner can empty the table, so a container destroyed after another took over
    // leaves the newer routes published.
    if (m_owner != owner)
        return;
    m_owner = nullptr;
    std::atomic_store(&m_current, MIDIRouteSnapshotPtr());
}

}  // namespace Veltrix
