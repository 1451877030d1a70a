#pragma once
// A control that, when clicked (pointer down and up over it), calls the component operations
// bound to it in the scene (MethodBinding: a target component and a registered operation name),
// then the listeners code added. While the pointer holds it down (pressed on it and still over it)
// everything drawn on it and under it is multiplied by pressedTint, so a press is seen at once.
#include <functional>
#include <glm/vec4.hpp>
#include <vector>

#include "platform/core/BoundMethod.h"
#include "platform/core/Component.h"

namespace Platform {

class Button : public Component {
public:
    std::vector<MethodBinding> onClick;
    bool interactable = true;
    glm::vec4 pressedTint{0.72f, 0.72f, 0.72f, 1.0f};

    // Held down by the pointer this frame (the event system keeps it).
    bool Pressed() const { return _pressed && interactable; }
    void SetPressed(bool pressed) { _pressed = pressed; }

    void AddListener(std::function<void()> listener) { _listeners.push_back(std::move(listener)); }
    // What a click does (the event system calls it; tests may too).
    void Click();

    template <class V>
    void Reflect(V& v) {
        v("onClick", onClick);
        v("interactable", interactable);
        v("pressedTint", pressedTint);
    }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Button>(*this); }

private:
    std::vector<std::function<void()>> _listeners;
    bool _pressed = false;
};

}  // namespace Platform
