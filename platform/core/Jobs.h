#pragma once
// Work that runs away from the frame.
//
// On the desktop a Job runs on a thread of its own from the moment it is made. In the browser
// there are no threads and no frame may block, so a Job waits in a queue on the main thread and
// the main loop runs one queued job between two frames (Jobs::RunNext): a long piece of work
// split into several jobs spreads over several frames. Waiting for a job that has not run yet
// runs it at once, so Wait means "the work is done" on both hosts.
#include <functional>
#include <memory>

namespace Platform {

class Job {
public:
    Job() = default;
    explicit Job(std::function<void()> work);
    Job(Job&& other) noexcept;
    Job& operator=(Job&& other) noexcept;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job();  // waits for the work

    // True from construction with work until Wait returns (like std::thread::joinable).
    bool Pending() const { return static_cast<bool>(_state); }
    void Wait();

    struct State;

private:
    std::shared_ptr<State> _state;
};

namespace Jobs {
// Runs the oldest queued job, if any, and says whether there was one. Only the browser queues
// jobs; on the desktop they are already running on their threads and this does nothing.
bool RunNext();
// Whether jobs run on threads (desktop) or between frames on the main thread (browser).
bool Threaded();
}  // namespace Jobs

}  // namespace Platform
