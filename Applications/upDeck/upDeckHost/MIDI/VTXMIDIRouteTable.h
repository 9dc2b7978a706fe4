#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "VTXTypes.h"

namespace Veltrix {

class IVTXController;
class CVTXMIDIControlRouteCfg;
class CVTXMIDIControlRoutesCfg;

// The numbers of one control route that parameter messages and learn mode change
// while MIDI arrives: written and read on any thread.
struct sMIDIRouteState {
    std::atomic<int> enabled{0};  // 1 only when "Enabled" is true
    std::atomic<VTXLong> inputDevice{kVTXUnsetLong};
    std::atomic<VTXLong> receiveChannel{kVTXUnsetLong};
    std::atomic<VTXLong> controlMin{kVTXUnsetLong};
    std::atomic<VTXLong> controlMax{kVTXUnsetLong};
    std::atomic<VTXLong> controlledParameter{kVTXUnsetLong};
    std::atomic<VTXLong> controllerNumber{kVTXUnsetLong};

    void ReadFrom(const CVTXMIDIControlRouteCfg& route);
};

// One route as the MIDI thread sees it.
struct sMIDIRouteEntry {
    VTXLong number = 0;
    std::string address;  // the route module's own address
    std::string target;   // "Target Address"
    // Only effect modules and chains take routed values: a program file must not
    // be able to drive the engine's own modules (the driver, the MIDI interface).
    bool targetAllowed = false;
    std::shared_ptr<sMIDIRouteState> state;
};

// Routes in ascending number. Never changed once published.
using MIDIRouteSnapshot = std::vector<sMIDIRouteEntry>;
using MIDIRouteSnapshotPtr = std::shared_ptr<const MIDIRouteSnapshot>;

// True for the address of an effect module or of a chain.
bool IsMIDIRouteTargetAllowed(const std::string& address);

// Fresh states read from the record (for routes that no module holds).
MIDIRouteSnapshotPtr BuildMIDIRouteSnapshot(const CVTXMIDIControlRoutesCfg& routes);

// The control routes of one engine (one controller), handed from the message
// thread, where the route modules change them, to the MIDI thread, which routes
// with them: every change publishes a whole new snapshot.
class CVTXMIDIRouteTable {
public:
    static std::shared_ptr<CVTXMIDIRouteTable> ForController(const boost::shared_ptr<IVTXController>& controller);

    MIDIRouteSnapshotPtr Current() const { return std::atomic_load(&m_current); }
    // The routes of `owner`, which becomes the table's owner.
    void Publish(const void* owner, MIDIRouteSnapshotPtr routes);
    // Publishes only when nobody (or `owner`) owns the table.
    bool PublishIfUnowned(const void* owner, MIDIRouteSnapshotPtr routes);
    // Empties the table when `owner` still owns it.
    void Withdraw(const void* owner);

private:
    mutable std::mutex m_mutex;
    const void* m_owner = nullptr;
    MIDIRouteSnapshotPtr m_current;
    boost::weak_ptr<IVTXController> m_controller;
};

}  // namespace Veltrix
