#pragma once
// A control that, when clicked (pointer down and up over it), calls the component operations
// bound to it in the scene (MethodBinding: a target component and a registered operation name),
// then the listeners code added.
#include <functional>
#include <vector>

#include "platform/core/BoundMethod.h"
#include "platform/core/Component.h"

namespace Platform {

class Button : public Component {
public:
    std::vector<MethodBinding> onClick;
    bool interactable = true;

    void AddListener(std::function<void()> listener) { _listeners.push_back(std::move(listener)); }
    // What a click does (the event system calls it; tests may too).
    void Click();

    template <class V>
    void Reflect(V& v) {
        v("onClick", onClick);
        v("interactable", interactable);
    }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Button>(*this); }

private:
    std::vector<std::function<void()>> _listeners;
};

}  // namespace Platform
