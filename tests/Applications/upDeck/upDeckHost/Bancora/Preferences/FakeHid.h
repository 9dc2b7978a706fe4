/*
 * Fakes the HID access layer the pedal reader uses. The test plugs and unplugs vendor/product
 * pairs and queues reports for each pair, while the reader opens, reads and closes devices through
 * the IHidAccess overrides from its own thread. All state sits behind one mutex, so both threads
 * can call in. Open succeeds only for a plugged pair and returns a heap copy of the ids as the
 * handle, which Read dereferences and Close deletes. The open list, handle count and open and
 * first-read times record what the reader did, and WaitFor polls a condition for the tests.
 */
#pragma once

// HID devices for the pedal reader's tests: pedals that can be plugged in and
// out, with reports queued per device, and a record of what the reader did.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "USBPedalReader.h"

class FakeHid : public IHidAccess {
public:
    using Ids = std::pair<std::uint16_t, std::uint16_t>;
    using Clock = std::chrono::steady_clock;

    void Plug(Ids ids)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_present.insert(ids);
    }
    void Unplug(Ids ids)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_present.erase(ids);
    }
    void Queue(Ids ids, std::vector<unsigned char> report)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports[ids].push_back(std::move(report));
    }
    std::size_t Waiting(Ids ids)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // operator[] creates an empty queue for an unknown pair, so this returns 0 instead of
        // failing.
        return m_reports[ids].size();
    }
    std::vector<Ids> Opened()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_opened;
    }
    int OpenHandles()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_openHandles;
    }
    // When the last open succeeded and when the first read after it came.
    std::pair<Clock::time_point, Clock::time_point> OpenAndFirstRead()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return {m_openedAt, m_firstReadAt};
    }

    Handle Open(std::uint16_t vendorId, std::uint16_t productId) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_present.count({vendorId, productId}))
            return nullptr;
        m_opened.push_back({vendorId, productId});
        m_openedAt = Clock::now();
        // Cleared so the pair returned by OpenAndFirstRead measures the gap from this open, not
        // from an earlier one.
        m_firstReadAt = {};
        ++m_openHandles;
        // Each successful Open needs exactly one Close for OpenHandles to return to zero.
        return new Ids(vendorId, productId);
    }
    // Only switching non-blocking mode on succeeds; a request to turn it off returns -1.
    int SetNonBlocking(Handle, bool on) override { return on ? 0 : -1; }
    int Read(Handle device, unsigned char* buffer, std::size_t length) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const Ids ids = *static_cast<Ids*>(device);
        // Stamped on the first call even if that read then fails or finds no report.
        if (m_firstReadAt == Clock::time_point())
            m_firstReadAt = Clock::now();
        // An unplugged device gives a read error but keeps its queue, so reports queued before
        // plugging it back in are read after the next Open.
        if (!m_present.count(ids))
            return -1;
        auto& queue = m_reports[ids];
        if (queue.empty())
            return 0;
        const auto report = queue.front();
        queue.pop_front();
        // A report longer than the buffer is cut: 3 bytes into a 2-byte buffer copies 2, returns 2
        // and drops the third byte.
        const std::size_t n = std::min(length, report.size());
        std::copy(report.begin(), report.begin() + n, buffer);
        return static_cast<int>(n);
    }
    void Close(Handle device) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        delete static_cast<Ids*>(device);
        --m_openHandles;
    }

private:
    std::mutex m_mutex;
    std::set<Ids> m_present;
    std::map<Ids, std::deque<std::vector<unsigned char>>> m_reports;
    std::vector<Ids> m_opened;
    int m_openHandles = 0;
    Clock::time_point m_openedAt;
    Clock::time_point m_firstReadAt;
};

// Waits up to 5 s for `done`.
template <class F>
bool WaitFor(F done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        // Polls every 2 ms; checks done() once more after each sleep, so a condition met just
        // before the deadline still counts.
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
