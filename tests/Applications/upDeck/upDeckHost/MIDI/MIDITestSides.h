/*
 * Helpers shared by the MIDI tests. Recorder is a module that stores the parameter changes and
 * messages reaching it, and hands them out emptied on each take. MakeRoute and RouteAt build and
 * read control-route records. MIDISides prepares a MIDI config with inputs and outputs enabled,
 * plus in-process devices and GUI-side recorders. Tests may change the config and devices before
 * Start() creates and initialises the interface on the engine side.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ControllerHarness.h"
#include "VTXConfigAddress.h"
#include "VTXMIDICfg.h"
#include "MIDI/VTXMIDIDevices.h"
#include "MIDI/VTXMIDIInterface.h"
#include "MIDI/VTXMIDIRoutes.h"

namespace Veltrix {
namespace miditest {

// A module that keeps what reaches it: parameter changes and messages.
class Recorder : public CVTXModule {
public:
    // Registers on the given side's controller under name, using that side's connection name.
    Recorder(TestConnection& side, const std::string& name) : CVTXModule(side.GetController(), name, side.GetName())
    {
    }
    // Shutdown runs while the stored messages and mutex still exist.
    ~Recorder() override { Shutdown(); }
    int Initialize(CVTXSerializablePtr) override { return 0; }
    int ApplyConfig(CVTXSerializablePtr) override { return 0; }
    int OnParameterChange(const std::string&, int index, double value) override
    {
        // The same lock as the take methods, so a take never sees a push half done.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_parameters.emplace_back(index, value);
        return 0;
    }
    void ProcessMessage(IVTXMessagePtr message) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(message);
    }

    std::vector<std::pair<int, double>> TakeParameters()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::pair<int, double>> out;
        // Swapping empties the store, so each take gives only what arrived since the last take.
        out.swap(m_parameters);
        return out;
    }
    std::vector<IVTXMessagePtr> TakeMessages()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<IVTXMessagePtr> out;
        out.swap(m_messages);
        return out;
    }
    // Commands of the configuration messages received, in order.
    std::vector<int> TakeConfigCommands()
    {
        std::vector<int> commands;
        // Takes every stored message and drops all that are not config messages, so a later
        // TakeMessages will not see them either.
        for (const auto& m : TakeMessages())
            if (m->GetMessageType() == MessageTypeConfig)
                commands.push_back(m->GetCommand());
        return commands;
    }
    // Texts of the "ErrorMEssage" events received.
    std::vector<std::string> TakeErrors()
    {
        std::vector<std::string> texts;
        // Like TakeConfigCommands, this consumes all stored messages and keeps only the text of
        // error events.
        for (const auto& m : TakeMessages()) {
            const auto* e = dynamic_cast<const CVTXDataEvent<std::string>*>(m.get());
            if (e && e->GetEventID() == EventID::ErrorMEssage)
                texts.push_back(e->GetData());
        }
        return texts;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<int, double>> m_parameters;
    std::vector<IVTXMessagePtr> m_messages;
};

// Starts from the record's defaults; the controller number 7 is the one the route tests expect on
// routes they did not edit.
inline boost::shared_ptr<CVTXMIDIControlRouteCfg> MakeRoute(const std::string& target, VTXLong controller = 7)
{
    boost::shared_ptr<CVTXMIDIControlRouteCfg> r(new CVTXMIDIControlRouteCfg());
    r->setDefaults();
    r->targetAddress = target;
    r->controllerNumber = controller;
    return r;
}

inline CVTXMIDIControlRouteCfg& RouteAt(const CVTXMIDIControlRoutesCfg& routes, VTXLong n)
{
    // The cast assumes the entry at n is a control-route record.
    return static_cast<CVTXMIDIControlRouteCfg&>(*routes.routes.at(n));
}

// Two sides with the MIDI interface on the engine side, in-process devices, a
// GUI-side recorder at the interface's address and one for application events.
struct MIDISides {
    TwoSides sides;
    // Passed to the interface in Start; tests add devices and send MIDI through it.
    std::shared_ptr<CVTXInProcessMIDILayer> layer = std::make_shared<CVTXInProcessMIDILayer>();
    boost::shared_ptr<CVTXMIDICfg> config{new CVTXMIDICfg()};
    std::unique_ptr<CVTXMIDIInterface> midi;
    Recorder guiInterface{sides.gui, kMIDIInterfaceAddress};
    Recorder guiEvents{sides.gui, kWholeConfigAddress};

    // Only prepares the config; Start must be called after any changes to it.
    MIDISides()
    {
        config->setDefaults();
        config->midiInputsEnabled = true;
        config->midiOutputsEnabled = true;
    }
    // The interface goes before the recorders, which are destroyed before it otherwise.
    ~MIDISides() { midi.reset(); }

    int Start()
    {
        midi = std::make_unique<CVTXMIDIInterface>(sides.engine.GetController(), kMIDIInterfaceAddress,
                                                   kEngineConnection, layer);
        // Returns the result of Initialize, 0 on success.
        return midi->Initialize(config);
    }
    void Drain() { sides.Drain(); }

    CVTXMIDIDevicesCfg& Inputs() { return *config->inputs(); }
    CVTXMIDIDevicesCfg& Outputs() { return *config->outputs(); }
    static CVTXMIDIDeviceCfg& DeviceIn(CVTXMIDIDevicesCfg& list, VTXLong n)
    {
        return static_cast<CVTXMIDIDeviceCfg&>(*list.devices.at(n));
    }
    void StoreDevice(CVTXMIDIDevicesCfg& list, VTXLong n, const std::string& name, bool enabled)
    {
        boost::shared_ptr<CVTXMIDIDeviceCfg> d(new CVTXMIDIDeviceCfg());
        d->setDefaults();
        d->deviceName = name;
        d->enabled = enabled;
        // Replaces any device already stored at n.
        list.devices[n] = d;
    }
    // A parameter message from the GUI to the interface, handled on this thread.
    void Parameter(int index, double value)
    {
        sides.gui.GetController()->SendParameterChange(
            sParameterChange(kMIDIInterfaceAddress, kGUIConnection, "GUI test", index, value));
        Drain();
    }
};

}  // namespace miditest
}  // namespace Veltrix
