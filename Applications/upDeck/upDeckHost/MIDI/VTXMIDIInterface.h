#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "VTXConfigAddress.h"
#include "VTXMIDIDevices.h"
#include "VTXMIDIRouteTable.h"
#include "VTXModule.h"

class QTimer;

namespace Veltrix {

class CVTXMIDICfg;


// Parameter indexes of the MIDI interface.
enum VTXMIDIInterfaceParameter : int {
    kMIDIParamRun = 2,             // 1.0 starts the inputs, anything else stops them
    kMIDIParamLearn = 3,           // learn mode on ("Synchronization On")
    kMIDIParamLearnRoute = 4,      // the route being learnt
    kMIDIParamInputsEnabled = 5,   // "Midi Inputs Enabled"
    kMIDIParamOutputsEnabled = 6,  // "Midi Outputs Enabled"
};

// The engine module that owns the machine's MIDI devices: keeps the device lists
// of its configuration in step with the devices present (checked once a second),
// starts and stops the inputs, and turns every Control Change into a parameter
// message through the control routes, or in learn mode into the source of one
// route. Nothing is sent to the outputs.
//
// Threads: everything but the input callback runs on the thread that made the
// module. The callback runs on the device layer's thread and reads only the
// routes snapshot and atomics. Parameter changes may come on the audio thread:
// learn mode is switched there at once, while starting, stopping and the enable
// switches, which open devices, wait for the next device check (within a second).
class CVTXMIDIInterface : public QObject, public CVTXModule {
public:
    // Without a layer the system's devices are used.
    CVTXMIDIInterface(boost::shared_ptr<IVTXController> controller, const std::string& name,
                      const std::string& connectionName, std::shared_ptr<IVTXMIDIDeviceLayer> layer = nullptr);
    ~CVTXMIDIInterface() override;

    int Initialize(CVTXSerializablePtr config) override;
    int ApplyConfig(CVTXSerializablePtr config) override;
    int OnParameterChange(const std::string& connectionName, int index, double value) override;
    void OnModuleUpdate(const std::string& address) override;
    void OnMIDIStop() override;
    void OnMIDIStart() override;

    // The timer's slot: reopens the devices when their number has changed.
    void ScanMidiDevices();
    int StartInputs();
    int StopInputs();

    // One Control Change from input `device` (channel 0 ... 15).
    void HandleControlChange(int device, int channel, int controller, int value);
    static void InputCallback(void* instance, unsigned message, std::uint32_t param1);

    bool IsRunning() const { return m_running; }
    bool IsLearning() const { return m_learning.load(); }
    int LearnRoute() const { return m_learnRoute.load(); }

private:
    struct sDevice {
        int number = 0;
        CVTXMIDIInterface* owner = nullptr;
        VTXMIDIHandle handle = kNoMIDIHandle;
        std::string name;
    };

    bool OnOwnThread() const { return std::this_thread::get_id() == m_ownThread; }
    void Bind(const CVTXSerializablePtr& config);
    int ApplyDevices();
    void OpenDevices(bool inputs);
    void CloseDevices();
    void SetEnabledSwitch(bool inputs, bool on);
    void RunPendingRequests();
    void RefreshRoutes();
    void SendError(const std::string& text);

    std::shared_ptr<IVTXMIDIDeviceLayer> m_layer;
    std::thread::id m_ownThread;
    std::atomic<CVTXMIDICfg*> m_record{nullptr};
    // Records bound before: a parameter change on the audio thread may still use one.
    std::vector<CVTXSerializablePtr> m_keptRecords;
    std::vector<std::unique_ptr<sDevice>> m_inputs;
    std::vector<std::unique_ptr<sDevice>> m_outputs;
    bool m_running = false;
    std::atomic<bool> m_learning{false};
    std::atomic<int> m_learnRoute{-1};
    QTimer* m_scanTimer = nullptr;
    std::shared_ptr<CVTXMIDIRouteTable> m_table;
    // Device counts the last reopening saw; the check reopens when they change.
    int m_seenInputs = -1;
    int m_seenOutputs = -1;
    // Devices whose failure to open has been reported, until they open or go.
    std::set<std::string> m_reportedFailures;
    // Requests from other threads: run 1 start, 2 stop; switches 0 off, 1 on.
    std::atomic<int> m_pendingRun{0};
    std::atomic<int> m_pendingInputs{-1};
    std::atomic<int> m_pendingOutputs{-1};
};

}  // namespace Veltrix
