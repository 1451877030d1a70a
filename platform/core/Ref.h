#pragma once
// Weak references to scene objects and components.
//
// Every object and component carries a shared life token. A Ref<T> holds the target's address
// and its token: once the target is destroyed (at the end of the frame in which Destroy was
// called) the token says so and every Ref to it reads as dead. Dereferencing a dead or empty
// Ref throws MissingReference, which the frame catches per hook call (see World).
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace Platform {

std::string DemangledTypeName(const std::type_info& type);

class MissingReference : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LifeToken {
    bool alive = true;
};

// Base of everything a Ref can point at.
class Living {
public:
    Living() : _life(std::make_shared<LifeToken>()) {}
    Living(const Living&) : _life(std::make_shared<LifeToken>()) {}
    Living& operator=(const Living&) { return *this; }
    virtual ~Living() { _life->alive = false; }

    bool IsAlive() const { return _life->alive; }
    const std::shared_ptr<LifeToken>& Life() const { return _life; }

protected:
    void MarkDead() { _life->alive = false; }

private:
    std::shared_ptr<LifeToken> _life;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    Ref(T& target) { Reset(&target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : _ptr(other.Raw()), _life(other.Token()) {}

    void Reset(T* target = nullptr) {
        _ptr = target;
        _life = target ? static_cast<const Living*>(target)->Life() : nullptr;
    }

    // True while the target exists and has not been destroyed.
    bool Alive() const { return _life && _life->alive; }
    explicit operator bool() const { return Alive(); }

    T& Get() const {
        if (!Alive()) throw MissingReference(MissingText());
        return *_ptr;
    }
    T* operator->() const { return &Get(); }
    T& operator*() const { return Get(); }

    // The target if it is alive, else nullptr; never throws.
    T* TryGet() const { return Alive() ? _ptr : nullptr; }

    T* Raw() const { return _ptr; }
    const std::shared_ptr<LifeToken>& Token() const { return _life; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.TryGet() == b.TryGet(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return !a.Alive(); }

private:
    std::string MissingText() const {
        std::string type = DemangledTypeName(typeid(T));
        return _life ? "The " + type + " has been destroyed but is still referenced"
                     : "A reference to a " + type + " is not assigned";
    }

    T* _ptr = nullptr;
    std::shared_ptr<LifeToken> _life;
};

}  // namespace Platform
