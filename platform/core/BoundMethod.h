#pragma once
// Named component operations that scenes bind to controls and timelines ("StartTheGame",
// "NextLevel", ...). A scene file names a target component and an operation; the operation
// must have been registered for the target's exact type, so a scene can never call anything
// that the code did not offer.
#include <functional>
#include <string>
#include <string_view>
#include <typeindex>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace Platform {

class MethodRegistry {
public:
    using Fn = std::function<void(Component&)>;

    template <class T, auto Method>
    static void Register(std::string name) {
        RegisterRaw(std::type_index(typeid(T)), std::move(name), [](Component& c) { (static_cast<T&>(c).*Method)(); });
    }
    static void RegisterRaw(std::type_index type, std::string name, Fn fn);
    static bool Has(const Component& target, std::string_view name);
    static bool Has(std::type_index type, std::string_view name);
    // Calls the operation; an unknown one is logged as an error naming the type and operation.
    static bool Invoke(Component& target, std::string_view name);
};

// One bound call as a scene stores it.
struct MethodBinding {
    Ref<Component> target;
    std::string method;

    // Calls it; a dead target or unknown operation is logged, never thrown.
    bool Invoke() const;

    template <class V>
    void Reflect(V& v) {
        v("target", target);
        v("method", method);
    }
};

}  // namespace Platform
