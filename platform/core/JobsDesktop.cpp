/*
 * Gives each Job its own thread, started in the constructor and joined by Wait, after which the
 * Job holds no state and a further Wait returns at once.
 */
#include <thread>

#include "platform/core/Jobs.h"

namespace Platform {

struct Job::State {
    std::thread thread;
};

Job::Job(std::function<void()> work) : _state(std::make_shared<State>()) {
    _state->thread = std::thread(std::move(work));
}

void Job::Wait() {
    if (!_state) return;
    if (_state->thread.joinable()) _state->thread.join();
    _state.reset();
}

bool Jobs::RunNext() { return false; }
bool Jobs::Threaded() { return true; }

}  // namespace Platform
