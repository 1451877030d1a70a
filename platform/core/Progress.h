#pragma once
// A progress reporter: Report may be called from any thread; subscribers hear each value on the
// main thread, at the end of the frame, in the order reported.
#include <memory>

#include "platform/core/Event.h"
#include "platform/core/World.h"

namespace Platform {

template <class T>
class Progress {
public:
    explicit Progress(World& world) : _queue(world.Queue()), _state(std::make_shared<State>()) {}

    Event<void(T)>& ProgressChanged() { return _state->changed; }

    // A report made while nobody listens is dropped now: a handler that subscribes later in the
    // same frame must not hear it when the posted work runs.
    void Report(T value) {
        if (!_state->changed.HasSubscribers()) return;
        if (auto queue = _queue.lock()) {
            std::weak_ptr<State> state = _state;
            queue->Post([state, value] {
                if (auto s = state.lock()) s->changed.Raise(value);
            });
        }
    }

private:
    struct State {
        Event<void(T)> changed;
    };
    std::weak_ptr<MainThreadQueue> _queue;
    std::shared_ptr<State> _state;
};

}  // namespace Platform
