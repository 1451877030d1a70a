#pragma once
// Waiting for another thread or process to get somewhere, with a bound for a loaded machine
// (never a measured time: the tests assert what happened, not how fast).
#include <chrono>
#include <thread>

namespace AnalyticsTests {

template <class Pred>
bool WaitFor(Pred done, double seconds = 90.0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace AnalyticsTests
