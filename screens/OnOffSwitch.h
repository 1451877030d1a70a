#pragma once
// What the start screen's on/off switches share: a button calls Toggle, which flips the setting
// the switch stands for and shows its new state on the label. The label reads the stored choice
// from the start, whether or not the device behind it is open, so it never lies about the key.
// An OFF switch must not look like an ON one with other words: the switch's plate takes onColor
// or offColor, the label onTextColor or offTextColor, and a knob (any rectangle on the plate)
// sits at the plate's right end when on and its left end when off.
#include <string>
#include <utility>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace Tarnwell::Template {

class OnOffSwitch : public Platform::Component {
public:
    Platform::Ref<Platform::Text> label;  // may be empty: the switch still works
    std::string onText;
    std::string offText;
    Platform::Ref<Platform::Image> background;  // may be empty
    glm::vec4 onColor{0.16f, 0.68f, 0.34f, 1.0f};
    glm::vec4 offColor{0.22f, 0.23f, 0.28f, 0.8f};
    glm::vec4 onTextColor{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 offTextColor{0.68f, 0.7f, 0.76f, 1.0f};
    Platform::Ref<Platform::RectTransform> knob;  // may be empty

    template <class V>
    void Reflect(V& v) {
        v("label", label);
        v("onText", onText);
        v("offText", offText);
        v("background", background);
        v("onColor", onColor);
        v("offColor", offColor);
        v("onTextColor", onTextColor);
        v("offTextColor", offTextColor);
        v("knob", knob);
    }

    void Created() override { Show(); }
    // Bound as "Toggle" for buttons.
    void Toggle() {
        SetOn(!IsOn());
        Show();
    }

protected:
    OnOffSwitch(std::string on, std::string off) : onText(std::move(on)), offText(std::move(off)) {}
    virtual bool IsOn() const = 0;
    virtual void SetOn(bool on) = 0;

private:
    void Show() {
        const bool on = IsOn();
        if (label) {
            label->text = on ? onText : offText;
            label->color = on ? onTextColor : offTextColor;
        }
        if (background) background->color = on ? onColor : offColor;
        if (knob) {
            const float x = on ? 1.0f : 0.0f;
            knob->anchorMin.x = knob->anchorMax.x = knob->pivot.x = x;
        }
    }
};

}  // namespace Tarnwell::Template
