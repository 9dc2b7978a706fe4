/*
 * Implements the pedal reader's polling thread over an IHidAccess, with hidapi as the default
 * access. Start launches Run, which alternates between searching the descriptors for a device it
 * can open and reading that device's reports, pausing through Wait so that Stop can cut any pause
 * short. Evaluate turns the button byte of each report into press and release events for bits 1, 2
 * and 4. Descriptors, mapping and device ids are shared with other threads under m_mutex, while
 * the button states belong to the worker alone.
 */
#include "USBPedalReader.h"

#include <hidapi.h>

#include <array>

namespace {

class SystemHidAccess : public IHidAccess {
public:
    Handle Open(std::uint16_t vendorId, std::uint16_t productId) override
    {
        return hid_open(vendorId, productId, nullptr);
    }
    int SetNonBlocking(Handle device, bool on) override
    {
        return hid_set_nonblocking(static_cast<hid_device*>(device), on ? 1 : 0);
    }
    int Read(Handle device, unsigned char* buffer, std::size_t length) override
    {
        return hid_read(static_cast<hid_device*>(device), buffer, length);
    }
    void Close(Handle device) override { hid_close(static_cast<hid_device*>(device)); }
};

// Two models carry their pedal bits in byte 2 of the report.
bool ButtonsInByteTwo(int vendorId, int productId)
{
    return vendorId == 0x07B4 && (productId == 0x0218 || productId == 0x025F);
}

}  // namespace

std::shared_ptr<IHidAccess> MakeSystemHidAccess() { return std::make_shared<SystemHidAccess>(); }

// A null access falls back to hidapi; the three button bits start released.
USBPedalReader::USBPedalReader(std::shared_ptr<IHidAccess> hid)
    : m_hid(hid ? std::move(hid) : MakeSystemHidAccess()), m_buttonStates{{1, 0}, {2, 0}, {4, 0}}
{
}

USBPedalReader::~USBPedalReader() { Stop(); }

void USBPedalReader::SetHidAccess(std::shared_ptr<IHidAccess> hid)
{
    // Ignored while a worker object exists, and for a null access, so m_hid never changes under a
    // running worker.
    if (!m_worker && hid)
        m_hid = std::move(hid);
}

void USBPedalReader::SetPeriods(std::chrono::milliseconds search, std::chrono::milliseconds read)
{
    if (m_worker)
        return;
    m_searchPeriod = search;
    m_readPeriod = read;
}

void USBPedalReader::SetDescriptors(const std::vector<USBPedalDescriptor>& descriptors)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_descriptors = descriptors;
}

std::map<int, int> USBPedalReader::GetMapping() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_activeMapping;
}

void USBPedalReader::SetMapping(int bit, int action)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only bits already in the active mapping change; unknown bits are ignored. The next device
    // connection replaces the whole mapping with that descriptor's.
    const auto it = m_activeMapping.find(bit);
    if (it != m_activeMapping.end())
        it->second = action;
}

void USBPedalReader::ReplaceMapping(const std::map<int, int>& mapping)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_activeMapping = mapping;
}

std::pair<int, int> USBPedalReader::CurrentDevice() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_currentVendorId, m_currentProductId};
}

void USBPedalReader::Start()
{
    // m_worker lives until Stop resets it, so a second Start without a Stop in between does
    // nothing.
    if (m_running.load() || m_worker)
        return;
    m_running.store(true);
    m_worker = std::make_unique<std::thread>([this] { Run(); });
}

void USBPedalReader::Stop()
{
    {
        // Under the wait lock, so a worker about to sleep cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(m_waitMutex);
        m_running.store(false);
    }
    m_wake.notify_all();
    if (m_worker) {
        if (m_worker->joinable())
            m_worker->join();
        m_worker.reset();
    }
}

bool USBPedalReader::Wait(std::chrono::milliseconds period)
{
    std::unique_lock<std::mutex> lock(m_waitMutex);
    // wait_for with a predicate returns true when the predicate holds, that is when the reader is
    // stopped, hence the negation; a plain timeout yields true.
    return !m_wake.wait_for(lock, period, [this] { return !m_running.load(); });
}

void USBPedalReader::ReportConnection(int vendorId, int productId)
{
    if (m_connectionCallback)
        m_connectionCallback(vendorId, productId);
}

void USBPedalReader::Run()
{
    std::array<unsigned char, 256> buffer{};
    IHidAccess::Handle device = nullptr;
    while (m_running.load()) {
        if (!device) {
            // Reported on every search round, so the connection callback hears -1, -1 once per
            // search period while no pedal is present.
            ReportConnection(-1, -1);
            std::vector<USBPedalDescriptor> descriptors;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Copied under the lock so that Open runs without holding it.
                descriptors = m_descriptors;
            }
            // Descriptors are tried in order; the first that opens wins and the rest are not
            // tried.
            for (const auto& d : descriptors) {
                device = m_hid->Open(d.vendorId, d.productId);
                if (!device)
                    continue;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_activeMapping = d.mapping;
                    m_currentVendorId = d.vendorId;
                    m_currentProductId = d.productId;
                }
                ReportConnection(d.vendorId, d.productId);
                m_hid->SetNonBlocking(device, true);
                break;
            }
            // Also after an open: the first read comes one search period later.
            if (!Wait(m_searchPeriod))
                break;
            buffer.fill(0);
            continue;
        }
        const int n = m_hid->Read(device, buffer.data(), buffer.size());
        // A negative read means the device is gone: it is closed and the next round searches
        // again. Zero means no report has arrived yet.
        if (n < 0) {
            m_hid->Close(device);
            device = nullptr;
        } else if (n > 0) {
            Evaluate(buffer.data(), n);
        }
        if (!Wait(m_readPeriod))
            break;
    }
    ReportConnection(-1, -1);
    if (device)
        m_hid->Close(device);
}

void USBPedalReader::Evaluate(const unsigned char* report, int length)
{
    int vendorId = -1;
    int productId = -1;
    std::map<int, int> mapping;
    {
        // A snapshot, so the callback below runs without m_mutex held and may call GetMapping or
        // SetMapping.
        std::lock_guard<std::mutex> lock(m_mutex);
        vendorId = m_currentVendorId;
        productId = m_currentProductId;
        mapping = m_activeMapping;
    }
    // With no device the ids are -1 and byte 0 is used.
    const int at = ButtonsInByteTwo(vendorId, productId) ? 2 : 0;
    // A report too short to hold the button byte says nothing about the pedals.
    if (length <= at)
        return;
    const unsigned char buttons = report[at];
    // Only edges create events. Example: from all released, byte 0x03 presses bits 1 and 2, and a
    // following 0x01 releases bit 2. States change even for unmapped bits or without a callback,
    // and they are kept across reconnects.
    for (auto& [bit, state] : m_buttonStates) {
        const bool held = (buttons & bit) != 0;
        int pressed = -1;
        if (state == 1 && !held) {
            state = 0;
            pressed = 0;
        } else if (state == 0 && held) {
            state = 1;
            pressed = 1;
        }
        if (pressed < 0)
            continue;
        const auto action = mapping.find(bit);
        if (action == mapping.end() || !m_eventCallback)
            continue;
        auto event = std::make_shared<USBEvent>();
        event->action = action->second;
        event->pressed = pressed;
        m_eventCallback(event);
    }
}
