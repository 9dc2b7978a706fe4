#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace kalxtest {

// Polls `condition` every few milliseconds until it holds or `ms` have passed.
// The default is for what must come: generous, a starved machine starts a
// process late; it returns as soon as the condition holds.
inline bool WaitUntil(const std::function<bool()>& condition, int ms = 30000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace kalxtest
