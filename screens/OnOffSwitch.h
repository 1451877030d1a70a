#pragma once
// What the start screen's on/off switches share: a button calls Toggle, which flips the setting
// the switch stands for and shows its new state on the label. The label reads the stored choice
// from the start, whether or not the device behind it is open, so it never lies about the key.
#include <string>
#include <utility>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Text.h"

namespace Tarnwell::Template {

class OnOffSwitch : public Platform::Component {
public:
    Platform::Ref<Platform::Text> label;  // may be empty: the switch still works
    std::string onText;
    std::string offText;

    template <class V>
    void Reflect(V& v) {
        v("label", label);
        v("onText", onText);
        v("offText", offText);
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
        if (label) label->text = IsOn() ? onText : offText;
    }
};

}  // namespace Tarnwell::Template
