#pragma once
// The start screen's sound switch: a button calls Toggle, which turns the game's sound on or off
// (kept under "Sound") and shows the new state on the label.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Text.h"

namespace Tarnwell::Template {

class SoundToggle : public Platform::Component {
public:
    Platform::Ref<Platform::Text> label;  // may be empty: the switch still works
    std::string onText = "SOUND ON";
    std::string offText = "SOUND OFF";

    template <class V>
    void Reflect(V& v) {
        v("label", label);
        v("onText", onText);
        v("offText", offText);
    }

    void Created() override;
    // Bound as "Toggle" for buttons.
    void Toggle();
    std::string TypeName() const override { return "SoundToggle"; }

private:
    void Show();
};

}  // namespace Tarnwell::Template
