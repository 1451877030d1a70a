/*
 * Queues work on the main thread and runs it when RunNext reaches it or when Wait asks for it
 * sooner. The queue holds weak references, so a Job already waited for or destroyed leaves an
 * expired entry that RunNext skips, while posted work is kept alive by a second queue.
 */
#include <deque>

#include "platform/core/Jobs.h"
#include "platform/core/JobsWeb.h"

namespace Platform {

struct Job::State {
    std::function<void()> work;  // empty once it has run
};

namespace {

std::deque<std::weak_ptr<Job::State>>& Queue() {
    static std::deque<std::weak_ptr<Job::State>> queue;
    return queue;
}

// Posted work has no Job to own it: the queue holds its only reference.
std::deque<std::shared_ptr<Job::State>>& Owned() {
    static std::deque<std::shared_ptr<Job::State>> owned;
    return owned;
}

void Run(Job::State& state) {
    if (!state.work) return;
    // The work is moved out and cleared before the call, so a nested Run of the same state does
    // nothing instead of running it twice.
    auto work = std::move(state.work);
    state.work = nullptr;
    work();
}

}  // namespace

Job::Job(std::function<void()> work) : _state(std::make_shared<State>()) {
    _state->work = std::move(work);
    Queue().push_back(_state);
}

void Job::Wait() {
    if (!_state) return;
    Run(*_state);
    _state.reset();
}

void Jobs::Post(std::function<void()> work) {
    auto state = std::make_shared<Job::State>();
    state->work = std::move(work);
    Owned().push_back(state);
    Queue().push_back(state);
}

bool Jobs::RunNext() {
    auto& queue = Queue();
    while (!queue.empty()) {
        // This reference keeps the state alive should the work destroy its own Job.
        std::shared_ptr<Job::State> state = queue.front().lock();
        queue.pop_front();
        if (state && state->work) {
            Run(*state);
            auto& owned = Owned();
            if (!owned.empty() && owned.front() == state) owned.pop_front();
            return true;
        }
    }
    return false;
}

bool Jobs::Threaded() { return false; }

}  // namespace Platform
