#pragma once
// Multicast events.
//
// The subscriber list is immutable and shared: Subscribe and Unsubscribe build a new list and
// swap it in under a small lock (held only to copy or swap the pointer, never while a subscriber
// runs, and portable to every standard library we build with). Raise takes one snapshot and calls the subscribers in subscription order, so a subscriber
// added or removed during a raise counts from the next raise. Raising with no subscribers does
// nothing at all.
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "platform/core/Delegate.h"

namespace Platform {

template <class Sig>
class Event;

// Keeps a lambda subscribed for as long as it lives (or until Reset).
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> unsubscribe) : _unsubscribe(std::move(unsubscribe)) {}
    Subscription(Subscription&& o) noexcept : _unsubscribe(std::exchange(o._unsubscribe, nullptr)) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            _unsubscribe = std::exchange(o._unsubscribe, nullptr);
        }
        return *this;
    }
    ~Subscription() { Reset(); }
    void Reset() {
        if (_unsubscribe) std::exchange(_unsubscribe, nullptr)();
    }

private:
    std::function<void()> _unsubscribe;
};

template <class... Args>
class Event<void(Args...)> {
public:
    using Handler = Delegate<void(Args...)>;
    using List = std::vector<Handler>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Subscribe(const Handler& handler) {
        Update([&](List& list) {
            list.push_back(handler);
            return true;
        });
    }

    // Removes the last subscription equal to handler; returns whether there was one.
    bool Unsubscribe(const Handler& handler) {
        bool removed = false;
        Update([&](List& list) {
            for (auto it = list.rbegin(); it != list.rend(); ++it)
                if (*it == handler) {
                    list.erase(std::next(it).base());
                    removed = true;
                    return true;
                }
            removed = false;
            return false;
        });
        return removed;
    }

    // Subscribes a lambda; it stays until the returned token is reset or destroyed. The token
    // must not outlive the event.
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, Handler>)
    [[nodiscard]] Subscription Subscribe(F&& f) {
        Handler h = Handler::FromCallable(std::forward<F>(f));
        Subscribe(h);
        return Subscription([this, h] { Unsubscribe(h); });
    }

    void operator+=(const Handler& h) { Subscribe(h); }
    void operator-=(const Handler& h) { Unsubscribe(h); }

    void Raise(Args... args) const {
        std::shared_ptr<const List> snapshot = Snapshot();
        if (!snapshot) return;
        for (const Handler& h : *snapshot) h(args...);
    }
    void operator()(Args... args) const { Raise(args...); }

    bool HasSubscribers() const { return static_cast<bool>(Snapshot()); }
    size_t SubscriberCount() const {
        auto l = Snapshot();
        return l ? l->size() : 0;
    }
    void Clear() {
        std::shared_ptr<const List> old;
        std::lock_guard lock(_mutex);
        old.swap(_list);  // the old list is released after the lock, outside it
    }

private:
    std::shared_ptr<const List> Snapshot() const {
        std::lock_guard lock(_mutex);
        return _list;
    }

    // Builds the new list from a snapshot outside the lock and swaps it in only if no other
    // edit got there first; otherwise starts again from the newer list.
    template <class Edit>
    void Update(Edit edit) {
        std::shared_ptr<const List> current = Snapshot();
        for (;;) {
            List next = current ? *current : List{};
            if (!edit(next)) return;
            std::shared_ptr<const List> replacement = next.empty() ? nullptr : std::make_shared<const List>(std::move(next));
            std::unique_lock lock(_mutex);
            if (_list == current) {
                _list.swap(replacement);
                lock.unlock();
                return;  // the replaced list goes with `replacement`, outside the lock
            }
            current = _list;
        }
    }

    mutable std::mutex _mutex;
    std::shared_ptr<const List> _list;
};

}  // namespace Platform
