/*
 * Turns the mouse state into the hand's position and visibility once per late frame step, with
 * _active as the gate.
 */
#include "template/extras/HandUIHelper.h"

#include "platform/input/Input.h"

namespace Tarnwell::Template::Extras {

using Platform::Input;

Platform::Object& HandUIHelper::HandGo() {
    // A reference that is unset or whose object has died is looked up again, so callers can use
    // the result directly.
    if (!_go.Alive()) _go.Reset(&_handRectTransform->GetObject());
    return *_go;
}

void HandUIHelper::SetActive(bool value) {
    _active = value;
    if (!value && HandGo().ActiveSelf()) HandGo().SetActive(false);
}

void HandUIHelper::LateFrameStep() {
    if (_active) {
        // Canvas world units are screen pixels on a screen-space canvas.
        glm::vec2 p = Input::MousePosition();
        // The position is set before the object is shown, so the hand never appears where the last
        // press left it.
        if (Input::GetMouseButtonDown(0)) {
            _handRectTransform->SetPosition({p.x, p.y, 0.0f});
            HandGo().SetActive(true);
        } else if (Input::GetMouseButton(0)) {
            _handRectTransform->SetPosition({p.x, p.y, 0.0f});
        } else if (Input::GetMouseButtonUp(0)) {
            HandGo().SetActive(false);
        }
    }
    // Covers a hand that is visible although _active is false without SetActive having run, as
    // when a scene starts that way.
    if (!_active && HandGo().ActiveSelf()) HandGo().SetActive(false);
}

}  // namespace Tarnwell::Template::Extras
