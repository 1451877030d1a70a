#include "platform/core/ActiveSwitch.h"

#include "platform/core/BoundMethod.h"
#include "platform/core/Log.h"

namespace Platform {

void ActiveSwitch::Show() {
    Set(true);
}

void ActiveSwitch::Hide() {
    Set(false);
}

void ActiveSwitch::Set(bool active) {
    Object* object = &GetObject();
    if (target.Token()) {
        // A target that was given but is gone is a mistake worth hearing about, not a cue to
        // switch the switch's own object instead.
        object = target.TryGet();
        if (!object) {
            Log::Error("The ActiveSwitch on " + GetObject().Path() + " has lost its target", &GetObject());
            return;
        }
    }
    if (object->ActiveSelf() != active) object->SetActive(active);
}

void RegisterActiveSwitchOperations() {
    MethodRegistry::Register<ActiveSwitch, &ActiveSwitch::Show>("Show");
    MethodRegistry::Register<ActiveSwitch, &ActiveSwitch::Hide>("Hide");
}

}  // namespace Platform
