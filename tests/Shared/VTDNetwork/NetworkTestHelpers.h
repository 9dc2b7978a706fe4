/*
 * Shared helpers for the network tests. RecordLog copies every record an endpoint passes to its
 * event callback into a mutex-guarded vector and wakes waiters, so test threads can wait for and
 * read records while network threads add them. QuickLimits shortens time limits and Eventually
 * polls a condition up to a time limit.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "VTXNetwork.h"
#include "WaitUntil.h"

namespace Veltrona {
namespace test {

// Every record an endpoint reports, kept in order.
class RecordLog {
public:
    VTXEventCallback Callback()
    {
        // Captures this, so the log must outlive the endpoint's use of the callback. The record is
        // copied so nothing depends on the pointer after the call.
        return [this](VTXTCPMessage* record) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_records.push_back(*record);
            m_changed.notify_all();
        };
    }

    // Returns a copy taken under the lock, so callers can read it while records keep arriving.
    std::vector<VTXTCPMessage> All() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }

    std::vector<VTXTCPMessage> OfType(std::int32_t type) const
    {
        std::vector<VTXTCPMessage> out;
        for (const VTXTCPMessage& r : All())
            if (r.type == type)
                out.push_back(r);
        return out;
    }

    // Waits until at least `count` records of the type have arrived.
    bool WaitFor(std::int32_t type, std::size_t count = 1,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The count is redone under the lock on every notification. The call returns false if the
        // time limit passes before count records of the type exist.
        return m_changed.wait_for(lock, timeout, [&]() {
            std::size_t n = 0;
            for (const VTXTCPMessage& r : m_records)
                n += r.type == type ? 1 : 0;
            return n >= count;
        });
    }

private:
    // Mutable so the const readers and WaitFor can lock and wait.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<VTXTCPMessage> m_records;
};

// Short limits, so that tests of time-outs and stops take milliseconds.
inline SVTXNetworkLimits QuickLimits()
{
    SVTXNetworkLimits limits;
    limits.handshakeTimeout = std::chrono::milliseconds(500);
    limits.idleTimeout = std::chrono::milliseconds(30000);
    limits.stopFlushLimit = std::chrono::milliseconds(200);
    return limits;
}

inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
{
    // The limit is passed on as a plain count of milliseconds.
    return kalxtest::WaitUntil(condition, static_cast<int>(timeout.count()));
}

}  // namespace test
}  // namespace Veltrona
