#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VTXConfigAddress.h"
#include "VTXMIDIRouteTable.h"
#include "VTXModule.h"

namespace Veltrix {

class CVTXMIDIControlRouteCfg;
class CVTXMIDIControlRoutesCfg;
class CVTXMIDINoteRoutesCfg;
class CVTXMIDIRoutesCfg;
class CVTXMIDIControlRoutes;
class CVTXMIDINoteRoutes;


// Parameter indexes of a control route.
enum VTXMIDIRouteParameter : int {
    kRouteEnabled = 0,
    kRouteInputDevice = 1,
    kRouteReceiveChannel = 2,
    kRouteControlMin = 3,
    kRouteControlMax = 4,
    kRouteControlledParameter = 5,
    kRouteControllerNumber = 6,
};

// The MIDI routes of the current program: creates the control- and note-route
// containers from the program's "MIDI Routes".
class CVTXMIDIRoutes : public CVTXModule {
public:
    CVTXMIDIRoutes(boost::shared_ptr<IVTXController> controller, const std::string& name,
                   const std::string& connectionName);
    ~CVTXMIDIRoutes() override;

    int Initialize(CVTXSerializablePtr config) override;
    int ApplyConfig(CVTXSerializablePtr config) override;

    CVTXMIDIControlRoutes* ControlRoutes() const { return m_controlRoutes.get(); }
    CVTXMIDINoteRoutes* NoteRoutes() const { return m_noteRoutes.get(); }

private:
    CVTXMIDIRoutesCfg* m_record = nullptr;
    std::shared_ptr<CVTXMIDIControlRoutes> m_controlRoutes;
    std::shared_ptr<CVTXMIDINoteRoutes> m_noteRoutes;
};

// One control route, bound to its entry of "Route". Parameter messages edit it.
class CVTXMIDIControlRoute : public CVTXModule {
public:
    CVTXMIDIControlRoute(boost::shared_ptr<IVTXController> controller, const std::string& name,
                         const std::string& connectionName);
    ~CVTXMIDIControlRoute() override;

    int Initialize(CVTXSerializablePtr config) override;
    int ApplyConfig(CVTXSerializablePtr config) override;
    // May run on the audio thread: writes the record's numbers and the state the
    // MIDI thread reads, nothing else.
    int OnParameterChange(const std::string& connectionName, int index, double value) override;
    // Command 4096: the container removes this route and renumbers the others.
    int OnDelete() override;

    bool GetEnabled() const;
    void SetEnabled(bool enabled);
    VTXLong GetControlledParameter() const;
    void SetControlledParameter(VTXLong value);
    VTXLong GetControlMax() const;
    void SetControlMax(VTXLong value);
    VTXLong GetControlMin() const;
    void SetControlMin(VTXLong value);
    VTXLong GetControllerNumber() const;
    void SetControllerNumber(VTXLong value);
    VTXLong GetInputDevice() const;
    void SetInputDevice(VTXLong value);
    VTXLong GetReceiveChannel() const;
    void SetReceiveChannel(VTXLong value);
    std::string GetTargetAddress() const;
    void SetTargetAddress(const std::string& address);

    const std::shared_ptr<sMIDIRouteState>& State() const { return m_state; }

private:
    friend class CVTXMIDIControlRoutes;
    void SetIntegerField(int index, VTXLong value);
    void Changed();

    std::atomic<CVTXMIDIControlRouteCfg*> m_record{nullptr};
    std::vector<CVTXSerializablePtr> m_keptRecords;
    std::shared_ptr<sMIDIRouteState> m_state = std::make_shared<sMIDIRouteState>();
    // Told when the target changes; null while the container itself is busy.
    CVTXMIDIControlRoutes* m_container = nullptr;
};

// The control routes: one route module per entry of "Route", numbered as there.
class CVTXMIDIControlRoutes : public CVTXModule {
public:
    CVTXMIDIControlRoutes(boost::shared_ptr<IVTXController> controller, const std::string& name,
                          const std::string& connectionName);
    ~CVTXMIDIControlRoutes() override;

    int Initialize(CVTXSerializablePtr config) override;
    // Brings the route modules in line with "Route" (created, bound again or
    // removed) and publishes the routes to the MIDI thread.
    int ApplyConfig(CVTXSerializablePtr config) override;
    // Command 1024: a new route under the largest number plus one (0 when empty).
    int OnAddConfigText(const std::string& text) override;
    int OnAddConfig(CVTXSerializablePtr record) override;
    // Command 4096: every route goes.
    int OnDelete() override;
    // Removes the route and numbers the others 0, 1, 2 ... in their order.
    int RemoveChildModule(CVTXModule* child) override;

    CVTXMIDIControlRoute* Route(VTXLong number) const;
    std::vector<VTXLong> RouteNumbers() const;
    // Publishes the routes again (a route's target changed).
    void RoutesChanged();

private:
    int AddRoute(boost::shared_ptr<CVTXMIDIControlRouteCfg> route);
    std::shared_ptr<CVTXMIDIControlRoute> MakeRoute(VTXLong number, const CVTXSerializablePtr& record);
    void Retire(std::shared_ptr<CVTXMIDIControlRoute> route);
    void Publish();

    CVTXMIDIControlRoutesCfg* m_record = nullptr;
    std::map<VTXLong, std::shared_ptr<CVTXMIDIControlRoute>> m_routes;
    // Removed routes, kept until the call that removed them has returned (a
    // route may remove itself from inside its own message handler).
    std::vector<std::shared_ptr<CVTXMIDIControlRoute>> m_retired;
    std::shared_ptr<CVTXMIDIRouteTable> m_table;
};

// The note routes: kept with the program, nothing is routed through them.
class CVTXMIDINoteRoutes : public CVTXModule {
public:
    CVTXMIDINoteRoutes(boost::shared_ptr<IVTXController> controller, const std::string& name,
                       const std::string& connectionName);
    int Initialize(CVTXSerializablePtr config) override;
    int ApplyConfig(CVTXSerializablePtr config) override;

private:
    CVTXMIDINoteRoutesCfg* m_record = nullptr;
};

}  // namespace Veltrix
