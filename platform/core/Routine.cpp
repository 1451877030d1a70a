/*
 * Moves a suspended coroutine forward according to the wait kind stored in its promise. Step
 * honours that wait, while Resume runs on regardless of it. The timed waits read World::Current()
 * when built and at each test, so a current world must exist at both times.
 */
#include "platform/core/Routine.h"

#include "platform/core/World.h"

namespace Platform {

void Routine::Resume() {
    if (!_handle || _handle.done()) return;
    _handle.resume();
}

void Routine::StepHandle(Handle h) {
    if (!h || h.done()) return;
    promise_type& p = h.promise();
    switch (p.wait) {
        case WaitKind::None:
        case WaitKind::NextFrame:
            h.resume();
            return;
        case WaitKind::Predicate: {
            bool over = false;
            try {
                over = p.predicate();
            } catch (...) {
                // The coroutine is still suspended rather than done, so Done() stays false and
                // only Error() shows the failure.
                p.error = std::current_exception();
                // A failed wait ends the routine: destroy nothing here, the owner sees Error().
                p.wait = WaitKind::None;
                p.predicate = nullptr;
                return;
            }
            if (over) h.resume();
            return;
        }
        case WaitKind::Child:
            // A child that finishes in this step lets its parent resume in the same call, so
            // nesting costs no extra frame.
            StepHandle(p.child);
            if (p.child.done()) {
                h.resume();
            } else if (p.child.promise().error) {
                // The child's wait failed: the failure ends the parent too.
                p.error = p.child.promise().error;
                p.wait = WaitKind::None;
            }
            return;
    }
}

void Routine::Step() { StepHandle(_handle); }

bool Routine::ReadyToResume() {
    if (!_handle || _handle.done()) return false;
    auto& p = _handle.promise();
    // Unlike StepHandle, this lets an exception from the predicate reach the caller.
    return p.wait != WaitKind::Predicate || p.predicate();
}

// Counting starts at construction, not at co_await: built at time 2.0 with 0.5 seconds, the wait
// ends once time reaches 2.5.
WaitForSeconds::WaitForSeconds(float seconds) : until(World::Current().Time().time + seconds) {}
bool WaitForSeconds::KeepWaiting() const { return World::Current().Time().time < until; }

WaitForSecondsRealtime::WaitForSecondsRealtime(float seconds)
    : until(World::Current().Time().realtimeSinceStartup + seconds) {}
bool WaitForSecondsRealtime::KeepWaiting() const { return World::Current().Time().realtimeSinceStartup < until; }

}  // namespace Platform
