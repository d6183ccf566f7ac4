// Polling a condition that another thread (an ICE agent, a lobby call) makes true.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// True as soon as done() is; false when it still is not after `seconds`.
inline bool WaitFor(const std::function<bool()>& done, double seconds = 15) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
