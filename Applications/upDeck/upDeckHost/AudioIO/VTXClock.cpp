/*
 * Holds the process-wide engine clock behind one mutex, made as the system clock on first use;
 * callers get a shared copy that stays valid after a replacement.
 */
#include "VTXClock.h"

#include <mutex>

namespace Veltrix {

namespace {

std::mutex& ClockMutex()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<IVTXClock>& ClockSlot()
{
    static std::shared_ptr<IVTXClock> clock = std::make_shared<CVTXSystemClock>();
    return clock;
}

}  // namespace

std::shared_ptr<IVTXClock> EngineClock()
{
    std::lock_guard<std::mutex> lock(ClockMutex());
    return ClockSlot();
}

void SetEngineClock(std::shared_ptr<IVTXClock> clock)
{
    std::lock_guard<std::mutex> lock(ClockMutex());
    // A null clock brings back the system clock, so EngineClock never returns null.
    ClockSlot() = clock ? std::move(clock) : std::make_shared<CVTXSystemClock>();
}

}  // namespace Veltrix
