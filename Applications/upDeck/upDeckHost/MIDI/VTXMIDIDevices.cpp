/*
 * Simulates the MIDI device layer in memory. Tests add, remove and configure numbered input and
 * output devices, and the layer calls open them into ports keyed by handles that count up from 1.
 * Most port calls and every open attempt append a line to a journal, which TakeJournal hands over
 * and clears. Send and SendError push messages through Deliver into the callbacks of matching
 * input ports, on the caller's thread. m_mutex guards all state; m_dispatch is taken before
 * m_mutex by Deliver and by input stop, reset and close, so those calls wait for callbacks in
 * progress.
 */
#include "VTXMIDIDevices.h"

#include <utility>

namespace Veltrix {

void CVTXInProcessMIDILayer::AddInput(const std::string& name, int openResult)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The new device takes the number equal to the previous count, e.g. the third AddInput gives
    // device 2.
    m_inputs.push_back(Device{name, openResult, false});
}

void CVTXInProcessMIDILayer::AddOutput(const std::string& name, int openResult)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_outputs.push_back(Device{name, openResult, false});
}

void CVTXInProcessMIDILayer::RemoveInput(int device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Erasing shifts later devices down by one number; ports already open keep the number they
    // were opened with.
    if (device >= 0 && device < static_cast<int>(m_inputs.size()))
        m_inputs.erase(m_inputs.begin() + device);
}

void CVTXInProcessMIDILayer::RemoveOutput(int device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (device >= 0 && device < static_cast<int>(m_outputs.size()))
        m_outputs.erase(m_outputs.begin() + device);
}

void CVTXInProcessMIDILayer::SetInputOpenResult(int device, int result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only later opens see the new result; ports already open are unaffected.
    if (device >= 0 && device < static_cast<int>(m_inputs.size()))
        m_inputs[device].openResult = result;
}

void CVTXInProcessMIDILayer::SetInputNameFails(int device, bool fails)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (device >= 0 && device < static_cast<int>(m_inputs.size()))
        m_inputs[device].nameFails = fails;
}

void CVTXInProcessMIDILayer::SetStartResult(int result, int lastError)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Applies to every later StartInput on any port until it is set again.
    m_startResult = result;
    m_startError = lastError;
}

bool CVTXInProcessMIDILayer::Deliver(int device, unsigned message, std::uint32_t param1, bool dataOnly)
{
    // Holding m_dispatch across the callbacks makes StopInput, ResetInput and CloseInput, which
    // take it first, wait until delivery ends; being recursive, it lets a callback call them on
    // this same thread.
    std::lock_guard<std::recursive_mutex> dispatch(m_dispatch);
    // Targets are copied under m_mutex and called after it is released, so a callback may call
    // methods that take m_mutex.
    std::vector<std::pair<VTXMIDIInputCallback, void*>> targets;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Data goes only to started ports (dataOnly); errors go to every open input port of the
        // device, started or not; outputs and ports without a callback are skipped.
        for (const auto& p : m_ports)
            if (p.second.input && p.second.device == device && (p.second.started || !dataOnly) && p.second.callback)
                targets.emplace_back(p.second.callback, p.second.instance);
    }
    for (const auto& t : targets)
        t.first(t.second, message, param1);
    return !targets.empty();
}

bool CVTXInProcessMIDILayer::Send(int device, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    // Packs the bytes as the kMIDIInData parameter: status 0xB0, data1 7, data2 100 give 0x6407B0.
    const std::uint32_t word = status | (std::uint32_t(data1) << 8) | (std::uint32_t(data2) << 16);
    return Deliver(device, kMIDIInData, word, true);
}

bool CVTXInProcessMIDILayer::SendError(int device) { return Deliver(device, kMIDIInError, 0, false); }

std::vector<std::string> CVTXInProcessMIDILayer::TakeJournal()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> out;
    // Swapping hands over the entries and leaves the journal empty for the next call.
    out.swap(m_journal);
    return out;
}

int CVTXInProcessMIDILayer::OpenInputCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const auto& p : m_ports)
        n += p.second.input ? 1 : 0;
    return n;
}

int CVTXInProcessMIDILayer::StartedInputCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const auto& p : m_ports)
        n += (p.second.input && p.second.started) ? 1 : 0;
    return n;
}

int CVTXInProcessMIDILayer::InputCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_inputs.size());
}

int CVTXInProcessMIDILayer::OutputCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_outputs.size());
}

int CVTXInProcessMIDILayer::InputName(int device, std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A device flagged by SetInputNameFails reports kMIDIBadDevice, just as an out-of-range number
    // does.
    if (device < 0 || device >= static_cast<int>(m_inputs.size()) || m_inputs[device].nameFails)
        return kMIDIBadDevice;
    name = m_inputs[device].name;
    return kMIDIOk;
}

int CVTXInProcessMIDILayer::OutputName(int device, std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (device < 0 || device >= static_cast<int>(m_outputs.size()))
        return kMIDIBadDevice;
    name = m_outputs[device].name;
    return kMIDIOk;
}

int CVTXInProcessMIDILayer::OpenInput(int device, VTXMIDIInputCallback callback, void* instance,
                                      VTXMIDIHandle& handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    handle = kNoMIDIHandle;
    // The attempt is journaled before any check, so failed and out-of-range opens appear too.
    m_journal.push_back("open in " + std::to_string(device));
    if (device < 0 || device >= static_cast<int>(m_inputs.size()))
        return kMIDIBadDevice;
    const int result = m_inputs[device].openResult;
    // Any configured result other than kMIDIOk, kMIDIBusy included, is returned with the handle
    // left at kNoMIDIHandle and recorded as the last error; an out-of-range number leaves
    // m_lastError unchanged.
    if (result != kMIDIOk) {
        m_lastError = result;
        return result;
    }
    // Handles are never reused: closing erases the port, but m_nextHandle only grows.
    handle = m_nextHandle++;
    m_ports[handle] = Port{true, device, callback, instance, false};
    return kMIDIOk;
}

int CVTXInProcessMIDILayer::OpenOutput(int device, VTXMIDIHandle& handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    handle = kNoMIDIHandle;
    m_journal.push_back("open out " + std::to_string(device));
    if (device < 0 || device >= static_cast<int>(m_outputs.size()))
        return kMIDIBadDevice;
    const int result = m_outputs[device].openResult;
    if (result != kMIDIOk) {
        m_lastError = result;
        return result;
    }
    handle = m_nextHandle++;
    m_ports[handle] = Port{false, device, nullptr, nullptr, false};
    return kMIDIOk;
}

int CVTXInProcessMIDILayer::StartInput(VTXMIDIHandle handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_ports.find(handle);
    // Unknown handles and output handles fail without a journal entry.
    if (it == m_ports.end() || !it->second.input)
        return kMIDIFailed;
    m_journal.push_back("start in " + std::to_string(it->second.device));
    // On a configured failure the port stays unstarted, and LastError reports m_startError rather
    // than the returned result.
    if (m_startResult != kMIDIOk) {
        m_lastError = m_startError;
        return m_startResult;
    }
    it->second.started = true;
    return kMIDIOk;
}

int CVTXInProcessMIDILayer::StopInput(VTXMIDIHandle handle)
{
    std::lock_guard<std::recursive_mutex> dispatch(m_dispatch);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_ports.find(handle);
    if (it == m_ports.end() || !it->second.input)
        return kMIDIFailed;
    m_journal.push_back("stop in " + std::to_string(it->second.device));
    it->second.started = false;
    return kMIDIOk;
}

int CVTXInProcessMIDILayer::ResetInput(VTXMIDIHandle handle)
{
    std::lock_guard<std::recursive_mutex> dispatch(m_dispatch);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_ports.find(handle);
    if (it == m_ports.end() || !it->second.input)
        return kMIDIFailed;
    m_journal.push_back("reset in " + std::to_string(it->second.device));
    // Clears started just as StopInput does, but journals under its own name.
    it->second.started = false;
    return kMIDIOk;
}

int CVTXInProcessMIDILayer::ResetOutput(VTXMIDIHandle handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_ports.find(handle);
    if (it == m_ports.end() || it->second.input)
        return kMIDIFailed;
    m_journal.push_back("reset out " + std::to_string(it->second.device));
    return kMIDIOk;
}

int CVTXInProcessMIDILayer::CloseInput(VTXMIDIHandle handle)
{
    std::lock_guard<std::recursive_mutex> dispatch(m_dispatch);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_ports.find(handle);
    if (it == m_ports.end() || !it->second.input)
        return kMIDIFailed;
    m_journal.push_back("close in " + std::to_string(it->second.device));
    // After erasing, later Deliver calls no longer find the port, and the m_dispatch lock means no
    // callback to it is still running.
    m_ports.erase(it);
    return kMIDIOk;
}

int CVTXInProcessMIDILayer::CloseOutput(VTXMIDIHandle handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_ports.find(handle);
    if (it == m_ports.end() || it->second.input)
        return kMIDIFailed;
    m_journal.push_back("close out " + std::to_string(it->second.device));
    m_ports.erase(it);
    return kMIDIOk;
}

int CVTXInProcessMIDILayer::LastError()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastError;
}

}  // namespace Veltrix
