/*
 * Builds expected wire text and payload bytes for the device tests without going through the
 * message codec. It also records an application device's message callbacks so a test thread can
 * wait for them. WireText, IntBytes and CardLine make the strings that peers send and expect.
 * CallLog hands out a callback that appends each call under a mutex and wakes WaitFor.
 */
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "VTDAppDevice.h"

namespace Veltrona {
namespace test {

// The wire form of a message, written here without the codec under test.
inline std::string WireText(const std::vector<unsigned>& address, int command, int valueType,
                            const std::string& payload = std::string())
{
    // Header: version byte 2, word count, command and value type as raw bytes. Then each address
    // word follows as four lowercase hex digits and each payload byte as two. For example, {2,
    // 10007} with command 14 and type 6 gives \x02\x02\x0e\x06, then 0002 and 2717.
    std::string text;
    text += char(2);
    text += char(address.size());
    text += char(command);
    text += char(valueType);
    char hex[8];
    for (unsigned word : address) {
        std::snprintf(hex, sizeof hex, "%04x", word);
        text += hex;
    }
    for (unsigned char c : payload) {
        std::snprintf(hex, sizeof hex, "%02x", c);
        text += hex;
    }
    return text;
}

// A 32-bit integer as the four bytes it travels as.
inline std::string IntBytes(std::int32_t value)
{
    // Little-endian: 1 becomes 01 00 00 00 and -1 becomes ff ff ff ff.
    const std::uint32_t bits = static_cast<std::uint32_t>(value);
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += char((bits >> (8 * i)) & 0xff);
    return out;
}

inline std::string CardLine(const std::string& address, int id = -1)
{
    std::string line = "<dict><key>IPAddress</key><string>" + address + "</string>";
    // A negative id leaves out the ID key, matching a card whose ID was never set.
    if (id >= 0)
        line += "<key>ID</key><integer>" + std::to_string(id) + "</integer>";
    return line + "</dict>";
}

// Every call of an application device's message callback, in order.
class CallLog {
public:
    using Call = std::pair<std::uint32_t, std::vector<std::uint8_t>>;

    VTDMessageCallback Callback()
    {
        // The lambda captures this, so the log must outlive whatever holds the callback.
        return [this](std::uint32_t id, std::vector<std::uint8_t> payload) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.emplace_back(id, std::move(payload));
            m_changed.notify_all();
        };
    }
    std::vector<Call> All() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    bool WaitFor(std::size_t count, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Returns false if fewer than count calls arrived before the timeout; the predicate also
        // covers spurious wakeups.
        return m_changed.wait_for(lock, timeout, [&]() { return m_calls.size() >= count; });
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Call> m_calls;
};

}  // namespace test
}  // namespace Veltrona
