#pragma once
// Delegates: callable handlers that compare equal when they bind the same function to the same
// object, so "unsubscribe that same handler of this component" works as written.
//
//   auto d = Delegate<void(int)>::Bind<&Counter::Add>(counter);   // a member function
//   auto f = Delegate<void(int)>(&FreeFunction);                    // a free function
//   auto l = Delegate<void(int)>::FromCallable([](int) {...});      // unique: equal only to its copies
#include <functional>
#include <memory>
#include <utility>

namespace Platform {

template <class Sig>
class Delegate;

template <class R, class... Args>
class Delegate<R(Args...)> {
public:
    using FreeFunction = R (*)(Args...);

    Delegate() = default;
    Delegate(FreeFunction f) : _target(reinterpret_cast<void*>(f)), _thunk(&CallFree) {}

    template <auto Method, class T>
    static Delegate Bind(T& object) {
        Delegate d;
        d._target = const_cast<void*>(static_cast<const void*>(&object));
        d._thunk = &CallMember<Method, T>;
        return d;
    }

    template <class F>
    static Delegate FromCallable(F&& f) {
        Delegate d;
        d._callable = std::make_shared<std::function<R(Args...)>>(std::forward<F>(f));
        d._target = d._callable.get();
        d._thunk = &CallCallable;
        return d;
    }

    R operator()(Args... args) const { return _thunk(_target, std::forward<Args>(args)...); }
    explicit operator bool() const { return _thunk != nullptr; }
    const void* Target() const { return _target; }

    friend bool operator==(const Delegate& a, const Delegate& b) { return a._target == b._target && a._thunk == b._thunk; }

private:
    using Thunk = R (*)(void*, Args...);

    static R CallFree(void* f, Args... args) { return reinterpret_cast<FreeFunction>(f)(std::forward<Args>(args)...); }
    template <auto Method, class T>
    static R CallMember(void* o, Args... args) {
        return (static_cast<T*>(o)->*Method)(std::forward<Args>(args)...);
    }
    static R CallCallable(void* f, Args... args) {
        return (*static_cast<std::function<R(Args...)>*>(f))(std::forward<Args>(args)...);
    }

    void* _target = nullptr;
    Thunk _thunk = nullptr;
    std::shared_ptr<std::function<R(Args...)>> _callable;  // keeps a callable's state alive
};

}  // namespace Platform
