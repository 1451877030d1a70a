#pragma once
// Routines: work that waits across frames, written as C++20 coroutines.
//
//   Routine Blink(Renderer& r) {
//       for (int i = 0; i < 3; ++i) {
//           r.SetEnabled(false);
//           co_await NextFrame{};
//           r.SetEnabled(true);
//           co_await Until{[&] { return ready; }};
//           co_await WaitForSeconds{0.5f};      // any object with bool KeepWaiting()
//       }
//   }
//   component.StartRoutine(Blink(renderer));
//
// A routine does nothing until started; StartRoutine runs it at once up to its first wait. The
// world resumes it in frame step 7 once its wait is over: NextFrame waits one frame; Until and
// wait objects are tested when awaited and then once per frame. Awaiting another Routine runs
// that one to its end first. An exception inside a routine ends it and goes to the log.
#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "platform/core/Coroutine.h"

namespace Platform {

using RoutineId = uint64_t;

struct NextFrame {};

struct Until {
    std::function<bool()> predicate;
};

template <class W>
concept WaitObject = requires(W& w) {
    { w.KeepWaiting() } -> std::convertible_to<bool>;
};

class Routine {
public:
    struct promise_type;
    using Handle = Coro::coroutine_handle<promise_type>;

    enum class WaitKind : uint8_t { None, NextFrame, Predicate, Child };

    struct promise_type {
        WaitKind wait = WaitKind::None;
        std::function<bool()> predicate;  // Predicate: true when the wait is over
        Handle child;                     // Child: the routine being awaited
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        Coro::suspend_always initial_suspend() noexcept { return {}; }
        Coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        auto await_transform(NextFrame) {
            struct Awaiter {
                promise_type& p;
                bool await_ready() const noexcept { return false; }
                void await_suspend(Handle) noexcept { p.wait = WaitKind::NextFrame; }
                void await_resume() noexcept { p.wait = WaitKind::None; }
            };
            return Awaiter{*this};
        }
        auto await_transform(Until until) { return PredicateAwaiter{*this, std::move(until.predicate)}; }
        template <WaitObject W>
        auto await_transform(W waitObject) {
            auto shared = std::make_shared<W>(std::move(waitObject));
            return PredicateAwaiter{*this, [shared] { return !shared->KeepWaiting(); }};
        }
        auto await_transform(Routine&& child);

    private:
        struct PredicateAwaiter {
            promise_type& p;
            std::function<bool()> done;
            bool await_ready() { return done(); }
            void await_suspend(Handle) {
                p.predicate = std::move(done);
                p.wait = WaitKind::Predicate;
            }
            void await_resume() noexcept {
                p.wait = WaitKind::None;
                p.predicate = nullptr;
            }
        };
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            _handle = std::exchange(other._handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(_handle); }
    bool Done() const { return !_handle || _handle.done(); }

    // Runs the routine from where it stands until its next wait or its end; rethrows nothing
    // (a failure is kept in the promise: see Error()).
    void Resume();
    // True when the routine's current wait is over and it may resume now.
    bool ReadyToResume();
    // Steps the routine once for this frame: resumes it if its wait is over (driving an awaited
    // child routine first). Exceptions from predicates are caught and kept.
    void Step();
    std::exception_ptr Error() const { return _handle ? _handle.promise().error : nullptr; }

private:
    explicit Routine(Handle h) : _handle(h) {}
    void Reset() {
        if (_handle) _handle.destroy();
        _handle = {};
    }
    static void StepHandle(Handle h);

    Handle _handle;
};

inline auto Routine::promise_type::await_transform(Routine&& child) {
    struct Awaiter {
        promise_type& p;
        Routine child;
        bool await_ready() {
            child.Resume();
            return child.Done();
        }
        void await_suspend(Handle) noexcept {
            p.child = child._handle;
            p.wait = WaitKind::Child;
        }
        void await_resume() {
            p.wait = WaitKind::None;
            p.child = {};
            if (auto e = child.Error()) std::rethrow_exception(e);
        }
    };
    return Awaiter{*this, std::move(child)};
}

// Waits a number of seconds of scaled game time or of real time (which goes on at time scale 0).
// Both read the world's clock, so a fixed dt gives the same frames every run.
class World;
struct WaitForSeconds {
    explicit WaitForSeconds(float seconds);
    bool KeepWaiting() const;
    double until;
};
struct WaitForSecondsRealtime {
    explicit WaitForSecondsRealtime(float seconds);
    bool KeepWaiting() const;
    double until;
};

}  // namespace Platform
