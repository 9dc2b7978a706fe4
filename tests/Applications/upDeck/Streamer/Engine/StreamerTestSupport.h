/*
 * Gives the streaming engine's tests their shared helpers: paths under the program's temporary
 * home, the test certificates, whole-file reading and line splitting, and SocketRecorder.
 * SocketRecorder collects socket callbacks, which arrive on the socket's own thread. Each callback
 * appends under one mutex and then wakes every waiter, so the test thread can block in a Wait
 * method with a time limit and afterwards copy out snapshots. The Wait methods look at the whole
 * history, so an event that came before the wait began still counts.
 */
#pragma once

// What the streaming engine's tests share: a home folder of their own (so the
// diagnostics file lands in a temporary Documents folder), the test
// certificates, and a recorder of socket callbacks.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "FakeSpeechService.h"

namespace streamertest {

// The temporary home of this test program; Documents lies under it.
const std::string& HomeFolder();
std::string DocumentsFolder();
std::string DiagnosticsFile();
// Made once per program run.
const kalxtest::TestCertificates& Certificates();

// Binary mode keeps the bytes exactly as stored, so tests can compare whole file contents,
// including every newline.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A trailing newline does not produce an empty last element, so a file of n terminated lines gives
// n strings.
inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

using Clock = std::chrono::steady_clock;

// Everything a socket reported, with the time it came.
class SocketRecorder {
public:
    // The time is taken when the callback runs, so tests can measure how long after Start or after
    // the opening a failure came.
    struct Error {
        std::string operation;
        std::string message;
        Clock::time_point at;
    };

    // The time is stored alongside each state, so StateTimes()[i] belongs to States()[i].
    void State(std::uint16_t state)
    {
        Add([&] { m_states.push_back(state); m_stateTimes.push_back(Clock::now()); });
    }
    void Text(const std::string& text)
    {
        Add([&] { m_texts.push_back(text); });
    }
    void Failure(const std::string& operation, const std::string& message)
    {
        Add([&] { m_errors.push_back(Error{operation, message, Clock::now()}); });
    }

    // Each getter copies under the lock, so callers get a consistent snapshot while callbacks keep
    // arriving.
    std::vector<std::uint16_t> States() const { std::lock_guard<std::mutex> l(m_mutex); return m_states; }
    std::vector<Clock::time_point> StateTimes() const { std::lock_guard<std::mutex> l(m_mutex); return m_stateTimes; }
    std::vector<std::string> Texts() const { std::lock_guard<std::mutex> l(m_mutex); return m_texts; }
    std::vector<Error> Errors() const { std::lock_guard<std::mutex> l(m_mutex); return m_errors; }

    // This is true if the state was ever reported, not just if it is the current one, so a later 0
    // does not hide an earlier 2.
    bool WaitForState(std::uint16_t state, std::chrono::milliseconds timeout) const
    {
        std::unique_lock<std::mutex> l(m_mutex);
        return m_changed.wait_for(l, timeout, [&] {
            for (std::uint16_t s : m_states)
                if (s == state)
                    return true;
            return false;
        });
    }
    bool WaitForTexts(std::size_t count, std::chrono::milliseconds timeout) const
    {
        std::unique_lock<std::mutex> l(m_mutex);
        return m_changed.wait_for(l, timeout, [&] { return m_texts.size() >= count; });
    }
    bool WaitForError(std::chrono::milliseconds timeout) const
    {
        std::unique_lock<std::mutex> l(m_mutex);
        return m_changed.wait_for(l, timeout, [&] { return !m_errors.empty(); });
    }

private:
    // Waiters are notified after the lock is released, so a woken thread does not immediately
    // block on the mutex again.
    template <class F>
    void Add(F f)
    {
        {
            std::lock_guard<std::mutex> l(m_mutex);
            f();
        }
        m_changed.notify_all();
    }

    // These are mutable so that the const getters and waits can lock and wait.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::uint16_t> m_states;
    std::vector<Clock::time_point> m_stateTimes;
    std::vector<std::string> m_texts;
    std::vector<Error> m_errors;
};

}  // namespace streamertest
