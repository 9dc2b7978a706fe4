#pragma once

#include <chrono>
#include <memory>
#include <thread>

namespace Veltrix {

// The waits of the engine's start-up sequences; tests count them instead.
class IVTXClock {
public:
    virtual ~IVTXClock() = default;
    virtual void Sleep(int milliseconds) = 0;
};

class CVTXSystemClock : public IVTXClock {
public:
    void Sleep(int milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
};

// The clock that engine modules wait with; tests replace it so that start-up
// sequences run without real waits.
std::shared_ptr<IVTXClock> EngineClock();
void SetEngineClock(std::shared_ptr<IVTXClock> clock);

}  // namespace Veltrix
