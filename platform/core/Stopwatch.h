/*
 * Sums the spans between Start and Stop until Reset clears the total, and a reading includes the
 * span still open, so the watch need not be stopped to be read.
 */
#pragma once
// An accumulating stopwatch on the monotonic clock, for measuring work (never for game time).
#include <chrono>
#include <cstdint>

namespace Platform {

class Stopwatch {
public:
    static Stopwatch StartNew() {
        Stopwatch s;
        s.Start();
        return s;
    }
    void Start() {
        // A second Start while running keeps the earlier start time.
        if (!_running) {
            _startedAt = Clock::now();
            _running = true;
        }
    }
    void Stop() {
        if (_running) {
            _accumulated += Clock::now() - _startedAt;
            _running = false;
        }
    }
    void Reset() {
        _accumulated = {};
        _running = false;
    }
    // Reset has to come first, because Start does nothing on a running watch.
    void Restart() {
        Reset();
        Start();
    }
    bool IsRunning() const { return _running; }
    std::chrono::nanoseconds Elapsed() const {
        return _accumulated + (_running ? Clock::now() - _startedAt : Clock::duration{});
    }
    // Truncates to whole milliseconds: 1.9 ms reads as 1.
    int64_t ElapsedMilliseconds() const { return std::chrono::duration_cast<std::chrono::milliseconds>(Elapsed()).count(); }
    double ElapsedSeconds() const { return std::chrono::duration<double>(Elapsed()).count(); }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point _startedAt{};
    Clock::duration _accumulated{};
    bool _running = false;
};

}  // namespace Platform
