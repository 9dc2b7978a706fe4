#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace Veltrix {

// The waits of the engine's start-up sequences; tests count them instead.
class IVTXClock {
public:
    virtual ~IVTXClock() = default;
    virtual void Sleep(int milliseconds) = 0;
    // True once the waits are to end: the program is ending.
    virtual bool Stopped() { return false; }
};

class CVTXSystemClock : public IVTXClock {
public:
    void Sleep(int milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
};

// A clock whose waits end at once after Stop: work on a worker thread that
// the program's end must not wait for.
class CVTXStoppableClock : public IVTXClock {
public:
    void Sleep(int milliseconds) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_stopped.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_stop; });
    }
    void Stop()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_stopped.notify_all();
    }
    bool Stopped() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stop;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
};

// The clock that engine modules wait with; tests replace it so that start-up
// sequences run without real waits.
std::shared_ptr<IVTXClock> EngineClock();
void SetEngineClock(std::shared_ptr<IVTXClock> clock);

}  // namespace Veltrix
