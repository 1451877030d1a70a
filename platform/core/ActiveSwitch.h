#pragma once
// Shows or hides an object from a bound operation, so a control or a timeline can switch part of
// a scene on or off without code of its own:
//
//     { "type": "Button", "fields": { "onClick": [
//         { "target": "#menu/Menu", "method": "Begin" },
//         { "target": "#menuCanvas/ActiveSwitch", "method": "Hide" } ] } }
//
// "Show" and "Hide" set the active flag of `target`, or of the switch's own object when no
// target is given. They work while the switch itself is hidden (a switch on the object it hides
// can show it again), and on an object that is already in that state they change nothing.
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace Platform {

class ActiveSwitch : public Component {
public:
    Ref<Object> target;  // empty: the switch's own object

    void Show();
    void Hide();

    template <class V>
    void Reflect(V& v) {
        v("target", target);
    }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<ActiveSwitch>(*this); }

private:
    void Set(bool active);
};

// Makes "Show" and "Hide" known to scenes' bound calls.
void RegisterActiveSwitchOperations();

}  // namespace Platform
