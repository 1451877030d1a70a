#pragma once
// A horizontal slider (value 0..1, left to right): the fill rectangle's right anchor and the
// handle's anchors follow the value at every layout. Dragging it sets the value while it is
// interactable.
#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/RectTransform.h"

namespace Platform {

class Slider : public Component {
public:
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    bool interactable = false;

    float Value() const { return _value; }
    // Clamped to 0..1; listeners hear of real changes.
    void SetValue(float value);
    void AddListener(std::function<void(float)> listener) { _listeners.push_back(std::move(listener)); }

    // Places fill and handle (the layout calls it before laying out their rectangles).
    void Apply();

    template <class V>
    void Reflect(V& v) {
        v("fillRect", fillRect);
        v("handleRect", handleRect);
        v("interactable", interactable);
        v("value", _value);
    }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Slider>(*this); }

private:
    float _value = 0.0f;
    std::vector<std::function<void(float)>> _listeners;
};

}  // namespace Platform
