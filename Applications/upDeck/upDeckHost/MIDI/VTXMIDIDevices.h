#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Veltrix {

// The machine's MIDI devices as the MIDI interface sees them: numbered inputs
// and outputs (numbers run from 0 in a stable order), a product name each, and
// open/start/stop/reset/close. Inputs report through a callback that may run on
// any thread; after StopInput, ResetInput or CloseInput returns, no data callback
// for that handle runs any more (CloseInput: no callback at all).

using VTXMIDIHandle = std::uintptr_t;  // 0: no handle
constexpr VTXMIDIHandle kNoMIDIHandle = 0;

// Results of the layer; opening also succeeds with kMIDIBusy, without a handle.
enum : int {
    kMIDIOk = 0,
    kMIDIFailed = 1,
    kMIDIBadDevice = 2,
    kMIDIBusy = 4,
};

// Callback messages.
enum : unsigned {
    kMIDIInData = 0x3C3,      // first parameter: status, data 1 << 8, data 2 << 16
    kMIDIInError = 0x3C5,     // the system reports an error on the input
    kMIDIInMoreData = 0x3CC,  // data, with more waiting
};

using VTXMIDIInputCallback = void (*)(void* instance, unsigned message, std::uint32_t param1);

class IVTXMIDIDeviceLayer {
public:
    virtual ~IVTXMIDIDeviceLayer() = default;
    virtual int InputCount() = 0;
    virtual int OutputCount() = 0;
    // 0 and the product name, else non-zero.
    virtual int InputName(int device, std::string& name) = 0;
    virtual int OutputName(int device, std::string& name) = 0;
    virtual int OpenInput(int device, VTXMIDIInputCallback callback, void* instance, VTXMIDIHandle& handle) = 0;
    virtual int OpenOutput(int device, VTXMIDIHandle& handle) = 0;
    virtual int StartInput(VTXMIDIHandle handle) = 0;
    virtual int StopInput(VTXMIDIHandle handle) = 0;
    virtual int ResetInput(VTXMIDIHandle handle) = 0;
    virtual int ResetOutput(VTXMIDIHandle handle) = 0;
    virtual int CloseInput(VTXMIDIHandle handle) = 0;
    virtual int CloseOutput(VTXMIDIHandle handle) = 0;
    // The error number of the last failed call.
    virtual int LastError() = 0;
};

// The system's devices (the ALSA sequencer). A machine without a sequencer has
// no devices.
std::shared_ptr<IVTXMIDIDeviceLayer> CreateSystemMIDIDeviceLayer();

// Devices held in the process, for tests and for machines without a system
// layer: devices come and go on request, and Send plays a message into every
// started input of a device on the calling thread.
class CVTXInProcessMIDILayer : public IVTXMIDIDeviceLayer {
public:
    // What opening a device gives: kMIDIOk, kMIDIBusy or an error.
    void AddInput(const std::string& name, int openResult = kMIDIOk);
    void AddOutput(const std::string& name, int openResult = kMIDIOk);
    void RemoveInput(int device);
    void RemoveOutput(int device);
    void SetInputOpenResult(int device, int result);
    // The name of the device cannot be read (the device is skipped).
    void SetInputNameFails(int device, bool fails);
    void SetStartResult(int result, int lastError);

    // Plays a short message into the started inputs of the device. False when
    // no input took it.
    bool Send(int device, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    bool SendError(int device);

    // Calls in order: "open in 0", "start in 0", "stop in 0", "reset in 0",
    // "close in 0", "open out 1", "reset out 1", "close out 1".
    std::vector<std::string> TakeJournal();
    int OpenInputCount();
    int StartedInputCount();

    int InputCount() override;
    int OutputCount() override;
    int InputName(int device, std::string& name) override;
    int OutputName(int device, std::string& name) override;
    int OpenInput(int device, VTXMIDIInputCallback callback, void* instance, VTXMIDIHandle& handle) override;
    int OpenOutput(int device, VTXMIDIHandle& handle) override;
    int StartInput(VTXMIDIHandle handle) override;
    int StopInput(VTXMIDIHandle handle) override;
    int ResetInput(VTXMIDIHandle handle) override;
    int ResetOutput(VTXMIDIHandle handle) override;
    int CloseInput(VTXMIDIHandle handle) override;
    int CloseOutput(VTXMIDIHandle handle) override;
    int LastError() override;

private:
    struct Device {
        std::string name;
        int openResult = kMIDIOk;
        bool nameFails = false;
    };
    struct Port {
        bool input = true;
        int device = 0;
        VTXMIDIInputCallback callback = nullptr;
        void* instance = nullptr;
        bool started = false;
    };
    bool Deliver(int device, unsigned message, std::uint32_t param1, bool dataOnly);

    std::mutex m_mutex;
    // Held while a callback runs, so that stop and close wait for it.
    std::recursive_mutex m_dispatch;
    std::vector<Device> m_inputs;
    std::vector<Device> m_outputs;
    std::map<VTXMIDIHandle, Port> m_ports;
    VTXMIDIHandle m_nextHandle = 1;
    int m_startResult = kMIDIOk;
    int m_startError = 0;
    int m_lastError = 0;
    std::vector<std::string> m_journal;
};

}  // namespace Veltrix
